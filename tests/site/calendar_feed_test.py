#!/usr/bin/env python3
"""Unit tests of scripts/calendar_feed.py: escaping and folding at their
edges, what it refuses, and that the same editions give the same bytes."""

import datetime
import json
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))
import calendar_feed  # noqa: E402


def unfold(data):
    return data.replace(b"\r\n ", b"")


def read(path):
    with open(path, "rb") as file:
        return file.read()


def physical_lines(data):
    assert data.endswith(b"\r\n")
    return data[:-2].split(b"\r\n")


class EscapeTest(unittest.TestCase):
    def test_text_values(self):
        cases = [
            ("plain", "plain"),
            ("a\\b", "a\\\\b"),
            ("a;b", "a\\;b"),
            ("a,b", "a\\,b"),
            ("a\nb", "a\\nb"),
            ("\\n", "\\\\n"),  # a backslash and an n, not a line end
            ("\\,;\n", "\\\\\\,\\;\\n"),
            # A colon, quotes, the no-break space and tabs are text as they are.
            ("Žalm\u00a023,1: „Pán“\t", "Žalm\u00a023,1: „Pán“\t".replace(",", "\\,")),
        ]
        for text, escaped in cases:
            with self.subTest(text=text):
                self.assertEqual(calendar_feed.escape_text(text), escaped)

    def test_control_characters_are_refused(self):
        for char in ["\r", "\x00", "\x1b", "\x7f"]:
            with self.subTest(char=repr(char)), self.assertRaises(calendar_feed.FeedError):
                calendar_feed.escape_text("a" + char + "b")


class FoldTest(unittest.TestCase):
    # (what the line holds, the octets of each physical line, without CRLF
    # and counting a continuation's blank)
    CASES = [
        ("a" * 75, [75]),
        ("a" * 76, [75, 2]),
        ("a" * (75 + 74), [75, 75]),
        ("a" * (75 + 75), [75, 75, 2]),
        # A two-octet letter on octets 75 and 76 goes whole to the next line.
        ("a" * 74 + "č" + "b", [74, 4]),
        # Ending on octet 75 exactly, it stays.
        ("a" * 73 + "č", [75]),
        ("a" * 73 + "čb", [75, 2]),
        # Three octets (the low quotation mark) on 74 to 76, 75 to 77.
        ("a" * 73 + "„b", [73, 5]),
        ("a" * 74 + "„b", [74, 5]),
        # Four octets on 73 to 76.
        ("a" * 72 + "\U0001F54A" + "b", [72, 6]),
        # On a continuation line the limit falls one octet earlier.
        ("a" * 75 + "a" * 73 + "č", [75, 74, 3]),
        # An escape is never split: its backslash on octet 75 moves down.
        ("a" * 74 + "\\n" + "b", [74, 4]),
        # A backslash that is escaped itself ends its pair on octet 75.
        ("a" * 73 + "\\\\" + "b", [75, 2]),
        ("a" * 72 + "\\\\\\n", [74, 3]),
    ]

    def test_edges(self):
        for line, octets in self.CASES:
            with self.subTest(line=line[-6:], length=len(line.encode())):
                data = calendar_feed.fold(line)
                lines = physical_lines(data)
                self.assertEqual([len(physical) for physical in lines], octets)
                for physical in lines:
                    physical.decode("utf-8")  # each line whole UTF-8 by itself
                self.assertTrue(all(physical.startswith(b" ") for physical in lines[1:]))
                self.assertEqual(unfold(data), line.encode() + b"\r\n")

    def test_long_texts_of_many_letters(self):
        # Every offset of a multi-octet letter against the fold.
        for width in (2, 3, 4):
            letter = {2: "ř", 3: "“", 4: "\U0001F54A"}[width]
            for lead in range(0, 8):
                line = "D:" + "x" * lead + letter * 60
                data = calendar_feed.fold(line)
                for physical in physical_lines(data):
                    self.assertLessEqual(len(physical), 75)
                    physical.decode("utf-8")
                self.assertEqual(unfold(data), line.encode() + b"\r\n")


