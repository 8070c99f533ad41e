# SPDX-License-Identifier: MIT
"""The market through time as one SVG chart for the report: the four measures of a run's
rolling windows (windows.tsv) as four lines against the windows' last dates, on one
value axis, a gap wherever a figure is nan, hover texts in <title> elements (no script
needed), and the window the rest of the page shows marked."""

import datetime
import math
import unicodedata

from ..run.messages import printable
from .names import isolated, short
from .palettes import MEASURE_COLOURS, MEASURE_DASHES
from .svg import escape

# Each line: the column of windows.tsv and its name in the legend and the hover texts.
# The tree length is the file's own, the mean distance of the tree's links, which the
# plot's panel calls the normalised tree length too.
MEASURES = (
    ("mean_correlation", "mean correlation"),
    ("market_mode", "market mode λ1 / n"),
    ("tree_length", "normalised tree length"),
    ("survival", "survival"),
)
# The chart's room, in its own units: the whole, and the plot inside its margins.
WIDTH, HEIGHT = 960, 480
LEFT, RIGHT, TOP, BOTTOM = 84, 16, 16, 52
PLOT_WIDTH, PLOT_HEIGHT = WIDTH - LEFT - RIGHT, HEIGHT - TOP - BOTTOM
# Coordinates are written to a tenth of a unit: at 10,000 windows the lines stay
# small, and a tenth of the plot's height is a few ten-thousandths of its values.
PRECISION = 0.1
# The value axis: its ends are whole steps, the first of these steps that makes at most
# MOST_INTERVALS of them.
VALUE_STEPS = (0.05, 0.1, 0.2, 0.25, 0.5, 1.0, 2.0)
MOST_INTERVALS = 8
# The date axis: at most this many labels, years a whole step apart, else months.
MOST_DATE_LABELS = 9
YEAR_STEPS = (1, 2, 5, 10, 20, 50, 100)
MONTH_STEPS = (1, 2, 3, 6)
# Up to this many windows each has its own hover text; past it, every k-th window from
# the first has one (k the fewest that keeps them this many or fewer), and the marked
# window has its own too.
MOST_HOVERS = 500
# Up to this many windows each point is drawn as a dot too, as the plot does.
DOTS_UP_TO = 100


def coordinate(value):
    """A coordinate to PRECISION, without a trailing .0."""
    text = f"{value:.1f}"
    text = text[:-2] if text.endswith(".0") else text
    return "0" if text == "-0" else text


def day(date):
    """The day number of DATE (YYYY-MM-DD), for a date axis that counts days."""
    return datetime.date.fromisoformat(date).toordinal()


def shown_name(name):
    """A central name of windows.tsv as the page shows it: its control characters as
    escapes (a names file refuses them; this file's reader does not), the rest as it
    is, isolated from the text around it where it is shown."""
    return "".join(printable(character) if unicodedata.category(character) == "Cc"
                   else character for character in name)


def figure_text(value):
    """A figure as windows.tsv prints it ('%.6g', nan where not finite): the file's
    texts were written so, and '%.6g' of the double read back gives the same text."""
    return f"{value:.6g}" if math.isfinite(value) else "nan"


def value_range(windows):
    """The value axis of WINDOWS, one for the four measures: (low, high, step), its
    ends whole steps around every finite figure; 0 to 1 where none is finite."""
    finite = [getattr(window, column) for window in windows for column, _ in MEASURES
              if math.isfinite(getattr(window, column))]
    if not finite:
        return 0.0, 1.0, 0.25
    least, greatest = min(finite), max(finite)
    for step in VALUE_STEPS:
        # round() first, so that a figure of 0.3 that is 0.29999... stays on its step.
        low = step * math.floor(round(least / step, 6))
        high = step * math.ceil(round(greatest / step, 6))
        if high <= low:
            high = low + step
        if round((high - low) / step) <= MOST_INTERVALS:
            break
    return round(low, 10), round(high, 10), step


def date_range(windows):
    """The date axis's ends as day numbers: the last dates, a fiftieth wider each side,
    or 15 days around a single window's, as the plot's axis is."""
    first, last = day(windows[0].last_date), day(windows[-1].last_date)
    room = (last - first) / 50 or 15
    return first - room, last + room


