# SPDX-License-Identifier: MIT
"""price_correlation_report: one self-contained HTML page of a run, the matrices as
heatmaps in clustered order with their dendrogram, the tree, the spectrum, every pair in
a table and the run's files to download; it works offline, without scripts, and prints.

The page is written by this module alone: every picture is inline SVG drawn here, every
table is here, and the page's script only adds hover, switches, sorting and filtering.
Series names and the title are users' text: each goes through escape() or
script_json() on its way into the page, never as markup.
"""

import base64
import hashlib
import html
import json
import math
import os
import string

from . import VERSION, cli, plotting, run_files, structure, tree_layout

PROGRAM = "price_correlation_report"
DESCRIPTION = """\
Reads cross.txt and distance.txt of RUN_DIRECTORY (default: the current directory), as
price_correlation wrote them, finds the structure price_correlation_analyze finds (the
tree, the planar graph, the spectrum, the clustered order), and writes one HTML file,
OUTPUT.html (default: RUN_DIRECTORY/report.html), that a browser opens offline: the
heatmaps with their dendrogram, the tree, the spectrum, the 190 pairs in a table, and
the run's files to download. It writes no other file.
The names come from --names, else from RUN_DIRECTORY/names.txt, else the series
numbers 1 to 20; the window's dates from RUN_DIRECTORY/dates.txt where there is one.
Exit status: 0 done, 1 a file it cannot use or write, 2 a wrong command line."""

PARTS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "report")

# The heatmaps' geometry, in SVG user units (CSS pixels at full size).
CELL = 22
DENDROGRAM_WIDTH = 96
LABEL_CHARACTERS = 20
# What one character of an 11-pixel sans-serif label takes, on average.
CHARACTER_WIDTH = 6.4

# The correlation scale: diverging, blue for -1 through white for 0 to red for +1, the
# pictures' own colours (ColorBrewer RdBu, safe for colour-blind readers).
CORRELATION_STOPS = ((-1.0, "#2166ac"), (-0.5, "#92c5de"), (0.0, "#f7f7f7"),
                     (0.5, "#f4a582"), (1.0, "#b2182b"))
# The distance scale: sequential, dark (close) to light (far), viridis as in the
# pictures, its ends fitted to the matrix's finite distances between two series.
VIRIDIS = ("#440154", "#3b528b", "#21918c", "#5ec962", "#fde725")
NOT_FINITE_FILL = "#b4b4b4"
NOT_FINITE_HATCH = "#6e6e6e"
SUMMARY_PAIRS = 5


def parse(arguments):
    """The command line's options; exits 2 for a wrong one, or a --title that is not
    one line of visible text."""
    parser = cli.ArgumentParser(PROGRAM, DESCRIPTION)
    parser.add_argument("--names", metavar="FILE",
                        help="the names of series 1 to 20, one a line")
    parser.add_argument("--title", metavar="TEXT",
                        help="the page's title (default: 'Price correlations: ' and the "
                             "run directory's name)")
    parser.add_argument("run_directory", nargs="?", default=".", metavar="RUN_DIRECTORY",
                        help="where cross.txt and distance.txt are (default: .)")
    parser.add_argument("output", nargs="?", metavar="OUTPUT.html",
                        help="the page to write (default: RUN_DIRECTORY/report.html)")
    options = parser.parse_args(arguments)
    if options.title is not None:
        problem = run_files.name_problem(options.title)
        if problem:
            parser.error(f"--title {cli.quoted(options.title)} {problem}; a title is one "
                         "line of visible text")
    return options


# --- Text into the page -------------------------------------------------------------

def escape(text):
    """TEXT as HTML or SVG text or attribute value: <, >, &, " and ' as references."""
    return html.escape(str(text), quote=True)


def script_json(value):
    """VALUE as JSON that can stand inside a <script> element: <, >, & and the line
    and paragraph separators escaped, so that no name can close the element or start
    markup, whatever the browser's parser does."""
    text = json.dumps(value, ensure_ascii=False, separators=(",", ":"), allow_nan=False)
    for character, replacement in (("<", "\\u003c"), (">", "\\u003e"), ("&", "\\u0026"),
                                   ("\u2028", "\\u2028"), ("\u2029", "\\u2029")):
        text = text.replace(character, replacement)
    return text


