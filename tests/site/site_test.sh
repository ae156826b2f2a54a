#!/usr/bin/env bash
# The program's web page, end to end: two releases made by scripts/release.sh
# for a host on this machine (2005, and 2008 from the fixture texts, signed
# with a throwaway certificate), the site that scripts/site.sh makes of them
# (with the apt repository of their packages, signed with the run's release
# key),
# served on 127.0.0.1 by nginx with the shipped configuration (deploy/nginx,
# started by web_server.sh, its answers checked by server_check.sh), checked
# in headless Chromium (browser_check.py) and by html-validate, and the way
# from the one edition to the next walked under Wine (wine_walk.sh).
#
#   site_test.sh WORK NATIVE_BUILD WIN32_BUILD
#
# NATIVE_BUILD has watchwords_tool, kx5 and the fixture texts of 2008;
# WIN32_BUILD the Windows suite's robot, stand-in and probe.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
here=$root/tests/site
work=${1:?usage: site_test.sh WORK NATIVE_BUILD WIN32_BUILD}
native=${2:?usage: site_test.sh WORK NATIVE_BUILD WIN32_BUILD}
win32=${3:?usage: site_test.sh WORK NATIVE_BUILD WIN32_BUILD}
tool=$native/tools/watchwords_tool
texts_2008=$native/generated/texts_2008.dat
python=/usr/bin/python3  # Debian's, with its Selenium

# shellcheck source=../checks.sh
source "$(dirname "${BASH_SOURCE[0]}")/../checks.sh"
step() { printf -- '--- %s\n' "$*"; }

"$root/scripts/install_site_tools.sh"
rm -rf "$work"
mkdir -p "$work/www" "$work/keys" "$work/shots"

# The web host first: its port is the releases' host. It logs every
# request, METHOD PATH HOST-HEADER STATUS, to requests.log.
# shellcheck source=web_server.sh
source "$here/web_server.sh"
trap 'web_server_stop; rm -rf "$work/keys"' EXIT
web_server_start "$work/nginx" "$work/www" "$work/requests.log"
host=$web_host

step "two releases for http://$host/"
# A short serial number, which openssl prints in decimal, as many a
# certificate authority's are.
openssl req -x509 -newkey rsa:2048 -sha256 -days 2 -subj "/CN=Korvana test signing" \
  -set_serial 0x01FF \
  -addext "extendedKeyUsage=codeSigning" -addext "keyUsage=digitalSignature" \
  -keyout "$work/keys/key.pem" -out "$work/keys/certificate.pem" -nodes 2>/dev/null
export KX_PUBLISHER_CERTIFICATE=$work/certificate.pem
cp "$work/keys/certificate.pem" "$KX_PUBLISHER_CERTIFICATE"
# shellcheck source=../openpgp_key.sh
source "$root/tests/openpgp_key.sh"
# The release key, made for this run: 2008's sums are signed.
throwaway_openpgp_key "Korvana test release key" "$work/keys/openpgp.secret.asc" "$work/release-key.asc"
export KX_OPENPGP_PUBLIC_KEY=$work/release-key.asc
release() {  # release NAME SETTING=VALUE...
  local name=$1
  shift
  env KX_HOME_PAGE_HOST="$host" KX_DIST_DIR="$work/$name" KX_BUILD_DIR="$work/build-$name" \
    KX_WATCHWORDS_TOOL="$tool" "$@" "$root/scripts/release.sh" >"$work/$name.log" 2>&1 ||
    { echo "site_test: the release $name failed:"; tail -30 "$work/$name.log"; exit 1; }
}
# Both editions' winget manifests published: the page offers winget.
release dist-2005 KX_WINGET_PUBLISHED=1
release dist-2008 KX_WINGET_PUBLISHED=1 KX_CONTENT_YEAR=2008 KX_WATCHWORDS_FILE="$texts_2008" KX_FILE_VERSION=4.1.2008 \
  KX_SIGNING_CERTIFICATE="$work/keys/certificate.pem" KX_SIGNING_KEY="$work/keys/key.pem" \
  KX_OPENPGP_KEY="$work/keys/openpgp.secret.asc"
for name in dist-2005 dist-2008; do
  check "$name/site: tavra.htm with its download section, the installer and SHA256SUMS" \
    bash -c "grep -q 'id=\"download\"' '$work/$name/site/tavra.htm' &&
      cd '$work/$name/site' && sha256sum --quiet -c SHA256SUMS && ls Korvana-*-instalace.exe"
