#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Tests of commands/price_correlation_import, run as a user runs it: CSV files in a
scratch directory, the three files it writes compared byte for byte, each layout data
sources write, and every refusal with its message, its exit status and the outputs left
as they were.

Run by ctest; by hand: python3 -B tests/commands/import_prices_test.py
"""

import contextlib
import datetime
import io
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

import trading_days

from fixtures import ROOT  # noqa: E402 (and the package from the source tree)

IMPORT = os.path.join(ROOT, "commands", "price_correlation_import")
MAKE_EXAMPLE = os.path.join(ROOT, "tools", "make_example.py")
EXAMPLE = os.path.join(ROOT, "example")
PROGRAM = "price_correlation_import"
# As argparse wraps it at 80 columns.
USAGE = "".join((f"usage: {PROGRAM} [-h] [--version] [--series NAMES] [--history]\n",
                 " " * 32 + "[--start DATE] [--end DATE] [--field COLUMN]\n",
                 " " * 32 + "[--date-order MDY|DMY] [--directory DIR]\n",
                 " " * 32 + "CSV [CSV ...]\n"))
WINDOWS = "write history.txt with --history and take its windows with " \
    "price_correlation_windows"
NAMES = [f"S{number}" for number in range(1, 21)]
# Outputs from an earlier run, which a refused run must leave as they are.
OLD = {"pricesperday.txt": b"old prices\n", "names.txt": b"old names\n",
       "dates.txt": b"old dates\n"}
OWN_COLUMNS = "each series' prices from its own column"
NO_NUMBER = "is not a number; write a price, or a marker of no price such as NA"

from price_correlation_tools.commands import importer  # noqa: E402


def weekdays(count, first=datetime.date(2015, 1, 5)):
    """count weekdays from first, as YYYY-MM-DD."""
    return trading_days.weekdays(count, first)


def price(series, day):
    """A price text of its own for each series and day; some with trailing zeros,
    which must survive the import."""
    return f"{10 + series}.{day:03d}0" if series % 3 == 0 else f"{series + 1}.{day + 1}"


def wide_rows(dates, names=NAMES, cell=price):
    """A wide table: a header of the names, then a date and a price per series a row."""
    rows = [["date"] + list(names)]
    for day, date in enumerate(dates):
        rows.append([date] + [cell(series, day) for series in range(len(names))])
    return rows


def csv_text(rows, end="\n", separator=","):
    return "".join(separator.join(row) + end for row in rows)


def price_file(dates, series=range(20), cell=price, all_dates=None):
    """What the importer must write for the days of dates, counted within all_dates."""
    position = {date: day for day, date in enumerate(all_dates or dates)}
    return "".join("\t".join(cell(one, position[date]) for one in series) + "\n"
                   for date in dates).encode()


def quote(cell):
    """A CSV cell quoted, its quotes doubled."""
    return '"' + cell.replace('"', '""') + '"'


def names_file(names):
    return "".join(name + "\n" for name in names).encode()


def dates_file(dates):
    return "".join(date + "\n" for date in dates).encode()


def written(directory, first, last, left_out="no date", columns=OWN_COLUMNS):
    """The success line."""
    return (f"253 days from {first} to {last}, {left_out} left out, {columns}: "
            f"{directory}/pricesperday.txt, {directory}/names.txt and "
            f"{directory}/dates.txt written\n")


class Scratch(unittest.TestCase):
    """Each test in a scratch directory of its own, with old outputs in out/."""

    def setUp(self):
        self.scratch = tempfile.TemporaryDirectory()
        self.directory = self.scratch.name
        self.out = os.path.join(self.directory, "out")
        self.reset()

    def reset(self):
        """out/ holding the old outputs and nothing else."""
        shutil.rmtree(self.out, ignore_errors=True)
        os.mkdir(self.out)
        for name, data in OLD.items():
            with open(os.path.join(self.out, name), "wb") as file:
                file.write(data)

    def tearDown(self):
        self.scratch.cleanup()

    def write(self, name, data):
        path = os.path.join(self.directory, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as file:
            file.write(data if isinstance(data, bytes) else data.encode())
        return path

    def run_import(self, *arguments, directory=True, stdout=subprocess.PIPE):
        command = [sys.executable, "-B", IMPORT] + (
            ["--directory", self.out] if directory else [])
        environment = dict(os.environ, PYTHONDONTWRITEBYTECODE="1", COLUMNS="80")
        return subprocess.run(command + list(arguments), stdout=stdout,
                              stderr=subprocess.PIPE, text=True, cwd=self.directory,
                              env=environment, check=False)

    def output(self, name):
        with open(os.path.join(self.out, name), "rb") as file:
            return file.read()

    def assert_untouched(self):
        """The old outputs as they were, and no temporary file left beside them."""
        self.assertEqual(sorted(os.listdir(self.out)), sorted(OLD))
        for name, data in OLD.items():
            self.assertEqual(self.output(name), data, name)

    def assert_outputs(self, prices, names, dates):
        self.assertEqual(self.output("pricesperday.txt"), prices)
        self.assertEqual(self.output("names.txt"), names_file(names))
        self.assertEqual(self.output("dates.txt"), dates_file(dates))
        self.assertEqual(sorted(os.listdir(self.out)), sorted(OLD))


DATES = weekdays(253)
# Three weekdays after DATES.
BEYOND = weekdays(3, datetime.date.fromisoformat(DATES[-1]) + datetime.timedelta(days=1))
LONGER = weekdays(260)


def vendor_file(series, dates, adjusted=True, header=None, newest_first=False, close=price):
    """One series in a data vendor's layout; Close and Adj Close differ."""
    header = header or (["Date", "Open", "High", "Low", "Close"]
                        + (["Adj Close"] if adjusted else []) + ["Volume"])
    rows = []
    for day, date in enumerate(dates):
        text = close(series, day)
        rows.append([date, "1.0", "2.0", "0.5", text] + ([f"9{text}"] if adjusted else [])
                    + ["1000"])
    return csv_text([header] + (rows[::-1] if newest_first else rows))


def day_form(form):
    """The dates of DATES written in a strftime form."""
    return [datetime.date.fromisoformat(date).strftime(form) for date in DATES]


def dated(dates, rows=None):
    """A wide table whose date column is written as in dates."""
    rows = rows or wide_rows(DATES)
    return csv_text([rows[0]] + [[quote(date) if "," in date else date] + row[1:]
                                 for date, row in zip(dates, rows[1:])])


def long_table(header, rows_of):
    """A long table: header, then rows_of(series, day, date) for each series and day."""
    return csv_text([header] + [rows_of(series, day, date) for series in range(20)
                                for day, date in enumerate(DATES)])


def nine(series, day):
    return "9" + price(series, day)


