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
import stat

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


# The most bytes a run's files hold, from their formats, generously, so that a file that
# goes on (a link to /dev/zero, a runaway copy) is refused before it fills the memory.
# Far more series than a run has: a matrix cell the tool writes is at most 13 characters
# (-1.23457e-308) and its tab; a series name at most some kilobytes; a window at most
# a century of days, each date one line. A line may end in CR LF.
MOST_SERIES = 2000
CELL_BYTES = 16
NAME_BYTES = 4096
MOST_DAYS = 40000
DATE_LINE_BYTES = 12
PRICES = 10_000_000
PRICE_BYTES = 24
# The importer reads no CSV file of prices larger than this.
CSV_BYTES = 1 << 30
# The most bytes of each kind of a run's file: a matrix (cross.txt, distance.txt and
# ultrametric.txt) of MOST_SERIES lines; the names (names.txt or --names), one a line;
# the dates (dates.txt), one a line; the prices (pricesperday.txt): PRICES of them
# (2000 series over twenty years of trading days, 500 over eighty), each at most 23
# characters and its tab; and the windows (windows.tsv), at most one a day, each two
# dates, six figures and a series' name.
RUN_FILE_BYTES = {
    "matrix": MOST_SERIES * (MOST_SERIES * CELL_BYTES + 2),
    "names": MOST_SERIES * (NAME_BYTES + 2),
    "dates": MOST_DAYS * DATE_LINE_BYTES,
    "prices": PRICES * PRICE_BYTES,
    "windows": MOST_DAYS * (2 * DATE_LINE_BYTES + 6 * CELL_BYTES + NAME_BYTES + 2),
}
# Bytes read at a time, so that a file is never read far past its bound.
_CHUNK_BYTES = 1 << 20


def read_bytes(path, most, larger):
    """The bytes of the file at PATH, at most MOST of them; Refusal when it cannot be
    read, or, saying LARGER after its path, when it holds more."""
    data = bytearray()
    try:
        with open(path, "rb", buffering=0) as file:
            status = os.fstat(file.fileno())
            if stat.S_ISREG(status.st_mode) and status.st_size > most:
                raise Refusal(f"{path}: {larger}")
            # Read as it comes, not by the size said, which a device or a pipe lacks.
            while len(data) <= most:
                chunk = file.read(min(_CHUNK_BYTES, most + 1 - len(data)))
                if not chunk:
                    break
                data += chunk
    except OSError as error:
        raise Refusal(f"{path}: cannot be read: {error.strerror}") from None
    if len(data) > most:
        raise Refusal(f"{path}: {larger}")
    return bytes(data)


def read_run_file(path, kind):
    """The bytes of PATH, a run's file of KIND, a key of RUN_FILE_BYTES;
    Refusal when it cannot be read or is larger than such a file can be."""
    return read_bytes(path, RUN_FILE_BYTES[kind], "is larger than a run's file can be")


def text_lines(path, kind):
    """The lines of a UTF-8 text file, a run's file of KIND (a key of
    RUN_FILE_BYTES), without their line ends (LF or CR LF)."""
    lines = read_run_file(path, kind).split(b"\n")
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
    lines = text_lines(path, "matrix")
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


# A correlation lies in [-1, 1] and its distance sqrt(2 (1 - rho)) in [0, 2]. The tool
# rounds both to 6 significant digits, which takes a value computed a hair past an end
# to the end itself, never further.
CORRELATIONS = (-1, 1)
DISTANCES = (0, 2)


def _check_range(matrix, lowest, highest, what):
    """Refusal for a finite value of MATRIX outside [lowest, highest], which no run of
    the tool writes and whose sums could overflow; WHAT names such a value. A value
    that is not finite is the tool's own mark of a series whose price never moved."""
    for i, row in enumerate(matrix.values):
        for j, value in enumerate(row):
            if math.isfinite(value) and not lowest <= value <= highest:
                raise Refusal(f"{matrix.path}: line {i + 1}, value {j + 1}: "
                              f"{quoted(matrix.texts[i][j])} is {what}")


def check_correlations(matrix):
    """Refusal for a finite value of MATRIX that is no correlation."""
    _check_range(matrix, *CORRELATIONS, "no correlation, which lies between -1 and 1")


def check_distances(matrix):
    """Refusal for a finite value of MATRIX that is no distance of a correlation."""
    _check_range(matrix, *DISTANCES, "no distance of a correlation, which lies between "
                 "0 and 2")


def read_names(path, series):
    """The SERIES names of a names file, one a line, series 1 first."""
    lines = text_lines(path, "names")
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
    lines = text_lines(path, "dates")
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
    distance.txt, both symmetric, their finite values correlations and distances, and
    some finite cell off the diagonal; the names of names_path, else (unless
    names_beside is false) of DIRECTORY/names.txt where there is one, else the numbers 1
    to SERIES; and DIRECTORY/dates.txt where there is one. Refusal, saying the step to
    take, for a run not made or one that failed."""
    check_run_made(directory)
    cross = read_matrix(os.path.join(directory, "cross.txt"), series)
    check_symmetric(cross, "correlations")
    check_correlations(cross)
    series = len(cross.values)
    distance = read_matrix(os.path.join(directory, "distance.txt"), series)
    check_symmetric(distance, "distances")
    check_distances(distance)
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
