#!/usr/bin/env bash
# Makes the Debian package of the configured edition's console host,
# korvana-YEAR_VERSION_ARCH.deb in DIST: the program in /usr/bin (kx5 for
# 2005, kx8 for 2008), its manual page in Czech and English, and a short
# README.Debian, the copyright and the changelog in
# /usr/share/doc/korvana-YEAR/, with the sample diary as UTF-8 in its
# examples/. Editions share no file, so they install
# side by side, and the hand-off finds them in /usr/bin as in one Windows
# folder. The program is a Release build of the native console edition
# with Debian's hardening flags, installed by `cmake --install` into the
# package's tree (cmake/install.cmake). The same commit and settings give
# the same bytes: every file's time is SOURCE_DATE_EPOCH, owners root,
# modes fixed, the pages and the changelog compressed without names or
# times, the archive made by dpkg-deb in file-name order. The documents are
# compressed as Debian's own tools do it: the changelog always, any other
# but the copyright when it is larger than 4 KB.
#
#   scripts/debian_package.sh BUILD DIST
#   scripts/debian_package.sh --accepted-lintian-tags
#
# BUILD is the build folder (configured here), DIST the folder the package
# goes to. Settings, from the environment, as for scripts/release.sh:
#   KX_HOME_PAGE_HOST          the web page's host; required, never the placeholder
#   KX_CONTENT_YEAR, KX_WATCHWORDS_FILE, KX_FILE_VERSION, KX_PRODUCT_VERSION
#                              the edition (default: 2005)
#   KX_CONTACT                 where to report a fault, for the manual pages
#                              (optional)
#   KX_MAINTAINER              the package's maintainer, "Name <address>"
#                              (default: a name that says no address was
#                              given, at the reserved domain .invalid, which
#                              no mail reaches)
#   SOURCE_DATE_EPOCH          the package's time (default: the commit's)
#   KX_JOBS                    the build's parallel jobs (default: the cores)
# Prints the package's path. --accepted-lintian-tags prints the tags of
# lintian's informational tags that the package is known to carry, with the
# reason each is accepted; tests/linux/debian_package_test.sh fails on any
# other tag.
set -euo pipefail
export LC_ALL=C
root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=release_fields.sh
source "$root/scripts/release_fields.sh"

# lintian's informational tags that this package may carry, each accepted
# for its reason: TAG, a blank, the reason, one a line. lintian reports no
# error or warning for it.
accepted_lintian_tags() {
  cat <<'TAGS'
spelling-error-in-binary lintian reads the program's Czech texts, the watchwords of the Kralice Bible among them, as English: "aks" (old Czech "a jsi") is no misspelt "ask"
hardening-no-fortify-functions the program is built with -D_FORTIFY_SOURCE=2, but each of its calls that the C library could check (read, memcpy, readlink, ...) is one whose size the compiler proves to fit or cannot know, so none becomes a checked __*_chk call, and lintian, which looks for those, finds none
TAGS
}
if [[ ${1:-} == --accepted-lintian-tags ]]; then
  accepted_lintian_tags
  exit 0
fi

fail() {
  echo "debian_package: $*" >&2
  exit 1
}
(($# == 2)) || fail "usage: debian_package.sh BUILD DIST"
# Each tool this needs, named with the package that has it when it is not
# there, before a half-done build could blame something else.
for tool in cmake:cmake ninja:ninja-build dpkg-deb:dpkg dpkg-shlibdeps:dpkg-dev strip:binutils \
  gzip:gzip md5sum:coreutils iconv:libc-bin; do
  command -v "${tool%%:*}" >/dev/null ||
    fail "${tool%%:*} is not on PATH: install the package ${tool#*:} (scripts/install_native_tools.sh and scripts/install_debian_tools.sh install all it needs)"
done
# Debian wants a maintainer with an address. Without one given, the field
# says so, at the reserved domain .invalid (RFC 2606), which no mail
# reaches: no one's mailbox is made up.
maintainer=${KX_MAINTAINER:-Korvana maintainer address not given <nobody@address-not-given.invalid>}
sound_maintainer "$maintainer" ||
  fail "KX_MAINTAINER must be one line 'Name <user@host>', the name without <>,\"() or control characters"
build=$1 dist=$2
jobs=${KX_JOBS:-$(nproc)}

SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git -C "$root" log -1 --format=%ct 2>/dev/null || true)}
[[ $SOURCE_DATE_EPOCH =~ ^[0-9]+$ ]] ||
  fail "SOURCE_DATE_EPOCH must be a time in seconds, or the source a git clone whose commit has one"
