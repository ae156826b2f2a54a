#!/usr/bin/env bash
# Builds a release of the configured edition into dist/: the program, its
# installer, its portable ZIP (the program with the sample diary, to run
# without installing), the program's map file (for looking up the addresses of a
# failure report), SHA256SUMS, BUILDINFO (what it was built from and with),
# the winget manifests, the release's metadata and texts for the web page,
# and the page itself in dist/site/ (the release tool, scripts/release_tool,
# writes these records and the page); with a certificate
# given, the program and the installer are signed with Authenticode
# (osslsigncode), and their signatures are also written apart (FILE.sig),
# for scripts/verify_release.sh; with an OpenPGP key given, SHA256SUMS is
# signed (SHA256SUMS.asc). The same commit and settings give the same
# bytes, wherever and whenever they are built (but for SHA256SUMS.asc: an
# OpenPGP signature differs each time it is made).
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
#   KX_PUBLISHER_CERTIFICATE   the publisher's certificate (PEM), in place of
#                              the project's keys/publisher-certificate.pem:
#                              a release is signed by it (or a certificate it
#                              issued), or not at all, and the page names a
#                              signer only when the signature verifies
#                              against it
#   KX_OPENPGP_KEY             an armoured OpenPGP secret key to sign
#                              SHA256SUMS with (SHA256SUMS.asc); it must be
#                              the release key, whose public half is the
#                              project's keys/openpgp-public-key.asc or
#   KX_OPENPGP_PUBLIC_KEY      this armoured public key
#   KX_OPENPGP_PASSWORD_FILE   a file holding that key's passphrase, if any
#   KX_SUMS_SIGNED             yes: BUILDINFO records that the sums were
#                              signed, though no key is given here (a
#                              rebuild of a release whose SHA256SUMS.asc
#                              was not downloaded; verify_release.sh)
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
#                              there; a SHA256SUMS.asc there is the
#                              release's, put beside its SHA256SUMS as it is
#   KX_RELEASE_NOTES           a UTF-8 file of what the edition brings, one point
#                              a line, for the web page (optional)
#   KX_SOURCE_URL              the http(s) address of the source, for the web
#                              page (optional)
#   KX_CONTACT                 where to report a fault, an e-mail address or
#                              an http(s) address, for the web page and the
#                              manual pages (optional: without it they say
#                              that none is given)
#   KX_WINGET_PUBLISHED        1 once the edition's winget manifests are
#                              published: only then does the page offer
#                              the winget command (default: not)
#
# The release is made in a folder of its own in the build folder and, once
# it is whole, swapped into KX_DIST_DIR's place with one rename (the release
# tool's replace): a failed release leaves KX_DIST_DIR as it was, and one
# whose KX_DIST_DIR was replaced by a link or another folder meanwhile puts
# nothing there.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd -P)
# shellcheck source=quote.sh
source "$root/scripts/quote.sh"
jobs=${KX_JOBS:-$(nproc)}

fail() {
  echo "release: $*" >&2
  exit 1
}

# The release's records, the page and the folders are the release tool's
# (scripts/release_tool); it needs only Python to check the folder.
[[ -x /usr/bin/python3 ]] || "$root/scripts/install_native_tools.sh"
records=(/usr/bin/python3 "$root/scripts/release_tool")
dist=${KX_DIST_DIR:-$root/dist}
build=$(realpath -m -- "${KX_BUILD_DIR:-$root/build/release}")
# Where the release may go, checked before anything is built, and held: the
# folder found here is the one replaced at the end, or none.
hold=$("${records[@]}" check-place release "$dist" "$build") || exit 1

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

signing=() timestamp=()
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
    timestamp=(-ts "$KX_SIGNING_TIMESTAMP_URL")
  fi
fi

"$root/scripts/install_native_tools.sh"
"$root/scripts/install_windows_tools.sh"

# The keys are tried before anything is built: a release is signed by the
# publisher or not at all, and its sums by the release key. A small program
# is signed as the release's files would be, and must come out with a
# signature that verifies against the publisher's certificate; a small file
# is signed with the OpenPGP key, and must verify against the release key.
publisher=$(PYTHONPATH="$root/scripts" /usr/bin/python3 -m release_tool.authenticode fingerprint) ||
  fail "no publisher's certificate to check signatures against"
