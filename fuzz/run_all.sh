#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs each fuzz target of the fuzz build for a bounded time (seconds, default 60), seeded
# from a temporary copy of its corpus so that nothing is written into the tree.
set -euo pipefail
seconds=${1:-60}
root=$(cd "$(dirname "$0")/.." && pwd)
build=${FUZZ_BUILD_DIR:-$root/build/fuzz/fuzz}
scratch=$(mktemp -d)

for target in price_reader history_reader value_text logarithm; do
  # A full price file of 5060 numbers fits in 200000 bytes, and so does a history long
  # enough to be read in several parts (64 KiB of lines or more); a value is 8 bytes, and
  # the logarithm takes a row of up to 8 of them.
  case $target in
    price_reader | history_reader) max_len=200000 ;;
    value_text | logarithm) max_len=64 ;;
  esac
  work=$scratch/$target
  mkdir -p "$work/corpus" "$work/findings"
  cp "$root/fuzz/corpus/$target/"* "$work/corpus/"
  echo "fuzzing $target for $seconds s"
  if ! "$build/${target}_fuzz" -max_total_time="$seconds" -max_len="$max_len" -timeout=30 \
      -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$work/findings/" \
      "$work/corpus" >"$work/log" 2>&1; then
    tail -n 80 "$work/log"
    echo "$target: finding kept in $work/findings/ (scratch directory left in place):"
    ls -l "$work/findings/"
    exit 1
  fi
  grep -E '^(#[0-9]+[[:space:]]+DONE|stat::number_of_executed_units|stat::new_units_added)' "$work/log"
done
rm -rf "$scratch"