export SOURCE_DATE_EPOCH
host=$(cmake "-DKX_HOME_PAGE_HOST=${KX_HOME_PAGE_HOST:-}" -DKX_RELEASE=ON \
  -P "$root/cmake/home_page_host.cmake") || fail "no package without a sound web host"
edition=()
for setting in KX_CONTENT_YEAR KX_WATCHWORDS_FILE KX_FILE_VERSION KX_PRODUCT_VERSION; do
  if [[ -n ${!setting:-} ]]; then edition+=("-D$setting=${!setting}"); fi
done

# The flags are the project's own, never the environment's, so that anyone
# gets the same bytes: Release with Debian's hardening (as dpkg-buildflags
# gives them). A Release build has no debugging data, so no path of this
# machine goes into the program.
unset CFLAGS CXXFLAGS CPPFLAGS LDFLAGS
mkdir -p "$build"
build=$(cd "$build" && pwd)
flags="-D_FORTIFY_SOURCE=2 -fstack-protector-strong -fstack-clash-protection -fcf-protection"
flags+=" -Wformat -Werror=format-security"
# Configured afresh, so that no setting of an earlier run stays in its cache.
cmake --fresh -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DCMAKE_INSTALL_DOCDIR= "-DCMAKE_CXX_FLAGS=$flags" "-DCMAKE_C_FLAGS=$flags" \
  "-DCMAKE_EXE_LINKER_FLAGS=-Wl,-z,relro -Wl,-z,now" -DKX_HOME_PAGE_HOST="$host" \
  "-DKX_CONTACT=${KX_CONTACT:-}" "${edition[@]}" >/dev/null

# The edition as the build describes it: KEY=VALUE lines, read as data.
while IFS= read -r line; do
  [[ $line =~ ^(KX_PACKAGE_[A-Z0-9_]+)=(.*)$ ]] || fail "package.env: unexpected line '$line'"
  printf -v "${BASH_REMATCH[1]}" '%s' "${BASH_REMATCH[2]}"
done <"$build/package.env"
# The texts are embedded anew each time, from the file as it is now: one
# put back with an older time would not look changed to the build.
rm -f -- "$build/generated/${KX_PACKAGE_PROGRAM}_watchwords.cc"
cmake --build "$build" -j "$jobs" --target console_edition >/dev/null
[[ $KX_PACKAGE_HOME_PAGE_HOST == "$host" ]] || fail "the build did not take the host $host"
year=$KX_PACKAGE_YEAR program=$KX_PACKAGE_PROGRAM version=$KX_PACKAGE_FILE_VERSION
package=korvana-$year
arch=$(dpkg --print-architecture)
deb=${package}_${version}_$arch.deb
doc=usr/share/doc/$package
page="http://$host/tavra.htm"

