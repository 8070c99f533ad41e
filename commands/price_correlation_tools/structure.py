# SPDX-License-Identifier: MIT
"""The market's structure in a run's matrices: the minimum spanning tree of the
correlation distances and its subdominant ultrametric, the planar maximally filtered
graph, the spectrum of the correlation matrix set against the band of random-matrix
noise, and the average-linkage order.

Every link and cell keeps the text the tool wrote: reprinting a parsed float could move
a digit. Series are indexed from 0 here and numbered from 1 in the files.
"""

import math

from . import clustering
from .cli import Refusal

# The returns behind each correlation: the window's 253 prices give 252.
RETURNS = 252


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


def minimum_spanning_tree(distances):
    """The links of the minimum spanning tree, as Kruskal's algorithm takes them: each
    link in links_in_order() that joins two groups not yet joined. A list of (a, b),
    a < b, indexed from 0; len(distances) - 1 of them."""
    return _kruskal(distances)[0]


def _kruskal(distances):
    """The tree's links, and for every pair of series the index in those links of the
    link that joined their groups: the largest link on the tree's path between them."""
    count = len(distances)
    groups = _Groups(count)
    links = []
    largest = [[None] * count for _ in range(count)]
    for a, b in links_in_order(distances):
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


def subdominant_ultrametric(distance_matrix):
    """The subdominant ultrametric as texts: cell [i][j] is the text of the largest
    link on the tree's path from i to j, the diagonal "0". Among links that are not
    finite, the one taken last is the largest."""
    links, largest = _kruskal(distance_matrix.values)
    count = len(links) + 1
    cells = [["0"] * count for _ in range(count)]
    for i in range(count):
        for j in range(count):
            if i != j:
                a, b = links[largest[i][j]]
                cells[i][j] = distance_matrix.texts[a][b]
    return cells


def planar_filtered_graph(distances):
    """The planar maximally filtered graph: the links in links_in_order(), each kept if
    the graph stays planar with it, until 3 (n - 2) are kept. A list of (a, b), a < b,
    in the order they were kept."""
    import networkx

    count = len(distances)
    wanted = 3 * (count - 2)
    graph = networkx.Graph()
    graph.add_nodes_from(range(count))
    kept = []
    for a, b in links_in_order(distances):
        graph.add_edge(a, b)
        planar, _ = networkx.check_planarity(graph)
        if planar:
            kept.append((a, b))
            if len(kept) == wanted:
                break
        else:
            graph.remove_edge(a, b)
    return kept


class Spectrum:
    """The eigenvalues of the correlation matrix among the series used, largest first,
    with their share of the trace, the inverse participation of their unit eigenvectors
    and where each stands against the noise band (lower, upper)."""

    def __init__(self, used, left_out, eigenvalues, inverse_participation, band):
        self.used = used
        self.left_out = left_out
        self.eigenvalues = eigenvalues
        self.inverse_participation = inverse_participation
        self.band = band

    def shares(self):
        return [value / len(self.used) for value in self.eigenvalues]

    def places(self):
        """'above', 'below' or 'inside' the noise band, for each eigenvalue."""
        lower, upper = self.band
        return ["above" if value > upper else "below" if value < lower else "inside"
                for value in self.eigenvalues]


def noise_band(series, returns=RETURNS):
    """Where the eigenvalues of the correlations of `series` independent random series
    of `returns` returns each fall, for long series: (1 -+ sqrt(N / T))^2."""
    ratio = math.sqrt(series / returns)
    return ((1 - ratio) ** 2, (1 + ratio) ** 2)


def series_with_finite_correlations(correlations):
    """The series kept for the spectrum, and those left out in the order they went: one
    at a time, the series with the most correlations that are not finite among the rest
    (ties to the lower number) goes, until every correlation among the rest is finite."""
    used = list(range(len(correlations)))
    left_out = []
    while True:
        counts = [sum(1 for j in used if not math.isfinite(correlations[i][j]))
                  for i in used]
        most = max(counts, default=0)
        if most == 0:
            return used, left_out
        leaving = used[counts.index(most)]
        used.remove(leaving)
        left_out.append(leaving)


