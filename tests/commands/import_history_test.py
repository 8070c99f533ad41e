#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Tests of price_correlation_import --history and of what limits a window: history.txt
and names.txt byte for byte for every layout the importer reads and for other counts of
series than 20, --start and --end, the dates left out, the series that ends first or
begins last, and messages that stay short for files of thousands of columns.

Run by ctest; by hand: python3 -B tests/commands/import_history_test.py
"""

import datetime
import os
import unittest

from import_prices_test import DATES, NAMES, OLD, PROGRAM, WINDOWS, Scratch, csv_forms, \
    csv_text, names_file, price, vendor_layouts, weekdays, wide_rows

OWN_COLUMNS = "each series' prices from its own column"


def history_file(dates, names, cell=price, all_dates=None):
    """What --history must write for the series NAMES over DATES, the days counted
    within ALL_DATES."""
    position = {date: day for day, date in enumerate(all_dates or dates)}
    lines = ["\t".join(["date"] + list(names))] + [
        "\t".join([date] + [cell(series, position[date]) for series in range(len(names))])
        for date in dates]
    return "".join(line + "\n" for line in lines).encode()


def history_written(directory, count, dates, left_out="no date", columns=OWN_COLUMNS):
    """The success line of --history."""
    return (f"{count} series, {len(dates)} days from {dates[0]} to {dates[-1]}, {left_out} "
            f"left out, {columns}: {directory}/history.txt and {directory}/names.txt "
            "written\n")


class History(Scratch):
    """--history: history.txt and names.txt, the earlier window's files left as they were."""

    def assert_history(self, result, names, dates, cell=price, all_dates=None,
                       columns=OWN_COLUMNS, stderr=""):
        self.assertEqual((result.returncode, result.stderr), (0, stderr))
        self.assertEqual(result.stdout, history_written(self.out, len(names), dates,
                                                        columns=columns))
        self.assertEqual(self.output("history.txt"),
                         history_file(dates, names, cell, all_dates))
        self.assertEqual(self.output("names.txt"), names_file(names))
        # The window's files of an earlier run are neither written nor removed.
        self.assertEqual(sorted(os.listdir(self.out)), sorted(list(OLD) + ["history.txt"]))
        for name in ("pricesperday.txt", "dates.txt"):
            self.assertEqual(self.output(name), OLD[name])

    def test_reads_every_layout_into_the_history(self):
        for case in csv_forms() + vendor_layouts():
            with self.subTest(case["why"]):
                self.reset()
                paths = [self.write(name, data) for name, data in case["files"].items()]
                result = self.run_import("--history", *case.get("options", []), *paths)
                stderr = case.get("stderr", "").replace("{dir}", self.directory).replace(
                    "{what}", "history")
                self.assert_history(result, case.get("names", NAMES), DATES,
                                    case.get("cell", price),
                                    columns=case.get("columns", OWN_COLUMNS), stderr=stderr)

    def test_takes_any_count_of_series_from_2(self):
        for count in (2, 3, 21, 30):
            with self.subTest(count=count):
                self.reset()
                names = [f"T{number}" for number in range(1, count + 1)]
                dates = weekdays(40)
                path = self.write("p.csv", csv_text(wide_rows(dates, names)))
                self.assert_history(self.run_import("--history", path), names, dates)
        # --series picks any number of them, in its order.
        self.reset()
        chosen = ["T30", "T2", "T7"]
        result = self.run_import("--history", "--series", ",".join(chosen), path)
        self.assertEqual((result.returncode, result.stderr), (0, ""))
        expected = [["date"] + chosen] + [[date] + [price(int(name[1:]) - 1, day)
                                                    for name in chosen]
                                          for day, date in enumerate(dates)]
        self.assertEqual(self.output("history.txt"),
                         csv_text(expected, separator="\t").encode())

    def test_start_and_end_bound_the_history_in_any_form_of_date(self):
        dates = weekdays(40)
        path = self.write("p.csv", csv_text(wide_rows(dates)))
        day = datetime.date.fromisoformat
        saturday = (day(dates[9]) + datetime.timedelta(days=(5 - day(dates[9]).weekday()) % 7))
        cases = [
            (["--start", dates[3]], dates[3:]),
            (["--end", dates[30]], dates[:31]),
            (["--start", saturday.isoformat(), "--end", dates[-2]],
             [date for date in dates[:-1] if date > saturday.isoformat()]),
            (["--start", day(dates[8]).strftime("%d.%m.%Y"),
              "--end", day(dates[20]).strftime("%b %d, %Y")], dates[8:21]),
            (["--date-order", "DMY", "--start", "03/02/2015"],
             [date for date in dates if date >= "2015-02-03"]),
            (["--start", "1999-01-01", "--end", "2099-01-01"], dates),
        ]
        for options, expected in cases:
            with self.subTest(options=options):
                self.reset()
                self.assert_history(self.run_import("--history", *options, path), NAMES,
                                    expected, all_dates=dates)

    def test_names_the_dates_left_out_of_the_history(self):
        dates = weekdays(30)
        rows = wide_rows(dates)
        rows[11][3] = "NA"
        rows[12][3] = rows[12][5] = ""
        # Before the first shared date: outside the history, not left out of it.
        rows[1][2] = ""
        path = self.write("p.csv", csv_text(rows))
        kept = [date for date in dates[1:] if date not in dates[10:12]]
        result = self.run_import("--history", path)
        self.assertEqual(result.stderr,
                         f"{PROGRAM}: 2 dates are left out of the history, since not every "
                         "series has a price on them; a return across one spans two days: "
                         f"{dates[10]} (no price for S3); {dates[11]} (no price for S3, S5)\n")
        self.assertIn(f"20 series, {len(kept)} days from {dates[1]} to {dates[-1]}, 2 dates "
                      "left out, ", result.stdout)
        self.assertEqual(self.output("history.txt"), history_file(kept, NAMES, all_dates=dates))

    def test_refuses_a_history_of_fewer_than_3_dates_or_2_series(self):
        dates = weekdays(10)
        path = self.write("p.csv", csv_text(wide_rows(dates, NAMES[:3])))
        one = self.write("one.csv", csv_text(wide_rows(dates, ["Alone"])))
        rows = wide_rows(dates, NAMES[:3])
        rows[-1][2] = rows[-2][2] = ""
        short = self.write("short.csv", csv_text(rows))
        cases = [
            (["--start", dates[8]], f"only 2 dates from {dates[8]} have a price in all 3 "
                                    f"series, from {dates[8]} to {dates[9]}; 3 are needed"),
            (["--end", dates[0]], f"only 1 date up to {dates[0]} has a price in all 3 series, "
                                  f"from {dates[0]} to {dates[0]}; 3 are needed"),
            (["--start", "2030-01-01"], "no date from 2030-01-01 has a price in all 3 series; "
                                        f"those that have run from {dates[0]} to {dates[-1]}, "
                                        "and 3 are needed"),
            (["--start", dates[8], short], f"no date from {dates[8]} has a price in all 3 "
                                           f"series; those that have run from {dates[0]} to "
                                           f"{dates[7]}, and the prices of S2 end first, on "
                                           f"{dates[7]}, and 3 are needed"),
            (["--start", dates[2], "--end", dates[3]],
             f"only 2 dates from {dates[2]} up to {dates[3]} have a price in all 3 series, from "
             f"{dates[2]} to {dates[3]}; 3 are needed"),
            ([one], f"the files hold 1 series ('Alone'); a history needs 2 or more; {one} "
                    "reads as a table of series, a column each, named by the header"),
        ]
        for options, message in cases:
            with self.subTest(options=options):
                paths = [] if options[-1] in (one, short) else [path]
                result = self.run_import("--history", *options, *paths)
                self.assertEqual((result.returncode, result.stderr, result.stdout),
                                 (1, f"{PROGRAM}: {message}\n", ""))
                self.assert_untouched()


