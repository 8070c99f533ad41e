#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Writes a generated history.txt: N series over D weekdays, each a random walk of its
own on a common market factor, prices with 4 decimals; with --still K, series K stands
still over the first two thirds of the dates, which gives windows with nan correlations."""

import argparse
import datetime
import math
import random


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--series", type=int, required=True)
    parser.add_argument("--dates", type=int, required=True)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--still", type=int, default=0, metavar="K")
    parser.add_argument("output")
    options = parser.parse_args()
    generator = random.Random(options.seed)
    prices = [generator.uniform(20.0, 200.0) for _ in range(options.series)]
    betas = [generator.uniform(0.3, 1.5) for _ in range(options.series)]
    day = datetime.date(2000, 1, 3)
    with open(options.output, "w", newline="\n") as file:
        file.write("date\t" + "\t".join(f"S{s + 1:04d}" for s in range(options.series)) + "\n")
        for index in range(options.dates):
            while day.weekday() >= 5:
                day += datetime.timedelta(days=1)
            if index > 0:
                market = generator.gauss(0.0, 0.01)
                prices = [price if s + 1 == options.still and 3 * index < 2 * options.dates
                          else price * math.exp(beta * market + generator.gauss(0.0, 0.015))
                          for s, (price, beta) in enumerate(zip(prices, betas))]
            file.write(day.isoformat() + "\t" + "\t".join(f"{price:.4f}" for price in prices)
                       + "\n")
            day += datetime.timedelta(days=1)


if __name__ == "__main__":
    main()
