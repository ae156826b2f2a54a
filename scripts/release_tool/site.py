"""The program's web page, made from release folders:

    site OUT DIST...

Each DIST is a folder that scripts/release.sh left: its installer and
portable ZIP, SHA256SUMS (with SHA256SUMS.asc when the release key signed it),
release.txt, texts-YEAR.json and, when the edition has one, its Debian
package. OUT is then the whole site, to be copied as it is to the web
host: the page, its stylesheet, script and picture, LICENSE, every
edition's installer, portable ZIP and Debian package, SHA256SUMS of those,
each edition's signed sums, the release key, texty/YEAR-MM.json, the texts
of each month of each year, and the texts as calendars to subscribe to,
texty/YEAR.ics for each year and texty/hesla.ics with them all
(scripts/calendar_feed.py, for the newest edition's host) (PUBLISHERS). With KX_OPENPGP_KEY, the release
key's armoured secret half, it also holds apt/, an apt repository of the
releases' Debian packages signed with that key (scripts/apt_repository.sh,
dated by the newest release), and the page says how to add it; a key that
is not the release key is refused.

The page is site/tavra.htm, a Jinja2 template with autoescaping on, and
its partials in site/parts/ (an edition's fields in edition.htm); nothing
here writes markup. The same releases give the same bytes: the page takes
its dates from the releases' metadata and lists the editions newest first.
What the page says of a release is checked against the release's own
files; who signed an installer is read from the installer's signature,
and only a signature that verifies against the publisher's certificate
(authenticode.py) names one. A release's SHA256SUMS.asc must verify
against the release key (openpgp.py); the page publishes it with the key.

OUT is made in a folder beside it and put in its place whole (folders.py),
and only where it is missing, empty or a site (it holds nothing but what a
site holds), never where it is or holds a release folder or the page's
sources, and in the source tree only at its top or where git ignores it. A
symbolic link is followed: the site is made afresh in the folder it names.
"""
import calendar
import datetime
import fnmatch
import importlib.util
import json
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile

from . import authenticode, folders, openpgp, records, schema, signature
from .metadata import sha256_of
from .shown import quote

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

# The page's own files besides tavra.htm, published as they are from site/.
PAGE_FILES = ("styl.css", "tavra.js")


class Refused(Exception):
    pass


def site_file(name, kind):
    """A name and kind that a site holds (PUBLISHED)."""
    return any(_matches(pattern, name) and (kind == want or want == "*")
               for pattern, want in PUBLISHED)


def _matches(pattern, name):
    # "*" stands for a part of one name, never for a "/"; a pattern that
    # ends in "/**" stands for everything below its folder.
    if pattern.endswith("/**"):
        return name.startswith(pattern[:-2])
    return pattern.count("/") == name.count("/") and fnmatch.fnmatchcase(name, pattern)


class Edition(dict):
    """One release as the page shows it: release.txt's fields (a field its
    format lacks is empty), and what the page derives from them."""

    def __getattr__(self, name):
        try:
            return self[name]
        except KeyError:
            raise AttributeError(name) from None