def csp_hash(text):
    """The Content-Security-Policy source that allows exactly this inline element."""
    digest = hashlib.sha256(text.encode("utf-8")).digest()
    return "'sha256-" + base64.b64encode(digest).decode("ascii") + "'"


def short(name):
    """A name as an axis label: at most LABEL_CHARACTERS characters, then an ellipsis;
    the whole name is in the label's title and the hover text."""
    return name if len(name) <= LABEL_CHARACTERS else name[:LABEL_CHARACTERS - 1] + "…"


def number(value):
    """A coordinate, short and exact enough for a picture."""
    text = f"{value:.2f}".rstrip("0").rstrip(".")
    return "0" if text in ("-0", "") else text


# --- Colours ------------------------------------------------------------------------

def _rgb(colour):
    return tuple(int(colour[k:k + 2], 16) for k in (1, 3, 5))


def interpolate(stops, value):
    """The colour at VALUE along STOPS ((position, "#rrggbb"), ascending), clamped."""
    if value <= stops[0][0]:
        return stops[0][1]
    for (low, first), (high, second) in zip(stops, stops[1:]):
        if value <= high:
            share = (value - low) / (high - low) if high > low else 0.0
            mixed = [round(a + (b - a) * share) for a, b in zip(_rgb(first), _rgb(second))]
            return "#" + "".join(f"{channel:02x}" for channel in mixed)
    return stops[-1][1]


class Scale:
    """A colour scale: its stops from the lowest value to the highest, and how the
    legend names its ends."""

    def __init__(self, stops, ticks, note):
        self.stops = stops
        self.ticks = ticks
        self.note = note

    def colour(self, value):
        return interpolate(self.stops, value)


def correlation_scale():
    """The correlation scale, -1 to 1, white at 0."""
    return Scale(CORRELATION_STOPS, [-1, -0.5, 0, 0.5, 1],
                 "diverging, centred on 0: blue below, red above")


def distance_scale(distance):
    """Viridis over the finite distances between two series, with the ends and ticks of
    the PNG's scale (plotting.distance_scale); the diagonal's 0 takes the darkest
    colour. Without such a distance, 0 to 2."""
    _, _, low, high, tick = plotting.distance_scale(distance)
    ticks = [round(k * tick, 10) for k in range(math.ceil(round(low / tick, 6)),
                                               math.floor(round(high / tick, 6)) + 1)]
    step = (high - low) / (len(VIRIDIS) - 1)
    stops = tuple((low + k * step, colour) for k, colour in enumerate(VIRIDIS))
    return Scale(stops, ticks,
                 f"sequential, fitted to the distances between two series, {low:.3g} "
                 f"to {high:.3g}, dark for close; the diagonal's 0 is drawn darkest")


# --- The heatmaps --------------------------------------------------------------------

def label_width(names):
    """The room an axis label takes, in pixels, for the longest of NAMES as shown."""
    longest = max(len(short(name)) for name in names)
    return math.ceil(longest * CHARACTER_WIDTH) + 8


def dendrogram_paths(joins, position, top, right, width):
    """The average-linkage tree as SVG elbow paths beside rows placed by POSITION
    (series -> row), leaves at x = RIGHT, the highest finite join WIDTH to the left.
    Joins whose height is not finite are drawn dashed beyond the scale, one step
    further each. Returns (solid path data, dashed path data, highest finite height)."""
    finite = [height for _, _, height, _ in joins if math.isfinite(height)]
    highest = max(finite) if finite else 1.0
    usable = width * (0.8 if len(finite) < len(joins) else 1.0)
    beyond = (width - usable) / max(1, len(joins) - len(finite))
    places = {}

    def place(node):
        if isinstance(node, int):
            return right, top + position[node - 1] * CELL + CELL / 2
        return places[node]

    solid, dashed = [], []
    extra = 0
    for step, (first, second, height, _size) in enumerate(joins, start=1):
        if math.isfinite(height):
            x = right - usable * (height / highest if highest > 0 else 0.0)
            target = solid
        else:
            extra += 1
            x = right - usable - beyond * extra
            target = dashed
        (x1, y1), (x2, y2) = place(first), place(second)
        target.append(f"M{number(x1)} {number(y1)}H{number(x)}V{number(y2)}H{number(x2)}")
        places[str(step)] = (x, (y1 + y2) / 2)
    return "".join(solid), "".join(dashed), highest


