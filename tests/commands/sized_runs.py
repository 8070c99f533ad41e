# SPDX-License-Identifier: MIT
"""Run directories of any number of series for the commands' tests and benchmarks: the
correlations of a market with sectors, written as the tool writes its matrices, with
the window's dates and the series' names."""

import datetime
import math
import os
import random

from fixtures import write_lines, write_matrix
from trading_days import weekdays


def sized_run(directory, series, days=253, seed=1, sectors=10):
    """DIRECTORY holding cross.txt, distance.txt (d = sqrt(2 (1 - rho)) of the written
    correlation), names.txt and dates.txt (DAYS weekdays from 2020-01-01) of SERIES
    series: returns of one market factor, one of SECTORS sector factors and their own
    noise, the same on every call with the same SEED."""
    generator = random.Random(seed)
    returns = days - 1
    market = [generator.gauss(0, 1) for _ in range(returns)]
    sector = [[generator.gauss(0, 1) for _ in range(returns)] for _ in range(sectors)]
    paths = []
    for k in range(series):
        path = [0.6 * m + 0.5 * s + generator.gauss(0, 1)
                for m, s in zip(market, sector[k % sectors])]
        mean = math.fsum(path) / returns
        centred = [value - mean for value in path]
        norm = math.sqrt(math.fsum(value * value for value in centred))
        paths.append([value / norm for value in centred])
    cross = [["1"] * series for _ in range(series)]
    distance = [["0"] * series for _ in range(series)]
    for i in range(series):
        for j in range(i + 1, series):
            rho = float(f"{math.fsum(a * b for a, b in zip(paths[i], paths[j])):.6g}")
            cross[i][j] = cross[j][i] = f"{rho:.6g}"
            distance[i][j] = distance[j][i] = f"{math.sqrt(2 * (1 - rho)):.6g}"
    os.makedirs(directory, exist_ok=True)
    write_matrix(os.path.join(directory, "cross.txt"), cross)
    write_matrix(os.path.join(directory, "distance.txt"), distance)
    write_lines(os.path.join(directory, "names.txt"),
                [f"S{k + 1:03d} sector {k % sectors + 1}" for k in range(series)])
    write_lines(os.path.join(directory, "dates.txt"),
                [str(date) for date in weekdays(days, datetime.date(2020, 1, 1))])
    return directory
