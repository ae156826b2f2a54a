#!/usr/bin/env bash
# Tests scripts/verify_release.sh on a signed release, all from local
# repositories, with a throwaway certificate made here: the untouched
# release is reproduced (on another day, in another time zone), and so is a
# download of a part of it; a release with one byte of its installer
# changed is not; nor is a genuine release
# whose BUILDINFO names a commit whose source differs from the released one
# by one byte; a BUILDINFO that cannot be rebuilt from is refused.
#
#   verify_test.sh WORK [WATCHWORDS_TOOL]
#
# The release is made of the committed HEAD: changes not yet committed are
# not in it.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
work=${1:?usage: verify_test.sh WORK [WATCHWORDS_TOOL]}
KX_WATCHWORDS_TOOL=${2:-}
if [[ -n $KX_WATCHWORDS_TOOL ]]; then KX_WATCHWORDS_TOOL=$(realpath "$KX_WATCHWORDS_TOOL"); fi
export KX_WATCHWORDS_TOOL

fail() {
  echo "verify_test: $*" >&2
  exit 1
}
ok() { echo "ok     $*"; }

rm -rf "$work"
mkdir -p "$work/keys"
work=$(cd "$work" && pwd)
trap 'rm -rf "$work/keys"' EXIT
commit=$(git -C "$root" rev-parse HEAD)
installer=Korvana-2005-instalace.exe

# The project's repository as a verifier would have it, with one more
# commit beside the released one: one byte of a text the program shows
# changed.
origin=$work/origin.git
git clone -q --bare "$root" "$origin"
git clone -q "$origin" "$work/changed"
git -C "$work/changed" checkout -q --detach "$commit"
changed_file=src/update_prompt.cc
cp "$work/changed/$changed_file" "$work/original"
# The string itself, not the comment above it that quotes it.
sed -i 's/^\( *\)"Webovou str/\1"Webovox str/' "$work/changed/$changed_file"
[[ $(cmp -l "$work/original" "$work/changed/$changed_file" | wc -l) == 1 ]] ||
  fail "the changed source does not differ in exactly one byte"
git -C "$work/changed" -c user.name=test -c user.email=test@example.invalid \
  commit -q -am "One byte of a text changed"
other_commit=$(git -C "$work/changed" rev-parse HEAD)
git -C "$work/changed" push -q "$origin" HEAD:refs/heads/one-byte

echo "--- a signed release of $commit"
git clone -q "$origin" "$work/source"
git -C "$work/source" checkout -q --detach "$commit"
openssl req -x509 -newkey rsa:2048 -sha256 -days 2 -subj "/CN=Korvana test signing" \
  -addext "extendedKeyUsage=codeSigning" -addext "keyUsage=digitalSignature" \
  -keyout "$work/keys/key.pem" -out "$work/keys/certificate.pem" \
  -passout pass:throwaway 2>/dev/null
echo throwaway >"$work/keys/password"
KX_HOME_PAGE_HOST=korvana.test KX_DIST_DIR="$work/published" KX_BUILD_DIR="$work/build" \
  KX_SIGNING_CERTIFICATE="$work/keys/certificate.pem" KX_SIGNING_KEY="$work/keys/key.pem" \
  KX_SIGNING_PASSWORD_FILE="$work/keys/password" \
  "$work/source/scripts/release.sh" >"$work/release.log" 2>&1 ||
  fail "the signed release failed: $(tail -n 30 "$work/release.log")"
for file in KX5.EXE.sig "$installer.sig"; do
  [[ -s $work/published/$file ]] || fail "the signed release has no $file"
done
grep -qx "signed=yes" "$work/published/BUILDINFO" || fail "BUILDINFO does not say it is signed"
rm -rf "$work/keys"

