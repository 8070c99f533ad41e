# SPDX-License-Identifier: MIT
"""A run directory's files as the commands read and write them: the two matrices the
tool writes (each cell's text kept beside its value), the series' names, the window's
dates, and outputs that are replaced together or not at all.

Series are numbered 1 to 20 in messages; lists and matrices here are indexed from 0.
"""

import datetime
import math
import os
import re
import tempfile
import unicodedata

from .cli import Refusal, quoted

SERIES = 20
DAYS = 253
# A decimal number as the tool reads and writes one: a sign, digits with an optional
# point and fraction digits, an optional exponent; no grouping, currency or space. The
# tool also writes nan, inf and -inf.
NUMBER = re.compile(r"[-+]?([0-9]+\.?[0-9]*|\.[0-9]+)([eE][-+]?[0-9]+)?")
NOT_FINITE = re.compile(r"-?inf|nan")
NAMES_SHAPE = f"each of the {SERIES} lines names a series"


class Matrix:
    """A 20 x 20 matrix file: each cell's text as written, and its value."""

    def __init__(self, path, texts, values):
        self.path = path
        self.texts = texts
        self.values = values


class Run:
    """What the commands read of a run directory: both matrices, the names and the file
    they came from (the series numbers and None when no names are known), and the
    window's dates (None without dates.txt)."""

    def __init__(self, directory, cross, distance, names, names_path, dates):
        self.directory = directory
        self.cross = cross
        self.distance = distance
        self.names = names
        self.names_path = names_path
        self.dates = dates

    @property
    def named(self):
        return self.names_path is not None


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


def read_matrix(path):
    """The 20 x 20 matrix of PATH as the tool writes one: 20 lines of 20 values, each
    followed by a tab. Refusal for any other shape, or a cell that is no number."""
    lines = text_lines(path)
    if len(lines) > SERIES:
        raise Refusal(f"{path}: holds more than {SERIES} lines")
    texts, values = [], []
    for number, line in enumerate(lines, start=1):
        fields = line.split("\t")
        if len(fields) != SERIES + 1 or fields[SERIES] != "":
            raise Refusal(f"{path}: line {number} is not {SERIES} values "
                          "each followed by a tab")
        for column, text in enumerate(fields[:SERIES], start=1):
            if not (NUMBER.fullmatch(text) or NOT_FINITE.fullmatch(text)):
                raise Refusal(f"{path}: line {number}, value {column}: "
                              f"{quoted(text)} is not a number")
        texts.append(fields[:SERIES])
        values.append([float(text) for text in fields[:SERIES]])
    if len(values) != SERIES:
        raise Refusal(f"{path}: holds {len(values)} lines; {SERIES} are needed")
    return Matrix(path, texts, values)


def same_value(a, b):
    return a == b or (math.isnan(a) and math.isnan(b))


def check_symmetric(matrix, what):
    """Refusal unless cell [i][j] and [j][i] hold the same value: the tool mirrors every
    cell, so a matrix that is not symmetric was not written by it, and which of the two
    cells to trust is unknown."""
    for i in range(SERIES):
        for j in range(i + 1, SERIES):
            if not same_value(matrix.values[i][j], matrix.values[j][i]):
                raise Refusal(f"{matrix.path}: line {i + 1}, value {j + 1} differs from "
                              f"line {j + 1}, value {i + 1}; {what} are symmetric")


def name_problem(name):
    """Why NAME cannot name a series, or None. A name is one line of visible text in
    the TSV files and every picture: no control character, not empty, not only white
    space, and text (a file name that is not UTF-8 is not)."""
    if name.strip() == "":
        return "is empty or only white space"
    for character in name:
        if 0xDC80 <= ord(character) <= 0xDCFF:
            return "is not UTF-8 text"
        if unicodedata.category(character) in ("Cc", "Zl", "Zp"):
            return f"holds the control character U+{ord(character):04X}"
    return None


def check_name(name, place):
    """Refusal, naming PLACE, where NAME cannot name a series."""
    problem = name_problem(name)
    if problem:
        raise Refusal(f"{place}: the name {quoted(name)} {problem}; a series name is one "
                      "line of visible text")


def check_names(names, place):
    """Refusal for the first name that cannot name a series, or that repeats an earlier
    one; place(k) says where name k (from 0) came from."""
    first = {}
    for index, name in enumerate(names):
        check_name(name, place(index))
        if name in first:
            raise Refusal(f"{place(index)}: the name {quoted(name)} is also that of "
                          f"{place(first[name])}; each series needs a name of its own")
        first[name] = index


def read_names(path):
    """The 20 names of a names file, one a line, series 1 first."""
    lines = text_lines(path)
    for number, line in enumerate(lines, start=1):
        if number > SERIES:
            raise Refusal(f"{path}: line {number} is one too many; {NAMES_SHAPE}")
        if line.strip() == "":
            raise Refusal(f"{path}: line {number} is empty; {NAMES_SHAPE}")
    if len(lines) < SERIES:
        raise Refusal(f"{path}: line {len(lines) + 1} is missing; {NAMES_SHAPE}")
    check_names(lines, lambda index: f"{path}: line {index + 1}")
    return lines