def csv_forms():
    """The cases of each form of CSV read before: why, files, options, the cell, names and columns."""
    plain = csv_text(wide_rows(DATES))
    quoted_names = ["\"S1, A\""] + NAMES[1:]
    quoted = [["date"] + quoted_names] + [
        [row[0]] + [f"\"{cell}\"" for cell in row[1:]] for row in wide_rows(DATES)[1:]]
    return [
        {"why": "a wide table, LF line ends", "files": {"p.csv": plain}},
        {"why": "a byte-order mark, CR LF and an empty last line",
         "files": {"p.csv": b"\xef\xbb\xbf" + csv_text(wide_rows(DATES), "\r\n").encode()
                   + b"\r\n"}},
        {"why": "quoted fields, a comma inside a quoted name",
         "files": {"p.csv": csv_text(quoted)},
         "names": ["S1, A"] + NAMES[1:]},
        {"why": "dates with a time of day, as data frames write them",
         "files": {"p.csv": dated([date + " 00:00:00" for date in DATES])}},
        {"why": "two wide tables side by side, their series in the files' order",
         "files": {"a.csv": csv_text(wide_rows(DATES, NAMES[:8])),
                   "b.csv": csv_text(wide_rows(
                       DATES, NAMES[8:], lambda series, day: price(series + 8, day)))}},
        {"why": "twenty vendor files, priced by their Adj Close",
         "files": {f"{name}.csv": vendor_file(series, DATES)
                   for series, name in enumerate(NAMES)},
         "cell": nine, "columns": "prices from the column 'Adj Close'"},
        {"why": "vendor files with --field Close",
         "files": {f"{name}.csv": vendor_file(series, DATES)
                   for series, name in enumerate(NAMES)},
         "options": ["--field", "Close"], "columns": "prices from the column 'Close'"},
        {"why": "vendor files without Adj Close are priced by their Close",
         "files": {f"{name}.csv": vendor_file(series, DATES, adjusted=False)
                   for series, name in enumerate(NAMES)},
         "columns": "prices from the column 'Close'"},
        {"why": "prices of the tool's own forms keep their text",
         "files": {"p.csv": csv_text(wide_rows(
             DATES, cell=lambda series, day: ("+1.5e2", ".5", "7.", "12.500")[series % 4]))},
         "cell": lambda series, day: ("+1.5e2", ".5", "7.", "12.500")[series % 4]},
    ]


def vendor_layouts():
    """The cases of each layout data sources write, as in csv_forms()."""
    vendors = {f"{name}.csv": vendor_file(series, DATES) for series, name in enumerate(NAMES)}
    semicolon = wide_rows(DATES, cell=lambda series, day: price(series, day).replace(".", ","))
    semicolon = [semicolon[0]] + [[date] + row[1:] for date, row in
                                  zip(day_form("%d.%m.%Y"), semicolon[1:])]
    two_rows = [["Price"] + ["Adj Close"] * 20 + ["Close"] * 20, ["Ticker"] + NAMES + NAMES,
                ["Date"] + [""] * 40] + [
        [date + " 00:00:00+00:00"] + [nine(series, day) for series in range(20)]
        + [price(series, day) for series in range(20)] for day, date in enumerate(DATES)]
    by_ticker = [["Ticker"] + [name for name in NAMES for _ in range(2)],
                 ["Price"] + ["Close", "Open"] * 20] + [
        [date] + [cell for series in range(20) for cell in (price(series, day), "1")]
        for day, date in enumerate(DATES)]
    return [
        {"why": "newest first, as quote sites and data APIs write",
         "files": {f"{name}.csv": vendor_file(series, DATES, newest_first=True)
                   for series, name in enumerate(NAMES)},
         "cell": nine, "columns": "prices from the column 'Adj Close'"},
        {"why": "dates with a UTC offset", "files": {"p.csv": dated(
            [date + " 00:00:00-04:00" for date in DATES])}},
        {"why": "dates with a T and a Z", "files": {"p.csv": dated(
            [date + "T21:00:00Z" for date in DATES])}},
        {"why": "short month names first", "files": {"p.csv": dated(day_form("%b %d, %Y"))}},
        {"why": "full month names", "files": {"p.csv": dated(day_form("%B %d %Y"))}},
        {"why": "day, short month, year", "files": {"p.csv": dated(day_form("%d-%b-%Y"))}},
        {"why": "month/day/year, a day above 12 settles it",
         "files": {"p.csv": dated(day_form("%m/%d/%Y"))}},
        {"why": "day.month.year", "files": {"p.csv": dated(day_form("%d.%m.%Y"))}},
        {"why": "year/month/day", "files": {"p.csv": dated(day_form("%Y/%m/%d"))}},
        {"why": "semicolons and decimal commas, as European spreadsheets write",
         "files": {"p.csv": csv_text(semicolon, separator=";")}},
        {"why": "tabs, UTF-16 with a byte-order mark, as 'Unicode text' exports",
         "files": {"p.txt": csv_text(wide_rows(DATES), "\r\n", "\t").encode("utf-16")}},
        {"why": "lowercase columns of a price history, adjusted_close preferred",
         "files": {f"{name}.csv": vendor_file(series, DATES, header=[
             "timestamp", "open", "high", "low", "close", "adjusted_close", "volume"])
             for series, name in enumerate(NAMES)},
         "cell": nine, "columns": "prices from the column 'adjusted_close'"},
        {"why": "adjClose, one more name of the adjusted close",
         "files": {f"{name}.csv": vendor_file(series, DATES, header=[
             "date", "open", "high", "low", "close", "adjClose", "volume"])
             for series, name in enumerate(NAMES)},
         "cell": nine, "columns": "prices from the column 'adjClose'"},
        {"why": "Close/Last in dollars, month/day/year, newest first",
         "files": {f"{name}.csv": csv_text(
             [["Date", "Close/Last", "Volume", "Open"]]
             + [[datetime.date.fromisoformat(date).strftime("%m/%d/%Y"),
                 "$" + price(series, day), "100", "$1.00"]
                for day, date in enumerate(DATES)][::-1])
             for series, name in enumerate(NAMES)},
         "columns": "prices from the column 'Close/Last'"},
        {"why": "generic one-column files are named by their file names",
         "files": {f"{name}.csv": csv_text([["date", ("close", "Price", "value")[series % 3]]]
                                          + [[date, price(series, day)]
                                             for day, date in enumerate(DATES)])
                   for series, name in enumerate(NAMES)},
         "columns": "prices from the columns 'close' for 7, 'Price' for 7 and 'value' "
                    "for 6"},
        {"why": "a long table, a series per symbol",
         "files": {"long.csv": long_table(["symbol", "date", "close", "adjusted"],
                                          lambda series, day, date: [
                                              NAMES[series], date, price(series, day),
                                              nine(series, day)])},
         "cell": nine, "columns": "prices from the column 'adjusted'"},
        {"why": "a long table with the ticker after the date and a row number first",
         "files": {"long.csv": long_table(["", "Date", "Ticker", "Value"],
                                          lambda series, day, date: [
                                              str(series * 253 + day), date, NAMES[series],
                                              price(series, day)])},
         "columns": "prices from the column 'Value'"},
        {"why": "a row-number column before the date, as R's write.csv writes",
         "files": {"r.csv": csv_text([["\"\"", "\"date\""] + NAMES] + [
             [f"\"{day + 1}\"", date] + row[1:]
             for day, (date, row) in enumerate(zip(DATES, wide_rows(DATES)[1:]))])}},
        {"why": "R's TICKER.Adjusted beside TICKER.Close",
         "files": {"r.csv": csv_text([["Index"] + [f"{name}.{field}" for name in NAMES
                                                   for field in ("Close", "Adjusted")]]
                                     + [[date] + [cell for series in range(20) for cell in
                                                  (price(series, day), nine(series, day))]
                                        for day, date in enumerate(DATES)])},
         "cell": nine, "columns": "prices from the column 'TICKER.Adjusted'"},
        {"why": "a two-row header, fields over tickers, with the row naming the date",
         "files": {"yf.csv": csv_text(two_rows)},
         "cell": nine, "columns": "prices from the column 'Adj Close'"},
        {"why": "a two-row header, tickers over fields",
         "files": {"yf.csv": csv_text(by_ticker)},
         "columns": "prices from the column 'Close'"},
        {"why": "--field Adj Close finds the adjusted close by any of its names",
         "files": dict(vendors, **{"S20.csv": vendor_file(19, DATES, header=[
             "Date", "Open", "High", "Low", "Close", "Adjusted_close", "Volume"])}),
         "options": ["--field", "adj close"], "cell": nine,
         "columns": "prices from the columns 'Adj Close' for 19 and 'Adjusted_close' "
                    "for 1"},
        {"why": "a quote site's older export, its summary line skipped and said so",
         "files": {f"{name}.csv": investing_file(series) for series, name in enumerate(NAMES)},
         "columns": "prices from the column 'Price'",
         "stderr": f"{PROGRAM}: the last lines of 20 files hold no date but a summary of "
                   "the prices ('Highest: 1,234.50', 'Lowest: 1.5', 'Difference: 1,233', "
                   "'Average: 9', 'Change %: 1.2%', in {dir}/S1.csv), as a quote site's "
                   "export ends; they are skipped: "
                   + ", ".join(f"{{dir}}/{name}.csv" for name in NAMES[:10]) + " and 10 more\n"},
        {"why": "one file of a quote site's older export among others",
         "files": dict({f"{name}.csv": vendor_file(series, DATES)
                        for series, name in enumerate(NAMES[:19])},
                       **{"S20.csv": investing_file(19)}),
         "cell": lambda series, day: price(series, day) if series == 19 else nine(series, day),
         "columns": "prices from the columns 'Adj Close' for 19 and 'Price' for 1",
         "stderr": f"{PROGRAM}: {{dir}}/S20.csv: line 255 holds no date but a summary of the "
                   "prices ('Highest: 1,234.50', 'Lowest: 1.5', 'Difference: 1,233', "
                   "'Average: 9', 'Change %: 1.2%'), as a quote site's export ends; it is "
                   "skipped\n"},
        {"why": "a Bloomberg sheet, a block of Dates and fields per security",
         "files": {"bdh.csv": bloomberg_sheet(apart=True)},
         "names": [f"{name} US Equity" for name in NAMES],
         "columns": "prices from the column 'PX_LAST'",
         "stderr": f"{PROGRAM}: the {{what}} ends on {DATES[-1]}, before the files' last date "
                   f"{BEYOND[-1]}, since the prices of "
                   + ", ".join(f"{name} US Equity" for name in NAMES[1:11])
                   + " and 9 more end there; leave them out with --series for a later "
                   "{what}\n"},
        {"why": "a Bloomberg sheet of one Dates column, a security over each field",
         "files": {"bdh.csv": bloomberg_sheet(apart=False)},
         "names": [f"{name} US Equity" for name in NAMES],
         "columns": "prices from the column 'PX_LAST'"},
    ]


