#!/usr/bin/env bash
# Compares two release folders file by file, byte for byte, every folder
# below them included, and names each file that differs or that only one
# of them has. Exits 0 when they are the same, 1 when not.
#
#   compare_release.sh [--explain] FIRST SECOND
#
# --explain also shows where two files differ: how many bytes (cmp -l), and
# for a Windows executable the difference of the two objdump -x listings.
# A name is shown as scripts/quote.sh shows it: a downloaded folder may hold
# any name.
set -euo pipefail
export LC_ALL=C
# shellcheck source=quote.sh
source "$(dirname "$0")/quote.sh"

explain=no
if [[ ${1:-} == --explain ]]; then
  explain=yes
  shift
fi
if (($# != 2)) || [[ ! -d $1 || ! -d $2 ]]; then
  echo "usage: compare_release.sh [--explain] FIRST SECOND (two folders)" >&2
  exit 2
fi
first=$1 second=$2

# Every name below a folder but the folders themselves, each ended by a NUL
# byte (a name may hold a newline); a release holds regular files only, so
# anything else (a link, say) counts as a difference.
files() { (cd -- "$1" && find . -mindepth 1 ! -type d -printf '%P\0' | sort -z); }

# objdump -x of a file, run in its folder so that the listings of two files
# of one name differ only where the files do.
dump() { (cd -- "$(dirname -- "$1")" && i686-w64-mingw32-objdump -x "./${1##*/}" 2>&1); }

# Where two files differ, for --explain.
show() {
  local a=$1 b=$2 name=$3
  echo "  $(cmp -l -- "$a" "$b" 2>/dev/null | wc -l) bytes differ ($(stat -c %s -- "$a") and" \
    "$(stat -c %s -- "$b") bytes long)"
  case ${name,,} in
  *.exe)
    echo "  i686-w64-mingw32-objdump -x, the first (-) against the second (+):"
    listing=$(diff -u --label "first/$(shown "$name")" --label "second/$(shown "$name")" \
      <(dump "$a") <(dump "$b") | head -n 200 | shown_lines || true)
    if [[ -n $listing ]]; then
      sed 's/^/  /' <<<"$listing"
    else
      echo "  (the same: the bytes differ in what the listing does not show, such as the data" \
        "an installer packs after its headers)"
    fi
    ;;
  esac
}

status=0
while IFS= read -r -d '' name; do
  echo "only in $(shown "$first"): $(shown "$name")"
  status=1
done < <(comm -z -23 <(files "$first") <(files "$second"))
while IFS= read -r -d '' name; do
  echo "only in $(shown "$second"): $(shown "$name")"
  status=1
done < <(comm -z -13 <(files "$first") <(files "$second"))
while IFS= read -r -d '' name; do
  a=$first/$name b=$second/$name
  if [[ -L $a || -L $b || ! -f $a || ! -f $b ]]; then
    echo "differs: $(shown "$name") (not a plain file)"
    status=1
  elif ! cmp -s -- "$a" "$b"; then
    echo "differs: $(shown "$name")"
    status=1
    if [[ $explain == yes ]]; then show "$a" "$b" "$name"; fi
  fi
done < <(comm -z -12 <(files "$first") <(files "$second"))
exit "$status"
