"""The rules a value of the release's records keeps to, each defined here
once. A rule is a predicate with the words that say what it wants, for
messages ("a year from 2001 to 65535"). cmake/edition.cmake and
cmake/home_page_host.cmake check the same values where the build takes
them; tests/release/tool/test_cmake_rules.py holds the two sides equal.
"""
import datetime
import re


class Rule:
    def __init__(self, what, check):
        self.what = what
        self.check = check

    def __call__(self, value):
        return isinstance(value, str) and bool(self.check(value))

    def or_nothing(self):
        """The same rule for a field that may also be left empty."""
        return Rule(self.what + ", or nothing", lambda v: v == "" or self(v))


def _matches(pattern):
    compiled = re.compile(pattern)
    return lambda value: compiled.fullmatch(value) is not None


# The direction controls and other invisible format characters that can
# make a text show other than it reads (U+202E turns what follows around).
FORMAT_CONTROLS = frozenset([0x061C, 0x200E, 0x200F, *range(0x202A, 0x202F),
                             *range(0x2066, 0x206A)])


def is_control(char):
    """A control character: C0, DEL or C1, as [[:cntrl:]] reads them."""
    code = ord(char)
    return code < 0x20 or 0x7F <= code <= 0x9F


def plain_text(value, limit):
    """One line of text: no control or format character, at most LIMIT
    characters, and nothing that is no UTF-8."""
    return len(value) <= limit and not any(
        is_control(c) or ord(c) in FORMAT_CONTROLS or 0xD800 <= ord(c) <= 0xDFFF for c in value)


def _year(value):
    return re.fullmatch(r"[1-9][0-9]{3,4}", value) is not None and 2001 <= int(value) <= 65535


def _version(value):
    numbers = value.split(".")
    return len(numbers) <= 4 and all(
        re.fullmatch(r"0|[1-9][0-9]{0,4}", n) and int(n) <= 65535 for n in numbers)


def _date(value):
    if re.fullmatch(r"[0-9]{4}-[0-9]{2}-[0-9]{2}", value) is None:
        return False
    try:
        datetime.date.fromisoformat(value)
    except ValueError:
        return False
    return True


# The development placeholder of the web host (cmake/home_page_host.cmake),
# which no release may name.
HOST_PLACEHOLDER = "korvana.example"


def _host(value):
    """A host as the build holds it (cmake/home_page_host.cmake with
    KX_RELEASE on, whose result is the value itself): a name of lower-case
    labels of letters, digits and hyphens joined by dots, or an IPv4
    address, with an optional :PORT of 1 to 65535; no trailing dot."""
    if re.fullmatch(r"[-.:0-9a-z]+", value) is None:
        return False
    host, _, port = value.partition(":")
    if _ and (re.fullmatch(r"[1-9][0-9]*", port) is None or int(port) > 65535):
        return False
    if host in ("", HOST_PLACEHOLDER) or len(host) > 253 or host.endswith("."):
        return False
    labels = host.split(".")
    if "" in labels:
        return False
    if labels[-1][0].isdigit():
        return len(labels) == 4 and all(
            re.fullmatch(r"0|[1-9][0-9]{0,2}", n) and int(n) <= 255 for n in labels)
    return all(len(label) <= 63 and not label.startswith("-") and not label.endswith("-")
               for label in labels)


year = Rule("a year from 2001 to 65535, without leading zeros", _year)
version = Rule("one to four numbers of 0 to 65535 joined by dots, without leading zeros",
               _version)
date = Rule("a day of the calendar, YYYY-MM-DD", _date)
host = Rule("a host of the web page as the build holds it (lower case, no trailing dot,"
            " an optional port), never the development placeholder", _host)
size = Rule("a size in bytes", _matches(r"0|[1-9][0-9]{0,11}"))
sha256 = Rule("a SHA-256 in 64 lower-case hexadecimal digits", _matches(r"[0-9a-f]{64}"))
sha256_or_empty = sha256.or_nothing()
file_name = Rule("a plain file name", _matches(r"[A-Za-z0-9][A-Za-z0-9._+~-]{0,199}"))
program = Rule("the program's file name, KX.EXE or KXnumber.EXE", _matches(r"KX[0-9]{0,5}\.EXE"))
signer = Rule("a signer's name: at most 1000 characters, no control or direction character",
              lambda v: plain_text(v, 1000))