def read_release(given, certificate):
    if not os.path.isdir(given):
        raise Refused(f"{quote(given)} is no folder")
    dist = os.path.realpath(given)
    shown = quote(given)
    txt = os.path.join(dist, "release.txt")
    if not os.path.isfile(txt):
        raise Refused(f"{shown} has no release.txt: is it a release folder?")
    try:
        values = records.read(schema.RELEASE, txt, f"{shown}/release.txt")
    except records.RecordError as error:
        raise Refused(str(error)) from None
    edition = Edition(values)
    edition.update(dist=dist, given=given, format=values.format)
    # What the page offers must be what the release holds.
    sums = os.path.join(dist, "SHA256SUMS")
    listed = set()
    if os.path.isfile(sums):
        with open(sums, encoding="utf-8", errors="surrogateescape") as file:
            listed = set(file.read().split("\n"))
    for kind in ("installer", "portable", "deb"):
        name = values[kind]
        if not name:
            continue
        path = os.path.join(dist, name)
        if not os.path.isfile(path) or os.path.islink(path):
            raise Refused(f"{shown} has no {name}")
        if str(os.path.getsize(path)) != values[f"{kind}_size"]:
            raise Refused(f"{shown}/{name} is not the size release.txt gives")
        if sha256_of(path) != values[f"{kind}_sha256"]:
            raise Refused(f"{shown}/{name} does not have the SHA-256 that release.txt gives")
        if f"{values[kind + '_sha256']}  {name}" not in listed:
            raise Refused(f"{shown}/SHA256SUMS does not list {name} with its SHA-256")
    # Sums the release key signed are published, once they verify.
    asc = os.path.join(dist, "SHA256SUMS.asc")
    edition["sums_signed"] = os.path.lexists(asc)
    if edition["sums_signed"]:
        if not (os.path.isfile(asc) and not os.path.islink(asc) and os.path.isfile(sums)):
            raise Refused(f"{shown}/SHA256SUMS.asc is no signature of a SHA256SUMS there")
        try:
            good = openpgp.verify(asc, sums)
        except openpgp.Refused as error:
            raise Refused(str(error)) from None
        if not good:
            raise Refused(f"{shown}/SHA256SUMS.asc is not the release key's signature of its"
                          " SHA256SUMS")
    texts = os.path.join(dist, values.texts)
    if not os.path.isfile(texts):
        raise Refused(f"{shown} has no {values.texts}")
    if sha256_of(texts) != values.texts_sha256:
        raise Refused(f"{shown}/{values.texts} does not have the SHA-256 that release.txt gives")

    # The signer is whoever the installer's own signature names; release.txt
    # only claims it. A signature that does not fit the installer's bytes is
    # no signature: refused where release.txt claims a signer, else listed
    # as not signed (as the release wrote it).
    installer = os.path.join(dist, values.installer)
    try:
        found = signature.signer_of(installer, certificate)
    except signature.SignatureError as error:
        raise Refused(f"{shown}/{values.installer}: {error}") from None
    if found.state == signature.Signature.MISFIT:
        if values.installer_signer:
            raise Refused(f"{shown}/{values.installer}: its signature is not sound, so the page"
                          f" cannot name a signer ({found.reason})")
        print(f"site: warning: {shown}/{values.installer} is listed as not signed", file=sys.stderr)
    if found.signer != values.installer_signer:
        print(f"site: warning: {shown}/release.txt names the installer's signer"
              f" {quote(values.installer_signer)}, its signature {quote(found.signer)};"
              " the page gives the signature's", file=sys.stderr)
    edition["signer"] = found.signer
    # What the edition brings, a leading "- ", "* " or "• " of a point
    # dropped, blank lines left out.
    edition["points"] = [re.sub(r"^[-*•][ \t]+", "", line) for line in values.notes if line]
    year, month, day = (int(part) for part in values.date.split("-"))
    edition["released"] = {"day": day, "month": month, "year": year}
    return edition


def digit_groups(number):
    """174104 as ["174", "104"]: the groups of three digits the page joins
    with a narrow no-break."""
    digits = str(number)
    head = len(digits) % 3 or 3
    return [digits[:head]] + [digits[i:i + 3] for i in range(head, len(digits), 3)]


