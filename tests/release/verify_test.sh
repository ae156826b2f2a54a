#!/usr/bin/env bash
# Tests scripts/verify_release.sh on a signed release with notes, a source
# address, a contact, its winget manifests published and the Debian
# package's maintainer (which the rebuild must be given from BUILDINFO), all
# from local repositories, with a throwaway publisher's certificate and
# OpenPGP release key made here: the untouched release is reproduced (on
# another day, in another time zone),
# with the tag that holds its commit named; a download of a part of it is
# not, and says what it could not check (status 3), nor is one of the
# portable ZIP in place of the program, whose copy in the ZIP gives the
# program's signature; sums changed after they were signed are refused
# first; a release.txt whose notes were changed is
# not reproduced, nor is a release with one byte of its installer changed
# (a name with control bytes in it shown as ^X), nor one without release.txt
# whose page and sums were changed, nor one whose installer carries a
# signature made for other bytes, a garbled one, or one without its
# signer's certificate; nor a genuine release whose BUILDINFO names a
# commit whose source differs from the released one by one byte, on a
# branch of a remote named with --remote; that commit on a pull request's
# ref, or on a remote's branch that is not named, is refused; a BUILDINFO
# that cannot be rebuilt from is refused, with its values shown short and
# safe.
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
# The same commit as a forge's pull request, fetched as the common refspec
# +refs/pull/*/head:refs/remotes/origin/pr/* does, and as a branch of a
# fork added as a remote.
git -C "$origin" update-ref refs/pull/1/head "$other_commit"
git -C "$origin" update-ref refs/remotes/origin/pr/1 "$other_commit"
git -C "$origin" update-ref refs/remotes/fork/main "$other_commit"

echo "--- a signed release of $commit"
git clone -q "$origin" "$work/source"
git -C "$work/source" checkout -q --detach "$commit"
# The publisher's certificate, valid past the day the check is made.
openssl req -x509 -newkey rsa:2048 -sha256 -days 60 -subj "/CN=Korvana test signing" \
  -addext "extendedKeyUsage=codeSigning" -addext "keyUsage=digitalSignature" \
  -keyout "$work/keys/key.pem" -out "$work/keys/certificate.pem" \
  -passout pass:throwaway 2>/dev/null
echo throwaway >"$work/keys/password"
cp "$work/keys/certificate.pem" "$work/publisher.pem"
export KX_PUBLISHER_CERTIFICATE=$work/publisher.pem
# shellcheck source=../openpgp_key.sh
source "$root/tests/openpgp_key.sh"
# The release key, made for this run; its public half stays.
throwaway_openpgp_key "Korvana test release key" "$work/keys/openpgp.secret.asc" "$work/release-key.asc"
export KX_OPENPGP_PUBLIC_KEY=$work/release-key.asc
key_spaced=$("$root/scripts/openpgp.sh" fingerprint | sed 's/..../& /g; s/ $//')
# Notes as a user writes them (CR LF, blanks after a line, blank lines
# around), which the release takes in as lines of text.
printf '\r\n- Hesla na každý den roku 2005.  \r\nPřipomínky z diáře.\r\n\r\n' >"$work/release-notes.txt"
KX_HOME_PAGE_HOST=korvana.test KX_DIST_DIR="$work/published" KX_BUILD_DIR="$work/build" \
  KX_RELEASE_NOTES="$work/release-notes.txt" KX_SOURCE_URL=https://git.korvana.test/korvana \
  KX_CONTACT=https://git.korvana.test/korvana/chyby KX_WINGET_PUBLISHED=1 \
  KX_MAINTAINER="Jan Novák <jan.novak@korvana.test>" \
  KX_SIGNING_CERTIFICATE="$work/keys/certificate.pem" KX_SIGNING_KEY="$work/keys/key.pem" \
  KX_SIGNING_PASSWORD_FILE="$work/keys/password" KX_OPENPGP_KEY="$work/keys/openpgp.secret.asc" \
  "$work/source/scripts/release.sh" >"$work/release.log" 2>&1 ||
  fail "the signed release failed: $(tail -n 30 "$work/release.log")"
