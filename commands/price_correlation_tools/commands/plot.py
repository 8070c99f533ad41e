# SPDX-License-Identifier: MIT
"""price_correlation_plot: a run's two matrices as heatmaps in one PNG, its minimum
spanning tree, or its rolling windows' measures through time, drawn by gnuplot from the
inputs pictures/ prepares."""

import os

from .. import cli
from ..analysis.structure import Structure
from ..pictures.gnuplot import draw, picture_title
from ..pictures.matrices_png import matrix_files
from ..pictures.palettes import GROUP_COLOURS
from ..pictures.tree_names import tree_labels
from ..pictures.tree_png import tree_files
from ..pictures.windows_png import windows_files
from ..run.files import read_run
from ..run.groups import read_groups
from ..run.output import write_together
from ..run.windows import read_windows

PROGRAM = "price_correlation_plot"
DESCRIPTION = """\
Draws cross.txt and distance.txt of RUN_DIRECTORY (default: the current directory), as
price_correlation wrote them, as two heatmaps in OUTPUT.png (default:
RUN_DIRECTORY/matrices.png); with --tree, the minimum spanning tree of the distances
(default: RUN_DIRECTORY/tree.png); with --windows, the measures of
RUN_DIRECTORY/windows.tsv, as price_correlation_windows wrote them, against the
windows' last dates (default: RUN_DIRECTORY/windows.png). The title is --title, else
the window's first and last dates from RUN_DIRECTORY/dates.txt, else
'Price correlations: ' and the run directory's name. The names come from --names, else
from RUN_DIRECTORY/names.txt, else the series numbers 1 to N, N being cross.txt's
number of lines. Exit status: 0 drawn, 1 a file it cannot use or a picture it cannot draw or
write, 2 a wrong command line. Needs gnuplot (Debian: gnuplot-nox) and, for --tree,
Graphviz's neato (Debian: graphviz)."""


class Plot(cli.Command):
    PROGRAM = PROGRAM
    DESCRIPTION = DESCRIPTION

    def add_arguments(self, parser):
        parser.add_argument("--names", metavar="FILE",
                            help="the names of the series, one a line, series 1 first, on the axes "
                                 "or the nodes instead of the numbers")
        parser.add_argument("--title", metavar="TEXT",
                            help="the picture's title (default: the window's dates from "
                                 "dates.txt, else 'Price correlations: ' and the run "
                                 "directory's name)")
        parser.add_argument("--cluster", action="store_true",
                            help="rows and columns in the order of an average-linkage "
                                 "clustering of the distances, its tree beside them")
        parser.add_argument("--tree", action="store_true",
                            help="draw the minimum spanning tree of the distances instead")
        parser.add_argument("--groups", metavar="FILE",
                            help="the series' groups, a name, a tab and a group a line: a "
                                 "strip of their colours beside the heatmaps' names, or the "
                                 "tree's nodes in them (default there: the clustering's)")
        parser.add_argument("--windows", action="store_true",
                            help="draw windows.tsv instead: the mean correlation, the "
                                 "market mode, the normalised tree length and the "
                                 "survival of each window against its last date")
        parser.add_argument("run_directory", nargs="?", default=".", metavar="RUN_DIRECTORY",
                            help="where cross.txt and distance.txt are (default: .)")
        parser.add_argument("output", nargs="?", metavar="OUTPUT.png",
                            help="the picture (default: RUN_DIRECTORY/matrices.png, or "
                                 "RUN_DIRECTORY/tree.png with --tree)")

    def check(self, parser, options):
        cli.check_title(parser, options.title)
        if options.tree and options.cluster:
            parser.error("--tree draws the tree and --cluster orders the heatmaps; "
                         "give one of them")
        for given, option in ((options.tree, "--tree"), (options.cluster, "--cluster"),
                              (options.names is not None, "--names"),
                              (options.groups is not None, "--groups")):
            if options.windows and given:
                parser.error(f"--windows draws windows.tsv and {option} is for the "
                             "matrices; give one of them")
        if options.output is not None and not options.output.lower().endswith(".png"):
            parser.error(f"the picture is a PNG: {cli.quoted(options.output)} does not end "
                         "in .png; name it NAME.png")
        if options.output is None:
            options.output = os.path.join(
                options.run_directory, "windows.png" if options.windows
                else "tree.png" if options.tree else "matrices.png")
        return options

    def run(self, options):
        if options.windows:
            windows = read_windows(options.run_directory)
            title = options.title if options.title is not None else \
                f"{windows[0].last_date} to {windows[-1].last_date}"
            self.finish(options, *draw("windows.gp", *windows_files(windows, title)))
            return
        run = read_run(options.run_directory, names_path=options.names)
        title = picture_title(options.title, run)
        found = Structure(run)
        groups = read_groups(options.groups, run.names) if options.groups else None
        if options.tree:
            labels, boxes, rule = tree_labels(run.names, found.degrees())
            layout = found.tree_layout(boxes, len(GROUP_COLOURS))
            if groups is not None:
                layout = layout.grouped(groups)
            picture, said = draw("tree.gp", *tree_files(run, title, layout, found.tree,
                                                        labels, rule))
        else:
            if options.cluster:
                order, joins = [series + 1 for series in found.order], found.joins
            else:
                order, joins = list(range(1, run.count + 1)), None
            picture, said = draw("matrices.gp", *matrix_files(run, title, order, joins,
                                                                groups))
        self.finish(options, picture, said)

    def finish(self, options, picture, said):
        """Writes PICTURE where OPTIONS say, then passes gnuplot's warnings on."""
        directory, name = os.path.split(options.output)
        write_together(directory or ".", {name: picture},
                       announce=lambda: cli.say(f"written: {options.output}"))
        # Said once the picture is in place: a run that fails says its refusal alone.
        for line in said:
            self.warn(f"gnuplot: {line}")


COMMAND = Plot()


def main(arguments):
    """Runs the command on ARGUMENTS (without the program's name); its exit status."""
    return COMMAND.main(arguments)
