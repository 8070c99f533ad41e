# SPDX-License-Identifier: MIT
"""price_correlation_import: CSV files of daily prices into pricesperday.txt, names.txt
and dates.txt for price_correlation, or into history.txt and names.txt for
price_correlation_windows, never with another series' numbers, another column's or the
wrong names.

The window is the last 253 dates on which all 20 series have a price, ending at --end or
at the last such date; the history (--history) every such date of any number of series
from --start to --end. A date inside either that some series lacks is left out for
all, and said so on standard error, as is the series whose prices end first when that
ends them early. Each price keeps its text as in the CSV, but for a decimal
comma, thousands separators and a currency sign, which change no decimal value: the tool
reads decimal text to the nearest double itself, and printing a float anew could move a
bit. The files are replaced together or not at all.
"""

import argparse
import os

from .. import cli
from ..importing.dates import read_date
from ..importing.layouts import read_file
from ..importing.window import check_prices, choose_series, choose_window, columns_used, \
    end_note, gaps_note, summary_note
from ..run.files import TOOL_DAYS, TOOL_SERIES
from ..run.output import make_directories, remove_directories, write_together
from ..run.text import check_name, check_names

PROGRAM = "price_correlation_import"
SERIES = TOOL_SERIES
DAYS = TOOL_DAYS
OUTPUTS = ("pricesperday.txt", "names.txt", "dates.txt")
HISTORY_OUTPUTS = ("history.txt", "names.txt")
# The fewest dates of a history: a window of 2 returns, the fewest that correlate.
HISTORY_DAYS = 3
WINDOWS = "price_correlation_windows"

DESCRIPTION = """\
Reads daily prices from CSV files and writes DIR/pricesperday.txt for price_correlation,
DIR/names.txt and DIR/dates.txt: the last 253 dates on which all 20 series have a price.
With --history, it writes DIR/history.txt and DIR/names.txt instead, for
price_correlation_windows: every date on which all the series (2 or more) have a price.

A file is a table of series, a column each (date,AAPL,MSFT,...); one series in the
columns of a price history (Date,Open,High,Low,Close,Adj Close,Volume), named by the
file's name; a long table with a ticker or symbol column; a header of two rows, a
field row and a ticker row; or a Bloomberg sheet, securities (GOOG US Equity) over
blocks of Dates,PX_LAST,... Columns are separated by commas, semicolons or tabs. Dates
of --start and --end are written as the files write them."""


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
                            help=f"the series, comma-separated, in the order wanted: "
                            f"{SERIES}, or with --history 2 or more (default: all the "
                            "files hold)")
        parser.add_argument("--history", action="store_true",
                            help="write history.txt, every shared date of the series, "
                            f"and names.txt, for {WINDOWS}")
        parser.add_argument("--start", action=_Once, metavar="DATE",
                            help="the history begins on the first shared date not before "
                            "DATE (with --history)")
        parser.add_argument("--end", action=_Once, metavar="DATE",
                            help="the window or history ends on the last shared date not "
                            "after DATE (written as the files write dates)")
        parser.add_argument("--field", action=_Once, metavar="COLUMN",
                            help="the price column of a one-series file, long table, "
                            "two-row header or Bloomberg sheet (default: the adjusted "
                            "close, else the close)")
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
            options.series = _series_option(parser, options.series, options.history)
        if options.date_order is not None:
            if options.date_order.upper() not in ("MDY", "DMY"):
                parser.error(f"--date-order {cli.quoted(options.date_order)} is neither "
                             "MDY nor DMY")
            options.date_order = options.date_order.upper()
        if options.start is not None and not options.history:
            parser.error("--start begins a history; give it with --history")
        for name in ("start", "end"):
            given = getattr(options, name)
            if given is not None:
                date, why = read_date(given, options.date_order)
                if date is None:
                    parser.error(f"--{name} {cli.quoted(given)} {why}")
                setattr(options, name, date)
        if options.start is not None and options.end is not None and \
                options.start > options.end:
            parser.error(f"--start {options.start} comes after --end {options.end}")
        if options.field is not None and options.field.strip() == "":
            parser.error("--field names no column")
        if options.directory is None:
            options.directory = "."
        elif options.directory == "":
            parser.error("--directory names no directory")
        return options

    def run(self, options):
        """One import: reads, checks and chooses, then writes the files."""
        series, window, gaps, notes = _choose(options)
        what = "history" if options.history else "window"
        outputs = HISTORY_OUTPUTS if options.history else OUTPUTS
        contents = _contents(series, window, options.history)
        directory = options.directory
        if os.path.lexists(directory) and not os.path.isdir(directory):
            raise cli.Refusal(f"{directory}: is not a directory")
        notes += [gaps_note(gaps, series, what) if gaps else None,
                  end_note(series, window, options.end, what)]
        left_out = "no date" if not gaps else \
            f"{len(gaps)} date" + ("s" if len(gaps) > 1 else "")
        paths = [cli.printable(os.path.join(directory, name)) for name in outputs]
        if options.history:
            line = (f"{len(series)} series, {len(window)} days from {window[0]} to "
                    f"{window[-1]}, {left_out} left out, {columns_used(series)}: "
                    f"{paths[0]} and {paths[1]} written")
        else:
            line = (f"{DAYS} days from {window[0]} to {window[-1]}, {left_out} left out, "
                    f"{columns_used(series)}: {paths[0]}, {paths[1]} and {paths[2]} "
                    "written")
        made = make_directories(directory)
        try:
            write_together(directory, contents, announce=lambda: cli.say(line))
        except BaseException:
            remove_directories(made)
            raise
        # Said once the files are in place: a run that fails says its refusal alone.
        for note in notes:
            if note is not None:
                self.warn(note)


