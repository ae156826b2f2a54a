#!/usr/bin/env bash
# Builds the program's web page from release folders:
#
#   site.sh OUT DIST...
#
# Each DIST is a folder that scripts/release.sh left: its installer,
# SHA256SUMS, release.txt, texts-YEAR.json and, when the edition has one,
# its Debian package. OUT is then the whole site, to be copied as it is to
# the web host: tavra.htm with its stylesheet, script and picture, LICENSE,
# every edition's installer and Debian package, SHA256SUMS of those, and
# texty/YEAR-MM.json, the texts of each month of each year for the page.
#
# The same releases give the same bytes: the page takes its dates from the
# releases' metadata and lists the editions newest first. What the page
# says of a release is checked against the release's own files; who signed
# an installer is read from the installer's signature.
#
# OUT is made afresh: everything is checked and built aside first, and OUT
# is then replaced, but only when it is missing, empty or a site (it holds
# nothing but a site's files), and never when it is or holds a release
# folder or the page's sources. A symbolic link is followed: the site is
# made afresh in the folder it names.
set -euo pipefail
export LC_ALL=C.UTF-8
root=$(cd "$(dirname "$0")/.." && pwd -P)
source_dir=$root/site
# The page's own files besides tavra.htm, published as they are.
page_files=(styl.css tavra.js)
# shellcheck source=quote.sh
source "$root/scripts/quote.sh"
# shellcheck source=release_fields.sh
source "$root/scripts/release_fields.sh"

