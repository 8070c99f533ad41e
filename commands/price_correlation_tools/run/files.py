# SPDX-License-Identifier: MIT
"""A run directory's files as the commands read them: the two matrices the tool writes
(each cell's text kept beside its value), the series' names and the window's dates.

Series are numbered from 1 in messages; lists and matrices here are indexed from 0. How
many series and dates a run has the files say: cross.txt's lines, which distance.txt
and names.txt must match; a caller that handles only so many may say how many instead.
"""

import dataclasses
import math
import os

from .messages import Refusal, quoted
from .text import check_names, is_iso_date, is_matrix_cell

# The tool's own input, pricesperday.txt, is 253 days of 20 prices: so many series its
# matrices have, and so many dates its window.
TOOL_SERIES = 20
TOOL_DAYS = 253
# The fewest series a run can have: one correlation needs two.
FEWEST_SERIES = 2
# The returns each correlation stands on when a run has no dates.txt to count them.
RETURNS_WITHOUT_DATES = TOOL_DAYS - 1


@dataclasses.dataclass
class Matrix:
    """A square matrix file: each cell's text as written, and its value."""

    path: str
    texts: list
    values: list

    def finite(self, i, j):
        """Whether cell [i][j] is a finite number: the one test of it for every command."""
        return math.isfinite(self.values[i][j])


@dataclasses.dataclass
class Run:
    """What the commands read of a run directory: both matrices, the names and the file
    they came from (the series numbers and None when no names are known), and the
    window's dates (None without dates.txt)."""

    directory: str
    cross: Matrix
    distance: Matrix
    names: list
    names_path: str
    dates: list

    @property
    def named(self):
        return self.names_path is not None

    @property
    def count(self):
        """How many series the run has."""
        return len(self.names)

    @property
    def returns(self):
        """How many returns each correlation stands on: one fewer than the window's
        dates, or RETURNS_WITHOUT_DATES without dates.txt."""
        return len(self.dates) - 1 if self.dates else RETURNS_WITHOUT_DATES


def read_bytes(path):
    """The bytes of the file at PATH; Refusal when it cannot be read."""
    try:
        with open(path, "rb") as file:
            return file.read()
    except OSError as error:
        raise Refusal(f"{path}: cannot be read: {error.strerror}") from None


def text_lines(path):
    """The lines of a UTF-8 text file, without their line ends (LF or CR LF)."""
    lines = read_bytes(path).split(b"\n")
    if lines[-1] == b"":
        lines.pop()
    result = []
    for number, line in enumerate(lines, start=1):
        if line.endswith(b"\r"):
            line = line[:-1]
        try:
            result.append(line.decode("utf-8"))
        except UnicodeDecodeError:
            raise Refusal(f"{path}: line {number} is not UTF-8 text") from None
    return result


def read_matrix(path, series=None):
    """The SERIES x SERIES matrix of PATH as the tool writes one: SERIES lines of SERIES
    values, each followed by a tab; SERIES is the file's line count when None, at least
    FEWEST_SERIES. Refusal for any other shape, or a cell that is no number."""
    lines = text_lines(path)
    if series is None:
        if len(lines) < FEWEST_SERIES:
            raise Refusal(f"{path}: holds {_lines(len(lines))}; a run has at least "
                          f"{FEWEST_SERIES} series, one a line")
        series = len(lines)
    if len(lines) > series:
        raise Refusal(f"{path}: holds more than {series} lines")
    texts, values = [], []
    for number, line in enumerate(lines, start=1):
        fields = line.split("\t")
        if len(fields) != series + 1 or fields[series] != "":
            raise Refusal(f"{path}: line {number} is not {series} values "
                          "each followed by a tab")
        for column, text in enumerate(fields[:series], start=1):
            if not is_matrix_cell(text):
                raise Refusal(f"{path}: line {number}, value {column}: "
                              f"{quoted(text)} is not a number")
        texts.append(fields[:series])
        values.append([float(text) for text in fields[:series]])
    if len(values) != series:
        raise Refusal(f"{path}: holds {len(values)} lines; {series} are needed")
    return Matrix(path, texts, values)


def _lines(count):
    return f"{count} line" + ("" if count == 1 else "s")


def same_value(a, b):
    return a == b or (math.isnan(a) and math.isnan(b))


def check_symmetric(matrix, what):
    """Refusal unless cell [i][j] and [j][i] hold the same value: the tool mirrors every
    cell, so a matrix that is not symmetric was not written by it, and which of the two
    cells to trust is unknown."""
    count = len(matrix.values)
    for i in range(count):
        for j in range(i + 1, count):
            if not same_value(matrix.values[i][j], matrix.values[j][i]):
                raise Refusal(f"{matrix.path}: line {i + 1}, value {j + 1} differs from "
                              f"line {j + 1}, value {i + 1}; {what} are symmetric")


