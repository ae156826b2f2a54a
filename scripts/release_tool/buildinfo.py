"""BUILDINFO of a release being made: the commit and time stamp it was
built from, the edition's settings, the page's settings (the source's
address and the notes themselves, from release.txt) and the versions of the
tools that made its bytes. A rebuild's own BUILDINFO must come out the
same.

Package versions are those dpkg holds, one for each architecture the
package is installed for, "VERSION (ARCH)" joined by " / ".
"""
import hashlib
import os
import re
import subprocess

from . import records, schema
from .metadata import Refused, sha256_of
from .shown import quote


def _run(command, cwd=None):
    try:
        run = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                             cwd=cwd, env=dict(os.environ, LC_ALL="C"))
    except OSError:
        return ""
    return run.stdout.decode("utf-8", "replace")


def first_line(*command):
    lines = _run(list(command)).splitlines()
    return lines[0] if lines else ""


def package(name):
    """The package's versions, each with its architecture; "unknown" when it
    is not installed."""
    listing = _run(["dpkg-query", "-W", "-f=${db:Status-Abbrev}|${Architecture}|${Version}\n",
                    name])
    found = []
    for line in listing.splitlines():
        status, _, rest = line.partition("|")
        architecture, _, version = rest.partition("|")
        if status.startswith("ii") and version:
            found.append(f"{version} ({architecture})")
    return " / ".join(found) or "unknown"


def edition_settings(path):
    settings = {}
    with open(path, encoding="utf-8") as file:
        for line in file:
            match = re.fullmatch(r"(KX_EDITION_[A-Z0-9_]+)=(.*)", line.rstrip("\n"))
            if match is None:
                raise Refused(f"{quote(path)}: unexpected line {quote(line.rstrip())}")
            settings[match.group(1)] = match.group(2)
    return settings


def _git(root, *arguments):
    run = subprocess.run(["git", "-C", root, *arguments], stdout=subprocess.PIPE,
                         stderr=subprocess.DEVNULL, text=True)
    return run.returncode, run.stdout.strip()


def values(edition_env, dist, root, epoch):
    settings = edition_settings(edition_env)

    def setting(name):
        if name not in settings:
            raise Refused(f"{quote(edition_env)} has no {name}")
        return settings[name]

    exe = setting("KX_EDITION_EXE")
    with open(os.path.join(os.path.dirname(edition_env), "edition_watchwords.path"),
              encoding="utf-8") as file:
        watchwords = file.read().rstrip("\n")
    # The commit, when the source is a git clone of its own (not a copy of
    # its files inside some other clone).
    commit, tree = "none", "not-a-clone"
    status, top = _git(root, "rev-parse", "--show-toplevel")
    if status == 0 and os.path.realpath(top) == os.path.realpath(root):
        commit = _git(root, "rev-parse", "HEAD")[1]
        tree = "modified" if _git(root, "status", "--porcelain", "--untracked-files=no")[1] \
            else "committed"
    given = {"commit": commit, "source_tree": tree, "source_date_epoch": epoch,
             "year": setting("KX_EDITION_YEAR"), "program": exe,
             "file_version": setting("KX_EDITION_FILE_VERSION"),
             "product_version": setting("KX_EDITION_PRODUCT_VERSION"),
             "home_page_host": setting("KX_EDITION_HOME_PAGE_HOST")}
    # The texts: a path in the source when they are one of its files, else
    # the file's name only (the verifier brings the file itself).
    real = os.path.realpath(watchwords)
    relative = os.path.relpath(real, os.path.realpath(root))
    if commit != "none" and not relative.startswith("..") and \
            _git(root, "ls-files", "--error-unmatch", "--", relative)[0] == 0:
        given["watchwords_source"] = relative
    else:
        given["watchwords_file"] = os.path.basename(watchwords)
    given["watchwords_sha256"] = sha256_of(watchwords)
    given["signed"] = "yes" if os.path.isfile(os.path.join(dist, exe + ".sig")) else "no"
    # release.sh says so: the signature is made once SHA256SUMS is whole.
    given["sums_signed"] = "yes" if os.environ.get("KX_SUMS_SIGNED") == "yes" else "no"
    # The web page's settings as release.txt holds them (checked when it was
    # written): the notes themselves, and by their SHA-256 as before.
    try:
        release = records.read(schema.RELEASE, os.path.join(dist, "release.txt"))
    except records.RecordError as error:
        raise Refused(str(error)) from None
    given["source_url"] = release.source_url
    given["contact"] = release.contact
    given["winget_published"] = release.winget_published or "no"
    given["notes"] = release.notes
    given["release_notes_sha256"] = notes_sha256(release.notes)
    given["compiler"] = (f"{first_line('i686-w64-mingw32-g++-posix', '--version')}"
                         f" (g++-mingw-w64-i686-posix {package('g++-mingw-w64-i686-posix')})")
    given["runtime"] = f"mingw-w64-i686-dev {package('mingw-w64-i686-dev')}"
    given["binutils"] = (f"{first_line('i686-w64-mingw32-ld', '--version')}"
                         f" (binutils-mingw-w64-i686 {package('binutils-mingw-w64-i686')})")
    given["nsis"] = f"makensis {_run(['makensis', '-VERSION']).strip()} (nsis {package('nsis')})"
    given["osslsigncode"] = (f"{first_line('osslsigncode', '--version').split(',')[0]}"
                             f" (osslsigncode {package('osslsigncode')})")
    debs = sorted(name for name in os.listdir(dist)
                  if name.startswith("korvana-") and name.endswith(".deb"))
    given["debian_package"] = " ".join(debs) or "none"
    # Its maintainer, a setting of the release (KX_MAINTAINER), as the
    # package names it.
    given["debian_maintainer"] = "".join(
        _run(["dpkg-deb", "-f", os.path.join(dist, name), "Maintainer"]).strip()
        for name in debs[-1:])
    # release.sh packs the portable ZIP with the system's Python, whatever
    # python3 PATH names first; its zlib decides the bytes.
    python = _run(["/usr/bin/python3", "-c", "import platform, zlib; print(platform.python_version(),"
                   " 'zlib', zlib.ZLIB_RUNTIME_VERSION)"]).strip()
    given["portable_zip"] = (f"python3 {python} (python3 {package('python3')},"
                             f" zlib1g {package('zlib1g')})")
    given["native_compiler"] = f"{first_line('g++', '--version')} (g++ {package('g++')})"
    given["native_runtime"] = (f"libc6-dev {package('libc6-dev')},"
                               f" libstdc++6 {package('libstdc++6')}")
    dpkg_deb = re.sub(r" \(.*", "", first_line("dpkg-deb", "--version"))
    given["debian_tools"] = (f"{dpkg_deb} (dpkg {package('dpkg')}, binutils {package('binutils')},"
                             f" gzip {package('gzip')}, liblzma5 {package('liblzma5')})")
    return given


def notes_sha256(notes):
    """The notes as one value: the SHA-256 of their lines, each ended by a
    newline; nothing when there are none."""
    if not notes:
        return ""
    return hashlib.sha256("".join(line + "\n" for line in notes).encode("utf-8")).hexdigest()


def write(edition_env, dist, root, epoch):
    given = values(edition_env, dist, root, epoch)
    try:
        records.write(schema.BUILDINFO, os.path.join(dist, "BUILDINFO"), given)
    except records.RecordError as error:
        raise Refused(str(error)) from None