def heatmap_svg(kind, caption, matrix, other, run, found, scale):
    """One matrix as an SVG heatmap in the clustered order: cells with their text in
    data-text and a title, names on both axes, the dendrogram on the left, a legend
    below. OTHER is the other matrix, whose text each cell's title also gives."""
    names = run.names
    count = len(names)
    position = [0] * count
    for place, series in enumerate(found.order):
        position[series] = place
    labels = label_width(names)
    left = DENDROGRAM_WIDTH + 8
    top = labels + 6
    grid = count * CELL
    width = left + grid + 6 + labels + 4
    legend_top = top + grid + 16
    height = legend_top + 64
    rho, d = (matrix, other) if kind == "rho" else (other, matrix)
    parts = [f'<svg class="heatmap" id="{kind}-map" viewBox="0 0 {width} {height}" '
             f'width="{width}" height="{height}" role="img" aria-labelledby="{kind}-title '
             f'{kind}-desc" data-left="{left}" data-top="{top}" data-cell="{CELL}">',
             f'<title id="{kind}-title">{escape(caption)}</title>',
             f'<desc id="{kind}-desc">Heatmap of {count} by {count} cells, rows and columns '
             'in the clustered order; the table of all pairs below gives every value.</desc>']
    parts.append('<g class="cells">')
    for i in range(count):
        for j in range(count):
            text = matrix.texts[i][j]
            value = matrix.values[i][j]
            x, y = left + position[j] * CELL, top + position[i] * CELL
            finite = math.isfinite(value)
            fill = scale.colour(value) if finite else f"url(#{kind}-hatch)"
            title = (f"{names[i]} with {names[j]}: ρ {rho.texts[i][j]}, d {d.texts[i][j]}"
                     + ("" if finite else f" ({text} is not finite)"))
            parts.append(f'<rect class="cell{"" if finite else " not-finite"}" '
                         f'data-r="{i}" data-c="{j}" data-text="{escape(text)}" x="{x}" '
                         f'y="{y}" width="{CELL}" height="{CELL}" fill="{fill}">'
                         f'<title>{escape(title)}</title></rect>')
    parts.append('</g><g class="cell-texts">')
    for i in range(count):
        for j in range(count):
            if not math.isfinite(matrix.values[i][j]):
                x = left + position[j] * CELL + CELL / 2
                y = top + position[i] * CELL + CELL / 2 + 3
                parts.append(f'<text class="cell-text" data-r="{i}" data-c="{j}" '
                             f'x="{number(x)}" y="{number(y)}">'
                             f'{escape(matrix.texts[i][j])}</text>')
    parts.append('</g>')
    # The outline that marks a chosen series' row and column.
    parts.append(f'<g class="mark"><rect class="mark-row" x="{left}" y="{top}" '
                 f'width="{grid}" height="{CELL}"/><rect class="mark-column" x="{left}" '
                 f'y="{top}" width="{CELL}" height="{grid}"/></g>')
    parts.append('<g class="names">')
    for series, name in enumerate(names):
        y = top + position[series] * CELL + CELL / 2 + 4
        x = left + position[series] * CELL + CELL / 2 + 4
        shown, whole = escape(short(name)), escape(name)
        parts.append(f'<text class="name row-name" data-s="{series}" x="{left + grid + 5}" '
                     f'y="{number(y)}">{shown}<title>{whole}</title></text>')
        parts.append(f'<text class="name column-name" data-s="{series}" '
                     f'transform="translate({number(x)} {top - 5}) rotate(-90)">'
                     f'{shown}<title>{whole}</title></text>')
    parts.append('</g>')
    solid, dashed, highest = dendrogram_paths(found.joins, position, top, left - 4,
                                              DENDROGRAM_WIDTH - 4)
    parts.append(f'<g class="dendrogram"><title>Average-linkage tree: joins further left '
                 f'are at greater average distances, up to {highest:.3g} at the '
                 f'left edge{"; dashed joins are not finite" if dashed else ""}</title>'
                 f'<path d="{solid}"/>')
    if dashed:
        parts.append(f'<path class="not-finite-join" d="{dashed}"/>')
    axis = top + grid + 4
    far = left - 4 - (DENDROGRAM_WIDTH - 4) * (0.8 if dashed else 1)
    parts.append(f'<text class="axis" x="{left - 4}" y="{axis + 8}">0</text>'
                 f'<text class="axis far" x="{number(far)}" y="{axis + 8}">{highest:.3g}</text>'
                 f'<text class="axis" x="{number(left - 4 - (DENDROGRAM_WIDTH - 4) * 0.45)}" '
                 f'y="{axis + 18}">'
                 'average d</text></g>')
    parts.append(legend_svg(kind, scale, left, legend_top, grid))
    parts.append(hatch_pattern(kind))
    parts.append('</svg>')
    return "".join(parts)


