# SPDX-License-Identifier: MIT
"""Where the series stand in a picture of the planar maximally filtered graph: a
straight-line drawing in which no two links cross and no link passes through the box of
a series it does not join, whatever the names' lengths.

networkx's planar_layout gives a drawing without crossings; it is then eased, a node a
move, a move kept only when it adds no crossing, and spread wider until every box is
clear of the links and of the other boxes. Only numbers reach it: no name.

A node's tests run over all links at once with numpy, with the very products, sums and
comparisons one pair at a time would make, in the same order, so that each decision,
and so each position, is the same to the last bit; only what a move can change is
worked out again.
"""

import math

# The drawing's scale: a link is about this many points long, as far as the eased
# layout lets it.
LINK_POINTS = 150.0
# How many rounds of easing.
ROUNDS = 60
# The search's rounds, and the directions it tries a node's move in.
SEARCH_ROUNDS = 20
DIRECTIONS = 8
# A move of the easing may not bring a node and a link it is not an end of closer than
# this share of a link's length, unless they already were.
CLEAR_SHARE = 0.3
# Room kept between a box and a link that passes it, in points.
CLEARANCE = 3.0


def _orientation(p, q, r):
    value = (q[0] - p[0]) * (r[1] - p[1]) - (q[1] - p[1]) * (r[0] - p[0])
    return (value > 0) - (value < 0)


def _on_segment(p, q, r):
    return min(p[0], r[0]) <= q[0] <= max(p[0], r[0]) and \
        min(p[1], r[1]) <= q[1] <= max(p[1], r[1])


def segments_cross(p1, p2, q1, q2):
    """Whether segment p1-p2 and segment q1-q2 meet (touching counts)."""
    o1, o2 = _orientation(p1, p2, q1), _orientation(p1, p2, q2)
    o3, o4 = _orientation(q1, q2, p1), _orientation(q1, q2, p2)
    if o1 != o2 and o3 != o4:
        return True
    return (o1 == 0 and _on_segment(p1, q1, p2)) or (o2 == 0 and _on_segment(p1, q2, p2)) or \
        (o3 == 0 and _on_segment(q1, p1, q2)) or (o4 == 0 and _on_segment(q1, p2, q2))


def segment_meets_box(p, q, centre, half_width, half_height):
    """Whether segment p-q enters the box of CENTRE and half sizes (Liang-Barsky)."""
    low, high = 0.0, 1.0
    dx, dy = q[0] - p[0], q[1] - p[1]
    for delta, start, lower, upper in ((dx, p[0], centre[0] - half_width, centre[0] + half_width),
                                       (dy, p[1], centre[1] - half_height,
                                        centre[1] + half_height)):
        if delta == 0:
            if start < lower or start > upper:
                return False
            continue
        t1, t2 = (lower - start) / delta, (upper - start) / delta
        if t1 > t2:
            t1, t2 = t2, t1
        low, high = max(low, t1), min(high, t2)
        if low > high:
            return False
    return True


