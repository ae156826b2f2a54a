#!/usr/bin/env bash
# Builds the program's web page from release folders:
#
#   site.sh OUT DIST...
#
# Each DIST is a folder that scripts/release.sh left: its installer,
# SHA256SUMS, release.txt and texts-YEAR.json. OUT is then the whole site,
# to be copied as it is to the web host: tavra.htm with its stylesheet,
# script and picture, every edition's installer, SHA256SUMS of the
# installers, and texty/YEAR.json, the texts of each year for the page.
#
# The same releases give the same bytes: the page takes its dates from the
# releases' metadata and lists the editions newest first.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source_dir=$root/site

fail() {
  echo "site: $*" >&2
  exit 1
}
(($# >= 2)) || fail "usage: site.sh OUT DIST..."
out=$1
shift

# The metadata of each release, checked field by field: the page quotes it.
declare -A meta
years=()
index=0
for dist in "$@"; do
  [[ -f $dist/release.txt ]] || fail "$dist has no release.txt: is it a release folder?"
  declare -A seen=()
  while IFS= read -r line || [[ -n $line ]]; do
    [[ $line == *=* ]] || fail "$dist/release.txt: not a name=value line: $line"
    key=${line%%=*} value=${line#*=}
    case $key in
    year) [[ $value =~ ^[1-9][0-9]{3,4}$ ]] ;;
    file_version | product_version) [[ $value =~ ^[0-9]+(\.[0-9]+){0,3}$ ]] ;;
    date) [[ $value =~ ^[0-9]{4}-[0-9]{2}-[0-9]{2}$ ]] ;;
    host) [[ $value =~ ^[A-Za-z0-9.:-]*$ ]] ;;
    installer | program | texts) [[ $value =~ ^[A-Za-z0-9][A-Za-z0-9._-]*$ ]] ;;
    installer_size | program_size) [[ $value =~ ^[0-9]+$ ]] ;;
    installer_sha256 | program_sha256 | texts_sha256) [[ $value =~ ^[0-9a-f]{64}$ ]] ;;
    installer_signer | program_signer) [[ $value != *[[:cntrl:]]* ]] ;;
    *) fail "$dist/release.txt: unknown field $key" ;;
    esac || fail "$dist/release.txt: $key has a value that cannot be right: $value"
    meta[$index.$key]=$value
    seen[$key]=1
  done <"$dist/release.txt"
  for key in year file_version product_version date installer installer_size installer_sha256 \
    installer_signer texts texts_sha256; do
    [[ -n ${seen[$key]:-} ]] || fail "$dist/release.txt has no $key"
  done
  unset seen
  year=${meta[$index.year]}
  for other in "${years[@]}"; do
    [[ ${other#* } != "$year" ]] || fail "two releases of $year: ${meta[${other%% *}.dist]} and $dist"
  done
  meta[$index.dist]=$dist
  # What the page offers must be what the release holds.
  installer=$dist/${meta[$index.installer]}
  [[ -f $installer ]] || fail "$dist has no ${meta[$index.installer]}"
  [[ $(stat -c %s "$installer") == "${meta[$index.installer_size]}" ]] ||
    fail "$installer is not the size release.txt gives"
  [[ $(sha256sum "$installer" | cut -d' ' -f1) == "${meta[$index.installer_sha256]}" ]] ||
    fail "$installer does not have the SHA-256 that release.txt gives"
  grep -qxF "${meta[$index.installer_sha256]}  ${meta[$index.installer]}" "$dist/SHA256SUMS" ||
    fail "$dist/SHA256SUMS does not list ${meta[$index.installer]} with its SHA-256"
  [[ -f $dist/${meta[$index.texts]} ]] || fail "$dist has no ${meta[$index.texts]}"
  [[ $(sha256sum "$dist/${meta[$index.texts]}" | cut -d' ' -f1) == "${meta[$index.texts_sha256]}" ]] ||
    fail "$dist/${meta[$index.texts]} does not have the SHA-256 that release.txt gives"
  head -c 64 "$dist/${meta[$index.texts]}" | grep -q "^{\"year\":$year," ||
    fail "$dist/${meta[$index.texts]} does not hold the texts of $year"
  years+=("$index $year")
  index=$((index + 1))
done
mapfile -t order < <(printf '%s\n' "${years[@]}" | sort -k2,2nr | cut -d' ' -f1)

# OUT is made afresh, but only where a site was or nothing is.
if [[ -e $out ]]; then
  [[ -d $out ]] || fail "$out is not a folder"
  if [[ -n $(ls -A "$out") && ! -f $out/tavra.htm ]]; then
    fail "$out holds files but no tavra.htm; not replacing a folder that is not a site"
  fi
  find "$out" -mindepth 1 -delete
fi
mkdir -p "$out/texty"

escape() {
  local text=$1
  text=${text//&/&amp;}
  text=${text//</&lt;}
  text=${text//>/&gt;}
  text=${text//\"/&quot;}
  printf '%s' "$text"
}
# 24. 12. 2005
czech_date() {
  local y=${1%%-*} rest=${1#*-}
  local m=${rest%%-*} d=${rest#*-}
  printf '%d.&nbsp;%d.&nbsp;%d' "$((10#$d))" "$((10#$m))" "$y"
}
# 98,3&nbsp;kB (100&nbsp;664&nbsp;B)
czech_size() {
  local bytes=$1 tenths grouped
  tenths=$(((bytes * 10 + 512) / 1024))
  grouped=$(printf '%s' "$bytes" | rev | sed 's/[0-9]\{3\}/&\n/g' | sed '/^$/d' |
    paste -sd' ' | rev | sed 's/ /\&nbsp;/g')
  printf '%d,%d&nbsp;kB (%s&nbsp;B)' "$((tenths / 10))" "$((tenths % 10))" "$grouped"
}

rows=$out/.rows
: >"$rows"
: >"$out/SHA256SUMS"
for i in "${order[@]}"; do
  year=${meta[$i.year]}
  installer=${meta[$i.installer]}
  signer=${meta[$i.installer_signer]}
  if [[ -n $signer ]]; then
    signed="ano, $(escape "$signer")"
  else
    signed="ne"
  fi
  cp "${meta[$i.dist]}/$installer" "$out/$installer"
  cp "${meta[$i.dist]}/${meta[$i.texts]}" "$out/texty/$year.json"
  echo "${meta[$i.installer_sha256]}  $installer" >>"$out/SHA256SUMS"
  {
    printf '<tr data-rok="%s">' "$year"
    printf '<td data-nazev="Ročník">%s</td>' "$year"
    printf '<td data-nazev="Verze">%s (soubor %s)</td>' "${meta[$i.product_version]}" \
      "${meta[$i.file_version]}"
    printf '<td data-nazev="Vydáno"><time datetime="%s">%s</time></td>' "${meta[$i.date]}" \
      "$(czech_date "${meta[$i.date]}")"
    printf '<td data-nazev="Instalátor"><a href="%s">%s</a></td>' "$installer" "$installer"
    printf '<td data-nazev="Velikost">%s</td>' "$(czech_size "${meta[$i.installer_size]}")"
    printf '<td data-nazev="SHA-256"><code class="soucet">%s</code></td>' \
      "${meta[$i.installer_sha256]}"
    printf '<td data-nazev="Podpis">%s</td></tr>\n' "$signed"
  } >>"$rows"
done
newest=${meta[${order[0]}.installer]}

# The picture's size, read from its PNG header, so that the page keeps its
# layout while the picture loads.
shot=$root/docs/screenshot.png
read -r shot_width shot_height < <(od -An -tu1 -j16 -N8 "$shot" |
  awk '{ print $1 * 16777216 + $2 * 65536 + $3 * 256 + $4, $5 * 16777216 + $6 * 65536 + $7 * 256 + $8 }')
[[ ${shot_width:-0} -gt 0 && ${shot_height:-0} -gt 0 ]] || fail "$shot is no PNG picture"

awk -v rows="$rows" -v newest="$newest" -v width="$shot_width" -v height="$shot_height" '
  $0 == "@RELEASES@" { while ((getline line < rows) > 0) print line; next }
  { gsub(/@NEWEST_INSTALLER@/, newest); gsub(/@SHOT_WIDTH@/, width); gsub(/@SHOT_HEIGHT@/, height); print }
' "$source_dir/tavra.htm" >"$out/tavra.htm"
rm -f "$rows"
! grep -q '@[A-Z_]*@' "$out/tavra.htm" || fail "site/tavra.htm has a placeholder site.sh does not fill"
cp "$source_dir/styl.css" "$source_dir/tavra.js" "$out/"
cp "$shot" "$out/screenshot.png"

echo "site of $(printf '%s\n' "${years[@]}" | cut -d' ' -f2 | sort -nr | paste -sd' ') in $out"