class WhatLimitsTheWindow(Scratch):
    """The series that ends the window or history early, or starts it late, named."""

    def test_names_the_series_whose_prices_end_first(self):
        dates = weekdays(270)
        rows = wide_rows(dates)
        # S4 and S12 stop ten dates before the others; the rest run to the last date.
        for row in rows[-10:]:
            row[4] = row[12] = ""
        path = self.write("p.csv", csv_text(rows))
        ends = dates[-11]
        cases = [
            ([], "window", f"the files' last date {dates[-1]}", "them"),
            (["--end", "2099-01-01"], "window",
             f"{dates[-1]}, the files' last date up to --end 2099-01-01", "them"),
            (["--history", "--end", dates[-3]], "history",
             f"{dates[-3]}, the files' last date up to --end {dates[-3]}", "them"),
        ]
        for options, what, bound, them in cases:
            with self.subTest(options=options):
                self.reset()
                result = self.run_import(*options, path)
                self.assertEqual((result.returncode, result.stderr),
                                 (0, f"{PROGRAM}: the {what} ends on {ends}, before {bound}, "
                                     f"since the prices of S4, S12 end there; leave {them} out "
                                     f"with --series for a later {what}\n"))
        # Up to a date before their end, nothing ends early.
        result = self.run_import("--end", ends, path)
        self.assertEqual((result.returncode, result.stderr), (0, ""))

    def test_names_a_last_date_that_some_series_lacks(self):
        dates = weekdays(260)
        rows = wide_rows(dates)
        rows[-1][7] = ""
        rows[-2][9] = ""
        path = self.write("p.csv", csv_text(rows))
        result = self.run_import(path)
        self.assertEqual((result.returncode, result.stderr),
                         (0, f"{PROGRAM}: the window ends on {dates[-3]}, before the files' "
                             f"last date {dates[-1]}, since no later date has a price in every "
                             f"series; on {dates[-2]}, none for S9\n"))

    def test_lists_of_series_stay_short_for_thousands_of_columns(self):
        for count in (520, 10020):
            with self.subTest(count=count):
                names = [f"C{number}" for number in range(1, count + 1)]
                path = self.write("wide.csv", csv_text(wide_rows(
                    weekdays(3), names, lambda series, day: "1.5")))
                ten = ", ".join(f"'{name}'" for name in names[:10])
                result = self.run_import(path)
                self.assertEqual((result.returncode, result.stdout), (1, ""))
                self.assertEqual(result.stderr,
                                 f"{PROGRAM}: the files hold {count} series ({ten} and "
                                 f"{count - 10} more); name 20 of them with --series, or write "
                                 f"all {count} into history.txt with --history for "
                                 "price_correlation_windows; "
                                 f"{path} reads as a table of series, a column each, named by "
                                 "the header\n")
                self.assertLess(len(result.stderr), 400)
                # A date that half the series lack names ten of them.
                rows = wide_rows(weekdays(4), names, lambda series, day: "1.5")
                rows[2][1::2] = [""] * len(rows[2][1::2])
                self.write("wide.csv", csv_text(rows))
                result = self.run_import("--history", path)
                self.assertEqual(result.returncode, 0, result.stderr)
                lacking = ", ".join(names[0:20:2])
                self.assertIn(f"(no price for {lacking} and {count // 2 - 10} more)\n",
                              result.stderr)
                self.assertLess(len(result.stderr), 400)

    def test_refuses_n_other_than_20_without_history(self):
        path = self.write("p.csv", csv_text(wide_rows(DATES, NAMES[:3])))
        result = self.run_import(path)
        self.assertEqual((result.returncode, result.stderr),
                         (1, f"{PROGRAM}: the files hold 3 series ('S1', 'S2', 'S3'); 20 are "
                             f"needed; for 3, {WINDOWS}; {path} reads as a table of series, a "
                             "column each, named by the header\n"))
        self.assert_untouched()


if __name__ == "__main__":
    unittest.main()