class _Drawing:
    """The positions, the links and the boxes, and what makes a drawing good.

    The positions are kept twice, as a list of (x, y) and as a numpy array, so that a
    node's tests run over all links at once; place() moves a node in both. Each test
    does the very operations, in the same order, as one pair at a time would, and so
    decides as it would to the last bit."""

    def __init__(self, positions, links, boxes):
        import numpy

        self.positions = positions
        self.links = links
        self.boxes = boxes
        count = len(positions)
        self.xy = numpy.array(positions, dtype=float).reshape(count, 2)
        self.first = numpy.array([a for a, _ in links], dtype=int)
        self.second = numpy.array([b for _, b in links], dtype=int)
        self.touching = [[] for _ in positions]
        for index, (a, b) in enumerate(links):
            self.touching[a].append(index)
            self.touching[b].append(index)
        self.touching_array = [numpy.array(indices, dtype=int) for indices in self.touching]
        nodes = numpy.arange(count)
        # The links not ending at each series, and for each link of a series the other
        # links sharing no end with it and the nodes that are not its ends.
        self.not_touching = [numpy.flatnonzero((self.first != s) & (self.second != s))
                             for s in range(count)]
        self.disjoint, self.not_ends = [], []
        for s in range(count):
            mine = self.touching_array[s]
            a, b = self.first[mine][:, None], self.second[mine][:, None]
            self.disjoint.append((self.first[None] != a) & (self.first[None] != b)
                                 & (self.second[None] != a) & (self.second[None] != b))
            self.not_ends.append((nodes[None] != a) & (nodes[None] != b))

    def place(self, series, point):
        """Moves SERIES to POINT."""
        self.positions[series] = point
        self.xy[series] = point

    def crossing(self, series):
        """Whether a link of SERIES meets a link that shares no end with it. Only links
        whose bounding boxes come near each other can meet: those few pairs are tested
        as segments_cross() tests them."""
        import numpy

        mine = self.touching_array[series]
        if not len(mine):
            return False
        xy = self.xy
        start, end = xy[self.first], xy[self.second]
        low, high = numpy.minimum(start, end), numpy.maximum(start, end)
        # A margin far beyond any rounding, so that no pair the test could find meeting
        # is passed over.
        margin = 1e-9 * (1.0 + float(numpy.abs(xy).max()))
        near = (low[None, :, 0] <= high[mine][:, None, 0] + margin) & \
            (low[mine][:, None, 0] <= high[None, :, 0] + margin) & \
            (low[None, :, 1] <= high[mine][:, None, 1] + margin) & \
            (low[mine][:, None, 1] <= high[None, :, 1] + margin) & self.disjoint[series]
        rows, columns = numpy.nonzero(near)
        if not len(rows):
            return False
        ours = mine[rows]
        p1, p2 = start[ours], end[ours]
        q1, q2 = start[columns], end[columns]
        o1, o2 = _orientations(p1, p2, q1), _orientations(p1, p2, q2)
        o3, o4 = _orientations(q1, q2, p1), _orientations(q1, q2, p2)
        if numpy.any((o1 != o2) & (o3 != o4)):
            return True
        # Touching: a point of one on the line of the other.
        at, links = self.positions, self.links
        for pair in numpy.flatnonzero((o1 == 0) | (o2 == 0) | (o3 == 0) | (o4 == 0)):
            (a, b), (c, d) = links[ours[pair]], links[columns[pair]]
            if segments_cross(at[a], at[b], at[c], at[d]):
                return True
        return False

    def moved(self, series, points):
        """The positions with SERIES at each of POINTS in turn: an array of
        len(POINTS) drawings' positions."""
        import numpy

        each = numpy.repeat(self.xy[None], len(points), axis=0)
        each[:, series] = points
        return each

    def crossings(self, series, points):
        """crossing(SERIES) with SERIES at each of POINTS ((x, y) pairs), the others
        where they are: a list of booleans, each as crossing() would decide it there."""
        import numpy

        mine = self.touching_array[series]
        if not len(mine):
            return [False] * len(points)
        xy = self.moved(series, points)
        start, end = xy[:, self.first], xy[:, self.second]
        low, high = numpy.minimum(start, end), numpy.maximum(start, end)
        # The margin of crossing(), for each drawing.
        margin = 1e-9 * (1.0 + numpy.abs(xy).max(axis=(1, 2)))[:, None, None]
        low_mine, high_mine = low[:, mine][:, :, None], high[:, mine][:, :, None]
        near = (low[:, None, :, 0] <= high_mine[..., 0] + margin) & \
            (low_mine[..., 0] <= high[:, None, :, 0] + margin) & \
            (low[:, None, :, 1] <= high_mine[..., 1] + margin) & \
            (low_mine[..., 1] <= high[:, None, :, 1] + margin) & self.disjoint[series][None]
        which, rows, columns = numpy.nonzero(near)
        crossed = [False] * len(points)
        if not len(which):
            return crossed
        ours = mine[rows]
        p1, p2 = start[which, ours], end[which, ours]
        q1, q2 = start[which, columns], end[which, columns]
        o1, o2 = _orientations(p1, p2, q1), _orientations(p1, p2, q2)
        o3, o4 = _orientations(q1, q2, p1), _orientations(q1, q2, p2)
        for pair in numpy.flatnonzero((o1 != o2) & (o3 != o4)):
            crossed[which[pair]] = True
        # Touching: a point of one on the line of the other.
        for pair in numpy.flatnonzero((o1 == 0) | (o2 == 0) | (o3 == 0) | (o4 == 0)):
            if not crossed[which[pair]] and segments_cross(
                    *(tuple(float(v) for v in point[pair]) for point in (p1, p2, q1, q2))):
                crossed[which[pair]] = True
        return crossed

    def nearest_link(self, series):
        """The least distance between SERIES and a link it does not join, and the vector
        from the link's nearest point to it: (math.inf, None) where there is none."""
        links = self.not_touching[series]
        if not len(links):
            return math.inf, None
        xy = self.xy
        away_x, away_y = _away_from_segments(xy[series], xy[self.first[links]],
                                             xy[self.second[links]])
        return _least(away_x, away_y)

    def clearance(self, series, nearest=False):
        """The least distance between a link and a node it does not join, of those
        where SERIES is the node or an end of the link; with NEAREST, and
        nearest_link(SERIES)."""
        closest = self.nearest_link(series)
        least = closest[0]
        mine = self.touching_array[series]
        if len(mine):
            xy = self.xy
            away_x, away_y = _away_from_segments(xy[None], xy[self.first[mine]][:, None],
                                                 xy[self.second[mine]][:, None])
            keep = self.not_ends[series]
            least = min(least, _least(away_x[keep], away_y[keep])[0])
        return (least, closest) if nearest else least

    def node_problems(self, series, spare=CLEARANCE):
        """How many links meet the box of SERIES without ending there, how many boxes
        its links meet, and how many boxes its box overlaps."""
        at, problems = self.positions, 0
        width, height = self.boxes[series]
        for a, b in self.links:
            if series not in (a, b) and segment_meets_box(
                    at[a], at[b], at[series], width / 2 + spare, height / 2 + spare):
                problems += 1
        for index in self.touching[series]:
            a, b = self.links[index]
            for other, (other_width, other_height) in enumerate(self.boxes):
                if other not in (a, b) and segment_meets_box(
                        at[a], at[b], at[other], other_width / 2 + spare,
                        other_height / 2 + spare):
                    problems += 1
        for other, (other_width, other_height) in enumerate(self.boxes):
            if other != series and self._overlap(series, other, spare):
                problems += 1
        return problems

    def _overlap(self, first, second, spare):
        at, boxes = self.positions, self.boxes
        return abs(at[first][0] - at[second][0]) < (boxes[first][0] + boxes[second][0]) / 2 + spare \
            and abs(at[first][1] - at[second][1]) < (boxes[first][1] + boxes[second][1]) / 2 + spare

    def box_problems(self, spare=CLEARANCE):
        """How many (link, box) pairs meet, the box not one of the link's ends, and how
        many pairs of boxes overlap."""
        import numpy

        xy, count = self.xy, len(self.positions)
        sizes = numpy.array(self.boxes, dtype=float).reshape(count, 2)
        nodes = numpy.arange(count)
        problems = 0
        if self.links:
            half = sizes / 2 + spare
            meets = _segments_meet_boxes(xy[self.first][:, None], xy[self.second][:, None],
                                         xy[None], half[None])
            ends = (nodes[None] == self.first[:, None]) | (nodes[None] == self.second[:, None])
            problems += int(numpy.count_nonzero(meets & ~ends))
        apart = numpy.abs(xy[:, None] - xy[None])
        room = (sizes[:, None] + sizes[None]) / 2 + spare
        overlap = (apart[:, :, 0] < room[:, :, 0]) & (apart[:, :, 1] < room[:, :, 1])
        problems += int(numpy.count_nonzero(numpy.triu(overlap, 1)))
        return problems


