#!/usr/bin/env python3
"""Tests what the release trusts: which refs the verifier takes a
commit from; who signed an executable
(scripts/release_tool/authenticode.py, scripts/signer.sh), judged against a
publisher's certificate, and OpenPGP signatures with a release key
(scripts/release_tool/openpgp.py), each against keys and certificates made
for the run.

Needs openssl, osslsigncode, i686-w64-mingw32-gcc, gpg, gpgv and sqv (the
Windows and release tools' install scripts install them).
"""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SCRIPTS = os.path.join(ROOT, "scripts")
sys.path.insert(0, SCRIPTS)

from release_tool import authenticode, openpgp, verify  # noqa: E402


def read(path):
    with open(path) as file:
        return file.read()


def run(*command, **options):
    return subprocess.run(command, check=True, capture_output=True, **options)


class Fixture:
    """Certificates, keys and small executables, made once for all tests."""

    def __init__(self, work):
        self.work = work
        self.publisher = self.certificate("publisher", "/CN=Korvana test publisher")
        self.stranger = self.certificate("stranger", "/CN=Alice Publisher")
        serial = run("openssl", "x509", "-in", self.publisher[0], "-noout",
                     "-serial").stdout.decode().strip().split("=")[1]
        # Same serial as the publisher's, with the name a forger would like
        # the page to show; the first self-signed, the second claiming the
        # publisher's own issuer. An EC key makes them shorter than the
        # publisher's, so that they come first in the signature's set of
        # certificates, which DER keeps in the order of their bytes.
        ec = ("-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1")
        self.same_serial = self.certificate("same_serial", "/CN=Official Korvana Signer",
                                            "-set_serial", "0x" + serial, *ec)
        self.same_issuer = self.certificate("same_issuer", "/CN=Korvana test publisher",
                                            "-set_serial", "0x" + serial, *ec)
        self.program = self.executable("program", 0)
        self.other = self.executable("other", 1)

    def path(self, name):
        return os.path.join(self.work, name)

    def certificate(self, name, subject, *more):
        certificate, key = self.path(name + ".pem"), self.path(name + ".key")
        if "-newkey" not in more:
            more += ("-newkey", "rsa:2048")
        run("openssl", "req", "-x509", "-sha256", "-days", "30", "-nodes", "-subj", subject,
            "-addext", "extendedKeyUsage=codeSigning", "-keyout", key, "-out", certificate,
            *more)
        return certificate, key

    def executable(self, name, status):
        source, exe = self.path(name + ".c"), self.path(name + ".exe")
        with open(source, "w") as file:
            file.write("int main(void) { return %d; }\n" % status)
        run("i686-w64-mingw32-gcc", "-Os", "-s", "-o", exe, source)
        return exe

    def signed(self, name, by, source=None, *more):
        out = self.path(name)
        run("osslsigncode", "sign", "-certs", by[0], "-key", by[1], "-h", "sha256", *more,
            "-in", source or self.program, "-out", out)
        return out


def garbled(fixture, name):
    """The publisher's signature of the program with its RSA value
    overwritten with "A"s, attached to the unsigned program."""
    signed = fixture.signed(name + ".signed", fixture.publisher)
    signature = fixture.path(name + ".sig")
    run("osslsigncode", "extract-signature", "-in", signed, "-out", signature)
    run(sys.executable, os.path.join(ROOT, "tests", "release", "garble_signature.py"), signature)
    out = fixture.path(name)
    subprocess.run(["osslsigncode", "attach-signature", "-sigin", signature, "-in",
                    fixture.program, "-out", out], capture_output=True)
    assert os.path.getsize(out) > os.path.getsize(fixture.program)
    return out


def other_bytes(fixture, name):
    """The publisher's signature of the other program attached to this one."""
    signed = fixture.signed(name + ".signed", fixture.publisher, fixture.other)
    signature = fixture.path(name + ".sig")
    run("osslsigncode", "extract-signature", "-in", signed, "-out", signature)
    out = fixture.path(name)
    subprocess.run(["osslsigncode", "attach-signature", "-sigin", signature, "-in",
                    fixture.program, "-out", out], capture_output=True)
    return out


class SignerTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix="trust_test.")
        cls.fixture = Fixture(cls.work)
        os.environ["KX_PUBLISHER_CERTIFICATE"] = cls.fixture.publisher[0]

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.work)
        del os.environ["KX_PUBLISHER_CERTIFICATE"]

    def test_signers(self):
        f = self.fixture
        # name, the file, the signer named (None: not signed), or the start
        # of the reason why none is
        cases = [
            ("the publisher's signature", lambda: f.signed("good.exe", f.publisher),
             "Korvana test publisher", None),
            ("no signature", lambda: f.program, None, None),
            ("a stranger's signature", lambda: f.signed("foreign.exe", f.stranger), None,
             "it is signed by 'Alice Publisher', whose certificate is not the publisher's"),
            ("the RSA value garbled", lambda: garbled(f, "garbled.exe"), None,
             "its signature does not verify against the publisher's certificate"),
            ("a signature made for other bytes", lambda: other_bytes(f, "misfit.exe"), None,
             "its signature does not verify against the publisher's certificate"),
            ("a second certificate of the signer's serial, another issuer",
             lambda: f.signed("same_serial.exe", f.publisher, None, "-ac", f.same_serial[0]),
             "Korvana test publisher", None),
            ("a second certificate of the signer's issuer and serial",
             lambda: f.signed("same_issuer.exe", f.publisher, None, "-ac", f.same_issuer[0]),
             None, "its signature holds 2 of them"),
        ]
        for name, make, signer, reason in cases:
            with self.subTest(name):
                file = make()
                if reason is None:
                    self.assertEqual(authenticode.signer(file), signer)
                else:
                    with self.assertRaises(authenticode.NotPublishers) as raised:
                        authenticode.signer(file)
                    self.assertTrue(str(raised.exception).startswith(reason),
                                    str(raised.exception))

    def test_signer_sh_statuses(self):
        f = self.fixture
        script = os.path.join(SCRIPTS, "signer.sh")
        for name, file, status, out in [
                ("publisher's", f.signed("cli_good.exe", f.publisher), 0,
                 "Korvana test publisher"),
                ("unsigned", f.program, 0, ""),
                ("a second certificate of the signer's serial",
                 f.signed("cli_same_serial.exe", f.publisher, None, "-ac", f.same_serial[0]), 0,
                 "Korvana test publisher"),
                ("garbled", garbled(f, "cli_garbled.exe"), 3, ""),
                ("a stranger's", f.signed("cli_foreign.exe", f.stranger), 3, "")]:
            with self.subTest(name):
                done = subprocess.run([script, file], capture_output=True, text=True)
                self.assertEqual((done.returncode, done.stdout), (status, out), done.stderr)
                if status:
                    self.assertIn("has no signature of the publisher's", done.stderr)

    def test_the_publishers_earlier_certificate(self):
        # The current certificate first, the one it had before after it:
        # both sign for the publisher, a stranger still does not.
        f = self.fixture
        renewed = self.certificate_file("renewed.pem", f.same_serial[0], f.publisher[0])
        self.assertEqual(len(authenticode.fingerprints(renewed)), 2)
        self.assertEqual(authenticode.signer(f.signed("old.exe", f.publisher), renewed),
                         "Korvana test publisher")
        self.assertEqual(authenticode.signer(f.signed("new.exe", f.same_serial), renewed),
                         "Official Korvana Signer")
        with self.assertRaises(authenticode.NotPublishers):
            authenticode.signer(f.signed("stranger.exe", f.stranger), renewed)

    def certificate_file(self, name, *certificates):
        path = os.path.join(self.work, name)
        with open(path, "w") as out:
            for certificate in certificates:
                with open(certificate) as file:
                    out.write(file.read())
        return path

    def test_no_publishers_certificate(self):
        for name, path in [("no certificate", self.fixture.program),
                           ("no file", os.path.join(self.work, "missing.pem"))]:
            with self.subTest(name):
                os.environ["KX_PUBLISHER_CERTIFICATE"] = path
                try:
                    with self.assertRaises(authenticode.Refused):
                        authenticode.publisher_certificate()
                finally:
                    os.environ["KX_PUBLISHER_CERTIFICATE"] = self.fixture.publisher[0]

    def test_fingerprint_is_the_certificates(self):
        expected = run("openssl", "x509", "-in", self.fixture.publisher[0], "-noout",
                       "-fingerprint", "-sha256").stdout.decode().strip().split("=")[1]
        self.assertEqual(authenticode.fingerprint(self.fixture.publisher[0]), expected)

    def test_the_projects_certificate(self):
        pinned = authenticode.PINNED
        with open(pinned, "rb") as file:
            self.assertNotIn(b"PRIVATE", file.read())
        # The fingerprint the docs give is the certificate's.
        with open(os.path.join(ROOT, "docs", "releases.md"), encoding="utf-8") as file:
            self.assertIn(authenticode.fingerprint(pinned), file.read())


class OpenPGPTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix="openpgp_test.")
        cls.keys = {name: cls.key(name) for name in ("release", "stranger")}
        cls.data = os.path.join(cls.work, "SHA256SUMS")
        with open(cls.data, "w") as out:
            out.write("0" * 64 + "  Korvana-2005-instalace.exe\n")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.work)

    @classmethod
    def key(cls, name):
        with openpgp.gnupg_home() as home:
            run("gpg", "--homedir", home, "--batch", "--passphrase", "", "--quick-gen-key",
                f"Korvana {name} test key", "ed25519", "sign", "never")
            secret = os.path.join(cls.work, name + ".secret.asc")
            public = os.path.join(cls.work, name + ".asc")
            with open(secret, "wb") as out:
                out.write(run("gpg", "--homedir", home, "--armor",
                              "--export-secret-keys").stdout)
            with open(public, "wb") as out:
                out.write(run("gpg", "--homedir", home, "--armor", "--export").stdout)
            fpr = [line.split(":")[9] for line in run(
                "gpg", "--homedir", home, "--with-colons", "--list-keys").stdout.decode()
                .splitlines() if line.startswith("fpr:")][0]
        return secret, public, fpr

    def test_detached_signature_checked_by_gpgv_and_sqv(self):
        secret, public, _ = self.keys["release"]
        signature = self.data + ".asc"
        openpgp.sign(self.data, signature, key=secret)
        self.assertTrue(read(signature).startswith("-----BEGIN PGP SIGNATURE-----"))
        self.assertTrue(openpgp.verify(signature, self.data, public))
        self.assertFalse(openpgp.verify(signature, self.data, self.keys["stranger"][1]))
        # As the web page tells anyone to check it.
        keyring = os.path.join(self.work, "release.gpg")
        openpgp.write_keyring(keyring, public)
        subprocess.run(["gpgv", "--keyring", keyring, signature, self.data], check=True,
                       capture_output=True)
        if shutil.which("sqv"):
            subprocess.run(["sqv", "--keyring", public, signature, self.data], check=True,
                           capture_output=True)
        changed = os.path.join(self.work, "changed")
        with open(changed, "w") as out:
            out.write(read(self.data).replace("0", "1", 1))
        self.assertFalse(openpgp.verify(signature, changed, public))

    def test_clearsigned(self):
        secret, public, _ = self.keys["release"]
        out = os.path.join(self.work, "InRelease")
        openpgp.sign(self.data, out, clear=True, key=secret)
        self.assertIn(read(self.data), read(out))
        keyring = os.path.join(self.work, "clear.gpg")
        openpgp.write_keyring(keyring, public)
        subprocess.run(["gpgv", "--keyring", keyring, out], check=True, capture_output=True)

    def test_fingerprint(self):
        _, public, fpr = self.keys["release"]
        self.assertEqual(openpgp.fingerprint(public), fpr)
        with open(openpgp.PINNED, "rb") as file:
            self.assertNotIn(b"PRIVATE", file.read())
        # The fingerprint the docs give is the project's key's, as gpg
        # shows it (two halves of five groups).
        spaced = openpgp.spaced(openpgp.fingerprint(openpgp.PINNED))
        halves = spaced[:24] + " " + spaced[24:]
        with open(os.path.join(ROOT, "docs", "releases.md"), encoding="utf-8") as file:
            self.assertIn(halves, file.read())

    def test_refusals(self):
        for name, key in [("no key", os.path.join(self.work, "missing.asc")),
                          ("a public key only", self.keys["release"][1]),
                          ("no key at all", self.data)]:
            with self.subTest(name), self.assertRaises(openpgp.Refused):
                openpgp.sign(self.data, os.path.join(self.work, "x.asc"), key=key)
        self.assertFalse(os.path.exists(os.path.join(self.work, "x.asc")))

    def test_no_keyring_of_the_user_is_touched(self):
        home = os.path.join(self.work, "user")
        os.makedirs(home)
        before = os.environ.get("GNUPGHOME")
        os.environ["GNUPGHOME"] = home
        try:
            openpgp.sign(self.data, os.path.join(self.work, "user.asc"),
                         key=self.keys["release"][0])
        finally:
            if before is None:
                del os.environ["GNUPGHOME"]
            else:
                os.environ["GNUPGHOME"] = before
        self.assertEqual(os.listdir(home), [])


