# SPDX-License-Identifier: MIT
"""Whether a link keeps a planar graph planar, decided cheaply where that can be proved
and by a full planarity test where it cannot, for the planar maximally filtered graph.

The graph is kept with one planar drawing of it: around each series, its neighbours in
clockwise order. A link is planar for sure when its two series lie in different pieces
of the graph, or on one face of the drawing: it is drawn across that face. It is
non-planar for sure when both series belong to one triply connected part of the graph
(no two series cut it apart) and lie on no common face of that part: such a part has
only one drawing, up to a mirror image. Only when neither holds is the full test run,
and its drawing replaces the one kept. Each answer is the full test's answer, so the
graph kept is the same.

A part is known triply connected from four series all linked to one another, grown by a
series linked to three of its series, and by another such part it shares three series
with.
"""


class PlanarGraph:
    """A planar graph of COUNT series growing by links, with one drawing of it: around
    each series its neighbours in a ring, so that a face, entered at a series from one
    neighbour, leaves it to the neighbour before that one in its ring."""

    def __init__(self, count):
        self.around = [[] for _ in range(count)]
        self.neighbours = [set() for _ in range(count)]
        self._piece = list(range(count))
        self._parts = {}
        self._parts_of = [set() for _ in range(count)]
        self._next_part = 0
        self._checked_at = None
        self.full_tests = 0

    def try_link(self, a, b):
        """Adds the link a-b and returns True when the graph stays planar with it; else
        leaves the graph as it was and returns False."""
        if self._root(a) != self._root(b):
            # Two pieces: one is drawn inside a face of the other, joined at any corner.
            self._draw(a, b, self.around[a][0] if self.around[a] else None,
                       self.around[b][0] if self.around[b] else None)
            return True
        corner = self._common_face(a, b, self.around.__getitem__)
        if corner is not None:
            self._draw(a, b, *corner)
            return True
        for part in self._parts_of[a] & self._parts_of[b]:
            members = self._parts[part]
            if self._common_face(a, b, lambda s: [o for o in self.around[s]
                                                  if o in members]) is None:
                return False
        return self._full_test(a, b)

    def _root(self, series):
        while self._piece[series] != series:
            self._piece[series] = self._piece[self._piece[series]]
            series = self._piece[series]
        return series

    @staticmethod
    def _common_face(a, b, ring_of):
        """(w, r) for a face of the drawing whose rings RING_OF gives that leaves a for w
        and later enters b from r; None when no face around a reaches b."""
        for first in ring_of(a):
            previous, at = a, first
            while True:
                if at == b:
                    return first, previous
                ring = ring_of(at)
                previous, at = at, ring[ring.index(previous) - 1]
                if previous == a and at == first:
                    break
        return None

    def _draw(self, a, b, w, r):
        """Draws a-b across the face that leaves a for w and enters b from r, splitting
        it in two (w or r None for a series with no link yet)."""
        ring = self.around[a]
        ring.insert(ring.index(w) + 1 if w is not None else 0, b)
        ring = self.around[b]
        ring.insert(ring.index(r) if r is not None else 0, a)
        self._joined(a, b)

    def _joined(self, a, b):
        self.neighbours[a].add(b)
        self.neighbours[b].add(a)
        self._piece[self._root(a)] = self._root(b)
        common = self.neighbours[a] & self.neighbours[b]
        for c in common:
            for d in common & self.neighbours[c]:
                if c < d:
                    self._new_part({a, b, c, d})
        self._absorb([a, b])
        for part in list(self._parts_of[a]):
            if part in self._parts:
                self._merge_parts(part)

    def _full_test(self, a, b):
        import networkx

        self.full_tests += 1
        graph = networkx.Graph()
        graph.add_nodes_from(range(len(self.around)))
        for series, ring in enumerate(self.around):
            graph.add_edges_from((series, other) for other in ring if series < other)
        graph.add_edge(a, b)
        planar, drawing = networkx.check_planarity(graph)
        if not planar:
            self._check_piece(graph, a, b)
            return False
        # networkx's rings are clockwise and its faces turn as ours do.
        for series in range(len(self.around)):
            self.around[series] = list(drawing.neighbors_cw_order(series))
        self._joined(a, b)
        return True

    def _check_piece(self, graph, a, b):
        """Makes the piece holding a a part when it is triply connected: no series has
        fewer than three links and none cuts it in two once another is taken away.
        Tried once for each state of the graph, after a full test said no."""
        graph.remove_edge(a, b)
        links = sum(len(ring) for ring in self.around)
        if links == self._checked_at:
            return
        self._checked_at = links
        import networkx

        piece = [s for s in range(len(self.around)) if self._root(s) == self._root(a)]
        if len(piece) < 4 or min(len(self.around[s]) for s in piece) < 3:
            return
        whole = graph.subgraph(piece)
        for series in piece:
            if not networkx.is_biconnected(whole.subgraph([s for s in piece if s != series])):
                return
        self._new_part(set(piece))

    def _new_part(self, members):
        if set.intersection(*(self._parts_of[series] for series in members)):
            return
        key = self._next_part
        self._next_part += 1
        self._parts[key] = set(members)
        for series in members:
            self._parts_of[series].add(key)
        key = self._merge_parts(key)
        self._absorb([n for s in self._parts[key] for n in self.neighbours[s]])

    def _merge_parts(self, key):
        """Merges part KEY with every part it is joined to at three places; the key of
        the part it ends in."""
        merged = True
        while merged:
            merged = False
            members = self._parts[key]
            near = set().union(*(self._parts_of[n] for s in members
                                 for n in self.neighbours[s] | {s})) - {key}
            for other in near:
                if self._joined_thrice(members, self._parts[other]):
                    if len(self._parts[other]) > len(members):
                        key, other = other, key
                    for series in self._parts[other]:
                        self._parts_of[series].discard(other)
                        self._parts_of[series].add(key)
                    self._parts[key] |= self._parts.pop(other)
                    merged = True
                    break
        return key

    def _joined_thrice(self, first, second):
        """Whether two triply connected parts are joined at three places that share no
        series (a series of both, or a link from one to the other): two series taken
        away leave one of them, so the two together are triply connected too."""
        places = len(first & second)
        used = set(first & second)
        for u in first - second:
            if places >= 3:
                break
            for v in self.neighbours[u] & second:
                if v not in used:
                    used.update((u, v))
                    places += 1
                    break
        return places >= 3

    def _absorb(self, waiting):
        """Adds to a part each series of WAITING (and, in turn, their neighbours) linked
        to three of its series."""
        while waiting:
            series = waiting.pop()
            near = set().union(*(self._parts_of[s] for s in self.neighbours[series]))
            for part in near - self._parts_of[series]:
                if part in self._parts and \
                        len(self.neighbours[series] & self._parts[part]) >= 3:
                    self._parts[part].add(series)
                    self._parts_of[series].add(part)
                    self._merge_parts(part)
                    waiting.extend(self.neighbours[series])
                    break


def planar_filtered_links(count, ordered):
    """The links of ORDERED ((a, b) pairs) each kept if the graph of COUNT series stays
    planar with it, until 3 (count - 2) are kept; in the order kept."""
    wanted = 3 * (count - 2)
    graph = PlanarGraph(count)
    kept = []
    for a, b in ordered:
        if len(kept) >= wanted:
            break
        if graph.try_link(a, b):
            kept.append((a, b))
    return kept