def date_ticks(low, high, ends):
    """The date axis's labels between day numbers LOW and HIGH: (day, label) on the
    first of January, a whole number of years apart, at most MOST_DATE_LABELS; where
    that gives fewer than two, on the first of a month (YYYY-MM); where that too gives
    fewer than two, the dates ENDS (the first and the last window's last dates)."""
    start, end = datetime.date.fromordinal(math.ceil(low)), \
        datetime.date.fromordinal(math.floor(high))
    first_year = start.year if (start.month, start.day) == (1, 1) else start.year + 1
    for step in YEAR_STEPS:
        years = [year for year in range(first_year, end.year + 1) if year % step == 0]
        if len(years) <= MOST_DATE_LABELS:
            break
    if len(years) >= 2:
        return [(datetime.date(year, 1, 1).toordinal(), str(year)) for year in years]
    months = []
    month = datetime.date(start.year, start.month, 1)
    if month < start:
        month = _next_month(month)
    while month <= end:
        months.append(month)
        month = _next_month(month)
    for step in MONTH_STEPS:
        chosen = [m for m in months if (m.month - 1) % step == 0]
        if len(chosen) <= MOST_DATE_LABELS // 2:
            break
    if len(chosen) >= 2:
        return [(m.toordinal(), f"{m.year}-{m.month:02}") for m in chosen]
    return [(day(date), date) for date in sorted(set(ends))]


