# SPDX-License-Identifier: MIT
"""The minimum spanning tree as SVG in the tree picture's layout, and the legend of its
groups' colours."""


from .palettes import GROUP_COLOURS, group_colour_text
from .names import isolated, short
from .tree_png import BAR_DISTANCES
from .svg import escape, not_finite_link_legend, number, pair_text


def tree_svg(run, found, layout):
    """The minimum spanning tree as SVG in the tree picture's layout (points, y up,
    turned to SVG's y down), each node a box holding its name, coloured by its group;
    and the planar graph's links that are not the tree's."""
    names = run.names
    margin = 6
    width = layout.width + 2 * margin
    # Room below the tree for its scale: a bar of a distance, as the tree's PNG has; and
    # for a line saying what a dotted link is, where one is.
    dotted = not all(run.distance.finite(a, b) for a, b in found.tree)
    height = layout.height + 2 * margin + 30 + (20 if dotted else 0)

    def at(series):
        x, y = layout.positions[series]
        return margin + x, margin + layout.height - y

    tree_links = set(found.tree)
    extra = [link for link in found.planar_graph if link not in tree_links]
    parts = [f'<svg class="tree" id="tree-map" viewBox="0 0 {number(width)} {number(height)}" '
             f'width="{number(width)}" height="{number(height)}" role="img" '
             'aria-labelledby="tree-title tree-desc">',
             '<title id="tree-title">The minimum spanning tree of the distances</title>',
             f'<desc id="tree-desc">{len(found.tree)} links joining the {len(names)} series, '
             'each about as long as its distance; the tables below list them.</desc>']
    for group, links, style in (("tree", found.tree, "tree-link"),):
        parts.append(f'<g class="links {group}">')
        for a, b in links:
            (x1, y1), (x2, y2) = at(a), at(b)
            coordinates = (f'x1="{number(x1)}" y1="{number(y1)}" x2="{number(x2)}" '
                           f'y2="{number(y2)}"')
            not_finite = "" if run.distance.finite(a, b) else " not-finite"
            parts.append(f'<g class="link {style}{not_finite}" data-a="{a}" data-b="{b}">'
                         f'<line class="hit" {coordinates}/><line class="seen" '
                         f'{coordinates}/><title>{escape(pair_text(run, a, b))}</title></g>')
        parts.append('</g>')
    parts.append('<g class="nodes">')
    for series, name in enumerate(names):
        x, y = at(series)
        box_width, box_height = layout.boxes[series]
        fill = group_colour_text(layout.groups[series])
        parts.append(f'<g class="node" data-s="{series}"><rect x="{number(x - box_width / 2)}" '
                     f'y="{number(y - box_height / 2)}" width="{number(box_width)}" '
                     f'height="{number(box_height)}" rx="3" fill="{fill}"/>'
                     f'<text x="{number(x)}" y="{number(y + 3.5)}" unicode-bidi="isolate">'
                     f'{escape(short(name))}</text><title>{escape(isolated(name))} '
                     f'(series {series + 1}, '
                     f'{escape(isolated(layout.group_name(layout.groups[series])))})'
                     '</title></g>')
    parts.append('</g>')
    y = height - 14 - (20 if dotted else 0)
    parts.append(_distance_bar(layout, margin, y, width))
    if dotted:
        parts.append(not_finite_link_legend(margin, y + 20))
    parts.append('</svg>')
    return "".join(parts), extra


def _distance_bar(layout, x, y, width):
    """The tree's scale at (X, Y): a bar of the first distance of BAR_DISTANCES whose
    length takes at most a third of the picture's WIDTH, and its words."""
    bar = next((distance for distance in BAR_DISTANCES
                if distance * layout.points_per_distance <= width / 3), BAR_DISTANCES[-1])
    end = x + bar * layout.points_per_distance
    return (f'<g class="distance-bar"><line x1="{x}" y1="{number(y)}" '
            f'x2="{number(end)}" y2="{number(y)}" stroke="#000" '
            f'stroke-width="2"/><line x1="{x}" y1="{number(y - 4)}" x2="{x}" '
            f'y2="{number(y + 4)}" stroke="#000"/><line x1="{number(end)}" '
            f'y1="{number(y - 4)}" x2="{number(end)}" y2="{number(y + 4)}" '
            f'stroke="#000"/><text class="legend-note" x="{number(end + 6)}" '
            f'y="{number(y + 4)}">a distance of {bar:g}</text></g>')


def _bdi(name):
    """NAME as markup isolated from the text around it."""
    return f"<bdi>{escape(name)}</bdi>"


def group_legend(run, layout):
    """The rule of the tree's colours, and each group's colour and members; groups
    beyond the palette share one line, as in the tree picture."""
    count = max(layout.groups) + 1
    shown = min(count, len(GROUP_COLOURS))
    entries = [(group_colour_text(group), escape(layout.group_name(group)) + ": "
                + ", ".join(_bdi(run.names[s]) for s, g in enumerate(layout.groups) if g == group))
               for group in range(shown)]
    if count > shown:
        entries.append((group_colour_text(shown), f"groups {shown + 1} to {count}: " + ", ".join(
            _bdi(run.names[s]) for s, g in enumerate(layout.groups) if g >= shown)))
    items = "".join(f'<li><svg class="swatch" viewBox="0 0 12 12" width="12" height="12" '
                    f'aria-hidden="true"><rect x="0.5" y="0.5" width="11" height="11" rx="2" '
                    f'fill="{colour}"/></svg> {text}</li>' for colour, text in entries)
    return f'<p>{escape(layout.group_rule)}</p><ul class="groups">{items}</ul>'