def _contents(series, window, history):
    """The text of each output: with HISTORY, history.txt (a header of date and the
    names, then a line per date of the date and the prices) and names.txt; else the
    window's pricesperday.txt, names.txt and dates.txt."""
    names = "".join(one.name + "\n" for one in series)
    if history:
        header = "\t".join(["date"] + [one.name for one in series]) + "\n"
        return {"history.txt": header + "".join(
                    "\t".join([date] + [one.prices[date] for one in series]) + "\n"
                    for date in window),
                "names.txt": names}
    return {"pricesperday.txt": "".join("\t".join(one.prices[date] for one in series) + "\n"
                                        for date in window),
            "names.txt": names,
            "dates.txt": "".join(date + "\n" for date in window)}


def _series_option(parser, text, history):
    """The names of --series TEXT; a usage error unless they are different ones, SERIES
    of them, or with HISTORY 2 or more."""
    names = [name.strip() for name in text.split(",")]
    count = len(names)
    given = f"--series gives {count} name{'s' if count != 1 else ''}"
    rule = "different series" if history else f"{SERIES} different series"
    if history and count < 2:
        parser.error(f"{given}; a history needs 2 or more different series, separated by "
                     "commas")
    if not history and count != SERIES:
        if count < 2:
            parser.error(f"{given}; it names {SERIES} different series, separated by "
                         "commas")
        parser.error(f"{given}; pricesperday.txt holds {SERIES} series: for {count}, "
                     f"write history.txt with --history and take its windows with "
                     f"{WINDOWS}")
    for number, name in enumerate(names, start=1):
        if name == "":
            parser.error(f"--series: name {number} is empty; it names {rule}, separated "
                         "by commas")
        if names.index(name) != number - 1:
            parser.error(f"--series names {cli.quoted(name)} twice; it names {rule}, "
                         "separated by commas")
    return names


def _choose(options):
    """The files read, their series chosen and checked, and the window: (series in
    order, the window's dates, the dates left out inside it, the notes on what the
    files' reading skipped)."""
    sources = [read_file(path, options.field, options.date_order) for path in options.csv]
    found = [one for source in sources for one in source.series]
    for one in found:
        check_name(one.name, one.name_place)
    if options.field is not None and not any(source.takes_field for source in sources):
        raise cli.Refusal(f"--field {cli.quoted(options.field)} chooses the price column of "
                          "a one-series file, a long table or a two-row header, but every "
                          "file here is a table of series, a column each")
    series = choose_series(found, options.series, sources,
                           None if options.history else SERIES)
    check_names([one.name for one in series], lambda index: series[index].name_place)
    check_prices(series)
    notes = [note for note in (summary_note(sources),) if note is not None]
    if options.history:
        window, gaps = choose_window(series, options.end, HISTORY_DAYS, options.start,
                                     history=True)
    else:
        window, gaps = choose_window(series, options.end, DAYS)
    return series, window, gaps, notes


COMMAND = Import()


def main(arguments):
    """Runs the command on its arguments (without the program's name) and returns its
    exit status: 0 written, 1 refused, 2 a wrong command line."""
    return COMMAND.main(arguments)
