# SPDX-License-Identifier: MIT
"""The market through time: four measures of a run's rolling windows (windows.tsv)
against the windows' last dates, in four panels sharing one date axis, in one PNG:
gnuplot's inputs for windows.gp."""

import datetime
import math

from ..run.messages import printable
from .gnuplot import gnuplot_text

# Each panel: the column of windows.tsv, its heading, and the fixed range of its axis
# (None for one fitted to the figures).
PANELS = (
    ("mean_correlation", "Mean correlation of the pairs with a finite one", None),
    ("market_mode", "Market mode: the largest eigenvalue's share λ1 / n", (0.0, 1.0)),
    ("tree_length", "Normalised tree length: the mean distance of the tree's links", None),
    ("survival", "Survival: the share of the tree's links in the window before's tree",
     (0.0, 1.0)),
)
WIDTH, PANEL_HEIGHT = 1600, 260
DAY = 86400


def _seconds(date):
    """The seconds from 1970-01-01 to DATE (YYYY-MM-DD), as gnuplot's time axis counts."""
    return (datetime.date.fromisoformat(date) - datetime.date(1970, 1, 1)).days * DAY


def _value(value):
    # gnuplot leaves out a point whose value is NaN, so a window with no figure is a
    # gap in its line, never a value made up.
    return repr(value) if math.isfinite(value) else "NaN"


def _fitted(values):
    """The axis range of a panel fitted to VALUES, widened by a tenth each side; the
    range of a single value a little around it."""
    finite = [value for value in values if math.isfinite(value)]
    if not finite:
        return 0.0, 1.0
    low, high = min(finite), max(finite)
    room = (high - low) / 10 or max(abs(low) / 10, 0.05)
    return low - room, high + room


def windows_files(windows, title):
    """gnuplot's inputs for the picture of WINDOWS (as run.windows reads them) under
    TITLE, and its parameters."""
    seconds = [_seconds(window.last_date) for window in windows]
    rows = [f"{second}\t" + "\t".join(
        _value(getattr(window, column)) for column, _, _ in PANELS)
        for second, window in zip(seconds, windows)]
    numbers = {"width": WIDTH, "panel_height": PANEL_HEIGHT, "panels": len(PANELS),
               "windows": len(windows)}
    # The date axis: the last dates, a fiftieth wider each side, or a month around one.
    room = (seconds[-1] - seconds[0]) / 50 or 15 * DAY
    numbers["x_low"], numbers["x_high"] = seconds[0] - room, seconds[-1] + room
    for number, (column, _, fixed) in enumerate(PANELS, start=1):
        low, high = fixed or _fitted([getattr(window, column) for window in windows])
        numbers[f"low{number}"], numbers[f"high{number}"] = low, high
    gaps = sum(1 for window in windows for column, _, _ in PANELS
               if not math.isfinite(getattr(window, column)))
    lines = [f"{printable(title)}   (windows.tsv: {len(windows)} window"
             f"{'' if len(windows) == 1 else 's'}, each at its last date)",
             f"last dates {windows[0].last_date} to {windows[-1].last_date}; the first "
             f"window {windows[0].first_date} to {windows[0].last_date}"]
    notes = ["Each point is one window's figure, as price_correlation_windows wrote it; "
             "a gap is a window whose figure is not finite (nan), or the first window's "
             "survival, which has no window before it."] if gaps else []
    files = {"windows.dat": rows,
             "title.tsv": [gnuplot_text(line) for line in lines],
             "headings.tsv": [gnuplot_text(heading) for _, heading, _ in PANELS],
             "notes.tsv": [gnuplot_text(line) for line in notes]}
    numbers["note_lines"] = len(notes)
    return files, numbers
