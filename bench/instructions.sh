# SPDX-License-Identifier: MIT
# Shared by bench/compare.sh and bench/check_instructions.sh (source it): the floor
# program and instruction counts. Instructions are counted, not timed, so the figures
# do not move with the machine's load.

# Builds the floor program ($1/floor) for the outputs that the tool has just written
# in directory $1, so that it writes as many bytes as the tool.
build_floor() {
  local work="$1"
  cc -O2 -static -DCROSS_SIZE="$(stat -c %s "$work/cross.txt")" \
    -DDISTANCE_SIZE="$(stat -c %s "$work/distance.txt")" \
    "$(dirname "${BASH_SOURCE[0]}")/floor.c" -o "$work/floor"
}

# The instructions of one run of the command "$@" in the current directory, whole
# process, counted by valgrind's callgrind.
instructions() {
  valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 |
    awk '/Collected/ { print $NF }'
}
