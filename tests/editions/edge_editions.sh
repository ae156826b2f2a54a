#!/usr/bin/env bash
# Builds the console editions of the first and the last year an edition can
# be made for, 2001 and 65535, from the project's texts (neither year is a
# leap year, so the texts of 2005 fit), and runs each: the build accepts
# both ends of the range, and the program built for each names its year.
#
#   edge_editions.sh WORK [JOBS]
#
# WORK is a scratch folder (emptied first). Only the console edition is
# built, which keeps this short.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
work=${1:?usage: edge_editions.sh WORK [JOBS]}
jobs=${2:-$(nproc)}

fail() {
  echo "edge_editions: $*" >&2
  exit 1
}

rm -rf "$work"
mkdir -p "$work"
for year in 2001 65535; do
  build="$work/$year"
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKX_WERROR=ON \
    -DKX_CONTENT_YEAR="$year" -DKX_FILE_VERSION="4.1.$year" >"$work/$year.log" 2>&1 ||
    { tail -n 20 "$work/$year.log"; fail "the edition of $year was not configured"; }
  cmake --build "$build" -j "$jobs" --target console_edition >>"$work/$year.log" 2>&1 ||
    { tail -n 20 "$work/$year.log"; fail "the edition of $year did not build"; }
  program=$(find "$build" -maxdepth 1 -type f -name 'kx*' -perm -u+x -print -quit)
  [[ -n $program ]] || fail "no console edition of $year in $build"
  version=$("$program" --version)
  [[ $version == *"(Korvana $year)"*"4.1.$year"* ]] ||
    fail "the edition of $year names itself so: $version"
  shown=$(cd "$work" && "$program" "7.3.$year" </dev/null)
  [[ $shown == *"--- Tavra 7.3.$year SZ ---"* ]] ||
    fail "the edition of $year did not show the texts of 7.3.$year: $shown"
  echo "the edition of $year: ${program##*/}, $version"
done
rm -rf "$work"
