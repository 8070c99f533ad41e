#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Writes tests/commands/windows/windows.tsv, the picture test's rolling windows, as
price_correlation_windows writes the file: 8 series of generated prices, a window of 60
returns every 20 dates over 600 dates, whose correlations rise in a calm spell's
aftermath (dates 300 to 360, when one market factor moves every series) and fall back;
the measures computed by the commands' own analysis from each window's 6-digit texts.
One series stands still in one window, so its figures that need every correlation are
nan there.

Run from the source tree: /usr/bin/python3 -B tests/commands/make_windows_fixture.py
"""

import math
import os
import random
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "commands"))
sys.dont_write_bytecode = True

from trading_days import weekdays  # noqa: E402
import datetime  # noqa: E402

from price_correlation_tools.analysis import links, spectrum  # noqa: E402

SERIES, DATES, WINDOW, STEP = 8, 600, 60, 20
COLUMNS = ("first_date", "last_date", "mean_correlation", "finite_pairs", "market_mode",
           "tree_length", "survival", "central_series", "central_name")


def returns():
    """Each date's log returns of the SERIES series (date 0 has none)."""
    generator = random.Random(27)
    rows = [[0.0] * SERIES]
    for date in range(1, DATES):
        market = generator.gauss(0, 0.02 if 300 <= date < 360 else 0.005)
        row = [market + generator.gauss(0, 0.01) for _ in range(SERIES)]
        if 420 <= date < 500:
            row[3] = 0.0
        rows.append(row)
    return rows


def correlation_text(a, b):
    mean_a, mean_b = math.fsum(a) / len(a), math.fsum(b) / len(b)
    sab = math.fsum((x - mean_a) * (y - mean_b) for x, y in zip(a, b))
    saa = math.fsum((x - mean_a) ** 2 for x in a)
    sbb = math.fsum((y - mean_b) ** 2 for y in b)
    if saa == 0 or sbb == 0:
        return "nan"
    return f"{sab / math.sqrt(saa * sbb):.6g}"


def window_line(dates, rows, last, previous_tree):
    """The line of the window ending at date LAST, and its tree."""
    columns = list(zip(*rows[last - WINDOW + 1:last + 1]))
    cross = [[1.0 if i == j else float(correlation_text(columns[i], columns[j]))
              for j in range(SERIES)] for i in range(SERIES)]
    distance = [[0.0 if i == j else float(f"{math.sqrt(2 * (1 - cross[i][j])):.6g}")
                 if math.isfinite(cross[i][j]) else math.nan
                 for j in range(SERIES)] for i in range(SERIES)]
    pairs = [cross[i][j] for i in range(SERIES) for j in range(i + 1, SERIES)
             if math.isfinite(cross[i][j])]
    found = spectrum.spectrum(cross, WINDOW)
    mode = found.eigenvalues[0] / SERIES if len(found.used) == SERIES else math.nan
    tree = links.minimum_spanning_tree(distance)
    lengths = [distance[a][b] for a, b in tree if math.isfinite(distance[a][b])]
    degree = [sum(1 for link in tree if series in link) for series in range(SERIES)]
    central = degree.index(max(degree))
    survival = "" if previous_tree is None else \
        f"{len(set(tree) & set(previous_tree)) / len(tree):.6g}"
    fields = [dates[last - WINDOW], dates[last], f"{math.fsum(pairs) / len(pairs):.6g}",
              str(len(pairs)), f"{mode:.6g}", f"{math.fsum(lengths) / len(lengths):.6g}",
              survival, str(central + 1), f"Series {central + 1}"]
    return "\t".join(fields), tree


def main():
    dates = weekdays(DATES, datetime.date(2019, 1, 1))
    rows = returns()
    lines, tree = ["\t".join(COLUMNS)], None
    for last in range(DATES - 1 - STEP * ((DATES - 1 - WINDOW) // STEP), DATES, STEP):
        line, tree = window_line(dates, rows, last, tree)
        lines.append(line)
    os.makedirs(os.path.join(HERE, "windows"), exist_ok=True)
    with open(os.path.join(HERE, "windows", "windows.tsv"), "w", encoding="utf-8",
              newline="") as file:
        file.write("".join(line + "\n" for line in lines))


if __name__ == "__main__":
    main()
