#!/usr/bin/env bash
# Tests scripts/verify_release.sh on a signed release with notes and a
# source address for its web page, all from local repositories, with a
# throwaway certificate made here: the untouched release is reproduced (on
# another day, in another time zone), with the tag that holds its commit
# named, and so is a download of a part of it (an empty .sig there counts
# as missing; without release.txt, the files that hold the notes are named
# as not compared); a release.txt whose notes were changed is not, nor is
# a release with one byte of its installer changed (a name with control
# bytes in it shown as ^X); nor is one whose installer carries a signature made for other
# bytes; nor a genuine release whose BUILDINFO names a commit, on no
# branch, whose source differs from the released one by one byte (refused
# unless --any-commit is given); a BUILDINFO that cannot be rebuilt from is
# refused, with its values shown short and safe.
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

# The project's repository as a verifier would have it, the released commit
# tagged, with one more commit beside it that no branch holds (a fetched
# pull request, say): one byte of a text the program shows changed.
origin=$work/origin.git
git clone -q --bare "$root" "$origin"
git -C "$origin" tag released "$commit"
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
git -C "$origin" update-ref -d refs/heads/one-byte
git -C "$origin" cat-file -e "$other_commit^{commit}" || fail "the commit on no branch is gone"

echo "--- a signed release of $commit"
git clone -q "$origin" "$work/source"
git -C "$work/source" checkout -q --detach "$commit"
openssl req -x509 -newkey rsa:2048 -sha256 -days 2 -subj "/CN=Korvana test signing" \
  -addext "extendedKeyUsage=codeSigning" -addext "keyUsage=digitalSignature" \
  -keyout "$work/keys/key.pem" -out "$work/keys/certificate.pem" \
  -passout pass:throwaway 2>/dev/null
echo throwaway >"$work/keys/password"
# Notes as a user writes them (CR LF, blanks after a line, blank lines
# around), which the release takes in as lines of text.
printf '\r\n- Hesla na každý den roku 2005.  \r\nPřipomínky z diáře.\r\n\r\n' >"$work/release-notes.txt"
KX_HOME_PAGE_HOST=korvana.test KX_DIST_DIR="$work/published" KX_BUILD_DIR="$work/build" \
  KX_RELEASE_NOTES="$work/release-notes.txt" KX_SOURCE_URL=https://git.korvana.test/korvana \
  KX_SIGNING_CERTIFICATE="$work/keys/certificate.pem" KX_SIGNING_KEY="$work/keys/key.pem" \
  KX_SIGNING_PASSWORD_FILE="$work/keys/password" \
  "$work/source/scripts/release.sh" >"$work/release.log" 2>&1 ||
  fail "the signed release failed: $(tail -n 30 "$work/release.log")"
for file in KX5.EXE.sig "$installer.sig"; do
  [[ -s $work/published/$file ]] || fail "the signed release has no $file"
done
grep -qx "signed=yes" "$work/published/BUILDINFO" || fail "BUILDINFO does not say it is signed"
for line in "notes=- Hesla na každý den roku 2005." "notes=Připomínky z diáře." \
  source_url=https://git.korvana.test/korvana; do
  grep -qxF "$line" "$work/published/release.txt" || fail "release.txt has no line '$line'"
done
grep -qF "Připomínky z diáře." "$work/published/site/tavra.htm" || fail "the page shows no notes"
rm -rf "$work/keys"

# verify CASE DIST EXPECTED_STATUS EXPECTED_LINE [COMMAND...]: runs
# verify_release.sh (after COMMAND, e.g. env or faketime); its standard
# output goes to CASE.log, which must hold EXPECTED_LINE, and its errors to
# CASE.err.
verify() {
  local name=$1 release=$2 expected=$3 line=$4 status=0
  shift 4
  "$@" "$root/scripts/verify_release.sh" ${options[@]+"${options[@]}"} "$release" "$origin" \
    >"$work/$name.log" 2>"$work/$name.err" || status=$?
  if [[ $status != "$expected" ]] || ! grep -qxF -- "$line" "$work/$name.log"; then
    cat "$work/$name.log" "$work/$name.err"
    fail "$name: expected status $expected and the line '$line', got status $status"
  fi
  if [[ $expected != 0 ]] && grep -qx reproduced "$work/$name.log"; then
    fail "$name: said reproduced"
  fi
  ok "$name: status $status, '$line'"
}
options=()
# replace DIST FILE: brings DIST/SHA256SUMS up to date with FILE, as
# anyone who changed it would.
resum() {
  local sums
  sums=$(cd "$1" && grep -v "  $2\$" SHA256SUMS; sha256sum "$2")
  printf '%s\n' "$sums" | LC_ALL=C sort -k2 >"$1/SHA256SUMS"
}

