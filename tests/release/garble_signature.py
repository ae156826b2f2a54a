#!/usr/bin/env python3
"""Overwrites the RSA value of an Authenticode signature (as osslsigncode
extract-signature writes it) with "A"s, in place: the signature then holds
the signer's certificate and every digest as before, but its value fits
nothing.

    garble_signature.py SIGNATURE [BYTES]

BYTES is the RSA key's length in bytes (default 256, for RSA-2048): the
last octet string of that length is overwritten.
"""
import sys

path = sys.argv[1]
size = int(sys.argv[2]) if len(sys.argv) > 2 else 256
with open(path, "rb") as file:
    data = bytearray(file.read())
start = data.rindex(b"\x04\x82" + size.to_bytes(2, "big")) + 4
data[start:start + size] = b"A" * size
with open(path, "wb") as file:
    file.write(data)
