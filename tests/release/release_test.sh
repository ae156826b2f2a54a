#!/usr/bin/env bash
# Tests scripts/release.sh: it refuses the development placeholder for the
# web host and a host that is no host (before it builds anything, and
# without running any of it), and a release folder that is not its to
# replace (before anything else, with its reason); with an explicit test
# host, given in mixed case with a trailing dot, and a throwaway
# self-signed certificate, made here and removed afterwards, it leaves in
# a folder whose name holds $, " and \ the program and its installer
# signed, their signatures apart, BUILDINFO, winget manifests that fit the
# release, and SHA256SUMS that match every file; texts put back with an
# older time at the same path are those of the next release's program and
# page; a release that cannot be signed as asked leaves the previous
# release as it was.
#
#   release_test.sh WORK [WATCHWORDS_TOOL]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
work=${1:?usage: release_test.sh WORK [WATCHWORDS_TOOL]}
tool=${2:-}
if [[ -n $tool ]]; then tool=$(realpath "$tool"); fi

fail() {
  echo "release_test: $*" >&2
  exit 1
}

# All but the build folder, which a run may reuse.
mkdir -p "$work"
work=$(cd "$work" && pwd -P)
find "$work" -mindepth 1 -maxdepth 1 ! -name build -exec rm -rf -- {} +
mkdir -p "$work/keys"
trap 'rm -rf "$work/keys"' EXIT
source_tree=$(cd "$root" && pwd -P)

# refused CASE DIST BUILD REASON: release.sh refuses to put a release in
# DIST with the build folder BUILD, giving REASON, and leaves DIST as it
# was (what it holds, and when that changed; / is not looked at, its /tmp
# is everyone's). The host is the placeholder, which it would refuse too
# but only later: were the folder not checked first, nothing would be built
# or removed.
listing() { if [[ $1 != / ]]; then ls -lA --time-style=+%s -- "$1" 2>&1 || true; fi; }
refused() {
  local name=$1 dist=$2 build=$3 reason=$4 before
  before=$(listing "$dist")
  if KX_HOME_PAGE_HOST=korvana.example KX_DIST_DIR=$dist KX_BUILD_DIR=$build \
    "$root/scripts/release.sh" >"$work/$name.log" 2>&1; then
    fail "$name: a release was made in $dist"
  fi
  grep -qF -- "$reason" "$work/$name.log" ||
    fail "$name: not refused with '$reason': $(cat "$work/$name.log")"
  [[ $(listing "$dist") == "$before" ]] || fail "$name: $dist changed"
  [[ ! -e $work/unused_build ]] || fail "$name: the build folder was made"
  echo "ok     $name: refused, '$reason'"
}

echo "--- a release folder that is not the release's to replace"
mkdir -p "$work/important" "$work/with_build/build/win32" "$work/build_of/dist"
echo "a file of the user's" >"$work/important/keep.txt"
touch "$work/a_file"
ln -s "$root" "$work/link_to_the_source"
refused other_files "$work/important" "$work/unused_build" \
  "KX_DIST_DIR '$work/important' is not empty and no release"
refused the_source "$root" "$work/unused_build" "KX_DIST_DIR '$source_tree' holds the source"
refused a_link_to_the_source "$work/link_to_the_source" "$work/unused_build" \
  "KX_DIST_DIR '$source_tree' holds the source"
refused a_folder_of_the_source "$root/src/release" "$work/unused_build" \
  "KX_DIST_DIR '$source_tree/src/release' lies in a folder of the source"
refused the_build_folder "$work/with_build/build" "$work/with_build/build" \
  "KX_DIST_DIR '$work/with_build/build' holds the build folder"
refused a_parent_of_the_build_folder "$work/with_build" "$work/with_build/build" \
  "KX_DIST_DIR '$work/with_build' holds the build folder"
refused inside_the_build_folder "$work/build_of/dist" "$work/build_of" \
  "KX_DIST_DIR '$work/build_of/dist' lies in the build folder"
refused the_root / "$work/unused_build" "KX_DIST_DIR '/' is the root folder"
refused a_file "$work/a_file" "$work/unused_build" "KX_DIST_DIR '$work/a_file' is not a folder"
[[ -f $work/important/keep.txt ]] || fail "the user's file is gone"

# The release folder's name holds what a shell or NSIS would read as code.
dist="$work/dist \$HOME \"quoted\" back\\slash"

echo "--- the placeholder host is refused"
if KX_HOME_PAGE_HOST=korvana.example KX_DIST_DIR="$dist" "$root/scripts/release.sh" \
  >"$work/refused.log" 2>&1; then
  fail "a release was built for the placeholder host"
