"""release.txt and BUILDINFO read and written by the schema: every format
the tool wrote is read, a newer one refused, every field checked."""
import os
import unittest

from support import OLD_RELEASE, scratch
from release_tool import metadata, records, schema

RELEASE = """\
format=2
year=2008
file_version=4.1.2008
product_version=1.12
date=2008-01-01
host=korvana.test
notes=Nové
installer=Korvana-2008-instalace.exe
installer_size=10
installer_sha256={sha}
installer_signer=
texts=texts-2008.json
texts_sha256={sha}
""".format(sha="0" * 64)


def spoilt(old, new, text=RELEASE):
    assert old in text
    return text.replace(old, new, 1)


class ReadTest(unittest.TestCase):
    def test_the_old_release_without_a_format_is_format_1(self):
        release = records.read(schema.RELEASE, os.path.join(OLD_RELEASE, "release.txt"))
        self.assertEqual(release.format, 1)
        self.assertEqual((release.year, release.installer_signer, release.notes),
                         ("2005", "Korvana test signing 2005",
                          ["- Hesla roku 2005 & diář", "První vydání"]))
        info = records.read(schema.BUILDINFO, os.path.join(OLD_RELEASE, "BUILDINFO"))
        self.assertEqual((info.format, info.commit, info.notes),
                         (1, "55248598d69c83d93e980a268945855ebbe676a4", []))

    def test_a_format_1_buildinfo_may_name_the_maintainer(self):
        # As the last release scripts in Bash wrote it, before formats were
        # counted.
        with open(os.path.join(OLD_RELEASE, "BUILDINFO"), encoding="utf-8") as file:
            text = file.read()
        text = text.replace("debian_package=", "debian_maintainer=Jan Novák <jan@korvana.test>\n"
                            "debian_package=", 1)
        info = records.parse(schema.BUILDINFO, text)
        self.assertEqual((info.format, info.debian_maintainer), (1, "Jan Novák <jan@korvana.test>"))

    def test_a_field_the_format_lacks_reads_as_empty(self):
        release = records.parse(schema.RELEASE, RELEASE)
        self.assertEqual((release.source_url, release.deb, release.program), ("", "", ""))

    def test_refused(self):
        cases = [
            ("a newer format", spoilt("format=2", "format=3"),
             "is of format 3, and this tool reads formats 1 to 2 only"),
            ("a format that is no number", spoilt("format=2", "format=two"), "not a format number"),
            ("a format not first", spoilt("format=2\nyear=2008", "year=2008\nformat=2"),
             "format= comes first"),
            ("an unknown field", RELEASE + "commit=abc\n", "unknown field 'commit'"),
            ("a field twice", RELEASE + "year=2008\n", "gives year twice"),
            ("a missing field", spoilt("date=2008-01-01\n", ""), "has no date"),
            ("a bad value", spoilt("host=korvana.test", "host=korvana.test/x"),
             "host has a value that cannot be right"),
            ("notes with a direction control", spoilt("notes=Nové", "notes=exe\u202etxt"),
             "notes has a value that cannot be right"),
            ("no name=value line", RELEASE + "\n", "not a name=value line"),
            ("an installer of another year",
             spoilt("installer=Korvana-2008", "installer=Korvana-2006"),
             "the installer of 2008 is Korvana-2008-instalace.exe"),
            ("the program of another year", RELEASE + "program=KX5.EXE\n",
             "the program of 2008 is KX8.EXE"),
            ("a package without its size", RELEASE + "deb=korvana-2008_1_amd64.deb\n",
             "deb, deb_size and deb_sha256 go together"),
            ("a package of another name",
             RELEASE + "deb=korvana-2005_1_amd64.deb\ndeb_size=1\ndeb_sha256=" + "0" * 64 + "\n",
             "no name of the Debian package of 2008"),
        ]
        for what, text, reason in cases:
            with self.subTest(what):
                with self.assertRaises(records.RecordError) as caught:
                    records.parse(schema.RELEASE, text, "release.txt")
                self.assertIn(reason, str(caught.exception))

    def test_a_field_of_a_later_format_is_unknown_in_an_older_one(self):
        with open(os.path.join(OLD_RELEASE, "BUILDINFO"), encoding="utf-8") as file:
            old = file.read()
        with self.assertRaisesRegex(records.RecordError, "unknown field 'notes' \\(in format 1\\)"):
            records.parse(schema.BUILDINFO, old + "notes=Nové\n")
        records.parse(schema.BUILDINFO, old.replace("commit=", "format=2\ncommit=", 1) +
                      "notes=Nové\n")

    def test_files_that_are_no_record(self):
        folder = scratch(self)
        cases = [("not UTF-8", b"year=2005\xff\n", "is not UTF-8 text"),
                 ("too long", b"x" * ((1 << 20) + 1), "is over 1024 KiB")]
        for what, data, reason in cases:
            with self.subTest(what):
                path = os.path.join(folder, "release.txt")
                with open(path, "wb") as file:
                    file.write(data)
                with self.assertRaisesRegex(records.RecordError, reason):
                    records.read(schema.RELEASE, path)

    def test_a_message_shows_what_it_quotes_safely(self):
        with self.assertRaises(records.RecordError) as caught:
            records.parse(schema.RELEASE, spoilt("notes=Nové", "notes=a\x1b]0;x\x07" + "y" * 300))
        message = str(caught.exception)
        self.assertIn("'a^[]0;x^G", message)
        self.assertLess(len(message), 500)
        self.assertFalse(any(ord(c) < 32 for c in message))


