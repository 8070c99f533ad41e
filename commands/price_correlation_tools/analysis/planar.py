# SPDX-License-Identifier: MIT
"""Whether a link keeps a planar graph planar, decided cheaply where that can be proved
and by a full planarity test where it cannot, for the planar maximally filtered graph.

The graph is kept with one planar drawing of it: around each series, its neighbours in
a ring. A link is planar for sure when its two series lie in different pieces of the
graph, or on one face of the drawing: it is drawn across that face. It is non-planar
for sure when a triply connected part of the graph (no two series cut it apart) keeps
them apart: such a part has only one drawing, up to a mirror image, and what hangs from
it through some of its series lies in one face that holds them all, so the link's two
ends must reach one face of it. Only when neither decides is networkx's full test run,
on the block the link falls in (the graph is planar when each block is), and its
drawing of that block replaces the one kept there. Each answer is the full test's answer, so the
graph kept is the same as when every link is tested in full.

Parts are found as they form: four series all linked to one another; grown by a series
linked to three of the part's series; two parts merged where they are joined at three
places that share no series; and a whole piece that a full test finds triply connected.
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
        self._version = 0
        self._outside_kept = (0, {})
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
        near = self._parts_of[a] | self._parts_of[b]
        if any(self._apart_around(a, b, part) for part in near):
            return False
        if any(self._apart_around(a, b, part) for part in set(self._parts)
               - near):
            return False
        return self._full_test(a, b)

    def _apart_around(self, a, b, part):
        """Whether the triply connected part PART keeps a and b apart: everything
        joined to the part only through some of its series is drawn inside one face of
        its only drawing that holds those series, so a link a-b can be drawn only if a
        face holds the series through which a is reached (a itself, when in the part)
        and those through which b is."""
        members = self._parts[part]
        outside = self._outside(part)
        if a not in members and b not in members and outside[a] is outside[b]:
            return False
        reached = (outside[a] if a not in members else {a}) | \
            (outside[b] if b not in members else {b})
        if not reached:
            return False
        start = a if a in members else b if b in members else next(iter(reached))
        ring_of = lambda series: [o for o in self.around[series] if o in members]
        return not any(reached <= face for face in self._faces_around(start, ring_of))

    def _outside(self, part):
        """For each series outside PART reached from it, the series of the part next to
        the series reached from it outside the part (one set for each such piece);
        kept until the graph or its parts change."""
        if self._outside_kept[0] != self._version:
            self._outside_kept = (self._version, {})
        kept = self._outside_kept[1]
        if part not in kept:
            members = self._parts[part]
            outside = {}
            for start in range(len(self.around)):
                if start in members or start in outside:
                    continue
                waiting, attached = [start], set()
                outside[start] = attached
                while waiting:
                    for other in self.neighbours[waiting.pop()]:
                        if other in members:
                            attached.add(other)
                        elif other not in outside:
                            outside[other] = attached
                            waiting.append(other)
            kept[part] = outside
        return kept[part]

    @staticmethod
    def _faces_around(a, ring_of):
        """The series on each face around a of the drawing whose rings RING_OF gives."""
        for first in ring_of(a):
            previous, at, face = a, first, {a}
            while True:
                face.add(at)
                ring = ring_of(at)
                previous, at = at, ring[ring.index(previous) - 1]
                if previous == a and at == first:
                    break
            yield face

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
        self._version += 1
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
        """networkx's planarity test of the block (the part no one series cuts apart)
        that the link a-b lies in once added: the graph is planar exactly when each of
        its blocks is, and the others are as they were."""
        import networkx

        self.full_tests += 1
        graph = networkx.Graph()
        graph.add_nodes_from(range(len(self.around)))
        for series, ring in enumerate(self.around):
            graph.add_edges_from((series, other) for other in ring if series < other)
        graph.add_edge(a, b)
        block = next(edges for edges in networkx.biconnected_component_edges(graph)
                     if (a, b) in edges or (b, a) in edges)
        planar, drawing = networkx.check_planarity(networkx.Graph(block))
        if not planar:
            self._check_piece(graph, a, b)
            return False
        self._redraw_block(drawing)
        self._joined(a, b)
        return True

    def _redraw_block(self, drawing):
        """Takes networkx's DRAWING of a block (rings clockwise, faces turning as ours
        do) for the block's series; at a series that also belongs to other blocks, the
        links to those come in one run, in the order they had, in one corner of the
        block's ring: everything hanging from a series outside the block is drawn
        inside one face of the block there, as before."""
        for series in drawing.nodes:
            ring = list(drawing.neighbors_cw_order(series))
            inside = set(ring)
            hanging = [other for other in self.around[series] if other not in inside]
            self.around[series] = ring[:1] + hanging + ring[1:]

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
        self._version += 1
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
            close = set(members).union(*(self.neighbours[s] for s in members))
            close = close.union(*(self.neighbours[s] for s in close - members))
            for other in set().union(*(self._parts_of[s] for s in close)) - {key}:
                between = self._joined_thrice(members, self._parts[other])
                if between is not None:
                    if len(self._parts[other]) > len(members):
                        key, other = other, key
                    for series in self._parts[other]:
                        self._parts_of[series].discard(other)
                    self._parts[key] |= self._parts.pop(other) | between
                    for series in self._parts[key]:
                        self._parts_of[series].add(key)
                    self._version += 1
                    merged = True
                    break
        return key

    def _joined_thrice(self, first, second):
        """The series between two triply connected parts that join them at three places
        sharing no series, or None when no such three are found. A place is a series of
        both, a link from one to the other, or a series outside both linked to both and
        to three of their series. Two series taken away leave one place whole and each
        series between linked to the rest: the two parts with the series between are
        triply connected too."""
        shared = first & second
        used, between = set(shared), set()
        places = len(shared)
        for u in first - second:
            if places >= 3:
                return between
            for v in self.neighbours[u] & second:
                if u not in used and v not in used:
                    used.update((u, v))
                    places += 1
        both = first | second
        for u in first - second:
            if places >= 3:
                return between
            if u in used:
                continue
            for x in self.neighbours[u] - both - used:
                ends = self.neighbours[x] & both
                v = next((v for v in ends & second if v not in used and v != u), None)
                if v is not None and len(ends) >= 3:
                    used.update((u, x, v))
                    between.add(x)
                    places += 1
                    break
        return between if places >= 3 else None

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
                    self._version += 1
                    self._parts_of[series].add(part)
                    self._merge_parts(part)
                    waiting.extend(self.neighbours[series])
                    break


def planar_filtered_links(count, ordered):
    """The links of ORDERED ((a, b) pairs) each kept if the graph of COUNT series stays
    planar with it, until 3 (count - 2) are kept, or the one link of two series; in the
    order kept."""
    # A maximal planar graph of three or more series has 3 (count - 2) links; two series
    # have their one link, which is planar, and the tree, which the planar graph always
    # holds.
    wanted = 3 * (count - 2) if count >= 3 else count - 1
    graph = PlanarGraph(count)
    kept = []
    for a, b in ordered:
        if len(kept) >= wanted:
            break
        if graph.try_link(a, b):
            kept.append((a, b))
    return kept
