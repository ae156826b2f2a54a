#!/usr/bin/env bash
# Writes the winget manifests of a release into DIST/winget/: the version,
# the installer and the default locale (cs-CZ) manifest of schema 1.12.0.
# Each edition is a package of its own, Korvana.KorvanaYEAR, since the
# editions are installed side by side; its product code is the name of the
# edition's Add/Remove entry ("Korvana YEAR"), and its installer is the
# release's, on the program's web host. The installer's exit codes that
# mean something to winget are named: 1, cancelled in its own window
# (NSIS's code); 2, the program is running and nothing was changed; 3, no
# usable Documents folder, for the diary, and nothing was written. The
# licence, the publisher and the release notes point at the web page.
#
#   winget_manifests.sh DIST YEAR FILE_VERSION HOST
#
# The release date is that of SOURCE_DATE_EPOCH (UTC), which must be set.
set -euo pipefail
export LC_ALL=C

fail() {
  echo "winget_manifests: $*" >&2
  exit 1
}
(($# == 4)) || fail "usage: winget_manifests.sh DIST YEAR FILE_VERSION HOST"
dist=$1 year=$2 version=$3 host=$4
[[ $year =~ ^[0-9]{4,5}$ ]] || fail "not a year: $year"
[[ $version =~ ^[0-9]+(\.[0-9]+){0,3}$ ]] || fail "not a version: $version"
[[ $host =~ ^[A-Za-z0-9]([A-Za-z0-9.-]*[A-Za-z0-9])?(:[0-9]+)?$ ]] || fail "not a host name: $host"
[[ ${SOURCE_DATE_EPOCH:-} =~ ^[0-9]+$ ]] || fail "SOURCE_DATE_EPOCH is not set"
installer=Korvana-$year-instalace.exe
[[ -f $dist/$installer ]] || fail "no $installer in $dist"

id=Korvana.Korvana$year
product="Korvana $year"
page="http://$host/tavra.htm"
download="http://$host/tavra.htm#download"
sha=$(sha256sum "$dist/$installer" | cut -d' ' -f1)
date=$(date -u -d "@$SOURCE_DATE_EPOCH" +%Y-%m-%d)
schema=1.12.0
out=$dist/winget
mkdir -p "$out"

# Versions and the date are quoted: YAML would read 1.12 as a number and
# 2005-12-24 as a date.
cat >"$out/$id.yaml" <<YAML
# yaml-language-server: \$schema=https://aka.ms/winget-manifest.version.$schema.schema.json
PackageIdentifier: $id
PackageVersion: "$version"
DefaultLocale: cs-CZ
ManifestType: version
ManifestVersion: "$schema"
YAML

cat >"$out/$id.installer.yaml" <<YAML
# yaml-language-server: \$schema=https://aka.ms/winget-manifest.installer.$schema.schema.json
PackageIdentifier: $id
PackageVersion: "$version"
InstallerLocale: cs-CZ
InstallerType: nullsoft
Scope: user
InstallModes:
  - interactive
  - silent
UpgradeBehavior: install
ExpectedReturnCodes:
  - InstallerReturnCode: 1
    ReturnResponse: cancelledByUser
  - InstallerReturnCode: 2
    ReturnResponse: packageInUse
  - InstallerReturnCode: 3
    ReturnResponse: custom
    ReturnResponseUrl: $download
ProductCode: "$product"
ReleaseDate: "$date"
AppsAndFeaturesEntries:
  - DisplayName: "$product"
    Publisher: Korvana
    DisplayVersion: "$version"
    ProductCode: "$product"
    InstallerType: nullsoft
Installers:
  - Architecture: x86
    InstallerUrl: http://$host/$installer
    InstallerSha256: ${sha^^}
ManifestType: installer
ManifestVersion: "$schema"
YAML

cat >"$out/$id.locale.cs-CZ.yaml" <<YAML
# yaml-language-server: \$schema=https://aka.ms/winget-manifest.defaultLocale.$schema.schema.json
PackageIdentifier: $id
PackageVersion: "$version"
PackageLocale: cs-CZ
Publisher: Korvana
PublisherUrl: $page
PackageName: "$product"
PackageUrl: $page
License: MIT
LicenseUrl: http://$host/LICENSE
ShortDescription: "Dvě biblická hesla na každý den roku $year a připomínky z vašeho diáře."
Description: "Při každém spuštění ukáže dvě hesla dne z Bible kralické (1613) a vaše připomínky na ten den ze souboru DIAR.TXT. Texty jsou volné dílo; program je pod licencí MIT."
Tags:
  - bible
  - hesla
  - diar
ReleaseNotesUrl: $download
ManifestType: defaultLocale
ManifestVersion: "$schema"
YAML
