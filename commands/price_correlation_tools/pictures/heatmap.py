# SPDX-License-Identifier: MIT
"""A matrix of the run as an SVG heatmap in the clustered order: its cells, the texts of
the cells that are not finite, the names along both axes, the average-linkage
dendrogram on the left and the colour legend below, each drawn by a function of its
own."""

import math

from ..analysis.spectrum import RETURNS
from .names import isolated, label_width, short
from .heatmap_raster import cells_png, data_url
from .palettes import SELF_FILL, group_colour_text
from .svg import escape, hatch_pattern, number, pair_text

# The heatmaps' geometry, in SVG user units (CSS pixels at full size).
# report.css gives the cells drawn as rectangles this side.
CELL = 22
DENDROGRAM_WIDTH = 96
# Beyond so many series the cells are one image, a pixel a cell drawn RASTER_SIDE units
# wide in all, and their hover is the page's script's: a rectangle a cell would weigh
# megabytes. A name stands on one row in so many, as many as have room.
RASTER_ABOVE = 100
RASTER_SIDE = 1000
NAME_ROOM = 12


def cell_side(count):
    """The side of a cell of a heatmap of COUNT series."""
    return CELL if count <= RASTER_ABOVE else max(2, RASTER_SIDE // count)


class _Grid:
    """Where a heatmap's cells stand: position[s] the place of series s in the order,
    the top left corner of the cells, and their side."""

    def __init__(self, order, left, top):
        self.order = order
        self.position = [0] * len(order)
        for place, series in enumerate(order):
            self.position[series] = place
        self.left, self.top = left, top
        self.cell = cell_side(len(order))
        self.size = len(order) * self.cell

    def x(self, series):
        return self.left + self.position[series] * self.cell

    def y(self, series):
        return self.top + self.position[series] * self.cell


def returns_count(run):
    """How many returns each correlation of RUN is over: one fewer than its dates where
    dates.txt says, else the tool's 252."""
    return len(run.dates) - 1 if run.dates is not None else RETURNS


def heatmap_svg(kind, caption, matrix, run, found, scale, groups=None):
    """One matrix as an SVG heatmap in the clustered order of FOUND: cells with their
    text in data-text and a title, names on both axes, the dendrogram on the left, a
    legend below; with GROUPS (a file's Groups), a strip of each series' group colour
    between the cells and its names. Each cell's title is the pair's hover text."""
    count = run.count
    labels = label_width(run.names)
    gap = 5 if groups is None else 13
    grid = _Grid(found.order, DENDROGRAM_WIDTH + 8, labels + gap + 1)
    raster = count > RASTER_ABOVE
    width = grid.left + grid.size + gap + 1 + labels + 4
    legend_top = grid.top + grid.size + 16
    height = legend_top + 70
    parts = [f'<svg class="heatmap" id="{kind}-map" viewBox="0 0 {width} {height}" '
             f'width="{width}" height="{height}" role="img" aria-labelledby="{kind}-title '
             f'{kind}-desc" data-left="{grid.left}" data-top="{grid.top}" '
             f'data-cell="{grid.cell}" data-gap="{gap}">',
             f'<title id="{kind}-title">{escape(caption)}</title>',
             f'<desc id="{kind}-desc">Heatmap of {count} by {count} cells, rows and columns '
             'in the clustered order; the table of all pairs below gives every value'
             + (f'; one name in {_name_step(grid)} in the clustered order, as many as '
                'have room' if _name_step(grid) > 1 else '') + '.</desc>',
             _cells_image(kind, matrix, grid, scale) if raster
             else _cells(kind, matrix, run, grid, scale),
             "" if raster else _cell_texts(matrix, grid),
             # The outline that marks a chosen series' row and column.
             f'<g class="mark"><rect class="mark-row" x="{grid.left}" y="{grid.top}" '
             f'width="{grid.size}" height="{grid.cell}"/><rect class="mark-column" '
             f'x="{grid.left}" y="{grid.top}" width="{grid.cell}" height="{grid.size}"/></g>',
             _names(run.names, grid, gap),
             _strips(run, grid, groups),
             _dendrogram(found.joins, grid),
             legend_svg(kind, scale, grid.left, legend_top, grid.size, returns_count(run),
                        hatched=not all(matrix.finite(i, j) for i in range(count)
                                        for j in range(count))),
             hatch_pattern(kind),
             '</svg>']
    return "".join(parts)


def _cells_image(kind, matrix, grid, scale):
    """The cells as one image in the clustered order; the page's script gives each
    its hover text and redraws it in another order."""
    png = cells_png(kind, matrix, grid.order, scale)
    return (f'<image class="cells-image" data-kind="{kind}" x="{grid.left}" '
            f'y="{grid.top}" width="{grid.size}" height="{grid.size}" '
            f'preserveAspectRatio="none" image-rendering="optimizeSpeed" '
            f'href="{data_url(png)}"/>')


def _name_step(grid):
    """One name in so many rows has room: 1 wherever a cell is as tall as a name."""
    return -(-NAME_ROOM // grid.cell) if grid.cell < NAME_ROOM else 1


def _cells(kind, matrix, run, grid, scale):
    """The cells, coloured by SCALE or hatched, each with its hover title. Their one
    size, CELL, is the page's style sheet's (rect.cell), not each cell's attributes: at
    100 series the two heatmaps are 20,000 rectangles."""
    count = run.count
    parts = ['<g class="cells">']
    for i in range(count):
        for j in range(count):
            text = matrix.texts[i][j]
            finite = matrix.finite(i, j)
            # A series' distance to itself is no distance between two series: the
            # diagonal is drawn apart, in no colour of the scale.
            own = kind == "d" and i == j and finite
            fill = SELF_FILL if own else scale.colour(matrix.values[i][j]) if finite \
                else f"url(#{kind}-hatch)"
            classes = "cell" + (" self" if own else "") + ("" if finite else " not-finite")
            parts.append(f'<rect class="{classes}" '
                         f'data-r="{i}" data-c="{j}" data-text="{escape(text)}" '
                         f'x="{grid.x(j)}" y="{grid.y(i)}" fill="{fill}"><title>{escape(pair_text(run, i, j))}</title>'
                         '</rect>')
    parts.append('</g>')
    return "".join(parts)


def _cell_texts(matrix, grid):
    """The text of each cell that is not finite, written over its hatching."""
    count = len(matrix.values)
    parts = ['<g class="cell-texts">']
    for i in range(count):
        for j in range(count):
            if not matrix.finite(i, j):
                x = grid.x(j) + grid.cell / 2
                y = grid.y(i) + grid.cell / 2 + 3
                parts.append(f'<text class="cell-text" data-r="{i}" data-c="{j}" '
                             f'x="{number(x)}" y="{number(y)}">'
                             f'{escape(matrix.texts[i][j])}</text>')
    parts.append('</g>')
    return "".join(parts)


def _strips(run, grid, groups):
    """The colour of each series' group beside its row's and above its column's name."""
    if groups is None:
        return ""
    parts = ['<g class="strips">']
    for series, name in enumerate(run.names):
        colour = group_colour_text(groups.groups[series])
        title = f"<title>{escape(isolated(name))}: {escape(isolated(groups.names[groups.groups[series]]))}</title>"
        parts.append(f'<rect class="strip-row" data-s="{series}" x="{grid.left + grid.size + 2}" '
                     f'y="{grid.y(series)}" width="7" height="{grid.cell}" fill="{colour}">{title}</rect>'
                     f'<rect class="strip-column" data-s="{series}" x="{grid.x(series)}" '
                     f'y="{grid.top - 9}" width="{grid.cell}" height="7" fill="{colour}">{title}</rect>')
    parts.append('</g>')
    return "".join(parts)


def _names(names, grid, gap=5):
    """The names, cut short, on the right of the rows and above the columns, each with
    its whole name as title."""
    parts = ['<g class="names">']
    step = _name_step(grid)
    for series, name in enumerate(names):
        if grid.position[series] % step:
            continue
        y = grid.y(series) + grid.cell / 2 + 4
        x = grid.x(series) + grid.cell / 2 + 4
        shown, whole = escape(short(name)), escape(name)
        parts.append(f'<text class="name row-name" data-s="{series}" unicode-bidi="isolate" '
                     f'x="{grid.left + grid.size + gap}" '
                     f'y="{number(y)}">{shown}<title>{whole}</title></text>')
        parts.append(f'<text class="name column-name" data-s="{series}" unicode-bidi="isolate" '
                     f'transform="translate({number(x)} {grid.top - gap}) rotate(-90)">'
                     f'{shown}<title>{whole}</title></text>')
    parts.append('</g>')
    return "".join(parts)


def dendrogram_paths(joins, position, top, right, width, cell=CELL):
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
            return right, top + position[node - 1] * cell + cell / 2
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


def _dendrogram(joins, grid):
    """The dendrogram on the left of the rows, with its axis of average distances."""
    left = grid.left
    solid, dashed, highest = dendrogram_paths(joins, grid.position, grid.top, left - 4,
                                              DENDROGRAM_WIDTH - 4, grid.cell)
    parts = [f'<g class="dendrogram"><title>Average-linkage tree: joins further left '
             f'are at greater average distances, up to {highest:.3g} at the '
             f'left edge{"; dashed joins are not finite" if dashed else ""}</title>'
             f'<path d="{solid}"/>']
    if dashed:
        parts.append(f'<path class="not-finite-join" d="{dashed}"/>')
    axis = grid.top + grid.size + 4
    far = left - 4 - (DENDROGRAM_WIDTH - 4) * (0.8 if dashed else 1)
    parts.append(f'<text class="axis" x="{left - 4}" y="{axis + 8}">0</text>'
                 f'<text class="axis far" x="{number(far)}" y="{axis + 8}">{highest:.3g}</text>'
                 f'<text class="axis" x="{number(left - 4 - (DENDROGRAM_WIDTH - 4) * 0.45)}" '
                 f'y="{axis + 18}">'
                 'average d</text></g>')
    return "".join(parts)


def legend_svg(kind, scale, left, top, width, returns=RETURNS, hatched=True):
    """A heatmap's legend: the colour bar of SCALE with its ticks, and the hatched swatch
    where some cell is HATCHED (not finite); on the correlations' bar, the band ±1.96/√RETURNS in which the correlation of two
    independent series falls 95 % of the time."""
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
    if kind == "rho":
        band = 1.96 / math.sqrt(returns)
        x1, x2 = (left + width * (value - low) / (high - low) for value in (-band, band))
        parts.append(f'<g class="noise"><rect x="{number(x1)}" y="{top - 3}" '
                     f'width="{number(x2 - x1)}" height="18" fill="none" stroke="#000" '
                     f'stroke-width="1.5"/><title>95 % of the correlations of independent '
                     f'series over {returns} returns fall within ±1.96/√{returns} = '
                     f'±{band:.3f}</title></g><text class="legend-note" x="{left}" '
                     f'y="{top + 62}">framed: ±{band:.3f}, where two '
                     f'independent series fall 95 % of the time (T = {returns})</text>')
    if hatched:
        parts.append(f'<rect x="{left}" y="{top + 36}" width="16" height="12" '
                     f'fill="url(#{kind}-hatch)"/><text class="legend-note" x="{left + 22}" '
                     f'y="{top + 46}">not finite (nan, inf or -inf, written in the cell)</text>')
    if kind == "d":
        parts.append(f'<rect x="{left}" y="{top + 52}" width="16" height="12" '
                     f'fill="{SELF_FILL}" stroke="#555" stroke-width="0.5"/>'
                     f'<text class="legend-note" x="{left + 22}" y="{top + 62}">'
                     'a series with itself, d = 0</text>')
    parts.append('</g>')
    return "".join(parts)
