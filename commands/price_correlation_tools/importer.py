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
import collections
import os
import sys

from . import cli, run_files
from .import_layouts import read_file
from .import_numbers import price_problem, settle_mark, tool_text

PROGRAM = "price_correlation_import"
SERIES = run_files.SERIES
DAYS = run_files.DAYS
OUTPUTS = ("pricesperday.txt", "names.txt", "dates.txt")
# How many of the dates left out are named on standard error.
NAMED_GAPS = 5
MARK_NAMES = {".": "a decimal point", ",": "a decimal comma"}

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


def build_parser():
    """The command line: the options and the CSV files."""
    parser = cli.ArgumentParser(PROGRAM, DESCRIPTION)
    parser.add_argument("--series", action=_Once, metavar="NAMES",
                        help="the 20 series, comma-separated, in the order wanted "
                        "(default: all the files hold, which must be 20)")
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
                        help="write the three files in DIR, made if missing (default: .)")
    parser.add_argument("csv", nargs="+", metavar="CSV", help="the CSV files")
    return parser


def parse_arguments(parser, arguments):
    """The options checked; a usage error (exit 2) where they are wrong."""
    options = parser.parse_args(arguments)
    if options.series is not None:
        names = [name.strip() for name in options.series.split(",")]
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
        options.series = names
    if options.end is not None:
        if not run_files.is_iso_date(options.end):
            parser.error(f"--end {cli.quoted(options.end)} is not a date YYYY-MM-DD")
    if options.field is not None and options.field.strip() == "":
        parser.error("--field names no column")
    if options.date_order is not None:
        if options.date_order.upper() not in ("MDY", "DMY"):
            parser.error(f"--date-order {cli.quoted(options.date_order)} is neither MDY "
                         "nor DMY")
        options.date_order = options.date_order.upper()
    if options.directory is None:
        options.directory = "."
    elif options.directory == "":
        parser.error("--directory names no directory")
    return options


def _shown(name):
    """A series name in a message: as it is, cut like a quoted cell when long."""
    return cli.quoted(name)[1:-1]


def _listed(series):
    return ", ".join(cli.quoted(one.name) for one in series)


def layouts(sources):
    """How the files were read, in words: each layout once, with its file or count."""
    by_layout = {}
    for source in sources:
        by_layout.setdefault(source.layout, []).append(source.path)
    return "; ".join(f"{paths[0]} reads as {layout}" if len(paths) == 1 else
                     f"{len(paths)} files each read as {layout}"
                     for layout, paths in by_layout.items())


def choose_series(found, wanted, sources):
    """The 20 series in order: those wanted, each found once, or all that were found."""
    if wanted is None:
        if len(found) < SERIES:
            raise cli.Refusal(f"the files hold {len(found)} series ({_listed(found)}); "
                              f"{SERIES} are needed; {layouts(sources)}")
        if len(found) > SERIES:
            raise cli.Refusal(f"the files hold {len(found)} series ({_listed(found)}); name "
                              f"{SERIES} of them with --series; {layouts(sources)}")
        return found
    by_name = {}
    for one in found:
        by_name.setdefault(one.name, []).append(one)
    chosen = []
    for name in wanted:
        places = by_name.get(name, [])
        if not places:
            raise cli.Refusal(f"series {_shown(name)} is in none of the files; they hold "
                              f"{_listed(found)}; {layouts(sources)}")
        if len(places) > 1:
            where = ", ".join(f"{one.source.path} column {one.column + 1}" for one in places)
            raise cli.Refusal(f"series {_shown(name)} is found {len(places)} times: {where}")
        chosen.append(places[0])
    return chosen


def check_prices(series):
    """Fills each series' dates and prices, in the tool's number form, with the decimal
    mark its file's prices settle; Refusal for the first cell that is no price."""
    by_source = collections.defaultdict(list)
    for one in series:
        by_source[id(one.source)].append(one)
    for members in by_source.values():
        source = members[0].source
        cells = [(one.place(line), text) for one in members for line, _, text in one.cells]
        mark, place, text, first = settle_mark(cells, source.separator)
        if mark is None:
            own = "," if first[0] == "." else "."
            raise cli.Refusal(f"{place}: {cli.quoted(text)} has {MARK_NAMES[own]}, but "
                              f"{cli.quoted(first[2])} of {first[1]} has "
                              f"{MARK_NAMES[first[0]]}; write every price of the file with "
                              "one decimal mark")
        for one in members:
            if not one.cells:
                raise cli.Refusal(f"{source.path}: column {one.column + 1} ({_shown(one.name)}) "
                                  "holds no price")
            for line, date, text in one.cells:
                number, why = tool_text(text, mark)
                if number is not None:
                    why = price_problem(number)
                if why is not None:
                    raise cli.Refusal(f"{one.place(line)}: {cli.quoted(text)} {why}")
                one.dates.add(date)
                one.prices[date] = number


