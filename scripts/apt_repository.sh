#!/usr/bin/env bash
# Makes the site's apt repository of the console edition's packages, signed
# with the project's OpenPGP release key:
#
#   apt_repository.sh OUT SECRET_KEY URL DEB...
#
# OUT, a folder that must not exist yet, then holds, as apt reads it:
#   dists/stable/Release, InRelease, Release.gpg   the index, signed clear
#                                  and detached with SECRET_KEY
#   dists/stable/main/binary-ARCH/Packages, .gz, .xz
#   pool/main/PACKAGE/*.deb       each DEB, and two packages made here:
#     korvana                     a metapackage whose version is the newest
#                                 edition's (2008+4.1.2008) and which depends
#                                 on that edition's package, so that an
#                                 upgrade installs each new year's edition
#                                 beside the ones installed
#     korvana-archive-keyring     the public key, as
#                                 /usr/share/keyrings/korvana-archive-keyring.gpg
#   korvana.sources               the deb822 sources file for
#                                 /etc/apt/sources.list.d/, with URL and
#                                 Signed-By: that keyring
#   korvana-archive-keyring.gpg   the public key, to fetch before the
#                                 keyring package is installed
#
# SECRET_KEY is an armoured OpenPGP secret key without a passphrase: one
# primary key, which signs or has a subkey that does. URL is the repository's http(s) address, as
# the sources file gives it (http://HOST/apt). Each DEB is an edition's
# package, korvana-YEAR, one of each year.
#
# SOURCE_DATE_EPOCH (required) is the repository's date, and that of the
# metapackage's files; the keyring package is dated by its key, so that the
# same key always gives the same package. The same packages, key and time
# give the same bytes, apart from the two signatures (gpg signs with the
# clock's time).
#
#   apt_repository.sh --accepted-lintian-tags
#
# prints lintian's informational tags that the two packages made here are
# known to carry, each with the reason it is accepted;
# tests/linux/apt_repository_test.sh fails on any other tag.
set -euo pipefail
export LC_ALL=C
root=$(cd "$(dirname "$0")/.." && pwd -P)
# shellcheck source=quote.sh
source "$root/scripts/quote.sh"

if [[ ${1:-} == --accepted-lintian-tags ]]; then
  cat <<'TAGS'
openpgp-file-has-implementation-specific-extension apt takes a keyring named in Signed-By only as .gpg (binary) or .asc (armoured), and Debian's own keyrings are .gpg
TAGS
  exit 0
fi

