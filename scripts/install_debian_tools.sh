#!/usr/bin/env bash
# Installs what the tests of the Debian packages and the apt repository
# need besides the native tools, as root: lintian to check the packages,
# man-db to find their pages; apt-utils (apt-ftparchive) and gpg to make
# and sign the repository, nginx and curl to serve it on 127.0.0.1 as the
# site is served, openssl for the server's throwaway certificate. Packages
# already present are left alone.
set -euo pipefail

packages=(lintian man-db dpkg-dev apt-utils gpg gpgv nginx-light curl openssl)
# shellcheck source=packages.sh
source "$(dirname "$0")/packages.sh"
install_missing "${packages[@]}"
