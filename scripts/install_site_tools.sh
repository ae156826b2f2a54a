#!/usr/bin/env bash
# Installs what the web page's tests need on Debian 12, as root: Chromium
# with its WebDriver and Python's Selenium to drive it, nginx to serve the
# site as deploy/nginx configures it and curl to ask it, Node.js with npm for
# the HTML validator (the version pinned in tests/site/package-lock.json,
# installed into tests/site/node_modules). What is present is left alone,
# so running it again changes nothing.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

packages=(chromium chromium-driver python3-selenium nginx-light curl nodejs)
# Node.js from elsewhere brings its own npm; Debian's comes as a package.
command -v npm >/dev/null || packages+=(npm)

missing=()
for package in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${db:Status-Abbrev}' "$package" 2>/dev/null || true)
  [[ $status == ii* ]] || missing+=("$package")
done
if ((${#missing[@]})); then
  if [[ $(id -u) -ne 0 ]]; then
    echo "missing packages: ${missing[*]} (run as root to install them)" >&2
    exit 1
  fi
  # Another install on this machine may hold dpkg's lock: wait for it.
  apt=(apt-get -o DPkg::Lock::Timeout=600)
  "${apt[@]}" update -qq
  DEBIAN_FRONTEND=noninteractive "${apt[@]}" install -y -qq --no-install-recommends "${missing[@]}"
fi

# The validator, exactly as the lock file names it; again only when the
# installed copy is not that one.
site_tests=$root/tests/site
if ! cmp -s "$site_tests/package-lock.json" "$site_tests/node_modules/.korvana-lock.json"; then
  (cd "$site_tests" && npm ci --no-audit --no-fund --ignore-scripts)
  cp "$site_tests/package-lock.json" "$site_tests/node_modules/.korvana-lock.json"
fi
