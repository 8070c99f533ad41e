#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Tests of price_correlation_analyze: the tree, its ultrametric, the planar graph and the
spectrum on small matrices whose answers are known, checked against independent
implementations (scipy's single linkage, networkx's planarity test, closed forms), the
bundled example's committed files, and every refusal with no file written.

Run by ctest; by hand: /usr/bin/python3 -B tests/commands/analyze_test.py
"""

import datetime
import math
import os
import random
import shutil
import subprocess
import sys
import tempfile
import unittest

from fixtures import COMMANDS, EXAMPLE
from trading_days import weekdays

ANALYZE = os.path.join(COMMANDS, "price_correlation_analyze")

try:
    import networkx
    import numpy
    from scipy.cluster import hierarchy
    from scipy.spatial import distance as scipy_distance
except ImportError as missing:
    print(f"SKIPPED: the structure needs numpy, networkx and scipy ({missing.name}; Debian: "
          "apt-get install python3-numpy python3-networkx python3-scipy)")
    sys.exit(0)

from price_correlation_tools.analysis import links, spectrum  # noqa: E402
from price_correlation_tools.run import files  # noqa: E402

N = 20
DATES = weekdays(253, datetime.date(2016, 1, 4))
FILES = ("tree.txt", "ultrametric.txt", "pmfg.txt", "spectrum.txt", "order.txt")
TREE_HEADER = "series_a\tseries_b\tname_a\tname_b\tcorrelation\tdistance"


def text(value):
    """A value as the tool writes it, for values that need no exponent."""
    return "nan" if math.isnan(value) else f"{value:.6g}"


def matrix_text(cells):
    return "".join("".join(cell + "\t" for cell in row) + "\n" for row in cells)


def write_run(directory, distance=None, correlation=None, names=None):
    """A run directory from a distance function d(i, j) or a correlation function
    rho(i, j) of 0-based series i < j; the other matrix follows, d = sqrt(2 (1 - rho))."""
    os.makedirs(directory, exist_ok=True)
    cross = [["1"] * N for _ in range(N)]
    dist = [["0"] * N for _ in range(N)]
    for i in range(N):
        for j in range(i + 1, N):
            if distance is not None:
                d = distance(i, j)
                rho = 1 - d * d / 2
            else:
                rho = correlation(i, j)
                d = math.sqrt(2 * (1 - rho)) if rho <= 1 else math.nan
            cross[i][j] = cross[j][i] = text(rho)
            dist[i][j] = dist[j][i] = text(d)
    with open(os.path.join(directory, "cross.txt"), "w") as file:
        file.write(matrix_text(cross))
    with open(os.path.join(directory, "distance.txt"), "w") as file:
        file.write(matrix_text(dist))
    if names is not None:
        with open(os.path.join(directory, "names.txt"), "w") as file:
            file.write("".join(name + "\n" for name in names))


def analyze(*arguments, stdout=subprocess.PIPE):
    return subprocess.run([ANALYZE, *arguments], stdout=stdout, stderr=subprocess.PIPE,
                          text=True, check=False)


def links_of(directory, name="tree.txt"):
    """The (a, b) links of an edge file, numbered from 1, after checking its header."""
    with open(os.path.join(directory, name), encoding="utf-8") as file:
        lines = file.read().split("\n")
    assert lines[0] == TREE_HEADER and lines[-1] == "", lines[:1]
    return [tuple(int(field) for field in line.split("\t")[:2]) for line in lines[1:-1]]


class Scratch(unittest.TestCase):
    def setUp(self):
        self.scratch = tempfile.TemporaryDirectory()
        self.run_directory = os.path.join(self.scratch.name, "run")

    def tearDown(self):
        self.scratch.cleanup()

    def read(self, name):
        with open(os.path.join(self.run_directory, name), encoding="utf-8") as file:
            return file.read()

    def analyzed(self, *arguments):
        done = analyze(*arguments, self.run_directory)
        self.assertEqual(done.returncode, 0, done.stderr)
        return done


class Tree(Scratch):
    def test_tree_takes_links_as_kruskal_does_with_ties_by_pair(self):
        cases = [
            {"why": "every distance equal: ties by series_a then series_b make a star at 1",
             "distance": lambda i, j: 1.0,
             "tree": [(1, b) for b in range(2, 21)]},
            {"why": "one series close to all, the rest far: a star at series 8",
             "distance": lambda i, j: 0.5 if 7 in (i, j) else 1.25,
             "tree": [(a, 8) for a in range(1, 8)] + [(8, b) for b in range(9, 21)]},
            {"why": "distances growing with the gap: a path, shortest gaps first in order",
             "distance": lambda i, j: (j - i) / 16 if j - i > 1 else 0.0625 + i / 1024,
             "tree": [(a, a + 1) for a in range(1, 20)]},
            {"why": "two identical series (d = 0) are the first link, like any other; "
                    "1-12 then closes a loop through 5",
             "distance": lambda i, j: 0.0 if (i, j) == (4, 11) else 1.0,
             "tree": [(5, 12)] + [(1, b) for b in range(2, 21) if b != 12]},
        ]
        for case in cases:
            with self.subTest(case["why"]):
                write_run(self.run_directory, distance=case["distance"])
                self.analyzed()
                self.assertEqual(links_of(self.run_directory), case["tree"])

    def test_nan_series_joins_last_and_every_cell_is_the_files_text(self):
        # Series 3's price never moved: its correlations and distances are nan.
        write_run(self.run_directory,
                  correlation=lambda i, j: math.nan if 2 in (i, j) else 0.5 + (i + j) / 100)
        done = self.analyzed()
        lines = self.read("tree.txt").splitlines()
        self.assertEqual(len(lines), 20)
        self.assertEqual(lines[-1], "1\t3\t1\t3\tnan\tnan")
        cross = files.read_matrix(os.path.join(self.run_directory, "cross.txt"), N)
        distance = files.read_matrix(os.path.join(self.run_directory, "distance.txt"), N)
        for line in lines[1:]:
            a, b, name_a, name_b, rho, d = line.split("\t")
            a, b = int(a), int(b)
            self.assertLess(a, b)
            self.assertEqual((name_a, name_b), (str(a), str(b)))
            self.assertEqual((rho, d), (cross.texts[a - 1][b - 1], distance.texts[a - 1][b - 1]))
        ultrametric = files.read_matrix(os.path.join(self.run_directory, "ultrametric.txt"),
                                        N)
        self.assertEqual(ultrametric.texts[2], ["nan", "nan", "0"] + ["nan"] * 17)
        # The spectrum leaves series 3 out, and says so.
        self.assertEqual(done.stderr, "price_correlation_analyze: 1 series left out of the "
                         "spectrum, their correlations not all finite: 3\n")
        self.assertEqual(len(self.read("spectrum.txt").splitlines()), 1 + 19)


def random_distances(seed):
    """A symmetric matrix of distances as the tool writes them: six digits, so that ties
    among the 190 pairs are likely."""
    generator = random.Random(seed)
    cells = {(i, j): round(generator.uniform(0.6, 1.2), 2) for i in range(N)
             for j in range(i + 1, N)}
    return lambda i, j: cells[(i, j)]


class Ultrametric(Scratch):
    def test_ultrametric_is_single_linkage_cophenetic_distance(self):
        for seed in range(4):
            with self.subTest(seed=seed):
                write_run(self.run_directory, distance=random_distances(seed))
                self.analyzed()
                distance = files.read_matrix(
                    os.path.join(self.run_directory, "distance.txt"), N).values
                condensed = scipy_distance.squareform(numpy.array(distance), checks=False)
                expected = scipy_distance.squareform(
                    hierarchy.cophenet(hierarchy.linkage(condensed, method="single")))
                found = files.read_matrix(os.path.join(self.run_directory,
                                                           "ultrametric.txt"), N)
                self.assertEqual(numpy.array(found.values).tolist(), expected.tolist())
                self.assertEqual([found.texts[i][i] for i in range(N)], ["0"] * N)


class PlanarGraph(Scratch):
    def test_planar_graph_keeps_54_links_planar_maximal_and_holds_the_tree(self):
        runs = [("the bundled example", None)] + [(f"seed {seed}", seed) for seed in range(3)]
        for why, seed in runs:
            with self.subTest(why):
                if seed is None:
                    shutil.copytree(EXAMPLE, self.run_directory, dirs_exist_ok=True)
                else:
                    write_run(self.run_directory, distance=random_distances(seed))
                self.analyzed()
                kept = links_of(self.run_directory, "pmfg.txt")
                self.assertEqual(len(kept), 3 * (N - 2))
                self.assertEqual(len(set(kept)), len(kept))
                graph = networkx.Graph(kept)
                self.assertTrue(networkx.check_planarity(graph)[0])
                self.assertLessEqual(set(links_of(self.run_directory)), set(kept))
                # Every link passed over before the last kept one breaks planarity.
                distance = files.read_matrix(
                    os.path.join(self.run_directory, "distance.txt"), N).values
                order = [(a + 1, b + 1) for a, b in links.links_in_order(distance)]
                self.assertEqual([link for link in order if link in set(kept)], kept)
                for link in order[:order.index(kept[-1])]:
                    if link not in kept:
                        graph.add_edge(*link)
                        self.assertFalse(networkx.check_planarity(graph)[0], link)
                        graph.remove_edge(*link)
                shutil.rmtree(self.run_directory)


def spectrum_rows(text):
    lines = text.splitlines()
    assert lines[0] == "rank\teigenvalue\tshare\tinverse_participation\tband", lines[0]
    return [line.split("\t") for line in lines[1:]]


class Spectrum(Scratch):
    def test_equal_correlations_give_the_closed_form_spectrum(self):
        for rho in (0.25, 0.5):
            with self.subTest(rho=rho):
                write_run(self.run_directory, correlation=lambda i, j: rho)
                self.analyzed()
                rows = spectrum_rows(self.read("spectrum.txt"))
                values = [float(row[1]) for row in rows]
                self.assertEqual([row[0] for row in rows], [str(k) for k in range(1, N + 1)])
                self.assertAlmostEqual(values[0], 1 + (N - 1) * rho, places=5)
                for value in values[1:]:
                    self.assertAlmostEqual(value, 1 - rho, places=5)
                self.assertAlmostEqual(sum(values), N, places=4)
                # The market mode is shared by every series alike; 1 - rho is not noise.
                self.assertAlmostEqual(float(rows[0][3]), 1 / N, places=6)
                self.assertAlmostEqual(float(rows[0][2]), values[0] / N, places=5)
                self.assertEqual(rows[0][4], "above")
                self.assertEqual({row[4] for row in rows[1:]},
                                 {"inside" if 1 - rho >= 0.516 else "below"})

    def test_spectrum_of_random_correlations_has_trace_n_and_noise_band(self):
        self.assertEqual([f"{bound:.3f}" for bound in spectrum.noise_band(20)],
                         ["0.516", "1.643"])
        write_run(self.run_directory, distance=random_distances(7))
        self.analyzed()
        rows = spectrum_rows(self.read("spectrum.txt"))
        values = [float(row[1]) for row in rows]
        self.assertEqual(values, sorted(values, reverse=True))
        self.assertAlmostEqual(sum(values), N, places=3)
        for row in rows:
            self.assertTrue(1 / N - 1e-6 <= float(row[3]) <= 1 + 1e-6, row)
            self.assertEqual(row[1], f"{float(row[1]):.6g}")

    def test_too_few_finite_series_leave_a_header_and_say_why(self):
        # Only series 1 and 2 have a finite correlation with each other; every other
        # series has nan with all: after they go, two are left. (A run with no finite
        # pair at all is a failed run, refused.)
        cases = [
            {"why": "two series left", "finite": {(0, 1)}, "rows": 2},
        ]
        for case in cases:
            with self.subTest(case["why"]):
                write_run(self.run_directory, correlation=lambda i, j: 0.5 if (i, j) in
                          case["finite"] else math.nan)
                done = self.analyzed()
                self.assertEqual(len(spectrum_rows(self.read("spectrum.txt"))), case["rows"])
                # One line names the first ten series left out and counts the rest.
                first = 3 if case["rows"] else 1
                named = ", ".join(str(series) for series in range(first, first + 10))
                more = "8 more" if case["rows"] else "9 more; spectrum.txt holds no " \
                    "eigenvalue, fewer than 2 series being left"
                self.assertEqual(done.stderr, f"price_correlation_analyze: "
                                 f"{18 if case['rows'] else 19} series left out of the "
                                 f"spectrum, their correlations not all finite: {named}, "
                                 f"and {more}\n")


class Example(Scratch):
    def test_bundled_example_gives_the_committed_files_and_summary(self):
        for name in ("cross.txt", "distance.txt", "names.txt"):
            os.makedirs(self.run_directory, exist_ok=True)
            shutil.copy(os.path.join(EXAMPLE, name), self.run_directory)
        done = self.analyzed()
        for name in FILES:
            with open(os.path.join(EXAMPLE, name), encoding="utf-8") as file:
                self.assertEqual(self.read(name), file.read(), name)
        lines = done.stdout.splitlines()
        self.assertEqual(lines[0], "mean correlation: 0.3701 over the 190 pairs")
        self.assertTrue(lines[1].startswith("market mode: eigenvalue 8.139, 40.7% "), lines[1])
        self.assertIn("most central series 18 (Utilities 18), with 5 links", lines[2])
        self.assertEqual(done.stderr, "")
        # Without names.txt the series are numbered.
        os.remove(os.path.join(self.run_directory, "names.txt"))
        self.analyzed()
        self.assertTrue(self.read("order.txt").startswith("position\tseries\tname\n1\t1\t1\n"))


class Refusals(Scratch):
    def test_refusals_write_no_file(self):
        def names(count):
            return "".join(f"N{k}\n" for k in range(count))

        cases = [
            {"why": "no cross.txt: no run made yet", "remove": "cross.txt",
             "message": "cross.txt: no such file: " + self.run_directory + " holds no run "
                        "of price_correlation yet; import prices into it with "
                        "price_correlation_import, then run price_correlation in it"},
            {"why": "what a failed run leaves: nan everywhere off the diagonal",
             "correlation": lambda i, j: math.nan,
             "message": "cross.txt: every correlation off the diagonal is nan; the run of "
                        "price_correlation that wrote it probably failed"},
            {"why": "a value that is no number", "replace": ("distance.txt", "0\t", "x\t", 1),
             "message": "distance.txt: line 1, value 1: 'x' is not a number"},
            {"why": "a line without its last tab", "replace": ("cross.txt", "\t\n", "\n", 1),
             "message": "cross.txt: line 1 is not 20 values each followed by a tab"},
            {"why": "not symmetric", "replace": ("cross.txt", "\t0.5\t", "\t0.25\t", 1),
             "message": "cross.txt: line 1, value 2 differs from line 2, value 1; "
                        "correlations are symmetric"},
            {"why": "names.txt of 19 names", "names.txt": names(19),
             "message": "names.txt: line 20 is missing; each of the 20 lines names a series"},
            {"why": "--names of 21 names", "--names": names(21),
             "message": "line 21 is one too many; each of the 20 lines names a series"},
            {"why": "a name twice", "names.txt": names(19) + "N3\n",
             "message": "names.txt: line 20: the name 'N3' is also that of"},
            {"why": "an output that is a directory", "directory": "pmfg.txt",
             "message": "pmfg.txt: is a directory; it cannot be replaced by a file"},
            # Said alone, without the note on the series the spectrum would leave out.
            {"why": "an output that is a directory, only series 1 and 2 finite together",
             "correlation": lambda i, j: 0.5 if (i, j) == (0, 1) else math.nan,
             "directory": "pmfg.txt",
             "message": "pmfg.txt: is a directory; it cannot be replaced by a file"},
            {"why": "distances no correlation gives", "set": ("distance.txt", "-1e+308"),
             "message": "distance.txt: line 1, value 2: '-1e+308' is no distance of a "
                        "correlation, which lies between 0 and 2"},
            {"why": "correlations past -1", "set": ("cross.txt", "-1e+308"),
             "message": "cross.txt: line 1, value 2: '-1e+308' is no correlation, which "
                        "lies between -1 and 1"},
            {"why": "a distance just past 2", "set": ("distance.txt", "2.00001", [(0, 1)]),
             "message": "distance.txt: line 1, value 2: '2.00001' is no distance"},
            {"why": "dates.txt of one date, which no window has", "dates.txt": DATES[:1],
             "message": "dates.txt: holds 1 line; it holds the window's dates YYYY-MM-DD, "
                        "one a line, increasing, at least 2"},
            {"why": "dates.txt not increasing", "dates.txt": DATES[:3] + DATES[1:2],
             "message": "dates.txt: line 4: " + DATES[1] + " does not come after"},
            {"why": "dates.txt with a byte-order mark",
             "dates.txt": ["\ufeff" + DATES[0]] + DATES[1:],
             "message": "dates.txt: line 1: '\\ufeff2016-01-04' is not a date"},
            {"why": "dates.txt a directory", "directory": "dates.txt",
             "message": "dates.txt: cannot be read: Is a directory"},
            {"why": "dates.txt a link to itself", "link": ("dates.txt", "dates.txt"),
             "message": "dates.txt: cannot be read: Too many levels of symbolic links"},
        ] + [{"why": f"{name} that never ends", "link": (name, "/dev/zero"),
              "message": f"{name}: is larger than a run's file can be"}
             for name in ("cross.txt", "distance.txt", "names.txt", "dates.txt")]
        for case in cases:
            with self.subTest(case["why"]):
                shutil.rmtree(self.run_directory, ignore_errors=True)
                write_run(self.run_directory,
                          correlation=case.get("correlation", lambda i, j: 0.5))
                if "set" in case:
                    # Symmetric cells set to one text: off the diagonal, or the pairs given.
                    name, value, pairs = (*case["set"], None)[:3]
                    path = os.path.join(self.run_directory, name)
                    cells = files.read_matrix(path, N).texts
                    for i in range(N):
                        for j in range(N):
                            given = (min(i, j), max(i, j)) in (pairs or [])
                            if given or (pairs is None and i != j):
                                cells[i][j] = value
                    with open(path, "w") as file:
                        file.write(matrix_text(cells))
                arguments = []
                if "link" in case:
                    name, target = case["link"]
                    path = os.path.join(self.run_directory, name)
                    if os.path.lexists(path):
                        os.remove(path)
                    os.symlink(target, path)
                if "dates.txt" in case:
                    with open(os.path.join(self.run_directory, "dates.txt"), "w") as file:
                        file.write("".join(date + "\n" for date in case["dates.txt"]))
                if "remove" in case:
                    os.remove(os.path.join(self.run_directory, case["remove"]))
                if "replace" in case:
                    name, old, new, count = case["replace"]
                    path = os.path.join(self.run_directory, name)
                    with open(path) as file:
                        changed = file.read().replace(old, new, count)
                    with open(path, "w") as file:
                        file.write(changed)
                if "names.txt" in case:
                    with open(os.path.join(self.run_directory, "names.txt"), "w") as file:
                        file.write(case["names.txt"])
                if "--names" in case:
                    path = os.path.join(self.scratch.name, "names")
                    with open(path, "w") as file:
                        file.write(case["--names"])
                    arguments = ["--names", path]
                if "directory" in case:
                    os.mkdir(os.path.join(self.run_directory, case["directory"]))
                before = sorted(os.listdir(self.run_directory))
                done = analyze(*arguments, self.run_directory)
                self.assertEqual(done.returncode, 1)
                self.assertEqual(done.stdout, "")
                self.assertIn(case["message"], done.stderr)
                self.assertEqual(len(done.stderr.splitlines()), 1, done.stderr)
                self.assertTrue(done.stderr.startswith("price_correlation_analyze: "))
                self.assertEqual(sorted(os.listdir(self.run_directory)), before)

    def test_failed_standard_output_puts_every_earlier_file_back(self):
        write_run(self.run_directory, correlation=lambda i, j: 0.5)
        for name in FILES:
            with open(os.path.join(self.run_directory, name), "w") as file:
                file.write(f"earlier {name}\n")
        with open("/dev/full", "w") as full:
            done = analyze(self.run_directory, stdout=full)
        self.assertEqual(done.returncode, 1)
        self.assertIn("standard output cannot be written", done.stderr)
        self.assertNotIn("Traceback", done.stderr)
        for name in FILES:
            self.assertEqual(self.read(name), f"earlier {name}\n")
        self.assertEqual(sorted(os.listdir(self.run_directory)),
                         sorted(FILES + ("cross.txt", "distance.txt")))

    def test_success_line_shows_a_line_feed_in_the_directory_as_an_escape(self):
        self.run_directory = os.path.join(self.scratch.name, "run\nnext")
        write_run(self.run_directory, correlation=lambda i, j: 0.5)
        written = self.analyzed().stdout.splitlines()[-1]
        shown = self.run_directory.replace("\n", "\\n")
        self.assertEqual(written, f"written: {shown}/tree.txt, {shown}/ultrametric.txt, "
                         f"{shown}/pmfg.txt, {shown}/spectrum.txt, {shown}/order.txt")

    def test_command_line(self):
        cases = [
            {"arguments": ["--help"], "status": 0, "stdout": "usage: price_correlation_analyze"},
            {"arguments": ["-h"], "status": 0, "stdout": "usage: price_correlation_analyze"},
            {"arguments": ["--version"], "status": 0, "stdout": "price_correlation_analyze 1."},
            {"arguments": ["--bogus"], "status": 2, "stderr": "unrecognized arguments"},
            {"arguments": ["a", "b"], "status": 2, "stderr": "unrecognized arguments"},
        ]
        for case in cases:
            with self.subTest(case["arguments"]):
                done = analyze(*case["arguments"])
                self.assertEqual(done.returncode, case["status"])
                self.assertTrue(done.stdout.startswith(case.get("stdout", "")), done.stdout)
                self.assertIn(case.get("stderr", ""), done.stderr)


if __name__ == "__main__":
    unittest.main()
