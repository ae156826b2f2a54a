#!/usr/bin/env bash
# Tests the release tool's page (scripts/site.sh) and release.txt with small
# release folders made here: a tiny Windows program as the installer, signed
# with a throwaway certificate whose name is full of markup, and metadata
# written by the tool's release-txt. It checks what the page says of each release
# (the signer from the signature, notes, source, sizes, the Debian package,
# the texts a month a file), what site.sh refuses (each case leaving the
# output folder as it was), where it will not make a site (a release
# folder, the page's sources, someone else's files, a folder of the source
# that git does not ignore) and how it takes an output path that looks like
# an option, holds a backslash or is a link; a release made before release.txt
# had a format, beside a new one;
# then, in headless Chromium, that the markup-laden values show as text
# with nothing injected.
#
#   site_tool_test.sh WORK NATIVE_BUILD
#
# NATIVE_BUILD has watchwords_tool and the fixture texts of 2008. The cases
# aimed at the project's own files run on a copy of its scripts and page.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
work=${1:?usage: site_tool_test.sh WORK NATIVE_BUILD}
native=${2:?usage: site_tool_test.sh WORK NATIVE_BUILD}
tool=$native/tools/watchwords_tool
texts_2008=$native/generated/texts_2008.dat
python=/usr/bin/python3 # Debian's, with its Selenium

# shellcheck source=../checks.sh
source "$(dirname "${BASH_SOURCE[0]}")/../checks.sh"
step() { printf -- '--- %s\n' "$*"; }

rm -rf "$work"
mkdir -p "$work"
work=$(cd "$work" && pwd)
trap 'rm -rf "$work/keys"' EXIT

# A copy of what site.sh is made of, so that a case aimed at the page's
# sources can only harm the copy.
tree=$work/tree
mkdir -p "$tree/scripts" "$tree/docs" "$work/keys"
cp "$root"/scripts/{site.sh,signer.sh,openpgp.sh,quote.sh,apt_repository.sh,calendar_feed.py} "$tree/scripts/"
cp -r "$root/scripts/release_tool" "$tree/scripts/"
cp -r "$root/site" "$tree/site"
cp "$root/docs/screenshot.png" "$tree/docs/"
cp "$root/LICENSE" "$tree/"
site=$tree/scripts/site.sh

# What the fixture's signer, notes and source address hold: every character
# that markup reads, and markup that would run if it were read.
# (A common name is at most 64 characters.)
signer="Firma \"K\" & <s.r.o.> 'x' <img src=x onerror=kxInjected=1>"
note_1="Hesla roku 2008 & <b>tučně</b> \"v uvozovkách\" 'v apostrofech'"
note_2="<x tabindex=0 autofocus onfocus=kxInjected=2>x</x><img src=x onerror=kxInjected=3>"
source_url="https://example.org/kor&vana'"
printf -- '- %s\r\n%s\r\n\r\n' "$note_1" "$note_2" >"$work/notes.txt"

openssl req -x509 -newkey rsa:2048 -sha256 -days 2 -utf8 -subj "/CN=$signer" \
  -addext "extendedKeyUsage=codeSigning" -addext "keyUsage=digitalSignature" \
  -keyout "$work/keys/key.pem" -out "$work/keys/certificate.pem" -nodes 2>/dev/null
# The publisher is this run's, with the certificate it signed the kept old
# release with before; someone else signs with a certificate of their own.
cat "$work/keys/certificate.pem" "$root/tests/release/fixtures/release-2005-format-1.certificate.pem" \
  >"$work/publisher.pem"
export KX_PUBLISHER_CERTIFICATE=$work/publisher.pem
openssl req -x509 -newkey rsa:2048 -sha256 -days 2 -subj "/CN=Alice Publisher" \
  -addext "extendedKeyUsage=codeSigning" -keyout "$work/keys/stranger.key" \
  -out "$work/keys/stranger.pem" -nodes 2>/dev/null
# shellcheck source=../openpgp_key.sh
source "$root/tests/openpgp_key.sh"
# The release key is this run's too.
throwaway_openpgp_key "Korvana test release key" "$work/keys/openpgp.secret.asc" "$work/keys/openpgp.asc"
export KX_OPENPGP_PUBLIC_KEY=$work/keys/openpgp.asc
key_fingerprint=$("$root/scripts/openpgp.sh" fingerprint)
printf 'int main(void) { return 0; }\n' >"$work/small.c"
i686-w64-mingw32-gcc -Os -s -o "$work/small.exe" "$work/small.c"
printf 'int main(void) { return 1; }\n' >"$work/other.c"
i686-w64-mingw32-gcc -Os -s -o "$work/other.exe" "$work/other.c"

release_txt=("$python" "$tree/scripts/release_tool" release-txt)
sign() { # sign FILE [WHO]: the publisher, or WHO (stranger)
  local who=${2:-}
  if [[ -n $who ]]; then
    osslsigncode sign -certs "$work/keys/$who.pem" -key "$work/keys/$who.key" -h sha256 \
      -in "$1" -out "$1.signed" >/dev/null
  else
    osslsigncode sign -certs "$work/keys/certificate.pem" -key "$work/keys/key.pem" -h sha256 \
      -in "$1" -out "$1.signed" >/dev/null
  fi
  mv "$1.signed" "$1"
}
# garble FILE: the publisher's signature of FILE with its RSA value
# overwritten, attached to FILE unsigned.
garble() {
  cp "$1" "$1.signed"
  sign "$1.signed"
  osslsigncode extract-signature -in "$1.signed" -out "$1.sig" >/dev/null
  python3 "$root/tests/release/garble_signature.py" "$1.sig"
  osslsigncode attach-signature -sigin "$1.sig" -in "$1" -out "$1.garbled" >/dev/null 2>&1 || true
  [[ -s $1.garbled ]] || fail "the garbled signature could not be attached"
  mv "$1.garbled" "$1"
  rm "$1.signed" "$1.sig"
}
# sums DIR: DIR's SHA256SUMS made anew, as anyone who changed its files can,
# and without its signature, which only the release key can make again.
sums() { (cd "$1" && rm -f SHA256SUMS.asc && find . -maxdepth 1 -type f ! -name SHA256SUMS -printf '%P\n' |
  LC_ALL=C sort | xargs -d '\n' sha256sum >SHA256SUMS); }
