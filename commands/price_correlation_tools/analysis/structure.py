# SPDX-License-Identifier: MIT
"""The market's structure in a run's matrices, computed once per run: the links in the
order they are taken, the minimum spanning tree and its subdominant ultrametric, the
planar maximally filtered graph, the spectrum, the average-linkage joins and order, and
the tree's layout. Each part is computed the first time it is asked for and kept, so a
command that needs only the clustering needs neither numpy nor networkx.

Series are indexed from 0 here and numbered from 1 in the files.
"""

import functools
import math

from ..run.messages import Refusal
from . import clustering, links, planar, planar_layout, spectrum, tree_layout


class Structure:
    """Everything the commands find in a run, each part computed once."""

    def __init__(self, run):
        self.run = run
        self._layouts = {}

    @functools.cached_property
    def ordered_links(self):
        """Every pair a < b in the order the tree and the planar graph take links."""
        return links.links_in_order(self.run.distance.values)

    @functools.cached_property
    def _kruskal(self):
        return links.kruskal(self.run.count, self.ordered_links)

    @property
    def tree(self):
        """The minimum spanning tree's links, (a, b) with a < b, in the order taken."""
        return self._kruskal[0]

    @functools.cached_property
    def ultrametric(self):
        """The subdominant ultrametric as the texts of its cells."""
        return links.subdominant_ultrametric(self.run.distance, *self._kruskal)

    @functools.cached_property
    def planar_graph(self):
        """The planar maximally filtered graph's links, in the order kept."""
        return planar.planar_filtered_links(self.run.count, self.ordered_links)

    @functools.cached_property
    def spectrum(self):
        return spectrum.spectrum(self.run.cross.values, self.run.returns)

    @functools.cached_property
    def _clustering(self):
        order, joins = clustering.cluster(self.run.distance.values)
        return [series - 1 for series in order], joins

    @property
    def order(self):
        """The average-linkage order of the series, from 0."""
        return self._clustering[0]

    @property
    def joins(self):
        """The average-linkage joins, closest first, as clustering.cluster() gives them."""
        return self._clustering[1]

    def tree_layout(self, boxes, most_groups):
        """The tree laid out with nodes of BOXES ((width, height) in points, one a
        series), grouped into at most MOST_GROUPS colours; laid out once for each."""
        key = (tuple(boxes), most_groups)
        if key not in self._layouts:
            self._layouts[key] = tree_layout.layout_tree(
                self.run.distance.values, self.tree, boxes,
                tree_layout.cluster_groups(self.joins, most_groups))
        return self._layouts[key]

    def planar_layout(self, boxes):
        """Where the series stand in a drawing of the planar graph without crossings,
        with nodes of BOXES ((width, height) in points)."""
        return planar_layout.planar_positions(self.run.count, self.planar_graph, boxes)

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
        degree = [0] * self.run.count
        for a, b in self.tree:
            degree[a] += 1
            degree[b] += 1
        return degree

    def central_series(self):
        """The series with the most links in the tree, ties to the lower number."""
        degree = self.degrees()
        return degree.index(max(degree))


def find_structure(run):
    """The Structure of a run with every part but the layout computed; Refusal, saying
    what to install, where Debian's numpy (the spectrum) or networkx (the planarity
    test) is missing."""
    found = Structure(run)
    try:
        for part in ("ultrametric", "planar_graph", "spectrum", "joins"):
            getattr(found, part)
    except ImportError as missing:
        raise Refusal(f"the structure needs {missing.name} (Debian: apt-get install "
                      "python3-numpy python3-networkx)") from None
    return found
