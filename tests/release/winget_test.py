#!/usr/bin/env python3
"""Checks the winget manifests of a release against the release itself.

    winget_test.py DIST

Reads DIST/BUILDINFO for the edition, DIST/winget/ for the three manifests
(parsed with PyYAML, as any YAML reader would read them) and checks each
field a package needs against the release: its identifier and version, the
installer's address, SHA-256 and kind, the product code that is the name of
the edition's Add/Remove entry, the entry's own fields, the installer's
exit codes that winget is to understand, the licence, the addresses of the
licence, the publisher and the release notes on the web page, and the Czech
texts. Versions and dates must come out as text: unquoted, YAML would
make numbers and dates of them.
"""
import datetime
import hashlib
import os
import re
import sys

import yaml

SCHEMA = "1.12.0"


def main(dist):
    info = {}
    with open(os.path.join(dist, "BUILDINFO"), encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if line and not line.startswith("#"):
                name, _, value = line.partition("=")
                info[name] = value
    year, version, host = info["year"], info["file_version"], info["home_page_host"]
    identifier = f"Korvana.Korvana{year}"
    product = f"Korvana {year}"
    installer = f"Korvana-{year}-instalace.exe"
    page = f"http://{host}/tavra.htm"
    download = f"{page}#download"
    with open(os.path.join(dist, installer), "rb") as f:
        sha = hashlib.sha256(f.read()).hexdigest().upper()
    date = datetime.datetime.fromtimestamp(
        int(info["source_date_epoch"]), datetime.timezone.utc).strftime("%Y-%m-%d")

    folder = os.path.join(dist, "winget")
    names = {
        "version": f"{identifier}.yaml",
        "installer": f"{identifier}.installer.yaml",
        "defaultLocale": f"{identifier}.locale.cs-CZ.yaml",
    }
    if sorted(os.listdir(folder)) != sorted(names.values()):
        return [f"winget/ holds {sorted(os.listdir(folder))}, not {sorted(names.values())}"]
    manifests = {}
    for kind, name in names.items():
        with open(os.path.join(folder, name), encoding="utf-8") as f:
            manifests[kind] = yaml.safe_load(f)

    installer_entry = (manifests["installer"].get("Installers") or [{}])[0]
    apps_entry = (manifests["installer"].get("AppsAndFeaturesEntries") or [{}])[0]
    # (manifest, where, field's value, expected)
    expected = []
    for kind, manifest in manifests.items():
        expected += [
            (kind, "PackageIdentifier", manifest.get("PackageIdentifier"), identifier),
            (kind, "PackageVersion", manifest.get("PackageVersion"), version),
            (kind, "ManifestType", manifest.get("ManifestType"), kind),
            (kind, "ManifestVersion", manifest.get("ManifestVersion"), SCHEMA),
        ]
    expected += [
        ("version", "DefaultLocale", manifests["version"].get("DefaultLocale"), "cs-CZ"),
        ("installer", "InstallerType", manifests["installer"].get("InstallerType"), "nullsoft"),
        ("installer", "Scope", manifests["installer"].get("Scope"), "user"),
        ("installer", "ProductCode", manifests["installer"].get("ProductCode"), product),
        ("installer", "ReleaseDate", manifests["installer"].get("ReleaseDate"), date),
        ("installer", "Installers[0].Architecture", installer_entry.get("Architecture"), "x86"),
        ("installer", "Installers[0].InstallerUrl", installer_entry.get("InstallerUrl"),
         f"http://{host}/{installer}"),
        ("installer", "Installers[0].InstallerSha256", installer_entry.get("InstallerSha256"), sha),
        ("installer", "AppsAndFeaturesEntries[0].DisplayName", apps_entry.get("DisplayName"),
         product),
        ("installer", "AppsAndFeaturesEntries[0].Publisher", apps_entry.get("Publisher"),
         "Korvana"),
        ("installer", "AppsAndFeaturesEntries[0].DisplayVersion",
         apps_entry.get("DisplayVersion"), version),
        ("installer", "AppsAndFeaturesEntries[0].ProductCode", apps_entry.get("ProductCode"),
         product),
        ("defaultLocale", "PackageLocale", manifests["defaultLocale"].get("PackageLocale"),
         "cs-CZ"),
        ("defaultLocale", "Publisher", manifests["defaultLocale"].get("Publisher"), "Korvana"),
        ("defaultLocale", "PackageName", manifests["defaultLocale"].get("PackageName"), product),
        ("defaultLocale", "License", manifests["defaultLocale"].get("License"), "MIT"),
        ("defaultLocale", "PackageUrl", manifests["defaultLocale"].get("PackageUrl"), page),
        ("defaultLocale", "PublisherUrl", manifests["defaultLocale"].get("PublisherUrl"), page),
        ("defaultLocale", "LicenseUrl", manifests["defaultLocale"].get("LicenseUrl"),
         f"http://{host}/LICENSE"),
        ("defaultLocale", "ReleaseNotesUrl", manifests["defaultLocale"].get("ReleaseNotesUrl"),
         download),
        # Every exit code the installer documents besides 0: NSIS's own 1 for
        # a cancel in its window, 2 while the program runs, 3 without a
        # usable Documents folder.
        ("installer", "ExpectedReturnCodes", manifests["installer"].get("ExpectedReturnCodes"), [
            {"InstallerReturnCode": 1, "ReturnResponse": "cancelledByUser"},
            {"InstallerReturnCode": 2, "ReturnResponse": "packageInUse"},
            {"InstallerReturnCode": 3, "ReturnResponse": "custom", "ReturnResponseUrl": download},
        ]),
    ]
    failures = []
    for kind, field, value, want in expected:
        # The type too: a version read as a number or a date as a date is
        # not what the file means.
        if value != want or type(value) is not type(want):
            failures.append(f"{names[kind]}: {field} is {value!r}, not {want!r}")
    # An exit code the installer's script sets (SetErrorLevel) that winget
    # would not understand is a code a user would see as a bare failure.
    script = os.path.join(os.path.dirname(__file__), "..", "..", "installer", "korvana.nsi")
    with open(script, encoding="utf-8") as f:
        set_codes = {int(code) for code in re.findall(r"^\s*SetErrorLevel\s+(\d+)", f.read(), re.M)}
    listed = {entry.get("InstallerReturnCode")
              for entry in manifests["installer"].get("ExpectedReturnCodes") or []}
    for code in sorted(set_codes - listed - {0}):
        failures.append(f"the installer sets exit code {code}, which ExpectedReturnCodes lacks")
    short = manifests["defaultLocale"].get("ShortDescription")
    if not isinstance(short, str) or not 3 <= len(short) <= 256 or year not in short:
        failures.append(f"ShortDescription is {short!r}: a short text naming {year}")
    elif not any(letter in short for letter in "áčďéěíňóřšťúůýž"):
        failures.append(f"ShortDescription is not in Czech: {short!r}")
    return failures


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit("usage: winget_test.py DIST")
    problems = main(sys.argv[1])
    for problem in problems:
        print("FAILED", problem)
    if problems:
        sys.exit(1)
    print("winget manifests as expected")
