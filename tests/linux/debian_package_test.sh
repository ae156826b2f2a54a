#!/usr/bin/env bash
# Tests scripts/debian_package.sh on this machine, as root: it makes the
# packages of two editions (2005 with the project's texts, 2008 with the
# suite's fixture texts); lintian finds no error or warning in them and no
# informational tag the script does not accept; each holds exactly its
# files, owned by root, dated SOURCE_DATE_EPOCH. Installed with dpkg -i,
# `kx5 24.12.2005 </dev/null` runs from PATH with its texts and a diary's
# reminder, `man -w kx5` finds the page in English and Czech, the login
# line that the page gives, in a throwaway user's ~/.profile, prints nothing
# in a login shell that runs one command and the day's texts in an
# interactive one, and `kx5 1.1.2008` hands the run to /usr/bin/kx8, whose
# texts follow. After dpkg --purge nothing of either package is left.
# Before all that, debian_package.sh refuses a malformed KX_MAINTAINER and
# names cmake when it is not on PATH.
#
# It refuses to run where a package of either name is known to dpkg: it
# would replace or remove what someone else installed.
#
#   debian_package_test.sh WORK NATIVE_BUILD
#
# NATIVE_BUILD is a native build that made the fixture texts of 2008
# (generated/texts_2008.dat).
set -euo pipefail
export LC_ALL=C.UTF-8
root=$(cd "$(dirname "$0")/../.." && pwd)
work=${1:?usage: debian_package_test.sh WORK NATIVE_BUILD}
native=${2:?usage: debian_package_test.sh WORK NATIVE_BUILD}
texts_2008=$native/generated/texts_2008.dat
host=korvana.test
epoch=$(git -C "$root" log -1 --format=%ct)

fail() {
  echo "FAILED $*" >&2
  exit 1
}
[[ $(id -u) == 0 ]] || fail "debian_package_test.sh installs packages: run it as root"
[[ -f $texts_2008 ]] || fail "no fixture texts of 2008 at $texts_2008 (build $native first)"

# Known to dpkg in any state, half-installed or with its settings left,
# is someone else's package: this test would overwrite or purge it.
for package in korvana-2005 korvana-2008; do
  if dpkg-query -W "$package" >/dev/null 2>&1; then
    fail "a package $package is already known to dpkg ($(dpkg-query -W -f='${Status}' "$package")):" \
      "remove it first; this test would replace it and then purge it"
  fi
done

# dpkg itself, waiting while someone else's apt or dpkg holds its lock.
run_dpkg() {
  local tries=0
  until dpkg "$@" >"$work/dpkg.log" 2>&1; do
    if grep -q 'lock' "$work/dpkg.log" && ((tries++ < 120)); then
      sleep 5
      continue
    fi
    cat "$work/dpkg.log" >&2
    return 1
  done
}

mkdir -p "$work"
work=$(cd "$work" && pwd)
rm -rf "$work/dist" "$work/run"
mkdir -p "$work/dist" "$work/run"

