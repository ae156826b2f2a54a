"""The winget manifests of a release, in DIST/winget/: the version, the
installer and the default locale (cs-CZ) manifest of schema 1.12.0, from
the release's release.txt.

Each edition is a package of its own, Korvana.KorvanaYEAR, since the
editions are installed side by side; its product code is the name of the
edition's Add/Remove entry ("Korvana YEAR"), and its installer is the
release's, on the program's web host. The installer's exit codes that mean
something to winget are named: 1, cancelled in its own window (NSIS's
code); 2, the program is running and nothing was changed; 3, no usable
Documents folder, for the diary, and nothing was written. The licence, the
publisher and the release notes point at the web page.

The values are release.txt's, each checked by its rule (a year, a version,
a host: nothing YAML would read as more than a plain word); versions and
the date are quoted, as YAML would read 1.12 as a number and 2005-12-24 as
a date.
"""
import os

SCHEMA = "1.12.0"

VERSION = """\
# yaml-language-server: $schema=https://aka.ms/winget-manifest.version.{schema}.schema.json
PackageIdentifier: {id}
PackageVersion: "{version}"
DefaultLocale: cs-CZ
ManifestType: version
ManifestVersion: "{schema}"
"""

INSTALLER = """\
# yaml-language-server: $schema=https://aka.ms/winget-manifest.installer.{schema}.schema.json
PackageIdentifier: {id}
PackageVersion: "{version}"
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
    ReturnResponseUrl: {download}
ProductCode: "{product}"
ReleaseDate: "{date}"
AppsAndFeaturesEntries:
  - DisplayName: "{product}"
    Publisher: Korvana
    DisplayVersion: "{version}"
    ProductCode: "{product}"
    InstallerType: nullsoft
Installers:
  - Architecture: x86
    InstallerUrl: http://{host}/{installer}
    InstallerSha256: {sha}
ManifestType: installer
ManifestVersion: "{schema}"
"""

LOCALE = """\
# yaml-language-server: $schema=https://aka.ms/winget-manifest.defaultLocale.{schema}.schema.json
PackageIdentifier: {id}
PackageVersion: "{version}"
PackageLocale: cs-CZ
Publisher: Korvana
PublisherUrl: {page}
PackageName: "{product}"
PackageUrl: {page}
License: MIT
LicenseUrl: http://{host}/LICENSE
ShortDescription: "Dvě biblická hesla na každý den roku {year} a připomínky z vašeho diáře."
Description: "Při každém spuštění ukáže dvě hesla dne z Bible kralické (1613) a vaše připomínky na ten den ze souboru DIAR.TXT. Texty jsou volné dílo; program je pod licencí MIT."
Tags:
  - bible
  - hesla
  - diar
ReleaseNotesUrl: {download}
ManifestType: defaultLocale
ManifestVersion: "{schema}"
"""


def write(dist, release):
    """release: the checked values of DIST/release.txt."""
    year, host = release.year, release.host
    page = f"http://{host}/tavra.htm"
    fields = {"schema": SCHEMA, "id": f"Korvana.Korvana{year}", "version": release.file_version,
              "product": f"Korvana {year}", "page": page, "download": f"{page}#download",
              "host": host, "installer": release.installer, "year": year,
              "sha": release.installer_sha256.upper(), "date": release.date}
    out = os.path.join(dist, "winget")
    os.makedirs(out, exist_ok=True)
    for suffix, template in (("", VERSION), (".installer", INSTALLER),
                             (".locale.cs-CZ", LOCALE)):
        with open(os.path.join(out, f"{fields['id']}{suffix}.yaml"), "w", encoding="utf-8",
                  newline="\n") as file:
            file.write(template.format(**fields))
