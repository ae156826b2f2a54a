#!/usr/bin/env bash
# Builds a release of the configured edition into dist/: the program, its
# installer, the program's map file (for looking up the addresses of a
# failure report), SHA256SUMS, BUILDINFO (what it was built from and with),
# the winget manifests, the release's metadata and texts for the web page,
# and the page itself in dist/site/ (scripts/site.sh); with a certificate
# given, the program and the installer are signed with Authenticode
# (osslsigncode), and their signatures are also written apart (FILE.sig),
# for scripts/verify_release.sh. The same commit and settings give the same
# bytes, wherever and whenever they are built.
#
# Settings, from the environment:
#   KX_HOME_PAGE_HOST          the host of the program's web page; required,
#                              and never the development placeholder (the rule:
#                              cmake/home_page_host.cmake)
#   KX_CONTENT_YEAR, KX_WATCHWORDS_FILE, KX_FILE_VERSION, KX_PRODUCT_VERSION
#                              the edition, as for cmake (default: 2005)
#   KX_SIGNING_PKCS12          a PKCS#12 file with the key and its certificates,
#   or KX_SIGNING_CERTIFICATE  the certificates (PEM or DER)
#   with KX_SIGNING_KEY        and the key (PEM or DER)
#   KX_SIGNING_PASSWORD_FILE   a file holding the key's password, if it has one
#   KX_SIGNING_TIMESTAMP_URL   a time-stamping server to countersign with
#   KX_DIST_DIR                where the release goes (default dist/)
#   KX_BUILD_DIR               the build folders (default build/release)
#   KX_WATCHWORDS_TOOL         a natively built watchwords_tool to use instead
#                              of building one
#   SOURCE_DATE_EPOCH          the release's time (default: the commit's)
#   KX_ATTACH_SIGNATURES       a folder of published signatures (FILE.sig) to
#                              attach instead of signing (verify_release.sh)
#   KX_RELEASE_NOTES           a UTF-8 file of what the edition brings, one point
#                              a line, for the web page (optional)
#   KX_SOURCE_URL              the http(s) address of the source, for the web
#                              page (optional)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dist=${KX_DIST_DIR:-$root/dist}
build=${KX_BUILD_DIR:-$root/build/release}
jobs=$(nproc)

fail() {
  echo "release: $*" >&2
  exit 1
}

# The release's one time stamp; nothing else reads the clock.
SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git -C "$root" log -1 --format=%ct 2>/dev/null || true)}
[[ $SOURCE_DATE_EPOCH =~ ^[0-9]+$ ]] ||
  fail "SOURCE_DATE_EPOCH must be a time in seconds, or the source a git clone whose commit has one"
export SOURCE_DATE_EPOCH
# The compilers' flags are the project's alone: flags from the environment
# would make other bytes than the same commit gives anyone else.
unset CFLAGS CXXFLAGS CPPFLAGS LDFLAGS RCFLAGS

# The host is checked by the build's own rule, the development placeholder
# refused, and taken as the build will hold it (in lower case).
command -v cmake >/dev/null || "$root/scripts/install_native_tools.sh"
host=$(cmake "-DKX_HOME_PAGE_HOST=${KX_HOME_PAGE_HOST:-}" -DKX_RELEASE=ON \
  -P "$root/cmake/home_page_host.cmake") || fail "no release without a sound web host"

signing=()
if [[ -n ${KX_SIGNING_PKCS12:-} ]]; then
  signing=(-pkcs12 "$KX_SIGNING_PKCS12")
elif [[ -n ${KX_SIGNING_CERTIFICATE:-} || -n ${KX_SIGNING_KEY:-} ]]; then
  [[ -n ${KX_SIGNING_CERTIFICATE:-} && -n ${KX_SIGNING_KEY:-} ]] ||
    fail "KX_SIGNING_CERTIFICATE and KX_SIGNING_KEY go together"
  signing=(-certs "$KX_SIGNING_CERTIFICATE" -key "$KX_SIGNING_KEY")
