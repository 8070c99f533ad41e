#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""The figures of windows.tsv against price_correlation_analyze run on each window's
matrices: the mean correlation and the tree's length from the files' texts, the market
mode from spectrum.txt, the central series from its summary, the survival from the trees
of two windows in a row, on a history whose first windows hold a series that stands still.

Run by ctest, which names the built engine in PRICE_CORRELATION_WINDOWS; by hand:
PRICE_CORRELATION_WINDOWS=build/dev/price_correlation_windows \\
    /usr/bin/python3 -B tests/windows/measures_against_analysis_test.py
"""

import importlib.util
import math
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "..", "..")
ANALYZE = os.path.join(ROOT, "commands", "price_correlation_analyze")
ENGINE = os.environ.get("PRICE_CORRELATION_WINDOWS", "")

MISSING = [name for name in ("numpy", "networkx") if importlib.util.find_spec(name) is None]
if MISSING:
    print(f"SKIPPED: the analysis needs numpy and networkx ({', '.join(MISSING)}; Debian: "
          "apt-get install python3-numpy python3-networkx)")
    sys.exit(0)


def read_table(path):
    with open(path, encoding="utf-8") as file:
        lines = file.read().splitlines()
    header = lines[0].split("\t")
    return [dict(zip(header, line.split("\t"))) for line in lines[1:]]


def matrix_texts(path):
    with open(path, encoding="utf-8") as file:
        return [line.split("\t")[:-1] for line in file.read().splitlines()]


def finite_mean(values):
    finite = [value for value in values if math.isfinite(value)]
    return (math.fsum(finite) / len(finite) if finite else math.nan), len(finite)


def same_text(engine_text, value):
    return engine_text == ("nan" if math.isnan(value) else f"{value:.6g}")


class MeasuresAgainstAnalysis(unittest.TestCase):
    def setUp(self):
        if not ENGINE:
            self.skipTest("PRICE_CORRELATION_WINDOWS names no engine")
        self.work = tempfile.mkdtemp(prefix="windows-measures-")
        self.addCleanup(shutil.rmtree, self.work)

    def test_every_figure_is_the_analysis_figure(self):
        history = os.path.join(self.work, "history.txt")
        subprocess.run([sys.executable, os.path.join(HERE, "make_history.py"), "--series", "20",
                        "--dates", "420", "--seed", "5", "--still", "4", history], check=True)
        subprocess.run([ENGINE, "--step", "23", "--matrices", "--threads", "2", self.work],
                       check=True)
        with open(history, encoding="utf-8") as file:
            names = file.readline().rstrip("\n").split("\t")[1:]
        rows = read_table(os.path.join(self.work, "windows.tsv"))
        self.assertEqual(len(rows), (419 - 252) // 23 + 1)
        previous_tree = None
        saw_nan = False
        for row in rows:
            with self.subTest(last_date=row["last_date"]):
                window = os.path.join(self.work, "windows", row["last_date"])
                run = os.path.join(self.work, "run-" + row["last_date"])
                os.mkdir(run)
                for name in ("cross.txt", "distance.txt"):
                    shutil.copy(os.path.join(window, name), run)
                with open(os.path.join(run, "names.txt"), "w", encoding="utf-8") as file:
                    file.write("".join(name + "\n" for name in names))
                summary = subprocess.run([sys.executable, ANALYZE, run], check=True,
                                         capture_output=True, text=True).stdout

                cross = matrix_texts(os.path.join(run, "cross.txt"))
                pairs = [float(cross[i][j]) for i in range(20) for j in range(i + 1, 20)]
                mean, finite = finite_mean(pairs)
                saw_nan = saw_nan or finite < len(pairs)
                self.assertEqual(row["finite_pairs"], str(finite))
                self.assertTrue(same_text(row["mean_correlation"], mean))

                tree_rows = read_table(os.path.join(run, "tree.txt"))
                tree = {(int(link["series_a"]), int(link["series_b"])) for link in tree_rows}
                length, _ = finite_mean([float(link["distance"]) for link in tree_rows])
                self.assertTrue(same_text(row["tree_length"], length))
                central = re.search(r"most central series (\d+) \((.*)\), with", summary)
                self.assertEqual(row["central_series"], central.group(1))
                self.assertEqual(row["central_name"], central.group(2))

                spectrum = read_table(os.path.join(run, "spectrum.txt"))
                share = float(spectrum[0]["share"])
                self.assertLessEqual(abs(float(row["market_mode"]) - share), 1e-5 * share)

                if previous_tree is None:
                    self.assertEqual(row["survival"], "")
                else:
                    kept = len(tree & previous_tree) / len(tree)
                    self.assertTrue(same_text(row["survival"], kept))
                previous_tree = tree
        self.assertTrue(saw_nan, "the first windows hold a series that stands still")


if __name__ == "__main__":
    unittest.main()
