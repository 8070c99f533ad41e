#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Writes the bundled example price file: 253 days of 20 synthetic stock prices.

The 20 series are four sectors of five stocks (series 1-5, 6-10, 11-15, 16-20). Each
day's log return of a stock is a market factor shared by all, a factor of its sector,
and noise of its own, so the correlation matrix shows four blocks of strongly
correlated stocks on a weaker market-wide background. The fixed seed makes the file
the same on every run. With --names FILE it also writes the series' names, one a line,
each its sector and its series number (for example "Energy 3"), for the pictures. With
--csv FILE it also writes the same prices as a spreadsheet would export them: a date
column, one column a series, the names as the header, for price_correlation_import to
turn back into the price file and the names. With --dates FILE it also writes the
CSV's 253 dates, YYYY-MM-DD one a line, as price_correlation_import writes dates.txt.

Usage: tools/make_example.py [--names example/names.txt] [--csv example/prices.csv]
           [--dates example/dates.txt] > example/pricesperday.txt
"""

import datetime
import math
import random
import sys

SEED = 20261216
DAYS = 253
SECTORS = 4
STOCKS_PER_SECTOR = 5
SECTOR_NAMES = ("Energy", "Banks", "Technology", "Utilities")
# The CSV's first day; the days after it are the weekdays that follow.
FIRST_DAY = datetime.date(2025, 1, 2)
USAGE = ("usage: make_example.py [--names FILE] [--csv FILE] [--dates FILE] "
         "> pricesperday.txt")


def series_names() -> list:
    return [f"{SECTOR_NAMES[series // STOCKS_PER_SECTOR]} {series + 1}"
            for series in range(SECTORS * STOCKS_PER_SECTOR)]


def write_names(path: str) -> None:
    with open(path, "w", encoding="utf-8", newline="\n") as file:
        file.write("".join(name + "\n" for name in series_names()))


def weekdays(count: int) -> list:
    days = []
    day = FIRST_DAY
    while len(days) < count:
        if day.weekday() < 5:
            days.append(day.isoformat())
        day += datetime.timedelta(days=1)
    return days


def write_csv(path: str, rows: list) -> None:
    """The prices with their text unchanged, a date before each day's."""
    with open(path, "w", encoding="utf-8", newline="\n") as file:
        file.write(",".join(["date"] + series_names()) + "\n")
        for date, row in zip(weekdays(len(rows)), rows):
            file.write(",".join([date] + row) + "\n")


def main() -> None:
    arguments = sys.argv[1:]
    outputs = {}
    while arguments:
        if len(arguments) < 2 or arguments[0] not in ("--names", "--csv", "--dates") \
                or arguments[0] in outputs:
            sys.exit(USAGE)
        outputs[arguments[0]] = arguments[1]
        arguments = arguments[2:]
    if "--names" in outputs:
        write_names(outputs["--names"])
    if "--dates" in outputs:
        with open(outputs["--dates"], "w", encoding="utf-8", newline="\n") as file:
            file.write("".join(day + "\n" for day in weekdays(DAYS)))
    rng = random.Random(SEED)
    stocks = []
    for sector in range(SECTORS):
        for _ in range(STOCKS_PER_SECTOR):
            stocks.append({
                "sector": sector,
                "price": rng.uniform(8.0, 420.0),
                "market_beta": rng.uniform(0.6, 1.4),
                "sector_beta": rng.uniform(0.8, 1.5),
                "noise": rng.uniform(0.006, 0.014),
                "decimals": rng.choice((2, 2, 3, 4)),
            })
    rows = []
    for day in range(DAYS):
        if day > 0:
            market = rng.gauss(0.0003, 0.009)
            sector_moves = [rng.gauss(0.0, 0.011) for _ in range(SECTORS)]
            for stock in stocks:
                log_return = (stock["market_beta"] * market
                              + stock["sector_beta"] * sector_moves[stock["sector"]]
                              + rng.gauss(0.0, stock["noise"]))
                stock["price"] *= math.exp(log_return)
        rows.append([f"{s['price']:.{s['decimals']}f}" for s in stocks])
    if "--csv" in outputs:
        write_csv(outputs["--csv"], rows)
    sys.stdout.write("".join("\t".join(row) + "\n" for row in rows))


if __name__ == "__main__":
    main()
