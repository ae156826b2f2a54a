#!/usr/bin/env bash
# Makes the installer of one edition with NSIS (see korvana.nsi).
#
#   make_installer.sh PROGRAM EXE YEAR FILE_VERSION PRODUCT_VERSION HOST OUTPUT
#
# PROGRAM is the edition's executable, EXE the name it is installed under
# (KX5.EXE), YEAR its year, FILE_VERSION and PRODUCT_VERSION its versions
# (up to four numbers joined by dots), HOST the host of the program's web
# page (for the Add/Remove entry), OUTPUT the installer to write.
set -euo pipefail

if (($# != 7)); then
  echo "usage: make_installer.sh PROGRAM EXE YEAR FILE_VERSION PRODUCT_VERSION HOST OUTPUT" >&2
  exit 2
fi
program=$1 exe=$2 year=$3 file_version=$4 product_version=$5 host=$6 output=$7
here=$(cd "$(dirname "$0")" && pwd)

command -v makensis >/dev/null ||
  { echo "make_installer: makensis is not installed; scripts/install_windows_tools.sh installs it" >&2; exit 1; }
[[ -f $program ]] || { echo "make_installer: no program at $program" >&2; exit 1; }
[[ $file_version =~ ^[0-9]+(\.[0-9]+){0,3}$ ]] ||
  { echo "make_installer: '$file_version' is no version of up to four numbers" >&2; exit 1; }
# The host goes into the script's defines and the registry: a host name's
# letters, digits, dots, hyphens and a port only.
[[ $host =~ ^[A-Za-z0-9]([A-Za-z0-9.-]*[A-Za-z0-9])?(:[0-9]+)?$ ]] ||
  { echo "make_installer: '$host' is no host name" >&2; exit 1; }

# The version block of the installer wants four numbers.
IFS=. read -ra numbers <<<"$file_version"
while ((${#numbers[@]} < 4)); do numbers+=(0); done
version_numbers=$(IFS=.; echo "${numbers[*]}")

mkdir -p "$(dirname "$output")"
rm -f "$output.tmp"
makensis -V2 -WX -INPUTCHARSET UTF8 \
  "-DPROGRAM=$(realpath "$program")" "-DEXE=$exe" "-DYEAR=$year" \
  "-DFILE_VERSION=$file_version" "-DVERSION_NUMBERS=$version_numbers" \
  "-DPRODUCT_VERSION=$product_version" "-DHOST=$host" "-DDIARY=$here/DIAR.TXT" \
  "-DOUTFILE=$(realpath -m "$output.tmp")" "$here/korvana.nsi"
mv "$output.tmp" "$output"