echo "--- the untouched release, verified 30 days later in another time zone"
verify untouched "$work/published" 0 reproduced env TZ=America/Los_Angeles faketime -f +30d
grep -q "^commit $commit is on refs/tags/released" "$work/untouched.log" ||
  fail "untouched: the tag that holds the commit is not named: $(cat "$work/untouched.log")"

echo "--- a download in part: BUILDINFO, the installer, the program, the page and the sums"
echo "    without release.txt, an empty KX5.EXE.sig"
mkdir -p "$work/in_part/site"
cp "$work/published"/{BUILDINFO,"$installer",KX5.EXE,SHA256SUMS} "$work/in_part/"
cp "$work/published/site/tavra.htm" "$work/in_part/site/"
: >"$work/in_part/KX5.EXE.sig"
verify in_part "$work/in_part" 0 reproduced
for line in "not in '$work/in_part', not compared: "{KX5.map,"KX5.EXE.sig (empty)",release.txt} \
  "not compared: "{site/tavra.htm,SHA256SUMS}" (it holds the notes)"; do
  grep -qxF "$line" "$work/in_part.log" || fail "in_part: no line '$line': $(cat "$work/in_part.log")"
done

echo "--- release.txt with its notes changed (and its sum brought up to date)"
cp -r "$work/published" "$work/changed_notes"
sed -i 's/^notes=Připomínky z diáře\.$/notes=Připomínky z diáře a víc./' "$work/changed_notes/release.txt"
! cmp -s "$work/published/release.txt" "$work/changed_notes/release.txt" || fail "the notes did not change"
resum "$work/changed_notes" release.txt
verify changed_notes "$work/changed_notes" 1 "differs: release.txt (its notes are not those BUILDINFO records)"

echo "--- one byte of the installer changed"
cp -r "$work/published" "$work/changed_installer"
target=$work/changed_installer/$installer
offset=$(($(stat -c %s "$target") / 2))
byte=$(od -An -tu1 -j "$offset" -N1 "$target" | tr -d ' ')
printf "\\$(printf '%03o' $((byte ^ 1)))" | dd of="$target" bs=1 seek="$offset" conv=notrunc 2>/dev/null
[[ $(cmp -l "$work/published/$installer" "$target" | wc -l) == 1 ]] || fail "not one byte changed"
resum "$work/changed_installer" "$installer"
# A file beside it whose name would set the terminal's title.
touch "$work/changed_installer/notes"$'\e]0;title\a'.txt
verify changed_installer "$work/changed_installer" 1 "differs: $installer"
grep -qxF "only in release: notes^[]0;title^G.txt" "$work/changed_installer.log" ||
  fail "changed_installer: the name with control bytes is not shown as ^X: $(cat -v "$work/changed_installer.log")"

echo "--- the installer's signature replaced by one made for other bytes"
mkdir -p "$work/misfit"
cp "$work/published"/{BUILDINFO,KX5.EXE} "$work/misfit/"
osslsigncode remove-signature -in "$work/published/$installer" -out "$work/unsigned.exe" >/dev/null
osslsigncode attach-signature -sigin "$work/published/KX5.EXE.sig" -in "$work/unsigned.exe" \
  -out "$work/misfit/$installer" >/dev/null 2>&1 || true
[[ -s $work/misfit/$installer ]] || fail "misfit: the program's signature could not be attached"
verify misfit "$work/misfit" 1 \
  "the signature of $installer does not fit its bytes: it was made for other bytes"

echo "--- a genuine release whose BUILDINFO names the source with one byte changed, on no branch"
cp -r "$work/published" "$work/other_source"
sed -i "s/^commit=.*/commit=$other_commit/" "$work/other_source/BUILDINFO"
resum "$work/other_source" BUILDINFO
options=(--any-commit)
verify other_source "$work/other_source" 1 "differs: KX5.EXE"
options=()
grep -q "differs: $installer" "$work/other_source.log" || fail "other_source: the installer is not named"
grep -q "^commit $other_commit is on no branch or tag" "$work/other_source.log" ||
  fail "other_source: not said that no branch holds the commit"

