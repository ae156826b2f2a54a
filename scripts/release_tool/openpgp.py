"""OpenPGP signatures with the project's release key.

The release key's public half is the project's keys/openpgp-public-key.asc,
unless KX_OPENPGP_PUBLIC_KEY names another armoured public key: tests and
forks use their own. Its secret half is never in any repository:
KX_OPENPGP_KEY names an armoured secret key file to sign with (and
KX_OPENPGP_PASSWORD_FILE a file holding its passphrase, if it has one).

Every run of gpg has a private GNUPGHOME of its own, made for it and
removed afterwards, so that no user's keyring is read or changed. A
signature is judged by gpgv's exit status against a keyring holding the
release key alone, never by its text.

Run as python3 -m release_tool.openpgp, or as scripts/openpgp.sh:

    sign [--clear] FILE OUT    OUT: FILE's armoured detached signature
                               (--clear: FILE clearsigned), with
                               KX_OPENPGP_KEY
    verify SIGNATURE FILE      exit 0 when SIGNATURE is the release key's,
                               for FILE's bytes
    fingerprint                the release key's fingerprint
    keyring OUT                the release key as a binary keyring, for
                               gpgv --keyring
    export OUT                 the release key, armoured

Exit status: 0 done, 1 not done (with the reason), 3 a signature that is
not the release key's.
"""

import base64
import contextlib
import os
import re
import shutil
import subprocess
import sys
import tempfile

from .shown import quote

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
PINNED = os.path.join(ROOT, "keys", "openpgp-public-key.asc")


class Refused(Exception):
    """What cannot be done, with the reason."""


def public_key():
    """The path of the release key's public half."""
    path = os.environ.get("KX_OPENPGP_PUBLIC_KEY") or PINNED
    if not os.path.isfile(path):
        raise Refused(f"no OpenPGP public key at {quote(path)}")
    return os.path.abspath(path)


@contextlib.contextmanager
def gnupg_home():
    """A GNUPGHOME of its own, removed with the agent gpg started in it."""
    # gpg-agent's socket lies in it, and a socket's path is at most 107
    # bytes long.
    parent = tempfile.gettempdir()
    home = tempfile.mkdtemp(prefix="gnupg.", dir=parent if len(parent) < 64 else "/tmp")
    os.chmod(home, 0o700)
    try:
        yield home
    finally:
        subprocess.run(["gpgconf", "--homedir", home, "--kill", "all"], capture_output=True)
        shutil.rmtree(home, ignore_errors=True)


def gpg(home, *arguments, **options):
    return subprocess.run(["gpg", "--homedir", home, "--batch", "--no-tty", "--quiet",
                           *arguments], capture_output=True, **options)


def dearmor(path):
    """The packets of an armoured key file (or the file as it is, when it is
    binary already)."""
    with open(path, "rb") as file:
        data = file.read(1 << 20)
    block = re.search(rb"-----BEGIN PGP PUBLIC KEY BLOCK-----\r?\n(.*?)-----END PGP PUBLIC KEY"
                      rb" BLOCK-----", data, re.S)
    if not block:
        if data[:1] and data[0] & 0x80:
            return data
        raise Refused(f"{quote(path)} holds no OpenPGP public key")
    # The armour's headers end at the first blank line; its checksum line
    # begins with "=".
    body = re.split(rb"\r?\n\r?\n", block.group(1), maxsplit=1)
    body = body[1] if len(body) == 2 else body[0]
    lines = [line.strip() for line in body.splitlines()
             if line.strip() and not line.strip().startswith(b"=")]
    try:
        return base64.b64decode(b"".join(lines), validate=True)
    except ValueError:
        raise Refused(f"{quote(path)} holds an OpenPGP public key that is not sound armour")


def fingerprints(path, secret=False):
    """The fingerprints of the primary keys in a key file, in upper case."""
    with gnupg_home() as home:
        shown_keys = gpg(home, "--with-colons", "--show-keys", path)
    if shown_keys.returncode != 0:
        raise Refused(f"{quote(path)} holds no OpenPGP key gpg can read")
    found, primary = [], False
    for line in shown_keys.stdout.decode("utf-8", "replace").splitlines():
        fields = line.split(":")
        if fields[0] in ("pub", "sec"):
            primary = True
        elif fields[0] == "sub" or fields[0] == "ssb":
            primary = False
        elif fields[0] == "fpr" and primary and len(fields) > 9:
            found.append(fields[9].upper())
            primary = False
    if not found:
        raise Refused(f"{quote(path)} holds no OpenPGP key")
    return found


