#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Tests of commands/price_correlation_import, run as a user runs it: CSV files in a
scratch directory, the two files it writes compared byte for byte, and every refusal
with its message, its exit status and the outputs left as they were.

Run by ctest; by hand: python3 tests/commands/import_prices_test.py
"""

import datetime
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
IMPORT = os.path.join(ROOT, "commands", "price_correlation_import")
MAKE_EXAMPLE = os.path.join(ROOT, "tools", "make_example.py")
EXAMPLE = os.path.join(ROOT, "example")
PROGRAM = "price_correlation_import"
USAGE = (f"usage: {PROGRAM} [--series NAMES] [--end DATE] [--field COLUMN] "
         "[--directory DIR] CSV...\n")
NAMES = [f"S{number}" for number in range(1, 21)]
# Outputs from an earlier run, which a refused run must leave as they are.
OLD = {"pricesperday.txt": b"old prices\n", "names.txt": b"old names\n"}


def weekdays(count, first=datetime.date(2015, 1, 5)):
    """count weekdays from first, as YYYY-MM-DD."""
    days = []
    day = first
    while len(days) < count:
        if day.weekday() < 5:
            days.append(day.isoformat())
        day += datetime.timedelta(days=1)
    return days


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


def csv_text(rows, end="\n"):
    return "".join(",".join(row) + end for row in rows)


def price_file(dates, series=range(20), cell=price, all_dates=None):
    """What the importer must write for the days of dates, counted within all_dates."""
    position = {date: day for day, date in enumerate(all_dates or dates)}
    return "".join("\t".join(cell(one, position[date]) for one in series) + "\n"
                   for date in dates).encode()


def names_file(names):
    return "".join(name + "\n" for name in names).encode()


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
        with open(path, "wb") as file:
            file.write(data if isinstance(data, bytes) else data.encode())
        return path

    def run_import(self, *arguments, directory=True):
        command = [sys.executable, IMPORT] + (["--directory", self.out] if directory else [])
        return subprocess.run(command + list(arguments), capture_output=True, text=True,
                              cwd=self.directory, check=False)

    def output(self, name):
        with open(os.path.join(self.out, name), "rb") as file:
            return file.read()

    def assert_untouched(self):
        """The old outputs as they were, and no temporary file left beside them."""
        self.assertEqual(sorted(os.listdir(self.out)), sorted(OLD))
        for name, data in OLD.items():
            self.assertEqual(self.output(name), data, name)


DATES = weekdays(253)
LONGER = weekdays(260)


def vendor_file(series, dates, adjusted=True):
    """One series in a data vendor's layout; Close and Adj Close differ."""
    header = ["Date", "Open", "High", "Low", "Close"] + (["Adj Close"] if adjusted else []) + [
        "Volume"]
    rows = [header]
    for day, date in enumerate(dates):
        close = price(series, day)
        rows.append([date, "1.0", "2.0", "0.5", close] + ([f"9{close}"] if adjusted else [])
                    + ["1000"])
    return csv_text(rows)


