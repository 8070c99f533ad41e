#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Tests of the average-linkage clustering (price_correlation_tools/analysis/clustering.py)
and of commands/plot/cluster_series.py, which prints it: joins and order worked out by hand on
small matrices, the series with distances that are not finite, the report for people and
the files it refuses.

Run by ctest; by hand: /usr/bin/python3 -B tests/commands/cluster_series_test.py
"""

import math
import os
import subprocess
import sys
import tempfile
import unittest

# Importing the package and the script must leave no compiled copy in commands/.
from fixtures import COMMANDS

SCRIPT = os.path.join(COMMANDS, "plot", "cluster_series.py")
sys.path.insert(0, os.path.join(COMMANDS, "plot"))
import cluster_series  # noqa: E402
from price_correlation_tools.analysis import clustering  # noqa: E402

NAN = math.nan
INF = math.inf


def symmetric(count, cells):
    """A count x count matrix with zeros on the diagonal and cells {(i, j): d}, series from 1."""
    matrix = [[0.0] * count for _ in range(count)]
    for (i, j), value in cells.items():
        matrix[i - 1][j - 1] = matrix[j - 1][i - 1] = value
    return matrix


# Three clear groups, {1, 4, 6}, {2, 5} and {3, 7}, scattered over the series numbers.
# 1-4 and 2-5 are equally close: the pair holding series 1 joins first. Within a group
# the distances are 0.25 to 0.75; {2, 5} and {3, 7} are 1.25 apart, {1, 4, 6} is 1.5
# from {2, 5} and 1.75 from {3, 7}. Every value and average is exact in binary.
THREE_GROUPS = symmetric(7, {
    (1, 4): 0.25, (1, 6): 0.5, (4, 6): 0.5,
    (2, 5): 0.25,
    (3, 7): 0.75,
    **{(a, b): 1.5 for a in (1, 4, 6) for b in (2, 5)},
    **{(a, b): 1.75 for a in (1, 4, 6) for b in (3, 7)},
    **{(a, b): 1.25 for a in (2, 5) for b in (3, 7)},
})


def with_cells(matrix, cells):
    changed = [row[:] for row in matrix]
    for (i, j), value in cells.items():
        changed[i - 1][j - 1] = changed[j - 1][i - 1] = value
    return changed


class Clustering(unittest.TestCase):
    def test_joins_and_order_match_the_tree_worked_out_by_hand(self):
        cases = [
            {"why": "three groups; of two equally close pairs the one holding series 1 first",
             "distances": THREE_GROUPS,
             "order": [1, 4, 6, 2, 5, 3, 7],
             "joins": [(1, 4, 0.25, 2), (2, 5, 0.25, 2), ("1", 6, 0.5, 3), (3, 7, 0.75, 2),
                       # {2, 5} with {3, 7}: all four distances are 1.25.
                       ("2", "4", 1.25, 4),
                       # (6 * 1.5 + 6 * 1.75) / 12
                       ("3", "5", 1.625, 7)]},
            {"why": "the tie the other way round: 2-5 now below 1-4, so it joins first",
             "distances": with_cells(THREE_GROUPS, {(2, 5): 0.125}),
             "order": [1, 4, 6, 2, 5, 3, 7],
             "joins": [(2, 5, 0.125, 2), (1, 4, 0.25, 2), ("2", 6, 0.5, 3), (3, 7, 0.75, 2),
                       ("1", "4", 1.25, 4), ("3", "5", 1.625, 7)]},
            {"why": "a group joined to a lower-numbered series comes after it",
             "distances": symmetric(3, {(1, 2): 1.0, (1, 3): 1.0, (2, 3): 0.5}),
             "order": [1, 2, 3],
             "joins": [(2, 3, 0.5, 2), (1, "1", 1.0, 3)]},
            {"why": "a series of nan (a price that never moves) joins last",
             "distances": with_cells(THREE_GROUPS, {(4, j): NAN for j in range(1, 8)}),
             "order": [1, 6, 2, 5, 3, 7, 4],
             "joins": [(2, 5, 0.25, 2), (1, 6, 0.5, 2), (3, 7, 0.75, 2), ("1", "3", 1.25, 4),
                       # {1, 6} with {2, 5, 3, 7}: (4 * 1.5 + 4 * 1.75) / 8
                       ("2", "4", 1.625, 6), ("5", 4, INF, 7)]},
            {"why": "one infinite distance keeps two groups apart to the end; they then "
                    "join in series order",
             "distances": with_cells(THREE_GROUPS, {(6, 3): INF}),
             "order": [1, 4, 6, 2, 5, 3, 7],
             "joins": [(1, 4, 0.25, 2), (2, 5, 0.25, 2), ("1", 6, 0.5, 3), (3, 7, 0.75, 2),
                       ("2", "4", 1.25, 4), ("3", "5", INF, 7)]},
            {"why": "-inf, no distance at all, counts as larger than every finite one too",
             "distances": with_cells(THREE_GROUPS, {(6, 3): -INF}),
             "order": [1, 4, 6, 2, 5, 3, 7],
             "joins": [(1, 4, 0.25, 2), (2, 5, 0.25, 2), ("1", 6, 0.5, 3), (3, 7, 0.75, 2),
                       ("2", "4", 1.25, 4), ("3", "5", INF, 7)]},
            {"why": "nothing finite: every series joins in series order",
             "distances": [[NAN] * 3 for _ in range(3)],
             "order": [1, 2, 3],
             "joins": [(1, 2, INF, 2), ("1", 3, INF, 3)]},
        ]
        for case in cases:
            with self.subTest(case["why"]):
                order, joins = clustering.cluster(case["distances"])
                self.assertEqual(order, case["order"])
                self.assertEqual(joins, case["joins"])

    def test_average_is_the_correctly_rounded_mean_whatever_the_order_of_the_joins(self):
        # 0.1 + 0.2 + 0.3 summed left to right is 0.6000000000000001; the exact sum of
        # the three doubles rounds to 0.6.
        distances = symmetric(4, {(1, 2): 0.0, (1, 3): 0.0, (2, 3): 0.0,
                                  (1, 4): 0.1, (2, 4): 0.2, (3, 4): 0.3})
        _, joins = clustering.cluster(distances)
        self.assertEqual(joins[-1][2], 0.6 / 3)


class Report(unittest.TestCase):
    def test_lists_the_order_and_each_join_with_names(self):
        distances = with_cells(symmetric(3, {(1, 2): 1.0, (1, 3): 1.0, (2, 3): 0.5}),
                               {(1, 2): NAN, (1, 3): NAN})
        order, joins = clustering.cluster(distances)
        self.assertEqual(cluster_series.report(order, joins, ["Oil A", "Bank B", "Bank C"]), (
            "Order (the pictures' rows top to bottom, columns left to right): 1 2 3\n"
            "place  series  name\n"
            "    1       1  Oil A\n"
            "    2       2  Bank B\n"
            "    3       3  Bank C\n"
            "\n"
            "Joins, closest first (height: the average distance between the two groups)\n"
            "step  height      size  joins\n"
            "   1  0.500000       2  series 2 (Bank B) + series 3 (Bank C)\n"
            "   2  not finite     3  series 1 (Oil A) + step 1"))


class Script(unittest.TestCase):
    def run_script(self, text, *options, names=None):
        with tempfile.TemporaryDirectory() as directory:
            path = os.path.join(directory, "distance.txt")
            with open(path, "w", encoding="utf-8", newline="") as file:
                file.write(text)
            if names is not None:
                with open(os.path.join(directory, "names.txt"), "w", encoding="utf-8") as file:
                    file.writelines(name + "\n" for name in names)
            done = subprocess.run([SCRIPT, *options, "distance.txt"], cwd=directory,
                                  capture_output=True, text=True, check=False)
        return done

    @staticmethod
    def text(matrix, line_end="\n"):
        return "".join("".join(f"{value}\t" for value in row) + line_end for row in matrix)

    def good(self):
        good = [["0" if i == j else "1.22474" for j in range(20)] for i in range(20)]
        good[2] = ["nan"] * 20
        for row in good:
            row[2] = "nan"
        good[7][9] = good[9][7] = "inf"
        good[0][1] = good[1][0] = "0.5"
        return good

    def test_prints_the_order_and_the_joins_of_what_the_tool_writes(self):
        names = [f"Series {k}" for k in range(1, 21)]
        for line_end in ("\n", "\r\n"):
            with self.subTest(line_end=repr(line_end)):
                done = self.run_script(self.text(self.good(), line_end), "--names",
                                       "names.txt", names=names)
                self.assertEqual((done.returncode, done.stderr), (0, ""))
                lines = done.stdout.splitlines()
                self.assertTrue(lines[0].startswith(
                    "Order (the pictures' rows top to bottom, columns left to right): 1 2 "))
                self.assertIn("   1  0.500000       2  series 1 (Series 1) + series 2 (Series 2)",
                              lines)
                # Series 3, nan throughout, joins only at no height.
                (join,) = [line for line in lines if "+ series 3 (Series 3)" in line]
                self.assertIn("not finite", join)

    def test_refuses_files_it_cannot_use(self):
        good = self.good()
        asymmetric = [row[:] for row in good]
        asymmetric[9][7] = "1.22474"
        word = [row[:] for row in good]
        word[3][6] = "n/a"
        underscore = [row[:] for row in good]
        underscore[3][6] = underscore[6][3] = "1_0"
        far_out = [[cell if i == j else "-1e+308" for j, cell in enumerate(row)]
                   for i, row in enumerate(good)]
        names = [f"Series {k}" for k in range(1, 21)]
        cases = [
            {"why": "distances no correlation gives, whose averages would overflow",
             "text": self.text(far_out),
             "says": "distance.txt: line 1, value 2: '-1e+308' is no distance of a "
                     "correlation, which lies between 0 and 2"},
            {"why": "a matrix not mirrored", "text": self.text(asymmetric),
             "says": "distance.txt: line 8, value 10 differs from line 10, value 8; "
                     "distances are symmetric"},
            {"why": "a word", "text": self.text(word),
             "says": "distance.txt: line 4, value 7: 'n/a' is not a number"},
            {"why": "Python's digit separator is no number of the tool's",
             "text": self.text(underscore),
             "says": "distance.txt: line 4, value 7: '1_0' is not a number"},
            {"why": "no tab after the last value",
             "text": self.text(good).replace("\t\n", "\n", 1),
             "says": "distance.txt: line 1 is not 20 values each followed by a tab"},
            {"why": "19 lines", "text": self.text(good[:19]),
             "says": "distance.txt: holds 19 lines; 20 are needed"},
            {"why": "21 lines", "text": self.text(good + good[:1]),
             "says": "distance.txt: holds more than 20 lines"},
            {"why": "19 names", "text": self.text(good), "names": names[:19],
             "says": "names.txt: line 20 is missing; each of the 20 lines names a series"},
            {"why": "one name twice", "text": self.text(good), "names": names[:19] + names[:1],
             "says": "names.txt: line 20: the name 'Series 1' is also that of names.txt: "
                     "line 1"},
        ]
        for case in cases:
            with self.subTest(case["why"]):
                options = ["--names", "names.txt"] if "names" in case else []
                done = self.run_script(case["text"], *options, names=case.get("names"))
                self.assertEqual((done.returncode, done.stdout), (1, ""))
                self.assertTrue(done.stderr.startswith(f"cluster_series.py: {case['says']}"),
                                done.stderr)
                self.assertEqual(done.stderr.count("\n"), 1)

    def test_command_line(self):
        done = subprocess.run([SCRIPT, "--help"], capture_output=True, text=True, check=False)
        self.assertEqual((done.returncode, done.stderr), (0, ""))
        self.assertTrue(done.stdout.startswith("usage: cluster_series.py "))
        done = subprocess.run([SCRIPT], capture_output=True, text=True, check=False)
        self.assertEqual(done.returncode, 2)
        self.assertIn("DISTANCE_FILE", done.stderr)


if __name__ == "__main__":
    unittest.main()
