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
