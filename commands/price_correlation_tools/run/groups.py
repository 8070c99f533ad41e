# SPDX-License-Identifier: MIT
"""A file of the series' groups, as an analyst keeps them: a name, a tab and its group,
one series a line, every series once."""

import dataclasses

from .messages import Refusal, quoted
from .text import name_problem


@dataclasses.dataclass
class Groups:
    """groups[s] the group of series s (from 0, in the order the file first names them),
    names[g] the name of group g, and the file's path."""

    groups: list
    names: list
    path: str


def read_groups(path, series_names):
    """The Groups of PATH for the series named SERIES_NAMES; Refusal, in one line
    naming the file and the line, for a file that cannot be read, a line without a tab
    or without a group, a group's name that holds a control character, a name that is
    no series' or a series named twice or never."""
    try:
        with open(path, encoding="utf-8", newline="") as file:
            lines = file.read().splitlines()
    except OSError as error:
        raise Refusal(f"{path}: cannot be read: {error.strerror}") from None
    except UnicodeDecodeError:
        raise Refusal(f"{path}: is not UTF-8 text") from None
    series = {name: index for index, name in reversed(list(enumerate(series_names)))}
    groups, names, seen = [None] * len(series_names), [], {}
    for number, line in enumerate(lines, start=1):
        if line.strip() == "":
            continue
        name, tab, group = line.partition("\t")
        group = group.strip()
        if not tab or group == "":
            raise Refusal(f"{path}: line {number}: {quoted(line)} is not a name, a tab and "
                          "a group")
        # A group's name is drawn and shown as a series' name is: one line of text.
        problem = name_problem(group)
        if problem:
            raise Refusal(f"{path}: line {number}: the group {quoted(group)} {problem}; a "
                          "group's name is one line of visible text")
        if name not in series:
            raise Refusal(f"{path}: line {number}: {quoted(name)} is no series' name; "
                          "the names are those of names.txt")
        if name in seen:
            raise Refusal(f"{path}: line {number}: {quoted(name)} has a group already, on "
                          f"line {seen[name]}")
        seen[name] = number
        if group not in names:
            names.append(group)
        groups[series[name]] = names.index(group)
    missing = [index for index, group in enumerate(groups) if group is None]
    if missing:
        raise Refusal(f"{path}: no group for series {missing[0] + 1} "
                      f"{quoted(series_names[missing[0]])}"
                      + (f" and {len(missing) - 1} more" if len(missing) > 1 else "")
                      + "; give every series a line")
    return Groups(groups, names, path)
