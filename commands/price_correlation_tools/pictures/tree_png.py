# SPDX-License-Identifier: MIT
"""The minimum spanning tree as neato laid it out, in one PNG: gnuplot's inputs for
tree.gp, the tree in points and the legend, the title and the notes placed in pixels
from the picture's bottom left."""

import math
import textwrap

from ..analysis.tree_layout import NOT_FINITE_STRETCH
from .gnuplot import gnuplot_text, title_lines
from .names import PIXELS_PER_POINT, picture_name
from .palettes import GROUP_COLOURS, NO_SWATCH, OTHER_GROUP_COLOUR, group_colour

# The tree's legend shows a bar of the first of these distances that fits.
BAR_DISTANCES = (0.5, 0.25, 0.1, 0.05)
# The picture's plan, in pixels: room around the tree (in points), the margin, and the
# legend's width.
PAD = 12.0
MARGIN = 24.0
LEGEND_WIDTH = 330.0


def tree_files(run, title, layout, links, labels=None, label_rule=None):
    """gnuplot's inputs for the tree picture of RUN's tree LINKS as LAYOUT placed it,
    and its parameters; the nodes show LABELS (default: the names), and LABEL_RULE, if
    any, is said under the tree."""
    scale = PIXELS_PER_POINT
    plot_width = (layout.width + 2 * PAD) * scale
    plot_height = (layout.height + 2 * PAD) * scale
    width = math.ceil(max(MARGIN + plot_width + MARGIN + LEGEND_WIDTH, 1000.0))
    group_count = max(layout.groups) + 1
    # The longest of these distances whose bar leaves room for its words.
    bar_distance = next((distance for distance in BAR_DISTANCES
                         if distance * layout.points_per_distance * scale <= LEGEND_WIDTH - 150),
                        BAR_DISTANCES[-1])
    title = title_lines(title, run, f"minimum spanning tree of distance.txt, {len(links)} link"
                        + ("" if len(links) == 1 else "s"))
    notes = _notes(layout, all(run.distance.finite(a, b) for a, b in links), bar_distance,
                   width, label_rule)
    title_room = 40.0 + 24.0 * len(title)
    notes_room = 20.0 + 20.0 * len(notes)
    legend_height = 40.0 + 24.0 * min(group_count, len(GROUP_COLOURS) + 1) + 60.0
    height = math.ceil(title_room + max(plot_height, legend_height) + notes_room)
    legend, bar_y = _legend(layout, MARGIN + plot_width + MARGIN, height - title_room)
    bar_length = bar_distance * layout.points_per_distance * scale
    nodes, link_lines = _nodes_and_links(run, layout, links,
                                         run.names if labels is None else labels)
    files = {"nodes.tsv": nodes, "links.tsv": link_lines, "legend.tsv": legend,
             "title.tsv": [gnuplot_text(line) for line in title],
             "notes.tsv": [gnuplot_text(line) for line in notes],
             "bar.tsv": [f"{MARGIN + plot_width + MARGIN!r}\t{bar_y!r}\t{bar_length!r}\t0\t"
                         + gnuplot_text(f"a distance of {bar_distance:g}")]}
    numbers = {"width": width, "height": height, "no_swatch": NO_SWATCH,
               "plot_left": MARGIN, "plot_width": plot_width, "plot_height": plot_height,
               "plot_bottom": notes_room + max(0.0, legend_height - plot_height),
               "x_low": -PAD, "x_high": layout.width + PAD,
               "y_low": -PAD, "y_high": layout.height + PAD,
               "note_lines": len(notes), "swatch": 18.0}
    return files, numbers


def _notes(layout, all_finite, bar_distance, width, label_rule):
    """The notes below the tree, wrapped to the picture's width; ALL_FINITE says
    whether every link of the tree has a finite distance."""
    said = [layout.group_rule] + ([label_rule] if label_rule else []) + [
            "Each link joins two series; of all trees joining the series, this one has the "
            "least total distance d = √(2(1 − ρ)). neato lays it out asking each link to be "
            f"as long as its distance (the bar shows {bar_distance:g}), so that close series "
            "stand close."]
    if not all_finite:
        said.append("Dashed links have no finite distance (a series whose price never "
                    "moves): the tree takes them last, and they are drawn "
                    f"{NOT_FINITE_STRETCH:g} times as long as the longest "
                    "finite link.")
    # Notes at 11 points take about 9 pixels a character.
    return [line for sentence in said
            for line in textwrap.wrap(sentence, int((width - 2 * MARGIN) / 9.5))]


def _nodes_and_links(run, layout, links, labels):
    """The nodes (centre, half sizes, colour, label) and the links (start, offset,
    finite), in points."""
    nodes = []
    for index, name in enumerate(labels):
        x, y = layout.positions[index]
        box_width, box_height = layout.boxes[index]
        # An unnamed node (a large tree's) holds no text at all.
        label = gnuplot_text(picture_name(name) if name else "")
        nodes.append(f"{x!r}\t{y!r}\t{box_width / 2!r}\t{box_height / 2!r}\t"
                     f"{group_colour(layout.groups[index])}\t{label}")
    link_lines = []
    for a, b in links:
        (x1, y1), (x2, y2) = layout.positions[a], layout.positions[b]
        link_lines.append(f"{x1!r}\t{y1!r}\t{x2 - x1!r}\t{y2 - y1!r}\t"
                          f"{int(run.distance.finite(a, b))}")
    return nodes, link_lines


def _legend(layout, legend_left, top):
    """The legend's lines, a heading (no swatch: colour white) and a swatch and its
    words a group, from TOP down at LEGEND_LEFT; and the height of the bar below."""
    group_count = max(layout.groups) + 1
    sizes = [layout.groups.count(group) for group in range(group_count)]
    legend = [f"{legend_left!r}\t{top - 10!r}\t{NO_SWATCH}\t"
              + gnuplot_text("Node colours: groups of the clustering" if not layout.group_names
                             else "Node colours: groups")]
    # A file's group names are users' text: cut short and isolated, as the heatmaps'
    # legend draws them.
    names = [picture_name(layout.group_name(group)) if layout.group_names
             else layout.group_name(group) for group in range(group_count)]
    entries = [(group_colour(group), f"{names[group]}: {sizes[group]} series")
               for group in range(min(group_count, len(GROUP_COLOURS)))]
    if group_count > len(GROUP_COLOURS):
        entries.append((OTHER_GROUP_COLOUR,
                        f"groups {len(GROUP_COLOURS) + 1} to {group_count}: "
                        f"{sum(sizes[len(GROUP_COLOURS):])} series"))
    for place, (colour, words) in enumerate(entries):
        legend.append(f"{legend_left!r}\t{top - 40 - 24 * place!r}\t{colour}\t"
                      + gnuplot_text(words))
    return legend, top - 40 - 24 * len(entries) - 20
