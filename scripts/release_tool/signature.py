"""Who signed a file: the one place the release's records and the page ask.

    signer_of(path, certificate=None) -> Signature

A Signature is one of:
    Signature.UNSIGNED   the file carries no signature (signer "")
    Signature.SIGNED     a signature that verifies against the publisher's
                         certificate; signer is the name to show (never
                         empty)
    Signature.MISFIT     a signature that does not: garbled, made for other
                         bytes, by someone else, or naming no one signer;
                         reason says why
and raises SignatureError when the file cannot be judged (no such file, no
publisher's certificate).

certificate is the publisher's certificate (PEM) the signature is checked
against: by default KX_PUBLISHER_CERTIFICATE, else the project's
keys/publisher-certificate.pem. The judgement is authenticode.py's:
osslsigncode's own verification, by its exit status.
"""
from . import authenticode


class SignatureError(Exception):
    pass


class Signature:
    UNSIGNED = "unsigned"
    SIGNED = "signed"
    MISFIT = "misfit"

    def __init__(self, state, signer="", reason=""):
        self.state = state
        self.signer = signer
        self.reason = reason

    def __repr__(self):
        return f"Signature({self.state!r}, {self.signer!r}, {self.reason!r})"


def signer_of(path, certificate=None):
    try:
        name = authenticode.signer(path, certificate or authenticode.publisher_certificate())
    except authenticode.NotPublishers as error:
        return Signature(Signature.MISFIT, reason=str(error))
    except authenticode.Refused as error:
        raise SignatureError(str(error)) from None
    if not name:
        if name is None:
            return Signature(Signature.UNSIGNED)
        return Signature(Signature.MISFIT, reason="its signer's certificate names no one")
    return Signature(Signature.SIGNED, name)
