#!/usr/bin/env bash
# Writes a release's BUILDINFO to standard output: the commit and the time
# stamp it was built from, the edition's settings, and the versions of the
# tools that made its bytes. scripts/verify_release.sh rebuilds a release
# from it, and a rebuild's own BUILDINFO must come out the same.
#
#   buildinfo.sh EDITION_ENV DIST
#
# EDITION_ENV is the edition.env of the Windows build (with
# edition_watchwords.path beside it), DIST the release
# folder (its FILE.sig files tell that it is signed; its release.txt, which
# release_metadata.sh writes first, holds the web page's settings).
# SOURCE_DATE_EPOCH must be set.
set -euo pipefail
export LC_ALL=C
# Physical paths, as git gives them.
root=$(cd "$(dirname "$0")/.." && pwd -P)
# shellcheck source=quote.sh
source "$root/scripts/quote.sh"
# shellcheck source=release_fields.sh
source "$root/scripts/release_fields.sh"

fail() {
  echo "buildinfo: $*" >&2
  exit 1
}
(($# == 2)) || fail "usage: buildinfo.sh EDITION_ENV DIST"
edition_env=$1 dist=$2
[[ ${SOURCE_DATE_EPOCH:-} =~ ^[0-9]+$ ]] || fail "SOURCE_DATE_EPOCH is not set"

# edition.env is read as data: NAME=value lines.
setting() {
  local line
  line=$(grep -m1 -- "^$1=" "$edition_env") || fail "$(quote "$edition_env") has no $1"
  printf '%s\n' "${line#*=}"
}
exe=$(setting KX_EDITION_EXE)
watchwords=$(cat "$(dirname "$edition_env")/edition_watchwords.path")

# The commit, when the source is a git clone of its own (not a copy of its
# files inside some other clone).
commit=none tree=not-a-clone
if [[ $(git -C "$root" rev-parse --show-toplevel 2>/dev/null) == "$root" ]]; then
  commit=$(git -C "$root" rev-parse HEAD)
  tree=committed
  if [[ -n $(git -C "$root" status --porcelain --untracked-files=no) ]]; then tree=modified; fi
fi

# The texts: a path in the source when they are one of its files, else the
# file's name only (the verifier brings the file itself).
real=$(realpath "$watchwords")
relative=${real#"$root"/}
if [[ $commit != none && $relative != "$real" ]] && git -C "$root" ls-files --error-unmatch -- "$relative" \
  >/dev/null 2>&1; then
  texts="watchwords_source=$relative"
else
  texts="watchwords_file=${watchwords##*/}"
fi

# The web page's settings, as release.txt holds them (checked when it was
# written): the source's address, and the notes by their SHA-256; each empty
# when not given.
[[ -f $dist/release.txt ]] || fail "$(quote "$dist") has no release.txt"
source_url=$(sed -n 's/^source_url=//p' -- "$dist/release.txt")
notes_sha256=$(release_notes_sha256 "$dist/release.txt")

package() { dpkg-query -W -f='${Version}' "$1" 2>/dev/null || echo unknown; }
first_line() { "$@" 2>&1 | head -n 1; }

signed=no
if [[ -f $dist/$exe.sig ]]; then signed=yes; fi
# The console edition's Debian package, built for this machine's architecture.
debian_package=$(cd "$dist" && find . -maxdepth 1 -name 'korvana-*.deb' -printf '%P\n' | sort | paste -sd ' ')
# Its maintainer, a setting of the release (KX_MAINTAINER), as the package
# names it.
debian_maintainer=
for deb in "$dist"/korvana-*.deb; do
  if [[ -f $deb ]]; then debian_maintainer=$(dpkg-deb -f "$deb" Maintainer); fi
done

cat <<INFO
# Korvana: what this release was built from and with.
# scripts/verify_release.sh rebuilds it from these lines and compares.
commit=$commit
source_tree=$tree
source_date_epoch=$SOURCE_DATE_EPOCH
year=$(setting KX_EDITION_YEAR)
program=$exe
file_version=$(setting KX_EDITION_FILE_VERSION)
product_version=$(setting KX_EDITION_PRODUCT_VERSION)
home_page_host=$(setting KX_EDITION_HOME_PAGE_HOST)
$texts
watchwords_sha256=$(sha256sum "$watchwords" | cut -d' ' -f1)
signed=$signed
source_url=$source_url
release_notes_sha256=$notes_sha256
compiler=$(first_line i686-w64-mingw32-g++-posix --version) (g++-mingw-w64-i686-posix $(package g++-mingw-w64-i686-posix))
runtime=mingw-w64-i686-dev $(package mingw-w64-i686-dev)
binutils=$(first_line i686-w64-mingw32-ld --version) (binutils-mingw-w64-i686 $(package binutils-mingw-w64-i686))
nsis=makensis $(makensis -VERSION) (nsis $(package nsis))
osslsigncode=$(first_line osslsigncode --version | sed 's/,.*//') (osslsigncode $(package osslsigncode))
debian_package=${debian_package:-none}
debian_maintainer=$debian_maintainer
native_compiler=$(first_line g++ --version) (g++ $(package g++))
native_runtime=libc6-dev $(package libc6-dev), libstdc++6 $(package libstdc++6)
debian_tools=$(first_line dpkg-deb --version | sed 's/ (.*//') (dpkg $(package dpkg), binutils $(package binutils), gzip $(package gzip), liblzma5 $(package liblzma5))
INFO
