# shellcheck shell=bash
# quote VALUE: VALUE as a message may show it, whatever it holds: in double
# quotes, cut to 200 characters, every control character written as ^X
# (a C1 control as M-^X, as cat -v writes it), bytes that are not UTF-8 as
# \xNN. Sourced by the scripts that quote outside values in their messages.
quote() {
  python3 -c '
import os, sys
text = os.fsencode(sys.argv[1]).decode("utf-8", "backslashreplace")
shown = []
for c in text[:200]:
    code = ord(c)
    if code < 32 or code == 127:
        shown.append("^" + chr(code ^ 64))
    elif 128 <= code < 160:
        shown.append("M-^" + chr((code - 128) ^ 64))
    else:
        shown.append(c)
sys.stdout.write("\"" + "".join(shown) + "\"" + ("…" if len(text) > 200 else ""))
' "$1"
}