for file in KX5.EXE.sig "$installer.sig" SHA256SUMS.asc; do
  [[ -s $work/published/$file ]] || fail "the signed release has no $file"
done
grep -qx "signed=yes" "$work/published/BUILDINFO" || fail "BUILDINFO does not say it is signed"
grep -qx "sums_signed=yes" "$work/published/BUILDINFO" || fail "BUILDINFO does not say the sums are signed"
grep -qx "notes=Připomínky z diáře." "$work/published/BUILDINFO" || fail "BUILDINFO does not hold the notes"
grep -qx "debian_maintainer=Jan Novák <jan.novak@korvana.test>" "$work/published/BUILDINFO" ||
  fail "BUILDINFO does not name the package's maintainer"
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
# resum DIST FILE: brings DIST/SHA256SUMS up to date with FILE, as anyone
# who changed it would, and leaves out the sums' signature, which only the
# release key makes.
resum() {
  local sums
  sums=$(cd "$1" && grep -v "  $2\$" SHA256SUMS; sha256sum "$2")
  printf '%s\n' "$sums" | LC_ALL=C sort -k2 >"$1/SHA256SUMS"
  rm -f "$1/SHA256SUMS.asc"
}

echo "--- the untouched release, verified 30 days later in another time zone"
verify untouched "$work/published" 0 reproduced env TZ=America/Los_Angeles faketime -f +30d
grep -q "^commit $commit is on refs/tags/released" "$work/untouched.log" ||
  fail "untouched: the tag that holds the commit is not named: $(cat "$work/untouched.log")"
grep -qxF "trusted refs: refs/tags/*, refs/heads/*" "$work/untouched.log" &&
  grep -qxF "SHA256SUMS.asc: a signature of SHA256SUMS by the release key $key_spaced" \
    "$work/untouched.log" || fail "untouched: the trusted refs or the sums' signature not named"

echo "--- a download in part: BUILDINFO, the installer, the program, the page and the sums"
echo "    without release.txt and the sums' signature, an empty KX5.EXE.sig"
mkdir -p "$work/in_part/site"
cp "$work/published"/{BUILDINFO,"$installer",KX5.EXE,SHA256SUMS} "$work/in_part/"
cp "$work/published/site/tavra.htm" "$work/in_part/site/"
: >"$work/in_part/KX5.EXE.sig"
verify in_part "$work/in_part" 3 "not checked: release.txt (not in the download)"
for line in "not checked: "{"KX5.map (not in the download)","KX5.EXE.sig (empty in the download)"} \
  "not checked: SHA256SUMS.asc (not in the download: the sums' signature is not checked)"; do
  grep -qxF "$line" "$work/in_part.log" || fail "in_part: no line '$line': $(cat "$work/in_part.log")"
done
! grep -q "^not checked: site/tavra.htm" "$work/in_part.log" ||
  fail "in_part: the page was not compared, though BUILDINFO holds the notes"

echo "--- sums changed after the release key signed them"
cp -r "$work/published" "$work/changed_sums"
sed -i "1s/^[0-9a-f]/0/" "$work/changed_sums/SHA256SUMS"
! cmp -s "$work/published/SHA256SUMS" "$work/changed_sums/SHA256SUMS" || sed -i "1s/^0/1/" "$work/changed_sums/SHA256SUMS"
verify changed_sums "$work/changed_sums" 1 "not reproduced: SHA256SUMS.asc is not the release key's signature of SHA256SUMS (the key $key_spaced)"

