#!/usr/bin/env bash
# Tests that a release is reproducible: two runs of scripts/release.sh from
# the same commit, each in a clone of its own, give the same bytes in every
# file of dist/. The second run differs from the first in everything a
# build could let in by mistake: the clone's folder, the clock (400 days
# on, through libfaketime, which also shows every file's times moved on),
# the user (when run as root), the umask, the time zone and the locale.
# The first run also follows a release of another edition (2008, product
# version 1.13) in the same build and release folders, which it replaces,
# and must not keep any of its settings. On a difference it shows where
# (cmp -l counts, objdump -x of both).
#
#   reproducible_test.sh WORK WATCHWORDS_TOOL TEXTS_2008
#
# WATCHWORDS_TOOL may be empty (release.sh then builds one); TEXTS_2008
# are texts of 2008 (the native build's generated/texts_2008.dat).
#
# The clones are of the committed HEAD: changes not yet committed are not
# in them.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
usage="usage: reproducible_test.sh WORK WATCHWORDS_TOOL TEXTS_2008"
work=${1:?$usage}
tool=${2?$usage}
texts_2008=$(realpath "${3:?$usage}")
if [[ -n $tool ]]; then tool=$(realpath "$tool"); fi

fail() {
  echo "reproducible_test: $*" >&2
  exit 1
}
command -v faketime >/dev/null || fail "faketime is not installed (scripts/install_native_tools.sh)"

rm -rf "$work"
mkdir -p "$work"
work=$(cd "$work" && pwd)
commit=$(git -C "$root" rev-parse HEAD)
if [[ -n $(git -C "$root" status --porcelain --untracked-files=no) ]]; then
  echo "note: the release is made of commit $commit; changes not committed are not in it"
fi

# The second run's user: nobody, when this runs as root. Its clone, home,
# scratch folder (its TMPDIR) and copy of the tool are in a folder of its own
# under TMPDIR, else /tmp; its release is copied to WORK afterwards.
# As root, the test runs under a TMPDIR that only root can write, mode 0755,
# as a machine's may be: nobody's run must not need to write there.
other=()
if (($(id -u) == 0)); then
  other=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
  strict=$(mktemp -d)
  trap 'rm -rf "$strict"' EXIT
  chmod 755 "$strict"
  export TMPDIR=$strict
fi
apart=$(mktemp -d)
chmod 755 "$apart"
if ((${#other[@]})) && ! "${other[@]}" test -x "$apart"; then
  # nobody cannot reach into TMPDIR (a folder of root's, say): /tmp it can.
  rm -rf "$apart"
  apart=$(mktemp -d /tmp/korvana-reproducible.XXXXXX)
  chmod 755 "$apart"
  echo "note: nobody cannot reach TMPDIR, its folder is $apart"
fi
trap 'rm -rf "$apart" ${strict:+"$strict"}' EXIT

first=$work/first/korvana
second="$apart/another folder/kx"
git clone -q "$root" "$first"
git clone -q "$root" "$second"
git -C "$first" checkout -q --detach "$commit"
git -C "$second" checkout -q --detach "$commit"
mkdir -p "$apart/home" "$apart/tmp"
second_tool=
if [[ -n $tool ]]; then
  second_tool=$apart/watchwords_tool
  cp "$tool" "$second_tool"
  chmod 755 "$second_tool"
fi
if ((${#other[@]})); then chown -R nobody:nogroup "$apart"; fi

echo "--- before it, in the same build and release folders: a release of 2008, product version 1.13"
(
  umask 022
  cd "$first"
  env TZ=UTC LC_ALL=C.UTF-8 KX_HOME_PAGE_HOST=korvana.test KX_WATCHWORDS_TOOL="$tool" \
    KX_CONTENT_YEAR=2008 KX_WATCHWORDS_FILE="$texts_2008" KX_FILE_VERSION=4.1.2008 \
    KX_PRODUCT_VERSION=1.13 KX_DIST_DIR="$work/first/dist" KX_BUILD_DIR="$work/first/build" \
    scripts/release.sh
) >"$work/first-2008.log" 2>&1 || fail "the release of 2008 failed: $(tail -n 30 "$work/first-2008.log")"
[[ -f $work/first/dist/KX8.EXE ]] && grep -qx "product_version=1.13" "$work/first/dist/BUILDINFO" ||
  fail "the release of 2008 is not one: $(ls "$work/first/dist")"

echo "--- the first release: $first, $(id -un), umask 022, UTC, C.UTF-8, today"
(
  umask 022
  cd "$first"
  env TZ=UTC LC_ALL=C.UTF-8 KX_HOME_PAGE_HOST=korvana.test KX_WATCHWORDS_TOOL="$tool" \
    KX_DIST_DIR="$work/first/dist" KX_BUILD_DIR="$work/first/build" scripts/release.sh
) >"$work/first.log" 2>&1 || fail "the first release failed: $(tail -n 30 "$work/first.log")"

later=+400d
echo "--- the second release: $second, ${other:+nobody, }umask 077, UTC+14, POSIX, $(faketime -f "$later" date -u +%F)"
(
  umask 077
  cd "$second"
  "${other[@]}" env HOME="$apart/home" TMPDIR="$apart/tmp" USER=nobody LOGNAME=nobody TZ=Pacific/Kiritimati \
    LC_ALL=POSIX KX_HOME_PAGE_HOST=korvana.test KX_WATCHWORDS_TOOL="$second_tool" \
    KX_DIST_DIR="$apart/dist" KX_BUILD_DIR="$apart/build" \
    faketime -f "$later" scripts/release.sh
) >"$work/second.log" 2>&1 || fail "the second release failed: $(tail -n 30 "$work/second.log")"

# The runs did differ as they were meant to.
[[ $(faketime -f "$later" date -u +%F) != "$(date -u +%F)" ]] || fail "faketime moved no clock"
if ((${#other[@]})); then
  [[ $(stat -c %U "$apart/dist/KX5.EXE") == nobody ]] || fail "the second release was not nobody's"
fi
[[ $(stat -c %a "$apart/dist/BUILDINFO") == 600 ]] || fail "the second release had no umask 077"
mkdir -p "$work/second"
cp -r "$apart/dist" "$work/second/dist"
for file in KX5.EXE Korvana-2005-instalace.exe KX5.map BUILDINFO SHA256SUMS; do
  [[ -s $work/first/dist/$file ]] || fail "the release has no $file"
done

echo "--- the two dist/ folders, file by file"
if ! "$root/scripts/compare_release.sh" --explain "$work/first/dist" "$work/second/dist"; then
  fail "the two releases of commit $commit differ"
fi
echo "ok     $(find "$work/first/dist" -type f | wc -l) files, byte for byte the same"
echo "reproducible as expected"
