#!/usr/bin/env bash
# Checks that a published release is what its source makes: rebuilds it in
# a clean clone from the commit and the settings its BUILDINFO names, with
# the published signatures attached in place of signing (to the program
# before the installer packs it, then to the installer), and compares every
# file with the release, byte for byte. Prints "reproduced", or the files
# that differ.
#
#   scripts/verify_release.sh DIST [REPOSITORY]
#
# DIST is the folder of the downloaded release: BUILDINFO and the installer
# at least, with the .sig files of a signed release; each file in it is
# compared, and those of the release that are not there are named. REPOSITORY is a git repository holding
# the release's commit: by default the one this script is in. Nothing is
# fetched from the network; the tools are those the project's install
# scripts install. For an edition whose texts are not in the source, give
# their file as KX_WATCHWORDS_FILE. KX_WATCHWORDS_TOOL may name a natively
# built watchwords_tool to use instead of building one.
#
# Exit status: 0 reproduced, 1 a file differs, 2 the rebuild could not be
# made (a bad BUILDINFO, a commit not in the repository, a failed build).
set -euo pipefail
export LC_ALL=C
root=$(cd "$(dirname "$0")/.." && pwd)

# A reason may quote BUILDINFO, which comes with the download: it reaches
# the terminal without control characters.
fail() {
  echo "verify_release: $*" | tr -d '\000-\010\013-\037\177' >&2
  exit 2
}
(($# == 1 || $# == 2)) || fail "usage: verify_release.sh DIST [REPOSITORY]"
dist=$(cd "$1" 2>/dev/null && pwd) || fail "no release folder at $1"
repository=${2:-$root}
[[ -f $dist/BUILDINFO ]] || fail "$dist has no BUILDINFO"

# BUILDINFO comes with the download: it is read as data, each value checked
# against what it may hold before anything uses it.
declare -A info=()
while IFS= read -r line || [[ -n $line ]]; do
  [[ -z $line || $line == "#"* ]] && continue
  [[ $line == *=* ]] || fail "BUILDINFO: not a name=value line: $line"
  info[${line%%=*}]=${line#*=}
done <"$dist/BUILDINFO"
value() {  # value NAME PATTERN
  local name=$1 pattern=$2
  [[ -n ${info[$name]+set} ]] || fail "BUILDINFO has no $name"
  [[ ${info[$name]} =~ ^($pattern)$ ]] || fail "BUILDINFO: $name is not valid: ${info[$name]}"
  printf '%s\n' "${info[$name]}"
}
number='[0-9]+'
version='[0-9]+(\.[0-9]+){0,3}'
[[ ${info[commit]:-} != none ]] || fail "the release was not built from a git clone: no commit to rebuild"
commit=$(value commit '[0-9a-f]{40}')
epoch=$(value source_date_epoch "$number")
year=$(value year '[0-9]{4,5}')
file_version=$(value file_version "$version")
product_version=$(value product_version "$version")
host=$(value home_page_host '[A-Za-z0-9]([A-Za-z0-9.-]*[A-Za-z0-9])?(:[0-9]+)?')
texts_sha=$(value watchwords_sha256 '[0-9a-f]{64}')
signed=$(value signed 'yes|no')
tree=$(value source_tree 'committed|modified|not-a-clone')
[[ $tree == committed ]] ||
  fail "the release was built from changes not committed to $commit: no clone can rebuild it"

work=$(mktemp -d "${TMPDIR:-/tmp}/verify_release.XXXXXX")
trap 'rm -rf "$work"' EXIT
source=$work/source

echo "rebuilding commit $commit (Korvana $year for $host) in a clean clone"
git clone -q --no-checkout "$repository" "$source" 2>"$work/git.log" ||
  fail "cannot clone $repository: $(cat "$work/git.log")"
git -C "$source" cat-file -e "$commit^{commit}" 2>/dev/null ||
  fail "commit $commit is not in $repository (fetch it first)"
git -C "$source" -c advice.detachedHead=false checkout -q --detach "$commit"

# The texts: a file of the source, or one the verifier brings.
if [[ -n ${info[watchwords_source]+set} ]]; then
  path=$(value watchwords_source '[A-Za-z0-9_][A-Za-z0-9_./-]*')
  [[ /$path/ != */../* ]] || fail "BUILDINFO: the texts' path leaves the source: $path"
  git -C "$source" ls-files --error-unmatch -- "$path" >/dev/null 2>&1 ||
    fail "the texts $path are not a file of commit $commit"
  texts=$source/$path
else
  name=$(value watchwords_file '[A-Za-z0-9_][A-Za-z0-9_.-]*')
  [[ -n ${KX_WATCHWORDS_FILE:-} && -f ${KX_WATCHWORDS_FILE:-} ]] ||
    fail "the texts of this edition ($name) are not in the source: give their file as KX_WATCHWORDS_FILE"
  [[ $(sha256sum <"$KX_WATCHWORDS_FILE" | cut -d' ' -f1) == "$texts_sha" ]] ||
    fail "$KX_WATCHWORDS_FILE is not the file of texts the release was built from"
  mkdir -p "$work/texts"
  texts=$work/texts/$name
  cp "$KX_WATCHWORDS_FILE" "$texts"
fi

program=$(value program 'KX[0-9]*\.EXE')
installer=Korvana-$year-instalace.exe
[[ -f $dist/$installer ]] || fail "$dist has no $installer: there is nothing to check"

# Only the published signatures go into the rebuild, nothing else of DIST:
# the .sig files, else the signature a signed file there carries itself.
attach=()
if [[ $signed == yes ]]; then
  mkdir -p "$work/signatures"
  for file in "$dist"/*.sig; do
    if [[ -f $file && ! -L $file ]]; then cp "$file" "$work/signatures/"; fi
  done
  for file in "$dist"/*.EXE "$dist"/*.exe; do
    signature=$work/signatures/${file##*/}.sig
    if [[ -f $file && ! -L $file && ! -e $signature ]]; then
      osslsigncode extract-signature -in "$file" -out "$signature" >/dev/null 2>&1 ||
        rm -f "$signature"
    fi
  done
  for file in "$program" "$installer"; do
    [[ -s $work/signatures/$file.sig ]] ||
      fail "the release is signed, but $dist has neither $file.sig nor a signed $file"
  done
  attach=(KX_ATTACH_SIGNATURES="$work/signatures")
fi

if ! env -u KX_SIGNING_PKCS12 -u KX_SIGNING_CERTIFICATE -u KX_SIGNING_KEY \
  -u KX_SIGNING_PASSWORD_FILE -u KX_SIGNING_TIMESTAMP_URL \
  SOURCE_DATE_EPOCH="$epoch" KX_HOME_PAGE_HOST="$host" KX_CONTENT_YEAR="$year" \
  KX_WATCHWORDS_FILE="$texts" KX_FILE_VERSION="$file_version" \
  KX_PRODUCT_VERSION="$product_version" KX_WATCHWORDS_TOOL="${KX_WATCHWORDS_TOOL:-}" \
  KX_DIST_DIR="$work/rebuild" KX_BUILD_DIR="$work/build" "${attach[@]}" \
  "$source/scripts/release.sh" >"$work/release.log" 2>&1; then
  tail -n 40 "$work/release.log" >&2
  fail "the rebuild failed"
fi
grep '^attach_signature:' "$work/release.log" >&2 || true

# Compared under two plain names, which the list of differences shows. A
# file of the release that was not downloaded is no difference; every file
# that was is compared.
ln -s "$dist" "$work/release"
compared=0
(cd "$work" && "$root/scripts/compare_release.sh" release rebuild >differences) || compared=$?
((compared <= 1)) || fail "the release and the rebuild could not be compared"
grep -v '^only in rebuild: ' "$work/differences" >"$work/failures" || true
while IFS= read -r line; do
  echo "not in $dist, not compared: ${line#only in rebuild: }"
done < <(grep '^only in rebuild: ' "$work/differences" || true)
if [[ ! -s $work/failures ]]; then
  echo "reproduced"
  exit 0
fi
# Names and lines from the download reach the terminal without their
# control characters.
printable() { tr -d '\000-\010\013-\037\177'; }
echo "not reproduced; the release against its rebuild from $commit:"
printable <"$work/failures"
if grep -qx "differs: BUILDINFO" "$work/differences"; then
  echo "BUILDINFO, the release's (-) against the rebuild's (+); other tools make other bytes:"
  diff "$dist/BUILDINFO" "$work/rebuild/BUILDINFO" | grep '^[<>]' | sed 's/^</-/; s/^>/+/' |
    printable || true
fi
exit 1
