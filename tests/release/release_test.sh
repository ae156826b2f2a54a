#!/usr/bin/env bash
# Tests scripts/release.sh: it refuses the development placeholder for the
# web host and a host that is no host (before it builds anything, and
# without running any of it), and a release folder that is not its to
# replace (before anything else, with its reason); with an explicit test
# host, given in mixed case with a trailing dot, and a throwaway
# self-signed certificate, made here and removed afterwards, it leaves in
# a folder whose name holds $, " and \ the program and its installer
# signed, their signatures apart, BUILDINFO, winget manifests that fit the
# release, and SHA256SUMS that match every file, signed with a throwaway
# OpenPGP release key (a signing certificate or OpenPGP key that is not
# the publisher's is refused before anything is built); texts put back with an
# older time at the same path are those of the next release's program and
# page; a release folder swapped for a link while the release is built gets
# nothing; a release that cannot be signed as asked leaves the previous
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

echo "--- the publisher's certificate and release key, and someone else's"
# certificate NAME SUBJECT: a throwaway code-signing certificate and key.
certificate() {
  openssl req -x509 -newkey rsa:2048 -sha256 -days 2 -subj "$2" \
    -addext "extendedKeyUsage=codeSigning" -addext "keyUsage=digitalSignature" \
    -keyout "$work/keys/$1.key" -out "$work/keys/$1.pem" -passout pass:throwaway 2>/dev/null
}
# shellcheck source=../openpgp_key.sh
source "$root/tests/openpgp_key.sh"
# openpgp_key NAME: a throwaway OpenPGP key, its secret and public halves.
openpgp_key() {
  throwaway_openpgp_key "Korvana $1 key" "$work/keys/$1.secret.asc" "$work/keys/$1.asc"
}
certificate publisher "/CN=Korvana test signing"
certificate stranger "/CN=Alice Publisher"
openpgp_key release
openpgp_key stranger
echo throwaway >"$work/keys/password"
export KX_PUBLISHER_CERTIFICATE=$work/keys/publisher.pem KX_OPENPGP_PUBLIC_KEY=$work/keys/release.asc
# not_the_publishers CASE REASON SETTING...: refused with REASON, nothing built.
not_the_publishers() {
  local name=$1 reason=$2
  shift 2
  if env KX_HOME_PAGE_HOST=korvana.test KX_DIST_DIR="$work/$name" KX_BUILD_DIR="$work/unused_build" \
    KX_WATCHWORDS_TOOL="$tool" KX_SIGNING_PASSWORD_FILE="$work/keys/password" "$@" \
    "$root/scripts/release.sh" >"$work/$name.log" 2>&1; then
    fail "$name: a release was made"
  fi
  grep -qF -- "$reason" "$work/$name.log" || fail "$name: not refused with '$reason': $(cat "$work/$name.log")"
  [[ ! -e $work/unused_build && ! -e $work/$name ]] || fail "$name: something was built"
  echo "ok     $name: refused, '$reason'"
}
not_the_publishers a_strangers_certificate "the certificate given is not the publisher's" \
  KX_SIGNING_CERTIFICATE="$work/keys/stranger.pem" KX_SIGNING_KEY="$work/keys/stranger.key"
not_the_publishers a_strangers_openpgp_key "KX_OPENPGP_KEY is not the release key" \
  KX_OPENPGP_KEY="$work/keys/stranger.secret.asc"
not_the_publishers a_public_key_to_sign_with "KX_OPENPGP_KEY cannot sign" \
  KX_OPENPGP_KEY="$work/keys/release.asc"
# The page's and the manual pages' settings, checked before the build too.
not_the_publishers a_contact_with_markup "KX_CONTACT is no e-mail address" \
  KX_CONTACT='<b>chyby</b>@korvana.test'
not_the_publishers winget_published_as_yes "KX_WINGET_PUBLISHED is 1 (the manifests were published) or 0" \
  KX_WINGET_PUBLISHED=yes

echo "--- a signed release for a test host"
KX_HOME_PAGE_HOST=Korvana.TEST. KX_DIST_DIR="$dist" KX_BUILD_DIR="$work/build" \
  KX_WATCHWORDS_TOOL="$tool" KX_SIGNING_CERTIFICATE="$work/keys/publisher.pem" \
  KX_SIGNING_KEY="$work/keys/publisher.key" KX_SIGNING_PASSWORD_FILE="$work/keys/password" \
  KX_OPENPGP_KEY="$work/keys/release.secret.asc" KX_CONTACT=chyby@korvana-test.cz KX_WINGET_PUBLISHED=1 \
  "$root/scripts/release.sh"

cd "$dist"
for file in KX5.EXE Korvana-2005-instalace.exe KX5.map SHA256SUMS SHA256SUMS.asc BUILDINFO KX5.EXE.sig \
  Korvana-2005-instalace.exe.sig; do
  [[ -s $file ]] || fail "dist/ has no $file"
done
sha256sum -c SHA256SUMS || fail "SHA256SUMS does not match"
[[ $(find . -type f ! -path ./SHA256SUMS ! -path ./SHA256SUMS.asc | wc -l) == $(wc -l <SHA256SUMS) ]] ||
  fail "SHA256SUMS does not list every file"
"$root/scripts/openpgp.sh" keyring "$work/keys/release.gpg"
gpgv --homedir "$work/keys" --keyring "$work/keys/release.gpg" SHA256SUMS.asc SHA256SUMS >"$work/gpgv.log" 2>&1 ||
  fail "SHA256SUMS.asc is not the release key's signature of SHA256SUMS: $(cat "$work/gpgv.log")"