# make_release DIR YEAR TEXTS SIGNED [SETTING=VALUE...]: a release folder as
# release.sh leaves it, as far as the page goes. The unsigned installer is
# 174 104 bytes long.
make_release() {
  local dir=$1 year=$2 texts=$3 signed=$4 exe installer
  shift 4
  exe=KX$((year - 2000)).EXE installer=Korvana-$year-instalace.exe
  rm -rf "$dir"
  mkdir -p "$dir"
  cp "$work/small.exe" "$dir/$exe"
  cp "$work/small.exe" "$dir/$installer"
  case $signed in
  yes) sign "$dir/$installer" ;;
  stranger) sign "$dir/$installer" stranger ;;
  garbled) garble "$dir/$installer" ;;
  *) truncate -s 174104 "$dir/$installer" ;;
  esac
  env SOURCE_DATE_EPOCH=1104537600 "$@" "${release_txt[@]}" "$dir" "$tool" "$texts" \
    "$year" "$exe" "$installer" "4.1.$year" 1.12 korvana.test >"$dir.log" 2>&1 ||
    { echo "site_tool_test: release-txt failed:"; cat "$dir.log"; exit 1; }
  sums "$dir"
  if [[ $signed == yes ]]; then
    KX_OPENPGP_KEY=$work/keys/openpgp.secret.asc "$tree/scripts/openpgp.sh" sign \
      "$dir/SHA256SUMS" "$dir/SHA256SUMS.asc"
  fi
}
# A listing of a folder's files and their sums: what "untouched" compares.
state() { (cd "$1" && find . -printf '%y %P\n' | LC_ALL=C sort && find . -type f -print0 |
  LC_ALL=C sort -z | xargs -0r sha256sum); }

step "releases of 2005 (not signed) and 2008 (signed, with notes and a source address)"
# Both editions' winget manifests published, so that the page offers the
# command of each.
make_release "$work/dist-2005" 2005 "$root/src/watchwords/watchwords.dat" no KX_WINGET_PUBLISHED=1
make_release "$work/dist-2008" 2008 "$texts_2008" yes KX_WINGET_PUBLISHED=1 KX_RELEASE_NOTES="$work/notes.txt" \
  KX_SOURCE_URL="$source_url"
check "release.txt: the signature's signer, the notes line by line, the source address" \
  grep -qxF -e "installer_signer=$signer" -e "notes=- $note_1" -e "notes=$note_2" \
  -e "source_url=$source_url" "$work/dist-2008/release.txt"
check "release.txt: the notes without their line ends and trailing blank line" \
  bash -c "[[ \$(grep -c '^notes=' '$work/dist-2008/release.txt') == 2 ]] &&
    ! grep -q \$'\\r' '$work/dist-2008/release.txt'"

step "release-txt refuses"
mkdir -p "$work/meta"
cp "$work/small.exe" "$work/meta/KX5.EXE"
cp "$work/small.exe" "$work/meta/Korvana-2005-instalace.exe"
printf 'a\tb\n' >"$work/tab-notes.txt"
head -c 70000 /dev/zero | tr '\0' 'a' >"$work/long-notes.txt"
printf '\xff\xfe\n' >"$work/latin-notes.txt"
printf 'Nov\xc3\xa9 \xe2\x80\xaeexe.txt\n' >"$work/bidi-notes.txt"
while IFS='|' read -r what setting; do
  rm -f "$work/meta/release.txt"
  if env SOURCE_DATE_EPOCH=1104537600 "$setting" "${release_txt[@]}" "$work/meta" \
    "$tool" "$root/src/watchwords/watchwords.dat" 2005 KX5.EXE Korvana-2005-instalace.exe 4.1.2005 1.12 \
    korvana.test >"$work/meta.log" 2>&1; then
    fail "release-txt refuses $what"
  elif ! grep -qE "^release_tool: .*(KX_|notes)" "$work/meta.log" || [[ -e $work/meta/release.txt ]]; then
    fail "release-txt refuses $what, with the reason and no release.txt: $(head -c 300 "$work/meta.log")"
  else
    ok "release-txt refuses $what: $(head -1 "$work/meta.log")"
  fi
done <<EOF
a source address that is a script|KX_SOURCE_URL=javascript:alert(1)
a source address that ends an attribute|KX_SOURCE_URL=https://example.org/"><script>x</script>
a source address with a blank|KX_SOURCE_URL=https://example.org/a b
a notes file that is not there|KX_RELEASE_NOTES=$work/no-such-notes.txt
notes with a TAB|KX_RELEASE_NOTES=$work/tab-notes.txt
notes of 70 000 bytes|KX_RELEASE_NOTES=$work/long-notes.txt
notes that are not UTF-8|KX_RELEASE_NOTES=$work/latin-notes.txt
notes with a direction control (U+202E)|KX_RELEASE_NOTES=$work/bidi-notes.txt
EOF

