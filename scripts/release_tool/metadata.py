"""release.txt and texts-YEAR.json, the two small files beside a release
from which the web page is made. The fields and where each takes its value
from are schema.RELEASE's; Made is the release being made that they ask.

The release date is SOURCE_DATE_EPOCH when it is set, else the time of the
project's last commit, as a UTC date; nothing here reads the clock, so the
same release gives the same files.
"""
import datetime
import hashlib
import os
import subprocess
import sys

from . import records, rules, schema, signature
from .shown import quote

NOTES_LIMIT = 65536


class Refused(Exception):
    pass


def read_notes(path):
    """What an edition brings, from a UTF-8 file of one point a line: each
    line without its end (CR LF too) and trailing blanks, blank lines at the
    start and end dropped; each line a sound note."""
    if not os.path.isfile(path) or not os.access(path, os.R_OK):
        raise Refused(f"KX_RELEASE_NOTES names no readable file: {quote(path)}")
    if os.path.getsize(path) > NOTES_LIMIT:
        raise Refused(f"the notes file {quote(path)} is over 64 KiB: notes are a few lines")
    with open(path, "rb") as file:
        data = file.read()
    try:
        text = data.decode("utf-8")
    except UnicodeDecodeError:
        raise Refused(f"the notes file {quote(path)} is not UTF-8 text") from None
    lines = text.split("\n")
    if lines[-1] == "":
        lines.pop()
    notes = []
    for number, line in enumerate(lines, 1):
        line = line.removesuffix("\r").rstrip(" \t")
        if not rules.note(line):
            raise Refused(f"the notes file {quote(path)}, line {number}: not {rules.note.what}:"
                          f" {quote(line)}")
        notes.append(line)
    while notes and not notes[-1]:
        notes.pop()
    while notes and not notes[0]:
        notes.pop(0)
    return notes


def release_date(epoch, root):
    if epoch is None:
        run = subprocess.run(["git", "-C", root, "log", "-1", "--format=%ct"],
                             stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        epoch = run.stdout.strip()
        if run.returncode or not epoch:
            raise Refused("no SOURCE_DATE_EPOCH and no commit to take the release date from")
    if not rules.epoch(epoch):
        raise Refused(f"SOURCE_DATE_EPOCH is not a number of seconds: {quote(epoch)}")
    return datetime.datetime.fromtimestamp(int(epoch), datetime.timezone.utc).strftime("%Y-%m-%d")


class Made:
    """The release being made in DIST, as the fields of release.txt ask it."""

    def __init__(self, dist, year, program, installer, file_version, product_version, host,
                 date, notes, source_url, certificate=None, contact="", winget_published=False):
        self.dist = dist
        self.year = year
        self.program = program
        self.installer = installer
        self.file_version = file_version
        self.product_version = product_version
        self.host = host
        self.date = date
        self.notes = notes
        self.source_url = source_url
        self.contact = contact
        self.winget_published = winget_published
        self.certificate = certificate
        self.texts = f"texts-{year}.json"
        debs = sorted(name for name in os.listdir(dist)
                      if name.startswith(f"korvana-{year}_") and name.endswith(".deb")
                      and name.count("_") == 2)
        # The edition's Debian package, when the release holds exactly one.
        self.deb = debs[0] if len(debs) == 1 else ""
        # The portable edition, when the release holds it.
        portable = rules.portable_of(year)
        self.portable = portable if os.path.isfile(self.path(portable)) else ""
        self._signers = {}

    def path(self, name):
        return os.path.join(self.dist, name)

    def size(self, name):
        return str(os.path.getsize(self.path(name)))

    def sha256(self, name):
        return sha256_of(self.path(name))

    def signer(self, name):
        """Who signed a file, by its signature: nothing for a file that is not
        signed or whose signature does not fit its bytes (a rebuild with the
        published signatures attached that came out other bytes; it is
        compared, and differs)."""
        if name not in self._signers:
            try:
                found = signature.signer_of(self.path(name), self.certificate)
            except signature.SignatureError as error:
                raise Refused(str(error)) from None
            if found.state == signature.Signature.MISFIT:
                print(f"release_tool: warning: {quote(self.path(name))} is listed as not signed"
                      f" ({found.reason})", file=sys.stderr)
            self._signers[name] = found.signer if found.state == signature.Signature.SIGNED else ""
        return self._signers[name]


def sha256_of(path):
    digest = hashlib.sha256()
    with open(path, "rb") as file:
        for block in iter(lambda: file.read(1 << 20), b""):
            digest.update(block)
    return digest.hexdigest()


def write(dist, tool, watchwords, year, program, installer, file_version, product_version,
          host, epoch, notes_file, source_url, root, certificate=None, contact="",
          winget_published=""):
    """Writes DIST/texts-YEAR.json and DIST/release.txt. winget_published
    is KX_WINGET_PUBLISHED: 1 when the edition's manifests were published,
    empty or 0 when not."""
    if not rules.year(year):
        raise Refused(f"not a year: {quote(year)}")
    for name in (program, installer):
        if not os.path.isfile(os.path.join(dist, name)):
            raise Refused(f"no {quote(name)} in {quote(dist)}")
    date = release_date(epoch, root)
    notes = read_notes(notes_file) if notes_file else []
    if source_url and not rules.source_url(source_url):
        raise Refused(f"KX_SOURCE_URL is no {rules.source_url.what}: {quote(source_url)}")
    if contact and not rules.contact(contact):
        raise Refused(f"KX_CONTACT is no {rules.contact.what}: {quote(contact)}")
    if winget_published not in ("", "0", "1"):
        raise Refused(f"KX_WINGET_PUBLISHED is 1 (the manifests were published) or 0, not"
                      f" {quote(winget_published)}")
    made = Made(dist, year, program, installer, file_version, product_version, host, date,
                notes, source_url, certificate, contact, winget_published == "1")
    texts = made.path(made.texts)
    with open(texts + ".tmp", "wb") as out:
        if subprocess.run([tool, "json", "--year", year, watchwords], stdout=out).returncode:
            os.unlink(texts + ".tmp")
            raise Refused(f"watchwords_tool refused the texts of {year} in {quote(watchwords)}")
    os.replace(texts + ".tmp", texts)
    # The signers first: a signature whose signer cannot be found stops the
    # release before anything else is written.
    made.signer(installer)
    made.signer(program)
    given = {name: field.value(made) for name, field in schema.RELEASE.fields.items()}
    try:
        records.write(schema.RELEASE, made.path("release.txt"), given)
    except records.RecordError as error:
        raise Refused(str(error)) from None