fail() {
  echo "site: $*" >&2
  exit 1
}
(($# >= 2)) || fail "usage: site.sh OUT DIST..."
out=$1
shift
for tool in osslsigncode openssl python3; do
  command -v "$tool" >/dev/null || fail "needs $tool (Debian: apt-get install $tool)"
done

# The metadata of each release, checked field by field: the page quotes it.
declare -A meta
years=()
index=0
for given in "$@"; do
  [[ -d $given ]] || fail "$(quote "$given") is no folder"
  dist=$(realpath -- "$given")
  shown=$(quote "$given")
  txt=$dist/release.txt
  [[ -f $txt ]] || fail "$shown has no release.txt: is it a release folder?"
  (($(stat -c %s -- "$txt") <= 1048576)) || fail "$shown/release.txt is over 1 MiB"
  iconv -f UTF-8 -t UTF-8 <"$txt" >/dev/null 2>&1 || fail "$shown/release.txt is not UTF-8 text"
  declare -A seen=()
  notes=0
  while IFS= read -r line || [[ -n $line ]]; do
    [[ $line =~ ^([a-z0-9_]+)=(.*)$ ]] ||
      fail "$shown/release.txt: not a name=value line: $(quote "$line")"
    key=${BASH_REMATCH[1]} value=${BASH_REMATCH[2]}
    [[ $key == notes || -z ${seen[$key]:-} ]] || fail "$shown/release.txt gives $key twice"
    case $key in
    year) [[ $value =~ ^[1-9][0-9]{3,4}$ ]] && ((value >= 2001 && value <= 65535)) ;;
    file_version | product_version) [[ $value =~ ^[0-9]{1,5}(\.[0-9]{1,5}){0,3}$ ]] ;;
    # A date of the calendar: date(1) reads it back as the same day.
    date) [[ $value =~ ^[0-9]{4}-[0-9]{2}-[0-9]{2}$ && $(date -u -d "$value" +%F 2>/dev/null) == "$value" ]] ;;
    host) [[ $value =~ ^[A-Za-z0-9.:-]{0,253}$ ]] ;;
    # The names are checked against the year below.
    installer | program | texts | deb) [[ $value =~ ^[A-Za-z0-9][A-Za-z0-9._+~-]{0,199}$ ]] ;;
    installer_size | program_size | deb_size) [[ $value =~ ^(0|[1-9][0-9]{0,11})$ ]] ;;
    installer_sha256 | program_sha256 | texts_sha256 | deb_sha256) [[ $value =~ ^[0-9a-f]{64}$ ]] ;;
    installer_signer | program_signer) ((${#value} <= 1000)) && [[ $value != *[[:cntrl:]]* ]] ;;
    source_url) sound_source_url "$value" ;;
    notes) sound_note "$value" ;;
    *) fail "$shown/release.txt: unknown field $(quote "$key")" ;;
    esac || fail "$shown/release.txt: $key has a value that cannot be right: $(quote "$value")"
    if [[ $key == notes ]]; then
      meta[$index.notes.$notes]=$value
      notes=$((notes + 1))
    else
      meta[$index.$key]=$value
    fi
    seen[$key]=1
  done <"$txt"
  meta[$index.notes]=$notes
  for key in year file_version product_version date installer installer_size installer_sha256 \
    installer_signer texts texts_sha256; do
    [[ -n ${seen[$key]:-} ]] || fail "$shown/release.txt has no $key"
  done
  if [[ -n ${seen[deb]:-}${seen[deb_size]:-}${seen[deb_sha256]:-} ]]; then
    [[ -n ${seen[deb]:-} && -n ${seen[deb_size]:-} && -n ${seen[deb_sha256]:-} ]] ||
      fail "$shown/release.txt: deb, deb_size and deb_sha256 go together"
  fi
  unset seen
  year=${meta[$index.year]}
  # The names are the edition's own, so that no file of the site can take
  # another's name (an installer called tavra.js, say).
  [[ ${meta[$index.installer]} == "Korvana-$year-instalace.exe" ]] ||
    fail "$shown/release.txt: the installer of $year is Korvana-$year-instalace.exe, not" \
      "$(quote "${meta[$index.installer]}")"
  [[ ${meta[$index.texts]} == "texts-$year.json" ]] ||
    fail "$shown/release.txt: the texts of $year are texts-$year.json, not $(quote "${meta[$index.texts]}")"
  if ((year == 2001)); then program=KX.EXE; else program=KX$((year - 2000)).EXE; fi
  [[ -z ${meta[$index.program]:-} || ${meta[$index.program]} == "$program" ]] ||
    fail "$shown/release.txt: the program of $year is $program, not $(quote "${meta[$index.program]}")"
  if [[ -n ${meta[$index.deb]:-} ]]; then
    [[ ${meta[$index.deb]} =~ ^korvana-${year}_[0-9][A-Za-z0-9.+~-]*_[a-z0-9-]+\.deb$ ]] ||
      fail "$shown/release.txt: $(quote "${meta[$index.deb]}") is no name of the Debian package" \
        "of $year (korvana-${year}_VERSION_ARCH.deb)"
  fi
  for other in "${years[@]}"; do
    [[ ${other#* } != "$year" ]] ||
      fail "two releases of $year: $(quote "${meta[${other%% *}.given]}") and $shown"
  done
  meta[$index.dist]=$dist
  meta[$index.given]=$given

  # What the page offers must be what the release holds.
  for kind in installer deb; do
    [[ -n ${meta[$index.$kind]:-} ]] || continue
    name=${meta[$index.$kind]}
    file=$dist/$name
    [[ -f $file && ! -L $file ]] || fail "$shown has no $name"
    [[ $(stat -c %s -- "$file") == "${meta[$index.${kind}_size]}" ]] ||
      fail "$shown/$name is not the size release.txt gives"
    [[ $(sha256sum -- "$file" | cut -d' ' -f1) == "${meta[$index.${kind}_sha256]}" ]] ||
      fail "$shown/$name does not have the SHA-256 that release.txt gives"
    grep -qxF "${meta[$index.${kind}_sha256]}  $name" "$dist/SHA256SUMS" 2>/dev/null ||
      fail "$shown/SHA256SUMS does not list $name with its SHA-256"
  done
  texts=$dist/${meta[$index.texts]}
  [[ -f $texts ]] || fail "$shown has no ${meta[$index.texts]}"
  [[ $(sha256sum -- "$texts" | cut -d' ' -f1) == "${meta[$index.texts_sha256]}" ]] ||
    fail "$shown/${meta[$index.texts]} does not have the SHA-256 that release.txt gives"

  # The signer is whoever the installer's own signature names; release.txt
  # only claims it. A signature that does not fit the installer's bytes is
  # no signature: refused where release.txt claims a signer, else listed as
  # not signed (as release_metadata.sh wrote it).
  status=0
  signer=$("$root/scripts/signer.sh" "$dist/${meta[$index.installer]}") || status=$?
  if ((status == 3)) && [[ -z ${meta[$index.installer_signer]} ]]; then
    echo "site: warning: $shown/${meta[$index.installer]} is listed as not signed" >&2
  elif ((status)); then
    fail "$shown/${meta[$index.installer]}: its signature is not sound, so the page cannot name a signer"
  fi
  if [[ $signer != "${meta[$index.installer_signer]}" ]]; then
    echo "site: warning: $shown/release.txt names the installer's signer" \
      "$(quote "${meta[$index.installer_signer]}"), its signature $(quote "$signer");" \
      "the page gives the signature's" >&2
  fi
  meta[$index.signer]=$signer
  years+=("$index $year")
  index=$((index + 1))
done
mapfile -t order < <(printf '%s\n' "${years[@]}" | sort -k2,2nr | cut -d' ' -f1)
newest=${order[0]}

# OUT: never the release folders, the page's sources or a folder of
# someone else's files. Paths are taken absolute, so that none reads as an
# option.
out_real=$(realpath -m -- "$out")
shown_out=$(quote "$out")
[[ $out_real != / ]] || fail "OUT $shown_out is the root folder"
holds() { [[ $2 == "$1" || $2 == "$1"/* ]]; }
for i in "${order[@]}"; do
  ! holds "$out_real" "${meta[$i.dist]}" ||
    fail "OUT $shown_out is or holds the release folder $(quote "${meta[$i.given]}"), which making" \
      "the site afresh would delete; give a folder of its own"
done
for source in "$source_dir" "$root/docs/screenshot.png" "$root/LICENSE" "$root/scripts"; do
  ! holds "$out_real" "$source" ||
    fail "OUT $shown_out is or holds the page's sources ($(quote "$source")); give a folder of its own"
done
# A site's files, by name and kind: what this script writes.
site_file() {  # site_file TYPE NAME
  local type=$1 name=$2 file
  for file in tavra.htm "${page_files[@]}" screenshot.png LICENSE SHA256SUMS; do
    [[ $name != "$file" ]] || { [[ $type == f ]]; return; }
  done
  case $name in
  texty) [[ $type == d ]] ;;
  texty/*/*) false ;;
  texty/*.json | Korvana-*-instalace.exe | korvana-*.deb) [[ $type == f ]] ;;
  *) false ;;
  esac
}
if [[ -e $out_real ]]; then
  [[ -d $out_real ]] || fail "OUT $shown_out is not a folder"
  # A made page has no placeholders left; the template of any copy of the
  # project has.
  ! grep -qsE '@[A-Z_]+@' "$out_real/tavra.htm" ||
    fail "OUT $shown_out looks like the page's sources (its tavra.htm has placeholders); give a" \
      "folder of its own"
  while IFS= read -r -d '' entry; do
    site_file "${entry%% *}" "${entry#* }" ||
      fail "OUT $shown_out holds $(quote "${entry#* }"), which is no file of a site; not replacing" \
        "a folder that is not a site"
  done < <(find "$out_real" -mindepth 1 -printf '%y %P\0')
fi

for file in tavra.htm "${page_files[@]}"; do
  [[ -f $source_dir/$file ]] || fail "the page's source $file is missing from site/"
done
[[ -f $root/LICENSE ]] || fail "the project has no LICENSE to publish"
# The picture's size, read from its PNG header, so that the page keeps its
# layout while the picture loads.
shot=$root/docs/screenshot.png
read -r shot_width shot_height < <(od -An -tu1 -j16 -N8 "$shot" |
  awk '{ print $1 * 16777216 + $2 * 65536 + $3 * 256 + $4, $5 * 16777216 + $6 * 65536 + $7 * 256 + $8 }')
[[ ${shot_width:-0} -gt 0 && ${shot_height:-0} -gt 0 ]] || fail "docs/screenshot.png is no PNG picture"

# Everything is made aside first; OUT changes only once all of it is made.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
stage=$work/site
parts=$work/parts
mkdir -p "$stage/texty" "$parts"

# Each year's texts as one file a month, texty/YEAR-MM.json: the month's
# array of the release's texts-YEAR.json, checked to be a sound year first.
split_months() {  # split_months TEXTS YEAR FOLDER
  python3 - "$@" <<'PY'
import calendar, json, sys

path, year, folder = sys.argv[1], int(sys.argv[2]), sys.argv[3]


def text(value):
    """As the release's tool writes a JSON string: "<", ">" and "&" escaped too."""
    out = []
    for c in value:
        if c in '"\\':
            out.append("\\" + c)
        elif ord(c) < 0x20 or c in "<>&" or ord(c) == 0x7F:
            out.append("\\u%04x" % ord(c))
        else:
            out.append(c)
    return '"' + "".join(out) + '"'


try:
    data = json.load(open(path, encoding="utf-8"))
except ValueError as error:
    sys.exit(f"is no JSON ({error})")
if not isinstance(data, dict) or data.get("year") != year or not isinstance(data.get("months"), list):
    sys.exit(f"does not hold the texts of {year}")
months = data["months"]
if len(months) != 12:
    sys.exit(f"has {len(months)} months")
for number, month in enumerate(months, 1):
    days = calendar.monthrange(year, number)[1]
    if not isinstance(month, list) or len(month) != days or not all(
            isinstance(day, list) and len(day) == 2 and all(isinstance(t, str) for t in day)
            for day in month):
        sys.exit(f"month {number} is not {days} days of two texts")
    with open(f"{folder}/{year}-{number:02d}.json", "w", encoding="utf-8", newline="\n") as out:
        out.write("[" + ",\n".join("[" + text(a) + "," + text(b) + "]" for a, b in month) + "]\n")
PY
}

# Text as HTML, in an element or an attribute's value: the five characters
# that markup reads written as references. sed, not bash's pattern
# substitution, whose replacement takes "&" for the match when the shell's
# patsub_replacement is on.
html() { printf '%s' "$1" | sed -e 's/&/\&amp;/g' -e 's/</\&lt;/g' -e 's/>/\&gt;/g' -e 's/"/\&quot;/g' -e "s/'/\&#39;/g"; }
# 24.&nbsp;12.&nbsp;2005
czech_date() {
  local y=${1%%-*} rest=${1#*-}
  local m=${rest%%-*} d=${rest#*-}
  printf '%d.&nbsp;%d.&nbsp;%d' "$((10#$d))" "$((10#$m))" "$y"
}
# 174&nbsp;104
grouped() { printf '%s' "$1" | rev | sed 's/[0-9]\{3\}/&\n/g' | sed '/^$/d' | paste -sd' ' | rev | sed 's/ /\&nbsp;/g'; }
# 174,1&nbsp;kB: SI units (1 kB = 1000 B), one decimal, rounded half up.
si_size() {
  local bytes=$1 tenths
  if ((bytes < 1000)); then
    printf '%d&nbsp;B' "$bytes"
    return
  fi
  tenths=$(((bytes + 50) / 100))
  if ((tenths < 10000)); then
    printf '%d,%d&nbsp;kB' "$((tenths / 10))" "$((tenths % 10))"
  else
    tenths=$(((bytes + 50000) / 100000))
    printf '%s,%d&nbsp;MB' "$(grouped "$((tenths / 10))")" "$((tenths % 10))"
  fi
}
# 174,1&nbsp;kB (174&nbsp;104&nbsp;B)
size_in_full() { printf '%s (%s&nbsp;B)' "$(si_size "$1")" "$(grouped "$1")"; }
signed() {  # signed INDEX
  if [[ -n ${meta[$1.signer]} ]]; then printf 'ano, %s' "$(html "${meta[$1.signer]}")"; else printf 'ne'; fi
}
# One version an edition, the product's; the file's only as a detail.
version() {  # version INDEX
  html "${meta[$1.product_version]}"
}
# A command that may wrap at its blanks only.
winget() {
  printf '<code class="prikaz"><span>winget</span> <span>install</span> <span>--id</span>'
  printf ' <span>Korvana.Korvana%s</span> <span>-e</span></code>' "$(html "$1")"
}
# What an edition brings: its notes as a list, a leading "- " or "* " of
# a point dropped; nothing without notes.
notes_list() {  # notes_list INDEX
  local n line
  ((meta[$1.notes])) || return 0
  printf '<ul class="novinky">\n'
  for ((n = 0; n < meta[$1.notes]; n++)); do
    line=${meta[$1.notes.$n]}
    [[ -n $line ]] || continue
    [[ ! $line =~ ^[-*•][[:blank:]]+(.*)$ ]] || line=${BASH_REMATCH[1]}
    printf '<li>%s</li>\n' "$(html "$line")"
  done
  printf '</ul>\n'
}

# The files: installers and Debian packages newest first, with their sums.
: >"$stage/SHA256SUMS"
for i in "${order[@]}"; do
  year=${meta[$i.year]}
  for kind in installer deb; do
    [[ -n ${meta[$i.$kind]:-} ]] || continue
    cp -- "${meta[$i.dist]}/${meta[$i.$kind]}" "$stage/${meta[$i.$kind]}"
    echo "${meta[$i.${kind}_sha256]}  ${meta[$i.$kind]}" >>"$stage/SHA256SUMS"
  done
  problem=$(split_months "${meta[$i.dist]}/${meta[$i.texts]}" "$year" "$stage/texty" 2>&1) ||
    fail "$(quote "${meta[$i.given]}")/${meta[$i.texts]} $(quote "$problem")"
done

# The newest edition: one button, and what belongs to it.
i=$newest
year=$(html "${meta[$i.year]}")
installer=$(html "${meta[$i.installer]}")
{
  printf '<div class="nejnovejsi" data-rok="%s">\n' "$year"
  printf '<p><a class="tlacitko" href="%s">Stáhnout Korvanu %s' "$installer" "$year"
  printf '<span class="tlacitko-popis">ročník %s, verze %s, %s</span></a></p>\n' "$year" \
    "$(html "${meta[$i.product_version]}")" "$(si_size "${meta[$i.installer_size]}")"
  printf '<dl class="udaje">\n'
  printf '<dt>Verze</dt><dd>%s</dd>\n' "$(version "$i")"
  printf '<dt>Vydáno</dt><dd><time datetime="%s">%s</time></dd>\n' "$(html "${meta[$i.date]}")" \
    "$(czech_date "${meta[$i.date]}")"
  printf '<dt>Instalátor</dt><dd><a href="%s">%s</a>, %s</dd>\n' "$installer" "$installer" \
    "$(size_in_full "${meta[$i.installer_size]}")"
  printf '<dt>SHA-256</dt><dd><code class="soucet">%s</code></dd>\n' "${meta[$i.installer_sha256]}"
  printf '<dt>Podpis</dt><dd class="podpis">%s</dd>\n' "$(signed "$i")"
  printf '<dt>winget</dt><dd>%s</dd>\n' "$(winget "${meta[$i.year]}")"
  printf '<dt>Verze souboru</dt><dd>%s</dd>\n' "$(html "${meta[$i.file_version]}")"
  printf '</dl>\n'
  if ((meta[$i.notes])); then
    printf '<h3 id="novinky-%s">Co přináší ročník %s</h3>\n' "$year" "$year"
    notes_list "$i"
  fi
  printf '</div>\n'
} >"$parts/NEWEST"

# The older editions: the table, then what each of them brought.
: >"$parts/OLDER"
if ((${#order[@]} > 1)); then
  {
    printf '<h3 id="starsi-rocniky">Starší ročníky</h3>\n'
    printf '<div class="tabulka">\n<table class="vydani">\n<thead>\n'
    printf '<tr><th scope="col">Ročník</th><th scope="col">Verze</th><th scope="col">Vydáno</th>'
    printf '<th scope="col">Instalátor</th><th scope="col">Velikost</th><th scope="col"><span class="cele">SHA-256</span></th>'
    printf '<th scope="col">Podpis</th></tr>\n</thead>\n<tbody>\n'
    for i in "${order[@]:1}"; do
      year=$(html "${meta[$i.year]}")
      installer=$(html "${meta[$i.installer]}")
      printf '<tr data-rok="%s">' "$year"
      printf '<td data-nazev="Ročník">%s</td>' "$year"
      printf '<td data-nazev="Verze">%s</td>' "$(version "$i")"
      printf '<td data-nazev="Vydáno"><time datetime="%s">%s</time></td>' "$(html "${meta[$i.date]}")" \
        "$(czech_date "${meta[$i.date]}")"
      printf '<td data-nazev="Instalátor"><a href="%s">%s</a><br>%s</td>' "$installer" "$installer" \
        "$(winget "${meta[$i.year]}")"
      printf '<td data-nazev="Velikost">%s</td>' "$(size_in_full "${meta[$i.installer_size]}")"
      printf '<td data-nazev="SHA-256"><code class="soucet">%s</code></td>' "${meta[$i.installer_sha256]}"
      printf '<td data-nazev="Podpis" class="podpis">%s</td></tr>\n' "$(signed "$i")"
    done
    printf '</tbody>\n</table>\n</div>\n'
    brought=()
    for i in "${order[@]:1}"; do
      if ((meta[$i.notes])); then brought+=("$i"); fi
    done
    if ((${#brought[@]})); then
      printf '<dl class="novinky-starsich">\n'
      for i in "${brought[@]}"; do
        printf '<dt>Co přinesl ročník %s</dt>\n<dd>\n' "$(html "${meta[$i.year]}")"
        notes_list "$i"
        printf '</dd>\n'
      done
      printf '</dl>\n'
    fi
  } >"$parts/OLDER"
fi

# The source, the licence and where to report a problem: the newest
# edition's source address, else the newest one an edition gives.
source_url=
for i in "${order[@]}"; do
  if [[ -n ${meta[$i.source_url]:-} ]]; then
    source_url=${meta[$i.source_url]}
    break
  fi
done
{
  printf '<h3 id="zdroj">Zdrojový kód a licence</h3>\n'
  if [[ -n $source_url ]]; then
    printf '<p>Program je svobodný software pod licencí MIT; její plné znění je v&nbsp;souboru'
    printf ' <a href="LICENSE">LICENSE</a>. Zdrojový kód najdete na adrese\n'
    printf '<a class="zdroj" href="%s">%s</a>.</p>\n' "$(html "$source_url")" "$(html "$source_url")"
  else
    printf '<p>Program je svobodný software pod licencí MIT; její plné znění je v&nbsp;souboru'
    printf ' <a href="LICENSE">LICENSE</a>.</p>\n'
  fi
  printf '<h3 id="chyby">Nahlášení chyby</h3>\n'
  # The issue tracker only where the address is a project of a forge
  # known to keep one at PROJECT/issues; else the source's own page.
  if [[ $source_url =~ ^https://(github\.com|gitlab\.com|codeberg\.org)/[^/]+/[^/]+$ ]]; then
    issues=${source_url%.git}/issues
    printf '<p>Chybu nebo námět nahlaste na adrese <a class="hlaseni" href="%s">%s</a>.' \
      "$(html "$issues")" "$(html "$issues")"
  elif [[ -n $source_url ]]; then
    printf '<p>Chybu nebo námět nahlaste tak, jak to popisuje stránka zdrojového kódu'
    printf ' <a class="hlaseni" href="%s">%s</a>.' "$(html "$source_url")" "$(html "$source_url")"
  else
    printf '<p>Kontaktní adresa pro hlášení chyb tu uvedena není.'
  fi
  printf ' Uveďte ročník a&nbsp;verzi programu, verzi Windows a&nbsp;co se stalo; jde-li o&nbsp;připomínku,\n'
  printf 'přiložte i&nbsp;její řádek z&nbsp;diáře.</p>\n'
} >"$parts/PROJECT"

# The Linux section: the Debian packages the releases hold.
{
  debs=()
  for i in "${order[@]}"; do
    [[ -z ${meta[$i.deb]:-} ]] || debs+=("$i")
  done
  if ((${#debs[@]})); then
    printf '<p>Pro Debian a&nbsp;systémy z&nbsp;něj odvozené je tu i&nbsp;balíček s&nbsp;programem pro terminál:</p>\n'
    printf '<ul class="balicky">\n'
    for i in "${debs[@]}"; do
      printf '<li>ročník %s: <a href="%s">%s</a>, %s,<br><span class="cele">SHA-256</span> <code class="soucet">%s</code></li>\n' \
        "$(html "${meta[$i.year]}")" "$(html "${meta[$i.deb]}")" "$(html "${meta[$i.deb]}")" \
        "$(size_in_full "${meta[$i.deb_size]}")" "${meta[$i.deb_sha256]}"
    done
    printf '</ul>\n'
    i=${debs[0]}
    printf '<p>Ve složce, kam jste balíček stáhli, ověřte jeho součet a&nbsp;nainstalujte ho:</p>\n'
    # Each word kept whole, as the page's other commands are.
    printf '<pre><code><span>sha256sum</span> <span>%s</span>\n<span>sudo</span> <span>apt</span>' \
      "$(html "${meta[$i.deb]}")"
    printf ' <span>install</span> <span>./%s</span></code></pre>\n' "$(html "${meta[$i.deb]}")"
  else
    printf '<p>Balíček pro Linux tu není; program si sestavíte ze zdrojového kódu, jak je popsáno výše.</p>\n'
  fi
} >"$parts/LINUX_PACKAGES"

html "${meta[$newest.installer]}" >"$parts/NEWEST_INSTALLER"
html "${meta[$newest.year]}" >"$parts/NEWEST_YEAR"
for i in "${order[@]}"; do printf '%s\n' "${meta[$i.year]}"; done | paste -sd' ' >"$parts/YEARS"
# The picture is taken at twice the pixel density: shown at half its pixels.
echo "$(((shot_width + 1) / 2))" >"$parts/SHOT_WIDTH"
echo "$(((shot_height + 1) / 2))" >"$parts/SHOT_HEIGHT"

# The page: every @NAME@ of the template replaced by the part of that name,
# taken literally (no part is read again for placeholders).
KX_PARTS=$parts awk '
  function part(name,    path, line, text, n, first) {
    if (name in cache) return cache[name]
    path = ENVIRON["KX_PARTS"] "/" name
    text = ""
    first = 1
    while ((n = (getline line < path)) > 0) {
      text = first ? line : text "\n" line
      first = 0
    }
    if (n < 0) { missing = missing " @" name "@"; return "" }
    close(path)
    return cache[name] = text
  }
  {
    rest = $0; done = ""
    while (match(rest, /@[A-Z_]+@/)) {
      done = done substr(rest, 1, RSTART - 1) part(substr(rest, RSTART + 1, RLENGTH - 2))
      rest = substr(rest, RSTART + RLENGTH)
    }
    print done rest
  }
  END { if (missing != "") { print "site/tavra.htm has placeholders site.sh does not fill:" missing > "/dev/stderr"; exit 1 } }
' "$source_dir/tavra.htm" >"$stage/tavra.htm" || fail "the page was not made"
for file in "${page_files[@]}"; do cp -- "$source_dir/$file" "$stage/"; done
cp -- "$shot" "$stage/screenshot.png"
cp -- "$root/LICENSE" "$stage/LICENSE"

# Only now is OUT replaced.
mkdir -p -- "$out_real"
find "$out_real" -mindepth 1 -delete
cp -R -- "$stage/." "$out_real/"

echo "site of $(printf '%s\n' "${years[@]}" | cut -d' ' -f2 | sort -nr | paste -sd' ') in $(quote "$out")"
