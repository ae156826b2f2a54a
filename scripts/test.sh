#!/usr/bin/env bash
# Builds everything and runs every test, installing what is missing:
# the native suite, the same in a packager's plain Release build and under
# AddressSanitizer and UBSan, the fuzz targets for a bounded time, the
# Windows edition and its installer under Wine, the program's web page in a
# browser and the way to the next edition under Wine, next year's edition
# made by the README's steps, a signed release, two releases of one commit
# compared byte for byte, and the verification of a release.
# Warnings are errors here (KX_WERROR), except in the packager's build.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build"
jobs=$(nproc)
fuzz_seconds=${KX_FUZZ_SECONDS:-60}

step() { printf '\n=== %s ===\n' "$*"; }

step "Installing what is missing"
"$root/scripts/install_native_tools.sh"
"$root/scripts/install_windows_tools.sh"
"$root/scripts/install_site_tools.sh"

step "Native build and suite"
cmake -S "$root" -B "$build/native" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKX_WERROR=ON
cmake --build "$build/native" -j "$jobs"
ctest --test-dir "$build/native" --output-on-failure -j "$jobs"

step "A packager's plain build: Release, the Makefile generator, warnings not errors"
cmake -S "$root" -B "$build/packager" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build/packager" -j "$jobs"
ctest --test-dir "$build/packager" --output-on-failure -j "$jobs"

step "Sanitized build and suite (AddressSanitizer, UBSan), with the fuzz targets"
cmake -S "$root" -B "$build/sanitize" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKX_WERROR=ON \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DKX_SANITIZE=ON -DKX_FUZZ=ON
cmake --build "$build/sanitize" -j "$jobs"
ctest --test-dir "$build/sanitize" --output-on-failure -j "$jobs"

step "Fuzzing, ${fuzz_seconds} s per target"
"$root/scripts/run_fuzzers.sh" "$build/sanitize" "$fuzz_seconds"

step "Windows edition and its suite under Wine"
cmake -S "$root" -B "$build/win32" -G Ninja -DCMAKE_BUILD_TYPE=MinSizeRel -DKX_WERROR=ON \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake" \
  -DKX_WATCHWORDS_TOOL="$build/native/tools/watchwords_tool"
cmake --build "$build/win32" -j "$jobs"
ctest --test-dir "$build/win32" --output-on-failure

step "The web page: two releases, their site in Chromium, the way to the next edition under Wine"
"$root/tests/site/site_test.sh" "$build/site_test" "$build/native" "$build/win32"

step "Next year's edition, made by the README's steps as they stand"
"$root/tests/editions/readme_next_year.sh" "$build/next_year" "$build/native/tools/watchwords_tool"

step "Release: refused for the placeholder host, signed with a throwaway certificate"
"$root/tests/release/release_test.sh" "$build/release_test" "$build/native/tools/watchwords_tool"

step "Release: two of the same commit, made apart in every way a build could let in, compared"
"$root/tests/release/reproducible_test.sh" "$build/reproducible_test" \
  "$build/native/tools/watchwords_tool"

step "Release verification: a signed release reproduced, a changed byte or source caught"
"$root/tests/release/verify_test.sh" "$build/verify_test" "$build/native/tools/watchwords_tool"

step "All suites passed"
