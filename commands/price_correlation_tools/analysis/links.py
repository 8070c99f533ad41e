# SPDX-License-Identifier: MIT
"""The links of a run's correlation distances in the order the tree and the planar graph
take them: the minimum spanning tree by Kruskal's algorithm with its subdominant
ultrametric; planar.py keeps the planar maximally filtered graph's links from them.

Every link and cell keeps the text the tool wrote: reprinting a parsed float could move
a digit. Series are indexed from 0 here.
"""

import math


def link_key(distances, a, b):
    """Where the link a-b (a < b) stands in the order links are taken: ascending
    distance, ties by a then b; a distance that is nan or infinite is larger than every
    finite one, and such links are ordered by their pair alone."""
    distance = distances[a][b]
    if math.isfinite(distance):
        return (0, distance, a, b)
    return (1, 0.0, a, b)


def links_in_order(distances):
    """Every pair a < b of the series, in the order the tree and the planar graph take
    their links."""
    count = len(distances)
    pairs = [(a, b) for a in range(count) for b in range(a + 1, count)]
    return sorted(pairs, key=lambda pair: link_key(distances, *pair))


class _Groups:
    """Which series are joined so far (union by size, paths halved)."""

    def __init__(self, count):
        self.parent = list(range(count))
        self.members = [[series] for series in range(count)]

    def root(self, series):
        while self.parent[series] != series:
            self.parent[series] = self.parent[self.parent[series]]
            series = self.parent[series]
        return series

    def join(self, a, b):
        """Joins the groups of a and b; returns their two member lists before the join."""
        a, b = self.root(a), self.root(b)
        if len(self.members[a]) < len(self.members[b]):
            a, b = b, a
        joined = (self.members[a], self.members[b])
        self.parent[b] = a
        self.members[a] = self.members[a] + self.members[b]
        self.members[b] = []
        return joined


def kruskal(count, ordered):
    """The minimum spanning tree of COUNT series from their links in ORDERED (as
    links_in_order() gives them): each link that joins two groups not yet joined, a list
    of (a, b), a < b, count - 1 of them; and for every pair of series the index in those
    links of the link that joined their groups, the largest on the tree's path between
    them."""
    groups = _Groups(count)
    links = []
    largest = [[None] * count for _ in range(count)]
    for a, b in ordered:
        if groups.root(a) == groups.root(b):
            continue
        first, second = groups.join(a, b)
        for i in first:
            for j in second:
                largest[i][j] = largest[j][i] = len(links)
        links.append((a, b))
        if len(links) == count - 1:
            break
    return links, largest


def minimum_spanning_tree(distances):
    """The links of the minimum spanning tree of DISTANCES, as kruskal() takes them."""
    return kruskal(len(distances), links_in_order(distances))[0]


def subdominant_ultrametric(distance_matrix, links, largest):
    """The subdominant ultrametric of the tree kruskal() found (LINKS, LARGEST) as
    texts: cell [i][j] is the text of the largest link on the tree's path from i to j,
    the diagonal "0". Among links that are not finite, the one taken last is the
    largest."""
    count = len(links) + 1
    cells = [["0"] * count for _ in range(count)]
    for i in range(count):
        for j in range(count):
            if i != j:
                a, b = links[largest[i][j]]
                cells[i][j] = distance_matrix.texts[a][b]
    return cells
