# SPDX-License-Identifier: MIT
"""Where the series stand in a picture of the planar maximally filtered graph: a
straight-line drawing in which no two links cross and no link passes through the box of
a series it does not join, whatever the names' lengths.

networkx's planar_layout gives a drawing without crossings; it is then eased, a node a
move, a move kept only when it adds no crossing, and spread wider until every box is
clear of the links and of the other boxes. Only numbers reach it: no name.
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
    """The positions, the links and the boxes, and what makes a drawing good."""

    def __init__(self, positions, links, boxes):
        self.positions = positions
        self.links = links
        self.boxes = boxes
        self.touching = [[] for _ in positions]
        for index, (a, b) in enumerate(links):
            self.touching[a].append(index)
            self.touching[b].append(index)

    def crossing(self, series):
        """Whether a link of SERIES meets a link that shares no end with it."""
        at = self.positions
        for index in self.touching[series]:
            a, b = self.links[index]
            for c, d in self.links:
                if len({a, b, c, d}) == 4 and segments_cross(at[a], at[b], at[c], at[d]):
                    return True
        return False

    def clearance(self, series):
        """The least distance between a link and a node it does not join, of those
        where SERIES is the node or an end of the link."""
        at, least = self.positions, math.inf
        for a, b in self.links:
            if series not in (a, b):
                least = min(least, math.hypot(*_away_from_segment(at[series], at[a], at[b])))
        for index in self.touching[series]:
            a, b = self.links[index]
            for other in range(len(at)):
                if other not in (a, b):
                    least = min(least, math.hypot(*_away_from_segment(at[other], at[a], at[b])))
        return least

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
        at, problems = self.positions, 0
        for a, b in self.links:
            for series, (width, height) in enumerate(self.boxes):
                if series not in (a, b) and segment_meets_box(
                        at[a], at[b], at[series], width / 2 + spare, height / 2 + spare):
                    problems += 1
        for first in range(len(at)):
            for second in range(first + 1, len(at)):
                problems += self._overlap(first, second, spare)
        return problems


def _away_from_segment(point, p, q):
    """The vector from the point of segment p-q nearest POINT to POINT."""
    dx, dy = q[0] - p[0], q[1] - p[1]
    length = dx * dx + dy * dy
    share = 0.0 if length == 0 else max(0.0, min(1.0, ((point[0] - p[0]) * dx
                                                         + (point[1] - p[1]) * dy) / length))
    return point[0] - (p[0] + share * dx), point[1] - (p[1] + share * dy)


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
            wanted = min(drawing.clearance(series), CLEAR_SHARE * LINK_POINTS)
            nearest = min(((math.hypot(*away), away) for away in (
                _away_from_segment((x, y), at[a], at[b]) for a, b in drawing.links
                if series not in (a, b))), default=(math.inf, None))
            if nearest[0] < CLEAR_SHARE * LINK_POINTS and nearest[0] > 0:
                # Too close to a link: away from it first.
                fx, fy = nearest[1]
                limit = CLEAR_SHARE * LINK_POINTS - nearest[0]
            size = math.hypot(fx, fy)
            if size == 0:
                continue
            move = min(limit, size * length / 10)
            for share in (1.0, 0.5, 0.25):
                at[series] = (x + fx / size * move * share, y + fy / size * move * share)
                if not drawing.crossing(series) and drawing.clearance(series) >= wanted:
                    break
            else:
                at[series] = (x, y)


def _spread_needed(drawing):
    """How much wider the drawing must be drawn for every box to clear the links that do
    not end there and the other boxes, times the drawing's size: what the search below
    makes small, the same whatever the drawing's scale."""
    import numpy

    at = numpy.array(drawing.positions)
    boxes = numpy.array(drawing.boxes) / 2 + CLEARANCE
    links = numpy.array(drawing.links)
    start, end = at[links[:, 0]], at[links[:, 1]]
    along = end - start
    length = numpy.maximum((along * along).sum(axis=1), 1e-12)
    # Each node (rows) against each link (columns): the nearest point of the link.
    share = numpy.clip(((at[:, None, :] - start[None]) * along[None]).sum(axis=2) / length,
                       0.0, 1.0)
    nearest = start[None] + share[:, :, None] * along[None]
    gap = numpy.hypot(*(at[:, None, :] - nearest).transpose(2, 0, 1))
    own = (links[None, :, 0] == numpy.arange(len(at))[:, None]) | \
        (links[None, :, 1] == numpy.arange(len(at))[:, None])
    radius = numpy.hypot(boxes[:, 0], boxes[:, 1])[:, None]
    needed = numpy.where(own, 0.0, radius / numpy.maximum(gap, 1e-9)).max()
    apart = numpy.abs(at[:, None, :] - at[None])
    sizes = boxes[:, None, :] + boxes[None]
    pair = numpy.minimum(sizes[:, :, 0] / numpy.maximum(apart[:, :, 0], 1e-9),
                         sizes[:, :, 1] / numpy.maximum(apart[:, :, 1], 1e-9))
    numpy.fill_diagonal(pair, 0.0)
    needed = max(needed, pair.max(), 1e-9)
    extent = (at.max(axis=0) - at.min(axis=0)).max()
    return float(needed * extent)


def _search(drawing):
    """Moves of one node at a time, each kept when it makes no crossing and lets the
    drawing be smaller once its boxes are clear."""
    at = drawing.positions
    best = _spread_needed(drawing)
    step = 0.25 * _median_link(drawing)
    for _ in range(SEARCH_ROUNDS):
        for series in range(len(at)):
            x, y = at[series]
            for turn in range(DIRECTIONS):
                angle = 2 * math.pi * turn / DIRECTIONS
                at[series] = (x + step * math.cos(angle), y + step * math.sin(angle))
                if drawing.crossing(series):
                    continue
                spread = _spread_needed(drawing)
                if spread < best:
                    best, x, y = spread, at[series][0], at[series][1]
            at[series] = (x, y)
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
    # A graph of two series has no link to ease or search along.
    if drawing.links:
        _ease(drawing)
        _search(drawing)
    while drawing.box_problems():
        drawing.positions[:] = [(x * 1.05, y * 1.05) for x, y in drawing.positions]
    at = drawing.positions
    left = min(x - boxes[s][0] / 2 for s, (x, _) in enumerate(at))
    bottom = min(y - boxes[s][1] / 2 for s, (_, y) in enumerate(at))
    return [(x - left, y - bottom) for x, y in at]
