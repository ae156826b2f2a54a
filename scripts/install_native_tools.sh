#!/usr/bin/env bash
# Installs what the native build and its tests need on Debian, as root;
# packages already present are left alone.
set -euo pipefail

packages=(cmake make ninja-build g++ clang libclang-rt-14-dev libgtest-dev libgmock-dev libbenchmark-dev
  faketime python3-yaml clang-format shellcheck mandoc groff-base dpkg-dev)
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
  # Another install on this machine may hold dpkg's lock: wait for it.
  apt=(apt-get -o DPkg::Lock::Timeout=600)
  "${apt[@]}" update -qq
  DEBIAN_FRONTEND=noninteractive "${apt[@]}" install -y -qq --no-install-recommends "${missing[@]}"
fi