echo "ok     SHA256SUMS is signed with the release key"
for file in KX5.EXE Korvana-2005-instalace.exe; do
  osslsigncode verify -CAfile "$work/keys/publisher.pem" -in "$file" >"$work/verify.log" 2>&1 ||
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
  watchwords_source=src/watchwords/watchwords.dat signed=yes sums_signed=yes \
  contact=chyby@korvana-test.cz winget_published=yes \
  "debian_maintainer=Korvana maintainer address not given <nobody@address-not-given.invalid>"; do
  grep -qxF "$line" BUILDINFO || fail "BUILDINFO has no line $line: $(cat BUILDINFO)"
done
# Where to report a fault and the published winget manifests: in
# release.txt, on the page, and the address in both manual pages of the
# package, with its minus sign kept.
for line in contact=chyby@korvana-test.cz winget_published=yes; do
  grep -qxF "$line" release.txt || fail "release.txt has no line $line"
done
grep -qF '<a class="hlaseni" href="mailto:chyby@korvana-test.cz">chyby@korvana-test.cz</a>' site/tavra.htm ||
  fail "the page does not give the contact"
grep -qF 'id="winget"' site/tavra.htm || fail "the page does not offer winget, though its manifests were published"
for page in ./usr/share/man/man1/kx5.1.gz ./usr/share/man/cs/man1/kx5.1.gz; do
  dpkg-deb --fsys-tarfile korvana-2005_*.deb | tar -xO "$page" | gzip -dc | grep -qxF '.IR chyby@korvana\-test.cz .' ||
    fail "the package's $page does not give the contact"
done
echo "ok     the contact in release.txt, BUILDINFO, the page and both manual pages; winget offered"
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
# The portable edition: the signed program as released, the sample diary as
# the installer puts it down, a how-to for Notepad and the licence, in that
# order, with the release's time; named for the page.
zip=Korvana-2005-prenosna.zip
[[ -s $zip ]] || fail "dist/ has no $zip"
python3 - "$zip" "$root" "$(git -C "$root" log -1 --format=%ct)" <<'PY' || fail "$zip is not as it should be"
import datetime, sys, zipfile
path, root, epoch = sys.argv[1], sys.argv[2], int(sys.argv[3])
archive = zipfile.ZipFile(path)
assert archive.testzip() is None
names = [info.filename for info in archive.infolist()]
assert names == ["KX5.EXE", "DIAR.TXT", "CTIMNE.TXT", "LICENSE"], names
when = datetime.datetime.fromtimestamp(epoch, datetime.timezone.utc).timetuple()[:6]
for info in archive.infolist():
    assert info.date_time == (when[:5] + (when[5] // 2 * 2,)), (info.filename, info.date_time, when)
    assert info.external_attr >> 16 == 0o100644 and not info.extra, info.filename
assert archive.read("KX5.EXE") == open("KX5.EXE", "rb").read(), "not the released, signed program"
assert archive.read("DIAR.TXT") == open(f"{root}/installer/DIAR.TXT", "rb").read()
readme = archive.read("CTIMNE.TXT")
assert readme.startswith(b"\xef\xbb\xbf") and b"\n" not in readme.replace(b"\r\n", b""), "no BOM or CRLF"
text = readme[3:].decode("utf-8")
assert "Korvana 2005" in text and "KX5.EXE" in text and "http://korvana.test/tavra.htm" in text, text
assert "@" not in text
PY
for line in "portable=$zip" "portable_size=$(stat -c %s "$zip")" "portable_sha256=$(sha256sum "$zip" | cut -d' ' -f1)"; do
  grep -qxF "$line" release.txt || fail "release.txt has no line $line"
done
grep -Eq "^portable_zip=python3 [0-9.]+ zlib [0-9.]+ " BUILDINFO || fail "BUILDINFO names no zlib version"
echo "ok     the portable ZIP: its files in order, with fixed times; in release.txt and BUILDINFO"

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

echo "--- KX_DIST_DIR swapped for a link while the release is built: nothing is put there"
# The watchwords tool that the release runs once the build is done (for the
# page's texts) swaps the folder first: the previous release aside, a link
# to a folder of someone else's in its place.
sums() { (cd "$1" && find . -type f -printf '%P\0' | sort -z | xargs -0 sha256sum); }
cp -r "$dist" "$work/swapped"
mkdir -p "$work/someone_else"
echo "someone else's program" >"$work/someone_else/KX5.EXE"
sums "$work/swapped" >"$work/swapped.sums"
cat >"$work/swapping_tool" <<TOOL
#!/usr/bin/env bash
if [[ \$1 == json && ! -L '$work/swapped' ]]; then
  mv '$work/swapped' '$work/swapped.aside' && ln -s '$work/someone_else' '$work/swapped'
fi
exec '$texts_tool' "\$@"
TOOL
chmod +x "$work/swapping_tool"
if KX_HOME_PAGE_HOST=korvana.test KX_DIST_DIR="$work/swapped" KX_BUILD_DIR="$work/build" \
  KX_WATCHWORDS_TOOL="$work/swapping_tool" "$root/scripts/release.sh" >"$work/swapped.log" 2>&1; then
  fail "a release was put where a link took the release folder's place"
fi
[[ -L $work/swapped ]] || fail "swapped: the watchwords tool did not swap the folder"
grep -qF "is no longer the folder it was when the build began" "$work/swapped.log" ||
  fail "swapped: no reason given: $(tail -n 5 "$work/swapped.log")"
[[ $(ls -A "$work/someone_else") == KX5.EXE ]] || fail "swapped: the link's folder was written to"
sums "$work/swapped.aside" | cmp -s - "$work/swapped.sums" || fail "swapped: the previous release changed"
echo "ok     swapped: refused, the link's folder and the previous release as they were"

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