step "the site of both"
"$site" "$work/www" "$work/dist-2008" "$work/dist-2005" >"$work/www.log" 2>&1 ||
  { cat "$work/www.log"; exit 1; }
page=$work/www/tavra.htm
check "the signer's name escaped, every markup character a reference" \
  grep -qF "ano, Firma &#34;K&#34; &amp; &lt;s.r.o.&gt; &#39;x&#39; &lt;img src=x" "$page"
check "no markup of the signer, the notes or the address unescaped" \
  bash -c "! grep -qE '<(img src=x|x |b>)|<lt;|&amp;(lt|gt|#34|#39|amp);|kor&vana' '$page'"
check "the newest edition as one button, with its year, version and size" \
  grep -qF '<a class="tlacitko" href="Korvana-2008-instalace.exe">Stáhnout Korvanu 2008<span class="tlacitko-popis">ročník 2008, verze 1.12,' "$page"
check "the older edition in the table under Starší ročníky, with its winget command" \
  bash -c "grep -qF 'Starší ročníky' '$page' && grep -q '<tr data-rok=\"2005\">.*<code class=\"prikaz\">' '$page'"
check "sizes in SI units: 174 104 B is 174,1 kB" grep -qF '174,1&nbsp;kB (174&nbsp;104&nbsp;B)' "$page"
check "the unsigned 2005 installer is listed as not signed" \
  grep -qF '<td data-nazev="Podpis" class="podpis">ne</td>' "$page"
check "LICENSE is published, and the page links it" \
  bash -c "cmp -s '$root/LICENSE' '$work/www/LICENSE' && grep -qF 'href=\"LICENSE\"' '$page'"
check "texty/: twelve month files a year and no whole-year file" \
  bash -c "[[ \$(ls '$work/www/texty' | grep -cE '^(2005|2008)-(0[1-9]|1[0-2])\\.json\$') == 24 &&
    ! -e '$work/www/texty/2005.json' ]]"
check "each month file is the month of the release's texts, day for day (29 in February 2008)" \
  "$python" -c '
import json, sys
for year, dist in ((2005, sys.argv[2]), (2008, sys.argv[3])):
    months = json.load(open(f"{dist}/texts-{year}.json", encoding="utf-8"))["months"]
    for m in range(12):
        assert json.load(open(f"{sys.argv[1]}/{year}-{m + 1:02d}.json", encoding="utf-8")) == months[m]
assert len(json.load(open(f"{sys.argv[1]}/2008-02.json"))) == 29
' "$work/www/texty" "$work/dist-2005" "$work/dist-2008"
# The page's text without its tags: a command's words are <span>s.
sed 's/<[^>]*>//g' "$page" >"$work/page.txt"
check "the hash commands: certutil first, then Get-FileHash, in the download folder" \
  bash -c "grep -n -e 'cd \\\$HOME\\\\Downloads' -e 'certutil -hashfile Korvana-2008' \
    -e 'Get-FileHash .\\\\Korvana-2008' '$work/page.txt' | cut -d: -f1 | sort -nc && [[ \$(grep -c -e 'cd \\\$HOME' \
    -e certutil -e Get-FileHash '$work/page.txt') == 3 ]]"

publisher_fingerprint=$(openssl x509 -in "$work/keys/certificate.pem" -noout -fingerprint -sha256 | cut -d= -f2)
earlier_fingerprint=$(openssl x509 -in "$root/tests/release/fixtures/release-2005-format-1.certificate.pem" \
  -noout -fingerprint -sha256 | cut -d= -f2)
check "the publisher's certificates' SHA-256 and the release key's fingerprint on the page" \
  bash -c "grep -qF '$publisher_fingerprint' '$page' && grep -qF '$earlier_fingerprint' '$page' &&
    grep -qF '$(sed 's/..../& /g; s/ $//' <<<"$key_fingerprint")' '$page'"
check "the release key and the signed sums of 2008 published, none for the unsigned 2005" \
  bash -c "cmp -s '$KX_OPENPGP_PUBLIC_KEY' '$work/www/korvana-klic.asc' &&
    cmp -s '$work/dist-2008/SHA256SUMS' '$work/www/Korvana-2008-SHA256SUMS' &&
    cmp -s '$work/dist-2008/SHA256SUMS.asc' '$work/www/Korvana-2008-SHA256SUMS.asc' &&
    [[ -s '$work/www/korvana-klic.gpg' && ! -e '$work/www/Korvana-2005-SHA256SUMS' ]]"
# The page's own commands, run in a folder of what they say to download.
mkdir -p "$work/downloaded"
cp "$work/www"/{korvana-klic.asc,korvana-klic.gpg,Korvana-2008-SHA256SUMS,Korvana-2008-SHA256SUMS.asc,Korvana-2008-instalace.exe} \
  "$work/downloaded/"
grep -E '^(gpgv|sha256sum|sqv) ' "$work/page.txt" >"$work/commands.sh" || true
check "the page's gpgv, sqv and sha256sum commands check the signature and the installer" \
  bash -c "[[ \$(grep -c . '$work/commands.sh') == 3 ]] &&
    cd '$work/downloaded' && GNUPGHOME='$work/downloaded/.gnupg' bash -e '$work/commands.sh' >'$work/commands.log' 2>&1 &&
    grep -qx 'Korvana-2008-instalace.exe: OK' '$work/commands.log'"
