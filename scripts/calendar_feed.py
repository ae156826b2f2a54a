#!/usr/bin/env python3
"""The editions' texts as iCalendar feeds, for a calendar to subscribe to.

    calendar_feed.py FOLDER HOST EDITION...

Each EDITION is YEAR:DATE:TEXTS, an edition's year, its release date
(YYYY-MM-DD) and its texts-YEAR.json. FOLDER then gets YEAR.ics for each
edition and hesla.ics with every day of them all: one all-day event a day,
its summary the day ("Hesla 24. 12. 2005"), its description the day's two
texts as the program shows them, the first above the second with an empty
line between, as in the program's one box.

The same editions give the same bytes: an event's UID is its date and the
site's HOST, its DTSTAMP the release date of its edition, and nothing reads
the clock. The files keep to RFC 5545 as strictly as a reader may ask: CRLF
line ends, lines folded at 75 octets without splitting a UTF-8 character,
and backslash, semicolon, comma and line ends escaped in text.

Only the standard library is used, so that the site's tools can import it.
"""

import calendar
import datetime
import json
import os
import re
import sys

# Octets a line may hold, its line end not counted (RFC 5545, 3.1).
LINE_OCTETS = 75
PRODID = "-//Korvana//Hesla//CS"
FEED_NAME = "hesla.ics"
# How often a subscribed calendar asks again: the texts change only with a
# release, so once a day is plenty.
REFRESH = "P1D"


class FeedError(Exception):
    """Texts that cannot become a feed, with the reason."""


def escape_text(text):
    """TEXT as a property value holds it: backslash, semicolon, comma and
    a line end escaped. No other control character can be written."""
    out = []
    for char in text:
        if char in "\\;,":
            out.append("\\" + char)
        elif char == "\n":
            out.append("\\n")
        elif char == "\r":
            raise FeedError("a text holds a carriage return")
        elif ord(char) < 0x20 and char != "\t" or ord(char) == 0x7F:
            raise FeedError(f"a text holds the control character U+{ord(char):04X}")
        else:
            out.append(char)
    return "".join(out)


def fold(line):
    """One content line as bytes, ended by CRLF and folded so that no line
    holds more than LINE_OCTETS octets: a continuation line begins with a
    blank, which counts, and a UTF-8 character is never split. Nor is an
    escape ("\\n", "\\,"): the standard allows it, but a reader that
    unescapes before it unfolds would then show a stray backslash. Every
    backslash of a line is taken to begin or end an escape, as escape_text
    writes them."""
    data = line.encode("utf-8")
    pieces = []
    start, room = 0, LINE_OCTETS
    while len(data) - start > room:
        cut = start + room
        # Back to the first byte of the character the cut would split.
        while (data[cut] & 0xC0) == 0x80:
            cut -= 1
        # An odd run of backslashes before the cut ends in one that
        # escapes the character after it.
        run = len(data[start:cut]) - len(data[start:cut].rstrip(b"\\"))
        if run % 2:
            cut -= 1
        pieces.append(data[start:cut])
        start, room = cut, LINE_OCTETS - 1
    pieces.append(data[start:])
    return b"\r\n ".join(pieces) + b"\r\n"


def load_texts(path, year):
    """The texts of YEAR from a release's texts-YEAR.json: a list of
    (date, first text, second text), a day each, in calendar order."""
    try:
        with open(path, encoding="utf-8") as file:
            data = json.load(file)
    except (OSError, ValueError) as error:
        raise FeedError(f"{path}: cannot be read as JSON ({error})") from error
    if not isinstance(data, dict) or data.get("year") != year or not isinstance(data.get("months"), list):
        raise FeedError(f"{path} does not hold the texts of {year}")
    months = data["months"]
    if len(months) != 12:
        raise FeedError(f"{path} has {len(months)} months")
    days = []
    for number, month in enumerate(months, 1):
        length = calendar.monthrange(year, number)[1]
        if not isinstance(month, list) or len(month) != length or not all(
                isinstance(day, list) and len(day) == 2 and all(isinstance(t, str) and t for t in day)
                for day in month):
            raise FeedError(f"{path}: month {number} is not {length} days of two texts")
        for day, (first, second) in enumerate(month, 1):
            days.append((datetime.date(year, number, day), first, second))
    return days