def hatch_pattern(kind):
    """The grey hatching of the cells that are not finite, as the SVG pattern KIND-hatch."""
    return (f'<defs><pattern id="{kind}-hatch" width="6" height="6" '
            'patternUnits="userSpaceOnUse" patternTransform="rotate(45)">'
            f'<rect width="6" height="6" fill="{NOT_FINITE_FILL}"/>'
            f'<line x1="0" y1="0" x2="0" y2="6" stroke="{NOT_FINITE_HATCH}" '
            'stroke-width="2"/></pattern></defs>')


def legend_svg(kind, scale, left, top, width):
    """A heatmap's legend: the colour bar of SCALE with its ticks, and the hatched swatch."""
    low, high = scale.stops[0][0], scale.stops[-1][0]
    stops = "".join(f'<stop offset="{number(100 * (value - low) / (high - low))}%" '
                    f'stop-color="{colour}"/>' for value, colour in scale.stops)
    parts = [f'<g class="legend"><defs><linearGradient id="{kind}-scale">{stops}'
             f'</linearGradient></defs>',
             f'<rect x="{left}" y="{top}" width="{width}" height="12" '
             f'fill="url(#{kind}-scale)" stroke="#555" stroke-width="0.5"/>']
    for tick in scale.ticks:
        x = left + width * (tick - low) / (high - low)
        parts.append(f'<line x1="{number(x)}" y1="{top + 12}" x2="{number(x)}" '
                     f'y2="{top + 16}" stroke="#555"/><text class="tick" x="{number(x)}" '
                     f'y="{top + 27}">{tick:.3g}</text>')
    parts.append(f'<rect x="{left}" y="{top + 36}" width="16" height="12" '
                 f'fill="url(#{kind}-hatch)"/><text class="legend-note" x="{left + 22}" '
                 f'y="{top + 46}">not finite (nan, inf or -inf, written in the cell)</text>')
    parts.append('</g>')
    return "".join(parts)


# --- The tree -------------------------------------------------------------------------

def pair_text(run, a, b):
    """One line for the pair a-b: both names, and their ρ and d as the files give them."""
    return (f"{run.names[a]} with {run.names[b]}: ρ {run.cross.texts[a][b]}, "
            f"d {run.distance.texts[a][b]}")


def group_colour(group):
    """The colour of the tree's group GROUP (from 0), as in the tree picture."""
    return f"#{plotting.group_colour(group):06x}"


def tree_svg(run, found, layout):
    """The minimum spanning tree as SVG in the tree picture's layout (points, y up,
    turned to SVG's y down), with the planar graph's other links, hidden until the
    switch shows them; each node a box holding its name, coloured by its group."""
    names = run.names
    margin = 6
    width = layout.width + 2 * margin
    height = layout.height + 2 * margin

    def at(series):
        x, y = layout.positions[series]
        return margin + x, margin + layout.height - y

    tree_links = set(found.tree)
    extra = [link for link in found.planar_graph if link not in tree_links]
    parts = [f'<svg class="tree" id="tree-map" viewBox="0 0 {number(width)} {number(height)}" '
             f'width="{number(width)}" height="{number(height)}" role="img" '
             'aria-labelledby="tree-title tree-desc">',
             '<title id="tree-title">The minimum spanning tree of the distances</title>',
             f'<desc id="tree-desc">{len(found.tree)} links joining the {len(names)} series, '
             'each about as long as its distance; the tables below list them.</desc>']
    for group, links, style in (("extra", extra, "pmfg-link"), ("tree", found.tree, "tree-link")):
        parts.append(f'<g class="links {group}">')
        for a, b in links:
            (x1, y1), (x2, y2) = at(a), at(b)
            coordinates = (f'x1="{number(x1)}" y1="{number(y1)}" x2="{number(x2)}" '
                           f'y2="{number(y2)}"')
            not_finite = "" if math.isfinite(run.distance.values[a][b]) else " not-finite"
            parts.append(f'<g class="link {style}{not_finite}" data-a="{a}" data-b="{b}">'
                         f'<line class="hit" {coordinates}/><line class="seen" '
                         f'{coordinates}/><title>{escape(pair_text(run, a, b))}</title></g>')
        parts.append('</g>')
    parts.append('<g class="nodes">')
    for series, name in enumerate(names):
        x, y = at(series)
        box_width, box_height = layout.boxes[series]
        fill = group_colour(layout.groups[series])
        parts.append(f'<g class="node" data-s="{series}"><rect x="{number(x - box_width / 2)}" '
                     f'y="{number(y - box_height / 2)}" width="{number(box_width)}" '
                     f'height="{number(box_height)}" rx="3" fill="{fill}"/>'
                     f'<text x="{number(x)}" y="{number(y + 3.5)}">'
                     f'{escape(name)}</text><title>{escape(name)} (series {series + 1}, '
                     f'group {layout.groups[series] + 1})</title></g>')
    parts.append('</g></svg>')
    return "".join(parts), extra