class ImportsPrices(Scratch):
    """Inputs that import: the price file and the names, byte for byte."""

    def test_writes_the_window_from_each_layout_and_form_of_csv(self):
        plain = csv_text(wide_rows(DATES))
        quoted_names = ["\"S1, A\""] + NAMES[1:]
        quoted = [["date"] + quoted_names] + [
            [row[0]] + [f"\"{cell}\"" for cell in row[1:]] for row in wide_rows(DATES)[1:]]
        cases = [
            {"why": "a wide table, LF line ends", "files": {"p.csv": plain}},
            {"why": "a byte-order mark, CR LF and an empty last line",
             "files": {"p.csv": b"\xef\xbb\xbf" + csv_text(wide_rows(DATES), "\r\n").encode()
                       + b"\r\n"}},
            {"why": "quoted fields, a comma inside a quoted name",
             "files": {"p.csv": csv_text(quoted)},
             "names": ["S1, A"] + NAMES[1:]},
            {"why": "dates with a time of day, as data frames write them",
             "files": {"p.csv": csv_text(
                 [row if i == 0 else [row[0] + " 00:00:00"] + row[1:]
                  for i, row in enumerate(wide_rows(DATES))])}},
            {"why": "two wide tables side by side, their series in the files' order",
             "files": {"a.csv": csv_text(wide_rows(DATES, NAMES[:8])),
                       "b.csv": csv_text(wide_rows(
                           DATES, NAMES[8:], lambda series, day: price(series + 8, day)))}},
            {"why": "twenty vendor files, priced by their Adj Close",
             "files": {f"{name}.csv": vendor_file(series, DATES)
                       for series, name in enumerate(NAMES)},
             "cell": lambda series, day: "9" + price(series, day)},
            {"why": "vendor files with --field Close",
             "files": {f"{name}.csv": vendor_file(series, DATES)
                       for series, name in enumerate(NAMES)},
             "options": ["--field", "Close"]},
            {"why": "vendor files without Adj Close are priced by their Close",
             "files": {f"{name}.csv": vendor_file(series, DATES, adjusted=False)
                       for series, name in enumerate(NAMES)}},
            {"why": "prices of the tool's own forms keep their text",
             "files": {"p.csv": csv_text(wide_rows(
                 DATES, cell=lambda series, day: ("+1.5e2", ".5", "7.", "12.500")[series % 4]))},
             "cell": lambda series, day: ("+1.5e2", ".5", "7.", "12.500")[series % 4]},
        ]
        for case in cases:
            with self.subTest(case["why"]):
                self.reset()
                paths = [self.write(name, data) for name, data in case["files"].items()]
                result = self.run_import(*case.get("options", []), *paths)
                self.assertEqual((result.returncode, result.stderr), (0, ""))
                self.assertEqual(result.stdout,
                                 f"253 days from {DATES[0]} to {DATES[-1]}, no date left out: "
                                 f"{self.out}/pricesperday.txt and {self.out}/names.txt written\n")
                self.assertEqual(self.output("pricesperday.txt"),
                                 price_file(DATES, cell=case.get("cell", price)))
                self.assertEqual(self.output("names.txt"), names_file(case.get("names", NAMES)))
                self.assertEqual(sorted(os.listdir(self.out)), sorted(OLD))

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
                self.assertEqual(self.output("pricesperday.txt"),
                                 price_file(window, all_dates=LONGER))

    def test_series_picks_and_orders_series_across_files(self):
        # A series left out is not read: its cells need not be prices.
        extra = NAMES + ["Spare", "Junk"]
        wide = self.write("wide.csv", csv_text(wide_rows(
            LONGER, extra, lambda series, day: "n/a!" if series == 21 else price(series, day))))
        vendor = self.write("Vendor.csv", vendor_file(30, LONGER))
        wanted = ["Vendor", "Spare"] + NAMES[2:][::-1]
        result = self.run_import("--series", ",".join(wanted), wide, vendor)
        self.assertEqual((result.returncode, result.stderr), (0, ""))
        cells = {"Vendor": lambda day: "9" + price(30, day), "Spare": lambda day: price(20, day)}
        for series, name in enumerate(NAMES):
            cells[name] = lambda day, series=series: price(series, day)
        expected = "".join("\t".join(cells[name](LONGER.index(date)) for name in wanted) + "\n"
                           for date in LONGER[-253:]).encode()
        self.assertEqual(self.output("pricesperday.txt"), expected)
        self.assertEqual(self.output("names.txt"), names_file(wanted))

    def test_leaves_out_each_date_a_series_lacks_and_says_so(self):
        for marker in ("", "null", "NaN", "N/A", "-"):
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
                self.assertTrue(result.stdout.startswith(
                    f"253 days from {LONGER[-254]} to {LONGER[-1]}, 1 date left out: "))
                window = [date for date in LONGER[-254:] if date != gap]
                self.assertEqual(self.output("pricesperday.txt"),
                                 price_file(window, all_dates=LONGER))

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
        self.assertIn(", 7 dates left out: ", result.stdout)
        shared = [date for date in dates if date not in gaps and date != dates[-9]]
        self.assertEqual(self.output("pricesperday.txt"),
                         price_file(shared[-253:], all_dates=dates))


