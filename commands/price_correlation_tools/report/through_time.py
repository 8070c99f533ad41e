# SPDX-License-Identifier: MIT
"""The report's section "Through time", on a run directory that holds windows.tsv: the
rolling windows' four measures as one chart against their last dates, the window the
rest of the page shows marked; nothing at all without the file, so that the page of a
run without windows is as it always was."""

import dataclasses
import math
import os
import re

from ..pictures.svg import escape
from ..pictures.windows_svg import DOTS_UP_TO, MEASURES, MOST_HOVERS, Chart, \
    figure_text, hovered, shown_name, swatch, windows_svg
from ..run.windows import read_windows

STYLE_PART = "through_time.css"


@dataclasses.dataclass
class Section:
    """The section's parts of the page: its HTML, its line in the contents, and the
    style it adds to the page's; all empty without windows.tsv."""

    html: str = ""
    nav: str = ""
    style: str = ""


def _text(words):
    """WORDS escaped for the page, each ISO date kept whole on one line: a phone's line
    would otherwise break a date at its hyphens."""
    return re.sub(r"\b(\d{4}-\d{2}-\d{2})\b", r'<span class="date">\1</span>',
                  escape(words))


def marked_window(windows, dates):
    """The index of the window of WINDOWS that ends on the page's window's last date
    (DATES, dates.txt's, or None), or None; and the sentence that says which it is."""
    if dates is None:
        return None, ("This run directory has no dates.txt, so the window the rest of "
                      "this page shows is not known: no window is marked.")
    last = dates[-1]
    found = next((k for k, window in enumerate(windows) if window.last_date == last), None)
    if found is None:
        return None, (f"No window of windows.tsv ends on {last}, the last date of the "
                      "window the rest of this page shows: no window is marked.")
    window = windows[found]
    sentence = (f"The upright line marks window {found + 1}, {window.first_date} to "
                f"{window.last_date}, which ends where the window the rest of this page "
                "shows ends")
    if window.first_date != dates[0]:
        # Same last date, another length: said, not taken for the same window.
        sentence += (f"; that window starts on {dates[0]}, so the two are of different "
                     "lengths")
    return found, sentence + "."


def _extremes(windows):
    """The sentence on the highest and lowest mean correlation, or "" without one."""
    finite = [(window.mean_correlation, window.last_date) for window in windows
              if math.isfinite(window.mean_correlation)]
    if len(finite) < 2:
        return ""
    high = max(finite, key=lambda pair: pair[0])
    low = min(finite, key=lambda pair: pair[0])
    return (f" The mean correlation is highest, {figure_text(high[0])}, in the window "
            f"to {high[1]}, and lowest, {figure_text(low[0])}, in the window to {low[1]}.")


def section_html(windows, dates, read_part):
    """The section of WINDOWS (run.windows's), the page's window being that of DATES;
    READ_PART reads the style beside the page's template."""
    marked, marked_sentence = marked_window(windows, dates)
    chart = Chart(windows)
    count = len(windows)
    chosen, every = hovered(count, marked)
    gaps = any(not math.isfinite(getattr(window, column))
               for window in windows for column, _ in MEASURES)
    words = (f"The run's windows.tsv holds {count:,} window{'' if count == 1 else 's'}, "
             f"the last ending on {windows[-1].last_date}; each line joins the windows' "
             "figures at their last dates"
             + (", a dot a window" if count <= DOTS_UP_TO else "")
             + ". All four share one value axis, from "
             f"{chart.low:g} to {chart.high:g}: the mean correlation ρ of the pairs with "
             "a finite one; the market mode λ1 / n, the largest eigenvalue's share; the "
             "normalised tree length, the mean distance d of the tree's links; and the "
             "survival, the share of the tree's links that were in the window before's "
             "tree." + _extremes(windows))
    gap_words = (" A gap is a figure that is nan, or the first window's survival, which "
                 "has no window before it." if gaps else "")
    if every == 1:
        hover = "Hover the chart for a window's dates, figures and central series."
    else:
        hover = (f"Hover the chart for a window's dates, figures and central series: "
                 f"with more than {MOST_HOVERS} windows, those of one window in every "
                 f"{every}, from the first{', and of the marked one' if marked is not None else ''}"
                 f", {len(chosen)} in all.")
    legend = "".join(f"<li>{swatch(number)} {escape(label)}</li>"
                     for number, (_, label) in enumerate(MEASURES))
    central = ""
    if marked is not None:
        window = windows[marked]
        central = (f" Its central series is {window.central_series}, "
                   f"<bdi>{escape(shown_name(window.central_name))}</bdi>.")
    html = ("\n\n<section id=\"through-time\" aria-labelledby=\"through-time-heading\">\n"
            "<h2 id=\"through-time-heading\">Through time</h2>\n"
            f"<p>{_text(words)}{_text(gap_words)}</p>\n"
            "<figure class=\"through-time-figure\">\n"
            f"{windows_svg(windows, marked)}\n"
            f"<figcaption><ul class=\"measures\">{legend}</ul>"
            f"{escape(hover)} <button type=\"button\" class=\"save\" "
            "data-svg=\"windows-map\" data-needs-script hidden>Save as SVG</button>"
            "</figcaption>\n</figure>\n"
            f"<p class=\"marked-note\">{_text(marked_sentence)}{central}</p>\n"
            "</section>")
    return Section(html, "\n<li><a href=\"#through-time\">Through time</a></li>",
                   read_part(STYLE_PART))


def through_time(run, read_part):
    """The section of RUN's windows.tsv, or an empty Section where its directory has
    none; Refusal, as run.windows gives it, for a windows.tsv that is malformed."""
    if not os.path.lexists(os.path.join(run.directory, "windows.tsv")):
        return Section()
    return section_html(read_windows(run.directory), run.dates, read_part)
