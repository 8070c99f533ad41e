# SPDX-License-Identifier: MIT
"""Where the series stand in a picture of the minimum spanning tree: Graphviz's neato
lays the tree out, each link as long as its distance asks, each node the size its name
needs (the pictures say how large); the nodes are grouped by the average-linkage
clustering, cut where its join heights jump most.

neato is given node numbers and sizes only, never a name: a name is text a user wrote,
and no drawing program should read it as anything but a label.
"""

import dataclasses
import math
import statistics
import subprocess

from ..run.messages import Refusal, printable

# A link's length in the layout is its distance times this many inches, chosen so that
# the shortest link is longer than a node of the middle width, within these bounds;
# nodes that still overlap neato moves apart.
UNIT_INCHES = (1.5, 2.5)
# The fewest groups a cut leaves; the most is the number of colours the caller has.
FEWEST_GROUPS = 2
# Links of no finite distance (a price that never moves) are drawn this much longer
# than the longest finite link, so that they stand out rather than pull.
NOT_FINITE_STRETCH = 1.25
POINTS_PER_INCH = 72.0


@dataclasses.dataclass
class TreeLayout:
    """A laid-out tree: positions[i] the (x, y) centre of series i (0-based) in points,
    y up; groups[i] its group from 0; group_rule one sentence saying how the groups were
    cut; boxes[i] the (width, height) of its node in points; width and height the
    bounding box, which starts at (0, 0); points_per_distance how long a link of
    distance 1 is drawn, in points (the median over the links)."""

    positions: list
    groups: list
    group_rule: str
    boxes: list
    width: float
    height: float
    points_per_distance: float
    # The groups' names where a file of groups gave them; else they are numbered.
    group_names: list = None

    def group_name(self, group):
        """How the legends name GROUP (from 0)."""
        return self.group_names[group] if self.group_names else f"group {group + 1}"

    def grouped(self, groups):
        """This layout with the Groups of a file instead of the clustering's."""
        return dataclasses.replace(self, groups=list(groups.groups),
                                   group_names=list(groups.names),
                                   group_rule=f"Colours: the groups of {printable(groups.path)}.")


def cluster_groups(joins, most_groups):
    """The groups of the average-linkage clustering of JOINS (as clustering.cluster()
    gives them) and the sentence that says how.

    The joins are cut where the height of one finite join rises most above the one
    before, among the cuts that leave FEWEST_GROUPS to most_groups groups; equal rises go
    to the cut with fewer groups. Series joined only through distances that are not
    finite stay apart. Groups are numbered from 0 in the order of their lowest series.
    """
    count = len(joins) + 1
    heights = [height for _, _, height, _ in joins]
    finite = sum(1 for height in heights if math.isfinite(height))
    best = None
    for kept in range(max(0, count - most_groups), min(count - FEWEST_GROUPS, finite - 1) + 1):
        # Keeping the first `kept` joins leaves count - kept groups; the cut falls
        # between join `kept` and the next, which is finite.
        below = heights[kept - 1] if kept > 0 else 0.0
        rise = heights[kept] - below
        if best is None or rise >= best[0]:
            best = (rise, kept, below, heights[kept])
    if best is None or best[0] <= 0:
        kept = finite
        why = ("too few of its joins are finite to cut" if best is None
               else "no join height stands out")
        rule = (f"Colours: the {count - kept} groups of the average-linkage clustering "
                f"joined by finite distances; {why} into {FEWEST_GROUPS} to {most_groups} "
                "groups.")
    else:
        _, kept, below, above = best
        rule = (f"Colours: the {count - kept} groups of the average-linkage clustering, "
                f"cut where its join heights rise most, from {below:.3f} to {above:.3f} "
                f"(cuts into {FEWEST_GROUPS} to {most_groups} groups considered).")
    members = {series: [series - 1] for series in range(1, count + 1)}
    for step, (first, second, _, _) in enumerate(joins[:kept], start=1):
        members[str(step)] = members.pop(first) + members.pop(second)
    groups = [0] * count
    for number, series in enumerate(sorted(sorted(group) for group in members.values())):
        for index in series:
            groups[index] = number
    return groups, rule