note = Rule("one line of text: at most 500 characters, no control character (such as TAB)"
            " and no direction control (such as U+202E)", lambda v: plain_text(v, 500))
source_url = Rule(
    "a plain http(s) address: a host, an optional port and path, no query or fragment",
    lambda v: len(v) <= 500 and re.fullmatch(
        r"https?://[A-Za-z0-9]([A-Za-z0-9.-]*[A-Za-z0-9])?(:[0-9]{1,5})?"
        r"(/[A-Za-z0-9._~!$&'()*+,;=:@%/-]*)?", v) is not None)
source_url_or_empty = source_url.or_nothing()
# Where to report a fault: shown on the page and in the manual pages, so
# kept to what neither HTML nor groff reads as markup (no quotes, "&",
# backslash or blank).
# The build checks it the same way (cmake/edition_rules.cmake).
_LABEL = r"[A-Za-z0-9]([A-Za-z0-9-]*[A-Za-z0-9])?"
contact = Rule(
    "an e-mail address (name@host) or a plain http(s) address with no query or fragment",
    lambda v: len(v) <= 254 and (
        (re.fullmatch(rf"[A-Za-z0-9][A-Za-z0-9._%+-]*@{_LABEL}(\.{_LABEL})+", v) is not None
         and v.index("@") <= 64)
        or re.fullmatch(r"https?://[A-Za-z0-9]([A-Za-z0-9.-]*[A-Za-z0-9])?(:[0-9]{1,5})?"
                        r"(/[A-Za-z0-9._~%/+:@-]*)?", v) is not None))
contact_or_empty = contact.or_nothing()
# The Debian package's maintainer (KX_MAINTAINER, scripts/debian_package.sh):
# one line "Name <user@host>", the name without the characters that would
# make it more than one address (<>,"()), no control character anywhere.
_MAINTAINER = re.compile(
    r'[^<>,"()\x00-\x20\x7f-\x9f]([^<>,"()\x00-\x1f\x7f-\x9f]*[^<>,"()\x00-\x20\x7f-\x9f])?'
    r' <[^<>@\x00-\x20\x7f-\x9f]+@[A-Za-z0-9]([A-Za-z0-9.-]*[A-Za-z0-9])?>')
maintainer = Rule("one line 'Name <user@host>', the name without <>,\"() or control characters",
                  lambda v: len(v) <= 200 and _MAINTAINER.fullmatch(v) is not None
                  and plain_text(v, 200))
maintainer_or_empty = maintainer.or_nothing()
commit = Rule("a commit's 40 hexadecimal digits, or none", _matches(r"[0-9a-f]{40}|none"))
source_tree = Rule("committed, modified or not-a-clone",
                   _matches(r"committed|modified|not-a-clone"))
epoch = Rule("a time in seconds", _matches(r"0|[1-9][0-9]{0,17}"))
yes_no = Rule("yes or no", _matches(r"yes|no"))
source_path = Rule("a path in the source that stays in it",
                   lambda v: re.fullmatch(r"[A-Za-z0-9_][A-Za-z0-9_./-]{0,499}", v) is not None
                   and "/../" not in "/" + v + "/")
tool_version = Rule("a tool's version line", lambda v: plain_text(v, 1000))
debian_packages = Rule("the Debian packages' file names, or none",
                       _matches(r"none|[A-Za-z0-9][A-Za-z0-9._+~-]*( [A-Za-z0-9][A-Za-z0-9._+~-]*)*"))
format_version = Rule("a format number", _matches(r"[1-9][0-9]{0,3}"))


def program_of(year_value):
    """The Windows file name of the edition of a year (as cmake/edition.cmake
    names it): KX.EXE for 2001, else KX, the year less 2000 and .EXE."""
    number = int(year_value) - 2000
    return "KX.EXE" if number == 1 else f"KX{number}.EXE"


def portable_of(year_value):
    """The name of the portable ZIP of the edition of a year."""
    return f"Korvana-{int(year_value)}-prenosna.zip"