def _orientations(p, q, r):
    """_orientation() of each (p, q, r) of the arrays P, Q and R of points (last axis
    x, y): the same products and differences, so the same signs."""
    import numpy

    value = (q[..., 0] - p[..., 0]) * (r[..., 1] - p[..., 1]) - \
        (q[..., 1] - p[..., 1]) * (r[..., 0] - p[..., 0])
    return numpy.sign(value)


def _segments_meet_boxes(p, q, centre, half):
    """segment_meets_box() of each segment p-q and box of CENTRE and HALF sizes of the
    arrays, broadcast."""
    import numpy

    low, high = 0.0, 1.0
    inside = True
    with numpy.errstate(divide="ignore", invalid="ignore"):
        for axis in (0, 1):
            delta, start = q[..., axis] - p[..., axis], p[..., axis]
            lower, upper = centre[..., axis] - half[..., axis], centre[..., axis] + half[..., axis]
            still = delta == 0
            inside = inside & ~(still & ((start < lower) | (start > upper)))
            t1, t2 = (lower - start) / delta, (upper - start) / delta
            low = numpy.where(still, low, numpy.maximum(low, numpy.minimum(t1, t2)))
            high = numpy.where(still, high, numpy.minimum(high, numpy.maximum(t1, t2)))
    return inside & (low <= high)


