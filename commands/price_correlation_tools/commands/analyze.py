# SPDX-License-Identifier: MIT
"""price_correlation_analyze: the market's structure in a run's matrices, written as
five files beside them (tree.txt, ultrametric.txt, pmfg.txt, spectrum.txt, order.txt),
with a short summary for people on standard output."""

import math
import os

from .. import cli
from ..analysis.files import structure_files
from ..analysis.structure import find_structure
from ..run.files import read_run
from ..run.output import write_together

PROGRAM = "price_correlation_analyze"
DESCRIPTION = """\
Reads cross.txt and distance.txt of RUN_DIRECTORY (default: the current directory), as
price_correlation wrote them, and writes there, all together or none:
  tree.txt         the minimum spanning tree of the distances, its N - 1 links
  ultrametric.txt  its subdominant ultrametric (the heights of single linkage)
  pmfg.txt         the planar maximally filtered graph, its 3 (N - 2) links (1 for
                   2 series)
  spectrum.txt     the eigenvalues of the correlations against the noise band of N
                   series of T returns (T: one fewer than RUN_DIRECTORY/dates.txt's
                   dates, else 252)
  order.txt        the average-linkage order of the series, as the pictures draw it
N, the number of series, is cross.txt's number of lines. The names come from --names,
else from RUN_DIRECTORY/names.txt, else the series numbers 1 to N. Exit status: 0 done, 1 a file it cannot use or write, 2 a wrong
command line."""


def percent(value):
    return f"{100 * value:.1f}%" if math.isfinite(value) else "not finite"


def summary(found):
    """A few lines for people: the mean correlation, the market mode, the tree."""
    run = found.run
    mean, not_finite = found.mean_correlation()
    pairs = len(run.names) * (len(run.names) - 1) // 2
    lines = []
    if not_finite:
        lines.append(f"mean correlation: {mean:.4f} over the {pairs - not_finite} pairs "
                     f"with a finite one ({not_finite} are not finite)")
    else:
        lines.append(f"mean correlation: {mean:.4f} over the {pairs} pairs")
    spectrum = found.spectrum
    lower, upper = spectrum.band
    if spectrum.eigenvalues:
        above = spectrum.places().count("above")
        lines.append(f"market mode: eigenvalue {spectrum.eigenvalues[0]:.4g}, "
                     f"{percent(spectrum.shares()[0])} of the {len(spectrum.used)} series' "
                     f"variance; {above} of {len(spectrum.eigenvalues)} eigenvalues lie above "
                     f"the noise band {lower:.3f} to {upper:.3f}")
    else:
        lines.append("market mode: none; fewer than 2 series have finite correlations")
    length, not_finite = found.tree_length()
    extra = f" ({not_finite} of its links are not finite and left out)" if not_finite else ""
    central = found.central_series()
    degree = found.degrees()[central]
    name = f" ({cli.printable(run.names[central])})" if run.named else ""
    lines.append(f"tree: normalised length {length:.4f}, the mean distance of its "
                 f"{len(found.tree)} links{extra}; most central series {central + 1}{name}, "
                 f"with {degree} links")
    return lines


# The most series the note on the spectrum names; it counts the rest.
NAMED_SERIES = 10


def left_out_note(found):
    """The one note naming the series the spectrum leaves out, and saying when there
    is no spectrum at all; None when it leaves none out."""
    run = found.run
    left_out = found.spectrum.left_out
    if not left_out:
        return None
    shown = [f"{series + 1}" + (f" ({cli.printable(run.names[series])})" if run.named else "")
             for series in left_out[:NAMED_SERIES]]
    more = f", and {len(left_out) - NAMED_SERIES} more" if len(left_out) > NAMED_SERIES \
        else ""
    note = (f"{len(left_out)} series left out of the spectrum, their correlations not all "
            f"finite: {', '.join(shown)}{more}")
    if not found.spectrum.eigenvalues:
        note += "; spectrum.txt holds no eigenvalue, fewer than 2 series being left"
    return note


class Analyze(cli.Command):
    PROGRAM = PROGRAM
    DESCRIPTION = DESCRIPTION

    def add_arguments(self, parser):
        parser.add_argument("--names", metavar="FILE",
                            help="the names of the series, one a line, series 1 first")
        parser.add_argument("run_directory", nargs="?", default=".",
                            metavar="RUN_DIRECTORY",
                            help="where cross.txt and distance.txt are (default: .)")

    def run(self, options):
        run = read_run(options.run_directory, names_path=options.names)
        found = find_structure(run)
        files = structure_files(found)
        written = ", ".join(cli.printable(os.path.join(options.run_directory, name))
                            for name in files)
        write_together(options.run_directory, files,
                       announce=lambda: cli.say("\n".join(summary(found)
                                                          + [f"written: {written}"])))
        # Said once the files are in place: a run that fails says its refusal alone.
        note = left_out_note(found)
        if note is not None:
            self.warn(note)

COMMAND = Analyze()


def main(arguments):
    """Runs the command on ARGUMENTS (without the program's name); its exit status."""
    return COMMAND.main(arguments)
