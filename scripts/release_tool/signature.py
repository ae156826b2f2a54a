"""Who signed a file: the one place the release's records and the page ask.

    signer_of(path, certificate=None) -> Signature

A Signature is one of:
    Signature.UNSIGNED   the file carries no signature (signer "")
    Signature.SIGNED     a signature that fits the file; signer is the name
                         to show (never empty)
    Signature.MISFIT     a signature that does not fit the file's bytes, or
                         is no sound signature; reason says why
and raises SignatureError when the file cannot be judged (no such file, a
signature that names no signer it holds).

certificate is the publisher's certificate (PEM) the signature is to be
checked against. For now the judgement is scripts/signer.sh's, which
compares the signature's digest with the file's, and the certificate is
not used.
"""
import os
import subprocess

SCRIPTS = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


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
    del certificate  # not yet checked against: see above
    run = subprocess.run([os.path.join(SCRIPTS, "signer.sh"), os.path.abspath(path)],
                         stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    out = run.stdout.decode("utf-8", "replace")
    err = run.stderr.decode("utf-8", "replace").strip()
    if run.returncode == 0:
        return Signature(Signature.SIGNED, out) if out else Signature(Signature.UNSIGNED)
    if run.returncode == 3:
        return Signature(Signature.MISFIT, reason=err.removeprefix("signer: "))
    raise SignatureError(err.removeprefix("signer: ") or f"signer.sh failed ({run.returncode})")
