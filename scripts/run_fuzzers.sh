#!/usr/bin/env bash
# Runs every fuzz target of a build made with -DKX_FUZZ=ON, starting from its
# committed seeds and regression inputs: for a bounded time each, or in the
# long mode until each has made a number of executions. Fails when any
# target finds a crash, a leak, a timeout or a broken invariant; the input
# that shows it is copied to tests/fuzz/regressions/<target>/, where the
# suite replays it from then on.
#
# Usage: scripts/run_fuzzers.sh BUILD_DIR [SECONDS]      (default 60 s a target)
#        scripts/run_fuzzers.sh BUILD_DIR --long [RUNS]  (default 10000000 a target)
# The long mode takes about an hour (one target at a time); scripts/test.sh
# uses the timed one.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if (($# < 1)); then
  echo "usage: $0 BUILD_DIR [SECONDS] | $0 BUILD_DIR --long [RUNS]" >&2
  exit 2
fi
build=$(cd "$1" && pwd)
if [[ ${2:-} == --long ]]; then
  runs=${3:-10000000}
  limit=(-runs="$runs")
  what="$runs executions"
else
  seconds=${2:-60}
  limit=(-max_total_time="$seconds")
  what="${seconds} s"
fi
targets=(command_line_fuzzer date_reader_fuzzer reminder_run_fuzzer day_texts_fuzzer console_text_fuzzer
         version_block_fuzzer)

failed=()
for target in "${targets[@]}"; do
  binary="$build/tests/fuzz/$target"
  if [[ ! -x $binary ]]; then
    echo "$target: not built in $build (configure with -DKX_FUZZ=ON)" >&2
    exit 2
  fi
  # New inputs go to a scratch corpus in the build, so the committed seeds
  # stay small; the artifacts of this run go beside it.
  work="$build/fuzz-work/$target"
  rm -rf "$work/artifacts"
  mkdir -p "$work/corpus" "$work/artifacts"
  regressions="$root/tests/fuzz/regressions/$target"
  mkdir -p "$regressions"
  echo "=== $target, $what ==="
  started=$SECONDS
  "$binary" "${limit[@]}" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$work/artifacts/" \
    "$work/corpus" "$root/tests/fuzz/corpus/$target" "$regressions" \
    >"$work/log.txt" 2>&1
  status=$?
  grep -E '^(Done|stat::number_of_executed_units|stat::peak_rss_mb)' "$work/log.txt"
  echo "wall time: $((SECONDS - started)) s"
  if ((status != 0)); then
    # The report of the finding: what broke, where, and the input's bytes.
    tail -n 40 "$work/log.txt"
    failed+=("$target")
    found=0
    for artifact in "$work"/artifacts/*; do
      [[ -f $artifact ]] || continue
      found=1
      cp "$artifact" "$regressions/"
      echo "$target: FINDING $(basename "$artifact"), copied to" \
        "tests/fuzz/regressions/$target/ (replayed by ctest -R ${target}_replay);" \
        "the whole report is in $work/log.txt" >&2
    done
    if ((found == 0)); then
      echo "$target: failed with status $status and left no input; see $work/log.txt" >&2
    fi
  fi
done

if ((${#failed[@]})); then
  echo "fuzzing found problems in: ${failed[*]}" >&2
  exit 1
fi
echo "all ${#targets[@]} fuzz targets ran $what each without a finding"