class TrustedRefsTest(unittest.TestCase):
    def test_refs_a_verifier_trusts(self):
        # ref, the remotes named with --remote, trusted
        cases = [
            ("refs/tags/v2005", [], True),
            ("refs/heads/main", [], True),
            ("refs/remotes/origin/main", [], False),
            ("refs/remotes/origin/main", ["origin"], True),
            ("refs/remotes/origin/release/2005", ["origin"], True),
            ("refs/remotes/origin/HEAD", ["origin"], False),
            ("refs/remotes/origin/pr/1", ["origin"], False),
            ("refs/remotes/origin/pull/1/head", ["origin"], False),
            ("refs/remotes/origin/merge-requests/7/head", ["origin"], False),
            ("refs/remotes/origin/changes/12/34/1", ["origin"], False),
            ("refs/remotes/fork/main", ["origin"], False),
            ("refs/remotes/origin-fork/main", ["origin"], False),
            ("refs/pull/1/head", ["origin"], False),
            ("refs/notes/commits", ["origin"], False),
        ]
        for ref, remotes, expected in cases:
            with self.subTest(ref=ref, remotes=remotes):
                self.assertEqual(verify.trusted(ref, remotes), expected)

    def test_what_a_download_is_compared_by(self):
        with tempfile.TemporaryDirectory() as work:
            release, rebuild = os.path.join(work, "release"), os.path.join(work, "rebuild")
            files = {"BUILDINFO": "b", "KX5.EXE": "x", "KX5.EXE.sig": "s", "KX5.map": "m",
                     "site/tavra.htm": "page", "SHA256SUMS": "sums", "SHA256SUMS.asc": "one",
                     "winget/a.yaml": "a", "winget/b.yaml": "b"}
            for folder in (release, rebuild):
                for name, text in files.items():
                    os.makedirs(os.path.dirname(os.path.join(folder, name)), exist_ok=True)
                    with open(os.path.join(folder, name), "w") as out:
                        out.write(text)
            # What a download may have done to them.
            os.unlink(os.path.join(release, "KX5.map"))
            shutil.rmtree(os.path.join(release, "winget"))
            open(os.path.join(release, "KX5.EXE.sig"), "w").close()
            with open(os.path.join(release, "site/tavra.htm"), "w") as out:
                out.write("another page")
            with open(os.path.join(release, "SHA256SUMS.asc"), "w") as out:
                out.write("another signature")  # checked, never compared
            os.symlink("/etc/passwd", os.path.join(release, "extra"))
            os.unlink(os.path.join(release, "BUILDINFO"))
            os.symlink("SHA256SUMS", os.path.join(release, "BUILDINFO"))
            unchecked, failures = [], []
            differing = verify.compare(release, rebuild, {"KX5.EXE.sig"}, False, unchecked,
                                       failures)
            self.assertEqual(unchecked, ["winget/ (2 files; the folder is not in the download)",
                                         "KX5.EXE.sig (empty in the download)",
                                         "KX5.map (not in the download)"])
            self.assertEqual(failures, ["differs: BUILDINFO (not a plain file)",
                                        "differs: site/tavra.htm", "only in release: extra"])
            self.assertEqual(differing, ["site/tavra.htm"])
            # A release of the first format without its notes: the page
            # cannot be checked, and is not called different.
            unchecked, failures = [], []
            verify.compare(release, rebuild, set(), True, unchecked, failures)
            self.assertIn("site/tavra.htm (it holds the notes)", unchecked)
            self.assertNotIn("differs: site/tavra.htm", failures)

    def test_remote_names(self):
        for argv, remotes in [(["--remote", "origin", "d"], ["origin"]),
                              (["--remote", "a", "--remote", "b", "d", "r"], ["a", "b"])]:
            self.assertEqual(verify.parse_arguments(argv)[1], remotes)
        for argv in (["--remote", "-x", "d"], ["--remote", "a/b", "d"], ["--remote"],
                     ["--remote", "*", "d"]):
            with self.subTest(argv=argv), self.assertRaises(verify.Cannot):
                verify.parse_arguments(argv)


if __name__ == "__main__":
    unittest.main()
