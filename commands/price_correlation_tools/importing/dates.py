# SPDX-License-Identifier: MIT
"""The importer's dates: the forms data sources write a trading day in, read to
YYYY-MM-DD, with the order of an all-digit date's day and month settled for a whole file.

The date as written is the trading day: a time of day, a T, a Z or an offset from UTC
after it changes nothing. Years have four digits; a two-digit year is refused, since
its century is a guess.
"""

import datetime
import re

from ..run.messages import Refusal, quoted

MONTHS = {name: number for number, names in enumerate((
    ("january", "jan"), ("february", "feb"), ("march", "mar"), ("april", "apr"),
    ("may",), ("june", "jun"), ("july", "jul"), ("august", "aug"),
    ("september", "sep", "sept"), ("october", "oct"), ("november", "nov"),
    ("december", "dec")), start=1) for name in names}
ORDERS = ("MDY", "DMY")
# A time of day after a date, maybe with AM or PM: it changes no trading day.
_TIME = r"(?: [0-9]{1,2}:[0-9]{2}(?::[0-9]{2})?(?: ?[AaPp][Mm])?)?"
# Each form: its name, and its pattern with the year, month and day by group name.
FORMS = (
    # ISO, maybe with a time, a T, a Z or an offset from UTC, as data frames write it.
    ("YYYY-MM-DD", re.compile(r"(?P<y>[0-9]{4})-(?P<m>[0-9]{2})-(?P<d>[0-9]{2})"
                              r"(?:[ T][0-9]{2}:[0-9]{2}(?::[0-9]{2}(?:\.[0-9]+)?)?"
                              r"(?: ?(?:Z|[-+][0-9]{2}(?::?[0-9]{2})?))?)?")),
    ("YYYY/MM/DD", re.compile(r"(?P<y>[0-9]{4})(?P<s>[/.])(?P<m>[0-9]{1,2})(?P=s)"
                              r"(?P<d>[0-9]{1,2})" + _TIME)),
    ("Mon D, YYYY", re.compile(r"(?P<m>[A-Za-z]{3,9})\.? (?P<d>[0-9]{1,2}),? "
                               r"(?P<y>[0-9]{2}|[0-9]{4})" + _TIME)),
    ("D-Mon-YYYY", re.compile(r"(?P<d>[0-9]{1,2})(?P<s>[- /])(?P<m>[A-Za-z]{3,9})\.?(?P=s)"
                              r"(?P<y>[0-9]{2}|[0-9]{4})" + _TIME)),
    # Day and month in an order the file or --date-order settles.
    ("digits", re.compile(r"(?P<a>[0-9]{1,2})(?P<s>[/.-])(?P<b>[0-9]{1,2})(?P=s)"
                          r"(?P<y>[0-9]{2}|[0-9]{4})" + _TIME)),
)
SHOWN_FORMS = "2018-03-29, 2018/03/29, Mar 29, 2018, 29-Mar-2018, 03/29/2018 or 29.03.2018"


def date_form(text):
    """The form of a date cell and its pattern's match, or None for no date. A month
    name that is none gives None."""
    for name, pattern in FORMS:
        match = pattern.fullmatch(text)
        if match and ("m" not in match.groupdict() or match.group("m").isdigit()
                      or match.group("m").lower() in MONTHS):
            key = (name, match.groupdict().get("s"))
            return key, match
    return None


def looks_like_date(text):
    """Whether TEXT is written as some date, even one that is refused later (a
    two-digit year, no such day, an unsettled order)."""
    return date_form(text) is not None


def read_dates(cells, order, path):
    """The dates YYYY-MM-DD of one file's date cells (line, text), all written alike.
    ORDER ('MDY', 'DMY' or None) is --date-order; without it the file settles the order
    of all-digit dates. Refusal, naming the line, for the first cell that is no date."""
    forms = []
    first = None
    for line, text in cells:
        found = date_form(text)
        if found is None:
            raise Refusal(f"{path}: line {line}: {quoted(text)} is not a date; dates are "
                          f"written like {SHOWN_FORMS}")
        key, match = found
        if len(match.group("y")) == 2:
            raise Refusal(f"{path}: line {line}: {quoted(text)} has a two-digit year, whose "
                          "century is a guess; save the file with four-digit years")
        if first is None:
            first = (key, line, text)
        elif key != first[0]:
            raise Refusal(f"{path}: line {line}: {quoted(text)} is not written like the date "
                          f"{quoted(first[2])} of line {first[1]}; write every date of the "
                          "file alike")
        forms.append(match)
    digits = first is not None and first[0][0] == "digits"
    if digits and order is None:
        order = _settle_order(cells, forms, path)
    dates = []
    for (line, text), match in zip(cells, forms):
        try:
            dates.append(_calendar_date(match, digits, order))
        except ValueError:
            how = f" in the order {order} of --date-order" if digits and order else ""
            raise Refusal(f"{path}: line {line}: {quoted(text)} is no day of the "
                          f"calendar{how}") from None
    return dates


def _settle_order(cells, forms, path):
    """MDY or DMY for a file of all-digit dates: the first date whose field is above 12
    settles it; Refusal when dates settle it both ways, or none does."""
    settled = None
    for (line, text), match in zip(cells, forms):
        a, b = int(match.group("a")), int(match.group("b"))
        here = "DMY" if a > 12 else "MDY" if b > 12 else None
        if here is None:
            continue
        if settled is None:
            settled = (here, line, text)
        elif here != settled[0]:
            raise Refusal(f"{path}: line {line}: {quoted(text)} is in the order {here}, but "
                          f"{quoted(settled[2])} of line {settled[1]} in the order "
                          f"{settled[0]}; write every date of the file in one order")
    if settled is None:
        line, text = cells[0]
        raise Refusal(f"{path}: line {line}: {quoted(text)} may be month/day or day/month, "
                      "and no date of the file has a field above 12 to settle it; give "
                      "--date-order MDY or --date-order DMY")
    return settled[0]


def read_date(text, order):
    """The date YYYY-MM-DD of TEXT, a date given on the command line (--start, --end)
    in any form a file's dates may take; ORDER is --date-order or None, and without it
    only a field above 12 settles an all-digit date. (date, None), or (None, why)."""
    found = date_form(text)
    if found is None:
        return None, f"is not a date; dates are written like {SHOWN_FORMS}"
    (form, _), match = found
    if len(match.group("y")) == 2:
        return None, "has a two-digit year, whose century is a guess; write four digits"
    if form == "digits":
        a, b = int(match.group("a")), int(match.group("b"))
        if order is None:
            order = "DMY" if a > 12 else "MDY" if b > 12 else None
        if order is None:
            return None, ("may be month/day or day/month; give --date-order MDY or "
                          "--date-order DMY, or write it YYYY-MM-DD")
    try:
        return _calendar_date(match, form == "digits", order), None
    except ValueError:
        return None, "is no day of the calendar"


def _calendar_date(match, digits, order):
    """The date YYYY-MM-DD of a date form's MATCH; an all-digit one (DIGITS) in ORDER,
    'MDY' or 'DMY'. ValueError for a day the calendar does not have."""
    if digits:
        a, b = int(match.group("a")), int(match.group("b"))
        month, day = (a, b) if order == "MDY" else (b, a)
    else:
        month = match.group("m")
        month = int(month) if month.isdigit() else MONTHS[month.lower()]
        day = int(match.group("d"))
    return datetime.date(int(match.group("y")), month, day).isoformat()