def _away_from_segments(point, p, q):
    """The vector from the point of segment p-q nearest POINT to POINT, for each point
    and segment of the arrays, broadcast: its x and its y."""
    import numpy

    dx, dy = q[..., 0] - p[..., 0], q[..., 1] - p[..., 1]
    length = dx * dx + dy * dy
    empty = length == 0
    share = numpy.where(empty, 0.0, numpy.minimum(numpy.maximum(
        ((point[..., 0] - p[..., 0]) * dx + (point[..., 1] - p[..., 1]) * dy)
        / numpy.where(empty, 1.0, length), 0.0), 1.0))
    return point[..., 0] - (p[..., 0] + share * dx), point[..., 1] - (p[..., 1] + share * dy)


def _least(away_x, away_y):
    """The least math.hypot of the vectors (AWAY_X, AWAY_Y), and that vector (the least
    of them as tuples where several are as short): (math.inf, None) where there is
    none. The squares pick the few that can be least; math.hypot decides among them,
    as it would among all."""
    import numpy

    away_x, away_y = away_x.ravel(), away_y.ravel()
    if not away_x.size:
        return math.inf, None
    squares = away_x * away_x + away_y * away_y
    near = numpy.flatnonzero(squares <= squares.min() * (1 + 1e-9))
    return min((math.hypot(float(away_x[i]), float(away_y[i])),
                (float(away_x[i]), float(away_y[i]))) for i in near)


