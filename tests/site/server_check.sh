#!/usr/bin/env bash
# What the shipped nginx configuration answers for the site in WWW, asked
# with curl on 127.0.0.1 only: each file's type, cache and download
# headers, the apt repository's files among them, the page's
# Content-Security-Policy and nosniff on every answer, no version of the
# server, dotfiles refused, gzip for text, byte ranges of an installer,
# revalidation, and http:// sent on to https://, where the throwaway
# certificate CERT serves the same page with Strict-Transport-Security.
#
#   server_check.sh WWW HOST TLS_PORT REDIRECT_HOST CERT
#
# HOST and REDIRECT_HOST are 127.0.0.1:PORT (see web_server.sh).
set -euo pipefail
www=${1:?usage: server_check.sh WWW HOST TLS_PORT REDIRECT_HOST CERT}
host=$2 tls_port=$3 redirect_host=$4 cert=$5
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# shellcheck source=../checks.sh
source "$(dirname "${BASH_SOURCE[0]}")/../checks.sh"

csp="default-src 'self'; img-src 'self' data:; base-uri 'self'; form-action 'self'; frame-ancestors 'none'; object-src 'none'"

# get URL CURL-OPTION...: the answer's headers in $work/head (names in
# lower case, no CR), its body in $work/body, its status in $status.
get() {
  local url=$1
  shift
  rm -f "$work/raw" "$work/body"  # curl writes no file for an empty body
  status=$(curl -sS --max-time 10 -D "$work/raw" -o "$work/body" -w '%{http_code}' "$@" "$url")
  # After a redirect followed, the headers of the last answer only.
  tr -d '\r' <"$work/raw" | awk '/^HTTP\// { n = 0 } { head[n++] = $0 } END { for (i = 0; i < n; i++) print head[i] }' |
    sed 's/^\([^:]*\):/\L\1:/' >"$work/head"
}
header() {  # header NAME: the value of the last answer's header, or nothing
  sed -n "s/^$1: //p" "$work/head" | head -1
}

