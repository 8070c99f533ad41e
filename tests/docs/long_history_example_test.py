#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""The README's worked example on eleven stocks since 1990, run as written on the real
CSV where it lies beside the source tree (../shared/data/stock_prices.csv; third-party
data, never committed), and every figure its reading quotes checked against the
windows.tsv it writes.

Run by ctest (PRICE_CORRELATION_WINDOWS names the engine); by hand:
  PRICE_CORRELATION_WINDOWS=build/dev/price_correlation_windows \
    /usr/bin/python3 -B tests/docs/long_history_example_test.py
"""

import csv
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "tests", "commands"))
from fixtures import skip_unless  # noqa: E402

CSV = os.environ.get("PRICE_CORRELATION_SHARED_DATA",
                     os.path.join(ROOT, "..", "shared", "data")) + "/stock_prices.csv"
ENGINE = os.environ.get("PRICE_CORRELATION_WINDOWS", "")
HEADING = "## The market through time: eleven stocks since 1990"

if not os.path.isfile(CSV):
    print(f"SKIPPED: the worked example needs its CSV, {CSV}, which the project does not ship")
    sys.exit(0)
if not os.access(ENGINE, os.X_OK):
    print("SKIPPED: PRICE_CORRELATION_WINDOWS does not name the built engine")
    sys.exit(0)
skip_unless(modules=[("numpy", "python3-numpy"), ("networkx", "python3-networkx"),
                     ("scipy", "python3-scipy")],
            programs=[("gnuplot", "gnuplot-nox"), ("neato", "graphviz")],
            why="the worked example")

# What the README's reading says, as (last date of a window, column, the text it
# quotes): each must be the file's figure rounded to the digits quoted.
QUOTED = [
    ("2008-08-28", "mean_correlation", "0.40"), ("2008-12-29", "mean_correlation", "0.55"),
    ("2008-08-28", "market_mode", "0.48"), ("2008-12-29", "market_mode", "0.59"),
    ("2008-08-28", "tree_length", "0.89"), ("2008-12-29", "tree_length", "0.78"),
    ("2008-10-28", "survival", "0.4"),
    ("2020-03-05", "mean_correlation", "0.39"), ("2020-04-03", "mean_correlation", "0.565"),
    ("2020-03-05", "market_mode", "0.47"), ("2020-04-03", "market_mode", "0.62"),
    ("2020-03-05", "tree_length", "0.93"), ("2020-04-03", "tree_length", "0.73"),
    ("2021-03-05", "mean_correlation", "0.47"), ("2021-04-06", "mean_correlation", "0.30"),
]


def readme_block():
    """The sh block of the worked example's section, as the README writes it."""
    with open(os.path.join(ROOT, "README.md"), encoding="utf-8") as file:
        text = file.read()
    section = text.split(HEADING + "\n", 1)[1].split("\n## ", 1)[0]
    return re.search(r"^```sh\n(.*?)^```$", section, re.S | re.M).group(1)


class LongHistoryExample(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        # A tree where the block's paths lead to the source's commands and the engine.
        cls.tree = tempfile.mkdtemp()
        os.symlink(os.path.join(ROOT, "commands"), os.path.join(cls.tree, "commands"))
        os.makedirs(os.path.join(cls.tree, "build", "release"))
        os.symlink(os.path.abspath(ENGINE),
                   os.path.join(cls.tree, "build", "release", "price_correlation_windows"))
        cls.ran = subprocess.run(["bash", "-euo", "pipefail", "-c", readme_block()],
                                 cwd=cls.tree, env=dict(os.environ, CSV=CSV),
                                 capture_output=True, text=True)
        cls.run_directory = os.path.join(cls.tree, "runs", "since-1990")
        with open(os.path.join(cls.run_directory, "windows.tsv"), encoding="utf-8") as file:
            cls.windows = list(csv.DictReader(file, delimiter="\t"))
        cls.by_date = {window["last_date"]: window for window in cls.windows}

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tree)

    def figures(self, column, windows=None):
        return [float(window[column]) for window in (windows or self.windows)
                if window[column]]

    def test_the_block_runs_as_written_and_writes_what_its_comments_say(self):
        self.assertEqual(self.ran.returncode, 0, self.ran.stderr)
        for name in ("history.txt", "names.txt", "windows.tsv", "windows.png", "report.html"):
            self.assertTrue(os.path.isfile(os.path.join(self.run_directory, name)), name)
        with open(os.path.join(self.run_directory, "history.txt"), encoding="utf-8") as file:
            self.assertEqual(sum(1 for _ in file) - 1, 8444)
        self.assertEqual(len(self.windows), 391)
        self.assertEqual(self.windows[0]["last_date"], "1990-12-31")
        self.assertEqual(self.windows[-1]["last_date"], "2023-07-07")
        with open(os.path.join(self.run_directory, "dates.txt"), encoding="utf-8") as file:
            self.assertEqual(file.read().split()[-1], "2020-04-03")
        # The report draws windows.tsv and marks the window the rest of its page shows.
        with open(os.path.join(self.run_directory, "report.html"), encoding="utf-8") as file:
            page = file.read()
        self.assertIn('<h2 id="through-time-heading">Through time</h2>', page)
        self.assertIn('The upright line marks window 352, <span class="date">2019-04-04</span>'
                      ' to <span class="date">2020-04-03</span>', page)

    def test_the_figures_the_reading_quotes_are_the_files(self):
        for date, column, quoted in QUOTED:
            with self.subTest(date=date, column=column):
                digits = len(quoted.split(".")[1])
                self.assertEqual(f"{float(self.by_date[date][column]):.{digits}f}", quoted)

    def test_the_extremes_and_medians_the_reading_names(self):
        self.assertEqual(f"{statistics.median(self.figures('mean_correlation')):.2f}", "0.26")
        self.assertEqual(f"{statistics.median(self.figures('market_mode')):.2f}", "0.35")
        self.assertEqual(f"{statistics.median(self.figures('tree_length')):.2f}", "1.05")
        lowest = min(self.windows, key=lambda window: float(window["mean_correlation"]))
        self.assertEqual(f"{float(lowest['mean_correlation']):.2f}", "0.07")
        self.assertIn(lowest["last_date"][:4], ("1994", "1995"))
        peak = self.by_date["2020-04-03"]
        self.assertEqual(max(self.figures("mean_correlation")), float(peak["mean_correlation"]))
        self.assertEqual(max(self.figures("market_mode")), float(peak["market_mode"]))
        shortest = min(self.windows, key=lambda window: float(window["tree_length"]))
        self.assertEqual(f"{float(shortest['tree_length']):.2f}", "0.73")
        self.assertTrue(shortest["last_date"].startswith("2020"), shortest["last_date"])
        of_2008 = [w for w in self.windows if w["last_date"].startswith("2008")]
        self.assertEqual(min(self.figures("survival", of_2008)), 0.4)
        crisis = [w for w in self.windows if "2020-03-05" <= w["last_date"] <= "2021-03-05"]
        self.assertEqual({w["central_name"] for w in crisis}, {"BAC"})


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]])
