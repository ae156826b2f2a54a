#!/usr/bin/env bash
# A version.dll planted beside the program, with the load order Windows
# uses for a DLL that is not one of its known DLLs (the program's own
# folder first: WINEDLLOVERRIDES=version=n,b). First a program that imports
# version.dll at load time shows that the plant is taken up; then the case
# runs the program in the same folder: nothing of the planted DLL may run
# on the program's behalf, and the program must still tell a copy of itself
# from another edition (the plant's functions would say that no file has a
# version block).
#
# Wine's own user32, unlike Windows', imports version.dll and calls it, and
# Wine has no list of known DLLs whose imports it would take from the
# system folder only: under Wine every program that shows a window loads
# the plant. Those loads and calls from Wine's own DLLs are reported, not
# failed; a call from anywhere else fails the test.
#
#   planted_dll.sh SESSION CASE FOLDER ROBOT PROGRAM STAND_IN WATCHWORDS HOME_ADDRESS PLANTED IMPORTER
set -euo pipefail

if (($# != 10)); then
  echo "usage: planted_dll.sh SESSION CASE FOLDER ROBOT PROGRAM STAND_IN WATCHWORDS HOME_ADDRESS" \
    "PLANTED IMPORTER" >&2
  exit 2
fi
session=$1 case_file=$2 folder=$3 robot=$4 program=$5 stand_in=$6 watchwords=$7 home=$8
planted=$9 importer=${10}
here=$(cd "$(dirname "$0")" && pwd)
loaded=$folder/PLANTED_DLL_LOADED.TXT
called=$folder/PLANTED_DLL_CALLED.TXT

[[ $(basename "$(dirname "$folder")") == wine_cases ]] ||
  { echo "planted_dll: $folder is not a case folder" >&2; exit 2; }
rm -rf "$folder"
mkdir -p "$folder"
cp "$planted" "$folder/version.dll"
export KX_DLL_OVERRIDES=version=n,b

echo "--- a program importing version.dll at load time, beside the plant"
cp "$importer" "$folder/IMPORTER.EXE"
"$here/wine_session.sh" run "$session" "path:$folder/IMPORTER.EXE" || true
if [[ ! -s $called ]]; then
  echo "planted_dll: the planted DLL was not used even by a program that imports it;" \
    "the test would show nothing" >&2
  exit 1
fi
echo "the planted DLL was called by: $(tr -d '\r' <"$called")"
rm -f "$loaded" "$called" "$folder/IMPORTER.EXE"

echo "--- the program, beside the plant: $(basename "$case_file")"
status=0
"$here/wine_session.sh" run "$session" "$robot" "path:$case_file" "path:$folder" \
  "path:$program" "path:$stand_in" "path:$watchwords" "$home" || status=$?
# Wine's own DLLs, which live in its Windows folder, are reported; a call
# from anything else, the program first of all, fails.
if [[ -e $loaded ]]; then
  echo "(loaded by Wine's user32 into: $(tr -d '\r' <"$loaded" | sort -u | tr '\n' ' '))"
fi
if [[ -e $called ]]; then
  tr -d '\r' <"$called" | sort | uniq -c | sed 's/^/(called: /; s/$/)/'
  if tr -d '\r' <"$called" | grep -qiv ' from C:\\windows\\'; then
    echo "planted_dll: the planted version.dll was called from outside the system's DLLs" >&2
    status=1
  fi
fi
if ((status == 0)); then
  echo "the program never called into the planted DLL"
  rm -rf "$folder"
else
  echo "planted_dll: the case's folder is kept: $folder" >&2
fi
exit "$status"