echo "--- a download of the portable edition: BUILDINFO, the installer, the ZIP and release.txt"
echo "    (the program's signature taken from its copy in the ZIP)"
mkdir -p "$work/portable"
cp "$work/published"/{BUILDINFO,"$installer",Korvana-2005-prenosna.zip,release.txt} "$work/portable/"
verify portable "$work/portable" 3 "not checked: KX5.EXE (not in the download)"
for line in "not checked: KX5.EXE.sig (not in the download)" \
  "KX5.EXE: signed by 'Korvana test signing', verified against the publisher"; do
  grep -qF "$line" "$work/portable.log" || fail "portable: no line '$line': $(cat "$work/portable.log")"
done

echo "--- release.txt with its notes changed (and its sum brought up to date)"
cp -r "$work/published" "$work/changed_notes"
sed -i 's/^notes=Připomínky z diáře\.$/notes=Připomínky z diáře a víc./' "$work/changed_notes/release.txt"
! cmp -s "$work/published/release.txt" "$work/changed_notes/release.txt" || fail "the notes did not change"
resum "$work/changed_notes" release.txt
verify changed_notes "$work/changed_notes" 1 "differs: release.txt"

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

echo "--- release.txt left out, BUILDINFO's sum of the notes zeroed, the page and the sums changed"
cp -r "$work/published" "$work/no_release_txt"
(
  cd "$work/no_release_txt"
  rm release.txt SHA256SUMS.asc
  sed -i "s/^release_notes_sha256=.*/release_notes_sha256=$(printf '%064d' 0)/" BUILDINFO
  sed -i -e "s|href=\"$installer\"|href=\"http://elsewhere.test/$installer\"|g" \
    -e 's/ano, Korvana test signing/ano, Official Korvana Signer/g' site/tavra.htm
  sed -i '1s/^\(.\{63\}\)./\1x/' SHA256SUMS
)
for file in site/tavra.htm SHA256SUMS BUILDINFO; do
  ! cmp -s "$work/published/$file" "$work/no_release_txt/$file" || fail "no_release_txt: $file did not change"
done
grep -q "elsewhere.test" "$work/no_release_txt/site/tavra.htm" &&
  grep -q "Official Korvana Signer" "$work/no_release_txt/site/tavra.htm" ||
  fail "no_release_txt: the page's link and signer did not change"
verify no_release_txt "$work/no_release_txt" 1 "differs: site/tavra.htm"
for line in "differs: SHA256SUMS" "differs: BUILDINFO" \
  "BUILDINFO: its notes are not those its release_notes_sha256 records"; do
  grep -qxF "$line" "$work/no_release_txt.log" || fail "no_release_txt: no line '$line'"
done

echo "--- the installer's signature replaced by one made for other bytes"
mkdir -p "$work/misfit"
cp "$work/published"/{BUILDINFO,KX5.EXE} "$work/misfit/"
osslsigncode remove-signature -in "$work/published/$installer" -out "$work/unsigned.exe" >/dev/null
osslsigncode attach-signature -sigin "$work/published/KX5.EXE.sig" -in "$work/unsigned.exe" \
  -out "$work/misfit/$installer" >/dev/null 2>&1 || true
[[ -s $work/misfit/$installer ]] || fail "misfit: the program's signature could not be attached"
verify misfit "$work/misfit" 1 "the signature of $installer is not the publisher's: its signature\
 does not verify against the publisher's certificate: it is garbled, or was made for other bytes"

echo "--- the installer's signature garbled, the program's without its signer's certificate"
mkdir -p "$work/garbled"
cp "$work/published/BUILDINFO" "$work/garbled/"
for file in KX5.EXE "$installer"; do
  cp "$work/published/$file.sig" "$work/garbled/$file.sig"
  rm -f "$work/unsigned.exe"
  osslsigncode remove-signature -in "$work/published/$file" -out "$work/unsigned.exe" >/dev/null
  if [[ $file == KX5.EXE ]]; then
    python3 "$root/tests/release/garble_signature.py" --no-certificates "$work/garbled/$file.sig"
  else
    python3 "$root/tests/release/garble_signature.py" "$work/garbled/$file.sig"
  fi
  osslsigncode attach-signature -sigin "$work/garbled/$file.sig" -in "$work/unsigned.exe" \
    -out "$work/garbled/$file" >/dev/null 2>&1 || true
  [[ -s $work/garbled/$file ]] || fail "garbled: the spoilt signature of $file could not be attached"
  rm "$work/unsigned.exe"
