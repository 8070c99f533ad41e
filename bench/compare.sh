#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Whole-process comparison: the release tool against a floor program that only opens,
# reads and writes the same files, and against the same job in numpy, pandas and R
# where those are installed. Prints one table: median wall time, the ratio to the
# floor, instructions (callgrind), minor page faults (GNU time, median of fault_runs
# runs) and peak resident memory (GNU time), every run in one small fixed environment
# (instructions.sh), and the machine it ran on.
#
# Usage: bench/compare.sh [PRICE_FILE] [RUNS]
#   PRICE_FILE  defaults to the bundled example; RUNS (default 360) per command,
#               taken in alternating rounds so that both see the same machine.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
input="$(realpath "${1:-$root/example/pricesperday.txt}")"
runs="${2:-360}"
# shellcheck source=bench/instructions.sh
source "$root/bench/instructions.sh"
rounds=6
peer_runs=30
fault_runs=21

need=()
command -v hyperfine >/dev/null || need+=(hyperfine)
command -v valgrind >/dev/null || need+=(valgrind)
[ -x /usr/bin/time ] || need+=(time)
command -v cc >/dev/null || need+=(gcc)
if [ ${#need[@]} -gt 0 ]; then
  apt-get update -q >/dev/null
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q "${need[@]}" >/dev/null
fi

prepare_tool_and_floor "$input"
cd "$work"

# The median of every "times" entry of hyperfine's JSON files for command $1 (0-based).
median_ms() {
  local index="$1"
  shift
  awk -v want="$index" '
    /"command":/ { command++ }
    /"times":/ { inside = (command - 1 == want); next }
    inside && /\]/ { inside = 0 }
    inside { gsub(/[ ,]/, ""); if ($0 != "") print $0 * 1000 }' "$@" |
    sort -g |
    awk '{ t[NR] = $1 } END { printf "%.3f", NR % 2 ? t[(NR + 1) / 2] : (t[NR / 2] + t[NR / 2 + 1]) / 2 }'
}

peak_kib() {
  "${measured_environment[@]}" /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -n 1
}

per_round=$((runs / rounds))
for round in $(seq "$rounds"); do
  "${measured_environment[@]}" hyperfine -N --style none --warmup 10 --runs "$per_round" \
    --export-json "$work/round-$round.json" "$tool" "$floor" >/dev/null 2>&1
done
tool_ms="$(median_ms 0 "$work"/round-*.json)"
floor_ms="$(median_ms 1 "$work"/round-*.json)"
tool_ir="$(instructions "$tool")"
floor_ir="$(instructions "$floor")"
tool_faults="$(minor_faults "$fault_runs" "$tool")"
floor_faults="$(minor_faults "$fault_runs" "$floor")"

row() { printf '| %-28s | %12s | %9s | %14s | %12s | %10s |\n' "$@"; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

echo "Input: $input ($(stat -c %s pricesperday.txt) bytes); $runs runs each, in $rounds alternating rounds"
echo "Machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')"
echo
row "command" "median ms" "× floor" "instructions" "minor faults" "peak KiB"
row "----------------------------" "------------" "---------" "--------------" "------------" "----------"
row "floor (open, read, write)" "$floor_ms" "1.00" "$floor_ir" "$floor_faults" "$(peak_kib "$floor")"
row "price_correlation" "$tool_ms" "$(ratio "$tool_ms" "$floor_ms")" "$tool_ir" "$tool_faults" \
  "$(peak_kib "$tool")"
echo
echo "The tool's own work: $((tool_ir - floor_ir)) instructions beyond the floor's," \
  "and $((tool_faults - floor_faults)) minor page faults beyond its $floor_faults."
echo "Environment of every measured run: ${measured_environment[*]}"

# Peers: the same job in the tools an analyst would reach for instead. OpenBLAS's
# core-type settings of this workplace slow numpy; they are lifted for the peers only.
python=/usr/bin/python3
peers=()
notes=()
if [ -x "$python" ] && "$python" -c 'import numpy' 2>/dev/null; then
  peers+=("numpy|$python $root/bench/peers/numpy_peer.py")
else
  notes+=("numpy: skipped, python3-numpy is not installed")
fi
if [ -x "$python" ] && "$python" -c 'import pandas' 2>/dev/null; then
  peers+=("pandas|$python $root/bench/peers/pandas_peer.py")
else
  notes+=("pandas: skipped, python3-pandas is not installed")
fi
if command -v Rscript >/dev/null; then
  peers+=("R|Rscript $root/bench/peers/r_peer.R")
else
  notes+=("R: skipped, r-base-core is not installed")
fi
if [ ${#peers[@]} -gt 0 ]; then
  echo
  echo "Peers, $peer_runs runs each, with the tool alongside in the same hyperfine run:"
  echo
  row "command" "median ms" "× tool" "" "" "peak KiB"
  row "----------------------------" "------------" "---------" "" "" "----------"
  for peer in "${peers[@]}"; do
    name="${peer%%|*}"
    command="${peer#*|}"
    env -u OPENBLAS_CORETYPE -u OPENBLAS_L2_SIZE hyperfine -N --style none --warmup 3 \
      --runs "$peer_runs" --export-json "$work/peer.json" "$tool" "$command" >/dev/null 2>&1
    alongside_ms="$(median_ms 0 "$work/peer.json")"
    peer_ms="$(median_ms 1 "$work/peer.json")"
    # shellcheck disable=SC2086
    row "$name" "$peer_ms" "$(ratio "$peer_ms" "$alongside_ms")" "" "" \
      "$(env -u OPENBLAS_CORETYPE -u OPENBLAS_L2_SIZE /usr/bin/time -f %M $command 2>&1 >/dev/null | tail -n 1)"
  done
  "$tool"  # leave the tool's own outputs behind, not a peer's
fi
for note in "${notes[@]+"${notes[@]}"}"; do echo "$note"; done
