# SPDX-License-Identifier: MIT
"""price_correlation_import: CSV files of daily prices into pricesperday.txt, names.txt
and dates.txt for price_correlation, never with another series' numbers, another
column's or the wrong names.

The window is the last 253 dates on which all 20 series have a price, ending at --end or
at the last such date. A date inside it that some series lacks is left out for all, and
said so on standard error. Each price keeps its text as in the CSV, but for a decimal
comma, thousands separators and a currency sign, which change no decimal value: the tool
reads decimal text to the nearest double itself, and printing a float anew could move a
bit. The three files are replaced together or not at all.
"""

import argparse
import os

from .. import cli
from ..importing.layouts import read_file
from ..importing.window import check_prices, choose_series, choose_window, columns_used, \
    gaps_note
from ..run.files import TOOL_DAYS, TOOL_SERIES
from ..run.output import make_directories, remove_directories, write_together
from ..run.text import check_name, check_names, is_iso_date

PROGRAM = "price_correlation_import"
SERIES = TOOL_SERIES
DAYS = TOOL_DAYS
OUTPUTS = ("pricesperday.txt", "names.txt", "dates.txt")

DESCRIPTION = """\
Reads daily prices from CSV files and writes DIR/pricesperday.txt for price_correlation,
DIR/names.txt and DIR/dates.txt: the last 253 dates on which all 20 series have a price.

A file is a table of series, a column each (date,AAPL,MSFT,...); one series in the
columns of a price history (Date,Open,High,Low,Close,Adj Close,Volume), named by the
file's name; a long table with a ticker or symbol column; or a header of two rows, a
field row and a ticker row. Columns are separated by commas, semicolons or tabs."""


class _Once(argparse.Action):
    """An option that may be given once."""

    def __call__(self, parser, namespace, values, option_string=None):
        if getattr(namespace, self.dest) is not None:
            parser.error(f"{option_string} is given twice")
        setattr(namespace, self.dest, values)


class Import(cli.Command):
    PROGRAM = PROGRAM
    DESCRIPTION = DESCRIPTION

    def add_arguments(self, parser):
        """The options and the CSV files."""
        parser.add_argument("--series", action=_Once, metavar="NAMES",
                            help=f"the {SERIES} series, comma-separated, in the order "
                            f"wanted (default: all the files hold, which must be {SERIES})")
        parser.add_argument("--end", action=_Once, metavar="DATE",
                            help="the window ends on the last shared date not after DATE "
                            "(YYYY-MM-DD)")
        parser.add_argument("--field", action=_Once, metavar="COLUMN",
                            help="the price column of a one-series file, long table or "
                            "two-row header (default: the adjusted close, else the close)")
        parser.add_argument("--date-order", action=_Once, metavar="MDY|DMY",
                            help="the order of day and month in all-digit dates such as "
                            "03/04/2018, where no date of a file settles it")
        parser.add_argument("--directory", action=_Once, metavar="DIR",
                            help="write the three files in DIR, made if missing "
                            "(default: .)")
        parser.add_argument("csv", nargs="+", metavar="CSV", help="the CSV files")

    def check(self, parser, options):
        """The options checked; a usage error (exit 2) where they are wrong."""
        if options.series is not None:
            options.series = _series_option(parser, options.series)
        if options.end is not None and not is_iso_date(options.end):
            parser.error(f"--end {cli.quoted(options.end)} is not a date YYYY-MM-DD")
        if options.field is not None and options.field.strip() == "":
            parser.error("--field names no column")
        if options.date_order is not None:
            if options.date_order.upper() not in ("MDY", "DMY"):
                parser.error(f"--date-order {cli.quoted(options.date_order)} is neither "
                             "MDY nor DMY")
            options.date_order = options.date_order.upper()
        if options.directory is None:
            options.directory = "."
        elif options.directory == "":
            parser.error("--directory names no directory")
        return options

    def run(self, options):
        """One import: reads, checks and chooses, then writes the three files."""
        series, window, gaps = _choose(options)
        contents = {
            "pricesperday.txt": "".join("\t".join(one.prices[date] for one in series)
                                        + "\n" for date in window),
            "names.txt": "".join(one.name + "\n" for one in series),
            "dates.txt": "".join(date + "\n" for date in window),
        }
        directory = options.directory
        if os.path.lexists(directory) and not os.path.isdir(directory):
            raise cli.Refusal(f"{directory}: is not a directory")
        left_out = "no date" if not gaps else \
            f"{len(gaps)} date" + ("s" if len(gaps) > 1 else "")
        paths = [cli.printable(os.path.join(directory, name)) for name in OUTPUTS]
        line = (f"{DAYS} days from {window[0]} to {window[-1]}, {left_out} left out, "
                f"{columns_used(series)}: {paths[0]}, {paths[1]} and {paths[2]} written")
        made = make_directories(directory)
        try:
            write_together(directory, contents, announce=lambda: cli.say(line))
        except BaseException:
            remove_directories(made)
            raise
        # Said once the files are in place: a run that fails says its refusal alone.
        if gaps:
            self.warn(gaps_note(gaps, series))


def _series_option(parser, text):
    """The names of --series TEXT; a usage error unless they are SERIES different ones."""
    names = [name.strip() for name in text.split(",")]
    if len(names) != SERIES:
        parser.error(f"--series gives {len(names)} name{'s' if len(names) != 1 else ''}; "
                     f"it names {SERIES} different series, separated by commas")
    for number, name in enumerate(names, start=1):
        if name == "":
            parser.error(f"--series: name {number} is empty; it names {SERIES} "
                         "different series, separated by commas")
        if names.index(name) != number - 1:
            parser.error(f"--series names {cli.quoted(name)} twice; it names {SERIES} "
                         "different series, separated by commas")
    return names


def _choose(options):
    """The files read, their series chosen and checked, and the window: (series in
    order, the window's dates, the dates left out inside it)."""
    sources = [read_file(path, options.field, options.date_order) for path in options.csv]
    found = [one for source in sources for one in source.series]
    for one in found:
        check_name(one.name, one.name_place)
    if options.field is not None and not any(source.takes_field for source in sources):
        raise cli.Refusal(f"--field {cli.quoted(options.field)} chooses the price column of "
                          "a one-series file, a long table or a two-row header, but every "
                          "file here is a table of series, a column each")
    series = choose_series(found, options.series, sources, SERIES)
    check_names([one.name for one in series], lambda index: series[index].name_place)
    check_prices(series)
    window, gaps = choose_window(series, options.end, DAYS)
    return series, window, gaps


COMMAND = Import()


def main(arguments):
    """Runs the command on its arguments (without the program's name) and returns its
    exit status: 0 written, 1 refused, 2 a wrong command line."""
    return COMMAND.main(arguments)
