# SPDX-License-Identifier: MIT
"""The text rules every command shares: the tool's decimal number, a YYYY-MM-DD date
and a usable series name, each with its one refusal."""

import datetime
import re
import unicodedata

from .messages import Refusal, quoted

# A decimal number as the tool reads and writes one: a sign, digits with an optional
# point and fraction digits, an optional exponent; no grouping, currency or space. The
# tool also writes nan, inf and -inf.
NUMBER = re.compile(r"[-+]?([0-9]+\.?[0-9]*|\.[0-9]+)([eE][-+]?[0-9]+)?")
NOT_FINITE = re.compile(r"-?inf|nan")


def is_matrix_cell(text):
    """Whether TEXT is a value the tool writes in a matrix: a number, nan, inf or -inf."""
    return bool(NUMBER.fullmatch(text) or NOT_FINITE.fullmatch(text))


def is_iso_date(text):
    """Whether TEXT is a calendar date written YYYY-MM-DD."""
    if not re.fullmatch(r"[0-9]{4}-[0-9]{2}-[0-9]{2}", text):
        return False
    try:
        datetime.date.fromisoformat(text)
    except ValueError:
        return False
    return True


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
