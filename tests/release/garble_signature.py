#!/usr/bin/env python3
"""Spoils an Authenticode signature (as osslsigncode extract-signature
writes it, DER), in place, as a forger might:

    garble_signature.py SIGNATURE [BYTES]     overwrites the RSA value (the
                                              last octet string BYTES long,
                                              default 256, for RSA-2048) with
                                              "A"s: every digest and the
                                              signer's certificate stay, the
                                              value fits nothing
    garble_signature.py --no-certificates SIGNATURE
                                              leaves out the certificates the
                                              signature carries, its signer's
                                              among them
"""
import sys


def element(data, pos):
    """(tag, content start, content end) of the DER element at pos."""
    tag, length = data[pos], data[pos + 1]
    pos += 2
    if length & 0x80:
        count = length & 0x7F
        length = int.from_bytes(data[pos:pos + count], "big")
        pos += count
    return tag, pos, pos + length


def encoded(tag, content):
    length = len(content)
    if length < 0x80:
        head = bytes([length])
    else:
        size = length.to_bytes((length.bit_length() + 7) // 8, "big")
        head = bytes([0x80 | len(size)]) + size
    return bytes([tag]) + head + content


def without_certificates(data):
    # ContentInfo { type, [0] { SignedData { ..., [0] certificates, ... } } }
    _, info, info_end = element(data, 0)
    _, kind_start, kind_end = element(data, info)
    kind = data[info:kind_end]
    _, wrapped, _ = element(data, kind_end)
    _, signed, signed_end = element(data, wrapped)
    fields, pos = [], signed
    while pos < signed_end:
        tag, _, end = element(data, pos)
        if tag != 0xA0:
            fields.append(data[pos:end])
        pos = end
    return encoded(0x30, kind + encoded(0xA0, encoded(0x30, b"".join(fields))))


if sys.argv[1] == "--no-certificates":
    path = sys.argv[2]
    with open(path, "rb") as file:
        data = file.read()
    data = without_certificates(data)
else:
    path = sys.argv[1]
    size = int(sys.argv[2]) if len(sys.argv) > 2 else 256
    with open(path, "rb") as file:
        data = bytearray(file.read())
    start = data.rindex(b"\x04\x82" + size.to_bytes(2, "big")) + 4
    data[start:start + size] = b"A" * size
with open(path, "wb") as file:
    file.write(data)
