#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Tests of price_correlation_analyze on runs of 2, 3 and 50 series (and 500 with
--large): the planar graph's 3 (N - 2) links (the one link of 2 series) planar by
networkx's test, holding the tree and, where it can be afforded, the very links a full test of each candidate keeps; the tree as heavy
as networkx's minimum spanning tree; the spectrum's trace N; the noise band of the
run's N and T.

Run by ctest; by hand: /usr/bin/python3 -B tests/commands/analyze_sizes_test.py [--large]
"""

import math
import os
import subprocess
import sys
import unittest

from fixtures import COMMANDS, scratch, skip_unless
from sized_runs import sized_run

skip_unless(modules=(("networkx", "python3-networkx"), ("numpy", "python3-numpy")),
            why="the analysis")

import networkx  # noqa: E402

from price_correlation_tools.analysis import links  # noqa: E402
from price_correlation_tools.run import files  # noqa: E402

ANALYZE = os.path.join(COMMANDS, "price_correlation_analyze")
LARGE = "--large" in sys.argv
SIZES = (500,) if LARGE else (2, 3, 50)
# Above this many series a full planarity test of every candidate link takes too long
# to be the reference.
REFERENCE_UP_TO = 50


def planar_links(count):
    """How many links the planar graph of COUNT series keeps: a maximal planar graph's
    3 (N - 2) from 3 series on; 2 series have their one link."""
    return 3 * (count - 2) if count >= 3 else 1


def reference_planar_graph(count, ordered):
    """The planar maximally filtered graph by networkx's full test of each link."""
    graph = networkx.Graph()
    graph.add_nodes_from(range(count))
    kept = []
    for a, b in ordered:
        if len(kept) == planar_links(count):
            break
        graph.add_edge(a, b)
        if networkx.check_planarity(graph)[0]:
            kept.append((a, b))
        else:
            graph.remove_edge(a, b)
    return kept


def table(path):
    with open(path, encoding="utf-8") as file:
        return [line.split("\t") for line in file.read().splitlines()[1:]]


class Sizes(unittest.TestCase):
    def test_structure_for_each_number_of_series(self):
        for count in SIZES:
            with self.subTest(series=count):
                directory = sized_run(os.path.join(scratch(self), "run"), count,
                                      days=200)
                result = subprocess.run([ANALYZE, directory], capture_output=True,
                                        text=True, check=False)
                self.assertEqual(result.returncode, 0, result.stderr)
                distance = files.read_matrix(os.path.join(directory, "distance.txt"))
                self.check_planar_graph(directory, distance, count)
                self.check_tree(directory, distance, count)
                self.check_spectrum(directory, result.stdout, count, returns=199)

    def check_planar_graph(self, directory, distance, count):
        kept = [(int(row[0]) - 1, int(row[1]) - 1)
                for row in table(os.path.join(directory, "pmfg.txt"))]
        self.assertEqual(len(kept), planar_links(count))
        graph = networkx.Graph(kept)
        self.assertTrue(networkx.check_planarity(graph)[0])
        tree = {(int(row[0]) - 1, int(row[1]) - 1)
                for row in table(os.path.join(directory, "tree.txt"))}
        self.assertLessEqual(tree, set(kept))
        if count <= REFERENCE_UP_TO:
            ordered = links.links_in_order(distance.values)
            self.assertEqual(kept, reference_planar_graph(count, ordered))

    def check_tree(self, directory, distance, count):
        rows = table(os.path.join(directory, "tree.txt"))
        self.assertEqual(len(rows), count - 1)
        complete = networkx.Graph()
        for i in range(count):
            for j in range(i + 1, count):
                complete.add_edge(i, j, weight=distance.values[i][j])
        expected = networkx.minimum_spanning_tree(complete).size(weight="weight")
        self.assertAlmostEqual(math.fsum(float(row[5]) for row in rows), expected,
                               places=9)
        self.assertTrue(networkx.is_tree(networkx.Graph(
            (int(row[0]), int(row[1])) for row in rows)))

    def check_spectrum(self, directory, summary, count, returns):
        rows = table(os.path.join(directory, "spectrum.txt"))
        self.assertEqual(len(rows), count)
        self.assertAlmostEqual(math.fsum(float(row[1]) for row in rows), count,
                               delta=1e-5 * count)
        ratio = math.sqrt(count / returns)
        self.assertIn(f"the noise band {(1 - ratio) ** 2:.3f} to {(1 + ratio) ** 2:.3f}",
                      summary)


class Disagreements(unittest.TestCase):
    def test_files_that_disagree_on_the_number_of_series_are_refused(self):
        def lines(path, keep):
            with open(path, encoding="utf-8") as file:
                kept = file.read().splitlines()[:keep]
            with open(path, "w", encoding="utf-8") as file:
                file.write("".join(line + "\n" for line in kept))
        cases = [
            ("cross.txt", 1, "cross.txt: holds 1 line; a run has at least 2 series"),
            ("distance.txt", 3, "distance.txt: holds 3 lines; 4 are needed"),
            ("names.txt", 3, "names.txt: line 4 is missing; each of the 4 lines names "
                             "a series"),
            ("dates.txt", 1, "dates.txt: holds 1 line; it holds the window's dates"),
        ]
        for name, keep, message in cases:
            with self.subTest(name):
                directory = sized_run(os.path.join(scratch(self), "run"), 4, days=30)
                lines(os.path.join(directory, name), keep)
                result = subprocess.run([ANALYZE, directory], capture_output=True,
                                        text=True, check=False)
                self.assertEqual(result.returncode, 1)
                self.assertEqual(result.stderr.count("\n"), 1, result.stderr)
                self.assertIn(message, result.stderr)
                self.assertFalse(os.path.exists(os.path.join(directory, "tree.txt")))


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]])
