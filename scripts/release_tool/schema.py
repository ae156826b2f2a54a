"""The fields of the release's two records, release.txt and BUILDINFO,
each defined once: its name, its rule (rules.py), whether a record must
give it, whether it comes once or a line each time, and from which format
on it is there. For release.txt a field also says where the release being
made takes its value from (metadata.py's Made), so that a new field is one
line here, and the page shows it from the templates in site/.

Each record is "name=value" lines; a record of format 2 or later begins
with "format=N" (BUILDINFO after its comment lines). A record without that
line is of format 1, as every record was before formats were counted. Every
format this tool ever wrote is read; a newer one is refused with the
reason, never half understood.
"""
from . import rules


class Field:
    def __init__(self, name, rule, required=True, repeated=False, since=1, value=None):
        self.name = name
        self.rule = rule
        self.required = required
        self.repeated = repeated
        self.since = since
        # release.txt: Made -> the value (a list for a repeated field; None
        # for a field the release leaves out).
        self.value = value


class Record:
    """One kind of record: its fields in the order written, the fields that
    go together (all or none), and checks of fields against each other,
    each a function of the values giving a reason or None."""

    def __init__(self, name, format, fields, groups=(), checks=(), comments=(),
                 size_limit=1 << 20, one_of=()):
        self.name = name
        self.format = format
        self.fields = {field.name: field for field in fields}
        self.groups = groups
        self.one_of = one_of
        self.checks = checks
        self.comments = comments
        self.size_limit = size_limit


def _edition_names(values):
    year = values["year"]
    for name, wanted in (("installer", f"Korvana-{year}-instalace.exe"),
                         ("texts", f"texts-{year}.json"),
                         ("portable", rules.portable_of(year)),
                         ("program", rules.program_of(year))):
        if values.get(name) and values[name] != wanted:
            return f"the {name} of {year} is {wanted}, not '{values[name]}'"
    deb = values.get("deb")
    if deb and not rules.re.fullmatch(
            rf"korvana-{year}_[0-9][A-Za-z0-9.+~-]*_[a-z0-9-]+\.deb", deb):
        return (f"'{deb}' is no name of the Debian package of {year}"
                f" (korvana-{year}_VERSION_ARCH.deb)")
    return None


def _buildinfo_program(values):
    wanted = rules.program_of(values["year"])
    if values["program"] != wanted:
        return f"the program of {values['year']} is {wanted}, not '{values['program']}'"
    return None


F = Field
# release.txt: what the web page says of a release, beside the release in
# its folder.
RELEASE = Record("release.txt", 2, [
    F("year", rules.year, value=lambda m: m.year),
    F("file_version", rules.version, value=lambda m: m.file_version),
    F("product_version", rules.version, value=lambda m: m.product_version),
    F("date", rules.date, value=lambda m: m.date),
    F("host", rules.host, value=lambda m: m.host),
    F("source_url", rules.source_url, required=False, value=lambda m: m.source_url or None),
    # Where to report a fault (KX_CONTACT), shown on the page and in the
    # manual pages.
    F("contact", rules.contact, required=False, since=2, value=lambda m: m.contact or None),
    # Whether the edition's winget manifests were published (a release
    # made without saying so: no), so that the page offers winget only then.
    F("winget_published", rules.yes_no, required=False, since=2,
      value=lambda m: "yes" if m.winget_published else "no"),
    F("notes", rules.note, required=False, repeated=True, value=lambda m: m.notes),
    F("installer", rules.file_name, value=lambda m: m.installer),
    F("installer_size", rules.size, value=lambda m: m.size(m.installer)),
    F("installer_sha256", rules.sha256, value=lambda m: m.sha256(m.installer)),
    F("installer_signer", rules.signer, value=lambda m: m.signer(m.installer)),
    F("program", rules.program, required=False, value=lambda m: m.program),
    F("program_size", rules.size, required=False, value=lambda m: m.size(m.program)),
    F("program_sha256", rules.sha256, required=False, value=lambda m: m.sha256(m.program)),
    F("program_signer", rules.signer, required=False, value=lambda m: m.signer(m.program)),
    F("texts", rules.file_name, value=lambda m: m.texts),
    F("texts_sha256", rules.sha256, value=lambda m: m.sha256(m.texts)),
    F("portable", rules.file_name, required=False, since=2, value=lambda m: m.portable or None),
    F("portable_size", rules.size, required=False, since=2,
      value=lambda m: m.size(m.portable) if m.portable else None),
    F("portable_sha256", rules.sha256, required=False, since=2,
      value=lambda m: m.sha256(m.portable) if m.portable else None),
    F("deb", rules.file_name, required=False, value=lambda m: m.deb or None),
    F("deb_size", rules.size, required=False, value=lambda m: m.size(m.deb) if m.deb else None),
    F("deb_sha256", rules.sha256, required=False, value=lambda m: m.sha256(m.deb) if m.deb else None),
], groups=[("deb", "deb_size", "deb_sha256"), ("portable", "portable_size", "portable_sha256")],
    checks=[_edition_names])

# BUILDINFO: what a release was built from and with, for its rebuild.
BUILDINFO = Record("BUILDINFO", 2, [
    F("commit", rules.commit),
    F("source_tree", rules.source_tree),
    F("source_date_epoch", rules.epoch),
    F("year", rules.year),
    F("program", rules.program),
    F("file_version", rules.version),
    F("product_version", rules.version),
    F("home_page_host", rules.host),
    F("watchwords_source", rules.source_path, required=False),
    F("watchwords_file", rules.file_name, required=False),
    F("watchwords_sha256", rules.sha256),
    F("signed", rules.yes_no),
    # Whether the release key signed SHA256SUMS (SHA256SUMS.asc, made after
    # BUILDINFO): the rebuild is told to expect the signature.
    F("sums_signed", rules.yes_no, required=False, since=2),
    F("source_url", rules.source_url_or_empty, required=False),
    F("contact", rules.contact_or_empty, required=False, since=2),
    F("winget_published", rules.yes_no, required=False, since=2),
    # The notes themselves, so that a rebuild needs no other file of the
    # release; their SHA-256 as format 1 recorded it stays beside them.
    F("notes", rules.note, required=False, repeated=True, since=2),
    F("release_notes_sha256", rules.sha256_or_empty, required=False),
    F("compiler", rules.tool_version),
    F("runtime", rules.tool_version),
    F("binutils", rules.tool_version),
    F("nsis", rules.tool_version),
    F("osslsigncode", rules.tool_version),
    F("debian_package", rules.debian_packages, required=False),
    # The package's maintainer (KX_MAINTAINER), as the package names it;
    # the last release scripts in Bash wrote it already, in format 1.
    F("debian_maintainer", rules.maintainer_or_empty, required=False),
    # The Python and zlib that pack the portable ZIP.
    F("portable_zip", rules.tool_version, required=False, since=2),
    F("native_compiler", rules.tool_version, required=False),
    F("native_runtime", rules.tool_version, required=False),
    F("debian_tools", rules.tool_version, required=False),
], one_of=[("watchwords_source", "watchwords_file")], checks=[_buildinfo_program],
    comments=("# Korvana: what this release was built from and with.",
              "# scripts/verify_release.sh rebuilds it from these lines and compares."),
    size_limit=1 << 16)

RECORDS = {record.name: record for record in (RELEASE, BUILDINFO)}
