# SPDX-License-Identifier: MIT
"""The importer's Bloomberg history sheets (BDH) saved as CSV: a row of securities
(GOOG US Equity) over a row of Dates and fields (PX_LAST, ...), a block of columns per
security, the blocks side by side with blank columns between them and each with dates
of its own. PX_LAST, the last price of the day, is the close."""

from ..run.messages import Refusal, quoted
from . import dates as import_dates
from .columns import Series, check_order, key, pick_column
from .numbers import MISSING

# The market sectors a Bloomberg security's name ends with.
SECTORS = frozenset(("equity", "index", "curncy", "comdty", "govt", "corp", "mtge", "muni",
                     "pfd", "m-mkt"))
DATES = frozenset(("dates", "date"))
LAST_PRICE = "pxlast"
LAYOUT = "a Bloomberg sheet, a security per block of Dates and fields"


def _security(cell):
    words = cell.split()
    return len(words) >= 2 and words[-1].casefold() in SECTORS


def is_sheet(securities, fields):
    """Whether the two header rows SECURITIES and FIELDS are a Bloomberg sheet's: every
    name of the first a security with its market sector, and a Dates column below."""
    named = [cell for cell in securities if cell.strip()]
    return bool(named) and all(_security(cell) for cell in named) and \
        any(key(cell) in DATES for cell in fields)


def _blocks(path, securities, fields, data):
    """The blocks of the sheet: (Dates column, {security: [(column, field)]}); blank
    columns between them must be empty. Refusal for a column outside any block or a
    field no security names."""
    blocks = []
    for column, cell in enumerate(fields):
        if key(cell) in DATES:
            blocks.append((column, {}))
            security = securities[column].strip() or None
        elif cell.strip() == "":
            if securities[column].strip() or any(row[column] for _, row in data):
                raise Refusal(f"{path}: column {column + 1} holds no field on line 2 but is "
                              "not empty; a Bloomberg sheet's blocks of Dates and fields "
                              "are apart by empty columns")
            security = None
        elif not blocks:
            raise Refusal(f"{path}: line 2, column {column + 1}: {quoted(cell)} stands before "
                          "the first Dates column of a Bloomberg sheet; each block of "
                          "fields begins with its Dates")
        else:
            security = securities[column].strip() or security
            if security is None:
                raise Refusal(f"{path}: line 2, column {column + 1}: no security on line 1 "
                              f"names the field {quoted(cell)} of a Bloomberg sheet")
            blocks[-1][1].setdefault(security, []).append((column, cell))
    return blocks


def _price_column(source, columns, field, security):
    """The column of a security's price: --field's, else PX_LAST, else the close."""
    if field is None:
        found = [column for column, name in columns if key(name) == LAST_PRICE]
        if len(found) == 1:
            return found[0]
    return pick_column(source, columns, field, False,
                       f"the security {quoted(security)} of a Bloomberg sheet")


def read_sheet(source, headers, data, field, order):
    """Fills SOURCE, a Bloomberg sheet of HEADERS (two rows (line, cells)) and DATA
    (line, cells), with a series per security and its cells. FIELD is --field or None,
    ORDER --date-order or None."""
    path = source.path
    (_, securities), (_, fields) = headers
    source.takes_field = True
    source.layout = LAYOUT
    for date_column, groups in _blocks(path, securities, fields, data):
        if not groups:
            raise Refusal(f"{path}: line 2, column {date_column + 1}: the Dates of a "
                          "Bloomberg sheet with no field beside them")
        # A shorter block ends with empty lines below its last date.
        dated = [(line, row[date_column]) for line, row in data if row[date_column] != ""]
        by_line = dict(zip((line for line, _ in dated),
                           import_dates.read_dates(dated, order, path)))
        first = next(iter(groups))
        check_order(list(by_line.items()), path, f" for {quoted(first)}")
        for security, columns in groups.items():
            column = _price_column(source, columns, field, security)
            one = Series(security, source, column, f"{path}: line 1, column {column + 1}",
                         fields[column])
            for line, row in data:
                if row[column] in MISSING:
                    continue
                if line not in by_line:
                    raise Refusal(f"{one.place(line)}: {quoted(row[column])} has no date "
                                  f"in column {date_column + 1}")
                one.cells.append((line, by_line[line], row[column]))
            source.series.append(one)
