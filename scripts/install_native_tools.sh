#!/usr/bin/env bash
# Installs what the native build and its tests need on Debian, as root;
# packages already present are left alone.
set -euo pipefail

packages=(cmake make ninja-build g++ clang libclang-rt-14-dev libgtest-dev libgmock-dev libbenchmark-dev
  faketime python3-yaml python3-jinja2 clang-format shellcheck mandoc groff-base dpkg-dev)
# shellcheck source=packages.sh
source "$(dirname "$0")/packages.sh"
install_missing "${packages[@]}"
