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

import heapq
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

    Each pair of groups keeps the exact sum of its distances, as an integer count of the
    smallest power of two any distance needs, so that its average is the one fsum gives
    (group_distance()) however the groups were built; the closest pair comes off a heap
    in the order (average, lowest series of the first group, of the second).
    """
    count = len(distances)
    unit = max((distances[i][j].as_integer_ratio()[1] for i in range(count)
                for j in range(i + 1, count) if math.isfinite(distances[i][j])), default=1)
    # A group is known by its lowest series (0-based); its version counts its joins, so
    # that a heap entry of a group since joined is known as stale.
    sums = {}
    heap = []
    for i in range(count):
        for j in range(i + 1, count):
            cell = distances[i][j]
            if math.isfinite(cell):
                numerator, denominator = cell.as_integer_ratio()
                sums[i, j] = (numerator * (unit // denominator), 1)
            else:
                sums[i, j] = (None, 1)
            heap.append((_average(sums[i, j], unit), i, j, 0, 0))
    heapq.heapify(heap)
    version = [0] * count
    groups = {i: {"order": [i + 1], "name": i + 1, "size": 1} for i in range(count)}
    joins = []
    while len(groups) > 1:
        height, a, b, version_a, version_b = heapq.heappop(heap)
        if a not in groups or b not in groups or \
                (version[a], version[b]) != (version_a, version_b):
            continue
        first, second = groups[a], groups.pop(b)
        joins.append((first["name"], second["name"], height, first["size"] + second["size"]))
        groups[a] = {"order": first["order"] + second["order"], "name": str(len(joins)),
                     "size": first["size"] + second["size"]}
        version[a] += 1
        for other in groups:
            if other != a:
                pair = _join_sums(sums.pop(_pair(a, other)), sums.pop(_pair(b, other)))
                low, high = _pair(a, other)
                sums[low, high] = pair
                heapq.heappush(heap, (_average(pair, unit), low, high, version[low],
                                      version[high]))
    return groups[min(groups)]["order"] if groups else [], joins


def _pair(a, b):
    return (a, b) if a < b else (b, a)


def _join_sums(first, second):
    """The sum and count of the distances of two pairs of groups together; a sum of None
    holds a distance that is not finite."""
    total = None if first[0] is None or second[0] is None else first[0] + second[0]
    return (total, first[1] + second[1])


def _average(pair, unit):
    total, cells = pair
    if total is None:
        return math.inf
    # Integer division rounds the exact sum once, as fsum does.
    return (total / unit) / cells
