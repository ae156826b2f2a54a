"""How a message shows a value that came from outside (a setting, a
downloaded file, a name in a folder), so that a terminal shows it and never
acts on it, and a huge one stays short; as scripts/quote.sh does for the
shell scripts.

    shown(text)   text cut to 200 characters (then "…"), each control
                  character as ^X (^A … ^_, DEL as ^?), any other character
                  that is not printable (a direction control such as
                  U+202E, a byte that is no UTF-8) as its bytes, \\xHH
    quote(text)   the same in single quotes
"""

LIMIT = 200


def shown(text):
    if isinstance(text, bytes):
        text = text.decode("utf-8", "surrogateescape")
    more = ""
    if len(text) > LIMIT:
        text, more = text[:LIMIT], "…"
    out = []
    for char in text:
        code = ord(char)
        if code < 32:
            out.append("^" + chr(code + 64))
        elif code == 127:
            out.append("^?")
        elif 0xDC80 <= code <= 0xDCFF:  # a byte that was no UTF-8
            out.append("\\x%02x" % (code - 0xDC00))
        elif char.isprintable():
            out.append(char)
        else:
            out.append("".join("\\x%02x" % byte
                               for byte in char.encode("utf-8", "surrogatepass")))
    return "".join(out) + more


def quote(text):
    return "'" + shown(text) + "'"