probe=$(mktemp -d)
trap 'rm -rf -- "$probe"' EXIT
if ((${#signing[@]})); then
  printf 'int main(void) { return 0; }\n' >"$probe/probe.c"
  i686-w64-mingw32-gcc -Os -s -o "$probe/probe.exe" "$probe/probe.c"
  # No time-stamping server is asked for the probe.
  osslsigncode sign "${signing[@]}" -h sha256 -in "$probe/probe.exe" -out "$probe/signed.exe" >"$probe/log" 2>&1 ||
    fail "the signing key and certificate given cannot sign: $(quote "$(tail -n 3 "$probe/log")")"
  signer=$("$root/scripts/signer.sh" "$probe/signed.exe" 2>"$probe/log") && [[ -n $signer ]] ||
    fail "the certificate given is not the publisher's (SHA-256 $publisher): a release is" \
      "signed by the publisher or not at all; KX_PUBLISHER_CERTIFICATE names another" \
      "publisher's certificate ($(shown "$(cat "$probe/log")"))"
fi
# The release's settings for the page and the manual pages, checked before
# anything is built.
if [[ -n ${KX_CONTACT:-} ]]; then
  "${records[@]}" rule contact "$KX_CONTACT" ||
    fail "KX_CONTACT is no e-mail address (name@host) or plain http(s) address: $(quote "$KX_CONTACT")"
fi
[[ -z ${KX_WINGET_PUBLISHED:-} || $KX_WINGET_PUBLISHED == [01] ]] ||
  fail "KX_WINGET_PUBLISHED is 1 (the manifests were published) or 0, not $(quote "$KX_WINGET_PUBLISHED")"
# Whether BUILDINFO records signed sums: a rebuild is told so
# (KX_SUMS_SIGNED), as it makes no signature of its own.
sums_signed=${KX_SUMS_SIGNED:-no}
[[ $sums_signed == yes || $sums_signed == no ]] || fail "KX_SUMS_SIGNED is yes or no"
if [[ -n ${KX_OPENPGP_KEY:-} ]]; then
  echo probe >"$probe/probe.txt"
  "$root/scripts/openpgp.sh" sign "$probe/probe.txt" "$probe/probe.txt.asc" ||
    fail "KX_OPENPGP_KEY cannot sign"
  "$root/scripts/openpgp.sh" verify "$probe/probe.txt.asc" "$probe/probe.txt" ||
    fail "KX_OPENPGP_KEY is not the release key: its signatures do not verify against" \
      "$(quote "${KX_OPENPGP_PUBLIC_KEY:-$root/keys/openpgp-public-key.asc}")"
  sums_signed=yes
fi
rm -rf -- "$probe"
trap - EXIT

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
  if [[ -f $signatures/SHA256SUMS.asc ]]; then sums_signed=yes; fi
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
    osslsigncode sign "${signing[@]}" ${timestamp[@]+"${timestamp[@]}"} -h sha256 -n "$description" -in "$file" -out "$file.signed"
    mv -- "$file.signed" "$file"
  else
    return 0
  fi
  osslsigncode extract-signature -in "$file" -out "$file.sig" >/dev/null
}

# The release is made here, and put in KX_DIST_DIR's place once it is whole.
made=$work/dist
mkdir -- "$made"
cp -- "$build/win32/$KX_EDITION_EXE" "$build/win32/$stem.map" "$made/"
# The program is signed before it goes into the installer, so that the
# installed copy is signed too.
sign "$made/$KX_EDITION_EXE" "Korvana $KX_EDITION_YEAR"
"$root/installer/make_installer.sh" "$made/$KX_EDITION_EXE" "$KX_EDITION_EXE" "$KX_EDITION_YEAR" \
  "$KX_EDITION_FILE_VERSION" "$KX_EDITION_PRODUCT_VERSION" "$host" "$made/$installer"
sign "$made/$installer" "Instalace programu Korvana $KX_EDITION_YEAR"
# The portable edition: the signed program, the sample diary, a short how-to
# and the licence, packed with fixed times by the system's Python, whose
# version and zlib BUILDINFO records (not one that PATH may name first).
/usr/bin/python3 "$root/scripts/portable_edition.py" "$made/Korvana-$KX_EDITION_YEAR-prenosna.zip" \
  "$made/$KX_EDITION_EXE" "$KX_EDITION_YEAR" "$host"
# The console edition as a Debian package, for the same edition and host.
KX_HOME_PAGE_HOST=$host "$root/scripts/debian_package.sh" "$build/debian" "$made" >/dev/null
# Beside the release, what the web page is made of (release.txt and the
# texts), then the winget manifests and BUILDINFO, which take the page's
# settings from it; then the page itself, which takes the installer's sum
# from SHA256SUMS; then the sums of all.
KX_RELEASE_NOTES=${KX_RELEASE_NOTES:-} KX_SOURCE_URL=${KX_SOURCE_URL:-} KX_CONTACT=${KX_CONTACT:-} \
  KX_WINGET_PUBLISHED=${KX_WINGET_PUBLISHED:-} \
  "${records[@]}" release-txt "$made" "$tool" "$texts" "$KX_EDITION_YEAR" \
  "$KX_EDITION_EXE" "$installer" "$KX_EDITION_FILE_VERSION" "$KX_EDITION_PRODUCT_VERSION" "$host"
"${records[@]}" winget "$made"
KX_SUMS_SIGNED=$sums_signed "${records[@]}" buildinfo "$build/win32/edition.env" "$made"
"${records[@]}" sums "$made"
# The release's own page has no apt repository: that is the whole site's,
# made from every release (its signatures are new each time, and a release
# is the same bytes each time).
KX_OPENPGP_KEY='' "${records[@]}" site "$made/site" "$made" >/dev/null
"${records[@]}" sums "$made"
# The sums signed: anew with the release key, or the published signature
# put back (a rebuild's, which verify_release.sh checks against the sums).
if [[ -n ${KX_OPENPGP_KEY:-} ]]; then
  "$root/scripts/openpgp.sh" sign "$made/SHA256SUMS" "$made/SHA256SUMS.asc" ||
    fail "SHA256SUMS could not be signed"
elif [[ -n ${KX_ATTACH_SIGNATURES:-} && -f $signatures/SHA256SUMS.asc ]]; then
  cp -- "$signatures/SHA256SUMS.asc" "$made/SHA256SUMS.asc"
fi

# The whole release in KX_DIST_DIR's place, if that is still the folder
# checked before the build and still holds nothing but a release.
"${records[@]}" replace release "$dist" "$made" "$hold" || exit 1
dist=$(realpath -m -- "$dist")

echo "release of Korvana $KX_EDITION_YEAR for http://$host/ in $(quote "$dist"):"
ls -l -- "$dist"
if ((${#signing[@]} == 0)) && [[ -z ${KX_ATTACH_SIGNATURES:-} ]]; then
  echo "(not signed: no certificate given)"
fi
