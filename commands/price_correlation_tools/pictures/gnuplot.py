# SPDX-License-Identifier: MIT
"""The PNG pictures' drawing by gnuplot.

Everything a user wrote (the series' names, the run directory's name) reaches gnuplot
as data in files of fixed names in a private directory, never as command text: gnuplot
expands backquotes and runs system() in its commands, and a ticker in a CSV header can
hold either. gnuplot is given numbers it is to compute with in parameters.gp, which
holds nothing but numbers, and the colours in palettes.gp, written from the palettes.
"""

import math
import os
import shutil
import subprocess
import tempfile

from ..run.messages import Refusal, printable
from .palettes import gnuplot_palettes

SCRIPTS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "gnuplot")


def gnuplot_text(text):
    """TEXT as one field of a gnuplot data file, read back by gnuplot as it is.

    gnuplot takes a field that starts with a double quote to its next double quote and
    reads backslash escapes in it, so the field is quoted, a backslash doubled and a
    double quote written as the octal escape of four digits."""
    return '"' + text.replace("\\", "\\\\").replace('"', "\\0042") + '"'


def picture_title(title, run):
    """The title given, else the window's dates where the run has them, else the run
    directory's own name (never '.')."""
    if title is not None:
        return title
    if run.dates is not None:
        return f"{run.dates[0]} to {run.dates[-1]}"
    return "Price correlations: " + os.path.basename(os.path.abspath(run.directory))


def title_lines(title, run, what):
    """The picture's title lines: TITLE and what is drawn, then the window's dates
    (only its length where the title is its dates already)."""
    lines = [f"{printable(title)}   ({what})"]
    if run.dates is not None:
        length = f"{len(run.dates)} days, {len(run.dates) - 1} daily log returns"
        if title == picture_title(None, run):
            lines.append(f"prices of {length}")
        else:
            lines.append(f"prices of {run.dates[0]} to {run.dates[-1]}: {length}")
    return lines


def write_inputs(work, files, numbers):
    """Writes gnuplot's inputs into WORK: each {name: lines} of FILES, one line of tab-
    separated fields each; parameters.gp, an assignment for each {name: number} of
    NUMBERS, numbers only, so that no text of the user's is ever gnuplot's command; and
    palettes.gp, the pictures' colours."""
    for name, lines in files.items():
        with open(os.path.join(work, name), "w", encoding="utf-8") as file:
            file.writelines(line + "\n" for line in lines)
    assignments = []
    for name, value in numbers.items():
        if not name.isidentifier() or isinstance(value, str) or \
                not math.isfinite(float(value)):
            raise ValueError(f"parameter {name} = {value!r} is not a finite number")
        # A yes or no as 1 or 0, for gnuplot's || and &&; any other number as a real,
        # since gnuplot divides integers as integers.
        shown_value = int(value) if isinstance(value, bool) else float(value)
        assignments.append(f"{name} = {shown_value!r}\n")
    with open(os.path.join(work, "parameters.gp"), "w", encoding="ascii") as file:
        file.writelines(assignments)
    with open(os.path.join(work, "palettes.gp"), "w", encoding="ascii") as file:
        file.write(gnuplot_palettes())


def draw(script, files, numbers):
    """The PNG gnuplot draws with SCRIPT from FILES and NUMBERS in a private directory,
    and gnuplot's warnings, a line each."""
    gnuplot = shutil.which("gnuplot")
    if gnuplot is None:
        raise Refusal("gnuplot is not installed (Debian: apt-get install gnuplot-nox)")
    with tempfile.TemporaryDirectory(prefix="price_correlation_plot.") as work:
        write_inputs(work, files, numbers)
        # -d: the user's ~/.gnuplot is not read, so the picture is the same for everyone.
        try:
            result = subprocess.run([gnuplot, "-d", "-c", os.path.join(SCRIPTS, script)],
                                    cwd=work, stdin=subprocess.DEVNULL, capture_output=True,
                                    timeout=300, check=False)
        except subprocess.TimeoutExpired:
            raise Refusal("gnuplot did not finish the picture within 300 s") from None
        said = result.stderr.decode("utf-8", "replace").strip()
        picture = os.path.join(work, "picture.png")
        if result.returncode != 0 or not os.path.isfile(picture):
            last = said.splitlines()[-1] if said else f"exit status {result.returncode}"
            raise Refusal(f"gnuplot could not draw the picture: {last}")
        with open(picture, "rb") as file:
            return file.read(), said.splitlines()
