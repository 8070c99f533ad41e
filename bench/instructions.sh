# SPDX-License-Identifier: MIT
# shellcheck shell=bash
# Shared by bench/compare.sh and bench/check_instructions.sh (source it after setting
# root to the project's top): the release tool beside the floor program, instruction
# counts and page faults. Instructions are counted, not timed, so the figures do not move
# with the machine's load.

# Builds the floor program ($1/floor) for the outputs that the tool has just written
# in directory $1, so that it writes as many bytes as the tool.
build_floor() {
  local work="$1"
  cc -O2 -static -DCROSS_SIZE="$(stat -c %s "$work/cross.txt")" \
    -DDISTANCE_SIZE="$(stat -c %s "$work/distance.txt")" \
    "$(dirname "${BASH_SOURCE[0]}")/floor.c" -o "$work/floor"
}

# Builds the release tool, runs it once on the price file $1 in a new scratch directory
# (removed at exit) and builds the floor program there; sets tool, work and floor.
# Both programs are measured as copies in the scratch directory, as installing puts a
# program in place: started from the file the linker wrote, each takes more minor page
# faults than started from a copy (on the build machine, 76 against 71 for the tool and
# 57 against 55 for the floor), which would measure how the file was made, not the
# program.
# shellcheck disable=SC2034,SC2154  # root comes from the caller; tool, work, floor go to it
prepare_tool_and_floor() {
  cmake --workflow --preset release >/dev/null
  work="$(mktemp -d)"
  trap 'rm -rf "$work"' EXIT
  tool="$work/price_correlation"
  cp "$root/build/release/price_correlation" "$tool"
  cp "$1" "$work/pricesperday.txt"
  (cd "$work" && "$tool")
  build_floor "$work"
  mv "$work/floor" "$work/floor.built"
  cp "$work/floor.built" "$work/floor"
  floor="$work/floor"
}

# The one small environment every counted or timed run gets, whoever starts it: the C
# library's start-up reads every variable, so that the caller's environment would move
# both programs' counts.
measured_environment=(env -i PATH=/usr/bin:/bin)

# The instructions of one run of the command "$@" in the current directory, whole
# process, counted by valgrind's callgrind, in the measured environment.
instructions() {
  "${measured_environment[@]}" valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 |
    awk '/Collected/ { print $NF }'
}

# The median of the minor page faults of RUNS runs ($1) of the command "${@:2}" in the
# current directory, in the measured environment, from GNU time. The count moves by a
# few from run to run.
minor_faults() {
  local runs="$1"
  shift
  for _ in $(seq "$runs"); do
    "${measured_environment[@]}" /usr/bin/time -f %R "$@" 2>&1 >/dev/null | tail -n 1
  done | sort -n | awk '{ f[NR] = $1 } END { print f[int((NR + 1) / 2)] }'
}
