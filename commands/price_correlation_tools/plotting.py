# SPDX-License-Identifier: MIT
"""price_correlation_plot: a run's two matrices as heatmaps in one PNG, or its minimum
spanning tree, drawn by gnuplot.

Everything a user wrote (the series' names, the run directory's name) reaches gnuplot
as data in files of fixed names in a private directory, never as command text: gnuplot
expands backquotes and runs system() in its commands, and a ticker in a CSV header can
hold either. gnuplot is given numbers it is to compute with in parameters.gp, which
holds nothing but numbers.
"""

import math
import os
import shutil
import subprocess
import sys
import tempfile
import textwrap

from . import cli, clustering, run_files, structure, tree_layout

PROGRAM = "price_correlation_plot"
SCRIPTS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "gnuplot")
SERIES = run_files.SERIES
DESCRIPTION = f"""\
Draws cross.txt and distance.txt of RUN_DIRECTORY (default: the current directory), as
price_correlation wrote them, as two heatmaps in OUTPUT.png (default:
RUN_DIRECTORY/matrices.png); with --tree, the minimum spanning tree of the distances
(default: RUN_DIRECTORY/tree.png). The title is RUN_DIRECTORY as given, with the first
and last date of RUN_DIRECTORY/dates.txt where there is one. The series are numbered 1
to {SERIES} unless --names names them; a names.txt beside the matrices is not read
unless --names says so. Exit status: 0 drawn, 1 a file it cannot use or a picture it
cannot draw or write, 2 a wrong command line. Needs gnuplot (Debian: gnuplot-nox) and,
for --tree, Graphviz's neato (Debian: graphviz)."""

# The distance heatmap's colours span the finite distances off the diagonal, widened to
# whole steps of this size; its tics stand at the first of TICK_STEPS that makes at
# most MOST_TICKS intervals.
DISTANCE_STEP = 0.05
TICK_STEPS = (0.05, 0.1, 0.2, 0.25, 0.5)
MOST_TICKS = 8
# The dendrogram's height axis is marked in steps of this many distance units.
TREE_TICK = 0.25
# gnuplot's pngcairo draws a point of type size as this many pixels: text of 10 points
# is about 14 pixels high.
PIXELS_PER_POINT = 1.4
# The tree's node colours: Paul Tol's "light" scheme, told apart with the common
# colour-vision deficiencies and light enough for black names on them; groups beyond
# its eight share the pale grey.
GROUP_COLOURS = (0x77AADD, 0xEE8866, 0xEEDD88, 0xFFAABB, 0x99DDFF, 0x44BB99, 0xBBCC33,
                 0xAAAA00)
OTHER_GROUP_COLOUR = 0xDDDDDD
# The tree's legend shows a bar of the first of these distances that fits.
BAR_DISTANCES = (0.5, 0.25, 0.1, 0.05)
# The colour of a legend line that has no swatch: a heading.
NO_SWATCH = 0xFFFFFF


def group_colour(group):
    """The colour (0xRRGGBB) of the tree's group GROUP (from 0): the palette's, the pale
    grey beyond it."""
    return GROUP_COLOURS[group] if group < len(GROUP_COLOURS) else OTHER_GROUP_COLOUR


def parse(arguments):
    parser = cli.ArgumentParser(PROGRAM, DESCRIPTION)
    parser.add_argument("--names", metavar="FILE",
                        help=f"the names of series 1 to {SERIES}, one a line, on the axes "
                             "or the nodes instead of the numbers")
    parser.add_argument("--cluster", action="store_true",
                        help="rows and columns in the order of an average-linkage "
                             "clustering of the distances, its tree beside them")
    parser.add_argument("--tree", action="store_true",
                        help="draw the minimum spanning tree of the distances instead")
    parser.add_argument("run_directory", nargs="?", default=".", metavar="RUN_DIRECTORY",
                        help="where cross.txt and distance.txt are (default: .)")
    parser.add_argument("output", nargs="?", metavar="OUTPUT.png",
                        help="the picture (default: RUN_DIRECTORY/matrices.png, or "
                             "RUN_DIRECTORY/tree.png with --tree)")
    options = parser.parse_args(arguments)
    if options.tree and options.cluster:
        parser.error("--tree draws the tree and --cluster orders the heatmaps; "
                     "give one of them")
    if options.output is not None and not options.output.lower().endswith(".png"):
        parser.error(f"the picture is a PNG: {cli.quoted(options.output)} does not end "
                     "in .png; name it NAME.png")
    if options.output is None:
        options.output = os.path.join(options.run_directory,
                                      "tree.png" if options.tree else "matrices.png")
    return options


