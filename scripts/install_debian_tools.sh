#!/usr/bin/env bash
# Installs what the tests of the Debian packages and the apt repository
# need besides the native tools, as root: lintian to check the packages,
# man-db to find their pages, passwd and util-linux (useradd, su) for the
# throwaway user of the login line; apt-utils (apt-ftparchive) and gpg to
# make and sign the repository, nginx and curl to serve it on 127.0.0.1 as
# the site is served, openssl for the server's throwaway certificate.
# Packages already present are left alone.
set -euo pipefail

packages=(lintian man-db dpkg-dev passwd util-linux apt-utils gpg gpg-agent gpgv nginx-light curl openssl)
# shellcheck source=packages.sh
source "$(dirname "$0")/packages.sh"
install_missing "${packages[@]}"