def choose_window(series, end):
    """The window's dates and the dates inside it that some series lacks."""
    every = sorted(set.intersection(*(one.dates for one in series)))
    shared = [date for date in every if end is None or date <= end]
    ending = f" up to {end}" if end is not None else ""
    if not shared:
        if every:
            raise cli.Refusal(f"no date{ending} has a price in all {SERIES} series; the "
                              f"first that has is {every[0]}, and {DAYS} are needed")
        begins = max(series, key=lambda one: min(one.dates))
        ends = min(series, key=lambda one: max(one.dates))
        if min(begins.dates) > max(ends.dates):
            raise cli.Refusal(f"no date has a price in all {SERIES} series: the prices of "
                              f"{_shown(begins.name)} begin on {min(begins.dates)}, after "
                              f"those of {_shown(ends.name)} end on {max(ends.dates)}")
        raise cli.Refusal(f"no date has a price in all {SERIES} series; {DAYS} are needed")
    if len(shared) < DAYS:
        raise cli.Refusal(f"only {len(shared)} dates{ending} have a price in all {SERIES} "
                          f"series, from {shared[0]} to {shared[-1]}; {DAYS} are needed")
    window = shared[-DAYS:]
    first, last = window[0], window[-1]
    kept = set(window)
    gaps = sorted({date for one in series for date in one.dates
                   if first <= date <= last and date not in kept})
    return window, gaps


def report_gaps(gaps, series):
    """Says on standard error which dates were left out, and for lack of which series."""
    named = []
    for date in gaps[:NAMED_GAPS]:
        lacking = ", ".join(_shown(one.name) for one in series if date not in one.dates)
        named.append(f"{date} (no price for {lacking})")
    more = f", and {len(gaps) - NAMED_GAPS} more" if len(gaps) > NAMED_GAPS else ""
    dates, them = ("date is", "it") if len(gaps) == 1 else ("dates are", "them")
    print(f"{PROGRAM}: {len(gaps)} {dates} left out of the window, since not every series "
          f"has a price on {them}; a return across one spans two days: "
          f"{'; '.join(named)}{more}", file=sys.stderr)


def columns_used(series):
    """Which columns the prices come from, in words."""
    labels = collections.Counter(one.label for one in series)
    if list(labels) == [None]:
        return "each series' prices from its own column"
    if len(labels) == 1:
        return f"prices from the column {cli.quoted(series[0].label)}"
    parts = [f"{cli.quoted(label)} for {count}" if label is not None else
             f"their own column for {count}" for label, count in labels.items()]
    return "prices from the columns " + ", ".join(parts[:-1]) + " and " + parts[-1]


def _make_directory(directory):
    """Makes DIRECTORY and the parents it lacks; the ones made, deepest first."""
    made = []
    path = os.path.abspath(directory)
    while not os.path.lexists(path):
        made.append(path)
        path = os.path.dirname(path)
    for path in reversed(made):
        try:
            os.mkdir(path)
        except OSError as error:
            _remove_directories(made)
            raise cli.Refusal(f"{directory}: cannot be made: {error.strerror}") from None
    return made


def _remove_directories(made):
    for path in made:
        try:
            os.rmdir(path)
        except OSError:
            pass


def run(options):
    """One import: reads, checks and chooses, then writes the three files."""
    sources = [read_file(path, options.field, options.date_order) for path in options.csv]
    found = [one for source in sources for one in source.series]
    for one in found:
        run_files.check_name(one.name, one.name_place)
    if options.field is not None and not any(source.takes_field for source in sources):
        raise cli.Refusal(f"--field {cli.quoted(options.field)} chooses the price column of a "
                          "one-series file, a long table or a two-row header, but every file "
                          "here is a table of series, a column each")
    series = choose_series(found, options.series, sources)
    run_files.check_names([one.name for one in series],
                          lambda index: series[index].name_place)
    check_prices(series)
    window, gaps = choose_window(series, options.end)
    contents = {
        "pricesperday.txt": "".join("\t".join(one.prices[date] for one in series) + "\n"
                                    for date in window),
        "names.txt": "".join(one.name + "\n" for one in series),
        "dates.txt": "".join(date + "\n" for date in window),
    }
    directory = options.directory
    if os.path.lexists(directory) and not os.path.isdir(directory):
        raise cli.Refusal(f"{directory}: is not a directory")
    if gaps:
        report_gaps(gaps, series)
    left_out = "no date" if not gaps else f"{len(gaps)} date" + ("s" if len(gaps) > 1 else "")
    paths = [os.path.join(directory, name) for name in OUTPUTS]
    line = (f"{DAYS} days from {window[0]} to {window[-1]}, {left_out} left out, "
            f"{columns_used(series)}: {paths[0]}, {paths[1]} and {paths[2]} written")
    made = _make_directory(directory)
    try:
        run_files.write_together(directory, contents, announce=lambda: cli.say(line))
    except BaseException:
        _remove_directories(made)
        raise


def main(arguments):
    """Runs the command on its arguments (without the program's name) and returns its
    exit status: 0 written, 1 refused, 2 a wrong command line."""
    parser = build_parser()
    return cli.run_command(PROGRAM, lambda _: run(parse_arguments(parser, arguments)),
                           arguments)