def _next_month(month):
    return datetime.date(month.year + month.month // 12, month.month % 12 + 1, 1)


def hovered(count, marked=None):
    """The windows (indices) that get their own hover text, of COUNT windows: each up to
    MOST_HOVERS, else every k-th from the first, and MARKED, the marked window's."""
    every = max(1, math.ceil(count / MOST_HOVERS))
    chosen = set(range(0, count, every))
    if marked is not None:
        chosen.add(marked)
    return sorted(chosen), every


def hover_text(window, first):
    """The hover text of WINDOW: its dates, its four figures as the file prints them,
    and its central series, the name cut short and isolated; FIRST says it is the
    first window, whose survival has no window before it."""
    lines = [f"window {window.first_date} to {window.last_date}"]
    for column, label in MEASURES:
        value = getattr(window, column)
        if column == "survival" and first and not math.isfinite(value):
            lines.append(f"{label}: none, no window before it")
        else:
            lines.append(f"{label} {figure_text(value)}")
    lines.append(f"central series {window.central_series}, "
                 f"{isolated(short(shown_name(window.central_name)))}")
    return "\n".join(lines)


class Chart:
    """The mapping of WINDOWS onto the chart: day and value to x and y."""

    def __init__(self, windows):
        self.low, self.high, self.step = value_range(windows)
        self.first_day, self.last_day = date_range(windows)

    def x(self, date_day):
        return LEFT + (date_day - self.first_day) / (self.last_day - self.first_day) * PLOT_WIDTH

    def y(self, value):
        return TOP + (self.high - value) / (self.high - self.low) * PLOT_HEIGHT


def _runs(points):
    """The runs of consecutive finite points of POINTS ((x, y) or None for a gap)."""
    runs, run = [], []
    for point in points:
        if point is None:
            if run:
                runs.append(run)
            run = []
        else:
            run.append(point)
    if run:
        runs.append(run)
    return runs


def _line(number, column, windows, chart, xs):
    """The <g> of one measure: a polyline per run of finite figures, and dots for each
    point up to DOTS_UP_TO windows, else for a point alone between gaps."""
    colour, dashes = MEASURE_COLOURS[number], MEASURE_DASHES[number]
    points = [(x, coordinate(chart.y(value))) if math.isfinite(value) else None
              for x, value in zip(xs, (getattr(window, column) for window in windows))]
    dash = f' stroke-dasharray="{dashes}"' if dashes else ""
    parts = [f'<g class="measure" data-measure="{column}" stroke="{colour}" '
             f'fill="{colour}">']
    for run in _runs(points):
        if len(run) > 1:
            parts.append('<polyline fill="none" stroke-width="1.8" '
                         f'stroke-linejoin="round"{dash} points="'
                         + " ".join(f"{x},{y}" for x, y in run) + '"/>')
        if len(run) == 1 or len(windows) <= DOTS_UP_TO:
            parts += [f'<circle cx="{x}" cy="{y}" r="2.6" stroke="none"/>' for x, y in run]
    parts.append("</g>")
    return "".join(parts)


def swatch(number):
    """A legend's sample of measure NUMBER's line, for the text beside the chart."""
    dashes = MEASURE_DASHES[number]
    dash = f' stroke-dasharray="{dashes}"' if dashes else ""
    return (f'<svg class="swatch" viewBox="0 0 36 12" width="36" height="12" '
            f'aria-hidden="true"><line x1="1" y1="6" x2="35" y2="6" '
            f'stroke="{MEASURE_COLOURS[number]}" stroke-width="2.4"{dash}/></svg>')


def windows_svg(windows, marked=None):
    """The chart of WINDOWS (as run.windows reads them, at least one), the window of
    index MARKED (or none) marked by an upright line."""
    chart = Chart(windows)
    days = [day(window.last_date) for window in windows]
    xs = [coordinate(chart.x(d)) for d in days]
    bottom = TOP + PLOT_HEIGHT
    parts = [f'<svg class="windows-chart" id="windows-map" viewBox="0 0 {WIDTH} {HEIGHT}" '
             f'width="{WIDTH}" height="{HEIGHT}" role="img" '
             f'aria-labelledby="windows-title" data-low="{chart.low:g}" '
             f'data-high="{chart.high:g}">'
             '<title id="windows-title">The mean correlation, the market mode, the '
             'normalised tree length and the survival of each window against its last '
             f'date, {windows[0].last_date} to {windows[-1].last_date}, on one value axis '
             f'from {chart.low:g} to {chart.high:g}</title>',
             '<g class="value-axis">']
    intervals = round((chart.high - chart.low) / chart.step)
    for k in range(intervals + 1):
        value = round(chart.low + k * chart.step, 10)
        y = coordinate(chart.y(value))
        parts.append(f'<line class="grid" x1="{LEFT}" x2="{LEFT + PLOT_WIDTH}" y1="{y}" '
                     f'y2="{y}"/><text class="value-tick" data-value="{value:g}" '
                     f'x="{LEFT - 8}" y="{y}" dy="0.35em">{value:g}</text>')
    parts.append('</g><g class="date-axis">')
    ends = (windows[0].last_date, windows[-1].last_date)
    for tick_day, label in date_ticks(chart.first_day, chart.last_day, ends):
        x = coordinate(chart.x(tick_day))
        parts.append(f'<line class="grid" x1="{x}" x2="{x}" y1="{TOP}" y2="{bottom}"/>'
                     f'<text class="date-tick" data-day="{tick_day}" x="{x}" '
                     f'y="{bottom + 8}" dy="1em">{label}</text>')
    parts.append(f'</g><rect class="frame" x="{LEFT}" y="{TOP}" width="{PLOT_WIDTH}" '
                 f'height="{PLOT_HEIGHT}" fill="none"/>')
    for number, (column, _) in enumerate(MEASURES):
        parts.append(_line(number, column, windows, chart, xs))
    if marked is not None:
        x = xs[marked]
        anchor = "end" if chart.x(days[marked]) > LEFT + PLOT_WIDTH / 2 else "start"
        shift = -6 if anchor == "end" else 6
        parts.append(f'<g class="marked-window" data-window="{marked}">'
                     f'<line x1="{x}" x2="{x}" y1="{TOP}" y2="{bottom}"/>'
                     f'<text class="marked-label {anchor}" x="{coordinate(float(x) + shift)}" '
                     f'y="{TOP + 6}" dy="1em">this page\'s window</text></g>')
    chosen, _ = hovered(len(windows), marked)
    parts.append('<g class="hover-columns">')
    for place, index in enumerate(chosen):
        # Each hover column reaches halfway to the next window with a text of its own.
        left = LEFT if place == 0 else (chart.x(days[chosen[place - 1]]) + chart.x(days[index])) / 2
        right = LEFT + PLOT_WIDTH if place == len(chosen) - 1 else \
            (chart.x(days[index]) + chart.x(days[chosen[place + 1]])) / 2
        parts.append(f'<rect x="{coordinate(left)}" y="{TOP}" '
                     f'width="{coordinate(right - left)}" height="{PLOT_HEIGHT}">'
                     f'<title>{escape(hover_text(windows[index], index == 0))}</title></rect>')
    parts.append("</g></svg>")
    return "".join(parts)
