# SPDX-License-Identifier: MIT
"""The importer's CSV files: their text and separator, their header of one or two rows,
and the layouts data sources write, each read to its series and their cells.

The layouts: a table of series, one a column, named by the header; one series in the
columns of a price history (open, high, low, close, volume), named by the file's name;
R's TICKER.Close columns, a series per ticker; a long table, a series per name in its
ticker column; a header of two rows, a field row and a ticker row; a Bloomberg sheet, a
block of Dates and fields per security. A row-number column before the date is skipped,
and so is a last line that sums up the prices (Highest: ..., Lowest: ...), as a quote
site's older export ends.
"""

import os
import re

from ..run.messages import Refusal, quoted
from . import bloomberg
from . import dates as import_dates
from .csv_text import choose_separator, decode, read_rows
from .columns import FIELDS, GENERIC, MORE_FIELDS, R_FIELD, TICKERS, Series, Source, \
    check_order, key, names, pick_column
from .numbers import MISSING, mark_evidence

# The header rows at most before the first date: a field row, a ticker row, and the
# row naming the date column that data frames write below them.
HEADER_ROWS = 3
# A cell of the summary an older quote-site export ends with: "Highest: 198.23".
SUMMARY = re.compile(r"\s*(highest|lowest|difference|average|change\s*%?)\s*:.*",
                     re.IGNORECASE | re.DOTALL)


def _looks_like_number(text):
    return mark_evidence(text) is not None or text.strip().isdigit()


def _summary(rows):
    """The last record (line, cells) when it sums up the prices rather than giving a
    date's: no date in it, every cell that holds text a "Label: value" of the highest,
    lowest, difference, average or change, the highest and the lowest among them; or
    None."""
    if len(rows) < 3:
        return None
    line, cells = rows[-1]
    found = [SUMMARY.fullmatch(cell) for cell in cells if cell.strip()]
    if not found or not all(found) or any(import_dates.looks_like_date(cell)
                                          for cell in cells):
        return None
    labels = {match.group(1).casefold() for match in found}
    return (line, cells) if {"highest", "lowest"} <= labels else None


def _header(rows, path):
    """The header rows (line, cells) of a file's records, one or two, the index of its
    first data record, and its date column: the first whose cells are dates, from the
    first line with one. Refusal for a date in line 1 or a header of three rows."""
    width = len(rows[0][1])
    if any(import_dates.looks_like_date(cell) for cell in rows[0][1]):
        raise Refusal(f"{path}: line 1 holds a date; a header line naming the columns "
                      "comes first")
    date_row, date_column = None, 0
    for index, (line, row) in enumerate(rows[1:HEADER_ROWS + 2], start=1):
        found = [column for column, cell in enumerate(row) if import_dates.looks_like_date(cell)]
        if found:
            date_row, date_column = index, found[0]
            break
    header_end = 1
    while date_row is not None and header_end < min(date_row, HEADER_ROWS) and len(
            rows[header_end][1]) == width and not any(
            _looks_like_number(cell) for cell in rows[header_end][1]):
        header_end += 1
    headers = [rows[0]]
    for line, row in rows[1:header_end]:
        # Below a two-row header, data frames write a line naming the date column alone.
        if any(cell for column, cell in enumerate(row) if column != date_column):
            headers.append((line, row))
    if len(headers) > 2:
        raise Refusal(f"{path}: lines 1 to {header_end} are a header of {len(headers)} rows; "
                      "keep one header line, or a field row and a ticker row")
    return headers, header_end, date_column


def read_file(path, field, order):
    """The Source of one CSV: its layout recognised, its series with their cells and
    checked dates. FIELD is --field or None, ORDER --date-order or None. Refusal for the
    first fault, naming the layout seen and what to do."""
    text = decode(path)
    if not text.strip("\r\n"):
        raise Refusal(f"{path}: the file is empty; a header line is needed")
    separator = choose_separator(text, path)
    rows = read_rows(text, separator, path)
    summary = _summary(rows)
    if summary is not None:
        rows = rows[:-1]
    width = len(rows[0][1])
    headers, header_end, date_column = _header(rows, path)
    source = Source(path, separator)
    source.summary = summary
    data = rows[header_end:]
    for line, row in data:
        if not row:
            raise Refusal(f"{path}: line {line} is empty")
        if len(row) != width:
            fields = "1 field" if len(row) == 1 else f"{len(row)} fields"
            raise Refusal(f"{path}: line {line}: {fields}; the header has {width}")
    if len(headers) == 2 and bloomberg.is_sheet(headers[0][1], headers[1][1]):
        bloomberg.read_sheet(source, headers, data, field, order)
        return source
    if date_column >= width:
        date_column = 0
    dates = import_dates.read_dates([(line, row[date_column]) for line, row in data],
                                    order, path)
    header = headers[0][1]
    skipped = _before_the_date(source, header, data, date_column)
    if len(headers) == 2:
        _two_rows(source, headers, data, dates, date_column, skipped, field)
    else:
        _one_row(source, header, data, dates, date_column, skipped, field)
    return source


def _before_the_date(source, header, data, date_column):
    """The columns before the date: row numbers, skipped, and a ticker column, which
    the layouts take. Refusal for any other."""
    skipped = []
    for column in range(date_column):
        if key(header[column]) in TICKERS:
            continue
        cells = [row[column] for _, row in data]
        start = cells[0] if cells else "1"
        if start in ("0", "1") and all(cell == str(int(start) + index)
                                       for index, cell in enumerate(cells)):
            skipped.append(column)
            continue
        raise Refusal(f"{source.path}: line 1, column {column + 1}: {quoted(header[column])} "
                      f"stands before the date column {date_column + 1} "
                      f"({quoted(header[date_column])}) and is neither a row number nor a "
                      "ticker column; put the date column first")
    return skipped

