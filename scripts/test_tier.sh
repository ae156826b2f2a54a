#!/usr/bin/env bash
# Builds what one tier of the tests needs and runs that tier alone, with the
# same settings as scripts/test.sh, which runs them all:
#
#   scripts/test_tier.sh native      the native suite: the logic through the scripted
#                                    platform, the console host, the editors' tool;
#                                    the house style (clang-format, shellcheck)
#   scripts/test_tier.sh tool        the release tool's own tests: its schema's rules
#                                    (against the build's), records, page and folders
#   scripts/test_tier.sh packager    the same in a packager's plain Release build
#   scripts/test_tier.sh sanitize    the native suite under AddressSanitizer and UBSan,
#                                    with each fuzz target's corpus replayed
#   scripts/test_tier.sh fuzz [SECONDS]  each fuzz target for SECONDS (default 60)
#   scripts/test_tier.sh wine        KX5.EXE checked as a file and run under Wine
#   scripts/test_tier.sh installer   the installers under Wine
#   scripts/test_tier.sh site        the signers and signatures a release trusts; the
#                                    web page of two releases in Chromium, and the
#                                    way to the next edition walked under Wine
#   scripts/test_tier.sh next-year   next year's edition made by the steps of docs/editions.md,
#                                    and the console editions of 2001 and 65535
#   scripts/test_tier.sh release     the release script, signed with a throwaway
#                                    certificate; two releases of one commit made apart
#                                    and compared; a signed release verified
#   scripts/test_tier.sh debian      the Debian packages of two editions: lintian, then
#                                    installed, run, their pages found, purged; then the
#                                    apt repository of them, installed and upgraded by
#                                    apt from nginx on 127.0.0.1 (as root)
#
# Build folders are those of scripts/test.sh (build/native, build/sanitize, …).
# Warnings are errors, except in the packager's build.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build"
jobs=${KX_JOBS:-$(nproc)}

native() {
  cmake -S "$root" -B "$build/native" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKX_WERROR=ON \
    >/dev/null
  cmake --build "$build/native" -j "$jobs" "$@"
}
sanitized() {
  cmake -S "$root" -B "$build/sanitize" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKX_WERROR=ON \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DKX_SANITIZE=ON -DKX_FUZZ=ON >/dev/null
  cmake --build "$build/sanitize" -j "$jobs"
}
# The Windows build checks its texts with the natively built tool.
windows() {
  native --target watchwords_tool
  cmake -S "$root" -B "$build/win32" -G Ninja -DCMAKE_BUILD_TYPE=MinSizeRel -DKX_WERROR=ON \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake" \
    -DKX_WATCHWORDS_TOOL="$build/native/tools/watchwords_tool" >/dev/null
  cmake --build "$build/win32" -j "$jobs"
}

tier=${1:-}
case $tier in
  native | packager | sanitize | fuzz | tool) "$root/scripts/install_native_tools.sh" ;;
  wine | installer | next-year | release)
    "$root/scripts/install_native_tools.sh"
    "$root/scripts/install_windows_tools.sh"
    ;;
  debian)
    "$root/scripts/install_native_tools.sh"
    "$root/scripts/install_debian_tools.sh"
    ;;
  site)
    "$root/scripts/install_native_tools.sh"
    "$root/scripts/install_windows_tools.sh"
    "$root/scripts/install_site_tools.sh"
    ;;
esac

case $tier in
  native)
    native
    ctest --test-dir "$build/native" --output-on-failure -j "$jobs"
    "$root/tests/style_check.sh"
    ;;
  tool)
    # Debian's Python, with Debian's Jinja2.
    /usr/bin/python3 -m unittest discover -s "$root/tests/release/tool" \
      -t "$root/tests/release/tool"
    ;;
  packager)
    cmake -S "$root" -B "$build/packager" -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build "$build/packager" -j "$jobs"
    ctest --test-dir "$build/packager" --output-on-failure -j "$jobs"
    ;;
  sanitize)
    sanitized
    ctest --test-dir "$build/sanitize" --output-on-failure -j "$jobs"
    ;;
  fuzz)
    sanitized
    "$root/scripts/run_fuzzers.sh" "$build/sanitize" "${2:-60}"
    ;;
  wine)
    windows
    ctest --test-dir "$build/win32" --output-on-failure -E '^install'
    ;;
  installer)
    windows
    ctest --test-dir "$build/win32" --output-on-failure -R '^install'
    ;;
  site)
    windows
    native
    python3 "$root/tests/release/trust_test.py"
    "$root/tests/site/site_tool_test.sh" "$build/site_tool_test" "$build/native"
    "$root/tests/site/site_test.sh" "$build/site_test" "$build/native" "$build/win32"
    ;;
  next-year)
    native --target watchwords_tool
    "$root/tests/editions/readme_next_year.sh" "$build/next_year" \
      "$build/native/tools/watchwords_tool"
    "$root/tests/editions/edge_editions.sh" "$build/edge_editions" "$jobs"
    ;;
  release)
    native --target watchwords_tool generated/texts_2008.dat
    "$root/tests/release/release_test.sh" "$build/release_test" \
      "$build/native/tools/watchwords_tool"
    "$root/tests/release/reproducible_test.sh" "$build/reproducible_test" \
      "$build/native/tools/watchwords_tool" "$build/native/generated/texts_2008.dat"
    "$root/tests/release/verify_test.sh" "$build/verify_test" \
      "$build/native/tools/watchwords_tool"
    ;;
  debian)
    native --target console_edition_2008
    # The packages are the machine's, not the checkout's: another checkout's
    # run installs and purges the same ones, so one runs at a time and the
    # others wait for it.
    locked() {
      flock -w 1800 -E 75 /run/lock/korvana-debian-package-test.lock "$@" ||
        { status=$?; ((status != 75)) || echo "another checkout's package test held the lock for 30 minutes" >&2; exit "$status"; }
    }
    locked "$root/tests/linux/debian_package_test.sh" "$build/debian_test" "$build/native"
    # The same packages from the apt repository, installed and upgraded by apt.
    arch=$(dpkg --print-architecture)
    locked "$root/tests/linux/apt_repository_test.sh" "$build/apt_repository_test" \
      "$build/debian_test/dist/korvana-2005_4.1.2005_$arch.deb" \
      "$build/debian_test/dist/korvana-2008_4.1.2008_$arch.deb"
    ;;
  *)
    sed -n '2,26p' "$0" | sed 's/^# \{0,1\}//' >&2
    exit 2
    ;;
esac
