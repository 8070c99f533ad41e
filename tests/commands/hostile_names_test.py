#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Series names, group names and titles are data, never code: CSV headers holding
shell, gnuplot and HTML text go through every command and mode (the import and the
history's import, the tool and the windows engine, the analysis, every picture, the
clustering's listing and the report, with and without a file of groups and windows.tsv),
and no command runs (no marker file appears, nor any file but the outputs), every name
comes out as it was written, gnuplot reads user text only from data files, neato reads
none, the page's elements are those of a page of plain names, and the messages show
control characters as escapes. Names no file can hold (a tab, a line end) are refused.

Each run is a table of steps, a step a command, what it writes and what is checked:
a new mode is a new row.

Run by ctest, which names the built tool in PRICE_CORRELATION_TOOL (the windows engine
is beside it); by hand:
PRICE_CORRELATION_TOOL=build/dev/price_correlation /usr/bin/python3 -B \
    tests/commands/hostile_names_test.py
"""

import csv
import datetime
import html.parser
import importlib.util
import json
import math
import os
import random
import re
import shutil
import subprocess
import tempfile
import unittest

from fixtures import COMMANDS, example_run, hostile_csv, hostile_names
from trading_days import weekdays

from price_correlation_tools.pictures.gnuplot import SCRIPTS
from price_correlation_tools.pictures.names import picture_name
from price_correlation_tools.pictures.palettes import gnuplot_palettes

GNUPLOT = shutil.which("gnuplot")
NEATO = shutil.which("neato")
ANALYSIS = all(importlib.util.find_spec(module) for module in ("numpy", "networkx"))
TOOL = os.environ.get("PRICE_CORRELATION_TOOL")
ENGINE = os.path.join(os.path.dirname(os.path.abspath(TOOL)), "price_correlation_windows") \
    if TOOL else None
# The windows of the history run: 20 returns each, one ending every PERIOD dates, each
# inside one period of a market led by one series.
PERIOD = 30
WINDOW = ["--window", "20"]

# What a step needs beyond the commands: (what, whether it is there).
NEEDS = {"tool": ("the built tool (PRICE_CORRELATION_TOOL)", TOOL is not None),
         "engine": ("the built windows engine", ENGINE is not None and os.access(ENGINE, os.X_OK)),
         "gnuplot": ("gnuplot", GNUPLOT is not None), "neato": ("neato", NEATO is not None),
         "analysis": ("numpy and networkx", ANALYSIS)}


def extra_names(marker):
    """Five names beside the fixtures' fifteen hostile ones: a tag with a backquote, a
    bidi override, a name of quotes, a gnuplot macro, and a name longer than a line."""
    return [f"<b>bold</b> `touch {marker}`",
            f"\u202eevil\u202c $(touch {marker})",
            "\"'\"\"'' \"quoted\" '' \"\"\" '",
            f"@title @{{x}} `touch {marker}` @ARG1",
            "Overlong " + "x" * 5000 + f" `touch {marker}`"]


def window_names(marker):
    """The twenty series of the window run."""
    return hostile_names(marker)[:15] + extra_names(marker)


def history_names(marker):
    """The history run's leaders, the centre of the tree of each window in turn (a
    backquote, $(...), <b>, </script>, quotes, a bidi override and an overlong name),
    then its followers."""
    names = hostile_names(marker)
    extra = extra_names(marker)
    return ([names[0], names[1], extra[0], names[7], extra[2], extra[1], extra[4]],
            [names[2], names[6], names[13], names[14]])


def title(marker):
    """A --title as hostile as a name."""
    return (f"<b>T</b> & `touch {marker}` $(touch {marker}) \" . system(\"touch "
            f"{marker}\") . \" @ARG0 \u202eright")


def group_names(marker):
    """Two group names with a backquote and markup."""
    return [f"<i>Tech</i> `touch {marker}`", f"</script><b>x</b> $(touch {marker})"]


def star_csv(path, leaders, followers):
    """PERIOD weekdays for each of LEADERS in turn, in which that series is the market
    and every other series follows it closely: so each period's window has a tree that
    is a star around the period's leader, its most central series."""
    generator = random.Random(7)
    names = leaders + followers
    logs, rows = [math.log(100.0)] * len(names), []
    for day, date in enumerate(weekdays(PERIOD * len(leaders), datetime.date(2018, 1, 1))):
        market = generator.gauss(0, 0.01)
        logs = [log + market + (0 if k == day // PERIOD else generator.gauss(0, 0.004))
                for k, log in enumerate(logs)]
        rows.append([date] + [f"{math.exp(log):.4f}" for log in logs])
    with open(path, "w", newline="", encoding="utf-8") as file:
        writer = csv.writer(file)
        writer.writerow(["Date"] + names)
        writer.writerows(rows)
    return path


def write_groups(path, names, groups):
    with open(path, "w", encoding="utf-8") as file:
        file.writelines(f"{name}\t{groups[k % 2]}\n" for k, name in enumerate(names))
    return path


def fields(path):
    """The tab-separated fields of each line of PATH."""
    with open(path, encoding="utf-8", newline="") as file:
        return [line.split("\t") for line in file.read().split("\n")[:-1]]


def unquoted(field):
    """The text gnuplot reads from a field gnuplot_text() wrote; None for any other."""
    if not re.fullmatch(r'"(?:\\\\|\\0042|[^"\\])*"', field):
        return None
    return re.sub(r"\\\\|\\0042", lambda m: "\\" if m.group() == "\\\\" else '"', field[1:-1])


class Page(html.parser.HTMLParser):
    """A page's elements (each tag and its attributes' names), its text outside
    scripts and styles, and its scripts' texts."""

    def __init__(self, text):
        super().__init__(convert_charrefs=True)
        self.elements, self.text, self.scripts, self.inside = [], [], [], None
        self.feed(text)
        self.close()

    def handle_starttag(self, tag, attrs):
        self.elements.append((tag, tuple(sorted(name for name, _ in attrs))))
        self.inside = tag if tag in ("script", "style") else None

    def handle_endtag(self, tag):
        self.elements.append(("/" + tag, ()))
        self.inside = None

    def handle_data(self, data):
        if self.inside == "script":
            self.scripts.append(data)
        elif self.inside is None:
            self.text.append(data)


class HostileNames(unittest.TestCase):
    def setUp(self):
        self.scratch = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.scratch)
        self.marker = os.path.join(self.scratch, "ran")
        self.spied = os.path.join(self.scratch, "spied")
        self.spy_path = self.spies()

    def spies(self):
        """A directory for PATH's front of a gnuplot and a neato that keep a copy of
        what they are given in self.spied and then run the real ones."""
        spies = os.path.join(self.scratch, "spies")
        os.makedirs(spies)
        os.makedirs(self.spied)
        for name, real, keep in (
                ("gnuplot", GNUPLOT, 'mkdir "$SPIED/gnuplot.$n" && cp -- ./* '
                 '"$SPIED/gnuplot.$n/" && printf "%s\\n" "$@" >"$SPIED/gnuplot.$n/arguments"'
                 f' && exec "{GNUPLOT}" "$@"'),
                ("neato", NEATO, f'tee "$SPIED/neato.$n" | "{NEATO}" "$@"')):
            if real:
                path = os.path.join(spies, name)
                with open(path, "w", encoding="utf-8") as file:
                    file.write(f'#!/bin/sh\nn=$(ls "$SPIED" | wc -l)\n{keep}\n')
                os.chmod(path, 0o755)
        return spies + os.pathsep + os.environ.get("PATH", "")

    def program(self, key):
        if key == "tool":
            return [TOOL]
        if key == "engine":
            return [ENGINE]
        if key == "cluster":
            return [os.path.join(COMMANDS, "plot", "cluster_series.py")]
        return [os.path.join(COMMANDS, f"price_correlation_{key}")]

    def run_directory(self, kind):
        """A run directory whose own name, shown in the pictures' titles, would run a
        command; a file name holds no slash, so it names the marker through the
        environment."""
        return os.path.join(self.scratch, f"{kind} `touch \"$MARKER\"` $(touch \"$MARKER\")")

    def run_steps(self, run_directory, steps, places, checks):
        """Runs each step (why, program, arguments, outputs, needs, check, drawn) in
        RUN_DIRECTORY, its arguments' {place} from PLACES; checks what it said and
        wrote, the file check names of CHECKS, and that gnuplot's data hold DRAWN. A
        step that needs what is missing is skipped, and so are those after it."""
        os.mkdir(run_directory)
        for why, program, arguments, outputs, needs, check, drawn in steps:
            lacking = [NEEDS[need][0] for need in needs if not NEEDS[need][1]]
            if lacking:
                print(f"{why}: left out, {', '.join(lacking)} missing")
                # The later steps read what the tool and the engine write.
                if program in ("tool", "engine"):
                    return
                continue
            with self.subTest(step=why):
                shutil.rmtree(self.spied)
                os.mkdir(self.spied)
                before = set(os.listdir(run_directory))
                done = subprocess.run(
                    self.program(program) + [argument.format(**places) for argument in arguments],
                    cwd=run_directory, capture_output=True, text=True, check=False,
                    env=dict(os.environ, MARKER=self.marker, SPIED=self.spied,
                             PATH=self.spy_path))
                self.assertEqual(done.returncode, 0, f"{why}: {done.stderr}")
                self.assertFalse(os.path.exists(self.marker), f"{why} ran a name")
                # Nothing but the outputs appears, whatever the names say to touch.
                self.assertEqual(set(os.listdir(run_directory)) - before,
                                 set(outputs) - before, why)
                # The clustering's listing is the names themselves, as names.txt is.
                for said in (done.stderr,) + ((done.stdout,) if program != "cluster" else ()):
                    self.assert_plain_lines(said, why)
                if check:
                    checks[check](run_directory, done)
                if "gnuplot" in needs:
                    self.check_gnuplot_inputs(drawn)
                    with open(os.path.join(run_directory, outputs[0]), "rb") as file:
                        self.assertEqual(file.read(8), b"\x89PNG\r\n\x1a\n")
                if "neato" in needs:
                    self.check_neato_inputs()

    def assert_plain_lines(self, said, why):
        """Messages are lines of printable text: a name's control characters and bidi
        overrides shown as escapes."""
        for line in said.splitlines():
            self.assertTrue(all(character == " " or character.isprintable()
                                for character in line), (why, line[:200]))
        self.assertNotIn("\r", said, why)

    def check_gnuplot_inputs(self, drawn):
        """gnuplot ran one of the package's scripts on parameters.gp of numbers alone,
        the palettes, and data files whose every field is a number or quoted text; the
        texts it reads hold each of DRAWN."""
        runs = sorted(os.listdir(self.spied))
        runs = [run for run in runs if run.startswith("gnuplot.")]
        self.assertEqual(len(runs), 1)
        work = os.path.join(self.spied, runs[0])
        with open(os.path.join(work, "arguments"), encoding="utf-8") as file:
            arguments = file.read().splitlines()
        self.assertEqual(arguments[:2], ["-d", "-c"])
        self.assertEqual(os.path.dirname(arguments[2]), SCRIPTS)
        self.assertEqual(len(arguments), 3)
        with open(os.path.join(work, "palettes.gp"), encoding="utf-8") as file:
            self.assertEqual(file.read(), gnuplot_palettes())
        for line in fields(os.path.join(work, "parameters.gp")):
            self.assertRegex("\t".join(line), r"^[a-z_][a-z_0-9]* = -?[0-9.]+(e[-+]?[0-9]+)?$")
        texts = []
        for name in sorted(os.listdir(work)):
            if name in ("arguments", "parameters.gp", "palettes.gp"):
                continue
            for line in fields(os.path.join(work, name)):
                for field in line:
                    text = unquoted(field)
                    if text is None:
                        self.assertRegex(field, r"^-?[0-9.]+(e[-+]?[0-9]+)?$|^NaN$",
                                         (name, line))
                    else:
                        texts.append(text)
        for text in drawn:
            self.assertTrue(any(text in read for read in texts), text[:80])

    def check_neato_inputs(self):
        """neato was given node numbers, sizes and lengths, never a name."""
        runs = [run for run in os.listdir(self.spied) if run.startswith("neato.")]
        self.assertEqual(len(runs), 1)
        with open(os.path.join(self.spied, runs[0]), encoding="ascii") as file:
            lines = file.read().splitlines()
        self.assertEqual((lines[0], lines[-1]), ("graph tree {", "}"))
        for line in lines[3:-1]:
            self.assertRegex(line, r"^  n[0-9]+ (-- n[0-9]+ \[len=[0-9.]+\]|"
                                   r"\[width=[0-9.]+, height=[0-9.]+\]);$")

    def checks(self, names, groups, given_title, leaders=0):
        """The checks of a run of NAMES, the first LEADERS of them each the centre of
        a window in turn: each file's fields, the page, the clustering's listing."""
        def imported(directory, _):
            self.assertEqual(fields(os.path.join(directory, "names.txt")),
                             [[name] for name in names])
            for line in fields(os.path.join(directory, "pricesperday.txt")):
                self.assertEqual(len(line), len(names))

        def history(directory, _):
            lines = fields(os.path.join(directory, "history.txt"))
            self.assertEqual(lines[0], ["date"] + names)
            self.assertEqual({len(line) for line in lines}, {len(names) + 1})
            self.assertEqual(fields(os.path.join(directory, "names.txt")),
                             [[name] for name in names])

        def windows(directory, _):
            lines = fields(os.path.join(directory, "windows.tsv"))
            self.assertEqual({len(line) for line in lines}, {9})
            for line in lines[1:]:
                self.assertEqual(line[8], names[int(line[7]) - 1])
            # Each period's leader is its window's centre, named as the CSV names it.
            self.assertEqual([line[8] for line in lines[1:]], names[:leaders])

        def structure(directory, _):
            # Each file's fields: how many, and the columns of a series' number and of
            # its name; every other field is a number the file gives.
            for name, width, named in (("tree.txt", 6, ((0, 2), (1, 3))),
                                       ("pmfg.txt", 6, ((0, 2), (1, 3))),
                                       ("order.txt", 3, ((1, 2),))):
                shown = set()
                for line in fields(os.path.join(directory, name))[1:]:
                    self.assertEqual(len(line), width, (name, line))
                    for number, column in named:
                        self.assertEqual(line[column], names[int(line[number]) - 1])
                        shown.add(line[column])
                    for column, field in enumerate(line):
                        if column not in {column for _, column in named}:
                            self.assertRegex(field, r"^[-+0-9.e]+$|^nan$|^-?inf$", name)
                self.assertEqual(shown, set(names), name)

        def page(directory, done):
            path = os.path.join(directory, done.stdout.split("written: ")[-1].strip())
            path = os.path.join(directory, os.path.basename(path))
            with open(path, encoding="utf-8") as file:
                hostile = Page(file.read())
            # The same page for plain names and titles has the very same elements.
            plain_names = os.path.join(self.scratch, "plain names.txt")
            with open(plain_names, "w", encoding="utf-8") as file:
                file.writelines(f"Plain {k + 1}\n" for k in range(len(names)))
            arguments = ["--names", plain_names]
            if "grouped" in path:
                arguments += ["--title", "Plain", "--groups", write_groups(
                    os.path.join(self.scratch, "plain groups.txt"),
                    [f"Plain {k + 1}" for k in range(len(names))], ["G1", "G2"])]
            plain = os.path.join(self.scratch, "plain.html")
            subprocess.run(self.program("report") + arguments + [directory, plain],
                           check=True, capture_output=True)
            with open(plain, encoding="utf-8") as file:
                expected = Page(file.read()).elements
            # The first element that differs, not a diff of thousands.
            first = next((k for k, pair in enumerate(zip(hostile.elements, expected))
                          if pair[0] != pair[1]), min(len(hostile.elements), len(expected)))
            self.assertEqual(hostile.elements[first:first + 3], expected[first:first + 3],
                             f"element {first} of {path}")
            text = "".join(hostile.text)
            shown = names + (groups if "grouped" in path else [])
            for name in shown + ([given_title] if "grouped" in path else []):
                self.assertIn(name, text)
            data = json.loads(hostile.scripts[0])
            self.assertEqual(data["names"], names)

        def listing(_, done):
            for name in names:
                self.assertIn(name, done.stdout)

        return {"imported": imported, "history": history, "windows": windows,
                "structure": structure, "page": page, "listing": listing}

    def test_the_window_run(self):
        names = window_names(self.marker)
        groups = group_names(self.marker)
        given = title(self.marker)
        places = {"csv": hostile_csv(os.path.join(self.scratch, "prices.csv"), names),
                  "groups": write_groups(os.path.join(self.scratch, "groups.txt"), names,
                                         groups),
                  "title": given}
        # What the pictures read: each name as drawn, the groups' names (cut and
        # isolated in the legends), the title as a title shows it.
        drawn = [picture_name(name) for name in names]
        drawn_groups = [picture_name(group) for group in groups]
        drawn_title = [given.replace("\u202e", "\\u202e")]
        structure = ["tree.txt", "ultrametric.txt", "pmfg.txt", "spectrum.txt", "order.txt"]
        pictures, trees = ("gnuplot",), ("gnuplot", "neato")
        steps = [
            ("import: the CSV header's names", "import", ["--directory", ".", "{csv}"],
             ["pricesperday.txt", "names.txt", "dates.txt"], (), "imported", ()),
            ("the tool", "tool", [], ["cross.txt", "distance.txt"], ("tool",), None, ()),
            ("analyze", "analyze", [], structure, ("analysis",), "structure", ()),
            ("cluster_series.py --names", "cluster", ["--names", "names.txt", "distance.txt"],
             [], (), "listing", ()),
            ("plot", "plot", [], ["matrices.png"], pictures, None, drawn),
            ("plot --cluster --title", "plot",
             ["--cluster", "--title", "{title}", ".", "clustered.png"], ["clustered.png"],
             pictures, None, drawn + drawn_title),
            ("plot --names --groups", "plot",
             ["--names", "names.txt", "--groups", "{groups}", ".", "grouped.png"],
             ["grouped.png"], pictures, None, drawn + drawn_groups),
            ("plot --tree", "plot", ["--tree"], ["tree.png"], trees, None, drawn),
            ("plot --tree --groups --title", "plot",
             ["--tree", "--groups", "{groups}", "--title", "{title}", ".", "grouped-tree.png"],
             ["grouped-tree.png"], trees, None, drawn + drawn_groups + drawn_title),
            ("report", "report", [], ["report.html"], ("analysis", "neato"), "page", ()),
            ("report --title --groups", "report",
             ["--title", "{title}", "--groups", "{groups}", ".", "grouped.html"],
             ["grouped.html"], ("analysis", "neato"), "page", ()),
        ]
        self.run_steps(self.run_directory("run"), steps, places,
                       self.checks(names, groups, given))

    def test_the_history_run(self):
        leaders, followers = history_names(self.marker)
        names = leaders + followers
        groups = group_names(self.marker)
        given = title(self.marker)
        places = {"csv": star_csv(os.path.join(self.scratch, "prices.csv"), leaders,
                                  followers),
                  "groups": write_groups(os.path.join(self.scratch, "groups.txt"), names,
                                         groups),
                  "title": given}
        report = ("analysis", "neato")
        steps = [
            ("import --history: the CSV header's names", "import",
             ["--history", "--directory", ".", "{csv}"], ["history.txt", "names.txt"], (),
             "history", ()),
            ("the engine's last window", "engine", WINDOW,
             ["cross.txt", "distance.txt", "dates.txt"], ("engine",), None, ()),
            ("the engine's windows: windows.tsv's central_name", "engine",
             WINDOW + ["--step", str(PERIOD)], ["windows.tsv"], ("engine",), "windows", ()),
            ("plot --windows", "plot", ["--windows"], ["windows.png"], ("gnuplot",), None,
             ()),
            ("plot --windows --title", "plot",
             ["--windows", "--title", "{title}", ".", "titled.png"], ["titled.png"],
             ("gnuplot",), None, [given.replace("\u202e", "\\u202e")]),
            ("report beside windows.tsv", "report", [], ["report.html"], report, "page", ()),
            ("report --title --groups beside windows.tsv", "report",
             ["--title", "{title}", "--groups", "{groups}", ".", "grouped.html"],
             ["grouped.html"], report, "page", ()),
        ]
        self.run_steps(self.run_directory("history"), steps, places,
                       self.checks(names, groups, given, leaders=len(leaders)))

    def test_names_no_file_can_hold_are_refused_and_shown_escaped(self):
        example = example_run(os.path.join(self.scratch, "example"))
        with open(os.path.join(example, "names.txt"), encoding="utf-8") as file:
            series = file.read().splitlines()
        cases = [
            # why, the program and its arguments, what the one line says
            ("a tab in a CSV header", ["import", "{csv:A\tB}"], "'A\\tB' holds the "
             "control character U+0009"),
            ("a line end in a CSV header", ["import", "--history", "{csv:A\nB}"],
             "'A\\nB' holds the control character U+000A"),
            ("a carriage return in a CSV header", ["import", "--history", "{csv:A\rB}"],
             "'A\\rB' holds the control character U+000D"),
            ("a terminal's escape in a CSV header", ["import", "{csv:\x1b]0;t\x07}"],
             "'\\x1b]0;t\\x07' holds the control character U+001B"),
            ("a tab in a group's name", ["plot", "--groups", "{groups:Tech\tx}", example],
             "'Tech\\tx' holds the control character U+0009"),
            ("a terminal's escape in a group's name",
             ["report", "--groups", "{groups:\x1b[31mTech}", example],
             "'\\x1b[31mTech' holds the control character U+001B"),
            ("the engine's name and price of a hand-written history",
             ["engine", "{history:\x1b[31mA\u202e\x85}"],
             "price 1 (\\x1b[31mA\\u202e\\x85): \"x\\x1b]0;t\\x07\" is not a positive "
             "decimal"),
        ]
        for why, arguments, said in cases:
            program = arguments[0]
            with self.subTest(why):
                lacking = [NEEDS[need][0] for need in {"engine": ("engine",),
                                                       "report": ("analysis",)}.get(program, ())
                           if not NEEDS[need][1]]
                if lacking:
                    print(f"{why}: left out, {', '.join(lacking)} missing")
                    continue
                work = tempfile.mkdtemp(dir=self.scratch)
                made = [self.refused_input(work, argument, series)
                        for argument in arguments[1:]]
                before = sorted(os.listdir(work)), sorted(os.listdir(example))
                done = subprocess.run(self.program(program) + made, cwd=work,
                                      capture_output=True, text=True, check=False)
                self.assertEqual((done.returncode, done.stdout), (1, ""), done.stderr)
                self.assertEqual(len(done.stderr.splitlines()), 1, done.stderr)
                self.assert_plain_lines(done.stderr, why)
                self.assertIn(said, done.stderr)
                self.assertEqual((sorted(os.listdir(work)), sorted(os.listdir(example))),
                                 before)

    def refused_input(self, work, argument, series):
        """ARGUMENT, or for {csv:NAME}, {groups:GROUP} and {history:NAME} a file made in
        WORK with that name first (the example's series in a file of groups)."""
        made = re.fullmatch(r"\{(csv|groups|history):(.*)\}", argument, re.S)
        if made is None:
            return argument
        kind, text = made.group(1), made.group(2)
        if kind == "csv":
            return hostile_csv(os.path.join(work, "prices.csv"), [text, "B", "C"])
        path = os.path.join(work, "groups.txt" if kind == "groups" else "history.txt")
        with open(path, "w", encoding="utf-8", newline="") as file:
            if kind == "groups":
                file.writelines(f"{name}\t{text if k == 0 else 'Other'}\n"
                                for k, name in enumerate(series))
            else:
                file.write(f"date\t{text}\tB\n2020-01-01\tx\x1b]0;t\x07\t2\n")
        return path if kind == "groups" else work


if __name__ == "__main__":
    unittest.main()