echo "--- what debian_package.sh refuses before it builds"
bare=$work/path-without-cmake
rm -rf "$bare"
mkdir -p "$bare"
for tool in /usr/bin/* /bin/*; do
  [[ ${tool##*/} == cmake || -e $bare/${tool##*/} ]] || ln -s "$tool" "$bare/"
done
if PATH=$bare "$root/scripts/debian_package.sh" "$work/build-refused" "$work/dist" \
  >"$work/refused.out" 2>"$work/refused.err"; then
  fail "debian_package.sh made a package without cmake on PATH"
fi
grep -q '^debian_package: cmake is not on PATH: install the package cmake' "$work/refused.err" &&
  ! grep -q 'command not found' "$work/refused.err" ||
  fail "without cmake debian_package.sh says: $(cat "$work/refused.err")"
echo "ok     without cmake on PATH: $(head -c 60 "$work/refused.err")…"
for maintainer in $'Korvana <a@b.test>\nEssential: yes' 'Korvana' 'A, B <a@b.test>'; do
  if KX_MAINTAINER=$maintainer KX_HOME_PAGE_HOST=$host "$root/scripts/debian_package.sh" \
    "$work/build-refused" "$work/dist" >/dev/null 2>"$work/refused.err"; then
    fail "debian_package.sh took the maintainer $(printf '%q' "$maintainer")"
  fi
  grep -q '^debian_package: KX_MAINTAINER must be' "$work/refused.err" ||
    fail "for the maintainer $(printf '%q' "$maintainer") debian_package.sh says: $(cat "$work/refused.err")"
done
[[ ! -e $work/build-refused ]] || fail "debian_package.sh began a build before it refused"
echo "ok     a maintainer that is no one line 'Name <address>' is refused"

echo "--- the packages of 2005 and 2008"
deb_2005=$(KX_HOME_PAGE_HOST=$host SOURCE_DATE_EPOCH=$epoch \
  "$root/scripts/debian_package.sh" "$work/build-2005" "$work/dist")
deb_2008=$(KX_HOME_PAGE_HOST=$host SOURCE_DATE_EPOCH=$epoch KX_CONTENT_YEAR=2008 \
  KX_WATCHWORDS_FILE="$texts_2008" KX_FILE_VERSION=4.1.2008 \
  "$root/scripts/debian_package.sh" "$work/build-2008" "$work/dist")
arch=$(dpkg --print-architecture)
[[ $deb_2005 == "$work/dist/korvana-2005_4.1.2005_$arch.deb" ]] || fail "the package of 2005 is $deb_2005"
[[ $deb_2008 == "$work/dist/korvana-2008_4.1.2008_$arch.deb" ]] || fail "the package of 2008 is $deb_2008"
echo "ok     $(stat -c '%n: %s bytes' "$deb_2005")"

echo "--- lintian"
accepted=$("$root/scripts/debian_package.sh" --accepted-lintian-tags | cut -d' ' -f1)
for deb in "$deb_2005" "$deb_2008"; do
  # lintian says so on its error output when it runs as root, as here.
  lintian --fail-on none --display-info --pedantic "$deb" >"$work/lintian.log" 2>"$work/lintian.err" ||
    { cat "$work/lintian.log" "$work/lintian.err"; fail "lintian failed on ${deb##*/}"; }
  sed 's/^/       /' "$work/lintian.log"
  while IFS= read -r line; do
    [[ $line =~ ^([EWIPXO]):\ [^:]+:\ ([^ ]+) ]] || continue
    severity=${BASH_REMATCH[1]} tag=${BASH_REMATCH[2]}
    if [[ $severity == [EW] ]] || ! grep -qxF "$tag" <<<"$accepted"; then
      fail "lintian on ${deb##*/}: $line"
    fi
  done <"$work/lintian.log"
  echo "ok     ${deb##*/}: no error, no warning, no tag not accepted"
done

echo "--- what each package holds"
for case in "2005 kx5 $deb_2005" "2008 kx8 $deb_2008"; do
  read -r year name deb <<<"$case"
  doc=./usr/share/doc/korvana-$year
  expected=$(printf '%s\n' ./ ./usr/ ./usr/bin/ "./usr/bin/$name" ./usr/share/ ./usr/share/doc/ \
    "$doc/" "$doc/README.Debian" "$doc/changelog.gz" "$doc/copyright" "$doc/examples/" \
    "$doc/examples/DIAR.TXT" \
    ./usr/share/man/ ./usr/share/man/cs/ ./usr/share/man/cs/man1/ \
    "./usr/share/man/cs/man1/$name.1.gz" ./usr/share/man/man1/ "./usr/share/man/man1/$name.1.gz" |
    sort)
  listing=$(TZ=UTC dpkg-deb --fsys-tarfile "$deb" | TZ=UTC tar -t --full-time -v)
  held=$(awk '{ print $6 }' <<<"$listing" | sort)
  [[ $held == "$expected" ]] || fail "${deb##*/} holds:"$'\n'"$held"
  stamp=$(date -u -d "@$epoch" '+%Y-%m-%d %H:%M:%S')
  while read -r mode owner _ day time path; do
    [[ $owner == root/root ]] || fail "${deb##*/}: $path is owned by $owner"
    [[ "$day $time" == "$stamp" ]] || fail "${deb##*/}: $path is dated $day $time, not $stamp"
    case $path in
    "./usr/bin/$name") want=-rwxr-xr-x ;;
    */) want=drwxr-xr-x ;;
    *) want=-rw-r--r-- ;;
    esac
    [[ $mode == "$want" ]] || fail "${deb##*/}: $path has mode $mode, not $want"
  done <<<"$listing"
  echo "ok     ${deb##*/} holds its $(wc -l <<<"$held") entries, root's, dated $stamp"
  # Linux text: the sample diary in UTF-8 with LF, the same as the
  # installer's; the README short, for Debian.
  dpkg-deb -x "$deb" "$work/unpacked-$year"
  sample=$work/unpacked-$year/$doc/examples/DIAR.TXT
  iconv -f WINDOWS-1250 -t UTF-8 "$root/installer/DIAR.TXT" | tr -d '\r' | cmp -s - "$sample" ||
    fail "${deb##*/}: examples/DIAR.TXT is not the sample diary in UTF-8 with LF"
  grep -q "man $name" "$work/unpacked-$year/$doc/README.Debian" ||
    fail "${deb##*/}: README.Debian does not point to man $name"
  rm -rf "$work/unpacked-$year"
  recommends=$(dpkg-deb -f "$deb" Recommends)
  [[ $recommends == xdg-utils ]] || fail "${deb##*/} recommends '$recommends', not xdg-utils"
  maintainer=$(dpkg-deb -f "$deb" Maintainer)
  [[ $maintainer == "Korvana maintainer address not given <nobody@address-not-given.invalid>" ]] ||
    fail "${deb##*/}: with no KX_MAINTAINER its maintainer is $maintainer"