fi
if ((${#signing[@]})); then
  for file in "${KX_SIGNING_PKCS12:-}" "${KX_SIGNING_CERTIFICATE:-}" "${KX_SIGNING_KEY:-}" \
    "${KX_SIGNING_PASSWORD_FILE:-}"; do
    [[ -z $file || -f $file ]] || fail "no signing file at $file"
  done
  if [[ -n ${KX_SIGNING_PASSWORD_FILE:-} ]]; then
    signing+=(-readpass "$KX_SIGNING_PASSWORD_FILE")
  fi
  if [[ -n ${KX_SIGNING_TIMESTAMP_URL:-} ]]; then
    signing+=(-ts "$KX_SIGNING_TIMESTAMP_URL")
  fi
fi

"$root/scripts/install_native_tools.sh"
"$root/scripts/install_windows_tools.sh"

edition=()
for setting in KX_CONTENT_YEAR KX_WATCHWORDS_FILE KX_FILE_VERSION KX_PRODUCT_VERSION; do
  if [[ -n ${!setting:-} ]]; then edition+=("-D$setting=${!setting}"); fi
done

tool=${KX_WATCHWORDS_TOOL:-}
if [[ -z $tool ]]; then
  cmake -S "$root" -B "$build/native" -G Ninja -DCMAKE_BUILD_TYPE=Release "${edition[@]}"
  cmake --build "$build/native" -j "$jobs" --target watchwords_tool
  tool=$build/native/tools/watchwords_tool
fi

cmake -S "$root" -B "$build/win32" -G Ninja -DCMAKE_BUILD_TYPE=MinSizeRel \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake" -DKX_WATCHWORDS_TOOL="$tool" \
  -DKX_HOME_PAGE_HOST="$host" "${edition[@]}"
cmake --build "$build/win32" -j "$jobs" --target windows_edition
# The edition as the build describes it: KEY=VALUE lines, read as data.
while IFS= read -r line; do
  [[ $line =~ ^(KX_EDITION_[A-Z0-9_]+)=(.*)$ ]] || fail "edition.env: unexpected line '$line'"
  printf -v "${BASH_REMATCH[1]}" '%s' "${BASH_REMATCH[2]}"
done <"$build/win32/edition.env"
[[ $KX_EDITION_HOME_PAGE_HOST == "$host" ]] || fail "the build did not take the host $host"
stem=${KX_EDITION_EXE%.EXE}
installer="Korvana-$KX_EDITION_YEAR-instalace.exe"

sign() {
  local file=$1 description=$2
  rm -f "$file.signed" "$file.sig"
  if [[ -n ${KX_ATTACH_SIGNATURES:-} ]]; then
    "$root/scripts/attach_signature.sh" "$KX_ATTACH_SIGNATURES/${file##*/}.sig" "$file" || return 0
  elif ((${#signing[@]})); then
    osslsigncode sign "${signing[@]}" -h sha256 -n "$description" -in "$file" -out "$file.signed"
    mv "$file.signed" "$file"
  else
    return 0
  fi
  osslsigncode extract-signature -in "$file" -out "$file.sig" >/dev/null
}

rm -rf "$dist"
mkdir -p "$dist"
cp "$build/win32/$KX_EDITION_EXE" "$build/win32/$stem.map" "$dist/"
# The program is signed before it goes into the installer, so that the
# installed copy is signed too.
sign "$dist/$KX_EDITION_EXE" "Korvana $KX_EDITION_YEAR"
"$root/installer/make_installer.sh" "$dist/$KX_EDITION_EXE" "$KX_EDITION_EXE" "$KX_EDITION_YEAR" \
  "$KX_EDITION_FILE_VERSION" "$KX_EDITION_PRODUCT_VERSION" "$host" "$dist/$installer"
sign "$dist/$installer" "Instalace programu Korvana $KX_EDITION_YEAR"
"$root/scripts/winget_manifests.sh" "$dist" "$KX_EDITION_YEAR" "$KX_EDITION_FILE_VERSION" "$host"
"$root/scripts/buildinfo.sh" "$build/win32/edition.env" "$dist" >"$dist/BUILDINFO"
# Every file of the release, in an order that no locale changes.
write_sums() {
  local sums
  sums=$(cd "$dist" && find . -type f ! -path ./SHA256SUMS -printf '%P\n' | LC_ALL=C sort |
    xargs -d '\n' sha256sum)
  printf '%s\n' "$sums" >"$dist/SHA256SUMS"
}
write_sums
# Beside the release, what the web page is made of; then the page itself,
# which takes the installer's sum from SHA256SUMS; then the sums of all.
KX_RELEASE_NOTES=${KX_RELEASE_NOTES:-} KX_SOURCE_URL=${KX_SOURCE_URL:-} \
  "$root/scripts/release_metadata.sh" "$dist" "$tool" \
  "${KX_WATCHWORDS_FILE:-$root/src/watchwords/watchwords.dat}" "$KX_EDITION_YEAR" \
  "$KX_EDITION_EXE" "$installer" "$KX_EDITION_FILE_VERSION" "$KX_EDITION_PRODUCT_VERSION" "$host"
"$root/scripts/site.sh" "$dist/site" "$dist"
write_sums

echo "release of Korvana $KX_EDITION_YEAR for http://$host/ in $dist:"
ls -l "$dist"
if ((${#signing[@]} == 0)) && [[ -z ${KX_ATTACH_SIGNATURES:-} ]]; then
  echo "(not signed: no certificate given)"
fi
