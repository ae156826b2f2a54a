#!/usr/bin/env bash
# Installs what the test of the Debian packages needs besides the native
# tools, as root: lintian to check them, man-db to find their pages, passwd
# and util-linux (useradd, su) for the throwaway user of the login line;
# packages already present are left alone.
set -euo pipefail

packages=(lintian man-db dpkg-dev passwd util-linux)
# shellcheck source=packages.sh
source "$(dirname "$0")/packages.sh"
install_missing "${packages[@]}"