def _median_link(drawing):
    at = drawing.positions
    return sorted(math.dist(at[a], at[b]) for a, b in drawing.links)[len(drawing.links) // 2]


def _ease(drawing):
    """Rounds of spring easing: links pull towards LINK_POINTS, nodes push each other
    and the links that pass them away; a move that makes a crossing or brings a box and
    a link or two boxes together is not made. After each round the whole drawing is
    drawn smaller if that keeps every box clear."""
    at = drawing.positions
    count = len(at)
    for round_number in range(ROUNDS):
        length = LINK_POINTS
        limit = 0.2 * length * (1 - round_number / ROUNDS) + 1
        for series in range(count):
            x, y = at[series]
            fx = fy = 0.0
            for other in range(count):
                if other != series:
                    dx, dy = x - at[other][0], y - at[other][1]
                    gap = max(math.hypot(dx, dy), 1.0)
                    push = length * length / gap / gap
                    fx += push * dx / gap
                    fy += push * dy / gap
            for index in drawing.touching[series]:
                a, b = drawing.links[index]
                other = b if a == series else a
                dx, dy = at[other][0] - x, at[other][1] - y
                gap = max(math.hypot(dx, dy), 1.0)
                pull = (gap - LINK_POINTS) / length * 4
                fx += pull * dx / gap
                fy += pull * dy / gap
            clear, nearest = drawing.clearance(series, nearest=True)
            wanted = min(clear, CLEAR_SHARE * LINK_POINTS)
            if nearest[0] < CLEAR_SHARE * LINK_POINTS and nearest[0] > 0:
                # Too close to a link: away from it first.
                fx, fy = nearest[1]
                limit = CLEAR_SHARE * LINK_POINTS - nearest[0]
            size = math.hypot(fx, fy)
            if size == 0:
                continue
            move = min(limit, size * length / 10)
            for share in (1.0, 0.5, 0.25):
                drawing.place(series, (x + fx / size * move * share,
                                       y + fy / size * move * share))
                if not drawing.crossing(series) and drawing.clearance(series) >= wanted:
                    break
            else:
                drawing.place(series, (x, y))


class _Spread:
    """How much wider the drawing must be drawn for every box to clear the links that do
    not end there and the other boxes, times the drawing's size: what the search below
    makes small, the same whatever the drawing's scale.

    It is the largest of a ratio for each node and link (the box's half diagonal over
    their gap) and for each two nodes (how far apart their boxes must be over how far
    apart they are); a move of one node changes only its row and its links' columns,
    so only those are worked out again, each as the whole would be."""

    def __init__(self, drawing):
        import numpy

        self.drawing = drawing
        count = len(drawing.positions)
        self.half = numpy.array(drawing.boxes, dtype=float).reshape(count, 2) / 2 + CLEARANCE
        self.radius = numpy.hypot(self.half[:, 0], self.half[:, 1])
        self.nodes = numpy.arange(count)
        self.all_links = numpy.arange(len(drawing.links))
        self.ratios = self._ratios(self.nodes, self.all_links)
        self.pairs = self._pairs(self.nodes)

    def _ratios(self, nodes, links):
        """Each node of NODES (rows) against each link of LINKS (columns)."""
        import numpy

        drawing, at = self.drawing, self.drawing.xy
        first, second = drawing.first[links], drawing.second[links]
        start, end = at[first], at[second]
        along = end - start
        length = numpy.maximum(along[:, 0] * along[:, 0] + along[:, 1] * along[:, 1], 1e-12)
        point = at[nodes][:, None]
        # The nearest point of the link.
        share = numpy.minimum(numpy.maximum(
            ((point[..., 0] - start[None, :, 0]) * along[None, :, 0]
             + (point[..., 1] - start[None, :, 1]) * along[None, :, 1]) / length, 0.0), 1.0)
        gap = numpy.hypot(point[..., 0] - (start[None, :, 0] + share * along[None, :, 0]),
                          point[..., 1] - (start[None, :, 1] + share * along[None, :, 1]))
        own = (first[None] == nodes[:, None]) | (second[None] == nodes[:, None])
        return numpy.where(own, 0.0, self.radius[nodes][:, None] / numpy.maximum(gap, 1e-9))

    def _pairs(self, nodes):
        """Each node of NODES (rows) against each node (columns)."""
        import numpy

        at = self.drawing.xy
        apart = numpy.abs(at[nodes][:, None] - at[None])
        sizes = self.half[nodes][:, None] + self.half[None]
        pair = numpy.minimum(sizes[..., 0] / numpy.maximum(apart[..., 0], 1e-9),
                             sizes[..., 1] / numpy.maximum(apart[..., 1], 1e-9))
        pair[numpy.arange(len(nodes)), nodes] = 0.0
        return pair

    def value(self):
        at = self.drawing.xy
        needed = max(self.ratios.max(), self.pairs.max(), 1e-9)
        extent = (at.max(axis=0) - at.min(axis=0)).max()
        return float(needed * extent)

    def values(self, series, points):
        """value() with SERIES at each of POINTS in turn, the others where they are,
        and what commit() needs to keep one of them."""
        import numpy

        drawing = self.drawing
        links = drawing.touching_array[series]
        xy = drawing.moved(series, points)
        start, end = xy[:, drawing.first], xy[:, drawing.second]
        point = xy[:, series][:, None]
        own_row = (drawing.first == series) | (drawing.second == series)
        rows = _box_ratios(point, start, end, own_row[None], self.radius[series])
        own_columns = (drawing.first[links][None] == self.nodes[:, None]) | \
            (drawing.second[links][None] == self.nodes[:, None])
        columns = _box_ratios(xy[:, :, None], start[:, None, links], end[:, None, links],
                              own_columns[None], self.radius[:, None][None])
        apart = numpy.abs(point - xy)
        sizes = self.half[series][None] + self.half
        pairs = numpy.minimum(sizes[..., 0] / numpy.maximum(apart[..., 0], 1e-9),
                              sizes[..., 1] / numpy.maximum(apart[..., 1], 1e-9))
        pairs[:, series] = 0.0
        # The largest of what the move leaves as it is, and of what it changes.
        kept = numpy.ones(self.ratios.shape, dtype=bool)
        kept[series] = False
        kept[:, links] = False
        rest = self.ratios.max(where=kept, initial=-math.inf)
        kept = numpy.ones(self.pairs.shape, dtype=bool)
        kept[series] = False
        kept[:, series] = False
        rest_pairs = self.pairs.max(where=kept, initial=-math.inf)
        others = numpy.delete(drawing.xy, series, axis=0)
        highest, lowest = others.max(axis=0), others.min(axis=0)
        found = []
        for k in range(len(points)):
            needed = max(max(rest, rows[k].max(), columns[k].max()),
                         max(rest_pairs, pairs[k].max()), 1e-9)
            extent = (numpy.maximum(highest, xy[k, series])
                      - numpy.minimum(lowest, xy[k, series])).max()
            found.append(float(needed * extent))
        return found, (series, links, rows, columns, pairs)

    def commit(self, worked, k):
        """Keeps the K-th move of what values() WORKED out."""
        series, links, rows, columns, pairs = worked
        self.ratios[series] = rows[k]
        self.ratios[:, links] = columns[k]
        self.pairs[series] = pairs[k]
        self.pairs[:, series] = pairs[k]


def _box_ratios(point, start, end, own, radius):
    """The half diagonal RADIUS of the box at POINT over its gap to the link START-END,
    0 where OWN (the link ends there): arrays, last axis x, y, broadcast."""
    import numpy

    along_x, along_y = end[..., 0] - start[..., 0], end[..., 1] - start[..., 1]
    length = numpy.maximum(along_x * along_x + along_y * along_y, 1e-12)
    # The nearest point of the link.
    share = numpy.minimum(numpy.maximum(
        ((point[..., 0] - start[..., 0]) * along_x
         + (point[..., 1] - start[..., 1]) * along_y) / length, 0.0), 1.0)
    gap = numpy.hypot(point[..., 0] - (start[..., 0] + share * along_x),
                      point[..., 1] - (start[..., 1] + share * along_y))
    return numpy.where(own, 0.0, radius / numpy.maximum(gap, 1e-9))


def _search(drawing):
    """Moves of one node at a time, each kept when it makes no crossing and lets the
    drawing be smaller once its boxes are clear. The directions a node has still to
    try from where it stands are tested together; once one is kept, the rest are
    tried again from there."""
    at = drawing.positions
    spread = _Spread(drawing)
    best = spread.value()
    step = 0.25 * _median_link(drawing)
    for _ in range(SEARCH_ROUNDS):
        for series in range(len(at)):
            x, y = at[series]
            turn = 0
            while turn < DIRECTIONS:
                points = [(x + step * math.cos(angle), y + step * math.sin(angle))
                          for angle in (2 * math.pi * later / DIRECTIONS
                                        for later in range(turn, DIRECTIONS))]
                crossed = drawing.crossings(series, points)
                free = [k for k in range(len(points)) if not crossed[k]]
                turn = DIRECTIONS
                if not free:
                    break
                found, worked = spread.values(series, [points[k] for k in free])
                for place, k in enumerate(free):
                    if found[place] < best:
                        best, (x, y) = found[place], points[k]
                        spread.commit(worked, place)
                        turn = DIRECTIONS - len(points) + k + 1
                        break
            drawing.place(series, (x, y))
        step *= 0.9


def planar_positions(count, links, boxes):
    """The (x, y) centre of each of COUNT series, in points, y up, starting at (0, 0):
    a straight-line drawing of the planar LINKS ((a, b), 0-based) where no two links
    cross, no link meets a box of BOXES ((width, height) in points) but its ends' and
    no two boxes overlap."""
    import networkx

    graph = networkx.Graph()
    graph.add_nodes_from(range(count))
    graph.add_edges_from(links)
    laid = networkx.planar_layout(graph)
    scale = LINK_POINTS * math.sqrt(count) / 2
    positions = [(float(laid[s][0]) * scale, float(laid[s][1]) * scale) for s in range(count)]
    drawing = _Drawing(positions, list(links), boxes)
    # Spreading the drawing wider keeps it free of crossings and frees the boxes in the
    # end, since no node stands on a link it is not an end of; the easing keeps them
    # free.
    if drawing.links:
        _ease(drawing)
        _search(drawing)
    while drawing.box_problems():
        for series, (x, y) in enumerate(drawing.positions):
            drawing.place(series, (x * 1.05, y * 1.05))
    at = drawing.positions
    left = min(x - boxes[s][0] / 2 for s, (x, _) in enumerate(at))
    bottom = min(y - boxes[s][1] / 2 for s, (_, y) in enumerate(at))
    return [(x - left, y - bottom) for x, y in at]
