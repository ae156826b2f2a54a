# shellcheck shell=bash
# Sourced by the scripts that install what they need on Debian:
#
#   missing_packages PACKAGE...   prints, a line each, those not installed
#                                 (a package removed with its settings left
#                                 counts as missing; a 32-bit one is named
#                                 with its architecture, wine32:i386)
#   install_packages PACKAGE...   installs them, as root, waiting for dpkg's
#                                 lock while another install holds it
#   install_missing PACKAGE...    both: installs those not installed, and
#                                 does nothing when all are
#   older_than PACKAGE VERSION    true when PACKAGE is missing or older
#   from_backports PACKAGE...     on Debian 12, as root: adds bookworm-backports
#                                 and pins those packages to it (and only them:
#                                 backports is never chosen on its own), so that
#                                 the next install takes them from there

missing_packages() {
  local package status
  for package in "$@"; do
    status=$(dpkg-query -W -f='${db:Status-Abbrev}' "$package" 2>/dev/null || true)
    [[ $status == ii* ]] || printf '%s\n' "$package"
  done
}

install_packages() {
  (($#)) || return 0
  if [[ $(id -u) -ne 0 ]]; then
    echo "missing packages: $* (run as root to install them)" >&2
    exit 1
  fi
  local apt=(apt-get -o DPkg::Lock::Timeout=600)
  "${apt[@]}" update -qq
  DEBIAN_FRONTEND=noninteractive "${apt[@]}" install -y -qq --no-install-recommends "$@"
}

install_missing() {
  local missing
  mapfile -t missing < <(missing_packages "$@")
  install_packages "${missing[@]}"
}

older_than() {
  local version
  version=$(dpkg-query -W -f='${Version}' "$1" 2>/dev/null || true)
  [[ -z $version ]] || dpkg --compare-versions "$version" lt "$2"
}

from_backports() {
  local codename package
  codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
  [[ $codename == bookworm ]] || return 0
  if [[ $(id -u) -ne 0 ]]; then
    echo "$* must come from bookworm-backports (run as root to add it)" >&2
    exit 1
  fi
  if ! grep -rqs --include='*.list' --include='*.sources' --include=sources.list \
    -E '^[^#]*bookworm-backports' /etc/apt/sources.list /etc/apt/sources.list.d; then
    cat >/etc/apt/sources.list.d/bookworm-backports.sources <<'SOURCES'
Types: deb
URIs: http://deb.debian.org/debian
Suites: bookworm-backports
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SOURCES
  fi
  for package in "$@"; do
    cat >"/etc/apt/preferences.d/backports-$package" <<PIN
# Only $package comes from bookworm-backports; what it needs, from Debian 12.
Package: $package
Pin: release n=bookworm-backports
Pin-Priority: 500
PIN
  done
}
