"""Who signed a Windows executable, judged against the publisher's
certificate.

A signature counts only when osslsigncode's own verification succeeds
against the publisher's certificate (judged by its exit status: its text is
for people); the signer is then the certificate the signature names by
issuer and serial number together, the one verification took. Nothing here
reads osslsigncode's messages.

The publisher's certificate is the one the project keeps,
keys/publisher-certificate.pem, unless KX_PUBLISHER_CERTIFICATE names
another PEM file: tests and forks sign with their own. Such a file holds
the publisher's certificate, and may hold the ones it had before (a
code-signing certificate is renewed every few years, and the releases it
signed stay the publisher's): the first is the current one.

Run as python3 -m release_tool.authenticode (scripts/signer.sh does):

    signer FILE       the signer's common name (else the whole subject);
                      nothing for a file that is not signed
    fingerprint       the SHA-256 of the publisher's certificate (each, a
                      line each), as colon-separated hexadecimal pairs

Exit status of signer: 0 signed by the publisher (or not signed at all), 3
signed, but not in a way that verifies against the publisher's certificate
(a garbled signature, one made for other bytes, one by someone else, one
whose signer cannot be told), with the reason; 1 anything else.
"""

import base64
import hashlib
import os
import re
import subprocess
import sys
import tempfile

from .shown import quote

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
PINNED = os.path.join(ROOT, "keys", "publisher-certificate.pem")


class Refused(Exception):
    """A file or certificate that cannot be judged, with the reason."""


class NotPublishers(Exception):
    """A signature that does not verify against the publisher, with the reason."""


def publisher_certificate():
    """The path of the publisher's certificates, checked to hold some."""
    path = os.environ.get("KX_PUBLISHER_CERTIFICATE") or PINNED
    certificates_in(path)
    return os.path.abspath(path)


def certificates_in(path):
    """The DER bytes of each certificate a PEM file holds (one at least)."""
    try:
        with open(path, "rb") as file:
            text = file.read(1 << 20)
    except OSError as error:
        raise Refused(f"no publisher's certificate at {quote(path)}: {error.strerror}")
    blocks = re.findall(rb"-----BEGIN CERTIFICATE-----\s*(.*?)\s*-----END CERTIFICATE-----",
                        text, re.S)
    if not blocks:
        raise Refused(f"{quote(path)} holds no PEM certificate of the publisher")
    found = []
    for block in blocks:
        try:
            der = base64.b64decode(re.sub(rb"\s+", b"", block), validate=True)
            parse_certificate(der)
        except (ValueError, base64.binascii.Error):
            raise Refused(f"{quote(path)} holds a certificate that cannot be read")
        found.append(der)
    return found


def fingerprints(path):
    """The SHA-256 of each certificate in a PEM file, as colon-separated
    hexadecimal pairs."""
    found = []
    for der in certificates_in(path):
        digest = hashlib.sha256(der).hexdigest().upper()
        found.append(":".join(digest[i:i + 2] for i in range(0, len(digest), 2)))
    return found


def fingerprint(path):
    """The SHA-256 of the (current) publisher's certificate: the first."""
    return fingerprints(path)[0]


# A reader of DER, enough for a PKCS#7 signature and its certificates.
def element(data, pos, end=None):
    """(tag, content start, content end) of the element at pos."""
    end = len(data) if end is None else end
    if pos + 2 > end:
        raise ValueError("truncated")
    tag, length = data[pos], data[pos + 1]
    pos += 2
    if tag & 0x1F == 0x1F:
        raise ValueError("a long tag")
    if length & 0x80:
        count = length & 0x7F
        if count == 0 or count > 4 or pos + count > end:
            raise ValueError("a length that is not DER")
        length = int.from_bytes(data[pos:pos + count], "big")
        pos += count
    if pos + length > end:
        raise ValueError("truncated")
    return tag, pos, pos + length


def items(data, start, end):
    """Each element inside [start, end): (tag, whole start, content start, content end)."""
    pos = start
    while pos < end:
        tag, content, stop = element(data, pos, end)
        yield tag, pos, content, stop
        pos = stop


def expect(tag, found):
    if found != tag:
        raise ValueError(f"tag {found:#x} where {tag:#x} belongs")


def parse_certificate(der, start=0, end=None):
    """(issuer DER, serial, subject DER) of a certificate."""
    tag, content, stop = element(der, start, end)
    expect(0x30, tag)
    tag, tbs, tbs_end = element(der, content, stop)
    expect(0x30, tag)
    fields = list(items(der, tbs, tbs_end))
    if fields and fields[0][0] == 0xA0:  # [0] version
        fields = fields[1:]
    if len(fields) < 5:
        raise ValueError("a certificate without its fields")
    (serial_tag, _, serial, serial_end), _, issuer, _, subject = fields[:5]
    expect(0x02, serial_tag)
    expect(0x30, issuer[0])
    expect(0x30, subject[0])
    return (der[issuer[1]:issuer[3]], int.from_bytes(der[serial:serial_end], "big", signed=True),
            der[subject[1]:subject[3]])