# A file the site does not hold (yet): a stand-in for the check, removed
# afterwards, so that the rule for its kind is checked all the same.
stand_ins=()
remove_stand_ins() {
  local made
  for made in "${stand_ins[@]}"; do
    rm -f "${www:?}/$made"
    # With the folders made for it.
    [[ $made != */* ]] || (cd "$www" && rmdir -p --ignore-fail-on-non-empty "${made%/*}")
  done
}
trap 'rm -rf "$work"; remove_stand_ins' EXIT
stand_in() {  # stand_in PATH
  [[ -e $www/$1 ]] && return
  mkdir -p "$(dirname "$www/$1")"
  printf 'a stand-in for %s\n' "$1" >"$www/$1"
  stand_ins+=("$1")
}
deb=$(cd "$www" && find . -maxdepth 1 -name '*.deb' -printf '%f\n' | sort | head -1)
deb=${deb:-korvana-2005_0_i386.deb}
# An edition's signed sums, likewise.
sums=$(cd "$www" && find . -maxdepth 1 -name 'Korvana-*-SHA256SUMS' -printf '%f\n' | sort | head -1)
sums=${sums:-Korvana-2005-SHA256SUMS}
calendar=$(cd "$www" && find texty -name '*.ics' | sort | head -1)
calendar=${calendar:-texty/2005.ics}
pool=$(cd "$www" && find apt/pool -name "*.deb" 2>/dev/null | sort | head -1 || true)
pool=${pool:-apt/pool/main/korvana/korvana_2005_all.deb}
index=$(cd "$www" && find apt/dists -name Packages 2>/dev/null | sort | head -1 || true)
index=${index:-apt/dists/stable/main/binary-i386/Packages}
for path in "$deb" "$sums" "$sums.asc" "$calendar" "$pool" "$index" "$index.gz" "$index.xz" apt/dists/stable/InRelease \
  apt/dists/stable/Release apt/dists/stable/Release.gpg apt/korvana.sources apt/korvana-archive-keyring.gpg; do
  stand_in "$path"
done
# What must never be served: dotfiles, wherever they are; but what the
# host publishes in /.well-known/ for others (a certificate authority's
# challenge) is.
dotfiles=(.git/config .env texty/.hidden apt/.htpasswd apt/dists/.x)
for path in "${dotfiles[@]}" .well-known/acme-challenge/check; do stand_in "$path"; done
installer=$(cd "$www" && find . -maxdepth 1 -name 'Korvana-*-instalace.exe' -printf '%f\n' | sort | head -1)
texts=$(cd "$www" && find texty -name '*.json' | sort | head -1)
portable=$(cd "$www" && find . -maxdepth 1 -name 'Korvana-*-prenosna.zip' -printf '%f\n' | sort | head -1)
portable=${portable:-Korvana-2005-prenosna.zip}
stand_in "$portable"

# PATH  CONTENT-TYPE  CACHE-CONTROL  CONTENT-DISPOSITION ("-": none)
while IFS='|' read -r path type cache disposition; do
  get "http://$host/$path"
  got="$status|$(header content-type)|$(header cache-control)|$(header content-disposition)"
  want="200|$type|$cache|${disposition#-}"
  if [[ $got == "$want" ]] && cmp -s "$work/body" "$www/$path" &&
    [[ $(header content-security-policy) == "$csp" && $(header x-content-type-options) == nosniff ]]; then
    ok "/$path: $type; $cache; ${disposition/#-/inline}; the site's policy, nosniff"
  else
    fail "/$path: got $got, want $want; policy: $(header content-security-policy);" \
      "X-Content-Type-Options: $(header x-content-type-options)"
  fi
done <<EOF
tavra.htm|text/html; charset=utf-8|no-cache|-
styl.css|text/css; charset=utf-8|no-cache|-
tavra.js|application/javascript; charset=utf-8|no-cache|-
SHA256SUMS|text/plain; charset=utf-8|no-cache|-
korvana-klic.asc|text/plain; charset=utf-8|no-cache|-
$sums|text/plain; charset=utf-8|no-cache|-
$sums.asc|text/plain; charset=utf-8|no-cache|-
korvana-klic.gpg|application/octet-stream|no-cache|-
LICENSE|text/plain; charset=utf-8|no-cache|-
$texts|application/json|public, max-age=86400|-
$calendar|text/calendar; charset=utf-8|public, max-age=86400|-
$portable|application/zip|public, max-age=86400|attachment
screenshot.png|image/png|public, max-age=86400|-
$installer|application/octet-stream|public, max-age=86400|attachment
$deb|application/vnd.debian.binary-package|public, max-age=31536000, immutable|attachment
apt/dists/stable/InRelease|text/plain; charset=utf-8|no-cache|-
apt/dists/stable/Release|text/plain; charset=utf-8|no-cache|-
apt/dists/stable/Release.gpg|application/pgp-signature|no-cache|-
$index|text/plain; charset=utf-8|no-cache|-
$index.gz|application/gzip|no-cache|-
$index.xz|application/x-xz|no-cache|-
$pool|application/vnd.debian.binary-package|public, max-age=31536000, immutable|attachment
apt/korvana.sources|text/plain; charset=utf-8|no-cache|-
apt/korvana-archive-keyring.gpg|application/pgp-keys|no-cache|-
EOF

get "http://$host/"
check "/ is the page" cmp -s "$work/body" "$www/tavra.htm"
get "http://$host/no-such-file"
check "a missing file is a 404 with the same policy and nosniff" \
  test "$status|$(header content-security-policy)|$(header x-content-type-options)" == "404|$csp|nosniff"
# The server says it is nginx, but not which version, in its headers and
# its error pages.
check "the server names no version: Server: $(header server), none on its 404 page" \
  bash -c "[[ '$(header server)' == nginx ]] && ! grep -q 'nginx/' '$work/body'"
for path in "${dotfiles[@]}"; do
  get "http://$host/$path"
  check "/$path, a dotfile, is a 404" test "$status" == 404
done
get "http://$host/.well-known/acme-challenge/check"
check "/.well-known/ is served" cmp -s "$work/body" "$www/.well-known/acme-challenge/check"

# Text compressed for whoever asks, the same bytes once unpacked; the
# installer and the picture as they are.
for path in tavra.htm styl.css tavra.js "$texts" texty/hesla.ics; do
  get "http://$host/$path" -H 'Accept-Encoding: gzip'
  if [[ $(header content-encoding) == gzip && $(header vary) == Accept-Encoding ]] &&
    gzip -dc "$work/body" | cmp -s - "$www/$path"; then
    ok "/$path: gzip, $(stat -c %s "$www/$path") bytes in $(stat -c %s "$work/body")"
  else
    fail "/$path: not compressed as asked (encoding: '$(header content-encoding)', vary: '$(header vary)')"
  fi
done
for path in "$installer" screenshot.png; do
  get "http://$host/$path" -H 'Accept-Encoding: gzip'
  check "/$path: sent as it is to a client that takes gzip" \
    bash -c "[[ -z '$(header content-encoding)' ]] && cmp -s '$work/body' '$www/$path'"
done

# A download that breaks off goes on where it stopped.
size=$(stat -c %s "$www/$installer")
# RANGE  STATUS  CONTENT-RANGE  FIRST-BYTE  LENGTH
while IFS='|' read -r range want_status want_range first length; do
  get "http://$host/$installer" -H "Range: bytes=$range"
  if [[ $want_status == 206 ]]; then
    if [[ $status == 206 && $(header content-range) == "$want_range" ]] &&
      [[ $(stat -c %s "$work/body") == "$length" ]] &&
      cmp -s -i "$first:0" -n "$length" "$www/$installer" "$work/body"; then
      ok "Range: bytes=$range gives $want_range with those bytes"
    else
      fail "Range: bytes=$range: $status, '$(header content-range)', want $want_range"
    fi
  else
    check "Range: bytes=$range past the end is $want_status ($want_range)" \
      test "$status|$(header content-range)" == "$want_status|$want_range"
  fi
done <<EOF
0-99|206|bytes 0-99/$size|0|100
1000-|206|bytes 1000-$((size - 1))/$size|1000|$((size - 1000))
-16|206|bytes $((size - 16))-$((size - 1))/$size|$((size - 16))|16
$size-|416|bytes */$size|-|-
EOF

# The page asked again with the tag it came with: 304, nothing sent.
get "http://$host/tavra.htm"
tag=$(header etag)
get "http://$host/tavra.htm" -H "If-None-Match: $tag"
check "the page asked again with its ETag is a 304 with no body" \
  bash -c "[[ -n '$tag' && $status == 304 && ! -s '$work/body' ]]"

# A host with a certificate: http:// goes on to https:// with the same path
# and query, and https:// (the throwaway certificate checked) is the page.
# Strict-Transport-Security belongs to https:// only: a browser takes it
# from nowhere else.
hsts="max-age=31536000"
get "http://$redirect_host/tavra.htm?datum=24.12.2005"
check "http:// is sent on to https:// with its path and query, nosniff, no version, no HSTS" \
  test "$status|$(header location)|$(header x-content-type-options)|$(header server)|$(header strict-transport-security)" \
  == "301|https://127.0.0.1/tavra.htm?datum=24.12.2005|nosniff|nginx|"
get "http://$redirect_host/tavra.htm?datum=24.12.2005" -L --cacert "$cert" \
  --connect-to "127.0.0.1:443:127.0.0.1:$tls_port"
if [[ $status == 200 && $(header content-type) == "text/html; charset=utf-8" &&
  $(header content-security-policy) == "$csp" && $(header strict-transport-security) == "$hsts" &&
  $(header x-content-type-options) == nosniff ]] && cmp -s "$work/body" "$www/tavra.htm"; then
  ok "https:// with the certificate serves the page, its type, policy, nosniff and HSTS ($hsts)"
else
  fail "https:// after the redirect: $status, $(header content-type)," \
    "Strict-Transport-Security: $(header strict-transport-security)"
fi
get "https://127.0.0.1/no-such-file" --cacert "$cert" --connect-to "127.0.0.1:443:127.0.0.1:$tls_port"
check "https://: a 404 has HSTS too" test "$status|$(header strict-transport-security)" == "404|$hsts"
get "https://127.0.0.1/.env" --cacert "$cert" --connect-to "127.0.0.1:443:127.0.0.1:$tls_port"
check "https://: a dotfile is a 404" test "$status" == 404
get "https://127.0.0.1/$installer" --cacert "$cert" --connect-to "127.0.0.1:443:127.0.0.1:$tls_port" \
  -H 'Range: bytes=0-99'
check "https:// serves a range of the installer as a download" \
  test "$status|$(header content-disposition)" == "206|attachment"

# shellcheck disable=SC2154 # counted by checks.sh
((failures == 0))