def read_names(path, series):
    """The SERIES names of a names file, one a line, series 1 first."""
    lines = text_lines(path)
    shape = f"each of the {series} lines names a series"
    for number, line in enumerate(lines, start=1):
        if number > series:
            raise Refusal(f"{path}: line {number} is one too many; {shape}")
        if line.strip() == "":
            raise Refusal(f"{path}: line {number} is empty; {shape}")
    if len(lines) < series:
        raise Refusal(f"{path}: line {len(lines) + 1} is missing; {shape}")
    check_names(lines, lambda index: f"{path}: line {index + 1}")
    return lines


def read_dates(path, days=None):
    """The window's DAYS dates of a dates file, YYYY-MM-DD one a line, increasing; as
    many as it holds, at least 2, when DAYS is None."""
    lines = text_lines(path)
    shape = (f"{days} dates YYYY-MM-DD, one a line, increasing" if days is not None
             else "the window's dates YYYY-MM-DD, one a line, increasing, at least 2")
    for number, line in enumerate(lines, start=1):
        if days is not None and number > days:
            raise Refusal(f"{path}: line {number} is one too many; it holds {shape}")
        if not is_iso_date(line):
            raise Refusal(f"{path}: line {number}: {quoted(line)} is not a date; "
                          f"it holds {shape}")
        if number > 1 and line <= lines[number - 2]:
            raise Refusal(f"{path}: line {number}: {line} does not come after "
                          f"{lines[number - 2]}; it holds {shape}")
    if len(lines) < (days if days is not None else 2):
        raise Refusal(f"{path}: holds {_lines(len(lines))}; it holds {shape}")
    return lines


def check_run_made(directory):
    """Refusal, saying the step to take, where DIRECTORY holds no cross.txt: a wrong
    directory, or a run of price_correlation not made yet."""
    cross = os.path.join(directory, "cross.txt")
    if os.path.lexists(cross):
        return
    if not os.path.isdir(directory):
        raise Refusal(f"{directory}: is not a directory; give the run directory, "
                      "where price_correlation wrote cross.txt and distance.txt")
    if os.path.lexists(os.path.join(directory, "pricesperday.txt")):
        step = "run price_correlation in that directory first"
    else:
        step = ("import prices into it with price_correlation_import, then run "
                "price_correlation in it")
    raise Refusal(f"{cross}: no such file: {directory} holds no run of "
                  f"price_correlation yet; {step}")


def check_run_succeeded(matrix, what):
    """Refusal for a matrix with no finite cell off its diagonal: what a failed run of
    the tool leaves, and no result to show."""
    count = len(matrix.values)
    off_diagonal = [matrix.values[i][j] for i in range(count) for j in range(count)
                    if i != j]
    if not any(math.isfinite(value) for value in off_diagonal):
        kind = "nan" if all(math.isnan(value) for value in off_diagonal) else "not finite"
        raise Refusal(f"{matrix.path}: every {what} off the diagonal is {kind}; the "
                      "run of price_correlation that wrote it probably failed: run it "
                      "again and read its message")


def read_run(directory, series=None, days=None, names_path=None, names_beside=True):
    """The run of SERIES series over DAYS dates in DIRECTORY (as many as cross.txt's
    lines and dates.txt's dates when None): cross.txt and
    distance.txt, both symmetric and with some finite cell off the diagonal; the names
    of names_path, else (unless names_beside is false) of DIRECTORY/names.txt where there
    is one, else the numbers 1 to SERIES; and DIRECTORY/dates.txt where there is one.
    Refusal, saying the step to take, for a run not made or one that failed."""
    check_run_made(directory)
    cross = read_matrix(os.path.join(directory, "cross.txt"), series)
    check_symmetric(cross, "correlations")
    series = len(cross.values)
    distance = read_matrix(os.path.join(directory, "distance.txt"), series)
    check_symmetric(distance, "distances")
    check_run_succeeded(cross, "correlation")
    check_run_succeeded(distance, "distance")
    if names_path is None and names_beside and \
            os.path.lexists(os.path.join(directory, "names.txt")):
        names_path = os.path.join(directory, "names.txt")
    if names_path is None:
        names = [str(number) for number in range(1, series + 1)]
    else:
        if not os.path.lexists(names_path):
            raise Refusal(f"{names_path}: no such file; price_correlation_import writes "
                          "names.txt beside the prices it imports")
        names = read_names(names_path, series)
    dates_path = os.path.join(directory, "dates.txt")
    dates = read_dates(dates_path, days) if os.path.lexists(dates_path) else None
    return Run(directory, cross, distance, names, names_path, dates)