echo x >>"$work/downloaded/Korvana-2008-SHA256SUMS"
check "... and fail on sums changed after they were signed" \
  bash -c "cd '$work/downloaded' && ! bash -c \"\$(grep '^gpgv ' '$work/commands.sh')\" 2>/dev/null &&
    ! bash -c \"\$(grep '^sqv ' '$work/commands.sh')\" 2>/dev/null"

step "signatures that do not verify against the publisher's certificate name no signer"
for kind in garbled stranger; do
  make_release "$work/dist-$kind" 2005 "$root/src/watchwords/watchwords.dat" "$kind"
  "$site" "$work/site-$kind" "$work/dist-$kind" >"$work/site-$kind.log" 2>&1 ||
    { cat "$work/site-$kind.log"; exit 1; }
  check "$kind: release.txt names no signer, and the page lists the installer as not signed" \
    bash -c "grep -qx 'installer_signer=' '$work/dist-$kind/release.txt' &&
      grep -qF '<dd class=\"podpis\">ne</dd>' '$work/site-$kind/tavra.htm' &&
      ! grep -qE 'ano,|Alice' '$work/site-$kind/tavra.htm' && grep -q warning '$work/site-$kind.log'"
done

step "a release kept from before release.txt had a format, beside a new one"
cp -r "$root/tests/release/fixtures/release-2005-format-1" "$work/old-2005"
"$site" "$work/old-and-new" "$work/old-2005" "$work/dist-2008" >"$work/old-and-new.log" 2>&1 ||
  { cat "$work/old-and-new.log"; exit 1; }
old_page=$work/old-and-new/tavra.htm
check "the new release is the newest, the old one a row with its signer, from its signature" \
  bash -c "grep -qF '<div class=\"nejnovejsi\" data-rok=\"2008\">' '$old_page' &&
    grep -qF '<td data-nazev=\"Podpis\" class=\"podpis\">ano, Korvana test signing 2005</td>' '$old_page'"
check "the old release's notes, its Debian package and its texts" \
  bash -c "grep -qF '<li>Hesla roku 2005 &amp; diář</li>' '$old_page' &&
    grep -qF 'href=\"korvana-2005_4.1.2005_amd64.deb\"' '$old_page' &&
    [[ -f '$work/old-and-new/texty/2005-12.json' && -f '$work/old-and-new/texty/2008-12.json' ]]"

step "the signer is the signature's, whatever release.txt claims"
cp -r "$work/dist-2005" "$work/claims-2005"
sed -i 's/^installer_signer=.*/installer_signer=Korvana test signing/' "$work/claims-2005/release.txt"
cp -r "$work/dist-2008" "$work/claims-2008"
sed -i 's/^installer_signer=.*/installer_signer=/' "$work/claims-2008/release.txt"
"$site" "$work/claims" "$work/claims-2005" "$work/claims-2008" >"$work/claims.log" 2>&1 || true
check "an unsigned installer that release.txt calls signed is listed as not signed, with a warning" \
  bash -c "grep -qF '<td data-nazev=\"Podpis\" class=\"podpis\">ne</td>' '$work/claims/tavra.htm' &&
    ! grep -q 'Korvana test signing' '$work/claims/tavra.htm' && grep -q 'warning' '$work/claims.log'"
check "a signed installer that release.txt calls unsigned is listed with its signer" \
  grep -qF '<dd class="podpis">ano, Firma &#34;K&#34;' "$work/claims/tavra.htm"

step "what site.sh refuses, each case leaving the site it would replace as it was"
# Each case spoils a copy of one release (in the folder spoilt) and runs the
# script on it, with the good site of both as the OUT to replace.
refused() { # refused WHAT RELEASE SPOIL [REASON]
  local what=$1 release=$2 spoil=$3 reason=${4:-}
  rm -rf "$work/spoilt" "$work/out"
  cp -r "$work/$release" "$work/spoilt"
  cp -r "$work/www" "$work/out"
  state "$work/out" >"$work/before"
  (cd "$work/spoilt" && eval "$spoil")
  if "$site" "$work/out" "$work/spoilt" >"$work/refused.log" 2>&1; then
    fail "site.sh refuses $what"
  elif ! cmp -s "$work/before" <(state "$work/out"); then
    fail "site.sh refuses $what, and leaves the old site as it was"
  elif [[ -n $reason ]] && ! grep -qF -- "$reason" "$work/refused.log"; then
    fail "site.sh refuses $what, saying so: $(head -c 300 "$work/refused.log")"
  else
    ok "site.sh refuses $what: $(head -c 200 "$work/refused.log" | head -1)"
  fi
}
# Moves the installer to another name, with the metadata and sums to fit.
rename_installer() { # rename_installer NAME (in the spoilt folder)
  mv Korvana-2005-instalace.exe "$1"
  sed -i "s/^installer=.*/installer=$1/" release.txt
  sums .
}
refused "a date that is no day (2005-99-99)" dist-2005 \
  'sed -i "s/^date=.*/date=2005-99-99/" release.txt' "date has a value"
refused "a 29 February of a common year" dist-2005 \
  'sed -i "s/^date=.*/date=2005-02-29/" release.txt' "date has a value"
for name in tavra.js index.html Korvana-2006-instalace.exe; do
  refused "an installer named $name" dist-2005 "rename_installer $name" "Korvana-2005-instalace.exe"
