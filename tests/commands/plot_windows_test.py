#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Tests of price_correlation_plot --windows: the picture of a windows.tsv fixture
(tests/commands/windows/, made by make_windows_fixture.py), its points the file's
figures and its gaps the file's nan, the same bytes when drawn again; a one-line refusal
and no picture for each kind of malformed file; the options it does not go with.

Run by ctest; by hand: /usr/bin/python3 -B tests/commands/plot_windows_test.py
"""

import math
import os
import shutil
import struct
import subprocess
import unittest

from fixtures import COMMANDS, scratch, skip_unless

skip_unless(programs=(("gnuplot", "gnuplot-nox"),), why="the pictures")

from price_correlation_tools.pictures import windows_png  # noqa: E402
from price_correlation_tools.run import windows as windows_file  # noqa: E402

PLOT = os.path.join(COMMANDS, "price_correlation_plot")
FIXTURE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "windows", "windows.tsv")


def plot(*arguments):
    return subprocess.run([PLOT, *arguments], capture_output=True, text=True, check=False)


def fixture_lines():
    with open(FIXTURE, encoding="utf-8") as file:
        return file.read().splitlines()


class Picture(unittest.TestCase):
    def test_fixture_drawn_into_the_run_directory_the_same_each_time(self):
        directory = os.path.join(scratch(self), "run")
        os.makedirs(directory)
        shutil.copy(FIXTURE, directory)
        drawn = []
        for _ in range(2):
            result = plot("--windows", directory)
            picture = os.path.join(directory, "windows.png")
            self.assertEqual((result.returncode, result.stderr), (0, ""))
            self.assertEqual(result.stdout, f"written: {picture}\n")
            with open(picture, "rb") as file:
                drawn.append(file.read())
        self.assertEqual(drawn[0][:8], b"\x89PNG\r\n\x1a\n")
        self.assertEqual(struct.unpack(">I", drawn[0][16:20])[0], windows_png.WIDTH)
        self.assertEqual(drawn[0], drawn[1])

    def test_points_are_the_files_figures_and_nan_a_gap(self):
        windows = windows_file.read_windows(os.path.dirname(FIXTURE))
        files, numbers = windows_png.windows_files(windows, "title")
        rows = [line.split("\t") for line in files["windows.dat"]]
        columns = [column for column, _, _ in windows_png.PANELS]
        fields = [line.split("\t") for line in fixture_lines()]
        self.assertEqual(len(rows), len(fields) - 1)
        for row, line in zip(rows, fields[1:]):
            for value, column in zip(row[1:], columns):
                text = line[fields[0].index(column)]
                if text in ("", "nan"):
                    self.assertEqual(value, "NaN")
                else:
                    self.assertEqual(float(value), float(text))
        days = [int(row[0]) // 86400 for row in rows]
        self.assertEqual(days, sorted(set(days)))
        # The fixture has a first window without survival and windows of nan: the
        # picture says what its gaps are.
        self.assertEqual(numbers["note_lines"], 1)
        self.assertTrue(math.isnan(windows[0].survival))


class Refusals(unittest.TestCase):
    def test_each_malformed_file_refused_in_one_line_and_nothing_drawn(self):
        header, first, second = fixture_lines()[:3]
        def change(line, column, text):
            fields = line.split("\t")
            fields[windows_file.COLUMNS.index(column)] = text
            return "\t".join(fields)
        cases = [
            ("wrong header", [header.replace("survival", "survivals"), first],
             "line 1 is not windows.tsv's header"),
            ("no window", [header], "holds no window, only its header"),
            ("a field too few", [header, first.rsplit("\t", 1)[0]],
             "line 2 holds 8 fields; 9 are needed"),
            ("a field too many", [header, first + "\tx"], "line 2 holds 10 fields"),
            ("bad date", [header, change(first, "last_date", "2019-02-30")],
             "line 2, last_date: '2019-02-30' is not a date YYYY-MM-DD"),
            ("window ends before it starts",
             [header, change(first, "first_date", "2030-01-01")],
             "last_date 2019-04-22 does not come after first_date 2030-01-01"),
            ("bad number", [header, change(first, "market_mode", "0,5")],
             "line 2, market_mode: '0,5' is not a number or nan"),
            ("infinite", [header, change(first, "tree_length", "inf")],
             "line 2, tree_length: 'inf' is not a number or nan"),
            ("bad count", [header, change(first, "finite_pairs", "-1")],
             "line 2, finite_pairs: '-1' is not a whole number of 0 or more"),
            ("no survival after the first", [header, first, change(second, "survival", "")],
             "line 3, survival: is empty; only the first window may have none"),
            ("dates not increasing", [header, second, change(first, "survival", "1")],
             "line 3: last_date 2019-04-22 does not come after 2019-05-20"),
            ("same date twice", [header, first, change(first, "survival", "1")],
             "line 3: last_date 2019-04-22 does not come after 2019-04-22"),
        ]
        for what, lines, message in cases:
            with self.subTest(what):
                directory = os.path.join(scratch(self), "run")
                os.makedirs(directory)
                path = os.path.join(directory, "windows.tsv")
                with open(path, "w", encoding="utf-8") as file:
                    file.write("".join(line + "\n" for line in lines))
                result = plot("--windows", directory)
                self.assertEqual(result.returncode, 1)
                self.assertEqual(result.stdout, "")
                self.assertEqual(result.stderr.count("\n"), 1, result.stderr)
                self.assertTrue(result.stderr.startswith(
                    f"price_correlation_plot: {path}: "), result.stderr)
                self.assertIn(message, result.stderr)
                self.assertEqual(os.listdir(directory), ["windows.tsv"])

    def test_no_file_and_options_for_the_matrices(self):
        directory = scratch(self)
        result = plot("--windows", directory)
        self.assertEqual(result.returncode, 1)
        self.assertIn("windows.tsv: no such file; price_correlation_windows --step S "
                      "writes it", result.stderr)
        for option in (["--tree"], ["--cluster"], ["--names", "names.txt"]):
            with self.subTest(option=option[0]):
                result = plot("--windows", *option, directory)
                self.assertEqual(result.returncode, 2)
                self.assertIn(f"--windows draws windows.tsv and {option[0]} is for the "
                              "matrices", result.stderr)


if __name__ == "__main__":
    unittest.main()