def gnuplot_text(text):
    """TEXT as one field of a gnuplot data file, read back by gnuplot as it is.

    gnuplot takes a field that starts with a double quote to its next double quote and
    reads backslash escapes in it, so the field is quoted, a backslash doubled and a
    double quote written as the octal escape of four digits."""
    return '"' + text.replace("\\", "\\\\").replace('"', "\\0042") + '"'


def text_pixels(text, points):
    """A generous width in pixels of TEXT drawn at POINTS."""
    return sum(tree_layout.character_width(c) for c in text) * points * PIXELS_PER_POINT


def check_drawable(matrix, what):
    """Refusal for a matrix with no finite cell off its diagonal: what a failed run of
    the tool leaves, and nothing a picture can show."""
    off_diagonal = [matrix.values[i][j] for i in range(SERIES) for j in range(SERIES)
                    if i != j]
    if not any(math.isfinite(value) for value in off_diagonal):
        kind = "nan" if all(math.isnan(value) for value in off_diagonal) else "not finite"
        raise cli.Refusal(f"{matrix.path}: every {what} off the diagonal is {kind}; the "
                          "run of price_correlation that wrote it probably failed: run it "
                          "again and read its message")


def distance_scale(distance):
    """The distance heatmap's colour scale: the finite distances off the diagonal, their
    least and greatest, the scale's ends rounded outward to DISTANCE_STEP, and its tic
    step. Without such a distance, the whole scale of distances, 0 to 2."""
    values = [distance.values[i][j] for i in range(SERIES) for j in range(SERIES)
              if i != j and math.isfinite(distance.values[i][j])]
    if not values:
        return 0.0, 2.0, 0.0, 2.0, 0.25
    least, greatest = min(values), max(values)
    # round() first, so that a least of 0.65 that is 0.6499999... as a double stays 0.65.
    low = DISTANCE_STEP * math.floor(round(least / DISTANCE_STEP, 6))
    high = DISTANCE_STEP * math.ceil(round(greatest / DISTANCE_STEP, 6))
    if high <= low:
        high = low + DISTANCE_STEP
    low, high = round(low, 10), round(high, 10)
    tick = next((step for step in TICK_STEPS if (high - low) / step <= MOST_TICKS + 1e-9),
                TICK_STEPS[-1])
    return least, greatest, low, high, tick


def dendrogram_segments(order, joins):
    """The average-linkage tree in drawing coordinates: its segments, the top of its
    finite part and the height of the whole drawing.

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


def title_lines(run, what):
    """The picture's title: the run directory as given, and the window's dates."""
    lines = [f"price_correlation: {cli.printable(run.directory)}   ({what})"]
    if run.dates is not None:
        lines.append(f"prices of {run.dates[0]} to {run.dates[-1]}: {len(run.dates)} days, "
                     f"{len(run.dates) - 1} daily log returns")
    return lines


def write_inputs(work, files, numbers):
    """Writes gnuplot's inputs into WORK: each {name: lines} of FILES, one line of tab-
    separated fields each, and parameters.gp, an assignment for each {name: number} of
    NUMBERS; numbers only, so that no text of the user's is ever gnuplot's command."""
    for name, lines in files.items():
        with open(os.path.join(work, name), "w", encoding="utf-8") as file:
            file.writelines(line + "\n" for line in lines)
    assignments = []
    for name, value in numbers.items():
        if not name.isidentifier() or isinstance(value, str) or \
                not math.isfinite(float(value)):
            raise ValueError(f"parameter {name} = {value!r} is not a finite number")
        # A yes or no as 1 or 0, for gnuplot's || and &&; any other number as a real,
        # since gnuplot divides integers as integers.
        shown_value = int(value) if isinstance(value, bool) else float(value)
        assignments.append(f"{name} = {shown_value!r}\n")
    with open(os.path.join(work, "parameters.gp"), "w", encoding="ascii") as file:
        file.writelines(assignments)


def matrix_files(run, order, joins):
    """gnuplot's inputs for the heatmaps, and its parameters."""
    place = {series - 1: position for position, series in enumerate(order, start=1)}
    files = {}
    numbers = {}
    for name, matrix in (("cross", run.cross), ("distance", run.distance)):
        finite, other = [], []
        for i in range(SERIES):
            for j in range(SERIES):
                value = matrix.values[i][j]
                # Columns across, rows down: x is the column's place, y the row's.
                if math.isfinite(value):
                    finite.append(f"{place[j]}\t{place[i]}\t{value!r}")
                else:
                    other.append(f"{place[j]}\t{place[i]}\t{gnuplot_text(matrix.texts[i][j])}")
        files[f"{name}.finite"] = finite
        files[f"{name}.other"] = other
        numbers[f"{name}_other"] = bool(other)
    labels = [run.names[series - 1] for series in order]
    files["labels.tsv"] = [f"{position}\t{gnuplot_text(label)}"
                           for position, label in enumerate(labels, start=1)]
    clustered = joins is not None
    named = run.named or clustered
    numbers["layout"] = 2 if clustered else 1 if named else 0
    numbers["width"], numbers["height"] = (1800, 1000) if named else (1600, 760)
    # Tic labels at 9 points; names stand upright below the heatmaps, numbers across.
    longest = max(text_pixels(label, 9) for label in labels)
    numbers["label_room"] = 14 + longest
    numbers["below_room"] = 14 + longest if named else 28
    least, greatest, low, high, tick = distance_scale(run.distance)
    numbers.update(distance_least=least, distance_greatest=greatest, distance_low=low,
                   distance_high=high, distance_tick=tick, distance_step=DISTANCE_STEP)
    if clustered:
        segments, top, height = dendrogram_segments(order, joins)
        files["dendrogram.tsv"] = [f"{p1!r}\t{h1!r}\t{p2!r}\t{h2!r}\t{int(finite)}"
                                   for p1, h1, p2, h2, finite in segments]
        numbers.update(tree_top=top, tree_height=height, tree_tick=TREE_TICK)
    what = ("series in clustered order; a cell: its row's series with its column's"
            if clustered else "a cell: its row's series with its column's" if named
            else f"series 1 to {SERIES}; row r, column c: series r with series c")
    files["title.tsv"] = [gnuplot_text(line) for line in title_lines(run, what)]
    numbers["title_lines"] = len(files["title.tsv"])
    return files, numbers