done
refused "a field given twice" dist-2005 'echo "installer_signer=Someone" >>release.txt' "twice"
refused "a Debian package that is not the one named" dist-2005 \
  'echo deb > korvana-2005_1.12_amd64.deb; sums .; printf "deb=korvana-2005_1.12_amd64.deb\ndeb_size=4\ndeb_sha256=%064d\n" 0 >>release.txt' \
  "korvana-2005_1.12_amd64.deb does not have the SHA-256"
refused "a deb without its size and sum" dist-2005 'echo "deb=korvana-2005_1.12_amd64.deb" >>release.txt' \
  "go together"
# shellcheck disable=SC2016 # expanded where the spoiling runs
refused "texts that are not a whole year" dist-2005 \
  '"$python" -c "import json; d = json.load(open(\"texts-2005.json\")); d[\"months\"].pop(); json.dump(d, open(\"texts-2005.json\", \"w\"))";
   sed -i "s/^texts_sha256=.*/texts_sha256=$(sha256sum texts-2005.json | cut -c1-64)/" release.txt' \
  "11 months"
refused "sums changed after the release key signed them" dist-2008 \
  'echo "$(printf "%064d" 0)  KX8.map" >>SHA256SUMS' "SHA256SUMS.asc is not the release key's signature"
refused "a signature of the sums that is not one" dist-2008 'echo x >SHA256SUMS.asc' \
  "SHA256SUMS.asc is not the release key's signature"

# shellcheck disable=SC2016 # expanded where the spoiling runs
refused "an installer with a signature made for other bytes" dist-2008 \
  'osslsigncode extract-signature -in Korvana-2008-instalace.exe -out sig.der >/dev/null;
   osslsigncode attach-signature -sigin sig.der -in '"$work/other.exe"' -out other.exe >/dev/null 2>&1 || true;
   mv other.exe Korvana-2008-instalace.exe; rm sig.der;
   sed -i -e "s/^installer_size=.*/installer_size=$(stat -c %s Korvana-2008-instalace.exe)/" \
     -e "s/^installer_sha256=.*/installer_sha256=$(sha256sum Korvana-2008-instalace.exe | cut -c1-64)/" release.txt; sums .' \
  "its signature does not verify against the publisher's certificate"

# The same installer (the spoilt folder of the case above), where
# release.txt says, as release-txt writes it, that it is not signed:
# listed so, with a warning. So a rebuild comes out that differs from the
# release whose signatures were attached to it.
rm -rf "$work/mismatched"
cp -r "$work/spoilt" "$work/mismatched"
cp "$work/mismatched/Korvana-2008-instalace.exe" "$work/mismatched/KX8.EXE"
env SOURCE_DATE_EPOCH=1104537600 "${release_txt[@]}" "$work/mismatched" "$tool" \
  "$texts_2008" 2008 KX8.EXE Korvana-2008-instalace.exe 4.1.2008 1.12 korvana.test \
  >"$work/mismatched.log" 2>&1 || cat "$work/mismatched.log"
sums "$work/mismatched"
check "release-txt writes no signer for a signature made for other bytes, and warns" \
  bash -c "grep -qx 'installer_signer=' '$work/mismatched/release.txt' &&
    grep -qx 'program_signer=' '$work/mismatched/release.txt' && grep -q warning '$work/mismatched.log'"
"$site" "$work/mismatched-site" "$work/mismatched" >"$work/mismatched.log" 2>&1 || cat "$work/mismatched.log"
check "... and site.sh lists that installer as not signed, and warns" \
  bash -c "grep -qF '<dd class=\"podpis\">ne</dd>' '$work/mismatched-site/tavra.htm' &&
    grep -q warning '$work/mismatched.log'"

# A refusal quotes what it was given: control bytes as ^X, 200 characters at most.
refused "a line with terminal controls" dist-2005 "printf 'x\\033]0;pwned\\007%020000d\\n' 0 >>release.txt" \
  "not a name=value line: 'x^[]0;pwned^G000"
check "... and the message has no control byte and is short" \
  bash -c "! LC_ALL=C grep -q \$'[\\x01-\\x09\\x0b-\\x1f\\x7f]' '$work/refused.log' &&
    (( \$(wc -c <'$work/refused.log') < 600 ))"

step "where site.sh will not make a site"
not_there() { # not_there WHAT OUT REASON [FOLDER_TO_KEEP]: refused, FOLDER_TO_KEEP untouched
  local what=$1 out=$2 reason=$3 keep=${4:-$2}
  state "$keep" >"$work/before"
  if "$site" "$out" "$work/dist-2005" >"$work/refused.log" 2>&1; then
    fail "site.sh refuses $what"
  elif ! cmp -s "$work/before" <(state "$keep"); then
    fail "site.sh refuses $what, and leaves it as it was"
  elif ! grep -qF -- "$reason" "$work/refused.log"; then
    fail "site.sh refuses $what, saying so: $(head -c 300 "$work/refused.log")"
  else
    ok "site.sh refuses $what: $(head -1 "$work/refused.log")"
  fi
}
rm -rf "$work/old-site" && cp -r "$work/www" "$work/old-site"
cp -r "$work/dist-2005" "$work/old-site/releases-2005"
state "$work/old-site/releases-2005" >"$work/release-before"
if "$site" "$work/old-site" "$work/old-site/releases-2005" >"$work/refused.log" 2>&1 ||
  ! cmp -s "$work/release-before" <(state "$work/old-site/releases-2005"); then
  fail "site.sh refuses an OUT that holds the release folder, and the release stays"
else
  ok "site.sh refuses an OUT that holds the release folder: $(head -1 "$work/refused.log")"
