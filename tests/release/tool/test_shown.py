"""How messages show a value from outside: the tool's shown() and the
shell's (scripts/quote.sh) alike, direction controls escaped."""
import os
import subprocess
import unittest

from support import ROOT
from release_tool.shown import quote, shown

CASES = [
    ("plain", "plain"),
    ("rebuild/Korvana-2005-instalace.exe", "rebuild/Korvana-2005-instalace.exe"),
    ("Nové & <b>", "Nové & <b>"),
    ("a\tb\x1b]0;x\x07", "a^Ib^[]0;x^G"),
    ("del\x7f", "del^?"),
    ("exe\u202etxt.scr", "exe\\xe2\\x80\\xaetxt.scr"),
    ("\u061c\u200e\u200f\u202a\u2066\u2069", "\\xd8\\x9c\\xe2\\x80\\x8e\\xe2\\x80\\x8f"
     "\\xe2\\x80\\xaa\\xe2\\x81\\xa6\\xe2\\x81\\xa9"),
    ("x" * 201, "x" * 200 + "…"),
]


def shell_shown(text, locale):
    """shown as scripts/quote.sh gives it, sourced in LOCALE (the release
    scripts source it in the C locale)."""
    run = subprocess.run(["bash", "-c", 'source "$1"; shown "$2"', "bash",
                          os.path.join(ROOT, "scripts", "quote.sh"), text],
                         stdout=subprocess.PIPE, check=True, env=dict(os.environ, LC_ALL=locale))
    return run.stdout.decode("utf-8").removesuffix("\n")


class ShownTest(unittest.TestCase):
    def test_the_tool_and_the_shell_show_alike(self):
        for text, expected in CASES:
            with self.subTest(text=text):
                self.assertEqual(shown(text), expected)
                for locale in ("C.UTF-8", "C"):
                    self.assertEqual(shell_shown(text, locale), expected, locale)

    def test_bytes_that_are_no_utf8(self):
        self.assertEqual(shown(b"a\xffb"), "a\\xffb")
        self.assertEqual(quote("it's"), "'it's'")


if __name__ == "__main__":
    unittest.main()