def investing_file(series):
    """One series as a quote site's older export writes it: newest first, Mon DD, YYYY,
    quoted cells, and a last line that sums the prices up."""
    rows = [["Date", "Price", "Open", "High", "Low", "Vol.", "Change %"]] + [
        [datetime.date.fromisoformat(date).strftime("%b %d, %Y"), price(series, day), "1.0",
         "2.0", "0.5", "46.78M", "-0.59%"] for day, date in enumerate(DATES)][::-1]
    rows.append(["Highest: 1,234.50", "Lowest: 1.5", "Difference: 1,233", "Average: 9",
                 "Change %: 1.2%"])
    return csv_text([[quote(cell) for cell in row] for row in rows])


def bloomberg_sheet(apart):
    """The 20 series as a Bloomberg history sheet saved as CSV, month/day/year: APART, a
    block of Dates, PX_LAST and PX_OPEN per security with an empty column between, S1's
    block the longest; else one Dates column and a PX_LAST column per security."""
    def short(date):
        day = datetime.date.fromisoformat(date)
        return f"{day.month}/{day.day}/{day.year}"

    names = [f"{name} US Equity" for name in NAMES]
    if not apart:
        return csv_text([[""] + names, ["Dates"] + ["PX_LAST"] * 20] + [
            [short(date)] + [price(series, day) for series in range(20)]
            for day, date in enumerate(DATES)])
    extra = BEYOND
    rows = [[cell for name in names for cell in (name, "", "", "")],
            ["Dates", "PX_LAST", "PX_OPEN", ""] * 20]
    for day, date in enumerate(DATES + extra):
        rows.append([cell for series in range(20) for cell in (
            (short(date), price(series, day), "1.5", "") if day < len(DATES) or series == 0
            else ("", "", "", ""))])
    return csv_text(rows)


