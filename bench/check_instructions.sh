#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The instruction gate: counts the release tool's instructions on the bundled example
# and the floor program's, both with callgrind in one small fixed environment (so that
# the caller's does not move them), prints both figures and the tool's own work (their
# difference), and fails if that is above bench/instruction_budget.txt.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
# shellcheck source=bench/instructions.sh
source "$root/bench/instructions.sh"
# The correlation's sums take AVX where the processor has it, and fewer instructions.
kind=sse2
grep -qw avx /proc/cpuinfo 2>/dev/null && kind=avx
budget="$(sed -n "s/^$kind  *//p" "$root/bench/instruction_budget.txt")"
[ -n "$budget" ] || { echo "check_instructions: no $kind budget in bench/instruction_budget.txt" >&2; exit 1; }

prepare_tool_and_floor "$root/example/pricesperday.txt"
cd "$work"
tool_ir="$(instructions "$tool")"
floor_ir="$(instructions "$floor")"
if [ -z "$tool_ir" ] || [ -z "$floor_ir" ]; then
  echo "check_instructions: callgrind counted nothing (is valgrind installed?)" >&2
  exit 1
fi
own=$((tool_ir - floor_ir))
echo "Bundled example, release build, callgrind: price_correlation $tool_ir instructions," \
  "floor $floor_ir; the tool's own work $own, budget $budget ($kind)"
if [ "$own" -gt "$budget" ]; then
  echo "check_instructions: the tool's own work, $own instructions, is above the budget of" \
    "$budget (bench/instruction_budget.txt)" >&2
  exit 1
fi