def event_lines(date, first, second, host, stamp):
    """The content lines of one day's event, unfolded."""
    return [
        "BEGIN:VEVENT",
        f"UID:hesla-{date:%Y%m%d}@{host}",
        f"DTSTAMP:{stamp:%Y%m%d}T000000Z",
        f"DTSTART;VALUE=DATE:{date:%Y%m%d}",
        f"DTEND;VALUE=DATE:{date + datetime.timedelta(days=1):%Y%m%d}",
        "SUMMARY:" + escape_text(f"Hesla {date.day}. {date.month}. {date.year}"),
        "DESCRIPTION:" + escape_text(first + "\n\n" + second),
        "TRANSP:TRANSPARENT",
        "END:VEVENT",
    ]


def feed(name, events):
    """A whole calendar as bytes: NAME and EVENTS, a list of
    (date, first, second, host, stamp)."""
    lines = [
        "BEGIN:VCALENDAR",
        "VERSION:2.0",
        "PRODID:" + escape_text(PRODID),
        "CALSCALE:GREGORIAN",
        "METHOD:PUBLISH",
        "X-WR-CALNAME:" + escape_text(name),
        "NAME:" + escape_text(name),
        "X-WR-CALDESC:" + escape_text("Dvě hesla na každý den, jak je ukazuje program Korvana"),
        "REFRESH-INTERVAL;VALUE=DURATION:" + REFRESH,
        "X-PUBLISHED-TTL:" + REFRESH,
    ]
    for event in events:
        lines.extend(event_lines(*event))
    lines.append("END:VCALENDAR")
    return b"".join(fold(line) for line in lines)


def parse_edition(word):
    """YEAR:DATE:TEXTS as (year, release date, path)."""
    match = re.fullmatch(r"([1-9][0-9]{3,4}):([0-9]{4}-[0-9]{2}-[0-9]{2}):(.+)", word, re.S)
    if not match:
        raise FeedError(f"{word!r} is no YEAR:DATE:TEXTS")
    try:
        released = datetime.date.fromisoformat(match.group(2))
    except ValueError as error:
        raise FeedError(f"{match.group(2)!r} is no day of the calendar") from error
    return int(match.group(1)), released, match.group(3)


def write_feeds(folder, host, editions):
    """Writes YEAR.ics for each of EDITIONS, (year, release date, path), and
    hesla.ics with them all into FOLDER; returns the names written."""
    if not re.fullmatch(r"[A-Za-z0-9.:-]{1,253}", host):
        raise FeedError(f"{host!r} is no host name")
    years = {}
    for year, released, path in editions:
        if year in years:
            raise FeedError(f"two editions of {year}")
        years[year] = [(date, a, b, host, released) for date, a, b in load_texts(path, year)]
    written = []
    for year in sorted(years):
        written.append(_write(folder, f"{year}.ics", feed(f"Korvana: hesla {year}", years[year])))
    every_day = [event for year in sorted(years) for event in years[year]]
    written.append(_write(folder, FEED_NAME, feed("Korvana: hesla", every_day)))
    return written


def _write(folder, name, data):
    with open(os.path.join(folder, name), "wb") as file:
        file.write(data)
    return name


def main(arguments):
    if len(arguments) < 3:
        sys.exit("usage: calendar_feed.py FOLDER HOST YEAR:DATE:TEXTS...")
    try:
        write_feeds(arguments[0], arguments[1], [parse_edition(word) for word in arguments[2:]])
    except FeedError as error:
        sys.exit(f"calendar_feed: {error}")


if __name__ == "__main__":
    main(sys.argv[1:])
