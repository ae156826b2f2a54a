#!/usr/bin/env bash
# Installs what the Windows edition's cross build and its suite under Wine
# need on Debian 12, as root: the 32-bit mingw-w64 compilers (posix
# threads), Wine with its 32-bit part, the virtual X server, NSIS for the
# installer, osslsigncode with openssl for signing a release and checking
# its signatures, gpg, gpgv and sqv for its OpenPGP signature, and
# diffoscope (its minimal package) to show what differs in a rebuild. Packages
# already present are left alone, so running it again changes nothing.
# osslsigncode comes from bookworm-backports: Debian 12's own 2.5 extracts a
# signature that openssl cannot read (so signer.sh finds no signer), and a
# release's BUILDINFO records the version a verifier needs to reproduce it.
set -euo pipefail

packages=(g++-mingw-w64-i686-posix binutils-mingw-w64-i686 wine wine32:i386 xvfb xauth nsis
  osslsigncode openssl gpg gpg-agent gpgv sqv diffoscope-minimal)

# shellcheck source=packages.sh
source "$(dirname "$0")/packages.sh"
mapfile -t missing < <(missing_packages "${packages[@]}")
if older_than osslsigncode 2.9; then
  from_backports osslsigncode
  [[ " ${missing[*]} " == *" osslsigncode "* ]] || missing+=(osslsigncode)
fi
((${#missing[@]})) || exit 0
if [[ $(id -u) -eq 0 ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
  # wine32 is an i386 package: the architecture must be known first.
  dpkg --add-architecture i386
fi
install_packages "${missing[@]}"
