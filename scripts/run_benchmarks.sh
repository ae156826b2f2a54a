#!/usr/bin/env bash
# Builds the benchmarks in Release (build/bench) and runs them; the figures
# end with a summary of the ratios. Arguments go to the benchmark program,
# for instance --benchmark_filter=Reminder or --benchmark_repetitions=5.
# The compiler is clang++ unless CXX names another.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/bench"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_CXX_COMPILER="${CXX:-clang++}" -DCMAKE_C_COMPILER="${CC:-clang}" >/dev/null
cmake --build "$build" -j "${KX_JOBS:-$(nproc)}" --target benchmarks
exec "$build/bench/benchmarks" "$@"
