"""Reading and writing release.txt and BUILDINFO by their schema."""
import os
import re

from .shown import quote


class RecordError(Exception):
    """A record that is not sound; the message says where and why."""


class Values(dict):
    """A record's fields by name: each field of the schema there, a missing
    one as "" (a repeated one as []), with the record's format."""

    def __init__(self, record, format, given):
        super().__init__()
        self.record = record
        self.format = format
        self.given = set(given)
        for name, field in record.fields.items():
            self[name] = given.get(name, [] if field.repeated else "")

    def __getattr__(self, name):
        try:
            return self[name]
        except KeyError:
            raise AttributeError(name) from None


_LINE = re.compile(r"([a-z0-9_]+)=(.*)")


def parse(record, text, shown_name=None):
    """The values of a record's text, every field checked; RecordError
    otherwise. shown_name names the file in messages."""
    where = shown_name or record.name

    def fail(message):
        raise RecordError(f"{where}{message}")

    lines = text.split("\n")
    if lines and lines[-1] == "":
        lines.pop()
    format = 1
    given = {}
    first = True
    for number, line in enumerate(lines, 1):
        if record.comments and (line == "" or line.startswith("#")):
            continue
        match = _LINE.fullmatch(line)
        if match is None:
            fail(f": not a name=value line: {quote(line)}")
        name, value = match.groups()
        if name == "format":
            if not first:
                fail(": format= comes first")
            if re.fullmatch(r"[1-9][0-9]{0,3}", value) is None:
                fail(f": not a format number: {quote(value)}")
            format = int(value)
            if format > record.format:
                fail(f" is of format {format}, and this tool reads formats 1 to"
                     f" {record.format} only: read it with a newer copy of the project")
            first = False
            continue
        first = False
        field = record.fields.get(name)
        if field is None or field.since > format:
            fail(f": unknown field {quote(name)}" +
                 (f" (in format {format})" if field is not None else ""))
        if not field.rule(value):
            fail(f": {name} has a value that cannot be right ({field.rule.what}): {quote(value)}")
        if field.repeated:
            given.setdefault(name, []).append(value)
        elif name in given:
            fail(f" gives {name} twice")
        else:
            given[name] = value
    return _checked(record, Values(record, format, given), fail)


def _checked(record, values, fail):
    for name, field in record.fields.items():
        if field.required and field.since <= values.format and name not in values.given:
            fail(f" has no {name}")
    for group in record.groups:
        there = [name for name in group if name in values.given]
        if there and len(there) != len(group):
            fail(": " + ", ".join(group[:-1]) + f" and {group[-1]} go together")
    for group in record.one_of:
        there = [name for name in group if name in values.given]
        if len(there) != 1:
            fail(" must give one of " + " and ".join(group))
    for check in record.checks:
        reason = check(values)
        if reason:
            fail(": " + reason)
    return values


def read(record, path, shown_name=None):
    """The values of a record's file, as parse gives them."""
    where = shown_name or path
    try:
        with open(path, "rb") as file:
            data = file.read(record.size_limit + 1)
    except OSError as error:
        raise RecordError(f"{where}: cannot be read ({error.strerror})") from None
    if len(data) > record.size_limit:
        raise RecordError(f"{where} is over {record.size_limit // 1024} KiB: not a release's")
    try:
        text = data.decode("utf-8")
    except UnicodeDecodeError:
        raise RecordError(f"{where} is not UTF-8 text") from None
    return parse(record, text, where)


def text_of(record, given):
    """A record's text in its newest format from the given values (a field
    not given, None, is left out, and so is an empty one that its rule
    refuses where the record need not give it; a repeated one is a list),
    checked as reading checks it: what the tool writes, it reads back."""
    lines = list(record.comments) + [f"format={record.format}"]
    for name, field in record.fields.items():
        value = given.get(name)
        if value is None or (field.repeated and not value):
            continue
        if value == "" and not field.repeated and not field.required and not field.rule(""):
            continue
        for one in (value if field.repeated else [value]):
            lines.append(f"{name}={one}")
    unknown = set(given) - set(record.fields)
    if unknown:
        raise RecordError(f"{record.name}: no such field {sorted(unknown)[0]}")
    text = "\n".join(lines) + "\n"
    parse(record, text)
    return text


def write(record, path, given):
    text = text_of(record, given)
    temporary = f"{path}.tmp"
    with open(temporary, "w", encoding="utf-8", newline="\n") as file:
        file.write(text)
    os.replace(temporary, path)