done
echo "ok     each holds Linux text, recommends xdg-utils, and says no maintainer address was given"

# From here on the packages are on the system; whatever happens, they go,
# and so does the throwaway user of the login line.
installed=()
user=
purge() {
  if [[ -n $user ]]; then userdel -r "$user" >/dev/null 2>&1 || true; fi
  if ((${#installed[@]})); then run_dpkg --purge "${installed[@]}" || true; fi
}
trap purge EXIT

echo "--- installed with dpkg -i, run from PATH"
printf '24.12. Připomínka z diáře\n' >"$work/run/DIAR.TXT"
start=$(date +%s%N)
installed+=(korvana-2005)
run_dpkg -i "$deb_2005"
installed_at=$(date +%s%N)
# The first box is shown when its first line reaches the terminal.
first_box=$(cd "$work/run" && PATH=/usr/bin:/bin kx5 24.12.2005 </dev/null | {
  IFS= read -r line || true
  date +%s%N >"$work/shown_at"
  printf '%s' "$line"
  cat >/dev/null
})
shown_at=$(cat "$work/shown_at")
echo "       from dpkg -i to the first box: $(((shown_at - start) / 1000000)) ms" \
  "(dpkg -i $(((installed_at - start) / 1000000)) ms, then kx5 $(((shown_at - installed_at) / 1000000)) ms)"
[[ -n $first_box ]] || fail "kx5 showed nothing"
[[ $(command -v kx5) == /usr/bin/kx5 ]] || fail "kx5 is found at $(command -v kx5), not /usr/bin/kx5"
shown=$(cd "$work/run" && PATH=/usr/bin:/bin kx5 24.12.2005 </dev/null)
for text in "Tavra 24.12.2005 SZ" "Tavra 24.12.2005 NZ" "Připomínka z diáře"; do
  grep -qF "$text" <<<"$shown" || fail "kx5 24.12.2005 shows no \"$text\":"$'\n'"$shown"
done
echo "ok     kx5 24.12.2005 shows its texts and the diary's reminder"
version=$(PATH=/usr/bin:/bin kx5 --version)
[[ $version == "kx5 (Korvana 2005) 1.12, soubor 4.1.2005" ]] || fail "kx5 --version says: $version"
echo "ok     kx5 --version: $version"
for case in "C /usr/share/man/man1/kx5.1.gz" "cs /usr/share/man/cs/man1/kx5.1.gz"; do
  read -r language page <<<"$case"
  found=$(man -L "$language" -w kx5) || fail "man -L $language -w kx5 finds nothing"
  [[ $found == "$page" ]] || fail "man -L $language -w kx5 finds $found, not $page"
done
page=$(man -L cs kx5 2>/dev/null) || fail "man -L cs kx5 fails"
grep -q "DIÁŘ" <<<"$page" || fail "man -L cs kx5 shows no Czech page"
echo "ok     man -w kx5 finds the English and the Czech page"

echo "--- the login line of the manual page, in a throwaway user's ~/.profile"
login_line='case $- in *i*) kx5 </dev/null ;; esac'
for language in C cs; do
  MANWIDTH=200 man -L "$language" kx5 2>/dev/null | grep -qF 'in *i*) kx5 </dev/null ;; esac' ||
    fail "man -L $language kx5 gives no login line '$login_line'"
done
user=kx5-login-$$
id "$user" >/dev/null 2>&1 && fail "a user $user is there already"
useradd -m -s /bin/bash "$user" || { user=; fail "useradd could not make a user"; }
printf '%s\n' "$login_line" >>"/home/$user/.profile"
quiet=$(su - "$user" -c true 2>&1)
[[ -z $quiet ]] || fail "su - $user -c true prints:"$'\n'"$quiet"
one=$(su - "$user" -c 'date +%F' 2>&1)
[[ $one =~ ^[0-9]{4}-[0-9]{2}-[0-9]{2}$ ]] || fail "su - $user -c 'date +%F' prints:"$'\n'"$one"
# An interactive login shell runs the line: the day's texts, or in a year
# without its edition the question, answered No; no box names its keys.
shown=$(su - "$user" -c 'bash -i -l -c true' 2>/dev/null)
grep -qE '^--- (Tavra [0-9]+\.[0-9]+\. SZ|\(\?\) Korvana 2005) ---$' <<<"$shown" ||
  fail "an interactive login of $user shows no box of kx5:"$'\n'"$shown"
if grep -qE '\[(OK|Ano)' <<<"$shown"; then fail "the login line's boxes name keys:"$'\n'"$shown"; fi
userdel -r "$user" >/dev/null 2>&1 || fail "userdel could not remove $user"
user=
echo "ok     su - user -c true prints nothing; an interactive login shows the day's texts"

echo "--- korvana-2008 beside it: the hand-off through /usr/bin"
shown=$(cd "$work/run" && PATH=/usr/bin:/bin kx5 1.1.2008 </dev/null)
grep -qF "Tavra 1.1.2008 SZ" <<<"$shown" && fail "kx5 1.1.2008 found an edition of 2008 before it was installed"
installed+=(korvana-2008)
run_dpkg -i "$deb_2008"
shown=$(cd "$work/run" && PATH=/usr/bin:/bin kx5 1.1.2008 </dev/null)
for text in "Tavra 1.1.2008 SZ" "Zkušební text edice pro tento den, první."; do
  grep -qF "$text" <<<"$shown" || fail "kx5 1.1.2008 shows no \"$text\" of kx8:"$'\n'"$shown"
done
echo "ok     kx5 1.1.2008 hands the run to /usr/bin/kx8, whose texts are shown"
version=$(PATH=/usr/bin:/bin kx8 --version)
[[ $version == "kx8 (Korvana 2008) 1.12, soubor 4.1.2008" ]] || fail "kx8 --version says: $version"

echo "--- dpkg --purge leaves nothing"
dpkg -L korvana-2005 korvana-2008 | sort -u >"$work/paths"
run_dpkg --purge korvana-2005 korvana-2008
installed=()
for package in korvana-2005 korvana-2008; do
  status=$(dpkg-query -W -f='${db:Status-Abbrev}' "$package" 2>/dev/null || true)
  [[ -z $status || $status == "un "* || $status == pn* ]] ||
    fail "$package is still known to dpkg after --purge: $status"
done
while IFS= read -r path; do
  [[ -n $path && $path != /. ]] || continue
  [[ -e $path || -L $path ]] || continue
  # A folder that another package also holds stays, as it must.
  if [[ -d $path ]] && dpkg -S "$path" >/dev/null 2>&1; then continue; fi
  fail "$path is left after dpkg --purge"
done <"$work/paths"
if man -w kx5 >/dev/null 2>&1; then fail "man -w kx5 still finds a page after the purge"; fi
if command -v kx5 >/dev/null; then fail "kx5 is still on PATH after the purge"; fi
echo "ok     nothing of either package is left"
echo "the Debian packages as expected"