class ImportsPrices(Scratch):
    """Inputs that import: the three files byte for byte, and the success line."""

    def check_cases(self, cases):
        for case in cases:
            with self.subTest(case["why"]):
                self.reset()
                paths = [self.write(name, data) for name, data in case["files"].items()]
                result = self.run_import(*case.get("options", []), *paths)
                stderr = case.get("stderr", "").replace("{dir}", self.directory).replace(
                    "{what}", "window")
                self.assertEqual((result.returncode, result.stderr), (0, stderr))
                self.assertEqual(result.stdout, written(
                    self.out, DATES[0], DATES[-1], columns=case.get("columns", OWN_COLUMNS)))
                self.assert_outputs(price_file(DATES, cell=case.get("cell", price)),
                                    case.get("names", NAMES), DATES)

    def test_writes_the_window_from_each_form_of_csv_read_before(self):
        self.check_cases(csv_forms())

    def test_reads_the_layouts_data_sources_write(self):
        self.check_cases(vendor_layouts())

    def test_reads_each_marker_of_no_price(self):
        for marker in ("", "null", "NaN", "N/A", "-", ".", "NA", "#N/A", "#N/A N/A"):
            with self.subTest(marker=repr(marker)):
                # S3 has no price on the third date from the end; one date earlier comes in.
                gap = LONGER[-3]
                rows = wide_rows(LONGER)
                rows[LONGER.index(gap) + 1][3] = marker
                path = self.write("p.csv", csv_text(rows))
                result = self.run_import(path)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(result.stderr,
                                 f"{PROGRAM}: 1 date is left out of the window, since not every "
                                 "series has a price on it; a return across one spans two "
                                 f"days: {gap} (no price for S3)\n")
                self.assertEqual(result.stdout, written(self.out, LONGER[-254], LONGER[-1],
                                                        "1 date"))
                window = [date for date in LONGER[-254:] if date != gap]
                self.assert_outputs(price_file(window, all_dates=LONGER), NAMES, window)

    def test_changes_a_number_only_where_its_decimal_value_stays(self):
        def comma(series, day):
            return price(series, day).replace(".", ",")

        cases = [
            {"why": "a currency sign and thousands commas", "separator": ",", "others": price,
             "cells": ['"$1,234.50"', "$12.5", '"12,345,678"', "12.50$"],
             "prices": ["1234.50", "12.5", "12345678", "12.50"]},
            {"why": "decimal commas and thousands points", "separator": ";", "others": comma,
             "cells": ["1.234,50", "12,5 \u20ac", "\u20ac7", "1.234"],
             "prices": ["1234.50", "12.5", "7", "1234"]},
            {"why": "decimal points in a tab file, a lone comma before three digits groups",
             "separator": "\t", "others": price, "cells": ["12.50", "1,234", "\u00a33", "1.5e2"],
             "prices": ["12.50", "1234", "3", "1.5e2"]},
        ]
        for case in cases:
            with self.subTest(case["why"]):
                self.reset()
                rows = wide_rows(DATES, cell=case["others"])
                for day, cell in enumerate(case["cells"]):
                    rows[day + 1][2] = cell
                path = self.write("p.csv", csv_text(rows, separator=case["separator"]))
                result = self.run_import(path)
                self.assertEqual((result.returncode, result.stderr), (0, ""))
                expected = price_file(DATES, cell=lambda series, day: case["prices"][day]
                                      if series == 1 and day < 4 else price(series, day))
                self.assert_outputs(expected, NAMES, DATES)

    def test_takes_the_last_253_shared_dates_ending_at_end(self):
        path = self.write("p.csv", csv_text(wide_rows(LONGER)))
        # The last date is a Monday: --end on the Sunday before takes the Friday.
        sunday = (datetime.date.fromisoformat(LONGER[-1]) - datetime.timedelta(days=1)).isoformat()
        cases = [
            ([], LONGER[-253:]),
            (["--end", LONGER[254]], LONGER[2:255]),
            (["--end", sunday], LONGER[-254:-1]),
            (["--end", "2099-01-01"], LONGER[-253:]),
        ]
        for options, window in cases:
            with self.subTest(options=options):
                result = self.run_import(*options, path)
                self.assertEqual((result.returncode, result.stderr), (0, ""))
                self.assert_outputs(price_file(window, all_dates=LONGER), NAMES, window)

    def test_series_picks_and_orders_series_across_files(self):
        # A series left out is not read: its cells need not be prices.
        extra = NAMES + ["Spare", "Junk"]
        wide = self.write("wide.csv", csv_text(wide_rows(
            LONGER, extra, lambda series, day: "n/a!" if series == 21 else price(series, day))))
        vendor = self.write("Vendor.csv", vendor_file(30, LONGER))
        wanted = ["Vendor", "Spare"] + NAMES[2:][::-1]
        # Spaces around each name do not count.
        result = self.run_import("--series", " , ".join(wanted), wide, vendor)
        self.assertEqual((result.returncode, result.stderr), (0, ""))
        self.assertEqual(result.stdout, written(
            self.out, LONGER[-253], LONGER[-1],
            columns="prices from the columns 'Adj Close' for 1 and their own column for 19"))
        cells = {"Vendor": lambda day: "9" + price(30, day), "Spare": lambda day: price(20, day)}
        for series, name in enumerate(NAMES):
            cells[name] = lambda day, series=series: price(series, day)
        expected = "".join("\t".join(cells[name](LONGER.index(date)) for name in wanted) + "\n"
                           for date in LONGER[-253:]).encode()
        self.assert_outputs(expected, wanted, LONGER[-253:])

    def test_names_the_first_five_dates_left_out_and_counts_the_rest(self):
        dates = weekdays(270)
        rows = wide_rows(dates)
        gaps = dates[-8:-1]
        for date in gaps:
            rows[dates.index(date) + 1][1] = ""
            rows[dates.index(date) + 1][20] = "null"
        # A date that no chosen series has at all is no trading day of theirs: not reported.
        rows[dates.index(dates[-9]) + 1][1:] = [""] * 20
        path = self.write("p.csv", csv_text(rows))
        result = self.run_import(path)
        self.assertEqual(result.returncode, 0, result.stderr)
        named = "; ".join(f"{date} (no price for S1, S20)" for date in gaps[:5])
        self.assertEqual(result.stderr,
                         f"{PROGRAM}: 7 dates are left out of the window, since not every series "
                         f"has a price on them; a return across one spans two days: {named}, "
                         "and 2 more\n")
        self.assertIn(", 7 dates left out, ", result.stdout)
        shared = [date for date in dates if date not in gaps and date != dates[-9]]
        self.assertEqual(self.output("pricesperday.txt"),
                         price_file(shared[-253:], all_dates=dates))

    def test_makes_a_missing_directory_and_keeps_every_other_name_as_written(self):
        # Backquotes, $( ), quotes and tags are data: kept as they are.
        names = ["`touch x`", "$(touch y)", "a\"b'c", "<b>S</b>", "S 5 ",
                 "\u00e9t\u00e9"] + NAMES[6:]
        path = self.write("p.csv", csv_text(wide_rows(DATES, [quote(name) for name in names])))
        target = os.path.join(self.directory, "new", "run")
        result = self.run_import("--directory", target, path, directory=False)
        self.assertEqual((result.returncode, result.stderr), (0, ""))
        self.assertEqual(result.stdout, written(target, DATES[0], DATES[-1]))
        with open(os.path.join(target, "names.txt"), "rb") as file:
            self.assertEqual(file.read(), names_file(names))
        self.assertEqual(sorted(os.listdir(self.directory)), ["new", "out", "p.csv"])
        # A line feed in the directory's name is shown as an escape: the line stays one.
        target = os.path.join(self.directory, "run\nnext")
        result = self.run_import("--directory", target, path, directory=False)
        self.assertEqual((result.returncode, result.stderr), (0, ""))
        self.assertEqual(result.stdout, written(target.replace("\n", "\\n"), DATES[0],
                                                DATES[-1]))


