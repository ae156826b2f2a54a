#!/usr/bin/env bash
# Installs what the web page's tests need on Debian 12, as root: Chromium
# with its WebDriver and Python's Selenium to drive it, poppler-utils to read
# the page it prints (pdftotext, pdftoppm), nginx to serve the
# site as deploy/nginx configures it and curl to ask it, apt-utils
# (apt-ftparchive) and gpg with its agent (which makes and uses keys) for the site's apt repository, Python's icalendar
# and khal to read its calendars, unzip to unpack the portable edition, and
# Node.js with npm for the HTML validator (the version pinned in
# tests/site/package-lock.json, installed into tests/site/node_modules).
# What is present is left alone, so running it again changes nothing.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

packages=(chromium chromium-driver python3-selenium poppler-utils nginx-light curl apt-utils gpg gpg-agent
  python3-icalendar khal unzip nodejs)
# Node.js from elsewhere brings its own npm; Debian's comes as a package.
command -v npm >/dev/null || packages+=(npm)

# shellcheck source=packages.sh
source "$root/scripts/packages.sh"
install_missing "${packages[@]}"

# The validator, exactly as the lock file names it; again only when the
# installed copy is not that one.
site_tests=$root/tests/site
if ! cmp -s "$site_tests/package-lock.json" "$site_tests/node_modules/.korvana-lock.json"; then
  (cd "$site_tests" && npm ci --no-audit --no-fund --ignore-scripts)
  cp "$site_tests/package-lock.json" "$site_tests/node_modules/.korvana-lock.json"
fi
