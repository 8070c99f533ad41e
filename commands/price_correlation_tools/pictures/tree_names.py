# SPDX-License-Identifier: MIT
"""Which series the tree's picture names: all of them while the nodes that hold their
names leave the tree readable, else the series with the most links, the others drawn as
small unnamed nodes, and the sentence that says so under the picture."""

from .names import LABEL_PAD_Y, LABEL_POINTS, label_box, short

# Up to this many series every node holds its name.
ALL_NAMED_UP_TO = 60
# Beyond, this many series are named: those with the most links in the tree.
MOST_NAMED = 40
# An unnamed node: a square this many points a side.
UNNAMED_POINTS = 1.25 * LABEL_POINTS / 2 + LABEL_PAD_Y


def tree_labels(names, degrees):
    """The name each node of the tree shows ("" for none), each node's box ((width,
    height) in points) and the sentence saying which are named, None when all are."""
    count = len(names)
    if count <= ALL_NAMED_UP_TO:
        return list(names), [label_box(short(name)) for name in names], None
    # The most links first, ties to the lower series number.
    ranked = sorted(range(count), key=lambda series: (-degrees[series], series))
    named = set(ranked[:MOST_NAMED])
    least = min(degrees[series] for series in named)
    labels = [names[series] if series in named else "" for series in range(count)]
    boxes = [label_box(short(names[series])) if series in named
             else (UNNAMED_POINTS, UNNAMED_POINTS) for series in range(count)]
    rule = (f"Names: the {MOST_NAMED} series with the most links in the tree ({least} or "
            f"more; ties to the lower series number); the other {count - MOST_NAMED} are "
            "the small unnamed nodes, as names on all of them would hide the tree.")
    return labels, boxes, rule