# verify CASE DIST EXPECTED_STATUS EXPECTED_LINE
verify() {
  local name=$1 release=$2 expected=$3 line=$4 status=0
  shift 4
  "$@" "$root/scripts/verify_release.sh" "$release" "$origin" >"$work/$name.log" 2>&1 || status=$?
  if [[ $status != "$expected" ]] || ! grep -qxF -- "$line" "$work/$name.log"; then
    cat "$work/$name.log"
    fail "$name: expected status $expected and the line '$line', got status $status"
  fi
  if [[ $expected != 0 ]] && grep -qx reproduced "$work/$name.log"; then
    fail "$name: said reproduced"
  fi
  ok "$name: status $status, '$line'"
}
# replace DIST FILE: brings DIST/SHA256SUMS up to date with FILE, as
# anyone who changed it would.
resum() {
  local sums
  sums=$(cd "$1" && grep -v "  $2\$" SHA256SUMS; sha256sum "$2")
  printf '%s\n' "$sums" | LC_ALL=C sort -k2 >"$1/SHA256SUMS"
}

echo "--- the untouched release, verified 30 days later in another time zone"
verify untouched "$work/published" 0 reproduced env TZ=America/Los_Angeles faketime -f +30d

echo "--- a download in part: BUILDINFO, the installer and the program, no .sig files"
mkdir -p "$work/in_part"
cp "$work/published"/{BUILDINFO,"$installer",KX5.EXE} "$work/in_part/"
verify in_part "$work/in_part" 0 reproduced
grep -qxF "not in $work/in_part, not compared: KX5.map" "$work/in_part.log" ||
  fail "in_part: the files not downloaded are not named"

echo "--- one byte of the installer changed"
cp -r "$work/published" "$work/changed_installer"
target=$work/changed_installer/$installer
offset=$(($(stat -c %s "$target") / 2))
byte=$(od -An -tu1 -j "$offset" -N1 "$target" | tr -d ' ')
printf "\\$(printf '%03o' $((byte ^ 1)))" | dd of="$target" bs=1 seek="$offset" conv=notrunc 2>/dev/null
[[ $(cmp -l "$work/published/$installer" "$target" | wc -l) == 1 ]] || fail "not one byte changed"
resum "$work/changed_installer" "$installer"
verify changed_installer "$work/changed_installer" 1 "differs: $installer"

echo "--- a genuine release whose BUILDINFO names the source with one byte changed"
cp -r "$work/published" "$work/other_source"
sed -i "s/^commit=.*/commit=$other_commit/" "$work/other_source/BUILDINFO"
resum "$work/other_source" BUILDINFO
verify other_source "$work/other_source" 1 "differs: KX5.EXE"
grep -q "differs: $installer" "$work/other_source.log" || fail "other_source: the installer is not named"

echo "--- a BUILDINFO no rebuild can come from"
# NAME, the line of BUILDINFO to put in, and the start of the reason given.
while IFS='|' read -r name line reason; do
  cp -r "$work/published" "$work/$name"
  key=${line%%=*}
  sed -i "s|^$key=.*|$line|" "$work/$name/BUILDINFO"
  status=0
  "$root/scripts/verify_release.sh" "$work/$name" "$origin" >"$work/$name.log" 2>&1 || status=$?
  if [[ $status != 2 ]] || ! grep -qF "$reason" "$work/$name.log"; then
    fail "$name: expected status 2 and '$reason', got $status: $(cat "$work/$name.log")"
  fi
  ok "$name: refused, '$reason'"
done <<'CASES'
unknown_commit|commit=0123456789abcdef0123456789abcdef01234567|is not in
uncommitted_source|source_tree=modified|changes not committed
host_with_a_command|home_page_host=korvana.test;touch${IFS}x|home_page_host is not valid
texts_outside_the_source|watchwords_source=src/../../etc/passwd|leaves the source
CASES
rm "$work/in_part/KX5.EXE"
status=0
"$root/scripts/verify_release.sh" "$work/in_part" "$origin" >"$work/no_signature.log" 2>&1 || status=$?
if [[ $status != 2 ]] || ! grep -qF "neither KX5.EXE.sig nor a signed KX5.EXE" "$work/no_signature.log"; then
  fail "no_signature: expected status 2, got $status: $(cat "$work/no_signature.log")"
fi
ok "no_signature: refused, no signature of the program to attach"
echo "verification as expected"