fi
not_there "the release folder itself as OUT" "$work/dist-2005" "is or holds the release folder"
not_there "the page's sources as OUT" "$tree/site" "the page's sources"
mkdir -p "$work/other-clone" && cp -r "$root/site" "$work/other-clone/site"
not_there "the page's sources of another copy of the project" "$work/other-clone/site" \
  "looks like the page's sources"
not_there "the project as OUT" "$tree" "holds the source"
rm -rf "$work/with-more" && cp -r "$work/www" "$work/with-more" && echo "User-agent: *" >"$work/with-more/robots.txt"
not_there "a site with a file of someone else's" "$work/with-more" "'robots.txt', which is no file of a site"
mkdir -p "$work/not-a-site" && echo keep >"$work/not-a-site/keep.txt"
not_there "a folder that is not a site" "$work/not-a-site" "which is no file of a site"
(cd "$tree" && "$site" site "$work/dist-2005" >/dev/null 2>&1) || true
check "... nor when run in the project with OUT site" \
  bash -c "[[ -f '$tree/site/styl.css' && -f '$tree/site/tavra.js' && -f '$tree/site/tavra.htm' ]] &&
    grep -qF 'edition.newest(newest)' '$tree/site/tavra.htm'"
# In a clone, as for a release: a folder at its top or one git ignores,
# nothing else of the source.
git -C "$tree" init -q && printf 'build/\n' >"$tree/.gitignore"
not_there "a new folder inside the page's source folder" "$tree/site/x" \
  "lies in a folder of the source" "$tree/site"
not_there "an empty folder of the clone (.git/refs/tags)" "$tree/.git/refs/tags" \
  "lies in a folder of the source" "$tree/.git"
"$site" "$tree/build/www" "$work/dist-2005" >/dev/null 2>&1 &&
  "$site" "$tree/www-2005" "$work/dist-2005" >/dev/null 2>&1
check "... but a folder git ignores, or a new one at the clone's top" \
  bash -c "[[ -f '$tree/build/www/tavra.htm' && -f '$tree/www-2005/tavra.htm' ]]"

step "output paths that look like options, hold escapes or are links"
mkdir -p "$work/cwd/-delete" && echo keep >"$work/cwd/keep.txt" && cp "$work/www/tavra.htm" "$work/cwd/-delete/"
(cd "$work/cwd" && "$site" -delete "$work/dist-2005" >/dev/null 2>&1) || true
check "OUT -delete is a folder of that name, and nothing else in the folder goes" \
  bash -c "[[ -f '$work/cwd/keep.txt' && -f '$work/cwd/-delete/Korvana-2005-instalace.exe' ]]"
back=$work/back\\slash\\n
"$site" "$back" "$work/dist-2008" "$work/dist-2005" >/dev/null 2>&1 || true
check "an OUT with backslashes gets the whole download section" \
  bash -c "[[ \$(grep -c 'data-rok=' '$back/tavra.htm') == 2 ]]"
rm -rf "$work/real" "$work/link" && cp -r "$work/www" "$work/real"
cp "$work/real/Korvana-2008-instalace.exe" "$work/real/Korvana-2004-instalace.exe"
ln -s real "$work/link"
"$site" "$work/link" "$work/dist-2005" >/dev/null 2>&1 || true
check "a linked OUT is made afresh in the folder it names: no old installer stays" \
  bash -c "[[ -L '$work/link' && -f '$work/real/Korvana-2005-instalace.exe' &&
    ! -e '$work/real/Korvana-2004-instalace.exe' && ! -e '$work/real/Korvana-2008-instalace.exe' ]]"

step "a Debian package in the Linux section"
cp -r "$work/dist-2005" "$work/deb-2005"
head -c 12345 /dev/urandom >"$work/deb-2005/korvana-2005_1.12_amd64.deb"
deb_sha=$(sha256sum "$work/deb-2005/korvana-2005_1.12_amd64.deb" | cut -c1-64)
printf 'deb=korvana-2005_1.12_amd64.deb\ndeb_size=12345\ndeb_sha256=%s\n' "$deb_sha" >>"$work/deb-2005/release.txt"
sums "$work/deb-2005"
"$site" "$work/deb" "$work/deb-2005" >"$work/deb.log" 2>&1 || cat "$work/deb.log"
check "the package is published, in SHA256SUMS, and shown with its size and SHA-256" \
  bash -c "cmp -s '$work/deb-2005/korvana-2005_1.12_amd64.deb' '$work/deb/korvana-2005_1.12_amd64.deb' &&
    grep -qx '$deb_sha  korvana-2005_1.12_amd64.deb' '$work/deb/SHA256SUMS' &&
    sed -n '/id=\"linux\"/,/<\\/section>/p' '$work/deb/tavra.htm' |
      grep -q 'href=\"korvana-2005_1.12_amd64.deb\">.*12,3&nbsp;kB (12&nbsp;345&nbsp;B).*$deb_sha'"