fi
grep -q "KX_HOME_PAGE_HOST" "$work/refused.log" || fail "no reason given: $(cat "$work/refused.log")"
[[ ! -e $dist ]] || fail "the refused release left $dist"
if KX_DIST_DIR="$dist" "$root/scripts/release.sh" >"$work/refused.log" 2>&1; then
  fail "a release was built with no host given"
fi

echo "--- a host that is no host is refused, and never run"
rm -f "$work/PWNED"
for host in "\$(touch $work/PWNED)" '`touch '"$work"'/PWNED`' 'www example.cz' 'KORVANA.EXAMPLE' \
  'korvana.example.'; do
  if KX_HOME_PAGE_HOST=$host KX_DIST_DIR="$dist" KX_BUILD_DIR="$work/refused_build" \
    "$root/scripts/release.sh" >"$work/refused.log" 2>&1; then
    fail "a release was built for the host [$host]"
  fi
  grep -q "KX_HOME_PAGE_HOST must" "$work/refused.log" ||
    fail "[$host]: no reason given: $(cat "$work/refused.log")"
  for made in "$work/PWNED" "$dist" "$work/refused_build"; do
    [[ ! -e $made ]] || fail "[$host] made $made"
  done
  echo "ok     [$host] refused"
done

echo "--- a signed release for a test host"
openssl req -x509 -newkey rsa:2048 -sha256 -days 2 -subj "/CN=Korvana test signing" \
  -addext "extendedKeyUsage=codeSigning" -addext "keyUsage=digitalSignature" \
  -keyout "$work/keys/key.pem" -out "$work/keys/certificate.pem" \
  -passout pass:throwaway 2>/dev/null
echo throwaway >"$work/keys/password"
KX_HOME_PAGE_HOST=Korvana.TEST. KX_DIST_DIR="$dist" KX_BUILD_DIR="$work/build" \
  KX_WATCHWORDS_TOOL="$tool" KX_SIGNING_CERTIFICATE="$work/keys/certificate.pem" \
  KX_SIGNING_KEY="$work/keys/key.pem" KX_SIGNING_PASSWORD_FILE="$work/keys/password" \
  "$root/scripts/release.sh"

cd "$dist"
for file in KX5.EXE Korvana-2005-instalace.exe KX5.map SHA256SUMS BUILDINFO KX5.EXE.sig \
  Korvana-2005-instalace.exe.sig; do
  [[ -s $file ]] || fail "dist/ has no $file"
done
sha256sum -c SHA256SUMS || fail "SHA256SUMS does not match"
[[ $(find . -type f ! -path ./SHA256SUMS | wc -l) == $(wc -l <SHA256SUMS) ]] ||
  fail "SHA256SUMS does not list every file"
for file in KX5.EXE Korvana-2005-instalace.exe; do
  osslsigncode verify -CAfile "$work/keys/certificate.pem" -in "$file" >"$work/verify.log" 2>&1 ||
    fail "$file is not signed with the test certificate: $(cat "$work/verify.log")"
  grep -q "Signature verification: ok" "$work/verify.log" ||
    fail "$file: $(cat "$work/verify.log")"
  echo "ok     $file is signed"
done
# The host is in the program, where the update question shows it, as it
# holds it: in lower case, without the trailing dot.
addresses=$(LC_ALL=C grep -ao 'http://[!-~]*' KX5.EXE | grep -v '^http://schemas\.microsoft\.com/' |
  sort -u | paste -sd ' ')
[[ $addresses == "http://korvana.test/tavra.htm http://korvana.test/tavra.htm#download" ]] ||
  fail "KX5.EXE names [$addresses], not http://korvana.test/tavra.htm"
# The signatures apart, as the files carry them.
for file in KX5.EXE Korvana-2005-instalace.exe; do
  rm -f "$work/signature"
  osslsigncode extract-signature -in "$file" -out "$work/signature" >/dev/null
  cmp -s "$work/signature" "$file.sig" || fail "$file.sig is not the signature of $file"
done
echo "ok     the signatures apart are those of the files"
for line in "commit=$(git -C "$root" rev-parse HEAD)" \
  "source_date_epoch=$(git -C "$root" log -1 --format=%ct)" year=2005 file_version=4.1.2005 \
  program=KX5.EXE product_version=1.12 home_page_host=korvana.test \
  watchwords_source=src/watchwords/watchwords.dat signed=yes \
  "debian_maintainer=Korvana maintainer address not given <nobody@address-not-given.invalid>"; do
  grep -qxF "$line" BUILDINFO || fail "BUILDINFO has no line $line: $(cat BUILDINFO)"