class RefusesInput(Scratch):
    """Each refusal: its message, its exit status, and the old outputs untouched."""

    def expect_refusal(self, result, message, status=1):
        self.assertEqual((result.returncode, result.stderr, result.stdout),
                         (status, (USAGE if status == 2 else "") + f"{PROGRAM}: {message}\n", ""))
        self.assert_untouched()

    def check_refusals(self, cases):
        """Each case: files {name: text}, arguments with {name} for a file's path, and
        the message with {name} likewise."""
        for case in cases:
            with self.subTest(case["why"]):
                self.reset()
                paths = {name: self.write(name, data) for name, data in case["files"].items()}

                def placed(text):
                    for name, path in paths.items():
                        text = text.replace("{" + name + "}", path)
                    return text

                arguments = [placed(argument) for argument in case["arguments"]]
                self.expect_refusal(self.run_import(*arguments), placed(case["message"]),
                                    case.get("status", 1))

    def test_refuses_cells_that_are_not_positive_finite_prices(self):
        cases = [
            ("abc", "'abc' " + NO_NUMBER),
            (" 12.5", "' 12.5' " + NO_NUMBER),
            ("inf", "'inf' " + NO_NUMBER),
            ("0x1p3", "'0x1p3' " + NO_NUMBER),
            ("\"1,23.50\"", "'1,23.50' is not a number: a comma grouping thousands must be "
             "followed by three digits each time"),
            ("\"12,5\"", "'12,5' is not a number: a comma grouping thousands must be "
             "followed by three digits each time"),
            ("$$5", "'$$5' " + NO_NUMBER),
            ("0", "'0' is not a positive price; its log return would not be finite"),
            ("-0.0", "'-0.0' is not a positive price; its log return would not be finite"),
            ("-3.5", "'-3.5' is not a positive price; its log return would not be finite"),
            ("-$3.5", "'-$3.5' is not a positive price; its log return would not be finite"),
            ("1e-400", "'1e-400' is not a positive price; its log return would not be finite"),
            ("1e400", "'1e400' is too large for a double"),
            ("9" * 100000, "'" + "9" * 32 + "...' is too large for a double"),
        ]
        for cell, message in cases:
            with self.subTest(cell=cell[:40]):
                rows = wide_rows(DATES)
                rows[10][7] = cell
                path = self.write("p.csv", csv_text(rows))
                self.expect_refusal(self.run_import(path),
                                    f"{path}: line 11, column 8 (S7): {message}")

    def test_refuses_a_file_whose_decimal_mark_is_not_one(self):
        rows = wide_rows(DATES)
        rows[3][2], rows[9][5] = "12,5", "1.234,5"
        whole = wide_rows(DATES, cell=lambda series, day: str(series + day + 1))
        whole[3][2], whole[9][5] = "1,234", "2.345"
        self.check_refusals([
            {"why": "a decimal comma after decimal points", "files": {
                "p.csv": csv_text(rows, separator=";")}, "arguments": ["{p.csv}"],
             "message": "{p.csv}: line 4, column 3 (S2): '12,5' has a decimal comma, but "
                        "'10.0000' of {p.csv}: line 2, column 2 (S1) has a decimal point; "
                        "write every price of the file with one decimal mark"},
            {"why": "a lone comma and a lone point, each before three digits", "files": {
                "p.csv": csv_text(whole, separator="\t")}, "arguments": ["{p.csv}"],
             "message": "{p.csv}: line 10, column 6 (S5): '2.345' has a decimal point, but "
                        "'1,234' of {p.csv}: line 4, column 3 (S2) has a decimal comma; write "
                        "every price of the file with one decimal mark"},
        ])

    def test_refuses_dates_that_are_not_dates_or_not_in_order(self):
        def with_date(line, text, rows=None):
            rows = rows or wide_rows(DATES)
            rows[line - 1][0] = text
            return csv_text(rows)

        # The first date in the other order: a day above 12 after the first 20 dates.
        other = next(day for day in range(20, 253) if int(DATES[day][8:]) > 12)
        digits = [["date"] + NAMES] + [[f"0{day % 9 + 1}/0{day % 3 + 1}/2015"]
                                       + wide_rows(DATES)[day + 1][1:] for day in range(3)]
        newest = wide_rows(DATES)[:1] + wide_rows(DATES)[1:][::-1]
        self.check_refusals([
            {"why": "no date", "files": {"p.csv": with_date(6, "2015.01.09x")},
             "arguments": ["{p.csv}"],
             "message": "{p.csv}: line 6: '2015.01.09x' is not a date; dates are written like "
                        "2018-03-29, 2018/03/29, Mar 29, 2018, 29-Mar-2018, 03/29/2018 or "
                        "29.03.2018"},
            {"why": "no such day", "files": {"p.csv": with_date(6, "2015-02-30")},
             "arguments": ["{p.csv}"],
             "message": "{p.csv}: line 6: '2015-02-30' is no day of the calendar"},
            {"why": "another form", "files": {"p.csv": with_date(6, "2015/01/09")},
             "arguments": ["{p.csv}"],
             "message": "{p.csv}: line 6: '2015/01/09' is not written like the date "
                        f"'{DATES[0]}' of line 2; write every date of the file alike"},
            {"why": "a repeated date", "files": {"p.csv": with_date(6, DATES[3])},
             "arguments": ["{p.csv}"],
             "message": f"{{p.csv}}: line 6: {DATES[3]} repeats the date of line 5; remove the "
                        "repeated line"},
            {"why": "dates going back", "files": {"p.csv": with_date(6, DATES[1])},
             "arguments": ["{p.csv}"],
             "message": f"{{p.csv}}: line 6: {DATES[1]} comes before the date {DATES[3]} of "
                        "line 5, but the dates above it increase; sort the file by date"},
            {"why": "dates going forward in a newest-first file",
             "files": {"p.csv": with_date(6, DATES[-1], newest)}, "arguments": ["{p.csv}"],
             "message": f"{{p.csv}}: line 6: {DATES[-1]} comes after the date {DATES[-4]} of "
                        "line 5, but the dates above it decrease; sort the file by date"},
            {"why": "a two-digit year", "files": {"p.csv": dated(day_form("%d-%b-%y"))},
             "arguments": ["{p.csv}"],
             "message": "{p.csv}: line 2: '05-Jan-15' has a two-digit year, whose century is "
                        "a guess; save the file with four-digit years"},
            {"why": "day and month in an order no date settles",
             "files": {"p.csv": csv_text(digits)}, "arguments": ["{p.csv}"],
             "message": "{p.csv}: line 2: '01/01/2015' may be month/day or day/month, and no "
                        "date of the file has a field above 12 to settle it; give --date-order "
                        "MDY or --date-order DMY"},
            {"why": "day and month in both orders",
             "files": {"p.csv": dated(day_form("%m/%d/%Y")[:20] + day_form("%d/%m/%Y")[20:])},
             "arguments": ["{p.csv}"],
             "message": f"{{p.csv}}: line {other + 2}: '{day_form('%d/%m/%Y')[other]}' is in the "
                        "order DMY, but '01/13/2015' of line 8 in the order MDY; write every "
                        "date of the file in one order"},
            {"why": "--date-order that a date contradicts",
             "files": {"p.csv": dated(day_form("%d/%m/%Y"))},
             "arguments": ["--date-order", "MDY", "{p.csv}"],
             "message": "{p.csv}: line 8: '13/01/2015' is no day of the calendar in the "
                        "order MDY of --date-order"},
        ])

    def test_date_order_settles_what_no_date_of_the_file_does(self):
        # Only the first twelve days of each month: no field above 12.
        days = [day for day in weekdays(700) if int(day[8:]) <= 12][:253]
        forms = [datetime.date.fromisoformat(day).strftime("%d/%m/%Y") for day in days]
        path = self.write("p.csv", dated(forms))
        result = self.run_import("--date-order", "DMY", path)
        self.assertEqual((result.returncode, result.stderr), (0, ""))
        self.assertEqual(self.output("dates.txt"), dates_file(days))

    def test_refuses_files_it_cannot_use(self):
        good = csv_text(wide_rows(DATES))
        short_row = wide_rows(DATES)
        short_row[7] = short_row[7][:-1]
        nameless = wide_rows(DATES)
        nameless[0][4] = ""
        lowered = [[cell.lower() for cell in row] for row in wide_rows(DATES, [
            "Open", "High", "Low", "Volume"] + NAMES[4:])]
        self.check_refusals([
            {"why": "a file that is not there", "files": {}, "arguments": ["missing.csv"],
             "message": "missing.csv: cannot be read: No such file or directory"},
            {"why": "Latin-1 text", "files": {"latin.csv": good.replace("S5", "S\xe9").encode(
                "latin-1")}, "arguments": ["{latin.csv}"],
             "message": "{latin.csv}: line 1: the byte 0xE9 is not UTF-8 text; save the file "
                        "as UTF-8"},
            {"why": "UTF-16 without a byte-order mark",
             "files": {"u.csv": good.encode("utf-16-le")}, "arguments": ["{u.csv}"],
             "message": "{u.csv}: line 1: a NUL character, which no text file holds; save the "
                        "file as UTF-8 text"},
            {"why": "an empty file", "files": {"empty.csv": b""}, "arguments": ["{empty.csv}"],
             "message": "{empty.csv}: the file is empty; a header line is needed"},
            {"why": "an empty line", "files": {
                "gap.csv": good.replace(f"\n{DATES[5]},", f"\n\n{DATES[5]},")},
             "arguments": ["{gap.csv}"], "message": "{gap.csv}: line 7 is empty"},
            {"why": "a date column alone", "files": {"dates.csv": "date\n2015-01-05\n"},
             "arguments": ["{dates.csv}"],
             "message": "{dates.csv}: line 1: the header names no column after the date; "
                        "columns are separated by commas, semicolons or tabs"},
            {"why": "no header", "files": {"p.csv": csv_text(wide_rows(DATES)[1:])},
             "arguments": ["{p.csv}"],
             "message": "{p.csv}: line 1 holds a date; a header line naming the columns "
                        "comes first"},
            {"why": "a short line", "files": {"short.csv": csv_text(short_row)},
             "arguments": ["{short.csv}"],
             "message": "{short.csv}: line 8: 20 fields; the header has 21"},
            {"why": "an empty name", "files": {"nameless.csv": csv_text(nameless)},
             "arguments": ["{nameless.csv}"],
             "message": "{nameless.csv}: line 1, column 5: the name '' is empty or only white "
                        "space; a series name is one line of visible text"},
            {"why": "a stray quote", "files": {"quote.csv": good.replace("S5", "\"S5\"x")},
             "arguments": ["{quote.csv}"],
             "message": "{quote.csv}: line 1: ',' expected after '\"'"},
            {"why": "a column before the date that is no row number",
             "files": {"p.csv": csv_text([["id"] + row for row in wide_rows(DATES)[:1]]
                                         + [["7"] + row for row in wide_rows(DATES)[1:]])},
             "arguments": ["{p.csv}"],
             "message": "{p.csv}: line 1, column 1: 'id' stands before the date column 2 "
                        "('date') and is neither a row number nor a ticker column; put the "
                        "date column first"},
            {"why": "columns of a price history without a close",
             "files": {"p.csv": csv_text(lowered)}, "arguments": ["{p.csv}"],
             "message": "{p.csv}: line 1: one series in the columns of a price history, but "
                        "none of the columns 'open', 'high', 'low', 'volume', 's5', 's6', 's7', "
                        "'s8', 's9', 's10' and 10 more is a close or an adjusted close (Close, Price, "
                        "Last, Adj Close, Adjusted); name the price column with --field"},
            {"why": "two closes", "files": {"p.csv": vendor_file(
                1, DATES, header=["Date", "Open", "High", "Low", "Close", "Price", "Volume"])},
             "arguments": ["{p.csv}"],
             "message": "{p.csv}: line 1: one series in the columns of a price history, and "
                        "the columns 'Close', 'Price' may each be its price; choose one with "
                        "--field"},
            {"why": "a two-row header with no field row",
             "files": {"p.csv": csv_text(wide_rows(DATES)[:1] + [["x"] + NAMES]
                                         + wide_rows(DATES)[1:])},
             "arguments": ["{p.csv}"],
             "message": "{p.csv}: lines 1 and 2 are a header of two rows, but neither names "
                        "price fields only (Open, Close, Adj Close, ...); keep one header line, "
                        "or a field row and a ticker row"},
            {"why": "a header of three rows",
             "files": {"p.csv": csv_text(wide_rows(DATES)[:1] * 3 + wide_rows(DATES)[1:])},
             "arguments": ["{p.csv}"],
             "message": "{p.csv}: lines 1 to 3 are a header of 3 rows; keep one header line, "
                        "or a field row and a ticker row"},
            {"why": "R's columns beside one that is none",
             "files": {"p.csv": csv_text([["Index", "S1.Close", "S2"]] + [
                 [date, price(0, day), price(1, day)] for day, date in enumerate(DATES)])},
             "arguments": ["{p.csv}"],
             "message": "{p.csv}: line 1, column 3: 'S2' is no column TICKER.Field, as "
                        "'S1.Close' is; the file reads as R's columns, a series per ticker: "
                        "rename or remove the column"},
            {"why": "a series with no price", "files": {"p.csv": csv_text(
                [row[:-1] + ([row[-1]] if day == 0 else ["NA"])
                 for day, row in enumerate(wide_rows(DATES))])},
             "arguments": ["{p.csv}"],
             "message": "{p.csv}: column 21 (S20) holds no price"},
        ])

    def test_refuses_a_summary_not_last_and_bloomberg_sheets_it_cannot_read(self):
        lines = investing_file(0).splitlines()
        moved = "\n".join(lines[:-2] + [lines[-1], lines[-2]]) + "\n"
        other = "\n".join(lines[:-1] + ['"Total: 5","Lowest: 1.5","a","b","c"']) + "\n"
        sheet = [["A US Equity", "", "", "B US Equity", ""], ["Dates", "PX_LAST", "", "Dates",
                                                            "PX_LAST"]]
        rows = [[date, "1.5", "", date, "2.5"] for date in DATES[:5]]
        before = [["A US Equity", "", "B US Equity"], ["PX_LAST", "Dates", "PX_LAST"]]
        nameless = [["", "", "A US Equity"], ["Dates", "PX_LAST", "PX_OPEN"]]
        self.check_refusals([
            {"why": "a summary line that is not the last", "files": {"inv.csv": moved},
             "arguments": ["{inv.csv}"], "message": "{inv.csv}: line 254: 5 fields; the header "
                                                    "has 7"},
            {"why": "a last line that is no summary", "files": {"inv.csv": other},
             "arguments": ["{inv.csv}"], "message": "{inv.csv}: line 255: 5 fields; the header "
                                                    "has 7"},
            {"why": "a field before the first Dates", "files": {"b.csv": csv_text(
                before + [[cell if cell != "1.5" else "3" for cell in row[1:4]]
                          for row in rows])},
             "arguments": ["{b.csv}"], "message": "{b.csv}: line 2, column 1: 'PX_LAST' stands "
             "before the first Dates column of a Bloomberg sheet; each block of fields begins "
             "with its Dates"},
            {"why": "a column between blocks that holds prices", "files": {"b.csv": csv_text(
                sheet + rows[:2] + [rows[2][:2] + ["7"] + rows[2][3:]] + rows[3:])},
             "arguments": ["{b.csv}"], "message": "{b.csv}: column 3 holds no field on line 2 "
             "but is not empty; a Bloomberg sheet's blocks of Dates and fields are apart by "
             "empty columns"},
            {"why": "a price without a date", "files": {"b.csv": csv_text(
                sheet + rows + [["", "", "", DATES[5], "2.5"], ["", "1.5", "", "", ""]])},
             "arguments": ["{b.csv}"], "message": "{b.csv}: line 9, column 2 (A US Equity): "
             "'1.5' has no date in column 1"},
            {"why": "a field that no security names", "files": {"b.csv": csv_text(
                nameless + [[date, "1.5", "2"] for date in DATES[:5]])},
             "arguments": ["{b.csv}"], "message": "{b.csv}: line 2, column 2: no security on "
             "line 1 names the field 'PX_LAST' of a Bloomberg sheet"},
        ])

    def test_refuses_names_that_no_later_command_can_use(self):
        cases = [
            ("S\x1b[31m", "holds the control character U+001B", "'S\\x1b[31m'"),
            ("S\x7f", "holds the control character U+007F", "'S\\x7f'"),
            ("S\x85", "holds the control character U+0085", "'S\\x85'"),
            ("\u00a0", "is empty or only white space", "'\\xa0'"),
            ("\x0c", "is empty or only white space", "'\\x0c'"),
        ]
        for name, problem, shown in cases:
            with self.subTest(name=name):
                path = self.write("p.csv", csv_text(wide_rows(DATES, [name] + NAMES[1:])))
                self.expect_refusal(self.run_import(path),
                                    f"{path}: line 1, column 2: the name {shown} {problem}; "
                                    "a series name is one line of visible text")
        bad = os.fsencode(self.directory) + b"/\xff.csv"
        with open(bad, "wb") as file:
            file.write(vendor_file(1, DATES).encode())
        others = [self.write(f"{name}.csv", vendor_file(0, DATES)) for name in NAMES[1:]]
        result = self.run_import(os.fsdecode(bad), *others)
        shown = self.directory + "/\\udcff.csv"
        self.expect_refusal(result, f"{shown} (the series is named by its file's name): the "
                                    "name '\\udcff' is not UTF-8 text; a series name is one "
                                    "line of visible text")

    def test_refuses_two_series_of_one_name_naming_both_places(self):
        twenty = self.write("twenty.csv", csv_text(wide_rows(DATES, NAMES[:19] + ["S2"])))
        self.expect_refusal(self.run_import(twenty),
                            f"{twenty}: line 1, column 21: the name 'S2' is also that of "
                            f"{twenty}: line 1, column 3; each series needs a name of its own")
        files = [self.write(f"{folder}/S1.csv", vendor_file(0, DATES)) for folder in "ab"]
        wide = self.write("wide.csv", csv_text(wide_rows(DATES, NAMES[1:19])))
        self.expect_refusal(self.run_import(files[0], wide, files[1]),
                            f"{files[1]} (the series is named by its file's name): the name "
                            f"'S1' is also that of {files[0]} (the series is named by its "
                            "file's name); each series needs a name of its own")

    def test_refuses_series_it_cannot_choose(self):
        nineteen = self.write("nineteen.csv", csv_text(wide_rows(DATES, NAMES[:19])))
        twenty = self.write("twenty.csv", csv_text(wide_rows(DATES)))
        vendor = self.write("S2.csv", vendor_file(2, DATES))
        wanted = ",".join(NAMES)
        ten = ", ".join(f"'{name}'" for name in NAMES[:10])
        table = "reads as a table of series, a column each, named by the header"
        cases = [
            ([nineteen], f"the files hold 19 series ({ten} and 9 more); 20 are needed; for "
                         f"19, {WINDOWS}; {nineteen} {table}"),
            ([twenty, vendor], f"the files hold 21 series ({ten} and 11 more); name 20 of "
                               "them with --series, or write all 21 into history.txt with "
                               f"--history for price_correlation_windows; {twenty} {table}; "
                               f"{vendor} reads as one series in the columns of a price "
                               "history, named by the file's name"),
            (["--series", wanted.replace("S7", "S99"), twenty],
             f"series S99 is in none of the files; they hold {ten} and 10 more; {twenty} "
             f"{table}"),
            (["--series", wanted, twenty, vendor],
             f"series S2 is found 2 times: {twenty} column 3, {vendor} column 6"),
            (["--field", "Open", twenty],
             "--field 'Open' chooses the price column of a one-series file, a long table or a "
             "two-row header, but every file here is a table of series, a column each"),
            (["--field", "Bid", vendor, twenty],
             f"{vendor}: line 1: one series in the columns of a price history, but none of the "
             "columns 'Open', 'High', 'Low', 'Close', 'Adj Close', 'Volume' is 'Bid' of "
             "--field"),
        ]
        for arguments, message in cases:
            with self.subTest(message):
                self.expect_refusal(self.run_import(*arguments), message)

    def test_refuses_too_few_shared_dates_saying_how_many_and_when(self):
        rows = wide_rows(weekdays(260))
        # S9's prices start on the ninth date: 252 shared dates remain.
        for row in rows[1:9]:
            row[9] = ""
        path = self.write("p.csv", csv_text(rows))
        dates = weekdays(260)
        self.expect_refusal(self.run_import(path),
                            f"only 252 dates have a price in all 20 series, from {dates[8]} to "
                            f"{dates[-1]}; 253 are needed, and the prices of S9 begin last, on {dates[8]}")
        self.expect_refusal(self.run_import("--end", dates[-2], path),
                            f"only 251 dates up to {dates[-2]} have a price in all 20 series, "
                            f"from {dates[8]} to {dates[-2]}; 253 are needed, and the prices of S9 "
                            f"begin last, on {dates[8]}")
        self.expect_refusal(self.run_import("--end", "2000-01-01", path),
                            "no date up to 2000-01-01 has a price in all 20 series; the first "
                            f"that has is {dates[8]}, and the prices of S9 begin last, on "
                            f"{dates[8]}, and 253 are needed")
        # S9 ends before S20 begins.
        rows = wide_rows(dates)
        for row in rows[1:]:
            row[9 if row[0] > dates[100] else 20] = ""
        path = self.write("p.csv", csv_text(rows))
        self.expect_refusal(self.run_import(path),
                            f"no date has a price in all 20 series: the prices of S20 begin on "
                            f"{dates[101]}, after those of S9 end on {dates[100]}")

    def test_refuses_outputs_it_cannot_replace_before_changing_any(self):
        # A date left out, whose note a failed run does not say: the refusal is alone.
        rows = wide_rows(LONGER)
        rows[LONGER.index(LONGER[-3]) + 1][3] = ""
        path = self.write("p.csv", csv_text(rows))
        for name in OLD:
            with self.subTest(name):
                self.reset()
                os.remove(os.path.join(self.out, name))
                os.mkdir(os.path.join(self.out, name))
                result = self.run_import(path)
                self.assertEqual((result.returncode, result.stderr, result.stdout),
                                 (1, f"{PROGRAM}: {self.out}/{name}: is a directory; it cannot "
                                     "be replaced by a file\n", ""))
                self.assertEqual(sorted(os.listdir(self.out)), sorted(OLD))
                for other, data in OLD.items():
                    if other != name:
                        self.assertEqual(self.output(other), data)
        self.reset()
        plain = self.write("plain", "")
        result = self.run_import("--directory", plain, path, directory=False)
        self.assertEqual((result.returncode, result.stderr),
                         (1, f"{PROGRAM}: {plain}: is not a directory\n"))

    def test_refuses_a_file_larger_than_1_gib_before_reading_it(self):
        path = self.write("p.csv", csv_text(wide_rows(DATES)))
        # Sparse: its size is said, not written.
        os.truncate(path, (1 << 30) + 1)
        self.expect_refusal(self.run_import(path), f"{path}: is larger than 1 GiB, the most "
                            "a CSV file of prices is read; split it")

    def test_a_standard_output_that_fails_puts_every_output_back(self):
        path = self.write("p.csv", csv_text(wide_rows(DATES)))
        with open(os.devnull if not os.path.exists("/dev/full") else "/dev/full", "w") as full:
            if full.name == os.devnull:
                self.skipTest("no /dev/full")
            result = self.run_import(path, stdout=full)
        self.assertEqual((result.returncode, result.stderr),
                         (1, f"{PROGRAM}: standard output cannot be written: No space left on "
                             "device\n"))
        self.assert_untouched()
        # A directory made for the outputs goes again.
        with open("/dev/full", "w") as full:
            result = self.run_import("--directory", "new/run", path, directory=False,
                                     stdout=full)
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertEqual(sorted(os.listdir(self.directory)), ["out", "p.csv"])
        for option in ("--help", "--version"):
            with open("/dev/full", "w") as full:
                result = self.run_import(option, directory=False, stdout=full)
            self.assertEqual((result.returncode, result.stderr),
                             (1, f"{PROGRAM}: standard output cannot be written: No space "
                                 "left on device\n"))

    def test_refuses_a_wrong_command_line_with_status_2(self):
        path = self.write("p.csv", csv_text(wide_rows(DATES)))
        nineteen = ",".join(NAMES[:19])
        cases = [
            ([], "the following arguments are required: CSV"),
            (["--start", "2015-01-01", path], "--start begins a history; give it with --history"),
            (["--history", "--start", "2015-02-01", "--end", "2015-01-01", path],
             "--start 2015-02-01 comes after --end 2015-01-01"),
            ([path, "--end"], "argument --end: expected one argument"),
            (["--end", "2015-01-01", "--end=2015-02-02", path], "--end is given twice"),
            (["--end", "2015-13-01", path], "--end '2015-13-01' is no day of the calendar"),
            (["--end", "12/31/15", path], "--end '12/31/15' has a two-digit year, whose "
                                          "century is a guess; write four digits"),
            (["--end", "03/04/2015", path], "--end '03/04/2015' may be month/day or day/month; "
                                            "give --date-order MDY or --date-order DMY, or write "
                                            "it YYYY-MM-DD"),
            (["--history", "--start", "soon", path], "--start 'soon' is not a date; dates are "
             "written like 2018-03-29, 2018/03/29, Mar 29, 2018, 29-Mar-2018, 03/29/2018 or "
             "29.03.2018"),
            (["--series", nineteen, path],
             f"--series gives 19 names; pricesperday.txt holds 20 series: for 19, {WINDOWS}"),
            (["--series", "S1", "--history", path],
             "--series gives 1 name; a history needs 2 or more different series, separated "
             "by commas"),
            (["--history", "--series", "S1,S2,S1", path],
             "--series names 'S1' twice; it names different series, separated by commas"),
            (["--series", nineteen + ",S1", path],
             "--series names 'S1' twice; it names 20 different series, separated by commas"),
            (["--series", nineteen + ", ", path],
             "--series: name 20 is empty; it names 20 different series, separated by commas"),
            (["--field=", path], "--field names no column"),
            (["--directory=", path], "--directory names no directory"),
            (["--date-order", "YMD", path], "--date-order 'YMD' is neither MDY nor DMY"),
        ]
        for arguments, message in cases:
            with self.subTest(arguments=arguments):
                given = any(argument.startswith("--directory") for argument in arguments)
                self.expect_refusal(self.run_import(*arguments, directory=not given), message,
                                    status=2)

    def test_help_and_version_go_to_standard_output(self):
        for option in ("-h", "--help"):
            with self.subTest(option):
                result = self.run_import(option, directory=False)
                self.assertEqual((result.returncode, result.stderr), (0, ""))
                self.assertTrue(result.stdout.startswith(USAGE))
                for word in ("--date-order", "--field", "semicolons", "long table"):
                    self.assertIn(word, result.stdout)
        result = self.run_import("--version", directory=False)
        self.assertEqual((result.returncode, result.stderr, result.stdout),
                         (0, "", f"{PROGRAM} 1.0.0\n"))


