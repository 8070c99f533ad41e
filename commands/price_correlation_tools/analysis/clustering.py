# SPDX-License-Identifier: MIT
"""The average-linkage (UPGMA) clustering of a run's correlation distances, which orders
the series in the pictures, in order.txt and in the report.

Each series starts as a group of its own; step by step the two closest groups join,
where the distance of two groups is the average of the distances between a series of
one and a series of the other. Two pairs of groups equally close are taken in series
order: the pair whose first group holds the lower series number, then the pair whose
second group does. Within a join the group holding the lower series number comes first,
so the order is the same on every run.

A distance that is nan or infinite counts as larger than every finite one, and so does
the average of two groups when any of its distances is not finite: series with such
distances join only after every finite join, in series order, at no height on the
distance scale.
"""

import math


def group_distance(distances, first, second):
    """The average distance between the series of two groups; inf if any is not finite."""
    cells = [distances[i][j] for i in first for j in second]
    if not all(math.isfinite(cell) for cell in cells):
        return math.inf
    # fsum rounds the exact sum once, so the average does not depend on the order in
    # which the groups were built, and equal averages are equal bit for bit.
    return math.fsum(cells) / len(cells)


def cluster(distances):
    """Joins the series of a symmetric distance matrix by average linkage.

    Returns the order (series numbers from 1) and the joins, closest first: tuples
    (first, second, height, size), where first and second are a series number (an int)
    or the number of an earlier join ("step" k, as the string "k"); height is inf for a
    join whose average is not finite.
    """
    count = len(distances)
    # Each group: its series (0-based, ascending), its order, and how joins name it.
    groups = [{"series": [i], "order": [i + 1], "name": i + 1} for i in range(count)]
    joins = []
    while len(groups) > 1:
        best = None
        for a in range(len(groups)):
            for b in range(a + 1, len(groups)):
                # Groups stay sorted by their lowest series number, so a < b puts the
                # pair in series order; min() keeps the first of equal averages.
                key = (group_distance(distances, groups[a]["series"], groups[b]["series"]),
                       a, b)
                if best is None or key < best:
                    best = key
        height, a, b = best
        first, second = groups[a], groups[b]
        joins.append((first["name"], second["name"], height,
                      len(first["series"]) + len(second["series"])))
        joined = {"series": sorted(first["series"] + second["series"]),
                  "order": first["order"] + second["order"],
                  "name": str(len(joins))}
        groups[a] = joined
        del groups[b]
    return groups[0]["order"], joins