done
check "release.txt names the signer of the signed release only" \
  bash -c "grep -qx 'installer_signer=Korvana test signing' '$work/dist-2008/release.txt' &&
    grep -qx 'installer_signer=' '$work/dist-2005/release.txt'"

step "the site of both"
# With the release key, the site holds the apt repository of the packages.
export KX_OPENPGP_KEY=$work/keys/openpgp.secret.asc
"$root/scripts/site.sh" "$work/www" "$work/dist-2008" "$work/dist-2005"
"$root/scripts/site.sh" "$work/again" "$work/dist-2005" "$work/dist-2008" >/dev/null
check "the same releases in any order give the same site, byte for byte but for the apt repository's signatures" \
  diff -r -x InRelease -x Release.gpg "$work/www" "$work/again"
check "no file of the site names a path of this machine" \
  bash -c "! grep -rlF '$work' '$work/www'"
check "the page validates (html-validate)" \
  "$here/node_modules/.bin/html-validate" --config "$here/htmlvalidate.json" "$work/www/tavra.htm"

step "the texts as calendars: read by icalendar and khal, against the programs' boxes"
"$python" "$here/calendar_check.py" "$work/www/texty" "$native/kx5" "$native/tests/kx8" ||
  failures=$((failures + 1))

step "what the web server answers"
"$here/server_check.sh" "$work/www" "$host" "$tls_port" "$redirect_host" "$work/nginx/tls.pem" ||
  failures=$((failures + 1))

# What site.sh refuses: each case a copy of the 2005 release spoilt one way.
refused() {  # refused WHAT SPOIL
  rm -rf "$work/spoilt" "$work/spoilt-out"
  cp -r "$work/dist-2005" "$work/spoilt"
  (cd "$work/spoilt" && eval "$2")
  if "$root/scripts/site.sh" "$work/spoilt-out" "$work/spoilt" >"$work/spoilt.log" 2>&1; then
    fail "site.sh refuses $1"
  else
    ok "site.sh refuses $1: $(head -1 "$work/spoilt.log")"
  fi
}
refused "an installer that is not the one released" 'printf x >>Korvana-2005-instalace.exe'
refused "a release with no metadata" 'rm release.txt'
refused "metadata that would put markup on the page" \
  'sed -i "s/^product_version=.*/product_version=1<b>/" release.txt'
# shellcheck disable=SC2016 # expanded where the spoiling runs
refused "texts of another year" 'sed -i "s/^texts=.*/texts=t.json/" release.txt; cp texts-2005.json t.json; sed -i "1s/2005/2006/" t.json; sed -i "s/^texts_sha256=.*/texts_sha256=$(sha256sum t.json | cut -c1-64)/" release.txt'
mkdir -p "$work/not-a-site" && touch "$work/not-a-site/keep.txt"
if "$root/scripts/site.sh" "$work/not-a-site" "$work/dist-2005" >/dev/null 2>&1 ||
  [[ ! -f $work/not-a-site/keep.txt ]]; then
  fail "site.sh leaves a folder that is not a site alone"
else
  ok "site.sh leaves a folder that is not a site alone"
fi
if "$root/scripts/site.sh" "$work/spoilt-out" "$work/dist-2005" "$work/dist-2005" >/dev/null 2>&1; then
  fail "site.sh refuses two releases of one year"
else
  ok "site.sh refuses two releases of one year"
fi

step "in headless Chromium"
"$tool" dump --year 2008 "$texts_2008" >"$work/texts_2008.txt"
: >"$work/requests.log"
"$python" "$here/browser_check.py" "http://$host/" "$work/www" "$work/requests.log" \
  "$native/kx5" "$work/texts_2008.txt" "$work/shots" || failures=$((failures + 1))

step "the way to the next edition, walked under Wine"
: >"$work/requests.log"
"$here/wine_walk.sh" "$work" "$win32" "$host" "$work/dist-2005/Korvana-2005-instalace.exe" \
  "$root/src/watchwords/watchwords.dat" "$texts_2008" "$work/dist-2005/Korvana-2005-prenosna.zip" ||
  failures=$((failures + 1))
# The log now holds the walk's requests only: the stand-in's.
check "the stand-in fetched the page and the newest installer from the server, as $host" \
  bash -c "grep -qx 'GET /tavra.htm $host 200' '$work/requests.log' &&
    grep -qx 'GET /Korvana-2008-instalace.exe $host 200' '$work/requests.log'"

if ((failures)); then
  echo "site_test: $failures check(s) or part(s) failed"
  exit 1
fi
echo "site_test: all as expected; screenshots in $work/shots"