class InProcess(Scratch):
    """main(argv) returns the exit status, as the command exits with it."""

    def call(self, arguments):
        out, err = io.StringIO(), io.StringIO()
        with contextlib.redirect_stdout(out), contextlib.redirect_stderr(err):
            status = importer.main(arguments)
        return status, out.getvalue(), err.getvalue()

    def test_main_returns_each_exit_status(self):
        path = self.write("p.csv", csv_text(wide_rows(DATES)))
        status, out, err = self.call(["--directory", self.out, path])
        self.assertEqual((status, err, out), (0, "", written(self.out, DATES[0], DATES[-1])))
        self.assertEqual(self.call(["--directory", self.out, path + "x"])[0], 1)
        self.assertEqual(self.call(["--series"])[0], 2)
        self.assertEqual(self.call(["--version"])[:2], (0, f"{PROGRAM} 1.0.0\n"))


class SilentlyWrongBefore(Scratch):
    """Files that were once imported with wrong data and exit 0."""

    def test_lowercase_columns_of_a_price_history_are_one_series(self):
        header = ["date", "open", "high", "low", "close", "volume"]
        files = [self.write(f"{name}.csv", vendor_file(series, DATES, adjusted=False,
                                                       header=header))
                 for series, name in enumerate(NAMES[:4])]
        # Four such files are four series, never the twenty columns besides their dates.
        self.expect_refused(self.run_import(*files),
                            "the files hold 4 series ('S1', 'S2', 'S3', 'S4'); 20 are needed; "
                            f"for 4, {WINDOWS}; 4 files each read as one series in the columns of a price "
                            "history, named by the file's name")
        files += [self.write(f"{name}.csv", vendor_file(series + 4, DATES, adjusted=False,
                                                        header=header))
                  for series, name in enumerate(NAMES[4:])]
        result = self.run_import(*files)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assert_outputs(price_file(DATES), NAMES, DATES)

    def test_files_of_a_generic_column_are_named_by_their_file_names(self):
        files = [self.write(f"{name}.csv", csv_text(
            [["date", "close"]] + [[date, price(series, day)] for day, date in enumerate(DATES)]))
            for series, name in enumerate(NAMES)]
        result = self.run_import(*files)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assert_outputs(price_file(DATES), NAMES, DATES)

    def test_an_adjusted_close_by_another_name_is_the_default_price(self):
        header = ["Date", "Open", "High", "Low", "Close", "Adjusted_close", "Volume"]
        files = [self.write(f"{name}.csv", vendor_file(series, DATES, header=header))
                 for series, name in enumerate(NAMES)]
        result = self.run_import(*files)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn("prices from the column 'Adjusted_close'", result.stdout)
        self.assert_outputs(price_file(DATES, cell=nine), NAMES, DATES)

    def expect_refused(self, result, message):
        self.assertEqual((result.returncode, result.stderr), (1, f"{PROGRAM}: {message}\n"))
        self.assert_untouched()


class Example(Scratch):
    """The bundled example: its generator and its CSV agree with its committed files."""

    def test_importing_the_example_csv_gives_the_example_files(self):
        result = self.run_import(os.path.join(EXAMPLE, "prices.csv"))
        self.assertEqual((result.returncode, result.stderr), (0, ""))
        for name in ("pricesperday.txt", "names.txt", "dates.txt"):
            with open(os.path.join(EXAMPLE, name), "rb") as file:
                self.assertEqual(self.output(name), file.read(), name)

    def test_the_generator_writes_the_committed_example(self):
        written_files = {name: os.path.join(self.directory, name) for name in (
            "names.txt", "prices.csv", "pricesperday.txt", "dates.txt")}
        with open(written_files["pricesperday.txt"], "wb") as prices:
            subprocess.run([sys.executable, MAKE_EXAMPLE, "--names", written_files["names.txt"],
                            "--csv", written_files["prices.csv"],
                            "--dates", written_files["dates.txt"]], stdout=prices, check=True)
        for name, path in written_files.items():
            with open(path, "rb") as made, open(os.path.join(EXAMPLE, name), "rb") as committed:
                self.assertEqual(made.read(), committed.read(), name)


if __name__ == "__main__":
    unittest.main()
