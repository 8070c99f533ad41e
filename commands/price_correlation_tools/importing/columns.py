# SPDX-License-Identifier: MIT
"""The importer's words for a file's columns and what is read from them: the names of
price fields, a column name's key, a file and its series, the choice of a series' price
column, and the order of a file's dates."""

import dataclasses
import re

from ..run.messages import Refusal, listed, quoted

# Column names by their key: case, spaces, dots and underscores do not count.
CLOSE = frozenset(("close", "close/last", "price", "last"))
ADJUSTED = frozenset(("adjclose", "adjustedclose", "adjusted"))
FIELDS = CLOSE | ADJUSTED | frozenset((
    "open", "high", "low", "volume", "vol", "adjopen", "adjhigh", "adjlow", "adjvolume"))
# Further columns of a price history, never a series of their own.
MORE_FIELDS = frozenset(("dividends", "stocksplits", "capitalgains", "dividendamount",
                         "splitcoefficient", "change%", "change", "adjustedopen",
                         "adjustedhigh", "adjustedlow", "adjustedvolume"))
# The one column beside the date of a file that is one series named by its file's name.
GENERIC = CLOSE | ADJUSTED | frozenset(("value",))
TICKERS = frozenset(("ticker", "symbol"))
# R's columns of one ticker's history, as quantmod writes them: AAPL.Close.
R_FIELD = re.compile(r"(.+)\.(open|high|low|close|volume|adjusted)", re.IGNORECASE)


def key(name):
    """A column name as it is recognised: without case, spaces, dots and underscores."""
    return re.sub(r"[\s._]", "", name).casefold()


@dataclasses.dataclass(eq=False)
class Series:
    """One series of one file: its name, the file, the column of its prices (from 0),
    where its name comes from, the column name its prices come from (None for a table
    of series, where the column is the series), and its cells (line, date, text) that
    are not marked missing; its dates and prices are filled once the prices are
    checked."""

    name: str
    source: "Source"
    column: int
    name_place: str
    label: str = None
    cells: list = dataclasses.field(default_factory=list)
    dates: set = dataclasses.field(default_factory=set)
    prices: dict = dataclasses.field(default_factory=dict)

    def place(self, line):
        return f"{self.source.path}: line {line}, column {self.column + 1} ({self.name})"


@dataclasses.dataclass(eq=False)
class Source:
    """One CSV file: its path, separator, layout in words, its series, whether --field
    chooses among its columns, and its last record (line, cells) where that was a
    summary of the prices, skipped."""

    path: str
    separator: str
    layout: str = None
    series: list = dataclasses.field(default_factory=list)
    takes_field: bool = False
    summary: tuple = None


def names(cells):
    """Column names in a message, quoted, at most ten."""
    return listed(quoted(cell) for cell in cells)


def check_order(entries, path, what=""):
    """Refusal unless the dates of entries (line, date) all increase or all decrease."""
    if len(entries) < 2:
        return
    rising = entries[1][1] > entries[0][1]
    for (before, earlier), (line, date) in zip(entries, entries[1:]):
        if date == earlier:
            raise Refusal(f"{path}: line {line}: {date} repeats the date of line {before}"
                          f"{what}; remove the repeated line")
        if (date > earlier) != rising:
            way, above = ("comes before", "increase") if rising else ("comes after", "decrease")
            raise Refusal(f"{path}: line {line}: {date} {way} the date {earlier} of line "
                          f"{before}{what}, but the dates above it {above}; sort the file by "
                          "date")


def pick_column(source, columns, field, generic, what):
    """The price column of one series among columns (index, name), by name or by the
    field in R's TICKER.Field: --field where given (a column of that name, else one of
    its kind, close or adjusted close), else the adjusted close, else the close, else
    with GENERIC the one column. Refusal naming the layout WHAT for none or two."""
    path = source.path
    shown = names(name for _, name in columns)
    if field is not None:
        wanted = key(field)
        found = [one for one in columns if key(one[1]) == wanted]
        if not found:
            kind = ADJUSTED if wanted in ADJUSTED else CLOSE if wanted in CLOSE else ()
            found = [one for one in columns if key(one[1]) in kind]
        if not found:
            raise Refusal(f"{path}: line 1: {what}, but none of the columns {shown} is "
                          f"{quoted(field)} of --field")
    else:
        found = [one for one in columns if key(one[1]) in ADJUSTED]
        if not found:
            found = [one for one in columns if key(one[1]) in CLOSE]
        if not found and generic and len(columns) == 1:
            found = columns
        if not found:
            raise Refusal(f"{path}: line 1: {what}, but none of the columns {shown} is a "
                          "close or an adjusted close (Close, Price, Last, Adj Close, "
                          "Adjusted); name the price column with --field")
    if len(found) > 1:
        raise Refusal(f"{path}: line 1: {what}, and the columns "
                      f"{names(name for _, name in found)} may each be its price; choose "
                      "one with --field")
    return found[0][0]
