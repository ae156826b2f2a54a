#!/usr/bin/env bash
# Tests scripts/apt_repository.sh with apt itself, on this machine, as root:
# the repository of the 2005 edition's package, signed with a throwaway
# key, served by nginx on 127.0.0.1 with the shipped configuration; the
# sources added as the web page says (the key fetched into
# /usr/share/keyrings/, korvana.sources); `apt-get update` and
# `apt-get install korvana` give kx5. The repository made again with the
# 2008 edition added but signed with another key is refused by apt, and
# nothing changes; signed with the right key, `apt-get update` and
# `apt upgrade` bring kx8, to which `kx5 1.1.2008` hands the run. Then
# `apt-get purge` leaves nothing. Two makings of one repository are the
# same bytes but for the signatures, and the two packages it makes pass
# lintian.
#
# apt runs with a sources list, lists, cache, log and auto-installed marks
# of its own in WORK, so that the machine's sources are neither read nor
# changed; only dpkg's database is the machine's, as the packages are
# really installed. It refuses to run where one of the packages, or the
# keyring file, is already there: it would replace and then remove
# someone else's.
#
#   apt_repository_test.sh WORK DEB_2005 DEB_2008
#
# The packages are those that tests/linux/debian_package_test.sh makes.
set -euo pipefail
export LC_ALL=C.UTF-8
root=$(cd "$(dirname "$0")/../.." && pwd)
work=${1:?usage: apt_repository_test.sh WORK DEB_2005 DEB_2008}
deb_2005=${2:?usage: apt_repository_test.sh WORK DEB_2005 DEB_2008}
deb_2008=${3:?usage: apt_repository_test.sh WORK DEB_2005 DEB_2008}
packages=(korvana korvana-2005 korvana-2008 korvana-archive-keyring)
keyring=/usr/share/keyrings/korvana-archive-keyring.gpg
epoch=$(git -C "$root" log -1 --format=%ct)

fail() {
  echo "FAILED $*" >&2
  exit 1
}
[[ $(id -u) == 0 ]] || fail "apt_repository_test.sh installs packages: run it as root"
for deb in "$deb_2005" "$deb_2008"; do [[ -f $deb ]] || fail "no package $deb"; done
for package in "${packages[@]}"; do
  if dpkg-query -W "$package" >/dev/null 2>&1; then
    fail "a package $package is already known to dpkg: remove it first; this test would replace" \
      "it and then purge it"
  fi
done
[[ ! -e $keyring ]] || fail "$keyring is already there: this test would replace it and then remove it"

rm -rf "$work"
mkdir -p "$work/www" "$work/apt/sources" "$work/apt/lists/partial" "$work/apt/cache/archives/partial" \
  "$work/apt/log" "$work/run"
work=$(cd "$work" && pwd)
: >"$work/apt/sources.list"
# apt as the machine's, but for where it reads its sources and keeps what
# it fetched: nothing of the machine's own lists, cache or logs is used.
# Its only source is the project's repository, so a recommended package that
# a user's Debian archive brings (xdg-utils) cannot be had here, and apt
# would keep korvana back rather than upgrade without it: recommendations
# are left out.
apt_settings=(-o "Dir::Etc::SourceList=$work/apt/sources.list" -o "Dir::Etc::SourceParts=$work/apt/sources"
  -o "Dir::State::Lists=$work/apt/lists" -o "Dir::Cache=$work/apt/cache"
  -o "Dir::State::extended_states=$work/apt/extended_states" -o "Dir::Log=$work/apt/log"
  -o Acquire::http::Proxy::127.0.0.1=DIRECT -o DPkg::Lock::Timeout=600 -o APT::Sandbox::User=root
  -o APT::Install-Recommends=false)
apt_get() { DEBIAN_FRONTEND=noninteractive apt-get -q "${apt_settings[@]}" "$@"; }

# The release key and another one, made for this run.
export GNUPGHOME=$work/gnupg
mkdir -m 0700 "$GNUPGHOME"
for name in release other; do
  gpg --batch --quiet --passphrase '' --quick-gen-key "Korvana test $name key" ed25519 sign 2d
  gpg --batch --armor --export-secret-keys "Korvana test $name key" >"$work/$name.key"
done
fingerprint=$(gpg --batch --quiet --with-colons --list-keys "Korvana test release key" | awk -F: '$1 == "fpr" { print $10; exit }')

