#!/usr/bin/env python3
"""Packs an edition's portable ZIP, to be unpacked anywhere and run:

    portable_edition.py ZIP PROGRAM YEAR HOST

ZIP (Korvana-YEAR-prenosna.zip) holds, in this order, the program PROGRAM
under its own name (KX5.EXE), the sample diary installer/DIAR.TXT as the
installer puts it down, CTIMNE.TXT (installer/CTIMNE.TXT.in for this
edition: how to use the program without installing it) and LICENSE.

The text files are for Windows Notepad: CR LF line ends, which Notepad
before Windows 10 needs to break the lines at all, and CTIMNE.TXT in UTF-8
with a byte order mark, which every Notepad reads as UTF-8; without the
mark, the Notepad of Windows 7 to 10 takes a file for the system's ANSI
code page, and a Windows-1250 file shows right only where that code page
is Windows-1250.

The same input gives the same bytes: every entry carries the time of
SOURCE_DATE_EPOCH (as UTC, which is what ZIP's local times become),
the same file attributes, and nothing of the machine.
"""

import datetime
import os
import sys
import zipfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def crlf(data):
    return data.replace(b"\r\n", b"\n").replace(b"\n", b"\r\n")


def entries(program, year, host):
    """(name, bytes) of each entry, in order."""
    with open(program, "rb") as file:
        exe = file.read()
    with open(os.path.join(ROOT, "installer", "DIAR.TXT"), "rb") as file:
        diary = file.read()
    with open(os.path.join(ROOT, "installer", "CTIMNE.TXT.in"), encoding="utf-8") as file:
        readme = file.read()
    for name, value in (("@YEAR@", year), ("@EXE@", os.path.basename(program)), ("@HOST@", host)):
        readme = readme.replace(name, value)
    if "@" in readme:
        raise SystemExit("portable_edition: CTIMNE.TXT.in has a placeholder left")
    with open(os.path.join(ROOT, "LICENSE"), "rb") as file:
        licence = file.read()
    return [
        (os.path.basename(program), exe),
        ("DIAR.TXT", diary),
        ("CTIMNE.TXT", b"\xef\xbb\xbf" + crlf(readme.encode("utf-8"))),
        ("LICENSE", crlf(licence)),
    ]


def pack(path, items, epoch):
    when = datetime.datetime.fromtimestamp(epoch, datetime.timezone.utc)
    # ZIP's times go back to 1980 only, in steps of two seconds.
    stamp = max(when.timetuple()[:6], (1980, 1, 1, 0, 0, 0))
    with zipfile.ZipFile(path, "w") as archive:
        for name, data in items:
            info = zipfile.ZipInfo(name, date_time=stamp)
            info.create_system = 3  # the attributes below are Unix ones
            info.external_attr = 0o100644 << 16
            info.compress_type = zipfile.ZIP_DEFLATED
            archive.writestr(info, data, compresslevel=9)


def main(arguments):
    if len(arguments) != 4:
        raise SystemExit("usage: portable_edition.py ZIP PROGRAM YEAR HOST")
    epoch = os.environ.get("SOURCE_DATE_EPOCH", "")
    if not epoch.isdigit():
        raise SystemExit("portable_edition: SOURCE_DATE_EPOCH must be set, a time in seconds")
    path, program, year, host = arguments
    made = path + ".tmp"
    pack(made, entries(program, year, host), int(epoch))
    os.replace(made, path)


if __name__ == "__main__":
    main(sys.argv[1:])
