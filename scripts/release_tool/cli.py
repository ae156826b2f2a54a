"""The release tool's commands:

  release-txt DIST TOOL WATCHWORDS YEAR EXE INSTALLER FILE_VERSION PRODUCT_VERSION HOST
        writes DIST/texts-YEAR.json (with TOOL, watchwords_tool) and
        DIST/release.txt; from the environment KX_RELEASE_NOTES (a UTF-8
        file, a point a line), KX_SOURCE_URL, KX_CONTACT (where to report a
        fault), KX_WINGET_PUBLISHED (1: the winget manifests were
        published) and SOURCE_DATE_EPOCH
  buildinfo EDITION_ENV DIST
        writes DIST/BUILDINFO (SOURCE_DATE_EPOCH must be set)
  winget DIST       writes the winget manifests into DIST/winget/
  sums DIST         writes DIST/SHA256SUMS, of every file below DIST
  site OUT DIST...  makes the web page's site of the release folders in OUT
  check-place release DIST BUILD
        refuses a release folder DIST that a release made with the build
        folder BUILD may not replace; else prints the hold to give replace
  replace release DIST MADE HOLD
        puts the folder MADE in DIST's place whole, if DIST is still the
        folder held
  read release.txt|BUILDINFO FILE
        checks a record and prints its fields as JSON
  rule NAME VALUE   exits 0 when VALUE keeps to the rule NAME (rules.py)

KX_PUBLISHER_CERTIFICATE names the publisher's certificate (PEM) that
signatures are checked against.
"""
import json
import os
import shutil
import sys

from . import buildinfo, folders, metadata, records, rules, schema, site, winget
from .shown import quote

ROOT = site.ROOT


class Usage(Exception):
    pass


def _release_txt(arguments):
    if len(arguments) != 9:
        raise Usage("release-txt DIST TOOL WATCHWORDS YEAR EXE INSTALLER FILE_VERSION"
                    " PRODUCT_VERSION HOST")
    dist, tool, watchwords, year, exe, installer, file_version, product_version, host = arguments
    metadata.write(dist, tool, watchwords, year, exe, installer, file_version, product_version,
                   host, os.environ.get("SOURCE_DATE_EPOCH") or None,
                   os.environ.get("KX_RELEASE_NOTES", ""), os.environ.get("KX_SOURCE_URL", ""),
                   ROOT, os.environ.get("KX_PUBLISHER_CERTIFICATE") or None,
                   os.environ.get("KX_CONTACT", ""), os.environ.get("KX_WINGET_PUBLISHED", ""))


def _buildinfo(arguments):
    if len(arguments) != 2:
        raise Usage("buildinfo EDITION_ENV DIST")
    epoch = os.environ.get("SOURCE_DATE_EPOCH", "")
    if not rules.epoch(epoch):
        raise metadata.Refused("SOURCE_DATE_EPOCH is not set")
    buildinfo.write(arguments[0], arguments[1], ROOT, epoch)


def _winget(arguments):
    if len(arguments) != 1:
        raise Usage("winget DIST")
    try:
        release = records.read(schema.RELEASE, os.path.join(arguments[0], "release.txt"))
    except records.RecordError as error:
        raise metadata.Refused(str(error)) from None
    winget.write(arguments[0], release)


def write_sums(dist):
    """SHA256SUMS of every file below DIST but itself, in an order that no
    locale changes."""
    names = sorted((name for name, kind in folders.walk(dist)
                    if kind == "f" and name != "SHA256SUMS"), key=os.fsencode)
    lines = [f"{metadata.sha256_of(os.path.join(dist, name))}  {name}\n" for name in names]
    with open(os.path.join(dist, "SHA256SUMS"), "w", encoding="utf-8", newline="\n") as file:
        file.write("".join(lines))


def _sums(arguments):
    if len(arguments) != 1:
        raise Usage("sums DIST")
    write_sums(arguments[0])


def _site(arguments):
    if len(arguments) < 2:
        raise Usage("site OUT DIST...")
    out, dists = arguments[0], arguments[1:]
    years = site.make(out, dists, ROOT, os.environ.get("KX_PUBLISHER_CERTIFICATE") or None)
    print(f"site of {' '.join(sorted(years, key=int, reverse=True))} in {quote(out)}")


def _release_place(dist, build):
    real = folders.resolved(dist)
    build = folders.resolved(build)
    named = f"KX_DIST_DIR {quote(real)}"
    folders.check_place(real, named, ROOT, [(build, f"holds the build folder {quote(build)}")])
    if folders.within(real, build):
        raise folders.PlaceError(f"{named} lies in the build folder {quote(build)}")
    folders.release_contents(real, named)
    return real, named


def _check_place(arguments):
    if len(arguments) != 3 or arguments[0] != "release":
        raise Usage("check-place release DIST BUILD")
    real, named = _release_place(arguments[1], arguments[2])
    held = folders.Held(real, named)
    print(held.token())
    held.close()


def _replace(arguments):
    if len(arguments) != 4 or arguments[0] != "release":
        raise Usage("replace release DIST MADE HOLD")
    dist, made, token = arguments[1:]
    real = folders.resolved(dist)
    named = f"KX_DIST_DIR {quote(real)}"
    held = folders.Held(real, named, create=True)
    try:
        held.still(token)
        stage_name, stage = held.stage()
        try:
            shutil.copytree(made, stage, symlinks=True, dirs_exist_ok=True)
        except BaseException:
            shutil.rmtree(stage, ignore_errors=True)
            raise
        # What is there is checked again, as the build took a while.
        folders.replace(held, stage_name, lambda: folders.release_contents(real, named))
    finally:
        held.close()


def _read(arguments):
    if len(arguments) != 2 or arguments[0] not in schema.RECORDS:
        raise Usage("read release.txt|BUILDINFO FILE")
    values = records.read(schema.RECORDS[arguments[0]], arguments[1], quote(arguments[1]))
    print(json.dumps(dict(values, format=values.format), ensure_ascii=False, sort_keys=True))


def _rule(arguments):
    if len(arguments) != 2 or not isinstance(getattr(rules, arguments[0], None), rules.Rule):
        raise Usage("rule NAME VALUE")
    value = os.fsdecode(os.fsencode(arguments[1]))
    return 0 if getattr(rules, arguments[0])(value) else 1


COMMANDS = {"release-txt": (_release_txt, "release_tool"), "buildinfo": (_buildinfo, "release_tool"),
            "winget": (_winget, "release_tool"), "sums": (_sums, "release_tool"),
            "site": (_site, "site"), "check-place": (_check_place, "release"),
            "replace": (_replace, "release"), "read": (_read, "release_tool"),
            "rule": (_rule, "release_tool")}


def main(arguments):
    if not arguments or arguments[0] not in COMMANDS:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    command, prefix = COMMANDS[arguments[0]]
    try:
        return command(arguments[1:]) or 0
    except Usage as usage:
        print(f"usage: release_tool {usage}", file=sys.stderr)
        return 2
    except (metadata.Refused, site.Refused, folders.PlaceError, records.RecordError) as error:
        print(f"{prefix}: {error}", file=sys.stderr)
        return 1
    except OSError as error:
        # A file that cannot be read or written: said plainly, not as a trace.
        where = f" {quote(error.filename)}" if error.filename else ""
        print(f"{prefix}:{where} {error.strerror or error}", file=sys.stderr)
        return 1
