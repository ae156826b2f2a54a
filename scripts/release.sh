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
#   KX_MAINTAINER              the Debian package's maintainer, "Name <address>"
#                              (default: none given; scripts/debian_package.sh)
#   KX_SIGNING_PKCS12          a PKCS#12 file with the key and its certificates,
#   or KX_SIGNING_CERTIFICATE  the certificates (PEM or DER)
#   with KX_SIGNING_KEY        and the key (PEM or DER)
#   KX_SIGNING_PASSWORD_FILE   a file holding the key's password, if it has one
#   KX_SIGNING_TIMESTAMP_URL   a time-stamping server to countersign with
#   KX_DIST_DIR                where the release goes (default dist/): a
#                              folder that is missing, empty or a previous
#                              release, which it replaces; never /, one that
#                              is, holds or lies in the build folder, holds
#                              the source, or lies in a folder of the source
#                              (other than one git ignores, such as build/)
#   KX_BUILD_DIR               the build folders (default build/release); each
#                              release configures them afresh, so that only
#                              its own settings count
#   KX_JOBS                    how many jobs build at once (default: the cores)
#   KX_WATCHWORDS_TOOL         a natively built watchwords_tool to use instead
#                              of building one
#   SOURCE_DATE_EPOCH          the release's time (default: the commit's)
#   KX_ATTACH_SIGNATURES       a folder of published signatures (FILE.sig) to
#                              attach instead of signing (verify_release.sh);
#                              both the program's and the installer's must be
#                              there
#   KX_RELEASE_NOTES           a UTF-8 file of what the edition brings, one point
#                              a line, for the web page (optional)
#   KX_SOURCE_URL              the http(s) address of the source, for the web
#                              page (optional)
#
# The release is made in a folder of its own in the build folder and takes
# the place of KX_DIST_DIR's contents only once it is whole: a failed
# release leaves KX_DIST_DIR as it was.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd -P)
# shellcheck source=quote.sh
source "$root/scripts/quote.sh"
jobs=${KX_JOBS:-$(nproc)}

fail() {
  echo "release: $*" >&2
  exit 1
}