def group_legend(run, layout):
    """The rule of the tree's colours, and each group's colour and members; groups
    beyond the palette share one line, as in the tree picture."""
    count = max(layout.groups) + 1
    shown = min(count, len(plotting.GROUP_COLOURS))
    entries = [(group_colour(group), f"group {group + 1}: "
                + ", ".join(run.names[s] for s, g in enumerate(layout.groups) if g == group))
               for group in range(shown)]
    if count > shown:
        entries.append((group_colour(shown), f"groups {shown + 1} to {count}: " + ", ".join(
            run.names[s] for s, g in enumerate(layout.groups) if g >= shown)))
    items = "".join(f'<li><svg class="swatch" viewBox="0 0 12 12" width="12" height="12" '
                    f'aria-hidden="true"><rect x="0.5" y="0.5" width="11" height="11" rx="2" '
                    f'fill="{colour}"/></svg> {escape(text)}</li>' for colour, text in entries)
    return f'<p>{escape(layout.group_rule)}</p><ul class="groups">{items}</ul>'


# --- The spectrum ---------------------------------------------------------------------

def spectrum_svg(spectrum):
    """The eigenvalues (at least one) as bars over the noise band, the market mode
    named."""
    values = spectrum.eigenvalues
    width, height, left, bottom, top = 720, 300, 48, 36, 16
    lower, upper = spectrum.band
    highest = max(values + [upper]) * 1.08
    plot_height = height - top - bottom
    bar = (width - left - 10) / max(1, len(values))

    def y(value):
        return top + plot_height * (1 - value / highest)

    parts = [f'<svg class="spectrum" viewBox="0 0 {width} {height}" width="{width}" '
             f'height="{height}" role="img" aria-labelledby="spectrum-title">'
             '<title id="spectrum-title">The eigenvalues of the correlation matrix as '
             'bars, largest first, with the noise band; the table beside gives them</title>',
             f'<rect class="band" x="{left}" y="{number(y(upper))}" width="{width - left - 10}" '
             f'height="{number(y(lower) - y(upper))}"/>',
             f'<text class="band-label" x="{width - 14}" y="{number(y(upper) - 4)}">noise band '
             f'{lower:.3f} to {upper:.3f}</text>']
    ticks = max(1, math.ceil(highest))
    step = 1 if ticks <= 10 else math.ceil(ticks / 10)
    for tick in range(0, ticks + 1, step):
        if tick <= highest:
            parts.append(f'<line class="grid" x1="{left}" x2="{width - 10}" '
                         f'y1="{number(y(tick))}" y2="{number(y(tick))}"/><text class="tick-left" '
                         f'x="{left - 4}" y="{number(y(tick) + 4)}">{tick}</text>')
    for rank, (value, place) in enumerate(zip(values, spectrum.places()), start=1):
        x = left + (rank - 1) * bar + bar * 0.15
        top_y = y(max(value, 0.0))
        parts.append(f'<rect class="bar {place}" x="{number(x)}" y="{number(top_y)}" '
                     f'width="{number(bar * 0.7)}" height="{number(y(0) - top_y)}">'
                     f'<title>λ{rank} = {value:.6g} ({place} the band)</title></rect>'
                     f'<text class="tick" x="{number(x + bar * 0.35)}" '
                     f'y="{height - bottom + 14}">{rank}</text>')
    if values:
        x = left + bar * 0.85 + 4
        parts.append(f'<text class="mode-label" x="{number(x)}" y="{number(y(values[0]) + 12)}">'
                     f'market mode, λ1 = {values[0]:.4g}, {100 * spectrum.shares()[0]:.1f}% of '
                     'the variance</text>')
    parts.append(f'<text class="axis-title" x="{left + (width - left) / 2}" '
                 f'y="{height - 4}">rank</text></svg>')
    return "".join(parts)