done
for program in compiler runtime binutils nsis osslsigncode; do
  grep -Eq "^$program=.*[0-9]" BUILDINFO || fail "BUILDINFO names no version of $program"
done
echo "ok     BUILDINFO"
python3 "$root/tests/release/winget_test.py" "$dist"
# The console edition's Debian package, named with its size and sum for the page.
deb=korvana-2005_4.1.2005_$(dpkg --print-architecture).deb
[[ -s $deb ]] || fail "dist/ has no $deb"
for line in "deb=$deb" "deb_size=$(stat -c %s "$deb")" "deb_sha256=$(sha256sum "$deb" | cut -d' ' -f1)"; do
  grep -qxF "$line" release.txt || fail "release.txt has no line $line"
done
grep -qxF "debian_package=$deb" BUILDINFO || fail "BUILDINFO names no $deb"
echo "ok     the Debian package, in release.txt and BUILDINFO"

echo "--- texts put back at the same path with an older time: the program and the page hold them"
# The tool: the one given, else the one the release built.
texts_tool=${tool:-$work/build/native/tools/watchwords_tool}
cp "$root/src/watchwords/watchwords.dat" "$work/texts.dat"
"$texts_tool" dump --year 2005 "$work/texts.dat" | sed '0,/nebe a zemi/s//nebe i zemi/' \
  >"$work/other_texts.txt"
"$texts_tool" build --year 2005 "$work/other_texts.txt" "$work/other_texts.dat" >/dev/null 2>&1
! cmp -s "$work/texts.dat" "$work/other_texts.dat" || fail "the other texts are the same"
texts_release() {  # texts_release DIST
  KX_HOME_PAGE_HOST=korvana.test KX_DIST_DIR=$1 KX_BUILD_DIR="$work/build" \
    KX_WATCHWORDS_TOOL="$tool" KX_WATCHWORDS_FILE="$work/texts.dat" "$root/scripts/release.sh" \
    >"$1.log" 2>&1 || fail "the release in $1 failed: $(tail -n 20 "$1.log")"
}
texts_release "$work/texts_first"
cp "$work/other_texts.dat" "$work/texts.dat"
touch -d 2001-01-01 "$work/texts.dat"
texts_release "$work/texts_second"
! cmp -s "$work/texts_first/KX5.EXE" "$work/texts_second/KX5.EXE" ||
  fail "the program kept the texts it was built with before"
! cmp -s "$work/texts_first/$deb" "$work/texts_second/$deb" ||
  fail "the Debian package kept the texts it was built with before"
"$texts_tool" json --year 2005 "$work/texts.dat" | cmp -s - "$work/texts_second/texts-2005.json" ||
  fail "the page's texts are not those of the file"
grep -qx "watchwords_sha256=$(sha256sum <"$work/texts.dat" | cut -d' ' -f1)" \
  "$work/texts_second/BUILDINFO" || fail "BUILDINFO names other texts"
echo "ok     the program, the page and BUILDINFO hold the texts put back"

echo "--- a previous release with a file of its own beside it is not replaced"
cp -r "$dist" "$work/release_and_more"
echo "notes" >"$work/release_and_more/notes.txt"
refused a_release_and_more "$work/release_and_more" "$work/unused_build" \
  "KX_DIST_DIR '$work/release_and_more' holds 'notes.txt', which is no file of the release there"
cp -r "$dist" "$work/release_and_a_link"
ln -s /etc "$work/release_and_a_link/winget/etc"
refused a_release_and_a_link "$work/release_and_a_link" "$work/unused_build" \
  "holds 'winget/etc', which is no file of the release there"

echo "--- signatures to attach that are not there: no release, the previous one kept"
mkdir -p "$work/no_signatures"
sums() { (cd "$1" && find . -type f -printf '%P\0' | sort -z | xargs -0 sha256sum); }
sums "$dist" >"$work/before.sums"
if KX_HOME_PAGE_HOST=korvana.test KX_DIST_DIR="$dist" KX_BUILD_DIR="$work/build" \
  KX_WATCHWORDS_TOOL="$tool" KX_ATTACH_SIGNATURES="$work/no_signatures" \
  "$root/scripts/release.sh" >"$work/no_signatures.log" 2>&1; then
  fail "a release was made with no signatures to attach"
fi
grep -qF "KX_ATTACH_SIGNATURES '$work/no_signatures' has no signature KX5.EXE.sig to attach" \
  "$work/no_signatures.log" || fail "no_signatures: no reason given: $(cat "$work/no_signatures.log")"
sums "$dist" | cmp -s - "$work/before.sums" || fail "no_signatures: the previous release changed"
echo "ok     no_signatures: refused, the previous release kept"
echo "release as expected"
