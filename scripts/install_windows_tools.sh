#!/usr/bin/env bash
# Installs what the Windows edition's cross build and its suite under Wine
# need on Debian 12, as root: the 32-bit mingw-w64 compilers (posix
# threads), Wine with its 32-bit part, the virtual X server, NSIS for the
# installer, and osslsigncode with openssl for signing a release. Packages
# already present are left alone, so running it again changes nothing.
set -euo pipefail

packages=(g++-mingw-w64-i686-posix binutils-mingw-w64-i686 wine wine32:i386 xvfb xauth nsis
  osslsigncode openssl)

missing=()
for package in "${packages[@]}"; do
  # dpkg names the 32-bit package with its architecture; the others without.
  status=$(dpkg-query -W -f='${db:Status-Abbrev}' "$package" 2>/dev/null || true)
  [[ $status == ii* ]] || missing+=("$package")
done
if ((${#missing[@]} == 0)); then
  exit 0
fi
if [[ $(id -u) -ne 0 ]]; then
  echo "missing packages: ${missing[*]} (run as root to install them)" >&2
  exit 1
fi

# wine32 is an i386 package: the architecture must be known first.
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  dpkg --add-architecture i386
fi
# Another install on this machine may hold dpkg's lock: wait for it.
apt=(apt-get -o DPkg::Lock::Timeout=600)
"${apt[@]}" update -qq
DEBIAN_FRONTEND=noninteractive "${apt[@]}" install -y -qq --no-install-recommends "${missing[@]}"