done
verify garbled "$work/garbled" 1 "the signature of $installer is not the publisher's: its signature\
 does not verify against the publisher's certificate: it is garbled, or was made for other bytes"
grep -qxF "the signature of KX5.EXE is not the publisher's: its signature holds no certificate of\
 the signer's issuer and serial number" "$work/garbled.log" ||
  fail "garbled: the program's signature without its certificate is not named: $(cat "$work/garbled.log")"

echo "--- a genuine release whose BUILDINFO names the source with one byte changed"
cp -r "$work/published" "$work/other_source"
sed -i "s/^commit=.*/commit=$other_commit/" "$work/other_source/BUILDINFO"
resum "$work/other_source" BUILDINFO
# Refused, before anything is built, on the pull request's refs and on a
# remote's branch that is not named; rebuilt on the branch of the fork
# named with --remote.
proposed="pr/, pull/, pulls/, pull-requests/, merge-requests/, mr/, changes/, review/, reviews/"
for remote in none origin; do
  options=() trusted="refs/tags/*, refs/heads/*"
  if [[ $remote != none ]]; then
    options=(--remote "$remote") trusted+=", refs/remotes/$remote/* but for $proposed"
  fi
  verify "pull_request_$remote" "$work/other_source" 2 "trusted refs: $trusted"
  grep -qF "is on no branch or tag of '$origin' that is trusted" "$work/pull_request_$remote.err" ||
    fail "pull_request_$remote: not refused as on no trusted ref: $(cat "$work/pull_request_$remote.err")"
done
options=(--remote fork)
verify other_source "$work/other_source" 1 "differs: KX5.EXE"
options=()
grep -q "differs: $installer" "$work/other_source.log" || fail "other_source: the installer is not named"
grep -q "^commit $other_commit is on refs/remotes/fork/main" "$work/other_source.log" ||
  fail "other_source: not said that the fork's branch holds the commit"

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
host_with_a_command@sed -i 's/^home_page_host=.*/home_page_host=korvana.test;touch${IFS}x/' BUILDINFO@BUILDINFO: home_page_host has a value that cannot be right
source_url_with_a_command@sed -i 's|^source_url=.*|source_url=https://x.test/$(touch${IFS}x)|' BUILDINFO@BUILDINFO: source_url has a value that cannot be right
notes_record_no_sum@sed -i 's/^release_notes_sha256=.*/release_notes_sha256=notes/' BUILDINFO@or nothing): 'notes'
host_with_escapes@sed -i "s/^home_page_host=.*/home_page_host=x${esc}[2Jy/" BUILDINFO@: 'x^[[2Jy'
maintainer_with_escapes@sed -i "s/^debian_maintainer=.*/debian_maintainer=Korvana${esc}[2J/" BUILDINFO@BUILDINFO: debian_maintainer has a value that cannot be right
texts_outside_the_source@sed -i 's|^watchwords_source=.*|watchwords_source=src/../../etc/passwd|' BUILDINFO@BUILDINFO: watchwords_source has a value that cannot be right
no_name@echo =x >>BUILDINFO@BUILDINFO: not a name=value line: '=x'
a_name_twice@echo year=2006 >>BUILDINFO@BUILDINFO gives year twice
a_huge_line@head -c 20000000 /dev/zero | tr '\0' x >>BUILDINFO@BUILDINFO is over 64 KiB: not a release's
a_long_line@printf 'x%.0s' {1..5000} >>BUILDINFO@BUILDINFO: not a name=value line: 'xxxx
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
