# SPDX-License-Identifier: MIT
"""The importer's choices once its files are read: which series, in which order, each
price in the tool's number form with its file's decimal mark, and the dates they all
share: a window of the last so many, or the whole history between two dates. How many
series and dates the caller says: the tool's file wants 20 series of 253 days.
"""

import collections

from ..run.messages import Refusal, listed, quoted
from .numbers import parse_cell, price_problem, settle_mark, tool_text

# How many of the dates left out are named in the note.
NAMED_GAPS = 5
MARK_NAMES = {".": "a decimal point", ",": "a decimal comma"}


def _shown(name):
    """A series name in a message: as it is, cut like a quoted cell when long."""
    return quoted(name)[1:-1]


def _listed(series):
    return listed(quoted(one.name) for one in series)


def layouts(sources):
    """How the files were read, in words: each layout once, with its file or count."""
    by_layout = {}
    for source in sources:
        by_layout.setdefault(source.layout, []).append(source.path)
    return "; ".join(f"{paths[0]} reads as {layout}" if len(paths) == 1 else
                     f"{len(paths)} files each read as {layout}"
                     for layout, paths in by_layout.items())


def choose_series(found, wanted, sources, count):
    """The series in order: those wanted, each found once, or all that were found. COUNT
    is how many the output holds, or None for a history, which holds 2 or more."""
    if wanted is None:
        many = len(found)
        if count is None and many < 2:
            raise Refusal(f"the files hold {many} series ({_listed(found)}); a history "
                          f"needs 2 or more; {layouts(sources)}")
        if count is not None and many < count:
            other = f"; for {many}, write history.txt with --history and take its " \
                "windows with price_correlation_windows" if many >= 2 else ""
            raise Refusal(f"the files hold {many} series ({_listed(found)}); {count} are "
                          f"needed{other}; {layouts(sources)}")
        if count is not None and many > count:
            raise Refusal(f"the files hold {many} series ({_listed(found)}); name {count} "
                          f"of them with --series, or write all {many} into history.txt "
                          "with --history for price_correlation_windows; "
                          f"{layouts(sources)}")
        return found
    by_name = {}
    for one in found:
        by_name.setdefault(one.name, []).append(one)
    chosen = []
    for name in wanted:
        places = by_name.get(name, [])
        if not places:
            raise Refusal(f"series {_shown(name)} is in none of the files; they hold "
                          f"{_listed(found)}; {layouts(sources)}")
        if len(places) > 1:
            where = listed(f"{one.source.path} column {one.column + 1}" for one in places)
            raise Refusal(f"series {_shown(name)} is found {len(places)} times: {where}")
        chosen.append(places[0])
    return chosen


def check_prices(series):
    """Fills each series' dates and prices, in the tool's number form, with the decimal
    mark its file's prices settle; Refusal for the first cell that is no price. Each
    cell's text is matched once, and each file's cells settle the mark in one pass."""
    by_source = collections.defaultdict(list)
    for one in series:
        by_source[id(one.source)].append(one)
    for members in by_source.values():
        source = members[0].source
        cells = [((one, line), text, parse_cell(text))
                 for one in members for line, _, text in one.cells]
        mark, place, text, first = settle_mark(cells, source.separator)
        if mark is None:
            own = "," if first[0] == "." else "."
            raise Refusal(f"{_place(place)}: {quoted(text)} has {MARK_NAMES[own]}, but "
                          f"{quoted(first[2])} of {_place(first[1])} has "
                          f"{MARK_NAMES[first[0]]}; write every price of the file with "
                          "one decimal mark")
        parsed = iter(cells)
        for one in members:
            if not one.cells:
                raise Refusal(f"{source.path}: column {one.column + 1} ({_shown(one.name)}) "
                              "holds no price")
            for (line, date, text), (_, _, cell) in zip(one.cells, parsed):
                number, why = tool_text(text, cell, mark)
                if number is not None:
                    why = price_problem(number)
                if why is not None:
                    raise Refusal(f"{one.place(line)}: {quoted(text)} {why}")
                one.dates.add(date)
                one.prices[date] = number


def _place(place):
    """The words for a cell's place (series, line) in a message."""
    one, line = place
    return one.place(line)


def _span(start, end):
    """The words for the span of --start and --end in a message."""
    return (f" from {start}" if start is not None else "") + (
        f" up to {end}" if end is not None else "")


def _begins_last(series, start):
    """The clause naming the series whose prices begin last, where they begin after
    START (None for no --start) and after another's: what keeps earlier dates out."""
    begins = max(series, key=lambda one: min(one.dates))
    first = min(begins.dates)
    if (start is not None and first <= start) or \
            all(min(one.dates) == first for one in series):
        return ""
    return f", and the prices of {_shown(begins.name)} begin last, on {first}"


