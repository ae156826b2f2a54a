#!/usr/bin/env python3
"""The site's calendars read by real readers: every line of each file
against the format (length, line ends, escapes), every event through
Python's icalendar, every day's texts against the program's own boxes
(kx5 D.M.YEAR, or the edition of that year), and the whole feed imported
by khal, whose list of 24.12.2005 must show that day's texts. It prints
each file's size and how long khal took to import it.

    calendar_check.py TEXTY PROGRAM...

TEXTY is the site's texty/ folder; each PROGRAM a console edition (kx5,
kx8), which names its year.
"""

import concurrent.futures
import datetime
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

import icalendar

failures = 0


def check(what, passed, detail=""):
    global failures
    if passed:
        print("ok     " + what)
    else:
        failures += 1
        print("FAILED " + what + (f": {detail}" if detail != "" else ""))


# A content line once unfolded: a name, parameters, a colon, the value.
CONTENT_LINE = re.compile(r"([A-Za-z0-9-]+)((?:;[A-Za-z0-9-]+=[^;:\"]*)*):(.*)")
# Properties whose values are TEXT, where "\", ";", "," and line ends go escaped.
TEXT_PROPERTIES = {"SUMMARY", "DESCRIPTION", "X-WR-CALNAME", "X-WR-CALDESC", "NAME", "UID", "PRODID"}
ESCAPED_TEXT = re.compile(r"(?:[^\\;,\x00-\x08\x0a-\x1f\x7f]|\\[\\;,nN])*")


def line_faults(data):
    """What in DATA breaks the format, a line at a time: at most a few."""
    faults = []
    if not data.endswith(b"\r\n"):
        faults.append("the file does not end with CRLF")
    physical = data[:-2].split(b"\r\n")
    for number, line in enumerate(physical, 1):
        if b"\r" in line or b"\n" in line:
            faults.append(f"line {number}: a CR or LF outside CRLF")
        if len(line) > 75:
            faults.append(f"line {number}: {len(line)} octets")
        try:
            line.decode("utf-8")
        except UnicodeDecodeError:
            faults.append(f"line {number}: not whole UTF-8 by itself (a character split by the fold?)")
        if number > 1 and line.startswith(b"\t"):
            faults.append(f"line {number}: folded with a TAB")
    for line in data.replace(b"\r\n ", b"").decode("utf-8").split("\r\n")[:-1]:
        match = CONTENT_LINE.fullmatch(line)
        if not match:
            faults.append(f"no content line: {line[:60]!r}")
        elif match.group(1) in TEXT_PROPERTIES and not ESCAPED_TEXT.fullmatch(match.group(3)):
            faults.append(f"{match.group(1)}: a character not escaped in {match.group(3)[:60]!r}")
    return faults[:5]


def boxes(program, words):
    """The texts of the program's boxes for WORDS, run in an empty folder
    with nobody to answer."""
    folder = tempfile.mkdtemp(prefix="kx_")
    try:
        output = subprocess.run([program] + words, cwd=folder, stdin=subprocess.DEVNULL,
                                capture_output=True, check=False).stdout.decode("utf-8")
    finally:
        shutil.rmtree(folder)
    # Its input is /dev/null, where nobody waits at the keys: the boxes name none.
    return re.findall(r"^--- (.*) ---\n(.*)\n\n", output, re.M)


def events_of(data):
    calendar = icalendar.Calendar.from_ical(data)
    return calendar, [component for component in calendar.walk() if component.name == "VEVENT"]


