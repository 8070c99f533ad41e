# SPDX-License-Identifier: MIT
"""windows.tsv, the measures of a run's rolling windows as price_correlation_windows
writes them: a header line, then one tab-separated line per window, oldest first, its
numbers as '%.6g' writes them and nan where a figure is not finite."""

import dataclasses
import math
import os
import re

from .files import text_lines
from .messages import Refusal, quoted
from .text import is_iso_date, is_matrix_cell

COLUMNS = ("first_date", "last_date", "mean_correlation", "finite_pairs", "market_mode",
           "tree_length", "survival", "central_series", "central_name")
# The measures drawn, each a float (nan where not finite; survival nan for a window
# with no window before it).
MEASURES = ("mean_correlation", "market_mode", "tree_length", "survival")


@dataclasses.dataclass
class Window:
    """One window's line: its dates, its measures, and its central series."""

    first_date: str
    last_date: str
    mean_correlation: float
    finite_pairs: int
    market_mode: float
    tree_length: float
    survival: float
    central_series: int
    central_name: str


def _number(path, number, column, text):
    if text == "nan" or (is_matrix_cell(text) and text not in ("inf", "-inf")):
        return float(text)
    raise Refusal(f"{path}: line {number}, {column}: {quoted(text)} is not a number "
                  "or nan")


def _count(path, number, column, text, least):
    if re.fullmatch(r"[0-9]+", text) and int(text) >= least:
        return int(text)
    raise Refusal(f"{path}: line {number}, {column}: {quoted(text)} is not a whole "
                  f"number of {least} or more")


def _window(path, number, fields):
    """The Window of line NUMBER's FIELDS."""
    for column in ("first_date", "last_date"):
        text = fields[COLUMNS.index(column)]
        if not is_iso_date(text):
            raise Refusal(f"{path}: line {number}, {column}: {quoted(text)} is not a "
                          "date YYYY-MM-DD")
    first, last = fields[0], fields[1]
    if last <= first:
        raise Refusal(f"{path}: line {number}: last_date {last} does not come after "
                      f"first_date {first}")
    survival = fields[COLUMNS.index("survival")]
    if survival == "" and number != 2:
        raise Refusal(f"{path}: line {number}, survival: is empty; only the first "
                      "window may have none")
    return Window(first, last,
                  _number(path, number, "mean_correlation", fields[2]),
                  _count(path, number, "finite_pairs", fields[3], 0),
                  _number(path, number, "market_mode", fields[4]),
                  _number(path, number, "tree_length", fields[5]),
                  math.nan if survival == "" else
                  _number(path, number, "survival", survival),
                  _count(path, number, "central_series", fields[7], 1), fields[8])


def read_windows(directory):
    """The windows of DIRECTORY/windows.tsv, oldest first, at least one, their last
    dates increasing; Refusal, saying the step to take, where there is no such file,
    and for a line that is not as the engine writes it."""
    path = os.path.join(directory, "windows.tsv")
    if not os.path.lexists(path):
        raise Refusal(f"{path}: no such file; price_correlation_windows --step S writes "
                      "it in the run directory")
    lines = text_lines(path, "windows")
    if not lines or lines[0] != "\t".join(COLUMNS):
        raise Refusal(f"{path}: line 1 is not windows.tsv's header, its "
                      f"{len(COLUMNS)} column names {', '.join(COLUMNS)}, tab-separated")
    if len(lines) < 2:
        raise Refusal(f"{path}: holds no window, only its header")
    windows = []
    for number, line in enumerate(lines[1:], start=2):
        fields = line.split("\t")
        if len(fields) != len(COLUMNS):
            raise Refusal(f"{path}: line {number} holds {len(fields)} fields; "
                          f"{len(COLUMNS)} are needed, tab-separated")
        window = _window(path, number, fields)
        if windows and window.last_date <= windows[-1].last_date:
            raise Refusal(f"{path}: line {number}: last_date {window.last_date} does not "
                          f"come after {windows[-1].last_date}, the line before's")
        windows.append(window)
    return windows
