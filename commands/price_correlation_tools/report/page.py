# SPDX-License-Identifier: MIT
"""The report's page: its template filled with the header, the pictures, the tables,
the prose and the downloads of one run, and the data its script reads.

The page is written here alone: every picture is inline SVG from pictures/, every
table is here, and the page's script only adds hover, switches, sorting and filtering.
Series names and the title are users' text: each goes through escape() or
script_json() on its way into the page, never as markup.
"""

import math
import os
import string

from ..pictures.heatmap import RASTER_ABOVE, heatmap_svg, returns_count
from ..pictures.names import isolated, label_box, short
from ..pictures.palettes import GROUP_COLOURS
from ..pictures.planar_svg import planar_boxes, planar_svg
from ..pictures.scales import correlation_scale, distance_scale
from ..pictures.svg import escape
from ..pictures.tree_svg import group_legend, tree_svg
from ..run.messages import Refusal
from .downloads import run_downloads
from .markup import csp_hash, script_json
from .summary import spectrum_figure, spectrum_sentence, summary_html
from .tables import TABLE_PAIRS, link_table, pairs_table
from .through_time import through_time

PARTS = os.path.dirname(os.path.abspath(__file__))


def read_part(name):
    """The text of one of the page's parts beside this module."""
    try:
        with open(os.path.join(PARTS, name), encoding="utf-8") as file:
            return file.read()
    except OSError as error:
        raise Refusal(f"{os.path.join(PARTS, name)}: cannot be read: "
                          f"{error.strerror}; the command is not installed whole") from None


def page_data(run, found):
    """What the page's script reads: the names and the clustered order (0-based series,
    top to bottom). Its hover texts are the pictures' own titles; where the heatmaps are
    images or the table holds only some pairs, the texts of every cell a <= b of
    cross.txt and distance.txt too, row by row, one space between, for the hover and
    the CSV of every pair."""
    data = {"names": run.names, "order": found.order}
    count = run.count
    if count > RASTER_ABOVE or count * (count - 1) // 2 > 2 * TABLE_PAIRS:
        for key, matrix in (("rho", run.cross), ("d", run.distance)):
            data[key] = " ".join(matrix.texts[a][b] for a in range(count)
                                 for b in range(a, count))
    return data


def noise_band_text(run):
    """The band of the correlations of independent series, for the page's words."""
    returns = returns_count(run)
    return f"±{1.96 / math.sqrt(returns):.3f} for T = {returns}"


def window_text(run):
    """The header's sentence on the window's dates."""
    if run.dates is None:
        return "The window's dates are not known: the run directory has no dates.txt."
    return (f"The window: {run.dates[0]} to {run.dates[-1]}, {len(run.dates)} prices, "
            f"{len(run.dates) - 1} returns.")


def build_page(title, generator, run, found, groups=None):
    """The report's HTML text: TITLE over the page of RUN and its Structure FOUND,
    written by GENERATOR (the command's name and version); with GROUPS (a file's
    Groups), the series' colours are those groups'."""
    # The tree first: without neato there is no page, whatever else is wrong.
    tree = _tree(run, found, groups)
    # Empty without windows.tsv: the page of such a run is as it always was.
    windows = through_time(run, read_part)
    style = read_part("report.css") + windows.style
    script = read_part("report.js")
    policy = ("default-src 'none'; img-src data:; "
              f"style-src {csp_hash(style)}; script-src {csp_hash(script)}; "
              "base-uri 'none'; form-action 'none'")
    count = run.count
    fields = {
        "policy": escape(policy),
        "title": escape(title),
        "window": escape(window_text(run)),
        "version": escape(generator),
        "style": style,
        "script": script,
        "data": script_json(page_data(run, found)),
        "summary": summary_html(run, found),
        "series_count": str(count),
        "pair_count": str(count * (count - 1) // 2),
        "spectrum": spectrum_figure(found.spectrum),
        "spectrum_sentence": escape(spectrum_sentence(found.spectrum)),
        "noise_band": escape(noise_band_text(run)),
        "pairs": pairs_table(run),
        "downloads": run_downloads(run, found),
        "through_time": windows.html,
        "through_time_nav": windows.nav,
    }
    fields.update(_matrices(run, found, groups))
    fields.update(tree)
    return string.Template(read_part("report.html")).substitute(fields)


def _matrices(run, found, groups):
    """The page's fields of the heatmaps and their controls."""
    rho_scale, d_scale = correlation_scale(), distance_scale(run.distance)
    return {
        "rho_map": heatmap_svg("rho", "Correlation ρ of the daily log returns (cross.txt)",
                               run.cross, run, found, rho_scale, groups),
        "d_map": heatmap_svg("d", "Correlation distance d = √(2(1 − ρ)) (distance.txt)",
                             run.distance, run, found, d_scale, groups),
        "rho_note": escape(rho_scale.note),
        "d_note": escape(d_scale.note),
        "series_options": "".join(f'<option value="{series}" title="{escape(name)}">'
                                  f'{escape(isolated(short(name)))}</option>'
                                  for series, name in enumerate(run.names)),
        "order_table": "".join(f"<li><bdi>{escape(run.names[s])}</bdi> ({s + 1})</li>"
                               for s in found.order),
    }


def _tree(run, found, groups):
    """The page's fields of the tree, in the tree picture's layout, and the planar
    graph."""
    layout = found.tree_layout([label_box(short(name)) for name in run.names],
                               len(GROUP_COLOURS))
    if groups is not None:
        layout = layout.grouped(groups)
    tree_picture, extra = tree_svg(run, found, layout)
    if run.count <= RASTER_ABOVE:
        planar = planar_svg(run, found, layout, positions=found.planar_layout(
            planar_boxes(run.names)))
    else:
        # Its drawing without crossings takes minutes past so many series, and shows
        # no more than its list below.
        planar = (f'<p class="planar-left-out">Not drawn for more than {RASTER_ABOVE} '
                  'series: its links are listed below.</p>')
    return {
        "tree": tree_picture,
        "planar": planar,
        "groups": group_legend(run, layout),
        "tree_count": str(len(found.tree)),
        "extra_count": str(len(extra)),
        "plan_count": str(len(found.planar_graph)),
        "tree_table": link_table(run, found.tree, "The tree's links, in the order taken",
                                 "tree-links"),
        "pmfg_table": link_table(run, found.planar_graph,
                                 "The planar graph's links, in the order kept", "pmfg-links"),
    }