def _file_name(path):
    base = os.path.basename(path)
    for extension in (".csv", ".tsv"):
        if base.endswith(extension) and len(base) > len(extension):
            return base[:-len(extension)]
    return base


def _one_row(source, header, data, dates, date_column, skipped, field):
    """Reads a file with one header line in whichever layout its columns show."""
    path = source.path
    tickers = [column for column, name in enumerate(header)
               if column != date_column and key(name) in TICKERS]
    others = [(column, name) for column, name in enumerate(header)
              if column != date_column and column not in skipped and column not in tickers]
    if len(tickers) > 1:
        raise Refusal(f"{path}: line 1: columns {tickers[0] + 1} and {tickers[1] + 1} "
                      f"({names(header[column] for column in tickers)}) both name the "
                      "series of a long table; keep one")
    if tickers:
        _long_table(source, header, data, dates, tickers[0], others, field)
        return
    fields = [one for one in others if key(one[1]) in FIELDS]
    r_fields = [(one, R_FIELD.fullmatch(one[1])) for one in others if key(one[1]) not in FIELDS]
    r_fields = [(one, match) for one, match in r_fields if match]
    entries = list(zip((line for line, _ in data), dates))
    check_order(entries, path)
    if fields or (len(others) == 1 and key(others[0][1]) in GENERIC):
        source.takes_field = True
        what = ("one series in the columns of a price history" if fields
                else "one series of one column")
        column = pick_column(source, others, field, True, what)
        source.layout = f"{what}, named by the file's name"
        source.series = [Series(_file_name(path), source, column,
                                f"{path} (the series is named by its file's name)",
                                header[column])]
    elif r_fields:
        source.takes_field = True
        source.layout = "R's columns TICKER.Field, a series per ticker"
        if len(r_fields) < len(others):
            in_r = [one for one, _ in r_fields]
            column, name = next(one for one in others if one not in in_r)
            raise Refusal(f"{path}: line 1, column {column + 1}: {quoted(name)} is no column "
                          f"TICKER.Field, as {quoted(r_fields[0][0][1])} is; the file reads as "
                          "R's columns, a series per ticker: rename or remove the column")
        groups = {}
        for (column, name), match in r_fields:
            groups.setdefault(match.group(1), []).append((column, match.group(2)))
        for ticker, columns in groups.items():
            column = pick_column(source, columns, field, False,
                                 f"R's columns of the ticker {quoted(ticker)}")
            # The same column of each ticker, as the success line names it.
            label = "TICKER." + R_FIELD.fullmatch(header[column]).group(2)
            source.series.append(Series(ticker, source, column,
                                        f"{path}: line 1, column {column + 1}", label))
    else:
        source.layout = "a table of series, a column each, named by the header"
        source.series = [Series(name, source, column, f"{path}: line 1, column {column + 1}")
                         for column, name in others]
    for (line, row), date in zip(data, dates):
        for one in source.series:
            if row[one.column] not in MISSING:
                one.cells.append((line, date, row[one.column]))


def _long_table(source, header, data, dates, ticker_column, others, field):
    """A long table: one line per date and ticker, the price in one column."""
    path = source.path
    source.takes_field = True
    what = f"a long table, a series per name in its column {quoted(header[ticker_column])}"
    column = pick_column(source, others, field, True, what)
    label = header[column]
    source.layout = what
    by_name = {}
    for (line, row), date in zip(data, dates):
        name = row[ticker_column]
        if name not in by_name:
            by_name[name] = (Series(name, source, column,
                                    f"{path}: line {line}, column {ticker_column + 1}", label), [])
            source.series.append(by_name[name][0])
        one, entries = by_name[name]
        entries.append((line, date))
        if row[column] not in MISSING:
            one.cells.append((line, date, row[column]))
    for name, (one, entries) in by_name.items():
        check_order(entries, path, f" for {quoted(name)}")


def _two_rows(source, headers, data, dates, date_column, skipped, field):
    """A header of a field row and a ticker row, either first, as Python's download
    library writes several tickers' histories: a series per ticker."""
    path = source.path
    columns = [column for column in range(len(headers[0][1]))
               if column != date_column and column not in skipped]

    def is_field_row(row):
        names = [key(row[column]) for column in columns if row[column] != ""]
        return bool(names) and all(name in FIELDS or name in MORE_FIELDS for name in names)

    kinds = [is_field_row(row) for _, row in headers]
    lines = f"lines {headers[0][0]} and {headers[1][0]}"
    if kinds[0] == kinds[1]:
        which = "both name" if kinds[0] else "neither names"
        raise Refusal(f"{path}: {lines} are a header of two rows, but {which} price fields "
                      "only (Open, Close, Adj Close, ...); keep one header line, or a field "
                      "row and a ticker row")
    (field_line, field_row), (ticker_line, ticker_row) = (
        headers if kinds[0] else headers[::-1])
    source.takes_field = True
    source.layout = (f"a header of two rows, fields on line {field_line} and tickers on "
                     f"line {ticker_line}")
    groups = {}
    for column in columns:
        groups.setdefault(ticker_row[column], []).append((column, field_row[column]))
    check_order(list(zip((line for line, _ in data), dates)), path)
    for ticker, group in groups.items():
        column = pick_column(source, group, field, False,
                             f"the ticker {quoted(ticker)} of the two-row header")
        source.series.append(Series(ticker, source, column,
                                    f"{path}: line {ticker_line}, column {column + 1}",
                                    field_row[column]))
    for (line, row), date in zip(data, dates):
        for one in source.series:
            if row[one.column] not in MISSING:
                one.cells.append((line, date, row[one.column]))
