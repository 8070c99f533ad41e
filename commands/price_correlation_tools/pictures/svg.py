# SPDX-License-Identifier: MIT
"""What every SVG picture of the report shares: users' text as markup-safe text, short
coordinates, the hatching of cells that are not finite, and the one hover text of a
pair of series."""

import html

from .names import isolated
from .palettes import NOT_FINITE_FILL, NOT_FINITE_HATCH


def escape(text):
    """TEXT as HTML or SVG text or attribute value: <, >, &, " and ' as references."""
    return html.escape(str(text), quote=True)


def number(value):
    """A coordinate, short and exact enough for a picture."""
    text = f"{value:.2f}".rstrip("0").rstrip(".")
    return "0" if text in ("-0", "") else text


def hatch_pattern(kind):
    """The grey hatching of the cells that are not finite, as the SVG pattern KIND-hatch."""
    return (f'<defs><pattern id="{kind}-hatch" width="6" height="6" '
            'patternUnits="userSpaceOnUse" patternTransform="rotate(45)">'
            f'<rect width="6" height="6" fill="{NOT_FINITE_FILL}"/>'
            f'<line x1="0" y1="0" x2="0" y2="6" stroke="{NOT_FINITE_HATCH}" '
            'stroke-width="2"/></pattern></defs>')


def pair_text(run, a, b):
    """The hover text of the pair a-b, the one every picture shows for it, in a title
    and in the page's tip alike: both names on a line, their ρ and d as the files
    give them on the next, and a third that says which of the two is not finite."""
    rho, d = run.cross.texts[a][b], run.distance.texts[a][b]
    not_finite = [text for text, matrix in ((rho, run.cross), (d, run.distance))
                  if not matrix.finite(a, b)]
    return (f"{isolated(run.names[a])} with {isolated(run.names[b])}\nρ {rho}, d {d}"
            + (f"\n({', '.join(not_finite)}: not finite)" if not_finite else ""))


def not_finite_link_legend(x, y):
    """A legend line at (X, Y), the left end of its sample: what a dotted link is, for a
    picture where some link has no finite distance."""
    coordinates = f'x1="{number(x)}" y1="{number(y)}" x2="{number(x + 30)}" y2="{number(y)}"'
    return (f'<g class="not-finite-legend"><line class="dotted-sample" {coordinates}/>'
            f'<text class="legend-note" '
            f'x="{number(x + 36)}" y="{number(y + 4)}">dotted: a link of no finite distance '
            '(a series whose prices never move)</text></g>')