def main(texty, programs):
    editions = {}
    for program in programs:
        year = int(re.fullmatch(r"kx([0-9]*)", os.path.basename(program)).group(1) or 1) + 2000
        editions[year] = os.path.abspath(program)
    files = sorted(name for name in os.listdir(texty) if name.endswith(".ics"))
    check("texty/ holds hesla.ics and one calendar for each year",
          files == sorted([f"{year}.ics" for year in editions] + ["hesla.ics"]), files)

    days_of = {}
    for name in files:
        with open(os.path.join(texty, name), "rb") as file:
            data = file.read()
        print(f"       {name}: {len(data)} bytes")
        faults = line_faults(data)
        check(f"{name}: every line CRLF-ended, at most 75 octets, whole UTF-8, its text escaped",
              not faults, faults)
        try:
            calendar, events = events_of(data)
        except ValueError as error:
            check(f"{name}: icalendar reads it", False, error)
            continue
        head = {key: str(calendar.get(key)) for key in
                ("VERSION", "CALSCALE", "PRODID", "X-WR-CALNAME", "REFRESH-INTERVAL", "X-PUBLISHED-TTL")}
        check(f"{name}: icalendar reads the calendar's VERSION, CALSCALE, name and refresh",
              head["VERSION"] == "2.0" and head["CALSCALE"] == "GREGORIAN"
              and head["X-WR-CALNAME"].startswith("Korvana: hesla") and head["X-PUBLISHED-TTL"] == "P1D"
              and "None" not in head.values(), head)
        days = {}
        bad = []
        for event in events:
            start = event.decoded("DTSTART")
            text = str(event.get("DESCRIPTION"))
            parts = text.split("\n\n")
            if (type(start) is not datetime.date or event.get("DTSTART").params.get("VALUE") != "DATE"
                    or str(event.get("SUMMARY")) != f"Hesla {start.day}. {start.month}. {start.year}"
                    or str(event.get("TRANSP")) != "TRANSPARENT" or len(parts) != 2
                    or not str(event.get("UID")).startswith(f"hesla-{start:%Y%m%d}@")
                    or event.decoded("DTEND") != start + datetime.timedelta(days=1)
                    or not event.get("DTSTAMP") or start in days):
                bad.append(str(event.get("UID")))
            days[start] = tuple(parts)
        years = sorted(editions) if name == "hesla.ics" else [int(name[:-4])]
        want = [datetime.date(year, 1, 1) + datetime.timedelta(days=n)
                for year in years for n in range((datetime.date(year + 1, 1, 1) - datetime.date(year, 1, 1)).days)]
        check(f"{name}: icalendar reads {len(events)} events, one all-day event for every day of "
              f"{', '.join(map(str, years))}, each as it should be",
              not bad and sorted(days) == want, bad[:3] or (len(days), len(want)))
        days_of[name] = days

    # Every day's texts, against the program's boxes for that date.
    every = days_of.get("hesla.ics", {})
    check("hesla.ics holds exactly the days and texts of the years' calendars",
          every == {day: texts for name, days in days_of.items() if name != "hesla.ics"
                    for day, texts in days.items()})
    started = time.monotonic()
    with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
        runs = {day: pool.submit(boxes, editions[day.year], [f"{day.day}.{day.month}.{day.year}"])
                for day in every}
        differ = []
        for day, run in runs.items():
            shown = run.result()
            caption = f"Tavra {day.day}.{day.month}.{day.year}"
            if shown != [(caption + " SZ", every[day][0]), (caption + " NZ", every[day][1])]:
                differ.append((str(day), shown[:1], every[day][0][:40]))
    check(f"every day's texts are those the program shows for that date ({len(runs)} runs of the "
          f"programs, {time.monotonic() - started:.1f} s)", not differ and len(runs) > 0, differ[:3])

    # khal, with a configuration and data of its own.
    home = tempfile.mkdtemp(prefix="khal_")
    try:
        config = os.path.join(home, "config")
        with open(config, "w", encoding="utf-8") as file:
            file.write(f"[calendars]\n[[hesla]]\npath = {home}/hesla\n"
                       "[locale]\ntimeformat = %H:%M\ndateformat = %d.%m.%Y\n"
                       "longdateformat = %d.%m.%Y\ndatetimeformat = %d.%m.%Y %H:%M\n"
                       "longdatetimeformat = %d.%m.%Y %H:%M\n"
                       f"[sqlite]\npath = {home}/khal.db\n")
        os.mkdir(os.path.join(home, "hesla"))
        environment = dict(os.environ, HOME=home, XDG_CONFIG_HOME=home, XDG_DATA_HOME=home,
                           XDG_CACHE_HOME=home, LC_ALL="C.UTF-8")
        khal = ["khal", "-c", config]
        started = time.monotonic()
        imported = subprocess.run(khal + ["import", "--batch", "-a", "hesla",
                                          os.path.join(texty, "hesla.ics")],
                                  env=environment, capture_output=True, text=True)
        took = time.monotonic() - started
        stored = len(os.listdir(os.path.join(home, "hesla")))
        check(f"khal imports hesla.ics: {stored} events in {took:.1f} s",
              imported.returncode == 0 and stored == len(every), imported.stderr[-500:])
        listed = subprocess.run(khal + ["list", "24.12.2005", "24.12.2005"], env=environment,
                                capture_output=True, text=True)
        first, second = every.get(datetime.date(2005, 12, 24), ("?", "?"))
        check("khal list 24.12.2005 shows that day's two texts under its summary",
              listed.returncode == 0 and "Hesla 24. 12. 2005" in listed.stdout
              and first in listed.stdout and second in listed.stdout
              and "Hesla 25. 12. 2005" not in listed.stdout, listed.stdout[-800:] + listed.stderr[-300:])
    finally:
        shutil.rmtree(home)
    return failures


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit("usage: calendar_check.py TEXTY PROGRAM...")
    sys.exit(1 if main(sys.argv[1], sys.argv[2:]) else 0)
