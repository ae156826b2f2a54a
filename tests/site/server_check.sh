#!/usr/bin/env bash
# What the shipped nginx configuration answers for the site in WWW, asked
# with curl on 127.0.0.1 only: each file's type, cache and download
# headers, the page's Content-Security-Policy on every answer, gzip for
# text, byte ranges of an installer, revalidation, and http:// sent on to
# https:// where the throwaway certificate CERT serves the same page.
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

# A Debian package, when the site has none yet: the rule for packages is
# checked all the same.
deb=$(cd "$www" && find . -maxdepth 1 -name '*.deb' -printf '%f\n' | sort | head -1)
if [[ -z $deb ]]; then
  deb=korvana-2005_0_i386.deb
  printf 'a package' >"$www/$deb"
  trap 'rm -rf "$work" "${www:?}/$deb"' EXIT
fi
installer=$(cd "$www" && find . -maxdepth 1 -name 'Korvana-*-instalace.exe' -printf '%f\n' | sort | head -1)
texts=$(cd "$www" && find texty -name '*.json' | sort | head -1)
portable=$(cd "$www" && find . -maxdepth 1 -name 'Korvana-*-prenosna.zip' -printf '%f\n' | sort | head -1)

# PATH  CONTENT-TYPE  CACHE-CONTROL  CONTENT-DISPOSITION ("-": none)
while IFS='|' read -r path type cache disposition; do
  get "http://$host/$path"
  got="$status|$(header content-type)|$(header cache-control)|$(header content-disposition)"
  want="200|$type|$cache|${disposition#-}"
  if [[ $got == "$want" ]] && cmp -s "$work/body" "$www/$path" &&
    [[ $(header content-security-policy) == "$csp" ]]; then
    ok "/$path: $type; $cache; ${disposition/#-/inline}; the site's policy"
  else
    fail "/$path: got $got, want $want; policy: $(header content-security-policy)"
  fi
done <<EOF
tavra.htm|text/html; charset=utf-8|no-cache|-
styl.css|text/css; charset=utf-8|no-cache|-
tavra.js|application/javascript; charset=utf-8|no-cache|-
SHA256SUMS|text/plain; charset=utf-8|no-cache|-
$texts|application/json|public, max-age=86400|-
texty/hesla.ics|text/calendar; charset=utf-8|public, max-age=86400|-
$portable|application/zip|public, max-age=86400|attachment
screenshot.png|image/png|public, max-age=86400|-
$installer|application/octet-stream|public, max-age=86400|attachment
$deb|application/vnd.debian.binary-package|public, max-age=31536000, immutable|attachment
EOF

get "http://$host/"
check "/ is the page" cmp -s "$work/body" "$www/tavra.htm"
get "http://$host/no-such-file"
check "a missing file is a 404 with the same policy" \
  test "$status|$(header content-security-policy)" == "404|$csp"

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
get "http://$redirect_host/tavra.htm?datum=24.12.2005"
check "http:// is sent on to https:// with its path and query" \
  test "$status|$(header location)" == "301|https://127.0.0.1/tavra.htm?datum=24.12.2005"
get "http://$redirect_host/tavra.htm?datum=24.12.2005" -L --cacert "$cert" \
  --connect-to "127.0.0.1:443:127.0.0.1:$tls_port"
if [[ $status == 200 && $(header content-type) == "text/html; charset=utf-8" &&
  $(header content-security-policy) == "$csp" ]] && cmp -s "$work/body" "$www/tavra.htm"; then
  ok "https:// with the certificate serves the page, its type and policy"
else
  fail "https:// after the redirect: $status, $(header content-type)"
fi
get "https://127.0.0.1/$installer" --cacert "$cert" --connect-to "127.0.0.1:443:127.0.0.1:$tls_port" \
  -H 'Range: bytes=0-99'
check "https:// serves a range of the installer as a download" \
  test "$status|$(header content-disposition)" == "206|attachment"

# shellcheck disable=SC2154 # counted by checks.sh
((failures == 0))
