#!/usr/bin/env bash
# Writes the two small files that go beside a release in its folder, from
# which scripts/site.sh makes the program's web page:
#   release.txt         the release's metadata, one "name=value" a line
#   texts-YEAR.json     the year's texts as data for the page (watchwords_tool json)
#
#   release_metadata.sh DIST TOOL WATCHWORDS YEAR EXE INSTALLER FILE_VERSION PRODUCT_VERSION HOST
#
# The release date is SOURCE_DATE_EPOCH when it is set, else the time of the
# project's last commit, as a UTC date; nothing here reads the clock, so the
# same release gives the same files.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

fail() {
  echo "release_metadata: $*" >&2
  exit 1
}
(($# == 9)) || fail "usage: release_metadata.sh DIST TOOL WATCHWORDS YEAR EXE INSTALLER" \
  "FILE_VERSION PRODUCT_VERSION HOST"
dist=$1 tool=$2 watchwords=$3 year=$4 exe=$5 installer=$6 file_version=$7 product_version=$8
host=$9

[[ $year =~ ^[1-9][0-9]{3,4}$ ]] || fail "not a year: $year"
for file in "$exe" "$installer"; do
  [[ -f $dist/$file ]] || fail "no $file in $dist"
done

if [[ -n ${SOURCE_DATE_EPOCH:-} ]]; then
  epoch=$SOURCE_DATE_EPOCH
else
  epoch=$(git -C "$root" log -1 --format=%ct 2>/dev/null) ||
    fail "no SOURCE_DATE_EPOCH and no commit to take the release date from"
fi
[[ $epoch =~ ^[0-9]+$ ]] || fail "SOURCE_DATE_EPOCH is not a number of seconds: $epoch"
date=$(date -u -d "@$epoch" +%Y-%m-%d)

# A serial number, decimal or 0x-hexadecimal, as hexadecimal digits
# without leading zeros.
hex_number() { python3 -c 'import sys; print(format(int(sys.argv[1], 0), "X"))' "$1"; }

# The name of whoever signed a file: the common name (else the whole
# subject) of the certificate that its Authenticode signature names as the
# signer; nothing for a file that is not signed.
signer_of() {
  local file=$1 work serial subject cert
  work=$(mktemp -d)
  # shellcheck disable=SC2064
  trap "rm -rf '$work'" RETURN
  osslsigncode extract-signature -in "$file" -out "$work/signature.der" >/dev/null 2>&1 || return 0
  # openssl prints a long serial in hexadecimal (0x…), a short one in
  # decimal; both sides are compared as one hexadecimal number.
  serial=$(openssl pkcs7 -inform DER -in "$work/signature.der" -print 2>/dev/null |
    sed -n '/signer_info:/,$ s/^ *serial: *\(0x[0-9A-Fa-f]*\|[0-9]*\).*/\1/p' | head -1)
  [[ -z $serial ]] || serial=$(hex_number "$serial")
  openssl pkcs7 -inform DER -in "$work/signature.der" -print_certs 2>/dev/null |
    awk -v dir="$work" '/BEGIN CERTIFICATE/ { n++ } n { print > (dir "/cert" n ".pem") }'
  for cert in "$work"/cert*.pem; do
    [[ -f $cert ]] || continue
    if [[ $(hex_number "0x$(openssl x509 -in "$cert" -noout -serial | sed 's/^serial=//')") == "$serial" ]]; then
      subject=$(openssl x509 -in "$cert" -noout -subject -nameopt utf8,sep_multiline,sname |
        sed -n 's/^ *CN=//p' | head -1)
      [[ -n $subject ]] ||
        subject=$(openssl x509 -in "$cert" -noout -subject -nameopt utf8,sname | sed 's/^subject=//')
      printf '%s' "$subject" | tr -d '\000-\037'
      return 0
    fi
  done
  fail "$file is signed, but its signer's certificate is not in the signature"
}

size() { stat -c %s "$1"; }
sha() { sha256sum "$1" | cut -d' ' -f1; }

texts=texts-$year.json
"$tool" json --year "$year" "$watchwords" >"$dist/$texts.tmp" ||
  fail "watchwords_tool refused the texts of $year in $watchwords"
mv "$dist/$texts.tmp" "$dist/$texts"

# Taken first: a signature whose signer cannot be found stops the release.
installer_signer=$(signer_of "$dist/$installer")
program_signer=$(signer_of "$dist/$exe")
{
  echo "year=$year"
  echo "file_version=$file_version"
  echo "product_version=$product_version"
  echo "date=$date"
  echo "host=$host"
  echo "installer=$installer"
  echo "installer_size=$(size "$dist/$installer")"
  echo "installer_sha256=$(sha "$dist/$installer")"
  echo "installer_signer=$installer_signer"
  echo "program=$exe"
  echo "program_size=$(size "$dist/$exe")"
  echo "program_sha256=$(sha "$dist/$exe")"
  echo "program_signer=$program_signer"
  echo "texts=$texts"
  echo "texts_sha256=$(sha "$dist/$texts")"
} >"$dist/release.txt"