def spectrum_figure(spectrum):
    """The spectrum's picture with its table beside it; nothing without eigenvalues."""
    if not spectrum.eigenvalues:
        return ""
    return ('<div class="spectrum-box"><figure>' + spectrum_svg(spectrum)
            + '<figcaption>Bars above the band are orange, those inside it grey, those '
            'below it blue.</figcaption></figure>' + spectrum_table(spectrum) + '</div>')


def spectrum_sentence(spectrum):
    lower, upper = spectrum.band
    if not spectrum.eigenvalues:
        return ("There is no spectrum: fewer than 2 series have correlations that are all "
                "finite.")
    above = spectrum.places().count("above")
    used = len(spectrum.used)
    return (f"Were the {used} series independent, the eigenvalues of the correlations of "
            f"their {structure.RETURNS} returns would fall, but for chance, inside the band "
            f"from {lower:.3f} to {upper:.3f}, (1 ± √(N/T))²; the {above} above it are "
            "what the series share, the largest, the market mode, "
            f"{100 * spectrum.shares()[0]:.1f}% of their variance.")


# --- Tables and the summary ------------------------------------------------------------

def link_table(run, links, caption, table_id):
    """A table of LINKS ((a, b), 0-based): both series, their names, ρ and d."""
    rows = "".join(f'<tr><td>{a + 1}</td><td>{escape(run.names[a])}</td><td>{b + 1}</td>'
                   f'<td>{escape(run.names[b])}</td><td>{escape(run.cross.texts[a][b])}</td>'
                   f'<td>{escape(run.distance.texts[a][b])}</td></tr>' for a, b in links)
    return (f'<table id="{table_id}"><caption>{escape(caption)}</caption><thead><tr>'
            '<th scope="col">a</th><th scope="col">series a</th><th scope="col">b</th>'
            '<th scope="col">series b</th><th scope="col">ρ</th><th scope="col">d</th>'
            f'</tr></thead><tbody>{rows}</tbody></table>')


def pairs_table(run):
    """The table of every pair a < b in file order, with the sorting buttons."""
    count = len(run.names)
    rows = []
    for a in range(count):
        for b in range(a + 1, count):
            rows.append(f'<tr data-a="{a}" data-b="{b}"><td>{a + 1}</td>'
                        f'<td>{escape(run.names[a])}</td><td>{b + 1}</td>'
                        f'<td>{escape(run.names[b])}</td>'
                        f'<td class="rho">{escape(run.cross.texts[a][b])}</td>'
                        f'<td class="d">{escape(run.distance.texts[a][b])}</td></tr>')
    return ('<table id="pairs"><caption>Every pair of series, in file order until sorted'
            '</caption><thead><tr><th scope="col">a</th><th scope="col">series a</th>'
            '<th scope="col">b</th><th scope="col">series b</th>'
            '<th scope="col" aria-sort="none"><button type="button" class="sort" '
            'data-key="rho">ρ<span class="arrow"></span></button></th>'
            '<th scope="col" aria-sort="none"><button type="button" class="sort" '
            'data-key="d">d<span class="arrow"></span></button></th>'
            f'</tr></thead><tbody>{"".join(rows)}</tbody></table>')


def extreme_pairs(run):
    """The SUMMARY_PAIRS most and least correlated pairs with a finite ρ, ties in
    pair order."""
    count = len(run.names)
    pairs = [(run.cross.values[a][b], a, b) for a in range(count) for b in range(a + 1, count)
             if math.isfinite(run.cross.values[a][b])]
    most = sorted(pairs, key=lambda pair: (-pair[0], pair[1], pair[2]))[:SUMMARY_PAIRS]
    least = sorted(pairs, key=lambda pair: pair)[:SUMMARY_PAIRS]
    return [(a, b) for _, a, b in most], [(a, b) for _, a, b in least]


