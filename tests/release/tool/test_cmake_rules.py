"""The build's rules (cmake/edition_rules.cmake, cmake/home_page_host.cmake)
and the release tool's (rules.py) take and refuse the same values: a
release's records hold what the build took."""
import os
import subprocess
import unittest

from support import ROOT
from release_tool import rules
from test_rules import CASES

SCRIPT = os.path.join(ROOT, "tests", "release", "tool", "cmake_rule.cmake")
# Besides the rules' own tables, values where two ways of checking part.
MORE = {
    "year": ["2000", "2001", "65535", "65536", "002005", "99999999999999999999", "2005.0", "-2005"],
    "version": ["0", "00", "0.0", "65535", "65536", "1.2.3.4", "1.2.3.4.5", "01.2", "1.02",
                "99999999999999999999", "1a"],
    "host": ["KORVANA.CZ", "korvana.cz.", "a.cz:1", "a.cz:65535", "a.cz:65536", "a.cz:0",
             "a.cz:99999999999999999999", "0.0.0.0", "255.255.255.255", "256.1.1.1",
             "1.2.3.4.5", "1a.cz", "a.1b", "a.b.c.1", "korvana.example.", ":80", "a:b:c"],
    "contact": ["a@b.c", "a" * 64 + "@b.cz", "a" * 65 + "@b.cz", "a@" + "b" * 250 + ".cz",
                "https://a.cz:123456/", "http://a.cz/" + "x" * 242, "http://a.cz/" + "x" * 243],
}


def cmake_takes(rule, value):
    run = subprocess.run(["cmake", f"-DRULE={rule}", f"-DVALUE={value}", "-P", SCRIPT],
                         stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    return run.returncode == 0, run.stdout.strip()


class CMakeRulesTest(unittest.TestCase):
    def test_the_build_and_the_tool_agree(self):
        for name in ("year", "version", "host", "contact"):
            good, bad = CASES[name]
            for value in sorted(set(good + bad + MORE[name])):
                # CMake reads ";" as a list and cannot take a NUL or a newline
                # on its command line; no value of the build holds one.
                if any(c in value for c in ";\n\0"):
                    continue
                with self.subTest(rule=name, value=value):
                    self.assertEqual(cmake_takes(name, value)[0], getattr(rules, name)(value))

    def test_the_same_program_names(self):
        for year in ("2001", "2005", "2010", "2099", "65535"):
            with self.subTest(year=year):
                self.assertEqual(cmake_takes("program", year), (True, rules.program_of(year)))


if __name__ == "__main__":
    unittest.main()