class RefusesInput(Scratch):
    """Each refusal: its message, its exit status, and the old outputs untouched."""

    def expect_refusal(self, result, message, status=1):
        self.assertEqual((result.returncode, result.stderr, result.stdout),
                         (status, f"{PROGRAM}: {message}\n" + (USAGE if status == 2 else ""), ""))
        self.assert_untouched()

    def test_refuses_cells_that_are_not_positive_finite_prices(self):
        cases = [
            ("abc", "'abc' is not a number"),
            ("\"$12.50\"", "'$12.50' is not a number"),
            ("\"1,234.50\"", "'1,234.50' is not a number"),
            (" 12.5", "' 12.5' is not a number"),
            ("inf", "'inf' is not a number"),
            ("0x1p3", "'0x1p3' is not a number"),
            ("0", "'0' is not a positive price; its log return would not be finite"),
            ("-0.0", "'-0.0' is not a positive price; its log return would not be finite"),
            ("-3.5", "'-3.5' is not a positive price; its log return would not be finite"),
            ("1e-400", "'1e-400' is not a positive price; its log return would not be finite"),
            ("1e400", "'1e400' is too large for a double"),
        ]
        for cell, message in cases:
            with self.subTest(cell=cell):
                rows = wide_rows(DATES)
                rows[10][7] = cell
                path = self.write("p.csv", csv_text(rows))
                self.expect_refusal(self.run_import(path),
                                    f"{path}: line 11, column 8 (S7): {message}")

    def test_refuses_dates_that_are_not_dates_or_do_not_increase(self):
        cases = [
            (lambda rows: rows[5].__setitem__(0, "2015/01/09"),
             "line 6: '2015/01/09' is not a date YYYY-MM-DD"),
            (lambda rows: rows[5].__setitem__(0, "2015-02-30"),
             "line 6: '2015-02-30' is not a date YYYY-MM-DD"),
            (lambda rows: rows[5].__setitem__(0, f"{DATES[4]}x"),
             f"line 6: '{DATES[4]}x' is not a date YYYY-MM-DD"),
            (lambda rows: rows[5].__setitem__(0, DATES[3]),
             f"line 6: {DATES[3]} repeats the date {DATES[3]} of line 5; dates must increase"),
            (lambda rows: rows[5].__setitem__(0, DATES[1]),
             f"line 6: {DATES[1]} comes before the date {DATES[3]} of line 5; "
             "dates must increase"),
        ]
        for change, message in cases:
            with self.subTest(message):
                rows = wide_rows(DATES)
                change(rows)
                path = self.write("p.csv", csv_text(rows))
                self.expect_refusal(self.run_import(path), f"{path}: {message}")

    def test_refuses_files_it_cannot_use(self):
        good = csv_text(wide_rows(DATES))
        short_row = wide_rows(DATES)
        short_row[7] = short_row[7][:-1]
        nameless = wide_rows(DATES)
        nameless[0][4] = ""
        cases = [
            ("missing.csv", None, "{path}: cannot be read: No such file or directory"),
            ("latin.csv", good.replace("S5", "S\xe9").encode("latin-1"),
             "{path}: line 1: the text is not UTF-8"),
            ("empty.csv", b"", "{path}: the file is empty; a header line is needed"),
            ("gap.csv", good.replace(f"\n{DATES[5]},", f"\n\n{DATES[5]},"),
             "{path}: line 7 is empty"),
            ("dates.csv", "date\n2015-01-05\n", "{path}: line 1: the header names no column "
             "after the date"),
            ("short.csv", csv_text(short_row), "{path}: line 8: 20 fields; the header has 21"),
            ("nameless.csv", csv_text(nameless),
             "{path}: line 1, column 5: '' cannot name a series"),
            ("quote.csv", good.replace("S5", "\"S5\"x"), "{path}: line 1: ',' expected after '\"'"),
        ]
        for name, data, message in cases:
            with self.subTest(name):
                path = os.path.join(self.directory, name)
                if data is not None:
                    self.write(name, data)
                self.expect_refusal(self.run_import(path), message.format(path=path))

    def test_refuses_series_it_cannot_choose(self):
        nineteen = self.write("nineteen.csv", csv_text(wide_rows(DATES, NAMES[:19])))
        twenty = self.write("twenty.csv", csv_text(wide_rows(DATES)))
        vendor = self.write("S2.csv", vendor_file(2, DATES))
        wanted = ",".join(NAMES)
        cases = [
            ([nineteen], "the files hold 19 series; name 20 of them with --series"),
            ([twenty, vendor], "the files hold 21 series; name 20 of them with --series"),
            (["--series", wanted.replace("S7", "S99"), twenty], "series S99 is in none of the files"),
            (["--series", wanted, twenty, vendor],
             f"series S2 is found 2 times: {twenty} column 3, {vendor} column 6"),
            (["--field", "Open", twenty],
             "--field Open is for files with a Close column; none of the files has one"),
            (["--field", "Last", vendor, twenty],
             f"{vendor}: line 1: the header has no column Last"),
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
                            f"{dates[-1]}; 253 are needed")
        self.expect_refusal(self.run_import("--end", dates[-2], path),
                            f"only 251 dates up to {dates[-2]} have a price in all 20 series, "
                            f"from {dates[8]} to {dates[-2]}; 253 are needed")
        self.expect_refusal(self.run_import("--end", "2000-01-01", path),
                            "no date up to 2000-01-01 has a price in all 20 series; "
                            "253 are needed")

    def test_refuses_a_directory_it_cannot_write_in(self):
        path = self.write("p.csv", csv_text(wide_rows(DATES)))
        missing = os.path.join(self.directory, "missing")
        result = self.run_import("--directory", missing, path, directory=False)
        self.assertEqual((result.returncode, result.stderr),
                         (1, f"{PROGRAM}: {missing}: no such directory\n"))
        # A price file that cannot be replaced: the names stay as they were too.
        os.remove(os.path.join(self.out, "pricesperday.txt"))
        os.mkdir(os.path.join(self.out, "pricesperday.txt"))
        result = self.run_import(path)
        self.assertEqual((result.returncode, result.stderr, result.stdout),
                         (1, f"{PROGRAM}: {self.out}/pricesperday.txt: cannot be written: "
                             "Is a directory\n", ""))
        self.assertEqual(sorted(os.listdir(self.out)), sorted(OLD))
        self.assertEqual(self.output("names.txt"), OLD["names.txt"])

    def test_refuses_a_wrong_command_line_with_status_2(self):
        path = self.write("p.csv", csv_text(wide_rows(DATES)))
        nineteen = ",".join(NAMES[:19])
        cases = [
            ([], "no CSV file is given"),
            (["--start", "2015-01-01", path], "unknown option --start"),
            ([path, "--end"], "--end needs a value"),
            (["--end", "2015-01-01", "--end=2015-02-02", path], "--end is given twice"),
            (["--end", "31.12.2015", path], "--end 31.12.2015 is not a date YYYY-MM-DD"),
            (["--end", "2015-13-01", path], "--end 2015-13-01 is not a date YYYY-MM-DD"),
            (["--series", nineteen, path],
             "--series names 20 different series, separated by commas"),
            (["--series", nineteen + ",S1", path],
             "--series names 20 different series, separated by commas"),
            (["--field=", path], "--field names no column"),
        ]
        for arguments, message in cases:
            with self.subTest(arguments=arguments):
                self.expect_refusal(self.run_import(*arguments), message, status=2)


class Example(Scratch):
    """The bundled example: its generator and its CSV agree with its committed files."""

    def test_importing_the_example_csv_gives_the_example_price_file_and_names(self):
        result = self.run_import(os.path.join(EXAMPLE, "prices.csv"))
        self.assertEqual((result.returncode, result.stderr), (0, ""))
        for name in ("pricesperday.txt", "names.txt"):
            with open(os.path.join(EXAMPLE, name), "rb") as file:
                self.assertEqual(self.output(name), file.read(), name)

    def test_the_generator_writes_the_committed_example(self):
        written = {name: os.path.join(self.directory, name)
                   for name in ("names.txt", "prices.csv", "pricesperday.txt")}
        with open(written["pricesperday.txt"], "wb") as prices:
            subprocess.run([sys.executable, MAKE_EXAMPLE, "--names", written["names.txt"],
                            "--csv", written["prices.csv"]], stdout=prices, check=True)
        for name, path in written.items():
            with open(path, "rb") as made, open(os.path.join(EXAMPLE, name), "rb") as committed:
                self.assertEqual(made.read(), committed.read(), name)


if __name__ == "__main__":
    unittest.main()