def summary_html(run, found):
    """The summary: the mean correlation, the market mode, the tree, the extreme pairs."""
    mean, not_finite = found.mean_correlation()
    pairs = len(run.names) * (len(run.names) - 1) // 2
    if math.isfinite(mean):
        mean_text = f"{mean:.4f} over the {pairs - not_finite} pairs with a finite ρ"
    else:
        mean_text = "none: no pair has a finite ρ"
    if not_finite:
        mean_text += f" ({not_finite} of the {pairs} are not finite)"
    spectrum = found.spectrum
    if spectrum.eigenvalues:
        above = [f"{value:.4g}" for value, place in zip(spectrum.eigenvalues, spectrum.places())
                 if place == "above"]
        lower, upper = spectrum.band
        mode = (f"λ1 = {spectrum.eigenvalues[0]:.4g}, {100 * spectrum.shares()[0]:.1f}% of the "
                f"{len(spectrum.used)} series' variance; {len(above)} eigenvalues above the "
                f"noise band {lower:.3f} to {upper:.3f}"
                + (f": {', '.join(above)}" if above else ""))
        if spectrum.left_out:
            mode += ("; left out, for correlations that are not all finite: "
                     + ", ".join(run.names[s] for s in spectrum.left_out))
    else:
        mode = "none: fewer than 2 series have correlations that are all finite"
    length, not_finite_links = found.tree_length()
    central = found.central_series()
    if math.isfinite(length):
        tree = (f"normalised length {length:.4f}, the mean distance of its {len(found.tree)} "
                "links" + (f" ({not_finite_links} not finite, left out)"
                           if not_finite_links else ""))
    else:
        tree = "no normalised length: none of its links is finite"
    tree += (f"; most central series: {run.names[central]} (series {central + 1}), with "
             f"{found.degrees()[central]} links")
    most, least = extreme_pairs(run)
    return (f'<dl class="summary"><dt>Mean correlation ρ between two series</dt>'
            f'<dd>{escape(mean_text)}</dd><dt>Market mode</dt><dd>{escape(mode)}</dd>'
            f'<dt>Minimum spanning tree</dt><dd>{escape(tree)}</dd></dl>'
            + ('<div class="extremes">'
               + link_table(run, most, f"The {len(most)} most correlated pairs", "most")
               + link_table(run, least, f"The {len(least)} least correlated pairs", "least")
               + '</div>' if most else ""))


# --- Downloads -------------------------------------------------------------------------

def download_list(files):
    """Links that save each (file name, bytes, what it holds) from a data: URL."""
    items = []
    for name, data, what in files:
        encoded = base64.b64encode(data).decode("ascii")
        items.append(f'<li><a download="{escape(name)}" href="data:text/plain;charset=utf-8;'
                     f'base64,{encoded}">{escape(name)}</a> ({len(data):,} bytes): '
                     f'{escape(what)}</li>')
    return f'<ul class="downloads">{"".join(items)}</ul>'


def run_downloads(run, found):
    """The list of the run's files to download: those the run directory has, and
    the five structure files."""
    directory = run.directory
    files = []
    prices = os.path.join(directory, "pricesperday.txt")
    if os.path.lexists(prices):
        files.append(("pricesperday.txt", run_files.read_bytes(prices),
                      "the prices, one day a line"))
    if run.names_path is not None:
        files.append(("names.txt", run_files.read_bytes(run.names_path),
                      "the series' names, one a line"))
    if run.dates is not None:
        files.append(("dates.txt", run_files.read_bytes(os.path.join(directory, "dates.txt")),
                      "the window's dates, one a line"))
    files.append(("cross.txt", run_files.read_bytes(run.cross.path), "the correlations ρ"))
    files.append(("distance.txt", run_files.read_bytes(run.distance.path),
                  "the distances d = √(2(1 − ρ))"))
    what = {"tree.txt": "the minimum spanning tree's links",
            "ultrametric.txt": "its subdominant ultrametric",
            "pmfg.txt": "the planar maximally filtered graph's links",
            "spectrum.txt": "the eigenvalues against the noise band",
            "order.txt": "the clustered order"}
    for name, text in structure.structure_files(found).items():
        files.append((name, text.encode("utf-8"), what[name]))
    return download_list(files)


# --- The page --------------------------------------------------------------------------

def read_part(name):
    """The text of one of the page's parts in report/ beside this module."""
    try:
        with open(os.path.join(PARTS, name), encoding="utf-8") as file:
            return file.read()
    except OSError as error:
        raise cli.Refusal(f"{os.path.join(PARTS, name)}: cannot be read: "
                          f"{error.strerror}; the command is not installed whole") from None