step "the apt repository, with the release key"
# Small packages of two editions, as apt reads them, signed with the run's
# release key.
for year in 2005 2008; do
  mkdir -p "$work/pkg-$year/DEBIAN" "$work/pkg-$year/usr/bin"
  printf '#!/bin/sh\n' >"$work/pkg-$year/usr/bin/kx$((year - 2000))"
  printf 'Package: korvana-%s\nVersion: 1.12\nArchitecture: amd64\nMaintainer: Korvana <k@korvana.test>\nHomepage: http://korvana.test/tavra.htm\nDescription: the edition of %s\n the edition of %s\n' \
    "$year" "$year" "$year" >"$work/pkg-$year/DEBIAN/control"
  cp -r "$work/dist-$year" "$work/apt-$year"
  deb=korvana-${year}_1.12_amd64.deb
  dpkg-deb --root-owner-group --build "$work/pkg-$year" "$work/apt-$year/$deb" >/dev/null
  printf 'deb=%s\ndeb_size=%s\ndeb_sha256=%s\n' "$deb" "$(stat -c %s "$work/apt-$year/$deb")" \
    "$(sha256sum "$work/apt-$year/$deb" | cut -c1-64)" >>"$work/apt-$year/release.txt"
  sums "$work/apt-$year"
done
fingerprint=$key_fingerprint
KX_OPENPGP_KEY=$work/keys/openpgp.secret.asc "$site" "$work/apt" "$work/apt-2005" "$work/apt-2008" >"$work/apt.log" 2>&1 ||
  cat "$work/apt.log"
apt=$work/apt/apt
check "apt/: InRelease, Release.gpg, Packages, the pool, korvana.sources and the key" \
  bash -c "cd '$apt' && ls dists/stable/InRelease dists/stable/Release.gpg \
    dists/stable/main/binary-amd64/Packages{,.gz,.xz} pool/main/korvana-2005/korvana-2005_1.12_amd64.deb \
    pool/main/korvana-2008/korvana-2008_1.12_amd64.deb pool/main/korvana/korvana_2008+1.12_all.deb \
    pool/main/korvana-archive-keyring/*.deb korvana.sources korvana-archive-keyring.gpg >/dev/null"
check "the metapackage korvana depends on the newest edition's package" \
  bash -c "grep -A7 -x 'Package: korvana' '$apt/dists/stable/main/binary-amd64/Packages' |
    grep -qx 'Depends: korvana-2008 (>= 1.12), korvana-archive-keyring'"
check "the repository's date is the releases' (2005-01-01), not the clock's" \
  grep -qx 'Date: Sat, 01 Jan 2005 00:00:00 UTC' "$apt/dists/stable/Release"
check "korvana.sources names the releases' host and the keyring" \
  bash -c "grep -qx 'URIs: http://korvana.test/apt' '$apt/korvana.sources' &&
    grep -qx 'Signed-By: /usr/share/keyrings/korvana-archive-keyring.gpg' '$apt/korvana.sources'"
# The page's part: the key's fingerprint, the commands with the host, and
# the sources file word for word.
"$python" - "$work/apt/tavra.htm" "$apt/korvana.sources" "$fingerprint" <<'PY' || fail "the page's part on the apt repository"
import html, re, sys
page, sources, fingerprint = open(sys.argv[1], encoding="utf-8").read(), open(sys.argv[2]).read(), sys.argv[3]
part = page[page.index('<h3 id="apt">'):page.index("</section>", page.index('<h3 id="apt">'))]
text = html.unescape(re.sub(r"<[^>]+>", "", part))
assert fingerprint in text, "no fingerprint"
for command in ("sudo wget -O /usr/share/keyrings/korvana-archive-keyring.gpg http://korvana.test/apt/korvana-archive-keyring.gpg",
                "sudo wget -O /etc/apt/sources.list.d/korvana.sources http://korvana.test/apt/korvana.sources",
                "sudo apt update && sudo apt install korvana"):
    assert command in text, command
assert sources.strip() in text, "the sources file is not on the page as published"
assert 'href="apt/korvana.sources"' in part and 'href="apt/korvana-archive-keyring.gpg"' in part
print("ok     the page: the key's fingerprint, the three commands with the host, the sources file as published")
PY
cp -r "$work/apt" "$work/apt-before"
KX_OPENPGP_KEY=$work/keys/openpgp.secret.asc "$site" "$work/apt" "$work/apt-2008" "$work/apt-2005" >"$work/apt.log" 2>&1 ||
  cat "$work/apt.log"
check "made again over the same site: the same bytes but for the repository's signatures" \
  diff -r -x InRelease -x Release.gpg "$work/apt-before" "$work/apt"
check "without KX_OPENPGP_KEY: no apt/ and no word of it on the page" \
  bash -c "[[ ! -e '$work/www/apt' ]] && ! grep -q 'id=\"apt\"' '$work/www/tavra.htm'"
state "$work/apt" >"$work/apt.state"
if KX_OPENPGP_KEY=$work/keys/no-such.key "$site" "$work/apt" "$work/apt-2005" >"$work/apt.log" 2>&1; then
  fail "site.sh refuses a KX_OPENPGP_KEY that names no file"
elif state "$work/apt" | cmp -s - "$work/apt.state"; then
  ok "site.sh refuses a KX_OPENPGP_KEY that names no file, and leaves the site: $(head -1 "$work/apt.log")"
else
  fail "site.sh refuses a KX_OPENPGP_KEY that names no file, and leaves the site"
fi
# A key of someone else's: the page would name a fingerprint that is not
# the release key's.
throwaway_openpgp_key "Someone else" "$work/keys/stranger.secret.asc"
if KX_OPENPGP_KEY=$work/keys/stranger.secret.asc "$site" "$work/apt" "$work/apt-2005" >"$work/apt.log" 2>&1; then
  fail "site.sh refuses a KX_OPENPGP_KEY that is not the release key"
elif state "$work/apt" | cmp -s - "$work/apt.state" && grep -q 'is not the release key' "$work/apt.log"; then
  ok "site.sh refuses a KX_OPENPGP_KEY that is not the release key, and leaves the site: $(head -1 "$work/apt.log")"
