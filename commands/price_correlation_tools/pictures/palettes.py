# SPDX-License-Identifier: MIT
"""Every colour the pictures draw with, in one place: the report's SVG reads them here,
and the gnuplot scripts load them from the palettes.gp this module writes.

The correlation scale is diverging, blue for -1 through white for 0 to red for +1
(ColorBrewer RdBu, safe for colour-blind readers); the distance scale is sequential,
dark (close) to light (far), viridis, its stops spread evenly over its range. The tree's
groups take Paul Tol's "light" scheme, told apart with the common colour-vision
deficiencies and light enough for black names on them; groups beyond its eight share
the pale grey.
"""

import re

CORRELATION_STOPS = ((-1.0, "#2166ac"), (-0.5, "#92c5de"), (0.0, "#f7f7f7"),
                     (0.5, "#f4a582"), (1.0, "#b2182b"))
DISTANCE_COLOURS = ("#440154", "#3b528b", "#21918c", "#5ec962", "#fde725")
# The distance map's diagonal, a series with itself: white, no colour of the scale.
SELF_FILL = "#ffffff"
# Cells that are not finite: grey, hatched darker.
NOT_FINITE_FILL = "#b4b4b4"
NOT_FINITE_HATCH = "#6e6e6e"
GROUP_COLOURS = (0x77AADD, 0xEE8866, 0xEEDD88, 0xFFAABB, 0x99DDFF, 0x44BB99, 0xBBCC33,
                 0xAAAA00)
OTHER_GROUP_COLOUR = 0xDDDDDD
# The colour a legend line is given when it has no swatch: a heading.
NO_SWATCH = 0xFFFFFF
# The measures of the rolling windows, one line each in the report's chart through
# time (mean correlation, market mode, normalised tree length, survival): the
# Okabe-Ito hues, darkened where needed to at least 4.5:1 on white, and each line also
# dashed its own way, so that no reader needs the colours to tell them apart.
MEASURE_COLOURS = ("#0072b2", "#b34700", "#007a5a", "#a8467a")
MEASURE_DASHES = ("", "7 3", "2 2", "9 3 2 3")


def group_colour(group):
    """The colour (0xRRGGBB) of the tree's group GROUP (from 0): the palette's, the pale
    grey beyond it."""
    return GROUP_COLOURS[group] if group < len(GROUP_COLOURS) else OTHER_GROUP_COLOUR


def group_colour_text(group):
    """group_colour() as #rrggbb."""
    return f"#{group_colour(group):06x}"


def _gnuplot_palette(stops):
    """gnuplot's `set palette defined` of STOPS ((position, "#rrggbb"), ascending)."""
    for _, colour in stops:
        if not re.fullmatch(r"#[0-9a-f]{6}", colour):
            raise ValueError(f"{colour!r} is no colour #rrggbb")
    return "set palette defined (" + ", ".join(
        f'{position:g} "{colour}"' for position, colour in stops) + ")"


def gnuplot_palettes():
    """The text of palettes.gp, which the gnuplot scripts load: the not-finite colours
    as strings and each scale's palette command, to eval where the scale is drawn."""
    last = len(DISTANCE_COLOURS) - 1
    distance = [(k / last, colour) for k, colour in enumerate(DISTANCE_COLOURS)]
    lines = [f'nan_colour = "{NOT_FINITE_FILL}"', f'nan_hatch = "{NOT_FINITE_HATCH}"',
             f"correlation_palette = '{_gnuplot_palette(CORRELATION_STOPS)}'",
             f"distance_palette = '{_gnuplot_palette(distance)}'"]
    return "".join(line + "\n" for line in lines)
