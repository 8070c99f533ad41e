#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Draws a run's cross.txt and distance.txt as two labelled heatmaps side by side in one PNG.
#
# Usage: tools/plot_matrices.sh [--names FILE] [--cluster] [RUN_DIRECTORY [OUTPUT.png]]
#   RUN_DIRECTORY holds cross.txt and distance.txt as price_correlation wrote them
#   (default: the current directory); OUTPUT.png defaults to RUN_DIRECTORY/matrices.png.
#   --names FILE: the axes carry the names of FILE, 20 non-empty lines naming series 1
#   to 20, instead of the series numbers.
#   --cluster: rows and columns in the order of an average-linkage clustering of the
#   distances (tools/cluster_series.py), with its tree beside the distance heatmap.
# Needs gnuplot with the pngcairo terminal (Debian: gnuplot-nox), and python3 for either
# option. Exits 1 with a message on standard error when a file is missing or is not a
# 20 x 20 matrix, or the names are not 20 non-empty lines.
set -euo pipefail

program=plot_matrices.sh
fail() {
  echo "$program: $*" >&2
  exit 1
}

usage="usage: $program [--names FILE] [--cluster] [RUN_DIRECTORY [OUTPUT.png]]"
names=
cluster=
while [ $# -gt 0 ]; do
  case $1 in
    --names)
      if [ $# -lt 2 ] || [ -n "$names" ]; then fail "$usage"; fi
      names=$2
      shift 2
      ;;
    --cluster)
      cluster=yes
      shift
      ;;
    --)
      shift
      break
      ;;
    -?*) fail "$usage" ;;
    *) break ;;
  esac
done
[ $# -le 2 ] || fail "$usage"
run_directory=${1:-.}
output=${2:-$run_directory/matrices.png}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

command -v gnuplot >/dev/null || fail "gnuplot is not installed (Debian: apt-get install gnuplot-nox)"
if [ -n "$names$cluster" ]; then
  command -v python3 >/dev/null ||
    fail "--names and --cluster need python3 (Debian: apt-get install python3)"
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Splits one matrix file into its finite cells ("column row value") and its other cells
# ("column row text"), numbering series 1 to 20. Every value is followed by a tab, so
# each line has a 21st, empty field; a carriage return before the line feed is allowed.
split_matrix() {
  local file=$1 finite=$2 other=$3
  [ -r "$file" ] || fail "$file: cannot be read"
  awk -F '\t' -v program="$program" -v file="$file" -v finite="$finite" -v other="$other" '
    function bad(message) { print program ": " file ": " message > "/dev/stderr"; failed = 1; exit 1 }
    {
      sub(/\r$/, "")
      if (NR > 20) bad("holds more than 20 lines")
      if (NF != 21 || $21 != "") bad("line " NR " is not 20 values each followed by a tab")
      for (c = 1; c <= 20; ++c) {
        v = $c
        if (v ~ /^[-+]?([0-9]+\.?[0-9]*|\.[0-9]+)([eE][-+]?[0-9]+)?$/) {
          print c, NR, v > finite
        } else if (v ~ /^(-?inf|nan)$/) {
          print c, NR, v > other
        } else {
          bad("line " NR ", value " c ": \047" v "\047 is not a number")
        }
      }
    }
    END {
      if (!failed && NR != 20) bad("holds " NR " lines; 20 are needed")
      # Empty lists are still files for gnuplot to test.
      printf "" >> finite; printf "" >> other
    }' "$file" || exit 1
}

for matrix in cross distance; do
  split_matrix "$run_directory/$matrix.txt" "$work/$matrix.finite" "$work/$matrix.other"
done

# Where each series stands and what it is called, and the tree: cluster_series.py
# writes them into the work directory; its messages are passed on as this script's.
layout=
if [ -n "$names$cluster" ]; then
  layout=${cluster:+clustered}
  layout=${layout:-named}
  arguments=(--plot-data "$work")
  [ -z "$names" ] || arguments+=(--names "$names")
  [ -z "$cluster" ] || arguments+=("$run_directory/distance.txt")
  if ! python3 "$here/cluster_series.py" "${arguments[@]}" 2>"$work/messages"; then
    sed "s/^cluster_series\.py: /$program: /" "$work/messages" >&2
    exit 1
  fi
fi

# Drawn aside first, so that a failed drawing leaves no picture behind. GNUPLOT_LIB lets
# plot_matrices.gp load the layout script beside it.
GNUPLOT_LIB=$here gnuplot -c "$here/plot_matrices.gp" "$work" "$work/matrices.png" \
  "$run_directory" ${layout:+"$layout"} ||
  fail "gnuplot could not draw the matrices of $run_directory"
cp "$work/matrices.png" "$output" || fail "$output: cannot be written"
