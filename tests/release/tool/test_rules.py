"""The schema's rules, each against a table of values it takes and refuses."""
import unittest

from support import ROOT  # noqa: F401  (puts the tool on the path)
from release_tool import rules

CASES = {
    "year": (["2001", "2005", "2099", "65535"],
             ["2000", "65536", "02005", "205", "", " 2005", "2005\n", "२००५", "1e4", "+2005"]),
    "version": (["0", "1", "1.12", "4.1.2005", "65535.0.0.65535", "0.0.0.0"],
                ["", "01", "1.012", "65536", "1.2.3.4.5", "1..2", "1.", ".1", "1,2", "-1",
                 "99999999999999999999", "１"]),
    "date": (["2005-12-24", "2008-02-29", "2001-01-01"],
             ["2005-02-29", "2005-13-01", "2005-00-10", "2005-1-1", "24.12.2005", "2005-12-24 ",
              ""]),
    "host": (["korvana.cz", "www.example.cz", "192.0.2.10", "a.b:8080", "localhost", "x-y.cz",
              "127.0.0.1:65535", "xn--pklad-zsa96e.cz"],
             ["", "korvana.example", "Korvana.cz", "korvana.cz.", "a..b", "-a.cz", "a-.cz",
              "a.cz:0", "a.cz:65536", "a.cz:08", "a.cz:", "1.2.3", "1.2.3.256", "01.2.3.4",
              "a/b", "user@a.cz", "a b", "příklad.cz", "a" * 64 + ".cz",
              ".".join(["a" * 63] * 4) + ".cz"]),
    "size": (["0", "174104", "999999999999"], ["", "01", "-1", "1.5", "1000000000000"]),
    "sha256": (["0" * 64, "a1" * 32], ["0" * 63, "A" * 64, "g" * 64, ""]),
    "note": (["Hesla roku 2008", "", "x" * 500, "<b>tučně</b> & \"uvozovky\""],
             ["a\tb", "x" * 501, "a\x1bb", "a\x7fb", "a\x85b", "exe\u202etxt.scr",
              "\u061c", "\u200e", "\u200f", "\u202a", "\u202d", "\u2066", "\u2069",
              "a\udcffb"]),
    "signer": (["Korvana test signing", "Firma \"K\" & <s.r.o.>", ""],
               ["a\nb", "\u202eKorvana", "x" * 1001]),
    "source_url": (["https://example.org/korvana", "http://a.cz:8080/x/y.git",
                    "https://example.org/kor&vana'"],
                   ["javascript:alert(1)", "https://example.org/a b", "https://a.cz/?q=1",
                    "https://a.cz/#x", "ftp://a.cz/", "https://", "https://a.cz/\"x",
                    "https://a.cz/" + "x" * 500]),
    "contact": (["chyby@korvana.cz", "jan.novak+korvana@example.org", "https://korvana.cz/chyby",
                 "http://a.cz:8080/x/hlaseni", "x@a-b.c-d.cz"],
                ["", "chyby", "@korvana.cz", "chyby@", "chyby@korvana", "a b@korvana.cz",
                 "chyby@korvana.cz.", "chyby@-korvana.cz", ".a@korvana.cz", "a\\b@korvana.cz",
                 "\"a\"@korvana.cz", "a&b@korvana.cz", "<a@korvana.cz>", "mailto:a@korvana.cz",
                 "javascript:alert(1)", "https://a.cz/?q=1", "https://a.cz/#x",
                 "https://a.cz/a'b", "https://a.cz/a&b", "https://a.cz/a b", "ftp://a.cz/",
                 "https://a.cz/\\x", "a@korvana.cz\n", "https://a.cz/" + "x" * 250]),
    "maintainer": (["Korvana maintainer address not given <nobody@address-not-given.invalid>",
                    "Jan Novák <jan.novak+korvana@example.org>", "K <a@b>"],
                   ["", "Korvana", "<a@b.test>", "Korvana <a@b.test>\nEssential: yes",
                    "A, B <a@b.test>", "A (B) <a@b.test>", "\"A\" <a@b.test>",
                    " Korvana <a@b.test>", "Korvana  <a@b.test>", "Korvana <a b@b.test>",
                    "Korvana <a@b.test> ", "Korvana <a@-b.test>", "Korvana <a@b.test.>",
                    "Korvana\t<a@b.test>", "Korvana\x1b[2J <a@b.test>", "Korvana <a@b@c.test>",
                    "Kor\u202evana <a@b.test>", "K" * 190 + " <a@b.test>"]),
    "program": (["KX.EXE", "KX5.EXE", "KX63535.EXE"], ["kx5.exe", "KX5.exe", "KX5", "../KX5.EXE"]),
    "file_name": (["Korvana-2005-instalace.exe", "korvana-2005_4.1.2005_amd64.deb"],
                  ["", "-x", ".hidden", "a/b", "a b", "x" * 201]),
    "source_path": (["src/watchwords/watchwords.dat", "a"],
                    ["../x", "src/../../x", "/etc/passwd", "a b", ""]),
}


class RulesTest(unittest.TestCase):
    def test_each_rule_takes_and_refuses_its_table(self):
        for name, (good, bad) in CASES.items():
            rule = getattr(rules, name)
            for value in good:
                with self.subTest(rule=name, value=value):
                    self.assertTrue(rule(value), f"{name} refuses {value!r}")
            for value in bad:
                with self.subTest(rule=name, value=value):
                    self.assertFalse(rule(value), f"{name} takes {value!r}")

    def test_a_rule_takes_only_text(self):
        for value in (2005, None, b"2005"):
            self.assertFalse(rules.year(value))

    def test_program_names(self):
        for year, name in (("2001", "KX.EXE"), ("2005", "KX5.EXE"), ("2010", "KX10.EXE"),
                           ("65535", "KX63535.EXE")):
            self.assertEqual(rules.program_of(year), name)


if __name__ == "__main__":
    unittest.main()
