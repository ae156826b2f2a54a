#!/usr/bin/env bash
# Runs one case of the Windows suite in the suite's Wine session: makes the
# case's folder afresh, adds the links to Linux files that the case asks for
# (Wine cannot make them itself), and lets the UI robot do the rest.
#
#   run_case.sh SESSION CASE FOLDER ROBOT PROGRAM STAND_IN WATCHWORDS HOME_ADDRESS
#               [SECOND SECOND_WATCHWORDS]
#
# SECOND is another real edition for the cases that hand over between two
# editions, SECOND_WATCHWORDS the texts it was built from.
set -euo pipefail

if (($# != 8 && $# != 10)); then
  echo "usage: run_case.sh SESSION CASE FOLDER ROBOT PROGRAM STAND_IN WATCHWORDS HOME_ADDRESS" \
    "[SECOND SECOND_WATCHWORDS]" >&2
  exit 2
fi
session=$1 case_file=$2 folder=$3 robot=$4 program=$5 stand_in=$6 watchwords=$7 home=$8
second=()
if (($# == 10)); then second=("path:$9" "path:${10}"); fi
here=$(cd "$(dirname "$0")" && pwd)

[[ $(basename "$(dirname "$folder")") == wine_cases ]] ||
  { echo "run_case: $folder is not a case folder" >&2; exit 2; }
rm -rf "$folder"
mkdir -p "$folder"

# "link NAME TARGET": NAME in the folder is a symbolic link to TARGET.
while read -r keyword name target; do
  [[ $keyword == link ]] || continue
  [[ $name != */* && -n $target ]] || { echo "run_case: bad link line: $name $target" >&2; exit 2; }
  ln -s "$target" "$folder/$name"
done <"$case_file"

status=0
"$here/wine_session.sh" run "$session" "$robot" "path:$case_file" "path:$folder" \
  "path:$program" "path:$stand_in" "path:$watchwords" "$home" "${second[@]}" || status=$?
# A folder that passed is of no more use; one that failed stays to be looked at.
if ((status == 0)); then
  rm -rf "$folder"
else
  echo "run_case: the case's folder is kept: $folder" >&2
fi
exit "$status"
