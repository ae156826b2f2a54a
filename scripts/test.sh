#!/usr/bin/env bash
# Builds everything and runs every test, installing what is missing: each
# tier of scripts/test_tier.sh in turn — the native suite, the same in a
# packager's plain Release build and under AddressSanitizer and UBSan, the
# fuzz targets for a bounded time, the release tool's own tests, the
# Windows edition and its installer under Wine, the program's web page in a
# browser and the way to the next edition under Wine, next year's edition
# made by the steps of docs/editions.md, and
# the releases: a signed one, two of one commit compared byte for byte, and
# the verification of a signed one; last, the Debian packages installed and
# purged again.
# Warnings are errors here (KX_WERROR), except in the packager's build.
# KX_JOBS bounds every build and test (default: the machine's cores).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
fuzz_seconds=${KX_FUZZ_SECONDS:-60}
tier=$root/scripts/test_tier.sh

step() { printf '\n=== %s ===\n' "$*"; }

step "Installing what is missing"
"$root/scripts/install_native_tools.sh"
"$root/scripts/install_windows_tools.sh"
"$root/scripts/install_site_tools.sh"

step "Native build and suite"
"$tier" native

step "A packager's plain build: Release, the Makefile generator, warnings not errors"
"$tier" packager

step "Sanitized build and suite (AddressSanitizer, UBSan), with the fuzz targets"
"$tier" sanitize

step "Fuzzing, ${fuzz_seconds} s per target"
"$tier" fuzz "$fuzz_seconds"

step "The release tool's own tests: its schema, records, page and folders"
"$tier" tool

step "Windows edition and its suite under Wine"
"$tier" wine

step "The installers under Wine"
"$tier" installer

step "The web page: two releases, their site in Chromium, the way to the next edition under Wine"
"$tier" site

step "Next year's edition, made by the steps of docs/editions.md as they stand"
"$tier" next-year

step "Releases: refused for a bad host, signed with a throwaway certificate, reproduced, verified"
"$tier" release

step "The Debian packages: lintian, installed with dpkg, run, their pages, purged"
"$tier" debian

step "All suites passed"