else
  fail "site.sh refuses a KX_OPENPGP_KEY that is not the release key, and leaves the site: $(head -1 "$work/apt.log")"
fi

step "the portable edition under the newest edition's button"
cp -r "$work/dist-2005" "$work/zip-2005"
head -c 23456 /dev/urandom >"$work/zip-2005/Korvana-2005-prenosna.zip"
zip_sha=$(sha256sum "$work/zip-2005/Korvana-2005-prenosna.zip" | cut -c1-64)
printf 'portable=Korvana-2005-prenosna.zip\nportable_size=23456\nportable_sha256=%s\n' "$zip_sha" \
  >>"$work/zip-2005/release.txt"
sums "$work/zip-2005"
"$site" "$work/zip" "$work/zip-2005" >"$work/zip.log" 2>&1 || cat "$work/zip.log"
check "the ZIP is published, in SHA256SUMS, and offered under the button with its size" \
  bash -c "cmp -s '$work/zip-2005/Korvana-2005-prenosna.zip' '$work/zip/Korvana-2005-prenosna.zip' &&
    grep -qx '$zip_sha  Korvana-2005-prenosna.zip' '$work/zip/SHA256SUMS' &&
    sed -n '/class=\"nejnovejsi\"/,/class=\"udaje\"/p' '$work/zip/tavra.htm' |
      grep -q 'href=\"Korvana-2005-prenosna.zip\">.*23,5&nbsp;kB'"
check "the site of an edition without one offers none" bash -c "! grep -q prenosna '$work/www/tavra.htm'"
for spoil in 's/^portable_size=.*/portable_size=23457/' 's/^portable=.*/portable=tavra.js/' \
  '/^portable_sha256=/d'; do
  rm -rf "$work/zip-spoilt" "$work/zip-spoilt-out" && cp -r "$work/zip-2005" "$work/zip-spoilt"
  sed -i "$spoil" "$work/zip-spoilt/release.txt"
  if "$site" "$work/zip-spoilt-out" "$work/zip-spoilt" >"$work/zip-spoilt.log" 2>&1; then
    fail "site.sh refuses a portable edition whose release.txt is spoilt ($spoil)"
  else
    ok "site.sh refuses a portable edition whose release.txt is spoilt ($spoil): $(head -1 "$work/zip-spoilt.log")"
  fi
done

step "the texts as calendars"
check "texty/ holds a calendar of each year and one of both" \
  bash -c "cd '$work/www/texty' && [[ -s 2005.ics && -s 2008.ics && -s hesla.ics ]]"
check "the calendar section links the feed on the newest edition's host" \
  grep -qF 'href="webcal://korvana.test/texty/hesla.ics"' "$page"
check "each event's UID names the newest edition's host" \
  grep -qF $'UID:hesla-20051224@korvana.test\r' "$work/www/texty/hesla.ics"

step "in headless Chromium: what markup could carry shows as text"
"$python" - "$page" "$signer" "$note_1" "$note_2" "$source_url" <<'PY' || failures=$((failures + 1))
import os, shutil, sys, tempfile, time
from selenium import webdriver
from selenium.webdriver.chrome.service import Service

page, signer, note_1, note_2, source_url = sys.argv[1:6]
options = webdriver.ChromeOptions()
options.binary_location = shutil.which("chromium") or "/usr/bin/chromium"
profile = tempfile.mkdtemp(prefix="kx_chromium_")
for flag in ("--headless=new", "--disable-gpu", "--no-first-run", "--user-data-dir=" + profile):
    options.add_argument(flag)
if os.geteuid() == 0:
    options.add_argument("--no-sandbox")
driver = webdriver.Chrome(service=Service(shutil.which("chromedriver") or "/usr/bin/chromedriver"),
                          options=options)
bad = []
try:
    driver.get("file://" + page)
    time.sleep(1)  # time for an injected handler to run
    shown = driver.execute_script("""
      var q = s => Array.from(document.querySelectorAll(s)).map(e => e.textContent);
      var link = document.querySelector('a.zdroj');
      var handlers = 0;
      document.querySelectorAll('*').forEach(e => { for (var a of e.attributes) if (/^on/i.test(a.name)) handlers++; });
      return {signers: q('.podpis'), notes: q('.nejnovejsi .novinky li'),
              link: link && [link.getAttribute('href'), link.textContent],
              winget: q('.prikaz'),
              injected: typeof window.kxInjected, handlers: handlers,
              images: document.images.length, strangers: document.querySelectorAll('x, b, .novinky img').length};
    """)
    expected = {"signers": ["ano, " + signer, "ne"], "notes": [note_1, note_2],
                "link": [source_url, source_url],
                "winget": ["winget install --id Korvana.Korvana2008 -e",
                           "winget install --id Korvana.Korvana2005 -e"], "injected": "undefined", "handlers": 0, "images": 1,
                "strangers": 0}
    for key, value in expected.items():
        print(("ok     " if shown[key] == value else "FAILED ") + f"Chromium: {key} as given", 
              "" if shown[key] == value else f"{shown[key]!r}, not {value!r}")
        if shown[key] != value:
            bad.append(key)
finally:
    driver.quit()
    shutil.rmtree(profile, ignore_errors=True)
sys.exit(1 if bad else 0)
PY

if ((failures)); then
  echo "site_tool_test: $failures check(s) failed"
  exit 1
fi
echo "site_tool_test: all as expected"
