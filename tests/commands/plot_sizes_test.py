#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Tests of price_correlation_plot on runs of 2, 3 and 50 series (and 500 with
--large): the heatmaps, clustered or not, and the tree drawn, the tree the same bytes
when drawn again; which of the tree's nodes are named, and the rule said for the rest.

Run by ctest; by hand: /usr/bin/python3 -B tests/commands/plot_sizes_test.py [--large]
"""

import os
import struct
import subprocess
import sys
import unittest

from fixtures import COMMANDS, scratch, skip_unless
from sized_runs import sized_run

skip_unless(programs=(("gnuplot", "gnuplot-nox"), ("neato", "graphviz")),
            why="the pictures")

from price_correlation_tools.pictures import tree_names  # noqa: E402

PLOT = os.path.join(COMMANDS, "price_correlation_plot")
LARGE = "--large" in sys.argv
SIZES = (500,) if LARGE else (2, 3, 50)


def png_size(path):
    """A PNG's (width, height); fails unless the file is one."""
    with open(path, "rb") as file:
        head = file.read(24)
    assert head[:8] == b"\x89PNG\r\n\x1a\n", path
    return struct.unpack(">II", head[16:24])


class Sizes(unittest.TestCase):
    def test_every_picture_for_each_number_of_series(self):
        for count in SIZES:
            directory = sized_run(os.path.join(scratch(self), "run"), count, days=120)
            for option in ("", "--cluster", "--tree"):
                with self.subTest(series=count, picture=option or "matrices"):
                    pictures = []
                    for copy in ("first", "second"):
                        output = os.path.join(directory, f"{option[2:]}{copy}.png")
                        result = subprocess.run([PLOT, *filter(None, [option]), directory,
                                                 output], capture_output=True, text=True,
                                                check=False)
                        self.assertEqual(result.returncode, 0, result.stderr)
                        self.assertEqual(result.stderr, "")
                        width, height = png_size(output)
                        self.assertGreaterEqual(width, 1000)
                        with open(output, "rb") as file:
                            pictures.append(file.read())
                    self.assertEqual(pictures[0], pictures[1])

    def test_tree_names_every_node_up_to_a_point_then_the_most_linked(self):
        for count in (2, tree_names.ALL_NAMED_UP_TO, tree_names.ALL_NAMED_UP_TO + 1, 500):
            with self.subTest(series=count):
                names = [f"N{k}" for k in range(count)]
                # Series k has k % 7 + 1 links: the named ones are those of 7 links,
                # then of 6, each in series order.
                degrees = [k % 7 + 1 for k in range(count)]
                labels, boxes, rule = tree_names.tree_labels(names, degrees)
                self.assertEqual(len(boxes), count)
                if count <= tree_names.ALL_NAMED_UP_TO:
                    self.assertEqual((labels, rule), (names, None))
                    continue
                ranked = sorted(range(count), key=lambda k: (-degrees[k], k))
                named = sorted(ranked[:tree_names.MOST_NAMED])
                self.assertEqual([k for k, label in enumerate(labels) if label], named)
                self.assertEqual([labels[k] for k in named], [names[k] for k in named])
                least = min(degrees[k] for k in named)
                self.assertIn(f"the {tree_names.MOST_NAMED} series with the most links "
                              f"in the tree ({least} or more", rule)
                self.assertIn(f"the other {count - tree_names.MOST_NAMED} are", rule)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]])