fail() {
  echo "apt_repository: $*" >&2
  exit 1
}
(($# >= 4)) || fail "usage: apt_repository.sh OUT SECRET_KEY URL DEB..."
out=$1 key=$2 url=$3
shift 3
for tool in apt-ftparchive gpg dpkg-deb xz gzip; do
  command -v "$tool" >/dev/null ||
    fail "needs $tool (Debian: apt-get install apt-utils gpg dpkg xz-utils gzip)"
done
[[ ${SOURCE_DATE_EPOCH:-} =~ ^[0-9]+$ ]] || fail "SOURCE_DATE_EPOCH must be a time in seconds"
epoch=$SOURCE_DATE_EPOCH
[[ ! -e $out && ! -L $out ]] || fail "OUT $(quote "$out") exists; give a new folder"
[[ -f $key ]] || fail "no secret key at $(quote "$key")"
# A plain address: it goes into a file apt reads line by line.
[[ $url =~ ^https?://[A-Za-z0-9.-]+(:[0-9]{1,5})?(/[A-Za-z0-9._~/-]*)?$ ]] ||
  fail "URL $(quote "$url") is no plain http(s) address"
url=${url%/}

work=$(mktemp -d "${TMPDIR:-/tmp}/apt_repository.XXXXXX")
export GNUPGHOME=$work/gnupg
cleanup() {
  gpgconf --kill gpg-agent 2>/dev/null || true
  rm -rf -- "$work"
}
trap cleanup EXIT
mkdir -m 0700 "$GNUPGHOME"
repo=$work/repo
mkdir -p "$repo/pool/main"

# The editions' packages: one of each year, as debian_package.sh names them.
declare -A year_deb=()
archs=()
for deb in "$@"; do
  shown=$(quote "$deb")
  [[ -f $deb ]] || fail "no package at $shown"
  fields=$(dpkg-deb -f -- "$deb" Package Version Architecture 2>/dev/null) ||
    fail "$shown is no Debian package"
  package=$(sed -n 's/^Package: //p' <<<"$fields")
  version=$(sed -n 's/^Version: //p' <<<"$fields")
  arch=$(sed -n 's/^Architecture: //p' <<<"$fields")
  [[ $package =~ ^korvana-([0-9]{4,5})$ ]] || fail "$shown is no edition's package (it is $(quote "$package"))"
  year=${BASH_REMATCH[1]}
  [[ $version =~ ^[0-9][A-Za-z0-9.+~]*$ && $arch =~ ^[a-z0-9-]+$ ]] ||
    fail "$shown has a version or architecture that cannot be right: $(quote "$version $arch")"
  [[ -z ${year_deb[$year]:-} ]] || fail "two packages of $year: $(quote "${year_deb[$year]}") and $shown"
  year_deb[$year]=$deb
  mkdir -p "$repo/pool/main/$package"
  cp -- "$deb" "$repo/pool/main/$package/${package}_${version}_$arch.deb"
  [[ $arch == all ]] || archs+=("$arch")
done
newest=$(printf '%s\n' "${!year_deb[@]}" | sort -n | tail -1)
newest_deb=${year_deb[$newest]}
newest_version=$(dpkg-deb -f -- "$newest_deb" Version)
maintainer=$(dpkg-deb -f -- "$newest_deb" Maintainer)
homepage=$(dpkg-deb -f -- "$newest_deb" Homepage)
[[ -n $maintainer && -n $homepage ]] || fail "$(quote "$newest_deb") names no maintainer or no home page"
mapfile -t archs < <(printf '%s\n' "${archs[@]}" | sort -u)
((${#archs[@]})) || fail "no package of an architecture of its own: apt would find none"

# The key: exactly one primary key with its secret part, which signs.
gpg --batch --quiet --import "$key" 2>"$work/gpg.log" ||
  { cat "$work/gpg.log" >&2; fail "$(quote "$key") could not be read as an OpenPGP key"; }
# The fingerprint lines of the primary key only: the one after each "sec".
mapfile -t secret < <(gpg --batch --with-colons --list-secret-keys |
  awk -F: '$1 == "sec" { want = 1; next } $1 == "fpr" && want { print $10; want = 0 }')
((${#secret[@]} == 1)) || fail "$(quote "$key") holds ${#secret[@]} secret keys, not one"
fingerprint=${secret[0]}
keyid=${fingerprint: -16}
# The key's own choice of what signs: the primary key, or its signing subkey.
signing=(gpg --batch --quiet --yes --local-user "$fingerprint" --digest-algo SHA512)
gpg --batch --export --export-options export-minimal "$fingerprint" >"$work/keyring.gpg"
[[ -s $work/keyring.gpg ]] || fail "the public key of $fingerprint could not be exported"
# The keyring package's version and time: the newest of the key's own
# signatures, so that a key renewed (a new expiry, a new subkey) gives a
# higher version, and the same key the same package.
key_time=$(gpg --batch --with-colons --list-sigs "$fingerprint" |
  awk -F: -v id="$keyid" '$1 == "sig" && $5 == id && $6 > t { t = $6 } END { print t + 0 }')
((key_time > 0)) || fail "the key $fingerprint has no signature of its own"

# A package of this script's making: its tree in $work/PACKAGE, made the
# way debian_package.sh makes an edition's (root's, fixed modes and times,
# the changelog compressed without name or time).
copyright() {
  echo "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"
  echo "Upstream-Name: Korvana"
  echo "Source: $homepage"
  echo
  echo "Files: *"
  echo "Copyright: $(sed -n 's/^Copyright (c) //p' "$root/LICENSE" | head -1)"
  echo "License: MIT"
  echo
  echo "License: MIT"
  sed -n '/^Permission/,$p' "$root/LICENSE" | sed 's/^$/./; s/^/ /'
}
build_package() {  # build_package PACKAGE VERSION TIME CHANGE: the control file on standard input
  local package=$1 version=$2 time=$3 change=$4 tree=$work/$1 size
  local doc=$tree/usr/share/doc/$package
  mkdir -p "$doc" "$tree/DEBIAN"
  {
    echo "$package ($version) stable; urgency=medium"
    echo
    echo "  * $change"
    echo
    echo " -- $maintainer  $(date -u -R -d "@$time")"
  } >"$doc/changelog"
  gzip -9n "$doc/changelog"
  copyright >"$doc/copyright"
  size=$(find "$tree" -mindepth 1 ! -path "$tree/DEBIAN*" \( -type f -printf '%s\n' -o -printf '1024\n' \) |
    awk '{ total += int(($1 + 1023) / 1024) } END { print total }')
  sed "s/@SIZE@/$size/" >"$tree/DEBIAN/control"
  (cd "$tree" && find usr -type f | sort | xargs -d '\n' md5sum) >"$tree/DEBIAN/md5sums"
  find "$tree" -type d -exec chmod 0755 {} +
  find "$tree" -type f -exec chmod 0644 {} +
  find "$tree" -exec touch -h -d "@$time" {} +
  mkdir -p "$repo/pool/main/$package"
  SOURCE_DATE_EPOCH=$time dpkg-deb --root-owner-group -Zxz --threads-max=1 --build "$tree" \
    "$repo/pool/main/$package/${package}_${version}_all.deb" >/dev/null
}

keyring_version=$(date -u -d "@$key_time" +%Y.%m.%d.%H%M%S)
mkdir -p "$work/korvana-archive-keyring/usr/share/keyrings"
cp "$work/keyring.gpg" "$work/korvana-archive-keyring/usr/share/keyrings/korvana-archive-keyring.gpg"
build_package korvana-archive-keyring "$keyring_version" "$key_time" "The key $fingerprint." <<CONTROL
Package: korvana-archive-keyring
Version: $keyring_version
Architecture: all
Maintainer: $maintainer
Installed-Size: @SIZE@
Section: misc
Priority: optional
Multi-Arch: foreign
Homepage: $homepage
Description: OpenPGP key of the Korvana package repository
 The public key that signs the Korvana apt repository, as
 /usr/share/keyrings/korvana-archive-keyring.gpg, the keyring that the
 repository's sources file names in Signed-By. Installed from the
 repository, it keeps the key up to date there.
CONTROL

# The metapackage's version is the newest edition's year and version, so
# that each new edition (and each new release of one) raises it.
korvana_version=$newest+$newest_version
build_package korvana "$korvana_version" "$epoch" \
  "Depends on korvana-$newest $newest_version, the newest edition." <<CONTROL
Package: korvana
Version: $korvana_version
Architecture: all
Maintainer: $maintainer
Installed-Size: @SIZE@
Depends: korvana-$newest (>= $newest_version), korvana-archive-keyring
Section: metapackages
Priority: optional
Homepage: $homepage
Description: Bible watchwords for each day, the newest year's edition
 This metapackage depends on the newest year's edition of Korvana, now
 korvana-$newest, the console program kx$((newest % 100)) with the watchwords of $newest.
 Each year's edition brings the texts of its year and installs beside the
 others, which hand a date of another year on to its edition; with this
 package installed, an upgrade brings each new year's edition.
CONTROL

# The indexes, a package a folder of the pool, in the order of their
# names; the hash lists of Release sorted as well, so that neither follows
# the order in which a file system lists a folder.
dist=$repo/dists/stable
ftparchive=(apt-ftparchive -o APT::FTPArchive::MD5=false -o APT::FTPArchive::SHA1=false)
for arch in "${archs[@]}"; do
  index=$dist/main/binary-$arch
  mkdir -p "$index"
  for folder in $(cd "$repo" && find pool/main -mindepth 1 -maxdepth 1 -type d | sort); do
    # An edition's package of another architecture belongs in its own index.
    file=$(cd "$repo" && find "$folder" -name '*.deb' -printf '%f\n')
    [[ $file == *_all.deb || $file == *_"$arch".deb ]] || continue
    (cd "$repo" && "${ftparchive[@]}" packages "$folder")
  done >"$index/Packages"
  gzip -9n <"$index/Packages" >"$index/Packages.gz"
  xz -9 -T1 -C crc64 <"$index/Packages" >"$index/Packages.xz"
done
date=$(date -u -d "@$epoch" '+%a, %d %b %Y %H:%M:%S UTC')
(cd "$dist" && "${ftparchive[@]}" \
  -o APT::FTPArchive::Release::Origin=Korvana -o APT::FTPArchive::Release::Label=Korvana \
  -o APT::FTPArchive::Release::Suite=stable -o APT::FTPArchive::Release::Codename=stable \
  -o "APT::FTPArchive::Release::Date=$date" \
  -o "APT::FTPArchive::Release::Architectures=${archs[*]}" \
  -o APT::FTPArchive::Release::Components=main \
  -o "APT::FTPArchive::Release::Description=Korvana, the console edition of each year" \
  release .) >"$work/Release.unsorted"
held=()
while IFS= read -r line; do
  if [[ $line == " "* ]]; then
    held+=("$line")
    continue
  fi
  if ((${#held[@]})); then printf '%s\n' "${held[@]}" | sort -k3,3; fi
  held=()
  printf '%s\n' "$line"
done <"$work/Release.unsorted" >"$work/Release"
if ((${#held[@]})); then printf '%s\n' "${held[@]}" | sort -k3,3 >>"$work/Release"; fi
mv "$work/Release" "$dist/Release"
"${signing[@]}" --clearsign --output "$dist/InRelease" "$dist/Release" ||
  fail "could not sign the repository with $fingerprint (a key with a passphrase is not taken)"
"${signing[@]}" --armor --detach-sign --output "$dist/Release.gpg" "$dist/Release" ||
  fail "could not sign the repository with $fingerprint"

cp "$work/keyring.gpg" "$repo/korvana-archive-keyring.gpg"
cat >"$repo/korvana.sources" <<SOURCES
Types: deb
URIs: $url
Suites: stable
Components: main
Signed-By: /usr/share/keyrings/korvana-archive-keyring.gpg
SOURCES

find "$repo" -type d -exec chmod 0755 {} +
find "$repo" -type f -exec chmod 0644 {} +
mkdir -p -- "$(dirname -- "$out")"
cp -R -- "$repo" "$out"
echo "apt repository of $(printf '%s\n' "${!year_deb[@]}" | sort -n | paste -sd ' ') (korvana $korvana_version) signed by $fingerprint in $(quote "$out")"