def choose_window(series, end, days, start=None, history=False):
    """The dates every series has a price on between START and END (None for no
    limit): the last DAYS of them, or with HISTORY all of them, at least DAYS; and the
    dates inside that span which some series lacks."""
    count = len(series)
    every = sorted(set.intersection(*(one.dates for one in series)))
    shared = [date for date in every
              if (end is None or date <= end) and (start is None or date >= start)]
    span = _span(start, end)
    if not shared:
        if every and start is None:
            raise Refusal(f"no date{span} has a price in all {count} series; the first "
                          f"that has is {every[0]}{_begins_last(series, None)}, and "
                          f"{days} are needed")
        if every:
            ends = min(series, key=lambda one: max(one.dates))
            after = f", and the prices of {_shown(ends.name)} end first, on " \
                f"{max(ends.dates)}" if every[-1] < start and any(
                    max(one.dates) > max(ends.dates) for one in series) else ""
            raise Refusal(f"no date{span} has a price in all {count} series; those that "
                          f"have run from {every[0]} to {every[-1]}{after}, and {days} are "
                          "needed")
        begins = max(series, key=lambda one: min(one.dates))
        ends = min(series, key=lambda one: max(one.dates))
        if min(begins.dates) > max(ends.dates):
            raise Refusal(f"no date has a price in all {count} series: the prices of "
                          f"{_shown(begins.name)} begin on {min(begins.dates)}, after "
                          f"those of {_shown(ends.name)} end on {max(ends.dates)}")
        raise Refusal(f"no date has a price in all {count} series; {days} are needed")
    if len(shared) < days:
        raise Refusal(f"only {len(shared)} date{'s' if len(shared) > 1 else ''}{span} "
                      f"{'have' if len(shared) > 1 else 'has'} a price in all {count} "
                      f"series, from {shared[0]} to {shared[-1]}; {days} are needed"
                      f"{_begins_last(series, start)}")
    window = shared if history else shared[-days:]
    first, last = window[0], window[-1]
    kept = set(window)
    gaps = sorted({date for one in series for date in one.dates
                   if first <= date <= last and date not in kept})
    return window, gaps


def end_note(series, window, end, what="window"):
    """The note on what ends the WINDOW (its dates) before the last date of the files,
    or the last up to END (--end or None): the series whose prices end first, or the
    later dates that some series lacks; None when nothing does."""
    last = window[-1]
    later = sorted({date for one in series for date in one.dates
                    if date > last and (end is None or date <= end)})
    if not later:
        return None
    bound = f"the files' last date {later[-1]}" if end is None else \
        f"{later[-1]}, the files' last date up to --end {end}"
    first_end = min(max(one.dates) for one in series)
    if first_end == last:
        enders = [_shown(one.name) for one in series if max(one.dates) == last]
        them = "it" if len(enders) == 1 else "them"
        return (f"the {what} ends on {last}, before {bound}, since the prices of "
                f"{listed(enders)} end there; leave {them} out with --series for a "
                f"later {what}")
    lacking = [_shown(one.name) for one in series if later[0] not in one.dates]
    return (f"the {what} ends on {last}, before {bound}, since no later date has a price "
            f"in every series; on {later[0]}, none for {listed(lacking)}")


def gaps_note(gaps, series, what="window"):
    """The note on which dates were left out of the WHAT, and for lack of which
    series."""
    named = []
    for date in gaps[:NAMED_GAPS]:
        lacking = listed(_shown(one.name) for one in series if date not in one.dates)
        named.append(f"{date} (no price for {lacking})")
    more = f", and {len(gaps) - NAMED_GAPS} more" if len(gaps) > NAMED_GAPS else ""
    dates, them = ("date is", "it") if len(gaps) == 1 else ("dates are", "them")
    return (f"{len(gaps)} {dates} left out of the {what}, since not every series has a "
            f"price on {them}; a return across one spans two days: "
            f"{'; '.join(named)}{more}")


def summary_note(sources):
    """The note on the files whose summary line of the prices was skipped, or None."""
    summed = [source for source in sources if source.summary is not None]
    if not summed:
        return None
    cells = listed(quoted(cell) for cell in summed[0].summary[1])
    if len(summed) == 1:
        return (f"{summed[0].path}: line {summed[0].summary[0]} holds no date but a summary "
                f"of the prices ({cells}), as a quote site's export ends; it is skipped")
    return (f"the last lines of {len(summed)} files hold no date but a summary of the "
            f"prices ({cells}, in {summed[0].path}), as a quote site's export ends; they "
            f"are skipped: {listed(source.path for source in summed)}")


def columns_used(series):
    """Which columns the prices come from, in words."""
    labels = collections.Counter(one.label for one in series)
    if list(labels) == [None]:
        return "each series' prices from its own column"
    if len(labels) == 1:
        return f"prices from the column {quoted(series[0].label)}"
    parts = [f"{quoted(label)} for {count}" if label is not None else
             f"their own column for {count}" for label, count in labels.items()]
    return "prices from the columns " + ", ".join(parts[:-1]) + " and " + parts[-1]
