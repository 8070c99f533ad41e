# SPDX-License-Identifier: MIT
"""The planar maximally filtered graph as SVG, drawn without crossings: the tree's links
solid, the others dashed, each node a box holding its name, coloured by its group."""

from .names import label_box, short
from .palettes import group_colour_text
from .svg import escape, isolated, not_finite_link_legend, number, pair_text

# A name in a node of the planar graph: at most this many characters, so that the
# drawing, which must keep every box clear of the links, stays small.
NODE_CHARACTERS = 14


def node_name(name):
    """NAME as a node of the planar graph shows it."""
    return short(name, NODE_CHARACTERS)


def planar_boxes(names):
    """The (width, height) in points of each node of the planar graph."""
    return [label_box(node_name(name)) for name in names]


def planar_svg(run, found, layout, positions):
    """The planar graph as SVG with its nodes at POSITIONS ((x, y) in points, y up, as
    Structure.planar_layout() gives them) and coloured by the groups of the tree's
    LAYOUT."""
    groups = layout.groups
    names = run.names
    boxes = planar_boxes(names)
    margin = 6
    width = max(x + w / 2 for (x, _), (w, _) in zip(positions, boxes)) + 2 * margin
    height = max(y + h / 2 for (_, y), (_, h) in zip(positions, boxes)) + 2 * margin
    # Room below for a line saying what a dotted link is, where one is.
    dotted = not all(run.distance.finite(a, b) for a, b in found.planar_graph)
    legend_room = 20 if dotted else 0

    def at(series):
        x, y = positions[series]
        return margin + x, height - margin - y

    tree_links = set(found.tree)
    parts = [f'<svg class="planar" id="planar-map" viewBox="0 0 {number(width)} '
             f'{number(height + legend_room)}" width="{number(width)}" '
             f'height="{number(height + legend_room)}" '
             'role="img" aria-labelledby="planar-title planar-desc">',
             '<title id="planar-title">The planar maximally filtered graph</title>',
             f'<desc id="planar-desc">{len(found.planar_graph)} links joining the '
             f'{len(names)} series, no two crossing; the tree\'s links solid, the others '
             'dashed; the tables below list them.</desc><g class="links">']
    for a, b in found.planar_graph:
        (x1, y1), (x2, y2) = at(a), at(b)
        coordinates = (f'x1="{number(x1)}" y1="{number(y1)}" x2="{number(x2)}" '
                       f'y2="{number(y2)}"')
        style = "tree-link" if (a, b) in tree_links else "pmfg-link"
        not_finite = "" if run.distance.finite(a, b) else " not-finite"
        parts.append(f'<g class="link {style}{not_finite}" data-a="{a}" data-b="{b}">'
                     f'<line class="hit" {coordinates}/><line class="seen" {coordinates}/>'
                     f'<title>{escape(pair_text(run, a, b))}</title></g>')
    parts.append('</g><g class="nodes">')
    for series, name in enumerate(names):
        x, y = at(series)
        box_width, box_height = boxes[series]
        parts.append(f'<g class="node" data-s="{series}"><rect x="{number(x - box_width / 2)}" '
                     f'y="{number(y - box_height / 2)}" width="{number(box_width)}" '
                     f'height="{number(box_height)}" rx="3" '
                     f'fill="{group_colour_text(groups[series])}"/>'
                     f'<text x="{number(x)}" y="{number(y + 3.5)}" unicode-bidi="isolate">'
                     f'{escape(node_name(name))}</text><title>{escape(isolated(name))} '
                     f'(series {series + 1}, '
                     f'{escape(isolated(layout.group_name(groups[series])))})</title></g>')
    parts.append('</g>')
    if dotted:
        parts.append(not_finite_link_legend(margin, height + 6))
    parts.append('</svg>')
    return "".join(parts)
