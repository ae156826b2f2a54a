"""What BUILDINFO records of the tools: a package installed for two
architectures gives both versions, each named, never run together."""
import unittest
from unittest import mock

from support import ROOT  # noqa: F401  (puts the tool on the path)
from release_tool import buildinfo


class PackageTest(unittest.TestCase):
    def test_versions_by_architecture(self):
        for listing, shown in [
            ("ii |amd64|12.2.0-14+deb12u1\nii |i386|12.2.0-14+deb12u1\n",
             "12.2.0-14+deb12u1 (amd64) / 12.2.0-14+deb12u1 (i386)"),
            ("ii |all|3.08-3\n", "3.08-3 (all)"),
            # Removed with its settings kept: not installed.
            ("rc |i386|1.0\nii |amd64|1.1\n", "1.1 (amd64)"),
            ("", "unknown"),
        ]:
            with self.subTest(listing=listing):
                with mock.patch.object(buildinfo, "_run", return_value=listing):
                    self.assertEqual(buildinfo.package("libstdc++6"), shown)

    def test_the_notes_sha256_as_before(self):
        # As format 1 recorded it: the notes' lines, each ended by a newline.
        self.assertEqual(buildinfo.notes_sha256(["- Hesla roku 2005 & diář", "První vydání"]),
                         "185ce359008454be58fffc701740d6937e5d4987727806673d7fb49e7a182d3e")
        self.assertEqual(buildinfo.notes_sha256([]), "")


if __name__ == "__main__":
    unittest.main()
