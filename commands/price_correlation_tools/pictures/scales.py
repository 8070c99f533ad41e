# SPDX-License-Identifier: MIT
"""The colour scales every picture draws its matrices with: the correlation's fixed -1
to 1, and the distance's, fitted to the finite distances between two series."""

import dataclasses
import math

from .palettes import CORRELATION_STOPS, DISTANCE_COLOURS

# The distance scale spans the finite distances off the diagonal, widened to whole
# steps of this size; its ticks stand at the first of TICK_STEPS that makes at most
# MOST_TICKS intervals.
DISTANCE_STEP = 0.05
TICK_STEPS = (0.05, 0.1, 0.2, 0.25, 0.5)
MOST_TICKS = 8


def distance_range(distance):
    """The distance scale of the matrix DISTANCE: the finite distances off the diagonal,
    their least and greatest, the scale's ends rounded outward to DISTANCE_STEP, and its
    tick step. Without such a distance, the whole scale of distances, 0 to 2."""
    count = len(distance.values)
    values = [distance.values[i][j] for i in range(count) for j in range(count)
              if i != j and distance.finite(i, j)]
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


@dataclasses.dataclass
class Scale:
    """A colour scale: its stops from the lowest value to the highest, its ticks, and
    how the legend names it."""

    stops: tuple
    ticks: list
    note: str

    def colour(self, value):
        return interpolate(self.stops, value)


def correlation_scale():
    """The correlation scale, -1 to 1, white at 0."""
    return Scale(CORRELATION_STOPS, [-1, -0.5, 0, 0.5, 1],
                 "diverging, centred on 0: blue below, red above")


def distance_scale(distance):
    """The distance colours over the finite distances between two series, with the
    ends and ticks of distance_range(); the diagonal is drawn apart, in none of them.
    Without such a distance, 0 to 2."""
    _, _, low, high, tick = distance_range(distance)
    ticks = [round(k * tick, 10) for k in range(math.ceil(round(low / tick, 6)),
                                               math.floor(round(high / tick, 6)) + 1)]
    step = (high - low) / (len(DISTANCE_COLOURS) - 1)
    stops = tuple((low + k * step, colour) for k, colour in enumerate(DISTANCE_COLOURS))
    return Scale(stops, ticks,
                 f"sequential, fitted to the distances between two series, {low:.3g} "
                 f"to {high:.3g}, dark for close; the diagonal, a series with itself, is white")