def tree_files(run, layout, links):
    """gnuplot's inputs for the tree picture, and its parameters: the tree in points as
    neato laid it out, the legend, the title and the notes placed in pixels from the
    picture's bottom left."""
    scale = PIXELS_PER_POINT
    pad = 12.0
    margin = 24.0
    legend_width = 330.0
    plot_width = (layout.width + 2 * pad) * scale
    plot_height = (layout.height + 2 * pad) * scale
    width = math.ceil(max(margin + plot_width + margin + legend_width, 1000.0))

    group_count = max(layout.groups) + 1
    sizes = [layout.groups.count(group) for group in range(group_count)]
    colours = [group_colour(group) for group in range(group_count)]
    values = [run.distance.values[a][b] for a, b in links]
    # The longest of these distances whose bar leaves room for its words.
    bar_distance = next((distance for distance in BAR_DISTANCES
                         if distance * layout.points_per_distance * scale <= legend_width - 150),
                        BAR_DISTANCES[-1])

    title = title_lines(run, f"minimum spanning tree of distance.txt, {len(links)} links")
    said = [layout.group_rule,
            "Each link joins two series; of all trees joining the series, this one has the "
            "least total distance d = √(2(1 − ρ)). neato lays it out asking each link to be "
            f"as long as its distance (the bar shows {bar_distance:g}), so that close series "
            "stand close."]
    if not all(math.isfinite(value) for value in values):
        said.append("Dashed links have no finite distance (a series whose price never "
                    "moves): the tree takes them last, and they are drawn "
                    f"{tree_layout.NOT_FINITE_STRETCH:g} times as long as the longest "
                    "finite link.")
    # Notes at 11 points take about 9 pixels a character.
    notes = [line for sentence in said
             for line in textwrap.wrap(sentence, int((width - 2 * margin) / 9.5))]
    title_room = 40.0 + 24.0 * len(title)
    notes_room = 20.0 + 20.0 * len(notes)
    legend_height = 40.0 + 24.0 * min(group_count, len(GROUP_COLOURS) + 1) + 60.0
    height = math.ceil(title_room + max(plot_height, legend_height) + notes_room)

    nodes = []
    for index, name in enumerate(run.names):
        x, y = layout.positions[index]
        box_width, box_height = layout.boxes[index]
        nodes.append(f"{x!r}\t{y!r}\t{box_width / 2!r}\t{box_height / 2!r}\t"
                     f"{colours[layout.groups[index]]}\t{gnuplot_text(name)}")
    link_lines = []
    for (a, b), value in zip(links, values):
        (x1, y1), (x2, y2) = layout.positions[a], layout.positions[b]
        link_lines.append(f"{x1!r}\t{y1!r}\t{x2 - x1!r}\t{y2 - y1!r}\t"
                          f"{int(math.isfinite(value))}")

    # The legend: a heading (no swatch: colour white), a swatch and its words a group.
    legend_left = margin + plot_width + margin
    top = height - title_room
    legend = [f"{legend_left!r}\t{top - 10!r}\t{NO_SWATCH}\t"
              + gnuplot_text("Node colours: groups of the clustering")]
    entries = [(colours[group], f"group {group + 1}: {sizes[group]} series")
               for group in range(min(group_count, len(GROUP_COLOURS)))]
    if group_count > len(GROUP_COLOURS):
        entries.append((OTHER_GROUP_COLOUR,
                        f"groups {len(GROUP_COLOURS) + 1} to {group_count}: "
                        f"{sum(sizes[len(GROUP_COLOURS):])} series"))
    for place, (colour, words) in enumerate(entries):
        legend.append(f"{legend_left!r}\t{top - 40 - 24 * place!r}\t{colour}\t"
                      + gnuplot_text(words))
    bar_y = top - 40 - 24 * len(entries) - 20
    bar_length = bar_distance * layout.points_per_distance * scale
    files = {"nodes.tsv": nodes, "links.tsv": link_lines, "legend.tsv": legend,
             "title.tsv": [gnuplot_text(line) for line in title],
             "notes.tsv": [gnuplot_text(line) for line in notes],
             "bar.tsv": [f"{legend_left!r}\t{bar_y!r}\t{bar_length!r}\t0\t"
                         + gnuplot_text(f"a distance of {bar_distance:g}")]}
    numbers = {"width": width, "height": height, "no_swatch": NO_SWATCH,
               "plot_left": margin, "plot_width": plot_width, "plot_height": plot_height,
               "plot_bottom": notes_room + max(0.0, legend_height - plot_height),
               "x_low": -pad, "x_high": layout.width + pad,
               "y_low": -pad, "y_high": layout.height + pad,
               "note_lines": len(notes), "swatch": 18.0}
    return files, numbers


