#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Every command writes the same bytes for the bundled example and for the hostile-names
run as it always has: the analysis's five files against example/*.txt and the committed
outputs/hostile/*.txt, the pictures against docs/ (the example) and the committed
digests (the hostile run), the reports and the imported files against the digests.

The pictures depend on gnuplot, cairo, the fonts and neato as Debian 12 has them; the
digests were taken there.

Run by ctest, which names the built tool in PRICE_CORRELATION_TOOL; by hand:
PRICE_CORRELATION_TOOL=build/dev/price_correlation /usr/bin/python3 -B \\
    tests/commands/same_bytes_test.py
"""

import hashlib
import importlib.util
import os
import shutil
import subprocess
import unittest

from fixtures import COMMANDS, EXAMPLE, ROOT, example_run, hostile_csv, hostile_names, \
    scratch

OUTPUTS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "outputs")
STRUCTURE_FILES = ("tree.txt", "ultrametric.txt", "pmfg.txt", "spectrum.txt", "order.txt")
STRUCTURE = bool(importlib.util.find_spec("numpy") and importlib.util.find_spec("networkx"))
NEATO = shutil.which("neato") is not None


def on_debian_12():
    """Whether this is the system the pictures' bytes were taken on: gnuplot, cairo, the
    fonts and neato of another release draw the same pictures in other bytes."""
    try:
        with open("/etc/os-release", encoding="utf-8") as file:
            fields = dict(line.rstrip("\n").split("=", 1) for line in file if "=" in line)
    except OSError:
        return False
    return fields.get("ID") == "debian" and fields.get("VERSION_ID", "").strip('"') == "12"


# The pictures are compared only where their committed bytes were taken.
GNUPLOT = shutil.which("gnuplot") is not None and on_debian_12()


def digests():
    """The committed digests: {output: sha256}."""
    found = {}
    with open(os.path.join(OUTPUTS, "digests.sha256"), encoding="utf-8") as file:
        for line in file:
            if not line.startswith("#"):
                digest, name = line.split()
                found[name] = digest
    return found


def digest_of(path):
    with open(path, "rb") as file:
        return hashlib.sha256(file.read()).hexdigest()


def read(path):
    with open(path, "rb") as file:
        return file.read()


class SameBytes(unittest.TestCase):
    def command(self, cwd, name, *arguments):
        done = subprocess.run([os.path.join(COMMANDS, name), *arguments], cwd=cwd,
                              capture_output=True, text=True, check=False)
        self.assertEqual(done.returncode, 0, f"{name}: {done.stderr}")

    def test_the_example(self):
        # The run directory is named example and given as such, as the README's
        # commands that drew docs/ give it: its name is in the pictures' titles.
        where = scratch(self)
        run = example_run(os.path.join(where, "example"))
        cases = []
        if STRUCTURE:
            cases.append((["price_correlation_analyze", "example"],
                          [(os.path.join(run, name), os.path.join(EXAMPLE, name))
                           for name in STRUCTURE_FILES]))
        if GNUPLOT:
            cases += [(["price_correlation_plot", "example", "plain.png"],
                       [("plain.png", "docs/example.png")]),
                      (["price_correlation_plot", "--names", "example/names.txt", "--cluster",
                        "example", "clustered.png"], [("clustered.png", "docs/example-clustered.png")]),
                      (["price_correlation_plot", "--windows",
                        os.path.join(ROOT, "tests", "commands", "windows"), "windows.png"],
                       [("windows.png", "docs/example-windows.png")])]
            if NEATO:
                cases.append((["price_correlation_plot", "--tree", "--names",
                               "example/names.txt", "example", "tree.png"],
                              [("tree.png", "docs/example-tree.png")]))
        for arguments, outputs in cases:
            with self.subTest(command=" ".join(arguments)):
                self.command(where, *arguments)
                for made, committed in outputs:
                    self.assertEqual(digest_of(os.path.join(where, made)),
                                     digest_of(os.path.join(ROOT, committed)), made)
        if STRUCTURE and NEATO:
            self.command(where, "price_correlation_report", "example")
            self.assertEqual(digest_of(os.path.join(run, "report.html")),
                             digests()["example/report.html"])

    def test_the_hostile_names_run(self):
        tool = os.environ.get("PRICE_CORRELATION_TOOL")
        if not tool:
            self.skipTest("PRICE_CORRELATION_TOOL names no built tool")
        where = scratch(self)
        run = os.path.join(where, "run")
        os.mkdir(run)
        # The names' marker is text only here: nothing of it runs (hostile_names_test).
        csv_path = hostile_csv(os.path.join(where, "prices.csv"), hostile_names("ran"))
        expected = digests()
        self.command(run, "price_correlation_import", "--directory", ".", csv_path)
        for name in ("pricesperday.txt", "names.txt", "dates.txt"):
            self.assertEqual(digest_of(os.path.join(run, name)), expected[f"hostile/{name}"])
        subprocess.run([os.path.abspath(tool)], cwd=run, check=True)
        made = []
        if STRUCTURE:
            self.command(run, "price_correlation_analyze")
            for name in STRUCTURE_FILES:
                self.assertEqual(read(os.path.join(run, name)),
                                 read(os.path.join(OUTPUTS, "hostile", name)), name)
        if GNUPLOT:
            self.command(run, "price_correlation_plot", "--names", "names.txt", "--cluster",
                         ".", "matrices.png")
            made.append("matrices.png")
            if NEATO:
                self.command(run, "price_correlation_plot", "--names", "names.txt", "--tree")
                made.append("tree.png")
        if STRUCTURE and NEATO:
            self.command(run, "price_correlation_report", "--title", "<b>T</b> & x")
            made.append("report.html")
        for name in made:
            with self.subTest(output=name):
                self.assertEqual(digest_of(os.path.join(run, name)), expected[f"hostile/{name}"])


if __name__ == "__main__":
    unittest.main()
