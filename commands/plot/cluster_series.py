#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Orders the 20 series by an average-linkage clustering of a run's correlation distances.

Each series starts as a group of its own; step by step the two closest groups join,
where the distance of two groups is the average of the distances between a series of
one and a series of the other (average linkage, UPGMA). Two pairs of groups equally
close are taken in series order: the pair whose first group holds the lower series
number, then the pair whose second group does. Within a join the group holding the
lower series number comes first, so the order is the same on every run.

A distance that is nan or infinite counts as larger than every finite one, and so does
the average of two groups when any of its distances is not finite: series with such
distances join only after every finite join, in series order, at no height on the
distance scale ("not finite"). A matrix that is not symmetric is refused: the tool
mirrors every cell, so which of two differing cells to trust is unknown.

Usage:
  cluster_series.py [--names FILE] DISTANCE_FILE
      prints the order and the joins, closest first, for people to read.
  cluster_series.py --plot-data DIRECTORY [--names FILE] [DISTANCE_FILE]
      writes what price_correlation_plot draws into DIRECTORY: where each series
      stands (in series order if no DISTANCE_FILE is given), the axis labels and the
      tree.

DISTANCE_FILE is distance.txt as price_correlation writes it: 20 lines of 20 values,
each followed by a tab. FILE holds 20 non-empty lines, the names of series 1 to 20.
Exits 1 with a message on standard error for a file it cannot use.
"""

import math
import os
import re
import sys

SERIES = 20
PROGRAM = "cluster_series.py"
# The values the tool writes: decimal numbers, nan, inf and -inf.
NUMBER = re.compile(r"[-+]?([0-9]+\.?[0-9]*|\.[0-9]+)([eE][-+]?[0-9]+)?")
NOT_FINITE = re.compile(r"-?inf|nan")
# The tree's height axis is marked in steps of this many distance units.
TREE_TICK = 0.25


class Refusal(Exception):
    """A file that cannot be used; the message names the file and the place."""


def text_lines(path):
    """The lines of a UTF-8 text file, without their line ends (LF or CR LF)."""
    try:
        with open(path, "rb") as file:
            data = file.read()
    except OSError:
        raise Refusal(f"{path}: cannot be read") from None
    lines = data.split(b"\n")
    if lines[-1] == b"":
        lines.pop()
    result = []
    for number, line in enumerate(lines, start=1):
        if line.endswith(b"\r"):
            line = line[:-1]
        try:
            result.append(line.decode("utf-8"))
        except UnicodeDecodeError:
            raise Refusal(f"{path}: line {number} is not UTF-8 text") from None
    return result


def read_names(path):
    """The 20 names of FILE, one a line, series 1 first."""
    lines = text_lines(path)
    shape = f"each of the {SERIES} lines names a series"
    for number, line in enumerate(lines, start=1):
        if number > SERIES:
            raise Refusal(f"{path}: line {number} is one too many; {shape}")
        if line.strip() == "":
            raise Refusal(f"{path}: line {number} is empty; {shape}")
    if len(lines) < SERIES:
        raise Refusal(f"{path}: line {len(lines) + 1} is missing; {shape}")
    return lines


def read_distances(path):
    """The 20 x 20 matrix of DISTANCE_FILE as floats, row by row.

    Refuses a matrix that is not symmetric: the tool mirrors every cell, so such a
    file was not written by it, and which of the two cells to trust is unknown.
    """
    lines = text_lines(path)
    if len(lines) > SERIES:
        raise Refusal(f"{path}: holds more than {SERIES} lines")
    matrix = []
    for number, line in enumerate(lines, start=1):
        fields = line.split("\t")
        if len(fields) != SERIES + 1 or fields[SERIES] != "":
            raise Refusal(f"{path}: line {number} is not {SERIES} values "
                          "each followed by a tab")
        row = []
        for column, text in enumerate(fields[:SERIES], start=1):
            if not (NUMBER.fullmatch(text) or NOT_FINITE.fullmatch(text)):
                raise Refusal(f"{path}: line {number}, value {column}: "
                              f"'{text}' is not a number")
            row.append(float(text))
        matrix.append(row)
    if len(matrix) != SERIES:
        raise Refusal(f"{path}: holds {len(matrix)} lines; {SERIES} are needed")
    for i in range(SERIES):
        for j in range(i + 1, SERIES):
            a, b = matrix[i][j], matrix[j][i]
            if a != b and not (math.isnan(a) and math.isnan(b)):
                raise Refusal(f"{path}: line {i + 1}, value {j + 1} differs from "
                              f"line {j + 1}, value {i + 1}; distances are symmetric")
    return matrix


def group_distance(distances, first, second):
    """The average distance between the series of two groups; inf if any is not finite."""
    cells = [distances[i][j] for i in first for j in second]
    if not all(math.isfinite(cell) for cell in cells):
        return math.inf
    # fsum rounds the exact sum once, so the average does not depend on the order in
    # which the groups were built, and equal averages are equal bit for bit.
    return math.fsum(cells) / len(cells)


def cluster(distances):
    """Joins the series of a symmetric distance matrix by average linkage.

    Returns the order (series numbers from 1) and the joins, closest first: tuples
    (first, second, height, size), where first and second are a series number (an int)
    or the number of an earlier join ("step" k, as the string "k"); height is inf for a
    join whose average is not finite.
    """
    count = len(distances)
    # Each group: its series (0-based, ascending), its order, and how joins name it.
    groups = [{"series": [i], "order": [i + 1], "name": i + 1} for i in range(count)]
    joins = []
    while len(groups) > 1:
        best = None
        for a in range(len(groups)):
            for b in range(a + 1, len(groups)):
                # Groups stay sorted by their lowest series number, so a < b puts the
                # pair in series order; min() keeps the first of equal averages.
                key = (group_distance(distances, groups[a]["series"], groups[b]["series"]),
                       a, b)
                if best is None or key < best:
                    best = key
        height, a, b = best
        first, second = groups[a], groups[b]
        joins.append((first["name"], second["name"], height,
                      len(first["series"]) + len(second["series"])))
        joined = {"series": sorted(first["series"] + second["series"]),
                  "order": first["order"] + second["order"],
                  "name": str(len(joins))}
        groups[a] = joined
        del groups[b]
    return groups[0]["order"], joins


def describe(node, names):
    if isinstance(node, str):
        return f"step {node}"
    if names is None:
        return f"series {node}"
    return f"series {node} ({names[node - 1]})"


def report(order, joins, names):
    """The order and the joins as text for people."""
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
    return "\n".join(lines) + "\n"


def gnuplot_string(text):
    """TEXT as a double-quoted gnuplot string."""
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def tree_segments(order, joins):
    """The tree in drawing coordinates: its segments, the top of its finite part and
    the height of the whole drawing.

    Positions run 1 to 20 along the order; a leaf stands at height 0, a join at its
    height, its branches rising from the middle of each group joined. The finite part
    ends at the first tick at or above the highest finite join; joins that are not
    finite stand above it, a tenth of it apart, in the order they were made. Each
    segment is (position, height, position, height, finite).
    """
    finite_heights = [height for _, _, height, _ in joins if math.isfinite(height)]
    top = TREE_TICK * max(1, math.ceil(max(finite_heights, default=0.0) / TREE_TICK))
    step_above = top / 10
    place = {series: (float(position), 0.0) for position, series in enumerate(order, start=1)}
    segments = []
    above = 0
    for step, (first, second, height, _) in enumerate(joins, start=1):
        finite = math.isfinite(height)
        if not finite:
            above += 1
            height = top + above * step_above
        (p1, h1), (p2, h2) = place[first], place[second]
        segments += [(p1, h1, p1, height, finite), (p1, height, p2, height, finite),
                     (p2, height, p2, h2, finite)]
        place[str(step)] = ((p1 + p2) / 2, height)
    return segments, top, top + (above + 1) * step_above if above else top


def write_plot_data(directory, names, distance_path):
    """Writes DIRECTORY/layout.gp: gnuplot's `position` of each series (1 to 20 along
    the axes), the tic labels in that order and the longest label's length; and, when
    clustering, the tree's scale there and its segments in DIRECTORY/tree, one a line."""
    if distance_path is None:
        order, joins = list(range(1, SERIES + 1)), None
    else:
        order, joins = cluster(read_distances(distance_path))
    position = [0] * SERIES
    for place, series in enumerate(order, start=1):
        position[series - 1] = place
    labels = [names[series - 1] if names else str(series) for series in order]
    tics = ", ".join(f"{gnuplot_string(label)} {place}"
                     for place, label in enumerate(labels, start=1))
    # A single-quoted gnuplot string takes every character as it is but the quote.
    layout = [f"array position[{SERIES}] = [{', '.join(map(str, position))}]",
              "series_tics = '(" + tics.replace("'", "''") + ")'",
              f"longest_label = {max(len(label) for label in labels)}"]
    if joins is not None:
        segments, top, height = tree_segments(order, joins)
        layout += [f"tree_top = {top!r}", f"tree_height = {height!r}",
                   f"tree_tick = {TREE_TICK!r}"]
        with open(os.path.join(directory, "tree"), "w", encoding="utf-8") as file:
            file.writelines(f"{p1:g} {h1!r} {p2:g} {h2!r} {int(finite)}\n"
                            for p1, h1, p2, h2, finite in segments)
    with open(os.path.join(directory, "layout.gp"), "w", encoding="utf-8") as file:
        file.write("\n".join(layout) + "\n")


