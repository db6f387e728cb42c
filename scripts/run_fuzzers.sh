#!/bin/sh
# Runs every fuzz target of a fuzz build (listed in its fuzz-targets.txt) for a bounded time each,
# starting from the target's hand-made seeds and the corpus earlier runs left. A finding stops the run:
# the input is kept under fuzz-findings/<target>/ and the fuzzer's report is printed.
# Usage: run_fuzzers.sh BUILD_DIR SECONDS
set -eu
build=$1
seconds=$2
list=$build/fuzz-targets.txt
[ -s "$list" ] || { echo "run_fuzzers: no fuzz targets in $list" >&2; exit 1; }

# The board and the plug-in keep allocations from one input to the next by design: no leak check.
export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1:symbolize=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"

for target in $(cat "$list"); do
  seeds=$build/fuzz-seeds/$target
  corpus=$build/fuzz-corpus/$target
  findings=$build/fuzz-findings/$target
  log=$build/fuzz-logs/$target.log
  rm -rf "$seeds"
  mkdir -p "$seeds" "$corpus" "$findings" "$build/fuzz-logs"
  "$build/bin/$target" -write_seeds="$seeds" >/dev/null
  if "$build/bin/$target" -max_total_time="$seconds" -timeout=10 -detect_leaks=0 -print_final_stats=1 \
       -artifact_prefix="$findings/" "$corpus" "$seeds" >"$log" 2>&1; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
    cov=$(grep -o 'cov: [0-9]*' "$log" | tail -n 1)
    echo "fuzz $target: ${seconds} s, $runs inputs, $rate/s, $cov"
  else
    tail -n 60 "$log" >&2
    echo "fuzz $target: FINDING (log $log, input in $findings/)" >&2
    exit 1
  fi
done