def si_size(number):
    """A size in SI units (1 kB = 1000 B), one decimal, rounded half up:
    the number's groups, its tenths (None for bytes) and the unit."""
    number = int(number)
    if number < 1000:
        return {"groups": [str(number)], "tenths": None, "unit": "B"}
    tenths = (number + 50) // 100
    if tenths < 10000:
        return {"groups": [str(tenths // 10)], "tenths": str(tenths % 10), "unit": "kB"}
    tenths = (number + 50000) // 100000
    return {"groups": digit_groups(tenths // 10), "tenths": str(tenths % 10), "unit": "MB"}


def issues_url(source_url):
    """The issue tracker, where the address is a project of a forge known
    to keep one at PROJECT/issues."""
    if re.fullmatch(r"https://(github\.com|gitlab\.com|codeberg\.org)/[^/]+/[^/]+", source_url):
        return source_url.removesuffix(".git") + "/issues"
    return ""


def json_text(value):
    """As the release's tool writes a JSON string: "<", ">" and "&" escaped too."""
    out = []
    for c in value:
        if c in '"\\':
            out.append("\\" + c)
        elif ord(c) < 0x20 or c in "<>&" or ord(c) == 0x7F:
            out.append("\\u%04x" % ord(c))
        else:
            out.append(c)
    return '"' + "".join(out) + '"'


def split_months(path, year, folder):
    """Each year's texts as one file a month, texty/YEAR-MM.json: the
    month's array of the release's texts-YEAR.json, checked to be a sound
    year first. Returns the reason when it is not."""
    try:
        with open(path, encoding="utf-8") as file:
            data = json.load(file)
    except ValueError as error:
        return f"is no JSON ({error})"
    if not isinstance(data, dict) or data.get("year") != year or \
            not isinstance(data.get("months"), list):
        return f"does not hold the texts of {year}"
    months = data["months"]
    if len(months) != 12:
        return f"has {len(months)} months"
    for number, month in enumerate(months, 1):
        days = calendar.monthrange(year, number)[1]
        if not isinstance(month, list) or len(month) != days or not all(
                isinstance(day, list) and len(day) == 2 and all(isinstance(t, str) for t in day)
                for day in month):
            return f"month {number} is not {days} days of two texts"
    for number, month in enumerate(months, 1):
        with open(os.path.join(folder, f"{year}-{number:02d}.json"), "w", encoding="utf-8",
                  newline="\n") as out:
            out.write("[" + ",\n".join("[" + json_text(a) + "," + json_text(b) + "]"
                                       for a, b in month) + "]\n")
    return None


def png_size(path):
    """The picture's size, read from its PNG header, so that the page keeps
    its layout while the picture loads."""
    with open(path, "rb") as file:
        head = file.read(24)
    if len(head) < 24 or head[:8] != b"\x89PNG\r\n\x1a\n":
        return None
    width, height = struct.unpack(">II", head[16:24])
    return (width, height) if width and height else None


def environment(source_dir):
    import jinja2
    env = jinja2.Environment(loader=jinja2.FileSystemLoader(source_dir),
                             autoescape=True, undefined=jinja2.StrictUndefined,
                             trim_blocks=True, lstrip_blocks=True, keep_trailing_newline=True)
    env.globals.update(si_size=si_size, digit_groups=digit_groups)
    return env


def keys(certificate=None):
    """What the page says of the keys a release is checked with: the SHA-256
    of each of the publisher's certificates and the release key's
    fingerprint."""
    try:
        return {"publisher": authenticode.fingerprints(certificate
                                                       or authenticode.publisher_certificate()),
                "openpgp": openpgp.spaced(openpgp.fingerprint())}
    except (authenticode.Refused, openpgp.Refused) as error:
        raise Refused(str(error)) from None


def render(editions, source_dir, shot, trust, apt=None):
    """The page of EDITIONS (newest first); trust is keys(), apt what the
    page says of the site's apt repository (None: it has none)."""
    source_url = next((e.source_url for e in editions if e.source_url), "")
    # Where to report a fault: the newest edition's, else the newest one an
    # edition gives; an e-mail address is linked with mailto:.
    contact = next((e.contact for e in editions if e.contact), "")
    contact_href = contact if re.match(r"https?://", contact) else "mailto:" + contact
    page = environment(source_dir).get_template("tavra.htm")
    return page.render(newest=editions[0], older=editions[1:], editions=editions,
                       debs=[e for e in editions if e.deb], source_url=source_url,
                       issues_url=issues_url(source_url), site_host=editions[0].host,
                       contact={"text": contact, "href": contact_href} if contact else None,
                       # The newest edition whose winget manifests were published.
                       winget=next((e for e in editions if e.winget_published == "yes"), None),
                       # The picture is taken at twice the pixel density: shown at
                       # half its pixels.
                       shot={"width": (shot[0] + 1) // 2, "height": (shot[1] + 1) // 2},
                       years=" ".join(e.year for e in editions), keys=trust,
                       signed_sums=next((e for e in editions if e.sums_signed), None),
                       apt=apt)


def check_out(out, editions, root):
    """Where the site may go, held; refused with the reason."""
    real = folders.resolved(out)
    named = f"OUT {quote(out)}"
    holds = [(e.dist, f"is or holds the release folder {quote(e.given)}, which making the"
                      " site afresh would delete; give a folder of its own") for e in editions]
    holds += [(os.path.join(root, source), f"is or holds the page's sources"
                                           f" ({quote(os.path.join(root, source))}); give a"
                                           " folder of its own")
              for source in ("site", "docs/screenshot.png", "LICENSE", "scripts")]
    try:
        folders.check_place(real, named, root, holds)
    except folders.PlaceError as error:
        raise Refused(str(error)) from None
    check_contents(real, named)
    try:
        return folders.Held(real, named, create=True)
    except folders.PlaceError as error:
        raise Refused(str(error)) from None


def check_contents(real, named):
    if not os.path.lexists(real):
        return
    if not os.path.isdir(real):
        raise Refused(f"{named} is not a folder")
    # A made page has no template left in it; the sources of any copy of
    # the project have (and those before the templates had placeholders).
    try:
        with open(os.path.join(real, "tavra.htm"), "rb") as file:
            page = file.read()
    except OSError:
        page = b""
    if re.search(rb"@[A-Z_]+@|\{[{%#]", page):
        raise Refused(f"{named} looks like the page's sources (its tavra.htm is a template);"
                      " give a folder of its own")
    for name, kind in folders.walk(real):
        if not site_file(name, kind):
            raise Refused(f"{named} holds {quote(name)}, which is no file of a site; not"
                          " replacing a folder that is not a site")


class Making:
    """The site being made: the empty folder STAGE it is written into, the
    editions (newest first), the project and the page's sources."""

    def __init__(self, stage, editions, root, source_dir, certificate=None):
        self.stage = stage
        self.editions = editions
        self.root = root
        self.source_dir = source_dir
        # The publisher's certificate (None: authenticode.py's default).
        self.certificate = certificate
        # The apt repository's key fingerprint, address and sources file,
        # once _apt has made it.
        self.apt = None

    def path(self, *names):
        return os.path.join(self.stage, *names)


def _downloads(making):
    # The installers, portable editions and Debian packages newest first,
    # with their sums.
    sums = []
    for e in making.editions:
        for kind in ("installer", "portable", "deb"):
            if e[kind]:
                shutil.copyfile(os.path.join(e.dist, e[kind]), making.path(e[kind]))
                sums.append(f"{e[kind + '_sha256']}  {e[kind]}\n")
    with open(making.path("SHA256SUMS"), "w", encoding="utf-8", newline="\n") as file:
        file.write("".join(sums))


def _texts(making):
    os.mkdir(making.path("texty"))
    for e in making.editions:
        problem = split_months(os.path.join(e.dist, e.texts), int(e.year), making.path("texty"))
        if problem:
            raise Refused(f"{quote(e.given)}/{e.texts} {quote(problem)}")
    # The same texts as calendars, for the host the newest edition names.
    feeds = calendar_feed()
    try:
        feeds.write_feeds(making.path("texty"), making.editions[0].host,
                          [(int(e.year), datetime.date.fromisoformat(e.date),
                            os.path.join(e.dist, e.texts)) for e in making.editions])
    except feeds.FeedError as error:
        raise Refused(f"the calendars of the texts were not made: {error}") from None


def calendar_feed():
    """calendar_feed.py beside this tool (in scripts/), as a module."""
    path = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))),
                        "calendar_feed.py")
    location = importlib.util.spec_from_file_location("calendar_feed", path)
    module = importlib.util.module_from_spec(location)
    try:
        location.loader.exec_module(module)
    except OSError as error:
        raise Refused(f"the calendars cannot be made: {error}") from None
    return module


def _page(making):
    for name in ("tavra.htm",) + PAGE_FILES:
        if not os.path.isfile(os.path.join(making.source_dir, name)):
            raise Refused(f"the page's source {name} is missing from site/")
    shot = png_size(os.path.join(making.root, "docs", "screenshot.png"))
    if shot is None:
        raise Refused("docs/screenshot.png is no PNG picture")
    with open(making.path("tavra.htm"), "w", encoding="utf-8", newline="\n") as file:
        file.write(render(making.editions, making.source_dir, shot, keys(making.certificate),
                          making.apt))
    for name in PAGE_FILES:
        shutil.copyfile(os.path.join(making.source_dir, name), making.path(name))
    shutil.copyfile(os.path.join(making.root, "docs", "screenshot.png"),
                    making.path("screenshot.png"))


def _apt(making):
    # The apt repository of the releases' packages, signed with the release
    # key, and what the page says of it; neither without the key. Its date
    # is the newest release's.
    key = os.environ.get("KX_OPENPGP_KEY", "")
    if not key:
        return
    if not os.path.isfile(key):
        raise Refused(f"KX_OPENPGP_KEY {quote(key)} names no file")
    # The packages as the releases hold them (checked against their sums).
    debs = [os.path.join(e.dist, e.deb) for e in making.editions if e.deb]
    if not debs:
        print("site: warning: no release holds a Debian package, so the site has no apt"
              " repository", file=sys.stderr)
        return
    host = making.editions[0].host
    try:
        release_key = openpgp.fingerprint()
        signing = openpgp.fingerprints(key)
    except openpgp.Refused as error:
        raise Refused(str(error)) from None
    if signing != [release_key]:
        raise Refused(f"KX_OPENPGP_KEY {quote(key)} is not the release key"
                      f" {openpgp.spaced(release_key)}, which the page names")
    newest_date = max(e.date for e in making.editions)
    year, month, day = (int(part) for part in newest_date.split("-"))
    url = f"http://{host}/apt"
    # Made in a folder of its own (the stage is a path through the held
    # folder's descriptor, which the script does not have), then copied in.
    work = tempfile.mkdtemp(prefix="korvana-apt.")
    try:
        made = subprocess.run(
            [os.path.join(making.root, "scripts", "apt_repository.sh"), os.path.join(work, "apt"),
             key, url, *debs], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
            env=dict(os.environ,
                     SOURCE_DATE_EPOCH=str(calendar.timegm((year, month, day, 0, 0, 0)))))
        if made.returncode != 0:
            sys.stderr.write(made.stderr.decode("utf-8", "replace"))
            raise Refused("the apt repository was not made")
        # The key it publishes is the one the page names.
        repository = os.path.join(work, "apt")
        try:
            published = openpgp.fingerprints(os.path.join(repository,
                                                           "korvana-archive-keyring.gpg"))
        except openpgp.Refused:
            published = []
        if published != [release_key]:
            raise Refused("the apt repository's key is not the release key")
        with open(os.path.join(repository, "korvana.sources"), encoding="utf-8") as file:
            sources = file.read()
        shutil.copytree(repository, making.path("apt"), symlinks=True)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    making.apt = {"fingerprint": release_key, "url": url, "sources": sources.rstrip("\n")}


def _signed_sums(making):
    # Each edition's sums with their OpenPGP signature, where there is one.
    for e in making.editions:
        if e.sums_signed:
            for name, published in (("SHA256SUMS", f"Korvana-{e.year}-SHA256SUMS"),
                                    ("SHA256SUMS.asc", f"Korvana-{e.year}-SHA256SUMS.asc")):
                shutil.copyfile(os.path.join(e.dist, name), making.path(published))


def _release_key(making):
    # The key that signed them, armoured, and as a keyring for gpgv.
    try:
        shutil.copyfile(openpgp.public_key(), making.path("korvana-klic.asc"))
        openpgp.write_keyring(making.path("korvana-klic.gpg"))
    except openpgp.Refused as error:
        raise Refused(str(error)) from None


def _licence(making):
    licence = os.path.join(making.root, "LICENSE")
    if not os.path.isfile(licence):
        raise Refused("the project has no LICENSE to publish")
    shutil.copyfile(licence, making.path("LICENSE"))


# What a site holds, one entry for each part of it: the names it writes (a
# pattern and its kind: f a file, d a folder, * either; "*" in a pattern is a
# part of one name, "/**" at its end everything below a folder) and the
# function that writes them into the site being made (Making), in this
# order. A file added to the site is an entry here.
PUBLISHERS = (
    ((("Korvana-*-instalace.exe", "f"), ("Korvana-*-prenosna.zip", "f"), ("korvana-*.deb", "f"),
      ("SHA256SUMS", "f")), _downloads),
    ((("texty", "d"), ("texty/*.json", "f"), ("texty/*.ics", "f")), _texts),
    # The apt repository, as apt_repository.sh makes it; before the page,
    # which says how to add it.
    ((("apt", "d"), ("apt/dists", "d"), ("apt/pool", "d"), ("apt/dists/**", "*"),
      ("apt/pool/**", "*"), ("apt/korvana.sources", "f"), ("apt/korvana-archive-keyring.gpg", "f")),
     _apt),
    ((("tavra.htm", "f"), *((name, "f") for name in PAGE_FILES), ("screenshot.png", "f")),
     _page),
    ((("LICENSE", "f"),), _licence),
    ((("Korvana-*-SHA256SUMS", "f"), ("Korvana-*-SHA256SUMS.asc", "f")), _signed_sums),
    ((("korvana-klic.asc", "f"), ("korvana-klic.gpg", "f")), _release_key),
)
PUBLISHED = tuple(name for names, _ in PUBLISHERS for name in names)


def build(stage, editions, root, source_dir, certificate=None):
    """Writes the site of EDITIONS (newest first) into the empty folder STAGE."""
    making = Making(stage, editions, root, source_dir, certificate)
    for _, publish in PUBLISHERS:
        publish(making)


def make(out, dists, root=ROOT, certificate=None, step=lambda name: None):
    """Makes the site of the release folders DISTS in OUT."""
    editions = []
    for given in dists:
        edition = read_release(given, certificate)
        for other in editions:
            if other.year == edition.year:
                raise Refused(f"two releases of {edition.year}: {quote(other.given)} and"
                              f" {quote(given)}")
        editions.append(edition)
    editions.sort(key=lambda e: int(e.year), reverse=True)
    held = check_out(out, editions, root)
    try:
        stage_name, stage = held.stage()
        try:
            build(stage, editions, root, os.path.join(root, "site"), certificate)
            step("built")
        except BaseException:
            shutil.rmtree(stage, ignore_errors=True)
            raise
        try:
            folders.replace(held, stage_name, lambda: check_contents(held.real, held.named), step)
        except folders.PlaceError as error:
            raise Refused(str(error)) from None
    finally:
        held.close()
    return [e.year for e in editions]
