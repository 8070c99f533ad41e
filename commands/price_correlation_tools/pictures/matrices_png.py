# SPDX-License-Identifier: MIT
"""The heatmaps of a run's two matrices side by side in one PNG, with the dendrogram
of the average-linkage clustering when clustered and a strip of the series' groups
beside the names when a file gives them: gnuplot's inputs for matrices.gp."""

import math

from ..run.messages import printable
from .gnuplot import gnuplot_text, title_lines
from .names import picture_name, short, text_pixels
from .palettes import GROUP_COLOURS, NO_SWATCH, OTHER_GROUP_COLOUR, group_colour
from .scales import DISTANCE_STEP, distance_range

# The dendrogram's height axis is marked in steps of this many distance units.
TREE_TICK = 0.25
# Past this many series the picture grows with their number, up to LARGEST times its
# size, so that cells and names keep some room.
GROWS_PAST = 40
LARGEST = 1.8
# The groups' strip, in pixels: its width, and the gap between it and the cells, where
# the tic marks stand; the names move out by both.
STRIP_WIDTH = 10
STRIP_GAP = 4
# The legend of the groups, in pixels: a swatch's side and the room around an entry.
SWATCH = 14
ENTRY_PAD = 24


def picture_size(count, named):
    """The picture's (width, height) in pixels for COUNT series."""
    width, height = (1800, 1000) if named else (1600, 760)
    grow = min(max(count / GROWS_PAST, 1.0), LARGEST)
    return round(width * grow), round(height * grow)


def dendrogram_segments(order, joins):
    """The average-linkage tree in drawing coordinates: its segments, the top of its
    finite part and the height of the whole drawing.

    Positions run 1 to the number of series along the order; a leaf stands at height 0, a join at its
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


def matrix_files(run, title, order, joins, groups=None):
    """gnuplot's inputs for the heatmaps of RUN under TITLE, and its parameters: rows and columns
    in ORDER (series numbers from 1), with the dendrogram of JOINS, or None for none, and
    the strips and the legend of GROUPS (a file's Groups), or None for none."""
    place = {series - 1: position for position, series in enumerate(order, start=1)}
    count = run.count
    files = {}
    numbers = {"series": count}
    for name, matrix in (("cross", run.cross), ("distance", run.distance)):
        finite, other = [], []
        for i in range(count):
            for j in range(count):
                value = matrix.values[i][j]
                # Columns across, rows down: x is the column's place, y the row's.
                if matrix.finite(i, j):
                    finite.append(f"{place[j]}\t{place[i]}\t{value!r}")
                else:
                    other.append(f"{place[j]}\t{place[i]}\t{gnuplot_text(matrix.texts[i][j])}")
        files[f"{name}.finite"] = finite
        files[f"{name}.other"] = other
        numbers[f"{name}_other"] = bool(other)
    labels = [run.names[series - 1] for series in order]
    files["labels.tsv"] = [f"{position}\t{gnuplot_text(picture_name(label))}"
                           for position, label in enumerate(labels, start=1)]
    clustered = joins is not None
    named = run.named or clustered
    numbers["layout"] = 2 if clustered else 1 if named else 0
    numbers["width"], numbers["height"] = picture_size(count, named)
    # Tic labels at 9 points; names stand upright below the heatmaps, numbers across.
    longest = max(text_pixels(short(label), 9) for label in labels)
    strip_room = 0 if groups is None else STRIP_GAP + STRIP_WIDTH
    numbers["label_room"] = 14 + longest + strip_room
    numbers["below_room"] = (14 + longest if named else 28) + strip_room
    numbers.update(strip_room=strip_room, strip_gap=STRIP_GAP, swatch=SWATCH,
                   no_swatch=NO_SWATCH, legend_rows=0)
    if groups is not None:
        files["strip.tsv"] = strip_runs([groups.groups[series - 1] for series in order])
        files["legend.tsv"], numbers["legend_rows"] = group_legend(groups, numbers["width"])
    least, greatest, low, high, tick = distance_range(run.distance)
    numbers.update(distance_least=least, distance_greatest=greatest, distance_low=low,
                   distance_high=high, distance_tick=tick, distance_step=DISTANCE_STEP)
    if clustered:
        segments, top, height = dendrogram_segments(order, joins)
        files["dendrogram.tsv"] = [f"{p1!r}\t{h1!r}\t{p2!r}\t{h2!r}\t{int(finite)}"
                                   for p1, h1, p2, h2, finite in segments]
        numbers.update(tree_top=top, tree_height=height, tree_tick=TREE_TICK)
    what = ("series in clustered order; a cell: its row's series with its column's"
            if clustered else "a cell: its row's series with its column's" if named
            else f"series 1 to {count}; row r, column c: series r with series c")
    files["title.tsv"] = [gnuplot_text(line) for line in title_lines(title, run, what)]
    numbers["title_lines"] = len(files["title.tsv"])
    return files, numbers


def strip_runs(groups):
    """The strip of GROUPS (the group of each place, from 1 along the order) as runs of
    one colour: "first last colour", places from 1, the colour as 0xRRGGBB. Rows of one
    group drawn as one box leave no seams between them, however thin the rows."""
    runs = []
    for place, group in enumerate(groups, start=1):
        colour = group_colour(group)
        if runs and runs[-1][2] == colour:
            runs[-1][1] = place
        else:
            runs.append([place, place, colour])
    return [f"{first}\t{last}\t{colour}" for first, last, colour in runs]


def group_legend(groups, width):
    """The legend of GROUPS across a picture WIDTH pixels wide: "x row colour text", x
    in pixels from the left, rows from 0 at the top, each row centred; a heading (colour
    NO_SWATCH), then each group with its swatch, those beyond the palette in one entry
    of the pale grey, as the tree's legend has them. Returns the lines and the rows."""
    count = len(groups.names)
    shown = min(count, len(GROUP_COLOURS))
    sizes = [groups.groups.count(group) for group in range(count)]
    entries = [(NO_SWATCH, f"Strips beside the names: the groups of {printable(groups.path)}")]
    entries += [(group_colour(group), f"{picture_name(groups.names[group])}: {sizes[group]} series")
                for group in range(shown)]
    if count > shown:
        entries.append((OTHER_GROUP_COLOUR, f"groups {shown + 1} to {count}: "
                        f"{sum(sizes[shown:])} series"))
    rows, used = [[]], 0.0
    for colour, text in entries:
        # Legend texts are drawn at 11 points, as the notes are.
        room = (0 if colour == NO_SWATCH else SWATCH + 6) + text_pixels(text, 11) + ENTRY_PAD
        if rows[-1] and used + room > width - 80:
            rows.append([])
            used = 0.0
        rows[-1].append((colour, text, room))
        used += room
    lines = []
    for row, entries_of_row in enumerate(rows):
        x = (width - sum(room for _, _, room in entries_of_row) + ENTRY_PAD) / 2
        for colour, text, room in entries_of_row:
            lines.append(f"{x!r}\t{row}\t{colour}\t{gnuplot_text(text)}")
            x += room
    return lines, len(rows)