def fingerprint(path=None):
    """The one fingerprint of the release key."""
    path = path or public_key()
    found = fingerprints(path)
    if len(found) != 1:
        raise Refused(f"{quote(path)} holds {len(found)} keys, not the one release key")
    return found[0]


def spaced(fpr):
    """A fingerprint as people read it: ten groups of four."""
    return " ".join(fpr[i:i + 4] for i in range(0, len(fpr), 4))


def write_keyring(out, path=None):
    with open(out, "wb") as file:
        file.write(dearmor(path or public_key()))


def sign(file, out, clear=False, key=None, password_file=None):
    """Signs file with the secret key (KX_OPENPGP_KEY by default): out is its
    armoured detached signature, or with clear the file clearsigned."""
    key = key or os.environ.get("KX_OPENPGP_KEY")
    password_file = password_file or os.environ.get("KX_OPENPGP_PASSWORD_FILE")
    if not key or not os.path.isfile(key):
        raise Refused(f"no OpenPGP secret key at {quote(key or '')} (KX_OPENPGP_KEY)")
    if password_file and not os.path.isfile(password_file):
        raise Refused(f"no passphrase file at {quote(password_file)}")
    with gnupg_home() as home:
        imported = gpg(home, "--import", os.path.abspath(key))
        if imported.returncode != 0:
            raise Refused(f"{quote(key)} holds no OpenPGP secret key gpg can import")
        listed = gpg(home, "--with-colons", "--list-secret-keys")
        secret = [line.split(":")[9] for line in
                  listed.stdout.decode("utf-8", "replace").splitlines()
                  if line.startswith("fpr:")]
        primaries = [line for line in listed.stdout.decode("utf-8", "replace").splitlines()
                     if line.startswith("sec:")]
        if len(primaries) != 1:
            raise Refused(f"{quote(key)} holds {len(primaries)} secret keys, not one")
        passphrase = ["--pinentry-mode", "loopback"]
        passphrase += (["--passphrase-file", os.path.abspath(password_file)] if password_file
                       else ["--passphrase", ""])
        temporary = out + ".tmp"
        made = gpg(home, *passphrase, "--local-user", secret[0], "--digest-algo", "SHA512",
                   "--armor", "--yes", "--output", temporary,
                   "--clearsign" if clear else "--detach-sign", os.path.abspath(file))
        if made.returncode != 0:
            with contextlib.suppress(FileNotFoundError):
                os.unlink(temporary)
            raise Refused(f"gpg could not sign {quote(file)} with {quote(key)}: "
                          + quote(made.stderr.decode("utf-8", "replace").strip()))
        os.replace(temporary, out)


def verify(signature, file, path=None):
    """True when signature is the release key's, for file's bytes (gpgv's
    verdict, by its exit status)."""
    with tempfile.TemporaryDirectory(prefix="openpgp.") as work:
        keyring = os.path.join(work, "release-key.gpg")
        write_keyring(keyring, path)
        with gnupg_home() as home:
            return subprocess.run(
                ["gpgv", "--homedir", home, "--keyring", keyring, os.path.abspath(signature),
                 os.path.abspath(file)], capture_output=True).returncode == 0


def main(argv):
    try:
        if argv[:1] == ["sign"] and len(argv) in (3, 4):
            clear = argv[1] == "--clear"
            if clear != (len(argv) == 4):
                raise IndexError
            sign(argv[-2], argv[-1], clear=clear)
            return 0
        if argv[:1] == ["verify"] and len(argv) == 3:
            if verify(argv[1], argv[2]):
                return 0
            print(f"openpgp: {quote(argv[1])} is no signature of {quote(argv[2])} by the release"
                  f" key {spaced(fingerprint())}", file=sys.stderr)
            return 3
        if argv == ["fingerprint"]:
            print(fingerprint())
            return 0
        if argv[:1] == ["keyring"] and len(argv) == 2:
            write_keyring(argv[1])
            return 0
        if argv[:1] == ["export"] and len(argv) == 2:
            fingerprint()
            shutil.copyfile(public_key(), argv[1])
            return 0
    except Refused as error:
        print(f"openpgp: {error}", file=sys.stderr)
        return 1
    except IndexError:
        pass
    print("usage: openpgp.sh sign [--clear] FILE OUT | verify SIGNATURE FILE | fingerprint"
          " | keyring OUT | export OUT", file=sys.stderr)
    return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