class WriteTest(unittest.TestCase):
    def test_what_is_written_reads_back_in_the_newest_format(self):
        given = dict(records.parse(schema.RELEASE, RELEASE))
        given["notes"] = ["a", "", "b"]
        given["source_url"] = None
        text = records.text_of(schema.RELEASE, given)
        self.assertTrue(text.startswith("format=2\nyear=2008\n"))
        again = records.parse(schema.RELEASE, text)
        self.assertEqual((again.format, again.notes, again.source_url), (2, ["a", "", "b"], ""))

    def test_nothing_unsound_is_written(self):
        given = dict(records.parse(schema.RELEASE, RELEASE), installer_signer="\u202eX")
        with self.assertRaisesRegex(records.RecordError, "installer_signer has a value"):
            records.text_of(schema.RELEASE, given)
        self.assertRaisesRegex(records.RecordError, "no such field",
                               records.text_of, schema.RELEASE, dict(given, colour="red"))

    def test_buildinfo_keeps_its_comments_and_its_notes(self):
        with open(os.path.join(OLD_RELEASE, "BUILDINFO"), encoding="utf-8") as file:
            given = dict(records.parse(schema.BUILDINFO, file.read()))
        given["notes"] = ["- Hesla & diář", "Druhý bod"]
        text = records.text_of(schema.BUILDINFO, given)
        self.assertTrue(text.startswith("# Korvana: what this release was built from and with.\n"
                                        "# scripts/verify_release.sh rebuilds it"))
        self.assertIn("\nformat=2\ncommit=", text)
        self.assertEqual(records.parse(schema.BUILDINFO, text).notes, given["notes"])


class NotesTest(unittest.TestCase):
    def notes(self, data):
        path = os.path.join(scratch(self), "notes.txt")
        with open(path, "wb") as file:
            file.write(data)
        return metadata.read_notes(path)

    def test_lines_as_written(self):
        for data, notes in [
            (b"a\r\nb  \t\r\n", ["a", "b"]),
            (b"\n\n  \na\n\nb\n\n", ["a", "", "b"]),
            (b"- a\nno end", ["- a", "no end"]),
            (b"", []),
            ("Nové & <b>\n".encode(), ["Nové & <b>"]),
        ]:
            with self.subTest(data=data):
                self.assertEqual(self.notes(data), notes)

    def test_refused(self):
        for data, reason in [
            (b"a\tb\n", "line 1: not one line of text"),
            (b"ok\nexe\xe2\x80\xaetxt\n", "line 2: not one line of text"),
            (b"\xff\xfe\n", "is not UTF-8 text"),
            (b"a" * 70000, "is over 64 KiB"),
            (b"x" * 501, "line 1"),
        ]:
            with self.subTest(data=data[:20]):
                with self.assertRaisesRegex(metadata.Refused, reason):
                    self.notes(data)


if __name__ == "__main__":
    unittest.main()
