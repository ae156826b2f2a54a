#!/usr/bin/env bash
# Writes the two small files that go beside a release in its folder, from
# which scripts/site.sh makes the program's web page:
#   release.txt         the release's metadata, one "name=value" a line
#   texts-YEAR.json     the year's texts as data for the page (watchwords_tool json)
#
#   release_metadata.sh DIST TOOL WATCHWORDS YEAR EXE INSTALLER FILE_VERSION PRODUCT_VERSION HOST
#
# Two release settings come from the environment, both optional:
#   KX_RELEASE_NOTES   a UTF-8 text file of what the edition brings, one
#                      point a line; each line becomes a "notes=" line
#   KX_SOURCE_URL      the http(s) address of the project's source code
#
# The release date is SOURCE_DATE_EPOCH when it is set, else the time of the
# project's last commit, as a UTC date; nothing here reads the clock, so the
# same release gives the same files.
set -euo pipefail
export LC_ALL=C.UTF-8
root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=quote.sh
source "$root/scripts/quote.sh"
# shellcheck source=release_fields.sh
source "$root/scripts/release_fields.sh"

fail() {
  echo "release_metadata: $*" >&2
  exit 1
}
(($# == 9)) || fail "usage: release_metadata.sh DIST TOOL WATCHWORDS YEAR EXE INSTALLER" \
  "FILE_VERSION PRODUCT_VERSION HOST"
dist=$1 tool=$2 watchwords=$3 year=$4 exe=$5 installer=$6 file_version=$7 product_version=$8
host=$9

[[ $year =~ ^[1-9][0-9]{3,4}$ ]] || fail "not a year: $(quote "$year")"
for file in "$exe" "$installer"; do
  [[ -f $dist/$file ]] || fail "no $(quote "$file") in $(quote "$dist")"
done

if [[ -n ${SOURCE_DATE_EPOCH:-} ]]; then
  epoch=$SOURCE_DATE_EPOCH
else
  epoch=$(git -C "$root" log -1 --format=%ct 2>/dev/null) ||
    fail "no SOURCE_DATE_EPOCH and no commit to take the release date from"
fi
[[ $epoch =~ ^[0-9]+$ ]] || fail "SOURCE_DATE_EPOCH is not a number of seconds: $(quote "$epoch")"
date=$(date -u -d "@$epoch" +%Y-%m-%d)

# What the edition brings: the notes file's lines, each without the
# line end (CR LF too) and trailing blanks; blank lines at its start and end
# dropped. Nothing without KX_RELEASE_NOTES.
notes=()
if [[ -n ${KX_RELEASE_NOTES:-} ]]; then
  [[ -f $KX_RELEASE_NOTES && -r $KX_RELEASE_NOTES ]] ||
    fail "KX_RELEASE_NOTES names no readable file: $(quote "$KX_RELEASE_NOTES")"
  (($(stat -c %s -- "$KX_RELEASE_NOTES") <= 65536)) ||
    fail "the notes file $(quote "$KX_RELEASE_NOTES") is over 64 KiB: notes are a few lines"
  iconv -f UTF-8 -t UTF-8 <"$KX_RELEASE_NOTES" >/dev/null 2>&1 ||
    fail "the notes file $(quote "$KX_RELEASE_NOTES") is not UTF-8 text"
  number=0
  while IFS= read -r line || [[ -n $line ]]; do
    number=$((number + 1))
    line=${line%$'\r'}
    line=${line%"${line##*[![:blank:]]}"}
    sound_note "$line" ||
      fail "the notes file $(quote "$KX_RELEASE_NOTES"), line $number: not one line of text" \
        "(a control character such as TAB, or over 500 characters): $(quote "$line")"
    notes+=("$line")
  done <"$KX_RELEASE_NOTES"
  while ((${#notes[@]})) && [[ -z ${notes[-1]} ]]; do unset 'notes[-1]'; done
  while ((${#notes[@]})) && [[ -z ${notes[0]} ]]; do notes=("${notes[@]:1}"); done
fi
source_url=${KX_SOURCE_URL:-}
[[ -z $source_url ]] || sound_source_url "$source_url" ||
  fail "KX_SOURCE_URL is no plain http(s) address (host, optional port and path): $(quote "$source_url")"

size() { stat -c %s "$1"; }
sha() { sha256sum "$1" | cut -d' ' -f1; }

texts=texts-$year.json
"$tool" json --year "$year" "$watchwords" >"$dist/$texts.tmp" ||
  fail "watchwords_tool refused the texts of $year in $(quote "$watchwords")"
mv "$dist/$texts.tmp" "$dist/$texts"

# Who signed a file, by its signature: nothing for a signature that does not
# fit the file's bytes (a rebuild with the published signatures attached
# that came out other bytes; it is compared, and differs). Taken first: a
# signature whose signer cannot be found stops the release.
signer_of() {
  local status=0
  "$root/scripts/signer.sh" "$1" || status=$?
  ((status == 0 || status == 3)) || exit 1
  if ((status == 3)); then echo "release_metadata: warning: $(quote "$1") is listed as not signed" >&2; fi
}
installer_signer=$(signer_of "$dist/$installer")
program_signer=$(signer_of "$dist/$exe")
{
  echo "year=$year"
  echo "file_version=$file_version"
  echo "product_version=$product_version"
  echo "date=$date"
  echo "host=$host"
  if [[ -n $source_url ]]; then echo "source_url=$source_url"; fi
  for line in "${notes[@]}"; do echo "notes=$line"; done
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
  # The portable edition, when the release holds it.
  portable=Korvana-$year-prenosna.zip
  if [[ -f $dist/$portable ]]; then
    echo "portable=$portable"
    echo "portable_size=$(size "$dist/$portable")"
    echo "portable_sha256=$(sha "$dist/$portable")"
  fi
  # The edition's Debian package, when the release holds exactly one.
  debs=("$dist/korvana-${year}_"*_*.deb)
  if ((${#debs[@]} == 1)) && [[ -f ${debs[0]} ]]; then
    echo "deb=${debs[0]##*/}"
    echo "deb_size=$(size "${debs[0]}")"
    echo "deb_sha256=$(sha "${debs[0]}")"
  fi
} >"$dist/release.txt"