echo "--- a BUILDINFO no rebuild can come from"
# NAME@how the copy of the release is spoilt (run in it)@the start of the
# reason given. A reason is short, and shows control bytes as ^X.
esc=$'\e'
while IFS=@ read -r name spoil reason; do
  cp -r "$work/published" "$work/$name"
  (cd "$work/$name" && eval "$spoil")
  status=0
  "$root/scripts/verify_release.sh" "$work/$name" "$origin" >"$work/$name.log" 2>&1 || status=$?
  if [[ $status != 2 ]] || ! grep -qF -- "$reason" "$work/$name.log"; then
    fail "$name: expected status 2 and '$reason', got $status: $(head -c 2000 "$work/$name.log" | cat -v)"
  fi
  (($(wc -c <"$work/$name.log") < 2000)) || fail "$name: the reason is $(wc -c <"$work/$name.log") bytes long"
  ! grep -q "$esc" "$work/$name.log" || fail "$name: a control byte reached the terminal"
  ok "$name: refused, '$reason'"
done <<'CASES'
unknown_commit@sed -i 's/^commit=.*/commit=0123456789abcdef0123456789abcdef01234567/' BUILDINFO@is not in
commit_on_no_branch@sed -i "s/^commit=.*/commit=$other_commit/" BUILDINFO@is on no branch or tag of
uncommitted_source@sed -i 's/^source_tree=.*/source_tree=modified/' BUILDINFO@changes not committed
host_with_a_command@sed -i 's/^home_page_host=.*/home_page_host=korvana.test;touch${IFS}x/' BUILDINFO@home_page_host is not valid
source_url_with_a_command@sed -i 's|^source_url=.*|source_url=https://x.test/$(touch${IFS}x)|' BUILDINFO@source_url is not valid
notes_record_no_sum@sed -i 's/^release_notes_sha256=.*/release_notes_sha256=notes/' BUILDINFO@release_notes_sha256 is not valid: 'notes'
host_with_escapes@sed -i "s/^home_page_host=.*/home_page_host=x${esc}[2Jy/" BUILDINFO@home_page_host is not valid: 'x^[[2Jy'
maintainer_with_escapes@sed -i "s/^debian_maintainer=.*/debian_maintainer=Korvana${esc}[2J/" BUILDINFO@debian_maintainer is not valid: 'Korvana^[[2J'
texts_outside_the_source@sed -i 's|^watchwords_source=.*|watchwords_source=src/../../etc/passwd|' BUILDINFO@leaves the source
no_name@echo =x >>BUILDINFO@is not a name=value line: '=x'
a_name_twice@echo year=2006 >>BUILDINFO@names 'year' twice
a_huge_line@head -c 20000000 /dev/zero | tr '\0' x >>BUILDINFO@bytes long: not a release's
a_long_line@printf 'x%.0s' {1..5000} >>BUILDINFO@is not a name=value line: 'xxxx
CASES
mkdir "$work/release"$'\e[2J'
status=0
"$root/scripts/verify_release.sh" "$work/release"$'\e[2J' "$origin" >"$work/escapes.log" 2>&1 || status=$?
if [[ $status != 2 ]] || ! grep -qxF "verify_release: '$work/release^[[2J' has no BUILDINFO" "$work/escapes.log"; then
  fail "escapes: expected status 2 and the folder shown with ^[, got $status: $(cat -v "$work/escapes.log")"
fi
ok "escapes: a folder's name with control bytes shown as ^X"
rm "$work/in_part/KX5.EXE"
status=0
"$root/scripts/verify_release.sh" "$work/in_part" "$origin" >"$work/no_signature.log" 2>&1 || status=$?
if [[ $status != 2 ]] || ! grep -qF "neither KX5.EXE.sig nor a signed KX5.EXE" "$work/no_signature.log"; then
  fail "no_signature: expected status 2, got $status: $(cat "$work/no_signature.log")"
fi
ok "no_signature: refused, no signature of the program to attach"
echo "verification as expected"