work=$(mktemp -d "${TMPDIR:-/tmp}/debian_package.XXXXXX")
trap 'rm -rf "$work"' EXIT
tree=$work/tree
DESTDIR=$tree cmake --install "$build" >/dev/null
[[ -x $tree/usr/bin/$program ]] || fail "the install put no usr/bin/$program in place"
# Stripped as Debian's own packages are.
strip --remove-section=.comment --remove-section=.note --strip-unneeded "$tree/usr/bin/$program"
# Debian keeps the licence in the package's copyright file; the README
# is the Windows edition's and the developers', so a short README.Debian
# says what the package holds, and the manual page the rest.
rm "$tree/$doc/LICENSE" "$tree/$doc/README.md"
[[ -f $tree/$doc/examples/DIAR.TXT ]] || fail "the install put no sample diary in $doc/examples"
find "$tree/usr/share/man" -type f -exec gzip -9n {} +
title="Korvana $year for Debian"
cat >"$tree/$doc/README.Debian" <<README
$title
${title//?/=}

$program shows the day's two watchwords of $year and the reminders of the
diary DIAR.TXT in the current folder; \`man $program\` (in Czech:
\`man -L cs $program\`) says how.

examples/DIAR.TXT is a sample diary in UTF-8 that explains, in Czech, how
reminders are written. Copy it to a folder of yours and edit it there:

    cp /$doc/examples/DIAR.TXT ~/

The editions of other years are packages of their own (korvana-YEAR) that
install side by side; a date of another year hands the run to that year's
edition in /usr/bin. A Yes to the question for the web page opens it with
xdg-open, from xdg-utils.

The program's web page: $page
README

{
  echo "$package ($version) unstable; urgency=medium"
  echo
  echo "  * Korvana $year $KX_PACKAGE_PRODUCT_VERSION, file version $version: the texts of"
  echo "    $year and the console host $program."
  echo
  echo " -- $maintainer  $(date -u -R -d "@$SOURCE_DATE_EPOCH")"
} >"$tree/$doc/changelog"
# Every other document larger than 4 KB, as dh_compress does it.
find "$tree/$doc" -type f ! -name 'changelog' ! -name copyright ! -name '*.gz' -size +4k \
  -exec gzip -9n {} +
gzip -9n "$tree/$doc/changelog"
{
  echo "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"
  echo "Upstream-Name: Korvana"
  echo "Source: $page"
  echo
  echo "Files: *"
  echo "Copyright: $(sed -n 's/^Copyright (c) //p' "$root/LICENSE" | head -1)"
  echo "License: MIT"
  echo "Comment: The watchwords are from the Kralice Bible (Bible kralická, 1613),"
  echo " which is in the public domain."
  echo
  echo "License: MIT"
  # The licence's text after its title and copyright line, each line
  # indented, an empty one as " .".
  sed -n '/^Permission/,$p' "$root/LICENSE" | sed 's/^$/./; s/^/ /'
} >"$tree/$doc/copyright"

# What the program needs from other packages, as the system's libraries
# say (dpkg-shlibdeps, which wants a source package's control file).
mkdir -p "$work/source/debian"
printf 'Source: korvana\n\nPackage: %s\nArchitecture: any\n' "$package" \
  >"$work/source/debian/control"
depends=$(cd "$work/source" && dpkg-shlibdeps -O "-e$tree/usr/bin/$program" 2>/dev/null) ||
  fail "dpkg-shlibdeps could not tell what $program needs"
depends=${depends#shlibs:Depends=}

# Installed-Size as dpkg-gencontrol counts it: KiB for each file, rounded
# up, and one for each folder.
size=$(find "$tree" -mindepth 1 \( -type f -printf '%s\n' -o -printf '1024\n' \) |
  awk '{ total += int(($1 + 1023) / 1024) } END { print total }')

mkdir -p "$tree/DEBIAN"
cat >"$tree/DEBIAN/control" <<CONTROL
Package: $package
Version: $version
Architecture: $arch
Maintainer: $maintainer
Installed-Size: $size
Depends: $depends
Recommends: xdg-utils
Section: misc
Priority: optional
Homepage: $page
Description: Bible watchwords for each day of $year, and diary reminders
 $program shows the day's two watchwords, a short Old Testament and a short
 New Testament text from the Kralice Bible (1613), built in for every day
 of $year, and then the day's reminders from the diary DIAR.TXT in the
 current folder, each as a box on the terminal. Its texts are Czech.
 .
 For a date in another year it hands the run to that year's edition,
 installed beside it (korvana-YEAR), or offers the program's web page.
 It is the console edition of the Windows program ${program^^}.EXE.
CONTROL
(cd "$tree" && find usr -type f | sort | xargs -d '\n' md5sum) >"$tree/DEBIAN/md5sums"

# The same modes and times on any machine, whatever its umask.
find "$tree" -type d -exec chmod 0755 {} +
find "$tree" -type f -exec chmod 0644 {} +
chmod 0755 "$tree/usr/bin/$program"
find "$tree" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +

mkdir -p "$dist"
dpkg-deb --root-owner-group -Zxz --threads-max=1 --build "$tree" "$work/$deb" >/dev/null
mv "$work/$deb" "$dist/$deb"
echo "$dist/$deb"