def link_lengths(distances, links, boxes):
    """Each link's length in the layout, in inches: its distance times one unit, with
    links that are not finite a little longer than the longest finite one; and the
    unit."""
    values = [distances[a][b] for a, b in links]
    finite = [value for value in values if math.isfinite(value)]
    middle = sorted(width for width, _ in boxes)[len(boxes) // 2] / POINTS_PER_INCH
    shortest = min((value for value in finite if value > 0), default=1.0)
    unit = min(max((middle + 0.25) / shortest, UNIT_INCHES[0]), UNIT_INCHES[1])
    longest = max(finite, default=1.0)
    lengths = []
    for (a, b), value in zip(links, values):
        if not math.isfinite(value):
            lengths.append(unit * NOT_FINITE_STRETCH * longest)
            continue
        # Two series that move almost as one still need room for two names: a link
        # is never shorter than its two nodes side by side.
        side_by_side = (boxes[a][1] + boxes[b][1]) / 2 / POINTS_PER_INCH + 0.1
        lengths.append(max(unit * value, side_by_side))
    return lengths, unit


def tree_dot(lengths, links, boxes):
    """The tree as DOT text for neato: nodes n0, n1, ... of fixed sizes and no labels,
    and the links with their lengths."""
    lines = ["graph tree {",
             # Stress majorisation from a fixed seed: the same layout on every run.
             # Nodes that still overlap are moved apart as little as a quadratic
             # programme can (vpsc), which keeps the links' lengths in proportion;
             # prism shrinks some links by half, and scaling the whole layout for one
             # close pair makes the picture large.
             '  graph [mode=major, start=1, overlap=vpsc, sep="+6", splines=false];',
             '  node [shape=box, fixedsize=true, label=""];']
    for index, (width, height) in enumerate(boxes):
        lines.append(f"  n{index} [width={width / POINTS_PER_INCH:.4f}, "
                     f"height={height / POINTS_PER_INCH:.4f}];")
    for (a, b), length in zip(links, lengths):
        lines.append(f"  n{a} -- n{b} [len={length:.4f}];")
    lines.append("}")
    return "\n".join(lines) + "\n"


def run_neato(dot):
    """neato's layout of DOT as {node: (x, y)} in points, and the bounding box."""
    try:
        result = subprocess.run(["neato", "-Tplain"], input=dot.encode("ascii"),
                                capture_output=True, timeout=120, check=False)
    except FileNotFoundError:
        raise Refusal("neato is not installed; the tree's layout needs it "
                      "(Debian: apt-get install graphviz)") from None
    except subprocess.TimeoutExpired:
        raise Refusal("neato did not lay the tree out within 120 s") from None
    if result.returncode != 0:
        said = result.stderr.decode("utf-8", "replace").strip().splitlines()
        raise Refusal("neato could not lay the tree out"
                      + (f": {said[-1]}" if said else ""))
    positions = {}
    width = height = None
    for line in result.stdout.decode("ascii", "replace").splitlines():
        fields = line.split()
        if fields[:1] == ["graph"]:
            width, height = (float(fields[2]) * POINTS_PER_INCH,
                             float(fields[3]) * POINTS_PER_INCH)
        elif fields[:1] == ["node"]:
            positions[fields[1]] = (float(fields[2]) * POINTS_PER_INCH,
                                    float(fields[3]) * POINTS_PER_INCH)
    return positions, width, height


def layout_tree(distances, links, boxes, grouping):
    """Lays out the tree of LINKS ((a, b) pairs of 0-based series) over DISTANCES (a
    symmetric list of lists of floats, nan and inf allowed) with a node of BOXES
    ((width, height) in points) for each series, in the groups of GROUPING (groups,
    rule) from cluster_groups(). The same input gives the same layout. Refusal when
    neato is missing or fails."""
    lengths, unit = link_lengths(distances, links, boxes)
    placed, width, height = run_neato(tree_dot(lengths, links, boxes))
    try:
        positions = [placed[f"n{index}"] for index in range(len(boxes))]
    except KeyError:
        raise Refusal("neato's layout left out a series of the tree") from None
    groups, rule = grouping
    return TreeLayout(positions, groups, rule, boxes, width, height,
                      drawn_scale(distances, links, lengths, unit, positions))


def drawn_scale(distances, links, lengths, unit, positions):
    """How long a link of distance 1 came out, in points: the median over the finite
    links not lengthened to fit their names of the length drawn per distance, since
    neato meets the lengths asked only as a whole and scales the layout to part
    overlapping nodes."""
    ratios = []
    for (a, b), length in zip(links, lengths):
        value = distances[a][b]
        if math.isfinite(value) and value > 0 and math.isclose(length, unit * value):
            (x1, y1), (x2, y2) = positions[a], positions[b]
            ratios.append(math.hypot(x2 - x1, y2 - y1) / value)
    return statistics.median(ratios) if ratios else unit * POINTS_PER_INCH
