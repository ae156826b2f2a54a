#!/usr/bin/env bash
# Installs what the test of the Debian packages needs besides the native
# tools, as root: lintian to check them, man-db to find their pages;
# packages already present are left alone.
set -euo pipefail

packages=(lintian man-db dpkg-dev)
missing=()
for package in "${packages[@]}"; do
  # Installed, not merely known: a package removed with its settings left is missing.
  status=$(dpkg-query -W -f='${db:Status-Abbrev}' "$package" 2>/dev/null || true)
  [[ $status == ii* ]] || missing+=("$package")
done
if ((${#missing[@]})); then
  if [[ $(id -u) -ne 0 ]]; then
    echo "missing packages: ${missing[*]} (run as root to install them)" >&2
    exit 1
  fi
  apt-get -o DPkg::Lock::Timeout=600 update -qq
  DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y -qq \
    --no-install-recommends "${missing[@]}"
fi
