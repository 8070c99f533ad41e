# SPDX-License-Identifier: MIT
"""price_correlation_report: one self-contained HTML page of a run, the matrices as
heatmaps in clustered order with their dendrogram, the tree, the spectrum, every pair in
a table and the run's files to download; it works offline, without scripts, and prints.
The page is report/'s, its pictures are pictures/'s."""

import os

from .. import VERSION, cli
from ..analysis.structure import find_structure
from ..report.page import build_page
from ..run.files import read_run
from ..run.groups import read_groups
from ..run.output import write_together

PROGRAM = "price_correlation_report"
DESCRIPTION = """\
Reads cross.txt and distance.txt of RUN_DIRECTORY (default: the current directory), as
price_correlation wrote them, finds the structure price_correlation_analyze finds (the
tree, the planar graph, the spectrum, the clustered order), and writes one HTML file,
OUTPUT.html (default: RUN_DIRECTORY/report.html), that a browser opens offline: the
heatmaps with their dendrogram, the tree, the spectrum, the pairs in a table, and the
run's files to download. It writes no other file. The number of series N is
cross.txt's lines, 2 or more; past 100 series each heatmap is one image, and past 200
pairs the table shows the 100 strongest and the 100 weakest (the CSV holds them all).
The names come from --names, else from RUN_DIRECTORY/names.txt, else the series
numbers 1 to N; the window's dates from RUN_DIRECTORY/dates.txt where there is one.
Where RUN_DIRECTORY holds windows.tsv, as price_correlation_windows --step wrote it,
a section through time draws its windows against their last dates.
Exit status: 0 done, 1 a file it cannot use or write, 2 a wrong command line."""


class Report(cli.Command):
    PROGRAM = PROGRAM
    DESCRIPTION = DESCRIPTION

    def add_arguments(self, parser):
        parser.add_argument("--names", metavar="FILE",
                            help="the names of the series, one a line, as many as cross.txt has lines")
        parser.add_argument("--groups", metavar="FILE",
                            help="the series' groups, a name, a tab and a group a line, "
                                 "for the colours (default: the clustering's)")
        parser.add_argument("--title", metavar="TEXT",
                            help="the page's title (default: 'Price correlations: ' and "
                                 "the run directory's name)")
        parser.add_argument("run_directory", nargs="?", default=".",
                            metavar="RUN_DIRECTORY",
                            help="where cross.txt and distance.txt are (default: .)")
        parser.add_argument("output", nargs="?", metavar="OUTPUT.html",
                            help="the page to write (default: RUN_DIRECTORY/report.html)")

    def check(self, parser, options):
        """A --title that is not one line of visible text is a wrong command line."""
        cli.check_title(parser, options.title)
        return options

    def run(self, options):
        output = options.output or os.path.join(options.run_directory, "report.html")
        run = read_run(options.run_directory, names_path=options.names)
        found = find_structure(run)
        groups = read_groups(options.groups, run.names) if options.groups else None
        directory_name = os.path.basename(os.path.abspath(options.run_directory))
        title = options.title if options.title is not None else \
            f"Price correlations: {directory_name}"
        page = build_page(title, f"{PROGRAM} {VERSION}", run, found, groups)
        directory, name = os.path.split(output)
        if name == "":
            raise cli.Refusal(f"{output}: names a directory; give the page a file name")
        write_together(directory or ".", {name: page},
                       announce=lambda: cli.say(f"written: {cli.printable(output)}"))


COMMAND = Report()


def main(arguments):
    """Runs price_correlation_report with ARGUMENTS; returns its exit status."""
    return COMMAND.main(arguments)
