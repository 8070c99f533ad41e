# SPDX-License-Identifier: MIT
"""The importer's price cells: the markers of no price, each file's decimal mark, and a
cell's text in the tool's own number form, changed only where its decimal value stays.

A cell keeps its text. Only three changes of notation are made, each keeping the exact
decimal value: a decimal comma becomes a point, thousands separators are dropped where
every group has three digits, and a currency sign is dropped.
"""

import re

from .run_files import NUMBER

NO_NUMBER = "is not a number; write a price, or a marker of no price such as NA"

# Cells that hold no price: what spreadsheets, data frames, R, economic-data downloads
# and terminal exports write. The manual page lists the same.
MISSING = frozenset(("", "null", "NaN", "N/A", "-", ".", "NA", "#N/A", "#N/A N/A"))
# Signs of money that may stand before a price or after it (maybe after a space).
CURRENCY = "$€£¥"
# A cell that may be a number in some notation: a sign, a currency sign before or after,
# digits with points and commas, an exponent.
_CELL = re.compile(r"(?P<sign>[-+]?)(?P<before>[" + CURRENCY + r"]?)(?P<body>[0-9.,]*[0-9][0-9.,]*)"
                   r"(?P<exponent>[eE][-+]?[0-9]+)?"
                   r"(?:[ \u00a0\u202f]?(?P<after>[" + CURRENCY + r"]))?")


def _digits(text):
    """The digits, points and commas of a cell that may be a number, else None."""
    match = _CELL.fullmatch(text)
    if not match or (match.group("before") and match.group("after")):
        return None
    return match.group("body")


def mark_evidence(text):
    """What the cell says of its file's decimal mark: ('.' or ',', True) when only that
    mark can be the decimal one, ('.' or ',', False) for a lone mark before three
    digits, which may also group thousands, or None when it says nothing."""
    digits = _digits(text)
    if digits is None:
        return None
    points, commas = digits.count("."), digits.count(",")
    if points and commas:
        # Both: the last one is the decimal mark.
        return ("." if digits.rfind(".") > digits.rfind(",") else ",", True)
    if not points and not commas:
        return None
    mark = "." if points else ","
    if points + commas > 1:
        # A mark that repeats groups thousands: the decimal mark is the other one.
        return ("," if mark == "." else ".", True)
    before, after = digits.split(mark)
    if len(after) == 3 and 1 <= len(before) <= 3 and not before.startswith("0"):
        return (mark, False)
    return (mark, True)


def settle_mark(cells, separator):
    """The decimal mark of a file's prices, from its cells (place, text), or
    (None, place, text, other) for the first cell whose notation contradicts an earlier
    one's. A comma-separated file's mark is the point; elsewhere the cells settle it, a
    mark that can only be decimal before a lone one, and the point where none does."""
    if separator == ",":
        return (".", None, None, None)
    first = {True: None, False: None}
    for place, text in cells:
        evidence = mark_evidence(text)
        if evidence is None:
            continue
        mark, certain = evidence
        if first[certain] is None:
            first[certain] = (mark, place, text)
    for certain in (True, False):
        if first[certain] is not None:
            mark = first[certain][0]
            for place, text in cells:
                evidence = mark_evidence(text)
                if evidence is not None and evidence[0] != mark and \
                        (evidence[1] or not certain):
                    return (None, place, text, first[certain])
            return (mark, None, None, None)
    return (".", None, None, None)


def tool_text(text, mark):
    """TEXT as the tool reads a number, given its file's decimal MARK: (text, None), or
    (None, why) when it is no number."""
    if mark == "." and NUMBER.fullmatch(text):
        return text, None
    body = _digits(text)
    if body is None:
        return None, NO_NUMBER
    match = _CELL.fullmatch(text)
    group = "," if mark == "." else "."
    whole, decimal, fraction = body.partition(mark)
    if group in fraction or mark in fraction:
        return None, NO_NUMBER
    if group in whole:
        groups = whole.split(group)
        if not 1 <= len(groups[0]) <= 3 or any(len(one) != 3 for one in groups[1:]):
            name = "comma" if group == "," else "point"
            return None, (f"is not a number: a {name} grouping thousands must be followed "
                          "by three digits each time")
        whole = "".join(groups)
    result = (match.group("sign") + whole + ("." + fraction if decimal else "")
              + (match.group("exponent") or ""))
    if not NUMBER.fullmatch(result):
        return None, NO_NUMBER
    return result, None


def price_problem(text):
    """Why the tool-form number TEXT is no positive, finite price, or None."""
    value = float(text)
    if value == float("inf"):
        return "is too large for a double"
    if value <= 0.0:
        return "is not a positive price; its log return would not be finite"
    return None