def spectrum(correlations):
    """The Spectrum of a correlation matrix (floats): numpy's symmetric eigensolver on
    the correlations among the series with finite ones; no eigenvalue with fewer than 2
    such series."""
    import numpy

    used, left_out = series_with_finite_correlations(correlations)
    if len(used) < 2:
        return Spectrum(used, left_out, [], [], noise_band(len(used)))
    matrix = numpy.array([[correlations[i][j] for j in used] for i in used])
    values, vectors = numpy.linalg.eigh(matrix)
    order = numpy.argsort(values, kind="stable")[::-1]
    eigenvalues = [float(values[k]) for k in order]
    inverse_participation = [float(numpy.sum(vectors[:, k] ** 4)) for k in order]
    return Spectrum(used, left_out, eigenvalues, inverse_participation,
                    noise_band(len(used)))


class Structure:
    """Everything price_correlation_analyze finds in a run."""

    def __init__(self, run):
        distances = run.distance.values
        self.run = run
        self.tree = minimum_spanning_tree(distances)
        self.ultrametric = subdominant_ultrametric(run.distance)
        self.planar_graph = planar_filtered_graph(distances)
        self.spectrum = spectrum(run.cross.values)
        order, self.joins = clustering.cluster(distances)
        self.order = [series - 1 for series in order]

    def mean_correlation(self):
        """The mean of the finite off-diagonal correlations, and how many are not."""
        values = self.run.cross.values
        cells = [values[i][j] for i in range(len(values)) for j in range(i + 1, len(values))]
        finite = [cell for cell in cells if math.isfinite(cell)]
        mean = math.fsum(finite) / len(finite) if finite else math.nan
        return mean, len(cells) - len(finite)

    def tree_length(self):
        """The normalised tree length, the mean distance of the tree's finite links, and
        how many are not finite."""
        values = [self.run.distance.values[a][b] for a, b in self.tree]
        finite = [value for value in values if math.isfinite(value)]
        mean = math.fsum(finite) / len(finite) if finite else math.nan
        return mean, len(values) - len(finite)

    def degrees(self):
        degree = [0] * len(self.run.names)
        for a, b in self.tree:
            degree[a] += 1
            degree[b] += 1
        return degree

    def central_series(self):
        """The series with the most links in the tree, ties to the lower number."""
        degree = self.degrees()
        return degree.index(max(degree))


def find_structure(run):
    """The Structure of a run; Refusal, saying what to install, where Debian's numpy
    (the spectrum) or networkx (the planarity test) is missing."""
    try:
        return Structure(run)
    except ImportError as missing:
        raise Refusal(f"the structure needs {missing.name} (Debian: apt-get install "
                      "python3-numpy python3-networkx)") from None


def _link_lines(run, links):
    lines = ["series_a\tseries_b\tname_a\tname_b\tcorrelation\tdistance"]
    for a, b in links:
        lines.append(f"{a + 1}\t{b + 1}\t{run.names[a]}\t{run.names[b]}\t"
                     f"{run.cross.texts[a][b]}\t{run.distance.texts[a][b]}")
    return "".join(line + "\n" for line in lines)


def _matrix_lines(cells):
    # The tool's own layout: every value followed by a tab, the last one included.
    return "".join("".join(cell + "\t" for cell in row) + "\n" for row in cells)


def structure_files(structure):
    """The five files of a run's structure: {file name: text}."""
    run = structure.run
    spectrum_lines = ["rank\teigenvalue\tshare\tinverse_participation\tband"]
    found = structure.spectrum
    for rank, (value, share, participation, place) in enumerate(
            zip(found.eigenvalues, found.shares(), found.inverse_participation,
                found.places()), start=1):
        spectrum_lines.append(f"{rank}\t{value:.6g}\t{share:.6g}\t{participation:.6g}\t{place}")
    order_lines = ["position\tseries\tname"] + [
        f"{position}\t{series + 1}\t{run.names[series]}"
        for position, series in enumerate(structure.order, start=1)]
    return {
        "tree.txt": _link_lines(run, structure.tree),
        "ultrametric.txt": _matrix_lines(structure.ultrametric),
        "pmfg.txt": _link_lines(run, structure.planar_graph),
        "spectrum.txt": "".join(line + "\n" for line in spectrum_lines),
        "order.txt": "".join(line + "\n" for line in order_lines),
    }