def draw(script, files, numbers):
    """The PNG gnuplot draws with SCRIPT from FILES and NUMBERS in a private directory;
    gnuplot's warnings are passed on to standard error."""
    gnuplot = shutil.which("gnuplot")
    if gnuplot is None:
        raise cli.Refusal("gnuplot is not installed (Debian: apt-get install gnuplot-nox)")
    with tempfile.TemporaryDirectory(prefix="price_correlation_plot.") as work:
        write_inputs(work, files, numbers)
        # -d: the user's ~/.gnuplot is not read, so the picture is the same for everyone.
        try:
            result = subprocess.run([gnuplot, "-d", "-c", os.path.join(SCRIPTS, script)],
                                    cwd=work, stdin=subprocess.DEVNULL, capture_output=True,
                                    timeout=300, check=False)
        except subprocess.TimeoutExpired:
            raise cli.Refusal("gnuplot did not finish the picture within 300 s") from None
        said = result.stderr.decode("utf-8", "replace").strip()
        picture = os.path.join(work, "picture.png")
        if result.returncode != 0 or not os.path.isfile(picture):
            last = said.splitlines()[-1] if said else f"exit status {result.returncode}"
            raise cli.Refusal(f"gnuplot could not draw the picture: {last}")
        for line in said.splitlines():
            print(f"{PROGRAM}: gnuplot: {line}", file=sys.stderr)
        with open(picture, "rb") as file:
            return file.read()


def plot(arguments):
    options = parse(arguments)
    run = run_files.read_run(options.run_directory, options.names, names_beside=False)
    check_drawable(run.cross, "correlation")
    check_drawable(run.distance, "distance")
    if options.tree:
        links = structure.minimum_spanning_tree(run.distance.values)
        layout = tree_layout.layout_tree(run.distance.values, links, run.names)
        picture = draw("tree.gp", *tree_files(run, layout, links))
    else:
        if options.cluster:
            order, joins = clustering.cluster(run.distance.values)
        else:
            order, joins = list(range(1, SERIES + 1)), None
        picture = draw("matrices.gp", *matrix_files(run, order, joins))
    directory, name = os.path.split(options.output)
    run_files.write_together(directory or ".", {name: picture})


def main(arguments):
    """Runs the command on ARGUMENTS (without the program's name); its exit status."""
    return cli.run_command(PROGRAM, plot, arguments)