def signer_certificate(signature):
    """The DER of the certificate a PKCS#7 signature names as its (first)
    signer, by issuer and serial together; refused unless exactly one of its
    certificates is that one."""
    tag, content, stop = element(signature, 0)
    expect(0x30, tag)
    parts = list(items(signature, content, stop))
    if len(parts) != 2 or parts[1][0] != 0xA0:
        raise ValueError("no signed data")
    tag, signed, signed_end = element(signature, parts[1][2], parts[1][3])
    expect(0x30, tag)
    fields = list(items(signature, signed, signed_end))
    certificates = [f for f in fields if f[0] == 0xA0]
    signer_infos = fields[-1]
    expect(0x31, signer_infos[0])
    infos = list(items(signature, signer_infos[2], signer_infos[3]))
    if not infos:
        raise ValueError("no signer")
    info = list(items(signature, infos[0][2], infos[0][3]))
    if len(info) < 2 or info[1][0] != 0x30:
        raise ValueError("a signer named otherwise than by issuer and serial")
    named = list(items(signature, info[1][2], info[1][3]))
    if len(named) != 2 or named[0][0] != 0x30 or named[1][0] != 0x02:
        raise ValueError("a signer named otherwise than by issuer and serial")
    issuer = signature[named[0][1]:named[0][3]]
    serial = int.from_bytes(signature[named[1][2]:named[1][3]], "big", signed=True)
    matches = []
    for certificate_set in certificates:
        for tag, start, _, stop in items(signature, certificate_set[2], certificate_set[3]):
            if tag != 0x30:
                continue  # another kind of certificate than X.509
            cert_issuer, cert_serial, _ = parse_certificate(signature, start, stop)
            if cert_issuer == issuer and cert_serial == serial:
                matches.append(signature[start:stop])
    if len(matches) != 1:
        raise NotPublishers(
            "its signature holds %s certificate of the signer's issuer and serial number"
            % ("no" if not matches else f"{len(matches)} of them, not one"))
    return matches[0]


STRINGS = {0x0C: "utf-8", 0x13: "ascii", 0x16: "ascii", 0x14: "latin-1",
           0x1E: "utf-16-be", 0x1C: "utf-32-be"}
COMMON_NAME = b"\x06\x03\x55\x04\x03"


def common_name(der):
    """The first common name of a certificate's subject, else its whole
    subject as openssl gives it; control characters dropped."""
    _, _, subject = parse_certificate(der)
    name = None
    _, content, stop = element(subject, 0)
    for _, _, rdn, rdn_end in items(subject, content, stop):
        for _, _, pair, pair_end in items(subject, rdn, rdn_end):
            oid = list(items(subject, pair, pair_end))
            if len(oid) == 2 and subject[oid[0][1]:oid[0][3]] == COMMON_NAME:
                tag, value, value_end = oid[1][0], oid[1][2], oid[1][3]
                if tag in STRINGS:
                    name = subject[value:value_end].decode(STRINGS[tag], "replace")
                break
        if name is not None:
            break
    if not name:
        name = subprocess.run(["openssl", "x509", "-inform", "DER", "-noout", "-subject",
                               "-nameopt", "utf8,sname"], input=der, capture_output=True,
                              check=True).stdout.decode("utf-8", "replace").strip()
        name = name.removeprefix("subject=")
    return re.sub("[\x00-\x1f\x7f]", "", name)


def extract(file, work):
    """The file's signature (DER), or None for a file that is not signed."""
    out = os.path.join(work, "signature.der")
    if subprocess.run(["osslsigncode", "extract-signature", "-in", file, "-out", out],
                      capture_output=True).returncode != 0 or not os.path.exists(out):
        return None
    # Re-encoded as DER, which the reader here takes: a signature may be BER.
    der = subprocess.run(["openssl", "pkcs7", "-inform", "DER", "-outform", "DER", "-in", out],
                         capture_output=True)
    if der.returncode != 0:
        raise NotPublishers("its signature is no PKCS#7 signature")
    return der.stdout


def signer(file, ca=None):
    """The signer's name; None for a file that is not signed. Raises
    NotPublishers when a signature is there but does not verify against the
    publisher's certificate ca (by default publisher_certificate())."""
    ca = ca or publisher_certificate()
    certificates_in(ca)
    if not os.path.isfile(file):
        raise Refused(f"no file {quote(file)}")
    # Relative names would read as options when they begin with "-".
    file = os.path.abspath(file)
    with tempfile.TemporaryDirectory(prefix="authenticode.") as work:
        signature = extract(file, work)
        if signature is None:
            return None
        try:
            certificate = signer_certificate(signature)
            name = common_name(certificate)
        except ValueError as error:
            raise NotPublishers(f"its signature cannot be read ({error})")
        verified = subprocess.run(["osslsigncode", "verify", "-CAfile", ca, "-in", file],
                                  capture_output=True).returncode == 0
        if verified:
            return name
        # Why not: the signer's certificate itself, by openssl's verdict.
        pem = os.path.join(work, "signer.pem")
        with open(pem, "wb") as out:
            out.write(b"-----BEGIN CERTIFICATE-----\n" + base64.encodebytes(certificate)
                      + b"-----END CERTIFICATE-----\n")
        issued = subprocess.run(["openssl", "verify", "-partial_chain", "-no_check_time",
                                 "-CAfile", ca, pem], capture_output=True)
        if issued.returncode != 0:
            raise NotPublishers(f"it is signed by {quote(name)}, whose certificate is not the"
                                f" publisher's (SHA-256 {', '.join(fingerprints(ca))})")
        raise NotPublishers("its signature does not verify against the publisher's certificate:"
                            " it is garbled, or was made for other bytes")


def main(argv):
    try:
        if len(argv) == 2 and argv[0] == "signer":
            try:
                name = signer(argv[1])
            except NotPublishers as error:
                print(f"signer: {quote(argv[1])} has no signature of the publisher's: {error}",
                      file=sys.stderr)
                return 3
            if name is not None:
                sys.stdout.write(name)
            return 0
        if len(argv) in (1, 2) and argv[0] == "fingerprint":
            print("\n".join(fingerprints(argv[1] if len(argv) == 2 else publisher_certificate())))
            return 0
    except Refused as error:
        print(f"signer: {error}", file=sys.stderr)
        return 1
    print("usage: python3 -m release_tool.authenticode signer FILE | fingerprint [CERTIFICATE]",
          file=sys.stderr)
    return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
