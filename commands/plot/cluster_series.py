#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""cluster_series.py: the average-linkage clustering of a run's distances as text for
people: the order the clustered pictures draw, and each join, closest first.

Usage: cluster_series.py [--names FILE] DISTANCE_FILE

DISTANCE_FILE is distance.txt as price_correlation writes it: 20 lines of 20 values,
each followed by a tab, symmetric. FILE holds the names of series 1 to 20, one a line.
Exits 1 with a message on standard error for a file it cannot use, 2 for a wrong
command line. The clustering itself is price_correlation_tools/analysis/clustering.py.
"""

import math
import os
import sys

# The shared package stands beside this script once installed
# (/usr/share/price-correlation), and one folder up in the source tree (commands/).
here = os.path.dirname(os.path.realpath(__file__))
sys.path[:0] = [here, os.path.join(here, "..")]
sys.dont_write_bytecode = True
from price_correlation_tools import cli  # noqa: E402
from price_correlation_tools.analysis import clustering  # noqa: E402
from price_correlation_tools.run import files  # noqa: E402

PROGRAM = "cluster_series.py"
DESCRIPTION = """\
Prints the average-linkage (UPGMA) clustering of DISTANCE_FILE (distance.txt as
price_correlation writes it): the order of the series, as the clustered pictures draw
them, and each join, closest first, with its height, the average distance between the
two groups. Two pairs equally close join in series order; distances that are not finite
join last. Exit status: 0 printed, 1 a file it cannot use, 2 a wrong command line."""


def describe(node, names):
    if isinstance(node, str):
        return f"step {node}"
    if names is None:
        return f"series {node}"
    return f"series {node} ({names[node - 1]})"


def report(order, joins, names):
    """The order and the joins as text for people; names None for series numbers only."""
    lines = ["Order (the pictures' rows top to bottom, columns left to right): "
             + " ".join(str(series) for series in order)]
    if names is not None:
        lines.append("place  series  name")
        lines += [f"{place:5}  {series:6}  {names[series - 1]}"
                  for place, series in enumerate(order, start=1)]
    lines.append("")
    lines.append("Joins, closest first (height: the average distance between the two groups)")
    lines.append("step  height      size  joins")
    for step, (first, second, height, size) in enumerate(joins, start=1):
        shown = f"{height:.6f}" if math.isfinite(height) else "not finite"
        lines.append(f"{step:4}  {shown:<10}  {size:4}  "
                     f"{describe(first, names)} + {describe(second, names)}")
    return "\n".join(lines)


class ClusterSeries(cli.Command):
    PROGRAM = PROGRAM
    DESCRIPTION = DESCRIPTION

    def add_arguments(self, parser):
        parser.add_argument("--names", metavar="FILE",
                            help=f"the names of series 1 to {files.TOOL_SERIES}, one a line")
        parser.add_argument("distance_file", metavar="DISTANCE_FILE",
                            help="distance.txt of a run")

    def run(self, options):
        distance = files.read_matrix(options.distance_file, files.TOOL_SERIES)
        files.check_symmetric(distance, "distances")
        files.check_distances(distance)
        names = files.read_names(options.names, files.TOOL_SERIES) \
            if options.names is not None else None
        order, joins = clustering.cluster(distance.values)
        cli.say(report(order, joins, names))


def main(arguments):
    """Runs the script on ARGUMENTS (without its name); its exit status."""
    return ClusterSeries().main(arguments)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
