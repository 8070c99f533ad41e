# SPDX-License-Identifier: MIT
"""The run's files to download from the page: those of the run directory and the five
of its structure, each in a data: URL."""

import base64
import os

from ..analysis.files import structure_files
from ..pictures.svg import escape
from ..run.files import read_run_file


# A file larger than this is named but not embedded: the matrices of hundreds of series
# would make the page tens of megabytes.
MOST_EMBEDDED = 512 * 1024


def download_list(files):
    """Links that save each (file name, bytes, what it holds) from a data: URL; a file
    over MOST_EMBEDDED bytes named, with where it is, instead."""
    items = []
    for name, data, what in files:
        if len(data) > MOST_EMBEDDED:
            where = ("price_correlation_analyze writes it" if name == "ultrametric.txt"
                     else "it is in the run directory")
            items.append(f'<li>{escape(name)} ({len(data):,} bytes): {escape(what)}; '
                         f'too large to embed in the page: {where}</li>')
            continue
        encoded = base64.b64encode(data).decode("ascii")
        items.append(f'<li><a download="{escape(name)}" href="data:text/plain;charset=utf-8;'
                     f'base64,{encoded}">{escape(name)}</a> ({len(data):,} bytes): '
                     f'{escape(what)}</li>')
    return f'<ul class="downloads">{"".join(items)}</ul>'


def run_downloads(run, found):
    """The list of the run's files to download: those the run directory has, and
    the five structure files."""
    directory = run.directory
    files = []
    prices = os.path.join(directory, "pricesperday.txt")
    if os.path.lexists(prices):
        files.append(("pricesperday.txt", read_run_file(prices, "prices"),
                      "the prices, one day a line"))
    if run.names_path is not None:
        files.append(("names.txt", read_run_file(run.names_path, "names"),
                      "the series' names, one a line"))
    if run.dates is not None:
        files.append(("dates.txt",
                      read_run_file(os.path.join(directory, "dates.txt"), "dates"),
                      "the window's dates, one a line"))
    files.append(("cross.txt", read_run_file(run.cross.path, "matrix"),
                  "the correlations ρ"))
    files.append(("distance.txt", read_run_file(run.distance.path, "matrix"),
                  "the distances d = √(2(1 − ρ))"))
    what = {"tree.txt": "the minimum spanning tree's links",
            "ultrametric.txt": "its subdominant ultrametric",
            "pmfg.txt": "the planar maximally filtered graph's links",
            "spectrum.txt": "the eigenvalues against the noise band",
            "order.txt": "the clustered order"}
    for name, text in structure_files(found).items():
        files.append((name, text.encode("utf-8"), what[name]))
    return download_list(files)