def page_data(run, found):
    """What the page's script reads: the names, both matrices' texts and the clustered
    order (0-based series, top to bottom)."""
    return {"names": run.names, "rho": run.cross.texts, "d": run.distance.texts,
            "order": found.order}


def window_text(run):
    """The header's sentence on the window's dates."""
    if run.dates is None:
        return "The window's dates are not known: the run directory has no dates.txt."
    return (f"The window: {run.dates[0]} to {run.dates[-1]}, {len(run.dates)} prices, "
            f"{len(run.dates) - 1} returns.")


def build_page(options, run, found):
    """The report's HTML text."""
    directory_name = os.path.basename(os.path.abspath(options.run_directory))
    title = options.title if options.title is not None else \
        f"Price correlations: {directory_name}"
    layout = tree_layout.layout_tree(run.distance.values, found.tree, run.names)
    tree_picture, extra = tree_svg(run, found, layout)
    style = read_part("report.css")
    script = read_part("report.js")
    policy = ("default-src 'none'; img-src data:; "
              f"style-src {csp_hash(style)}; script-src {csp_hash(script)}; "
              "base-uri 'none'; form-action 'none'")
    rho_scale, d_scale = correlation_scale(), distance_scale(run.distance)
    fields = {
        "policy": escape(policy),
        "title": escape(title),
        "window": escape(window_text(run)),
        "version": escape(f"{PROGRAM} {VERSION}"),
        "style": style,
        "script": script,
        "data": script_json(page_data(run, found)),
        "summary": summary_html(run, found),
        "rho_map": heatmap_svg("rho", "Correlation ρ of the daily log returns (cross.txt)",
                               run.cross, run.distance, run, found, rho_scale),
        "d_map": heatmap_svg("d", "Correlation distance d = √(2(1 − ρ)) (distance.txt)",
                             run.distance, run.cross, run, found, d_scale),
        "rho_note": escape(rho_scale.note),
        "d_note": escape(d_scale.note),
        "series_options": "".join(f'<option value="{series}">{escape(name)}</option>'
                                  for series, name in enumerate(run.names)),
        "order_table": "".join(f"<li>{escape(run.names[s])} ({s + 1})</li>"
                               for s in found.order),
        "tree": tree_picture,
        "groups": group_legend(run, layout),
        "tree_count": str(len(found.tree)),
        "extra_count": str(len(extra)),
        "plan_count": str(len(found.planar_graph)),
        "tree_table": link_table(run, found.tree, "The tree's links, in the order taken",
                                 "tree-links"),
        "pmfg_table": link_table(run, found.planar_graph,
                                 "The planar graph's links, in the order kept", "pmfg-links"),
        "spectrum": spectrum_figure(found.spectrum),
        "spectrum_sentence": escape(spectrum_sentence(found.spectrum)),
        "pairs": pairs_table(run),
        "pair_count": str(len(run.names) * (len(run.names) - 1) // 2),
        "downloads": run_downloads(run, found),
    }
    return string.Template(read_part("report.html")).substitute(fields)


def spectrum_table(spectrum):
    """The eigenvalues as a table: rank, value, share, band."""
    rows = "".join(f"<tr><td>{rank}</td><td>{value:.6g}</td><td>{100 * share:.1f}%</td>"
                   f"<td>{place}</td></tr>"
                   for rank, (value, share, place) in enumerate(
                       zip(spectrum.eigenvalues, spectrum.shares(), spectrum.places()), start=1))
    return ('<table id="spectrum-table"><caption>The eigenvalues</caption><thead><tr>'
            '<th scope="col">rank</th><th scope="col">λ</th><th scope="col">share</th>'
            f'<th scope="col">band</th></tr></thead><tbody>{rows}</tbody></table>')


def report(arguments):
    options = parse(arguments)
    output = options.output or os.path.join(options.run_directory, "report.html")
    run = run_files.read_run(options.run_directory, options.names)
    found = structure.find_structure(run)
    page = build_page(options, run, found)
    directory, name = os.path.split(output)
    if name == "":
        raise cli.Refusal(f"{output}: names a directory; give the page a file name")
    run_files.write_together(directory or ".", {name: page},
                             announce=lambda: cli.say(f"written: {output}"))


def main(arguments):
    """Runs price_correlation_report with ARGUMENTS; returns its exit status."""
    return cli.run_command(PROGRAM, report, arguments)
