#!/usr/bin/env bash
# Installs a native build with `cmake --install` into a fresh prefix and
# checks that exactly the edition's files land where GNUInstallDirs puts
# them: the program in bin/, runnable from there; its pages in share/man/;
# the documents in share/doc/korvana-YEAR/, the sample diary in its
# examples/ as UTF-8 with LF.
#
#   install_tree_test.sh BUILD NAME YEAR
set -euo pipefail
build=${1:?usage: install_tree_test.sh BUILD NAME YEAR} name=${2:?} year=${3:?}
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build" --prefix "$prefix" >/dev/null
expected=$(printf '%s\n' "bin/$name" "share/doc/korvana-$year/examples/DIAR.TXT" \
  "share/doc/korvana-$year/LICENSE" "share/doc/korvana-$year/README.md" \
  "share/man/cs/man1/$name.1" "share/man/man1/$name.1" | LC_ALL=C sort)
installed=$(cd "$prefix" && find . ! -type d -printf '%P\n' | LC_ALL=C sort)
if [[ $installed != "$expected" ]]; then
  echo "FAILED the install holds:"
  printf '%s\n' "$installed"
  echo "expected:"
  printf '%s\n' "$expected"
  exit 1
fi
[[ -x $prefix/bin/$name ]] || { echo "FAILED bin/$name is not executable"; exit 1; }
grep -q "^\.TH ${name^^} 1 " "$prefix/share/man/man1/$name.1" ||
  { echo "FAILED share/man/man1/$name.1 is not the page of $name"; exit 1; }
# Where to report a fault, as the build was given it (KX_CONTACT), or the
# sentence that none is given.
contact=$(sed -n 's/^KX_CONTACT:STRING=//p' "$build/CMakeCache.txt")
if [[ -z $contact ]]; then
  wanted=("Kontaktní adresa pro hlášení chyb tu uvedena není." "No address for reporting faults is given here.")
else
  wanted=(".IR ${contact//-/\\-} ." ".IR ${contact//-/\\-} .")
fi
grep -qxF -- "${wanted[0]}" "$prefix/share/man/cs/man1/$name.1" &&
  grep -qxF -- "${wanted[1]}" "$prefix/share/man/man1/$name.1" ||
  { echo "FAILED the pages do not say where to report a fault: ${wanted[*]}"; exit 1; }
# The sample diary is the Windows installer's, as Linux text: UTF-8 with LF.
sample=$prefix/share/doc/korvana-$year/examples/DIAR.TXT
root=$(cd "$(dirname "$0")/../.." && pwd)
iconv -f WINDOWS-1250 -t UTF-8 "$root/installer/DIAR.TXT" | tr -d '\r' | cmp -s - "$sample" ||
  { echo "FAILED $sample is not the sample diary in UTF-8 with LF"; exit 1; }
if grep -q $'\r' "$sample" || ! iconv -f UTF-8 -t UTF-8 "$sample" >/dev/null || ! grep -q 'ř' "$sample"; then
  echo "FAILED $sample is not UTF-8 with LF"
  exit 1
fi
shown=$(cd "$prefix" && "$prefix/bin/$name" 24.12.$year </dev/null)
grep -q "Tavra 24.12.$year SZ" <<<"$shown" || { echo "FAILED bin/$name shows: $shown"; exit 1; }
echo "ok     cmake --install puts $name and its files in place"
