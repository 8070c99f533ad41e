# SPDX-License-Identifier: MIT
"""What the commands' test programs share: the source tree's places, a scratch
directory, matrix and text files as the tool writes them, the bundled example as a run
directory, the hostile names and their CSV, and the skip when a library is missing."""

import csv
import datetime
import importlib.util
import os
import random
import shutil
import sys
import tempfile

from trading_days import weekdays

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
COMMANDS = os.path.join(ROOT, "commands")
EXAMPLE = os.path.join(ROOT, "example")
EXAMPLE_FILES = ("pricesperday.txt", "names.txt", "dates.txt", "cross.txt", "distance.txt")
# The tests import the commands' package from the source tree, and leave no byte code.
sys.dont_write_bytecode = True
if COMMANDS not in sys.path:
    sys.path.insert(0, COMMANDS)


def skip_unless(modules=(), programs=(), why="the test"):
    """Says "SKIPPED:" and why, and ends the test program, unless every Python module
    of MODULES ((module, Debian package) pairs) and every program of PROGRAMS ((name or
    path, Debian package) pairs) is there."""
    for module, package in modules:
        if importlib.util.find_spec(module) is None:
            print(f"SKIPPED: {why} needs {module} (Debian: apt-get install {package})")
            sys.exit(0)
    for program, package in programs:
        found = os.access(program, os.X_OK) if os.path.isabs(program) else shutil.which(program)
        if not found:
            print(f"SKIPPED: {why} needs {program} (Debian: apt-get install {package})")
            sys.exit(0)


def scratch(test):
    """A scratch directory for the unittest.TestCase TEST, removed when it ends."""
    directory = tempfile.mkdtemp()
    test.addCleanup(shutil.rmtree, directory)
    return directory


def write_lines(path, lines):
    """A UTF-8 text file of LINES, each ended by a line feed."""
    with open(path, "w", encoding="utf-8", newline="") as file:
        file.write("".join(line + "\n" for line in lines))


def write_matrix(path, texts):
    """A matrix file as the tool writes one: each cell's text followed by a tab."""
    write_lines(path, ["".join(text + "\t" for text in row) for row in texts])


def matrix_texts(path):
    """The cells' texts of a matrix file the tool wrote."""
    with open(path, encoding="utf-8") as file:
        return [line.split("\t")[:-1] for line in file.read().splitlines()]


def example_run(directory, files=EXAMPLE_FILES):
    """A run directory holding copies of the bundled example's FILES."""
    os.makedirs(directory)
    for name in files:
        shutil.copy(os.path.join(EXAMPLE, name), directory)
    return directory


def hostile_names(marker):
    """Names that run `touch marker` if a shell, gnuplot or a browser ever took them for
    code, and names that would break a careless format; 20 in all, each different."""
    names = [
        f"`touch {marker}`",
        f"$(touch {marker})",
        f"\" . system(\"touch {marker}\") . \"",
        f"' . system('touch {marker}') . '",
        f"\\\"; system \"touch {marker}\"; \\\"",
        f"; touch {marker} #",
        "<img src=x onerror=alert(1)>",
        "</script><script>alert(1)</script>",
        "\"quoted\", with a comma",
        "back\\slash \\n",
        "{{curly}} %s %n @{at}",
        "&amp; &lt; ]]>",
        "--help",
        "Énergie ✓ 株",
        "a\u00a0b",
    ]
    return names + [f"Plain {number}" for number in range(len(names) + 1, 21)]


def hostile_csv(path, names):
    """A wide CSV of 260 weekdays of prices from 2016-01-04 for the series NAMES, the
    same prices every time."""
    generator = random.Random(5)
    prices = [100.0] * len(names)
    with open(path, "w", newline="", encoding="utf-8") as file:
        writer = csv.writer(file)
        writer.writerow(["Date"] + names)
        for date in weekdays(260, datetime.date(2016, 1, 4)):
            prices = [price * (1 + generator.gauss(0, 0.01) + 0.002 * (k % 4))
                      for k, price in enumerate(prices)]
            writer.writerow([date] + [f"{price:.2f}" for price in prices])
    return path
