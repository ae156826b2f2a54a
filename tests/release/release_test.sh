#!/usr/bin/env bash
# Tests scripts/release.sh: it refuses the development placeholder for the
# web host and a host that is no host (before it builds anything, and
# without running any of it), and with an explicit test host, given in
# mixed case with a trailing dot, and a throwaway self-signed
# certificate, made here and removed afterwards, it leaves the program and
# its installer signed, their signatures apart, BUILDINFO, winget manifests
# that fit the release, and SHA256SUMS that match every file.
#
#   release_test.sh WORK [WATCHWORDS_TOOL]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
work=${1:?usage: release_test.sh WORK [WATCHWORDS_TOOL]}
tool=${2:-}

fail() {
  echo "release_test: $*" >&2
  exit 1
}

rm -rf "$work/dist" "$work/keys"
mkdir -p "$work/keys"
work=$(cd "$work" && pwd)
trap 'rm -rf "$work/keys"' EXIT

echo "--- the placeholder host is refused"
if KX_HOME_PAGE_HOST=korvana.example KX_DIST_DIR="$work/dist" "$root/scripts/release.sh" \
  >"$work/refused.log" 2>&1; then
  fail "a release was built for the placeholder host"
fi
grep -q "KX_HOME_PAGE_HOST" "$work/refused.log" || fail "no reason given: $(cat "$work/refused.log")"
[[ ! -e $work/dist ]] || fail "the refused release left $work/dist"
if KX_DIST_DIR="$work/dist" "$root/scripts/release.sh" >"$work/refused.log" 2>&1; then
  fail "a release was built with no host given"
fi

echo "--- a host that is no host is refused, and never run"
rm -f "$work/PWNED"
for host in "\$(touch $work/PWNED)" '`touch '"$work"'/PWNED`' 'www example.cz' 'KORVANA.EXAMPLE' \
  'korvana.example.'; do
  if KX_HOME_PAGE_HOST=$host KX_DIST_DIR="$work/dist" KX_BUILD_DIR="$work/refused_build" \
    "$root/scripts/release.sh" >"$work/refused.log" 2>&1; then
    fail "a release was built for the host [$host]"
  fi
  grep -q "KX_HOME_PAGE_HOST must" "$work/refused.log" ||
    fail "[$host]: no reason given: $(cat "$work/refused.log")"
  for made in "$work/PWNED" "$work/dist" "$work/refused_build"; do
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
KX_HOME_PAGE_HOST=Korvana.TEST. KX_DIST_DIR="$work/dist" KX_BUILD_DIR="$work/build" \
  KX_WATCHWORDS_TOOL="$tool" KX_SIGNING_CERTIFICATE="$work/keys/certificate.pem" \
  KX_SIGNING_KEY="$work/keys/key.pem" KX_SIGNING_PASSWORD_FILE="$work/keys/password" \
  "$root/scripts/release.sh"

cd "$work/dist"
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
  watchwords_source=src/watchwords/watchwords.dat signed=yes; do
  grep -qxF "$line" BUILDINFO || fail "BUILDINFO has no line $line: $(cat BUILDINFO)"
done
for tool in compiler runtime binutils nsis osslsigncode; do
  grep -Eq "^$tool=.*[0-9]" BUILDINFO || fail "BUILDINFO names no version of $tool"
done
echo "ok     BUILDINFO"
python3 "$root/tests/release/winget_test.py" "$work/dist"
echo "release as expected"