def texts_of(year, first="A; %d.%d.", second="B, %d.%d.\\"):
    months = []
    for month in range(1, 13):
        days = (datetime.date(year + month // 12, month % 12 + 1, 1) - datetime.date(year, month, 1)).days
        months.append([[first % (day, month), second % (day, month)] for day in range(1, days + 1)])
    return {"year": year, "months": months}


class FeedTest(unittest.TestCase):
    def setUp(self):
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        self.folder = folder.name

    def texts(self, name, data):
        path = os.path.join(self.folder, name)
        with open(path, "w", encoding="utf-8") as file:
            json.dump(data, file, ensure_ascii=False)
        return path

    def test_editions_and_their_days(self):
        a = self.texts("a.json", texts_of(2005))
        b = self.texts("b.json", texts_of(2008))
        out = os.path.join(self.folder, "out")
        os.mkdir(out)
        written = calendar_feed.write_feeds(out, "example.cz:8080", [(2008, datetime.date(2008, 1, 4), b),
                                                                     (2005, datetime.date(2005, 1, 3), a)])
        self.assertEqual(written, ["2005.ics", "2008.ics", "hesla.ics"])
        every = read(os.path.join(out, "hesla.ics"))
        lines = unfold(every).decode().split("\r\n")
        self.assertEqual(lines.count("BEGIN:VEVENT"), 365 + 366)
        self.assertIn("UID:hesla-20080229@example.cz:8080", lines)
        self.assertNotIn("UID:hesla-20050229@example.cz:8080", "\n".join(lines))
        # An event of each edition carries its own release date.
        at = lines.index("UID:hesla-20051224@example.cz:8080")
        self.assertEqual(lines[at:at + 8], [
            "UID:hesla-20051224@example.cz:8080",
            "DTSTAMP:20050103T000000Z",
            "DTSTART;VALUE=DATE:20051224",
            "DTEND;VALUE=DATE:20051225",
            "SUMMARY:Hesla 24. 12. 2005",
            "DESCRIPTION:A\\; 24.12.\\n\\nB\\, 24.12.\\\\",
            "TRANSP:TRANSPARENT",
            "END:VEVENT",
        ])
        at = lines.index("UID:hesla-20081231@example.cz:8080")
        self.assertEqual(lines[at + 1:at + 3], ["DTSTAMP:20080104T000000Z", "DTSTART;VALUE=DATE:20081231"])
        self.assertIn("DTEND;VALUE=DATE:20090101", lines)
        for header in ["VERSION:2.0", "CALSCALE:GREGORIAN", "X-WR-CALNAME:Korvana: hesla",
                       "REFRESH-INTERVAL;VALUE=DURATION:P1D", "X-PUBLISHED-TTL:P1D"]:
            self.assertIn(header, lines[:lines.index("BEGIN:VEVENT")])
        self.assertTrue(lines[0] == "BEGIN:VCALENDAR" and lines[-2:] == ["END:VCALENDAR", ""])
        # The file of one year holds its days only, under its own name.
        one = unfold(read(os.path.join(out, "2005.ics"))).decode().split("\r\n")
        self.assertEqual(one.count("BEGIN:VEVENT"), 365)
        self.assertIn("X-WR-CALNAME:Korvana: hesla 2005", one)
        self.assertFalse(any(line.startswith("DTSTART;VALUE=DATE:2008") for line in one))

        # The same editions, given the other way round, give the same bytes.
        again = os.path.join(self.folder, "again")
        os.mkdir(again)
        calendar_feed.write_feeds(again, "example.cz:8080", [(2005, datetime.date(2005, 1, 3), a),
                                                             (2008, datetime.date(2008, 1, 4), b)])
        for name in written:
            self.assertEqual(read(os.path.join(out, name)), read(os.path.join(again, name)), name)

    def test_what_is_refused(self):
        short = texts_of(2005)
        short["months"][1].append(["29. února", "není"])
        empty = texts_of(2005)
        empty["months"][0][0][1] = ""
        control = texts_of(2005)
        control["months"][6][3][0] = "a\rb"
        cases = [
            ("another year", texts_of(2006), None),
            ("29 February in 2005", short, None),
            ("an empty text", empty, None),
            ("a carriage return in a text", control, None),
            ("two editions of one year", texts_of(2005), 2005),
        ]
        for what, data, twice in cases:
            with self.subTest(what):
                path = self.texts("t.json", data)
                editions = [(2005, datetime.date(2005, 1, 3), path)]
                if twice:
                    editions.append((twice, datetime.date(2005, 2, 3), path))
                with self.assertRaises(calendar_feed.FeedError):
                    calendar_feed.write_feeds(self.folder, "example.cz", editions)
        with self.assertRaises(calendar_feed.FeedError):
            calendar_feed.write_feeds(self.folder, "example.cz/x", [])
        for word in ["2005:2005-02-30:t.json", "2005:5.1.2005:t.json", "05:2005-01-03:t.json"]:
            with self.subTest(word), self.assertRaises(calendar_feed.FeedError):
                calendar_feed.parse_edition(word)
        self.assertEqual(calendar_feed.parse_edition("2005:2005-01-03:a:b.json"),
                         (2005, datetime.date(2005, 1, 3), "a:b.json"))


if __name__ == "__main__":
    unittest.main()
