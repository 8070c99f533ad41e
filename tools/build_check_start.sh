# SPDX-License-Identifier: MIT
# The start the checks of a build share, sourced by each with its arguments: strict
# mode; fail, which says one line naming the script and exits 1; build, the one
# argument, a build directory, made absolute; root, the source tree.
# shellcheck shell=bash
set -euo pipefail

program=$(basename "$0")
fail() {
  echo "$program: $*" >&2
  exit 1
}

[ $# -eq 1 ] || fail "usage: $program BUILD_DIRECTORY"
# shellcheck disable=SC2034  # both are the sourcing script's
build=$(cd "$1" && pwd)
# shellcheck disable=SC2034
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