def main(arguments):
    usage = (f"usage: {PROGRAM} [--names FILE] DISTANCE_FILE\n"
             f"       {PROGRAM} --plot-data DIRECTORY [--names FILE] [DISTANCE_FILE]")
    options = {}
    positional = []
    rest = list(arguments)
    while rest:
        argument = rest.pop(0)
        if argument in ("--names", "--plot-data"):
            if not rest or argument in options:
                raise Refusal(usage)
            options[argument] = rest.pop(0)
        elif argument.startswith("--"):
            raise Refusal(usage)
        else:
            positional.append(argument)
    plotting = "--plot-data" in options
    if len(positional) > 1 or (not plotting and len(positional) != 1):
        raise Refusal(usage)
    names = read_names(options["--names"]) if "--names" in options else None
    distance_path = positional[0] if positional else None
    if plotting:
        write_plot_data(options["--plot-data"], names, distance_path)
    else:
        order, joins = cluster(read_distances(distance_path))
        try:
            sys.stdout.write(report(order, joins, names))
            sys.stdout.flush()
        except OSError as error:
            raise Refusal(f"standard output cannot be written: {error.strerror}") from None


if __name__ == "__main__":
    try:
        main(sys.argv[1:])
    except Refusal as refusal:
        print(f"{PROGRAM}: {refusal}", file=sys.stderr)
        sys.exit(1)