# From here on, whatever happens: the server stops, the agent goes, and
# what was installed is purged.
# shellcheck source=../site/web_server.sh
source "$root/tests/site/web_server.sh"
cleanup() {
  web_server_stop
  gpgconf --kill gpg-agent 2>/dev/null || true
  local known=() package
  for package in "${packages[@]}"; do
    if dpkg-query -W "$package" >/dev/null 2>&1; then known+=("$package"); fi
  done
  if ((${#known[@]})); then apt_get purge -y "${known[@]}" >/dev/null 2>&1 || true; fi
  rm -f "$keyring"
}
trap cleanup EXIT
web_server_start "$work/nginx" "$work/www" "$work/requests.log"
# shellcheck disable=SC2154 # set by web_server_start
url=http://$web_host/apt

# repository OUT KEY EPOCH DEB...
repository() {
  local out=$1 key=$2 time=$3
  shift 3
  rm -rf "$out"
  SOURCE_DATE_EPOCH=$time "$root/scripts/apt_repository.sh" "$out" "$key" "$url" "$@" >"$work/repository.log" ||
    { cat "$work/repository.log" >&2; fail "apt_repository.sh failed"; }
}

echo "--- the repository of 2005"
repository "$work/www/apt" "$work/release.key" "$epoch" "$deb_2005"
repository "$work/again" "$work/release.key" "$epoch" "$deb_2005"
diff -r -x InRelease -x Release.gpg "$work/www/apt" "$work/again" >&2 ||
  fail "two makings of the repository differ in more than their signatures"
for made in www/apt again; do
  gpg --batch --quiet --decrypt "$work/$made/dists/stable/InRelease" 2>/dev/null |
    cmp -s - "$work/$made/dists/stable/Release" || fail "$made: InRelease does not hold the Release"
done
echo "ok     made twice: the same bytes but for the signatures of InRelease and Release.gpg"
gpg --batch --export "$fingerprint" >"$work/public.gpg"
for signature in "InRelease" "Release.gpg Release"; do
  read -r -a files <<<"$signature"
  (cd "$work/www/apt/dists/stable" && gpgv --keyring "$work/public.gpg" "${files[@]}" 2>/dev/null) ||
    fail "${files[0]} is not signed by the release key"
done
echo "ok     InRelease and Release.gpg signed by the release key"
pool=$work/www/apt/pool/main
dpkg-deb --fsys-tarfile "$pool"/korvana-archive-keyring/*.deb | tar -xO ".$keyring" >"$work/packaged.gpg"
cmp -s "$work/packaged.gpg" "$work/www/apt/korvana-archive-keyring.gpg" &&
  gpg --batch --with-colons --show-keys "$work/packaged.gpg" 2>/dev/null | grep -q "^fpr:*$fingerprint:" ||
  fail "the keyring package and apt/korvana-archive-keyring.gpg do not hold the release key"
echo "ok     korvana-archive-keyring and apt/korvana-archive-keyring.gpg hold the release key"
accepted=$("$root/scripts/apt_repository.sh" --accepted-lintian-tags | cut -d' ' -f1)
for deb in "$pool"/korvana/*.deb "$pool"/korvana-archive-keyring/*.deb; do
  lintian --fail-on none --display-info --pedantic "$deb" >"$work/lintian.log" 2>/dev/null ||
    { cat "$work/lintian.log"; fail "lintian failed on ${deb##*/}"; }
  while IFS= read -r line; do
    [[ $line =~ ^([EWIPXO]):\ [^:]+:\ ([^ ]+) ]] || continue
    if [[ ${BASH_REMATCH[1]} == [EW] ]] || ! grep -qxF "${BASH_REMATCH[2]}" <<<"$accepted"; then
      fail "lintian on ${deb##*/}: $line"
    fi
  done <"$work/lintian.log"
  echo "ok     ${deb##*/}: no error, no warning, no tag not accepted"
done

echo "--- the sources added as the page says; apt-get install korvana"
curl -fsS -o "$keyring" "$url/korvana-archive-keyring.gpg"
curl -fsS -o "$work/apt/sources/korvana.sources" "$url/korvana.sources"
grep -qx "Signed-By: $keyring" "$work/apt/sources/korvana.sources" ||
  fail "korvana.sources names no Signed-By: $keyring"
apt_get update >"$work/update.log" 2>&1 || { cat "$work/update.log"; fail "apt-get update failed"; }
apt_get install -y korvana >"$work/install.log" 2>&1 || { cat "$work/install.log"; fail "apt-get install korvana failed"; }
for package in korvana korvana-2005 korvana-archive-keyring; do
  [[ $(dpkg-query -W -f='${db:Status-Abbrev}' "$package" 2>/dev/null) == "ii " ]] ||
    fail "apt-get install korvana did not install $package"
done
[[ $(dpkg -S "$keyring" 2>/dev/null) == "korvana-archive-keyring: $keyring" ]] ||
  fail "$keyring is not korvana-archive-keyring's after the install"
[[ $(command -v kx5) == /usr/bin/kx5 ]] || fail "kx5 is not on PATH after apt-get install korvana"
shown=$(cd "$work/run" && PATH=/usr/bin:/bin kx5 24.12.2005 </dev/null)
grep -qF "Tavra 24.12.2005 SZ" <<<"$shown" || fail "kx5 24.12.2005 shows no texts:"$'\n'"$shown"
echo "ok     apt-get install korvana: korvana-2005, the keyring, kx5 on PATH with its texts"

echo "--- 2008 added, signed by another key: refused"
repository "$work/www/apt" "$work/other.key" "$((epoch + 86400))" "$deb_2005" "$deb_2008"
# Without --error-on=any apt keeps the lists it has and only warns.
if apt_get update --error-on=any >"$work/update.log" 2>&1; then
  cat "$work/update.log"
  fail "apt-get update took a repository signed by another key"
fi
grep -qE 'NO_PUBKEY|not signed' "$work/update.log" || { cat "$work/update.log"; fail "apt-get update failed for another reason"; }
candidate=$(apt-cache "${apt_settings[@]}" policy korvana | sed -n 's/^ *Candidate: //p')
[[ $candidate == 2005+* ]] || fail "after the refused update, korvana's candidate is $candidate"
echo "ok     apt-get update refuses it ($(grep -m1 -oE 'NO_PUBKEY [0-9A-F]+|not signed' "$work/update.log")); korvana stays $candidate"

echo "--- 2008 added, signed by the release key: apt upgrade"
# A second later, as any real publishing is: apt goes on with the refused
# InRelease it kept, asking for the bytes past its end, and nginx's
# If-Range is a time to the second, so a file of the same size made in the
# same second would look like the one apt has.
sleep 1
repository "$work/www/apt" "$work/release.key" "$((epoch + 86400))" "$deb_2005" "$deb_2008"
start=$(date +%s%N)
{ apt_get update && DEBIAN_FRONTEND=noninteractive apt -q "${apt_settings[@]}" upgrade -y; } \
  >"$work/upgrade.log" 2>&1 || { cat "$work/upgrade.log"; fail "apt-get update && apt upgrade failed"; }
took=$((($(date +%s%N) - start) / 1000000))
[[ $(dpkg-query -W -f='${db:Status-Abbrev} ${Version}' korvana-2008 2>/dev/null) == "ii  4.1.2008" ]] ||
  fail "apt upgrade did not install korvana-2008:"$'\n'"$(cat "$work/upgrade.log")"
[[ $(dpkg-query -W -f='${db:Status-Abbrev}' korvana-2005) == "ii " ]] || fail "apt upgrade removed korvana-2005"
shown=$(cd "$work/run" && PATH=/usr/bin:/bin kx5 1.1.2008 </dev/null)
for text in "Tavra 1.1.2008 SZ" "Zkušební text edice pro tento den, první."; do
  grep -qF "$text" <<<"$shown" || fail "kx5 1.1.2008 shows no \"$text\" of kx8:"$'\n'"$shown"
done
echo "ok     apt upgrade installs korvana-2008 beside korvana-2005; kx5 1.1.2008 hands the run to kx8"
echo "       apt-get update && apt upgrade from 127.0.0.1: $took ms;" \
  "the repository of two editions: $(du -sb "$work/www/apt" | cut -f1) bytes"

echo "--- apt-get purge leaves nothing"
dpkg -L "${packages[@]}" | sort -u >"$work/paths"
apt_get purge -y "${packages[@]}" >"$work/purge.log" 2>&1 || { cat "$work/purge.log"; fail "apt-get purge failed"; }
for package in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${db:Status-Abbrev}' "$package" 2>/dev/null || true)
  [[ -z $status || $status == "un "* || $status == pn* ]] || fail "$package is still known to dpkg: $status"
done
while IFS= read -r path; do
  [[ -n $path && $path != /. ]] || continue
  [[ -e $path || -L $path ]] || continue
  if [[ -d $path ]] && dpkg -S "$path" >/dev/null 2>&1; then continue; fi
  fail "$path is left after apt-get purge"
done <"$work/paths"
[[ ! -e $keyring ]] || fail "$keyring is left after apt-get purge"
echo "ok     nothing of the four packages is left, the keyring file neither"
echo "the apt repository as expected"