# The folders as they physically are, so that no link or ".." hides what a
# path names; a part that does not exist yet is taken as written.
dist=$(realpath -m -- "${KX_DIST_DIR:-$root/dist}")
build=$(realpath -m -- "${KX_BUILD_DIR:-$root/build/release}")
within() { [[ $1 == "$2" || $1 == "$2"/* ]]; } # within PATH FOLDER: PATH is FOLDER or in it
# Where the release may go: checked before anything is built, as what it
# replaces is gone afterwards.
check_dist_place() {
  local named
  named="KX_DIST_DIR $(quote "$dist")"
  [[ $dist != / ]] || fail "$named is the root folder"
  ! within "$root" "$dist" || fail "$named holds the source $(quote "$root")"
  ! within "$build" "$dist" || fail "$named holds the build folder $(quote "$build")"
  ! within "$dist" "$build" || fail "$named lies in the build folder $(quote "$build")"
  # In the source, a folder of the release's own: at its top (dist/, the
  # default, or dist-2006/, say) or where git ignores it (build/…), never
  # among the source's own folders.
  if within "$dist" "$root" && [[ ${dist%/*} != "$root" ]]; then
    if [[ $(git -C "$root" rev-parse --show-toplevel 2>/dev/null) == "$root" ]]; then
      git -C "$root" check-ignore -q -- "$dist/" ||
        fail "$named lies in a folder of the source; give one at its top or outside it"
    else
      within "$dist" "$root/build" ||
        fail "$named lies in a folder of the source; give one at its top or outside it"
    fi
  fi
}
# What may be replaced: nothing, an empty folder, or a previous release,
# which holds BUILDINFO and no file but those its SHA256SUMS lists.
check_dist_contents() {
  local named line entry kind name
  named="KX_DIST_DIR $(quote "$dist")"
  [[ -e $dist || -L $dist ]] || return 0
  [[ -d $dist ]] || fail "$named is not a folder"
  [[ -n $(find "$dist" -mindepth 1 -print -quit) ]] || return 0
  [[ -f $dist/BUILDINFO && -f $dist/SHA256SUMS ]] ||
    fail "$named is not empty and no release (it has no BUILDINFO and SHA256SUMS):" \
      "a release replaces only an empty folder or a previous release"
  declare -A listed=()
  while IFS= read -r line; do
    if [[ $line =~ ^[0-9a-f]{64}\ [\ *](.+)$ ]]; then listed[${BASH_REMATCH[1]}]=1; fi
  done <"$dist/SHA256SUMS"
  while IFS= read -r -d '' entry; do
    kind=${entry%% *} name=${entry#* }
    [[ $kind == d ]] && continue
    [[ $kind == f && ($name == SHA256SUMS || -n ${listed[$name]+set}) ]] ||
      fail "$named holds $(quote "$name"), which is no file of the release there:" \
        "a release replaces only an empty folder or a previous release"
  done < <(find "$dist" -mindepth 1 -printf '%y %P\0')
}
check_dist_place
check_dist_contents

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
    [[ -z $file || -f $file ]] || fail "no signing file at $(quote "$file")"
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

# The edition's settings are this command's only: each build folder is
# configured afresh (--fresh: a new cache, while what is built stays for
# the build to reuse), so that nothing of an earlier release's settings
# remains; what is not given takes the project's default.
edition=()
for setting in KX_CONTENT_YEAR KX_WATCHWORDS_FILE KX_FILE_VERSION KX_PRODUCT_VERSION; do
  if [[ -n ${!setting:-} ]]; then edition+=("-D$setting=${!setting}"); fi
done

tool=${KX_WATCHWORDS_TOOL:-}
if [[ -z $tool ]]; then
  cmake --fresh -S "$root" -B "$build/native" -G Ninja -DCMAKE_BUILD_TYPE=Release "${edition[@]}"
  cmake --build "$build/native" -j "$jobs" --target watchwords_tool
  tool=$build/native/tools/watchwords_tool
fi

cmake --fresh -S "$root" -B "$build/win32" -G Ninja -DCMAKE_BUILD_TYPE=MinSizeRel \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake" -DKX_WATCHWORDS_TOOL="$tool" \
  -DKX_HOME_PAGE_HOST="$host" "${edition[@]}"
# The edition as the build describes it: KEY=VALUE lines, read as data.
while IFS= read -r line; do
  [[ $line =~ ^(KX_EDITION_[A-Z0-9_]+)=(.*)$ ]] || fail "edition.env: unexpected line $(quote "$line")"
  printf -v "${BASH_REMATCH[1]}" '%s' "${BASH_REMATCH[2]}"
done <"$build/win32/edition.env"
[[ $KX_EDITION_HOME_PAGE_HOST == "$host" ]] || fail "the build did not take the host $host"
stem=${KX_EDITION_EXE%.EXE}
installer="Korvana-$KX_EDITION_YEAR-instalace.exe"

# Published signatures to attach: both must be there, or the release would
# come out unsigned.
if [[ -n ${KX_ATTACH_SIGNATURES:-} ]]; then
  signatures=$(realpath -m -- "$KX_ATTACH_SIGNATURES")
  [[ -d $signatures ]] || fail "KX_ATTACH_SIGNATURES $(quote "$signatures") is not a folder"
  for file in "$KX_EDITION_EXE" "$installer"; do
    [[ -f $signatures/$file.sig && -s $signatures/$file.sig ]] ||
      fail "KX_ATTACH_SIGNATURES $(quote "$signatures") has no signature $file.sig to attach"
  done
fi

# The texts are embedded anew each time, from the file as it is now (a file
# put back with an older time would not look changed to the build).
rm -f -- "$build/win32/generated/${stem}_watchwords.cc"
cmake --build "$build/win32" -j "$jobs" --target windows_edition

# The texts the page shows are the very bytes the program embedded, taken
# back from the source the build made of them (cmake/embed_block.cmake);
# BUILDINFO names the file they came from, which must still hold them.
work=$(mktemp -d "$build/release.XXXXXX")
trap 'rm -rf -- "$work"' EXIT
texts=$work/texts.dat
python3 - "$build/win32/generated/${stem}_watchwords.cc" "$texts" <<'EMBEDDED' ||
import re, sys
source = open(sys.argv[1], "rb").read()
array = re.search(rb"^alignas\(4\) const unsigned char \w+\[([0-9]+)\] = \{\n(.*?)^\};$",
                  source, re.M | re.S)
data = bytes(int(byte, 16) for byte in re.findall(rb"0x([0-9a-f]{2}),", array.group(2)))
if len(data) != int(array.group(1)):
    sys.exit(f"{len(data)} bytes where {int(array.group(1))} were embedded")
open(sys.argv[2], "wb").write(data)
EMBEDDED
  fail "the texts embedded in $KX_EDITION_EXE cannot be read back from the build"
texts_file=$(cat "$build/win32/edition_watchwords.path")
cmp -s -- "$texts" "$texts_file" ||
  fail "the texts file $(quote "$texts_file") changed while $KX_EDITION_EXE was built; make the release again"

sign() {
  local file=$1 description=$2
  rm -f -- "$file.signed" "$file.sig"
  if [[ -n ${KX_ATTACH_SIGNATURES:-} ]]; then
    "$root/scripts/attach_signature.sh" "$signatures/${file##*/}.sig" "$file"
  elif ((${#signing[@]})); then
    osslsigncode sign "${signing[@]}" -h sha256 -n "$description" -in "$file" -out "$file.signed"
    mv -- "$file.signed" "$file"
  else
    return 0
  fi
  osslsigncode extract-signature -in "$file" -out "$file.sig" >/dev/null
}

# The release is made here, and moved to KX_DIST_DIR once it is whole.
release_dist=$dist
dist=$work/dist
mkdir -- "$dist"
cp -- "$build/win32/$KX_EDITION_EXE" "$build/win32/$stem.map" "$dist/"
# The program is signed before it goes into the installer, so that the
# installed copy is signed too.
sign "$dist/$KX_EDITION_EXE" "Korvana $KX_EDITION_YEAR"
"$root/installer/make_installer.sh" "$dist/$KX_EDITION_EXE" "$KX_EDITION_EXE" "$KX_EDITION_YEAR" \
  "$KX_EDITION_FILE_VERSION" "$KX_EDITION_PRODUCT_VERSION" "$host" "$dist/$installer"
sign "$dist/$installer" "Instalace programu Korvana $KX_EDITION_YEAR"
"$root/scripts/winget_manifests.sh" "$dist" "$KX_EDITION_YEAR" "$KX_EDITION_FILE_VERSION" "$host"
# The console edition as a Debian package, for the same edition and host.
KX_HOME_PAGE_HOST=$host "$root/scripts/debian_package.sh" "$build/debian" "$dist" >/dev/null
# Every file of the release, in an order that no locale changes.
write_sums() {
  local sums
  sums=$(cd "$dist" && find . -type f ! -path ./SHA256SUMS -printf '%P\n' | LC_ALL=C sort |
    xargs -d '\n' sha256sum)
  printf '%s\n' "$sums" >"$dist/SHA256SUMS"
}
# Beside the release, what the web page is made of; BUILDINFO records the
# page's settings from it. Then the page itself, which takes the installer's
# sum from SHA256SUMS; then the sums of all.
KX_RELEASE_NOTES=${KX_RELEASE_NOTES:-} KX_SOURCE_URL=${KX_SOURCE_URL:-} \
  "$root/scripts/release_metadata.sh" "$dist" "$tool" "$texts" "$KX_EDITION_YEAR" \
  "$KX_EDITION_EXE" "$installer" "$KX_EDITION_FILE_VERSION" "$KX_EDITION_PRODUCT_VERSION" "$host"
"$root/scripts/buildinfo.sh" "$build/win32/edition.env" "$dist" >"$dist/BUILDINFO"
write_sums
"$root/scripts/site.sh" "$dist/site" "$dist"
write_sums

# The whole release in KX_DIST_DIR's place; what is there is checked again,
# as the build took a while.
made=$dist
dist=$release_dist
check_dist_contents
if [[ -d $dist ]]; then
  find "$dist" -mindepth 1 -delete
else
  mkdir -p -- "$dist"
fi
find "$made" -mindepth 1 -maxdepth 1 -exec mv -t "$dist" -- {} +

echo "release of Korvana $KX_EDITION_YEAR for http://$host/ in $(quote "$dist"):"
ls -l -- "$dist"
if ((${#signing[@]} == 0)) && [[ -z ${KX_ATTACH_SIGNATURES:-} ]]; then
  echo "(not signed: no certificate given)"
fi
