# SPDX-License-Identifier: MIT
"""The importer's price cells: the markers of no price, each file's decimal mark, and a
cell's text in the tool's own number form, changed only where its decimal value stays.

A cell keeps its text. Only three changes of notation are made, each keeping the exact
decimal value: a decimal comma becomes a point, thousands separators are dropped where
every group has three digits, and a currency sign is dropped.
"""

import re
import typing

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


class Cell(typing.NamedTuple):
    """A cell that may be a number in some notation, matched once: its sign, its body
    of digits, points and commas, and its exponent (an empty text for none)."""

    sign: str
    body: str
    exponent: str

    def mark_evidence(self):
        """What the cell says of its file's decimal mark: ('.' or ',', True) when only
        that mark can be the decimal one, ('.' or ',', False) for a lone mark before
        three digits, which may also group thousands, or None when it says nothing."""
        digits = self.body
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


def parse_cell(text):
    """The Cell of TEXT, or None where it is no number in any notation: the one match
    of a cell's text, which the decimal mark and the number are both read from."""
    match = _CELL.fullmatch(text)
    if not match or (match.group("before") and match.group("after")):
        return None
    return Cell(match.group("sign"), match.group("body"), match.group("exponent") or "")


def mark_evidence(text):
    """The evidence of TEXT for its file's decimal mark (Cell.mark_evidence), or None."""
    cell = parse_cell(text)
    return None if cell is None else cell.mark_evidence()


def settle_mark(cells, separator):
    """The decimal mark of a file's prices, from its cells (place, text, Cell or None)
    in one pass, or (None, place, text, other) for the first cell whose notation
    contradicts an earlier one's. A comma-separated file's mark is the point; elsewhere
    the cells settle it, a mark that can only be decimal before a lone one, and the
    point where none does."""
    if separator == ",":
        return (".", None, None, None)
    # The first cell of each kind of evidence, and for each mark the first cell that
    # can only have it and the first that may have it.
    first = {True: None, False: None}
    certain_of = {}
    any_of = {}
    for place, text, cell in cells:
        evidence = None if cell is None else cell.mark_evidence()
        if evidence is None:
            continue
        mark, certain = evidence
        if first[certain] is None:
            first[certain] = (mark, place, text)
        any_of.setdefault(mark, (place, text))
        if certain:
            certain_of.setdefault(mark, (place, text))
    for certain, against in ((True, certain_of), (False, any_of)):
        if first[certain] is not None:
            mark = first[certain][0]
            other = against.get("," if mark == "." else ".")
            if other is not None:
                return (None, other[0], other[1], first[certain])
            return (mark, None, None, None)
    return (".", None, None, None)


def tool_text(text, cell, mark):
    """TEXT, whose Cell is CELL (None for no number), as the tool reads a number, given
    its file's decimal MARK: (text, None), or (None, why) when it is no number."""
    if cell is None:
        return None, NO_NUMBER
    if mark == "." and text == cell.sign + cell.body + cell.exponent and \
            "," not in cell.body and cell.body.count(".") <= 1:
        # Already the tool's form: kept as written.
        return text, None
    group = "," if mark == "." else "."
    whole, decimal, fraction = cell.body.partition(mark)
    if group in fraction or mark in fraction:
        return None, NO_NUMBER
    if group in whole:
        groups = whole.split(group)
        if not 1 <= len(groups[0]) <= 3 or any(len(one) != 3 for one in groups[1:]):
            name = "comma" if group == "," else "point"
            return None, (f"is not a number: a {name} grouping thousands must be followed "
                          "by three digits each time")
        whole = "".join(groups)
    # Digits only on either side of the point, and one at least (the body has one, and
    # a first group of none is refused above): a number in the tool's form.
    return cell.sign + whole + ("." + fraction if decimal else "") + cell.exponent, None


def price_problem(text):
    """Why the tool-form number TEXT is no positive, finite price, or None."""
    value = float(text)
    if value == float("inf"):
        return "is too large for a double"
    if value <= 0.0:
        return "is not a positive price; its log return would not be finite"
    return None
