#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Tests of price_correlation_plot: names and the run directory's name reach gnuplot as
data and come back out as they are, hostile ones running nothing; the command line and
its refusals; the title, the notes and the distance scale; the groups' strips and
legend beside the heatmaps; the tree picture and its
layout (deterministic, lengths that follow the distances, names that do not overlap,
the clustering's groups).

Run by ctest; by hand: /usr/bin/python3 -B tests/commands/plot_command_test.py
"""

import datetime
import math
import os
import re
import random
import shutil
import stat
import subprocess
import sys
import unittest

from trading_days import weekdays

sys.dont_write_bytecode = True
from fixtures import COMMANDS, matrix_texts, scratch, write_matrix

COMMAND = os.path.join(COMMANDS, "price_correlation_plot")
sys.path.insert(0, COMMANDS)
from price_correlation_tools.analysis import clustering, links, tree_layout  # noqa: E402
from price_correlation_tools.pictures import gnuplot, matrices_png, scales  # noqa: E402
from price_correlation_tools.pictures.names import label_box, picture_name  # noqa: E402
from price_correlation_tools.pictures.palettes import GROUP_COLOURS  # noqa: E402
from price_correlation_tools.run import files  # noqa: E402
from price_correlation_tools.run.groups import Groups  # noqa: E402

GNUPLOT = shutil.which("gnuplot")
NEATO = shutil.which("neato")
if GNUPLOT is None or NEATO is None:
    print("SKIPPED: the pictures need gnuplot and Graphviz's neato "
          "(Debian: apt-get install gnuplot-nox graphviz)")
    sys.exit(0)


def sector_matrices(generator, nan_series=None, infinite_pair=None):
    """Correlations and distances of 20 series in four sectors of five, as the tool
    writes their texts: within a sector 0.5 to 0.8, across 0.05 to 0.3. nan_series
    (0-based) gets nan throughout, as a price that never moves does; infinite_pair
    gets -inf and inf."""
    rho = [[1.0] * 20 for _ in range(20)]
    for i in range(20):
        for j in range(i + 1, 20):
            same = i // 5 == j // 5
            rho[i][j] = rho[j][i] = generator.uniform(0.5, 0.8) if same \
                else generator.uniform(0.05, 0.3)
    cross = [[f"{rho[i][j]:.6g}" for j in range(20)] for i in range(20)]
    distance = [["0" if i == j else f"{math.sqrt(2 * (1 - rho[i][j])):.6g}"
                 for j in range(20)] for i in range(20)]
    if nan_series is not None:
        for k in range(20):
            for matrix in (cross, distance):
                matrix[nan_series][k] = matrix[k][nan_series] = "nan"
    if infinite_pair is not None:
        a, b = infinite_pair
        cross[a][b] = cross[b][a] = "-inf"
        distance[a][b] = distance[b][a] = "inf"
    return cross, distance


def write_run(directory, seed=1, names=None, dates=None, **matrices):
    os.makedirs(directory, exist_ok=True)
    cross, distance = sector_matrices(random.Random(seed), **matrices)
    write_matrix(os.path.join(directory, "cross.txt"), cross)
    write_matrix(os.path.join(directory, "distance.txt"), distance)
    for name, lines in (("names.txt", names), ("dates.txt", dates)):
        if lines is not None:
            with open(os.path.join(directory, name), "w", encoding="utf-8") as file:
                file.writelines(line + "\n" for line in lines)
    return directory


def write_groups(path, names, group_names):
    """PATH, a file of groups putting series k of NAMES in GROUP_NAMES[k % their number]."""
    with open(path, "w", encoding="utf-8") as file:
        file.writelines(f"{name}\t{group_names[k % len(group_names)]}\n"
                        for k, name in enumerate(names))
    return path


def png_size(path):
    """The width and height a PNG's header gives, or None if it is no PNG."""
    with open(path, "rb") as file:
        header = file.read(24)
    if header[:8] != b"\x89PNG\r\n\x1a\n":
        return None
    return int.from_bytes(header[16:20], "big"), int.from_bytes(header[20:24], "big")


def hostile_names():
    """Names that run `touch $MARKER` if gnuplot or a shell took them for code, and
    names that a careless data file would cut or change; 20 in all."""
    names = ["`touch $MARKER`", "$(touch $MARKER)", '" . system("touch $MARKER") . "',
             "' . system('touch $MARKER') . '", '\\" . system("touch $MARKER") . \\"',
             "`", '"', "'", "\\", "\\0042 \\n \\t \\", '"Quoted"', 'Oil "2"', "it's",
             "<b>tag</b>", "# not a comment", "  two spaces first", "%s %d 100%",
             "{x}_^@&~", "NaN", "Énergie ✓ 株"]
    assert len(names) == 20 and len(set(names)) == 20
    return names


class Scratch(unittest.TestCase):
    def setUp(self):
        self.scratch = scratch(self)
        self.marker = os.path.join(self.scratch, "ran")

    def run_plot(self, *arguments, env=None, cwd=None):
        environment = dict(os.environ, MARKER=self.marker, **(env or {}))
        return subprocess.run([COMMAND, *arguments], capture_output=True, text=True,
                              env=environment, cwd=cwd or self.scratch, check=False)

    def expect_picture(self, done, path, size=None):
        # One line says where the picture went, as the command line named it.
        self.assertEqual((done.returncode, done.stderr), (0, ""))
        self.assertRegex(done.stdout, r"\Awritten: [^\n]*" + re.escape(os.path.basename(path))
                         + r"\n\Z")
        self.assertFalse(os.path.exists(self.marker), "a name ran as a command")
        drawn = png_size(path)
        self.assertIsNotNone(drawn, f"{path} is no PNG")
        if size is not None:
            self.assertEqual(drawn, size)


class NamesAreData(Scratch):
    def test_gnuplot_reads_every_text_back_as_it_was_written(self):
        # gnuplot itself reads the field back and writes what it read into a table.
        texts = hostile_names() + ["a\\0042b", "ends in a backslash\\", "x\"y\"z"]
        with open(os.path.join(self.scratch, "texts.tsv"), "w", encoding="utf-8") as file:
            file.writelines(f"{k}\t{gnuplot.gnuplot_text(text)}\n"
                            for k, text in enumerate(texts))
        script = ('set datafile separator "\\t"; set datafile commentschars ""; '
                  'set table "read.txt"; '
                  'plot "texts.tsv" using 1:(0):(stringcolumn(2)) with table')
        done = subprocess.run([GNUPLOT, "-d", "-e", script], cwd=self.scratch,
                              capture_output=True, text=True, check=False,
                              env=dict(os.environ, MARKER=self.marker))
        self.assertEqual((done.returncode, done.stderr), (0, ""))
        with open(os.path.join(self.scratch, "read.txt"), encoding="utf-8") as file:
            # Each field of a table line follows a tab and one space.
            read = [line.split("\t", 2)[2][1:] for line in file.read().splitlines() if line]
        self.assertEqual(read, texts)
        self.assertFalse(os.path.exists(self.marker))

    def capturing_gnuplot(self, capture):
        """A folder holding a gnuplot that keeps a copy of what it was given in CAPTURE,
        then draws."""
        fake = os.path.join(self.scratch, "bin")
        os.mkdir(fake)
        with open(os.path.join(fake, "gnuplot"), "w", encoding="utf-8") as file:
            file.write(f'#!/bin/sh\nmkdir -p "$CAPTURE/$$"\ncp ./* "$CAPTURE/$$/"\n'
                       f'printf "%s\\n" "$(pwd)" "$@" > "$CAPTURE/$$/argv"\n'
                       f'exec {GNUPLOT} "$@"\n')
        os.chmod(os.path.join(fake, "gnuplot"), 0o755)
        return fake

    def test_hostile_names_and_run_directory_run_nothing_and_reach_gnuplot_as_data_only(self):
        capture = os.path.join(self.scratch, "capture")
        fake = self.capturing_gnuplot(capture)
        names = hostile_names()
        run = write_run(os.path.join(self.scratch, 'run `touch $MARKER` $(touch $MARKER) '
                                     '" . system("touch $MARKER") . "'),
                        names=names, nan_series=2, infinite_pair=(7, 9), dates=weekdays(253, datetime.date(2024, 1, 1)))
        # Groups named as hostilely as the series, eight of them, as many as have colours.
        group_names = names[:8]
        groups = write_groups(os.path.join(run, "groups.txt"), names, group_names)
        cases = [
            {"why": "named", "options": ["--names", "names.txt"], "size": (1800, 1000)},
            {"why": "named and grouped", "options": ["--names", "names.txt", "--groups",
                                                     groups], "size": (1800, 1000)},
            {"why": "clustered and grouped", "options": ["--groups", groups, "--cluster"],
             "size": (1800, 1000)},
            {"why": "named and clustered", "options": ["--names", "names.txt", "--cluster"],
             "size": (1800, 1000)},
            {"why": "the tree", "options": ["--names", "names.txt", "--tree"], "size": None},
            {"why": "names.txt beside the matrices, without --names",
             "options": [], "size": (1800, 1000)},
        ]
        environment = {"PATH": fake + os.pathsep + os.environ["PATH"], "CAPTURE": capture}
        for case in cases:
            with self.subTest(case["why"]):
                shutil.rmtree(capture, ignore_errors=True)
                picture = os.path.join(self.scratch, "picture.png")
                done = self.run_plot(*case["options"], "--title", run, run, picture,
                                     env=environment, cwd=run)
                self.expect_picture(done, picture, case["size"])
                os.remove(picture)
                (drawn,) = os.listdir(capture)
                given = os.path.join(capture, drawn)
                with open(os.path.join(given, "argv"), encoding="utf-8") as file:
                    directory, *argv = file.read().splitlines()
                # Run in a private directory, on a script of the package's own.
                self.assertEqual(argv[:2], ["-d", "-c"])
                self.assertEqual(os.path.dirname(argv[2]), gnuplot.SCRIPTS)
                self.assertNotIn("touch", directory)
                # Numbers only in what gnuplot loads as commands.
                with open(os.path.join(given, "parameters.gp"), encoding="ascii") as file:
                    for line in file.read().splitlines():
                        self.assertRegex(line, r"^[a-z_]+ = -?[0-9.]+(e[-+][0-9]+)?$")
                # Every name in the data files, each exactly once where names are listed,
                # cut short and isolated from the text around it.
                labels = "nodes.tsv" if "--tree" in case["options"] else "labels.tsv"
                with open(os.path.join(given, labels), encoding="utf-8") as file:
                    fields = [line.split("\t")[-1] for line in file.read().splitlines()]
                self.assertEqual(sorted(fields), sorted(
                    gnuplot.gnuplot_text(picture_name(name)) for name in names))
                with open(os.path.join(given, "title.tsv"), encoding="utf-8") as file:
                    title, window = file.read().splitlines()
                # The field's closing quote follows what the picture says of the run.
                self.assertTrue(title.startswith(gnuplot.gnuplot_text(run)[:-1] + "   ("))
                self.assertEqual(window, gnuplot.gnuplot_text(
                    "prices of 2024-01-01 to 2024-12-18: 253 days, 252 daily log returns"))
                if "--groups" in case["options"]:
                    self.expect_groups(given, fields, names, group_names, groups)
        self.assertFalse(os.path.exists(self.marker))


    def expect_groups(self, given, labels, names, group_names, groups):
        """The strip in GIVEN, gnuplot's inputs, gives each row of LABELS the colour of
        its series' group (series k in group k % 8); the legend names each group once."""
        series_of = {gnuplot.gnuplot_text(picture_name(name)): k for k, name in enumerate(names)}
        with open(os.path.join(given, "strip.tsv"), encoding="utf-8") as file:
            colours = []
            for line in file.read().splitlines():
                first, last, colour = map(int, line.split("\t"))
                self.assertEqual(first, len(colours) + 1)
                colours += [colour] * (last - first + 1)
        self.assertEqual(colours, [GROUP_COLOURS[series_of[label] % 8] for label in labels])
        with open(os.path.join(given, "legend.tsv"), encoding="utf-8") as file:
            heading, *entries = [line.split("\t") for line in file.read().splitlines()]
        self.assertEqual(heading[3], gnuplot.gnuplot_text(
            f"Strips beside the names: the groups of {groups}"))
        self.assertEqual([(int(colour), text) for _, _, colour, text in entries], [
            (GROUP_COLOURS[group], gnuplot.gnuplot_text(
                f"{picture_name(name)}: {3 if group < 4 else 2} series"))
            for group, name in enumerate(group_names)])


class CommandLine(Scratch):
    def test_help_and_version(self):
        for option in ("--help", "-h"):
            done = self.run_plot(option)
            self.assertEqual((done.returncode, done.stderr), (0, ""))
            self.assertTrue(done.stdout.startswith("usage: price_correlation_plot "))
            for option in ("--names FILE", "--cluster", "--tree", "[RUN_DIRECTORY] [OUTPUT.png]",
                           "dates.txt"):
                self.assertIn(option, done.stdout)
        done = self.run_plot("--version")
        self.assertEqual((done.returncode, done.stdout, done.stderr),
                         (0, "price_correlation_plot 1.0.0\n", ""))

    def test_refusals_leave_no_picture(self):
        good = write_run(os.path.join(self.scratch, "good"))
        failed = write_run(os.path.join(self.scratch, "failed"))
        nan_row = "\t".join(["nan"] * 20) + "\t\n"
        for name in ("cross.txt", "distance.txt"):
            with open(os.path.join(failed, name), "w", encoding="utf-8") as file:
                file.write(nan_row * 20)
        asymmetric = write_run(os.path.join(self.scratch, "asymmetric"))
        cross, _ = sector_matrices(random.Random(1))
        cross[3][6] = "0.123"
        write_matrix(os.path.join(asymmetric, "cross.txt"), cross)
        dated = write_run(os.path.join(self.scratch, "dated"), dates=["2024-01-02"])
        with open(os.path.join(good, "groups.txt"), "w", encoding="utf-8") as file:
            file.write("Gold\tMetals\n")
        # A PATH with gnuplot alone, and one with nothing.
        only_gnuplot = os.path.join(self.scratch, "only-gnuplot")
        os.mkdir(only_gnuplot)
        os.symlink(GNUPLOT, os.path.join(only_gnuplot, "gnuplot"))
        nothing = os.path.join(self.scratch, "nothing")
        os.mkdir(nothing)
        # A gnuplot that draws with a warning.
        warning = os.path.join(self.scratch, "warning")
        os.mkdir(warning)
        with open(os.path.join(warning, "gnuplot"), "w") as file:
            file.write("#!/bin/sh\necho 'warning: a note' >&2\necho PNG > picture.png\n")
        os.chmod(os.path.join(warning, "gnuplot"), stat.S_IRWXU)
        taken = os.path.join(self.scratch, "taken", "picture.png")
        os.makedirs(taken)
        # Every cell off the diagonal -1e+308, which no correlation gives.
        far_out = {}
        for name in ("cross.txt", "distance.txt"):
            far_out[name] = write_run(os.path.join(self.scratch, f"far-out-{name}"))
            path = os.path.join(far_out[name], name)
            write_matrix(path, [[cell if i == j else "-1e+308" for j, cell in enumerate(row)]
                                for i, row in enumerate(matrix_texts(path))])
        endless = write_run(os.path.join(self.scratch, "endless"))
        os.symlink("/dev/zero", os.path.join(endless, "dates.txt"))
        cases = [
            {"why": "a picture that is not a PNG", "arguments": [good, "picture.jpg"],
             "status": 2, "says": "price_correlation_plot: the picture is a PNG: "
                                  "'picture.jpg' does not end in .png; name it NAME.png"},
            {"why": "the tree and the clustered heatmaps at once",
             "arguments": ["--tree", "--cluster", good], "status": 2,
             "says": "--tree draws the tree and --cluster orders the heatmaps"},
            {"why": "groups with the windows", "arguments": ["--windows", "--groups",
                                                             "groups.txt", good],
             "status": 2, "says": "--windows draws windows.tsv and --groups is for the "
                                  "matrices; give one of them"},
        ] + [
            {"why": f"groups of a series there is not, {' '.join(options) or 'heatmaps'}",
             "arguments": [*options, "--groups", os.path.join(good, "groups.txt"), good],
             "status": 1, "says": "groups.txt: line 1: 'Gold' is no series' name"}
            for options in ([], ["--cluster"], ["--tree"])
        ] + [
            {"why": "an option it does not know", "arguments": ["--colour", good],
             "status": 2, "says": "unrecognized arguments: --colour"},
            {"why": "a title of two lines", "arguments": ["--title", "Q1\nQ2", good],
             "status": 2, "says": "--title 'Q1\\nQ2' holds the control character U+000A"},
            {"why": "three paths", "arguments": [good, "a.png", "b.png"], "status": 2,
             "says": "unrecognized arguments: b.png"},
            {"why": "what a failed run leaves: nan everywhere",
             "arguments": [failed, "picture.png"], "status": 1,
             "says": f"price_correlation_plot: {failed}/cross.txt: every correlation off "
                     "the diagonal is nan; the run of price_correlation that wrote it "
                     "probably failed"},
            {"why": "a matrix the tool does not write: not symmetric",
             "arguments": [asymmetric, "picture.png"], "status": 1,
             "says": f"{asymmetric}/cross.txt: line 4, value 7 differs from line 7, value 4"},
            {"why": "no matrices at all", "arguments": [self.scratch, "picture.png"],
             "status": 1, "says": f"{self.scratch}/cross.txt: no such file: {self.scratch} "
                                  "holds no run of price_correlation yet; import prices into "
                                  "it with price_correlation_import, then run "
                                  "price_correlation in it"},
            {"why": "a dates.txt of one date", "arguments": [dated, "picture.png"],
             "status": 1, "says": f"{dated}/dates.txt: holds 1 line;"},
            {"why": "a names file that is a matrix: tabs, control characters, in its names",
             "arguments": ["--names", os.path.join(good, "cross.txt"), "--tree", good,
                           "picture.png"],
             "status": 1, "says": "line 1: the name "},
            {"why": "no gnuplot", "arguments": [good, "picture.png"], "env": {"PATH": nothing},
             "status": 1, "says": "gnuplot is not installed (Debian: apt-get install gnuplot-nox)"},
            {"why": "no neato for the tree", "arguments": ["--tree", good, "picture.png"],
             "env": {"PATH": only_gnuplot}, "status": 1,
             "says": "neato is not installed; the tree's layout needs it "
                     "(Debian: apt-get install graphviz)"},
            {"why": "gnuplot's warning, and a picture that is a directory",
             "arguments": [good, taken], "env": {"PATH": warning}, "status": 1,
             "says": f"{taken}: is a directory; it cannot be replaced by a file"},
            {"why": "a dates.txt that never ends", "arguments": [endless, "picture.png"],
             "status": 1, "says": f"{endless}/dates.txt: is larger than a run's file can be"},
            {"why": "a names file that never ends",
             "arguments": ["--names", "/dev/zero", good, "picture.png"],
             "status": 1, "says": "/dev/zero: is larger than a run's file can be"},
        ] + [
            {"why": f"{name} -1e+308 off the diagonal, {' '.join(options) or 'heatmaps'}",
             "arguments": [*options, far_out[name], "picture.png"], "status": 1,
             "says": f"{far_out[name]}/{name}: line 1, value 2: '-1e+308' is no {what}"}
            for name, what in (("cross.txt", "correlation"),
                               ("distance.txt", "distance of a correlation"))
            for options in ([], ["--cluster"], ["--tree"])
        ] + [
            {"why": "a folder that is not there",
             "arguments": [good, os.path.join(self.scratch, "none", "picture.png")],
             "status": 1, "says": f"{self.scratch}/none: no such directory"},
        ]
        for case in cases:
            with self.subTest(case["why"]):
                done = self.run_plot(*case["arguments"], env=case.get("env"))
                self.assertEqual(done.returncode, case["status"], done.stderr)
                # One line says what is wrong; a wrong command line gets the usage first.
                lines = done.stderr.splitlines()
                self.assertIn(case["says"], lines[-1])
                self.assertTrue(lines[-1].startswith("price_correlation_plot: "))
                if case["status"] == 1:
                    self.assertEqual(len(lines), 1, done.stderr)
                else:
                    self.assertTrue(lines[0].startswith("usage: "))
                self.assertNotIn("Traceback", done.stderr)
                self.assertEqual(done.stdout, "")
                for directory in (self.scratch, good):
                    self.assertFalse([name for name in os.listdir(directory)
                                      if name.endswith((".png", ".jpg"))])

    def test_a_picture_that_cannot_be_written_leaves_the_earlier_one(self):
        run = write_run(os.path.join(self.scratch, "run"))
        earlier = os.path.join(run, "matrices.png")
        with open(earlier, "wb") as file:
            file.write(b"earlier")
        os.chmod(run, stat.S_IRUSR | stat.S_IXUSR)
        try:
            if os.access(run, os.W_OK):
                self.skipTest("a read-only folder is writable all the same (root)")
            done = self.run_plot(run)
        finally:
            os.chmod(run, stat.S_IRWXU)
        self.assertEqual(done.returncode, 1)
        self.assertIn(f"{run}/matrices.png: cannot be written", done.stderr)
        with open(earlier, "rb") as file:
            self.assertEqual(file.read(), b"earlier")

    def test_default_outputs_in_the_run_directory_and_the_same_bytes_each_time(self):
        run = write_run(os.path.join(self.scratch, "run"), nan_series=2, infinite_pair=(7, 9))
        for options, name in (([], "matrices.png"), (["--tree"], "tree.png")):
            with self.subTest(name):
                self.expect_picture(self.run_plot(*options, "run"),
                                    os.path.join(run, name))
                with open(os.path.join(run, name), "rb") as file:
                    first = file.read()
                self.expect_picture(self.run_plot(*options, "run"), os.path.join(run, name))
                with open(os.path.join(run, name), "rb") as file:
                    self.assertEqual(file.read(), first, "drawn again, it differs")
        # In place: the run directory is ".".
        self.expect_picture(self.run_plot("--cluster", cwd=run), os.path.join(run, "matrices.png"))


class Pictures(unittest.TestCase):
    def setUp(self):
        self.scratch = scratch(self)

    def test_title_is_the_one_given_else_the_window_else_the_run_directory_by_name(self):
        dates = ["2024-01-02", "2024-01-03", "2024-06-28"]
        run = files.Run(".", None, None, None, None, None)
        here = os.path.basename(os.getcwd())
        self.assertEqual(gnuplot.picture_title(None, run), f"Price correlations: {here}")
        self.assertEqual(gnuplot.title_lines("My run", run, "x"), ["My run   (x)"])
        run = files.Run("../runs/2024 Q1", None, None, None, None, dates)
        self.assertEqual(gnuplot.picture_title(None, run), "2024-01-02 to 2024-06-28")
        self.assertEqual(gnuplot.title_lines("2024-01-02 to 2024-06-28", run, "x"), [
            "2024-01-02 to 2024-06-28   (x)", "prices of 3 days, 2 daily log returns"])
        self.assertEqual(gnuplot.title_lines("Q1\tnew", run, "x"), [
            "Q1\\tnew   (x)",
            "prices of 2024-01-02 to 2024-06-28: 3 days, 2 daily log returns"])

    def test_notes_for_cells_that_are_not_finite_only_where_there_are_some(self):
        for matrices, other in (({}, False), ({"nan_series": 2}, True),
                                ({"infinite_pair": (7, 9)}, True)):
            with self.subTest(matrices=matrices):
                run = files.read_run(write_run(os.path.join(self.scratch, "run"),
                                               **matrices), 20, 253)
                _, numbers = matrices_png.matrix_files(run, "t", list(range(1, 21)), None)
                self.assertEqual((numbers["cross_other"], numbers["distance_other"]),
                                 (other, other))

    def test_names_reach_gnuplot_isolated_and_long_ones_cut_to_24_characters(self):
        names = ["\u202eReversed", "A long name " + "x" * 291] + \
            [f"Series {number}" for number in range(3, 21)]
        run = files.read_run(write_run(os.path.join(self.scratch, "run"), names=names),
                             20, 253)
        inputs, _ = matrices_png.matrix_files(run, "t", list(range(1, 21)), None)
        labels = [line.split("\t")[1] for line in inputs["labels.tsv"]]
        self.assertEqual(labels[:3], ['"\u2068\u202eReversed\u2069"',
                                      '"\u2068A long name xxxxxxxxxxx…\u2069"',
                                      '"\u2068Series 3\u2069"'])
        self.assertEqual(len(labels[1]), 2 + 2 + 24)

    def test_group_legend_wraps_to_the_picture_and_groups_past_the_palette_share_grey(self):
        cases = [
            {"why": "four groups, one row", "groups": [k // 5 for k in range(20)],
             "width": 1800, "rows": 1, "last": "D: 5 series"},
            {"why": "ten groups: the last two as one grey entry", "groups": [k % 10 for k in range(20)],
             "width": 1800, "rows": 2, "last": "groups 9 to 10: 4 series"},
            {"why": "a narrow picture: more rows", "groups": [k // 5 for k in range(20)],
             "width": 500, "rows": 3, "last": "D: 5 series"},
        ]
        for case in cases:
            with self.subTest(case["why"]):
                count = max(case["groups"]) + 1
                names = [chr(ord("A") + group) for group in range(count)]
                lines, rows = matrices_png.group_legend(
                    Groups(case["groups"], names, "g.txt"), case["width"])
                fields = [line.split("\t") for line in lines]
                self.assertEqual(rows, case["rows"])
                self.assertEqual([int(row) for _, row, _, _ in fields],
                                 sorted(int(row) for _, row, _, _ in fields))
                self.assertEqual(int(fields[-1][1]), rows - 1)
                texts = [text for _, _, _, text in fields]
                self.assertEqual(texts[0], '"Strips beside the names: the groups of g.txt"')
                self.assertEqual(texts[-1], gnuplot.gnuplot_text(
                    case["last"] if case["last"].startswith("groups")
                    else picture_name(case["last"][0]) + case["last"][1:]))
                # Each group shown once: by name up to the palette's size, then together.
                self.assertEqual(len(texts), 1 + min(count, len(GROUP_COLOURS))
                                 + (count > len(GROUP_COLOURS)))
                # Entries of a row stand left to right inside the picture.
                for row in range(rows):
                    xs = [float(x) for x, r, _, _ in fields if int(r) == row]
                    self.assertEqual(xs, sorted(xs))
                    self.assertGreaterEqual(xs[0], 0)

    def test_distance_colours_span_the_finite_distances_rounded_outward(self):
        cases = [
            {"why": "the example's band", "least": 0.614950, "greatest": 1.33255,
             "scale": (0.6, 1.35, 0.1)},
            {"why": "ends already on a step stay", "least": 0.65, "greatest": 1.0,
             "scale": (0.65, 1.0, 0.05)},
            {"why": "one distance everywhere still spans a step", "least": 0.7,
             "greatest": 0.7, "scale": (0.7, 0.75, 0.05)},
            {"why": "identical series (0) to opposite ones (2)", "least": 0.0,
             "greatest": 2.0, "scale": (0.0, 2.0, 0.25)},
        ]
        for case in cases:
            with self.subTest(case["why"]):
                texts = [["0" if i == j else repr(case["least"] if (i, j) in ((0, 1), (1, 0))
                                                  else case["greatest"])
                          for j in range(20)] for i in range(20)]
                matrix = files.Matrix("distance.txt", texts,
                                      [[float(text) for text in row] for row in texts])
                least, greatest, low, high, tick = scales.distance_range(matrix)
                self.assertEqual((least, greatest), (case["least"], case["greatest"]))
                self.assertEqual((low, high, tick), case["scale"])

    def test_dendrogram_branches_rise_from_their_groups_and_joins_not_finite_stand_above(self):
        joins = [(1, 2, 0.5, 2), ("1", 3, math.inf, 3)]
        segments, top, height = matrices_png.dendrogram_segments([1, 2, 3], joins)
        # The finite part ends at the next quarter above 0.5; the one join that is not
        # finite stands a tenth of that higher, the drawing's top another tenth above.
        self.assertEqual((top, height), (0.5, 0.5 + 2 * 0.05))
        self.assertEqual(segments, [
            (1.0, 0.0, 1.0, 0.5, True), (1.0, 0.5, 2.0, 0.5, True), (2.0, 0.5, 2.0, 0.0, True),
            (1.5, 0.5, 1.5, 0.55, False), (1.5, 0.55, 3.0, 0.55, False),
            (3.0, 0.55, 3.0, 0.0, False)])


def ranks(values):
    order = sorted(range(len(values)), key=values.__getitem__)
    result = [0] * len(values)
    for rank, index in enumerate(order):
        result[index] = rank
    return result


def spearman(a, b):
    ra, rb = ranks(a), ranks(b)
    n = len(a)
    return 1 - 6 * sum((x - y) ** 2 for x, y in zip(ra, rb)) / (n * (n * n - 1))


def groups_of(distances):
    """The tree picture's groups of the clustering of DISTANCES, and their rule."""
    return tree_layout.cluster_groups(clustering.cluster(distances)[1], len(GROUP_COLOURS))


class TreeLayout(unittest.TestCase):
    def layout(self, seed=3, names=None, **matrices):
        _, texts = sector_matrices(random.Random(seed), **matrices)
        distances = [[float(text) for text in row] for row in texts]
        tree = links.minimum_spanning_tree(distances)
        names = names or [f"Series {k}" for k in range(1, 21)]
        boxes = [label_box(name) for name in names]
        return distances, tree, tree_layout.layout_tree(distances, tree, boxes,
                                                        groups_of(distances))

    def test_the_same_layout_every_time(self):
        first = self.layout()[2]
        second = self.layout()[2]
        self.assertEqual((first.positions, first.groups, first.width, first.height),
                         (second.positions, second.groups, second.width, second.height))

    def test_links_grow_with_distance_and_names_do_not_overlap(self):
        long_names = [f"{'Very long company name ' * (k % 3)}Series {k}" for k in range(1, 21)]
        cases = [
            {"why": "short names", "names": None},
            {"why": "names of up to 54 characters", "names": long_names},
            {"why": "a series of nan and an infinite pair", "names": None,
             "matrices": {"nan_series": 4, "infinite_pair": (7, 9)}},
        ]
        for seed in (3, 4):
            for case in cases:
                with self.subTest(case["why"], seed=seed):
                    distances, tree, layout = self.layout(seed, case["names"],
                                                          **case.get("matrices", {}))
                    self.assertEqual(len(layout.positions), 20)
                    lengths, values = [], []
                    for a, b in tree:
                        if math.isfinite(distances[a][b]):
                            (x1, y1), (x2, y2) = layout.positions[a], layout.positions[b]
                            lengths.append(math.hypot(x2 - x1, y2 - y1))
                            values.append(distances[a][b])
                    # Within a sector the distances differ little and the boxes push the
                    # layout about; across the tree the order of the lengths holds.
                    self.assertGreater(spearman(values, lengths), 0.6)
                    for i in range(20):
                        for j in range(i + 1, 20):
                            (x1, y1), (x2, y2) = layout.positions[i], layout.positions[j]
                            (w1, h1), (w2, h2) = layout.boxes[i], layout.boxes[j]
                            self.assertTrue(abs(x1 - x2) >= (w1 + w2) / 2 or
                                            abs(y1 - y2) >= (h1 + h2) / 2,
                                            f"series {i + 1} and {j + 1} overlap")
                    for x, y in layout.positions:
                        self.assertTrue(0 <= x <= layout.width and 0 <= y <= layout.height)

    def test_groups_are_the_clustering_cut_where_its_heights_rise_most(self):
        sectors = [k // 5 for k in range(20)]
        equal = [[0.0 if i == j else 1.0 for j in range(20)] for i in range(20)]
        cases = [
            {"why": "four sectors", "matrices": {}, "groups": sectors,
             "rule": "the 4 groups of the average-linkage clustering, cut where its join "
                     "heights rise most"},
            {"why": "a series of nan stands alone, the sectors stay",
             "matrices": {"nan_series": 4},
             "groups": [0, 0, 0, 0, 1] + [k // 5 + 1 for k in range(5, 20)],
             "rule": "the 5 groups"},
        ]
        for case in cases:
            with self.subTest(case["why"]):
                _, texts = sector_matrices(random.Random(3), **case["matrices"])
                groups, rule = groups_of([[float(text) for text in row] for row in texts])
                self.assertEqual(groups, case["groups"])
                self.assertIn(case["rule"], rule)
        groups, rule = groups_of(equal)
        self.assertEqual(groups, [0] * 20)
        self.assertIn("no join height stands out", rule)
        # One finite pair: nothing to cut, each series joined only through nan apart.
        one_pair = [[math.nan] * 20 for _ in range(20)]
        one_pair[0][1] = one_pair[1][0] = 0.5
        groups, rule = groups_of(one_pair)
        self.assertEqual(groups, [0, 0] + list(range(1, 19)))
        self.assertIn("the 19 groups", rule)
        self.assertIn("too few of its joins are finite", rule)

    def test_neato_is_given_node_numbers_and_sizes_only(self):
        names = hostile_names()
        boxes = [label_box(name) for name in names]
        dot = tree_layout.tree_dot([1.0] * 19, [(k, k + 1) for k in range(19)], boxes)
        for line in dot.splitlines()[3:-1]:
            self.assertRegex(line, r'^  n[0-9]+ (\[width=[0-9.]+, height=[0-9.]+\]|'
                                   r'-- n[0-9]+ \[len=[0-9.]+\]);$')


if __name__ == "__main__":
    unittest.main()