def is_iso_date(text):
    """Whether TEXT is a calendar date written YYYY-MM-DD."""
    if not re.fullmatch(r"[0-9]{4}-[0-9]{2}-[0-9]{2}", text):
        return False
    try:
        datetime.date.fromisoformat(text)
    except ValueError:
        return False
    return True


def read_dates(path):
    """The window's 253 dates of a dates file, YYYY-MM-DD one a line, increasing."""
    lines = text_lines(path)
    shape = f"{DAYS} dates YYYY-MM-DD, one a line, increasing"
    for number, line in enumerate(lines, start=1):
        if number > DAYS:
            raise Refusal(f"{path}: line {number} is one too many; it holds {shape}")
        if not is_iso_date(line):
            raise Refusal(f"{path}: line {number}: {quoted(line)} is not a date; "
                          f"it holds {shape}")
        if number > 1 and line <= lines[number - 2]:
            raise Refusal(f"{path}: line {number}: {line} does not come after "
                          f"{lines[number - 2]}; it holds {shape}")
    if len(lines) < DAYS:
        raise Refusal(f"{path}: holds {len(lines)} lines; it holds {shape}")
    return lines


def read_run(directory, names_path=None, names_beside=True):
    """The run in DIRECTORY: cross.txt and distance.txt, both symmetric; the names of
    names_path, else (unless names_beside is false) of DIRECTORY/names.txt where there
    is one, else the numbers 1 to 20; and DIRECTORY/dates.txt where there is one."""
    cross = read_matrix(os.path.join(directory, "cross.txt"))
    check_symmetric(cross, "correlations")
    distance = read_matrix(os.path.join(directory, "distance.txt"))
    check_symmetric(distance, "distances")
    if names_path is None and names_beside and \
            os.path.lexists(os.path.join(directory, "names.txt")):
        names_path = os.path.join(directory, "names.txt")
    if names_path is None:
        names = [str(series) for series in range(1, SERIES + 1)]
    else:
        names = read_names(names_path)
    dates_path = os.path.join(directory, "dates.txt")
    dates = read_dates(dates_path) if os.path.lexists(dates_path) else None
    return Run(directory, cross, distance, names, names_path, dates)


def _remove_quietly(path):
    try:
        os.remove(path)
    except OSError:
        pass


def _keep_aside(directory, name):
    """A second name for the file NAME of DIRECTORY, under which it survives its
    replacement: a hard link, so that the file never goes missing in between, or where
    the file system has none, the file itself renamed."""
    target = os.path.join(directory, name)
    handle, aside = tempfile.mkstemp(prefix=f".{name}.earlier.", dir=directory)
    os.close(handle)
    try:
        os.remove(aside)
        try:
            os.link(target, aside, follow_symlinks=False)
        except OSError:
            os.replace(target, aside)
    except BaseException:
        _remove_quietly(aside)
        raise
    return aside


def _put_back(aside, target):
    """The earlier file under its own name again. A rename between two links of one
    file does nothing, so the second name is then removed."""
    os.replace(aside, target)
    _remove_quietly(aside)


def write_together(directory, contents, announce=None):
    """Writes each {name: text} of contents into DIRECTORY, all of them or none; a text
    is a str, written as UTF-8, or bytes (a picture), written as they are.

    Each is written under a temporary name beside its place, then renamed into place;
    an earlier file is kept aside until every rename is done and announce() (the
    success line) has been said, and is put back if anything fails. Refusal for the
    first failure, with every output as it was and no temporary file left behind.
    """
    if not os.path.isdir(directory):
        raise Refusal(f"{directory}: no such directory")
    encoded = {}
    for name, text in contents.items():
        try:
            encoded[name] = text if isinstance(text, bytes) else text.encode("utf-8")
        except UnicodeEncodeError:
            raise Refusal(f"{os.path.join(directory, name)}: its text is not UTF-8") from None
    for name in contents:
        target = os.path.join(directory, name)
        if os.path.isdir(target) and not os.path.islink(target):
            raise Refusal(f"{target}: is a directory; it cannot be replaced by a file")
    mask = os.umask(0)
    os.umask(mask)
    written, kept, placed = {}, {}, []
    current = None
    try:
        for name, data in encoded.items():
            current = os.path.join(directory, name)
            handle, temporary = tempfile.mkstemp(prefix=f".{name}.", dir=directory)
            written[name] = temporary
            # Made as an editor or the tool would make the file, not private to its owner.
            os.fchmod(handle, 0o666 & ~mask)
            with os.fdopen(handle, "wb") as file:
                file.write(data)
                file.flush()
                os.fsync(file.fileno())
        for name in encoded:
            current = os.path.join(directory, name)
            if os.path.lexists(current):
                kept[name] = _keep_aside(directory, name)
            os.replace(written[name], current)
            del written[name]
            placed.append(name)
        current = None
        if announce is not None:
            announce()
    except BaseException as failure:
        for name in reversed(placed):
            target = os.path.join(directory, name)
            if name in kept:
                _put_back(kept.pop(name), target)
            else:
                _remove_quietly(target)
        for name, aside in kept.items():
            # Kept aside, but its new file never came.
            _put_back(aside, os.path.join(directory, name))
        kept = {}
        for temporary in written.values():
            _remove_quietly(temporary)
        if isinstance(failure, OSError) and current is not None:
            raise Refusal(f"{current}: cannot be written: {failure.strerror}") from None
        raise
    for aside in kept.values():
        _remove_quietly(aside)
