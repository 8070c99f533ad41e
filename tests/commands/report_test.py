#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Tests of price_correlation_report without a browser: hostile names and titles come out
as text everywhere in the page, the page asks for nothing outside itself and its policy
allows exactly its own style and script, the downloads hold the run's files, the example's
page stays below 1 MB, one file is written, and every refusal writes none.

Run by ctest; by hand: /usr/bin/python3 -B tests/commands/report_test.py
"""

import base64
import contextlib
import hashlib
import html
import html.parser
import io
import json
import os
import re
import unittest

from fixtures import EXAMPLE, EXAMPLE_FILES, example_run, matrix_texts, scratch, \
    skip_unless, write_lines, write_matrix

skip_unless(modules=[("numpy", "python3-numpy"), ("networkx", "python3-networkx")],
            programs=[("neato", "graphviz")], why="the report")

from price_correlation_tools.commands import report  # noqa: E402
from price_correlation_tools.report.markup import script_json  # noqa: E402
from price_correlation_tools.run import files  # noqa: E402

N = 20
HOSTILE = ["<img src=x onerror=alert(1)>", "</script><script>alert(2)</script>",
           "\"quoted\" & 'apostrophes'", "&amp; ]]> <!-- -->", "<svg onload=alert(3)>",
           "</style><b>bold</b>", "x\" onmouseover=\"alert(4)"] + \
          [f"Series {number}" for number in range(8, N + 1)]
HOSTILE_TITLE = "<b>Title</b> & </title><script>alert(5)</script>"
STRUCTURE_FILES = ("tree.txt", "ultrametric.txt", "pmfg.txt", "spectrum.txt", "order.txt")


def example_structure(named):
    """The example's five structure files as committed; without names, each name column
    holds the series' number instead, as the commands write it then."""
    found = {}
    for name in STRUCTURE_FILES:
        with open(os.path.join(EXAMPLE, name), encoding="utf-8") as file:
            header, *lines = file.read().splitlines()
        if not named and name != "ultrametric.txt" and name != "spectrum.txt":
            rows = [line.split("\t") for line in lines]
            for fields in rows:
                if name == "order.txt":
                    fields[2] = fields[1]
                else:
                    fields[2:4] = fields[0:2]
            lines = ["\t".join(fields) for fields in rows]
        found[name] = "".join(line + "\n" for line in [header] + lines).encode("utf-8")
    return found


def run_report(*arguments):
    """report.main(arguments) in this process: (exit status, stdout, stderr)."""
    out, err = io.StringIO(), io.StringIO()
    with contextlib.redirect_stdout(out), contextlib.redirect_stderr(err):
        try:
            status = report.main(list(arguments))
        except SystemExit as leaving:
            status = leaving.code
    return status, out.getvalue(), err.getvalue()


class Page(html.parser.HTMLParser):
    """What a browser would build of a page: its elements with their attributes, the
    text of each element, and the raw text of its scripts and styles."""

    def __init__(self, text):
        super().__init__(convert_charrefs=True)
        self.elements, self.texts, self.raw = [], [], {}
        self.open = []
        self.feed(text)
        self.close()

    def handle_starttag(self, tag, attributes):
        self.elements.append((tag, dict(attributes)))
        if tag not in ("meta", "link", "input", "br", "rect", "line", "path", "stop", "circle"):
            self.open.append((tag, dict(attributes)))

    def handle_startendtag(self, tag, attributes):
        self.elements.append((tag, dict(attributes)))

    def handle_endtag(self, tag):
        while self.open and self.open.pop()[0] != tag:
            pass

    def handle_data(self, data):
        if self.open and self.open[-1][0] in ("script", "style"):
            tag, attributes = self.open[-1]
            self.raw.setdefault((tag, attributes.get("type")), []).append(data)
        else:
            self.texts.append(data)


class Report(unittest.TestCase):
    def setUp(self):
        self.scratch = scratch(self)

    def page_of(self, directory, *options):
        status, out, err = run_report(*options, directory)
        self.assertEqual((status, err), (0, ""))
        path = os.path.join(directory, "report.html")
        self.assertEqual(out, f"written: {path}\n")
        with open(path, encoding="utf-8") as file:
            return file.read()

    def hostile_run(self):
        directory = example_run(os.path.join(self.scratch, "hostile"),
                                ("cross.txt", "distance.txt"))
        write_lines(os.path.join(directory, "names.txt"), HOSTILE)
        return directory

    def test_hostile_names_and_title_come_out_as_text_everywhere(self):
        text = self.page_of(self.hostile_run(), "--title", HOSTILE_TITLE)
        page = Page(text)
        tags = [tag for tag, _ in page.elements]
        for tag in ("img", "b", "iframe", "object", "embed"):
            self.assertNotIn(tag, tags)
        self.assertEqual(tags.count("script"), 2)
        self.assertEqual(tags.count("style"), 1)
        for tag, attributes in page.elements:
            self.assertEqual([name for name in attributes if name.startswith("on")], [], tag)
        shown = "".join(page.texts)
        self.assertIn(HOSTILE_TITLE, shown)
        for name in HOSTILE:
            # The tables give each name whole: as text of a cell, 19 pairs and more.
            self.assertGreaterEqual(page.texts.count(name), N - 1, name)
        # The data the script reads: the names exactly, and nothing that could end the
        # element or open markup.
        (data,) = page.raw[("script", "application/json")]
        self.assertEqual(json.loads(data)["names"], HOSTILE)
        self.assertFalse(set("<>&") & set(data))

    def test_script_json_escapes_what_could_close_the_element(self):
        cases = [
            {"why": "a closing tag", "value": "</script><script>alert(1)</script>"},
            {"why": "a comment opener, which changes how the script element ends",
             "value": "<!--<script>"},
            {"why": "the line separators, which older JavaScript took for line ends",
             "value": "a\u2028b\u2029c"},
            {"why": "an ampersand and quotes", "value": "&amp; \"x\" 'y'"},
        ]
        for case in cases:
            with self.subTest(case["why"]):
                text = script_json({"names": [case["value"]]})
                self.assertFalse(set("<>&\u2028\u2029") & set(text))
                self.assertEqual(json.loads(text), {"names": [case["value"]]})

    def test_the_page_asks_for_nothing_outside_itself(self):
        text = self.page_of(example_run(os.path.join(self.scratch, "example")))
        self.assertLess(len(text.encode("utf-8")), 1_000_000)
        page = Page(text)
        (policy,) = [attributes["content"] for tag, attributes in page.elements
                     if tag == "meta" and attributes.get("http-equiv") == "Content-Security-Policy"]
        rules = dict(rule.strip().split(" ", 1) for rule in policy.split(";"))
        self.assertEqual(rules["default-src"], "'none'")
        self.assertNotIn("unsafe", policy)

        def allowed(content):
            digest = base64.b64encode(hashlib.sha256(content.encode("utf-8")).digest())
            return f"'sha256-{digest.decode('ascii')}'"

        (style,) = page.raw[("style", None)]
        (script,) = page.raw[("script", None)]
        self.assertEqual(rules["style-src"], allowed(style))
        self.assertEqual(rules["script-src"], allowed(script))
        for tag, attributes in page.elements:
            self.assertNotIn("style", attributes, tag)
            for name in ("src", "href", "xlink:href", "action", "srcset", "poster"):
                if name in attributes:
                    self.assertRegex(attributes[name], r"^(#|data:)", (tag, name))
            for value in attributes.values():
                # Paint servers and gradients name parts of this page only.
                self.assertNotRegex(value or "", r"url\((?!#)")
        self.assertNotRegex(style, r"url\((?!#)|@import|@font-face")
        self.assertNotRegex(script, r"fetch\(|XMLHttpRequest|import\(|WebSocket|eval\(")
        self.assertNotRegex(text, r"https?:|//[a-z0-9]")

    def test_downloads_hold_the_runs_files(self):
        with open(os.path.join(EXAMPLE, "dates.txt"), encoding="utf-8") as file:
            example_dates = file.read().splitlines()
        cases = [
            {"why": "the example with its prices, names and dates", "files": EXAMPLE_FILES,
             "dates": None, "window": f"{example_dates[0]} to {example_dates[-1]}"},
            {"why": "matrices and dates only: no prices, no names",
             "files": ("cross.txt", "distance.txt"),
             "dates": [f"2020-{month:02}-{day:02}" for month in range(1, 13)
                       for day in range(1, 29)][:253], "window": "2020-01-01 to 2020-10-01"},
            {"why": "the matrices alone", "files": ("cross.txt", "distance.txt"),
             "dates": None, "window": "dates are not known"},
        ]
        for number, case in enumerate(cases):
            with self.subTest(case["why"]):
                directory = example_run(os.path.join(self.scratch, str(number)), case["files"])
                if case["dates"]:
                    write_lines(os.path.join(directory, "dates.txt"), case["dates"])
                page = Page(self.page_of(directory))
                saved = {attributes["download"]: base64.b64decode(
                    attributes["href"].split("base64,", 1)[1])
                    for tag, attributes in page.elements if "download" in attributes}
                expected = {}
                for name in case["files"] + (("dates.txt",) if case["dates"] else ()):
                    with open(os.path.join(directory, name), "rb") as file:
                        expected[name] = file.read()
                expected.update(example_structure("names.txt" in case["files"]))
                self.assertEqual(saved, expected)
                self.assertIn(case["window"], "".join(page.texts))

    def test_writes_one_file_the_same_each_time(self):
        directory = example_run(os.path.join(self.scratch, "example"))
        before = sorted(os.listdir(directory))
        first = self.page_of(directory)
        self.assertEqual(sorted(os.listdir(directory)), sorted(before + ["report.html"]))
        self.assertEqual(self.page_of(directory), first)
        self.assertIn("<title>Price correlations: example</title>", first)
        elsewhere = os.path.join(self.scratch, "page.html")
        self.assertEqual(run_report("--names", os.path.join(directory, "names.txt"),
                                    directory, elsewhere)[:2], (0, f"written: {elsewhere}\n"))
        with open(elsewhere, encoding="utf-8") as file:
            self.assertEqual(file.read(), first)
        self.assertEqual(sorted(os.listdir(directory)), sorted(before + ["report.html"]))

    def test_refusals_write_nothing(self):
        directory = example_run(os.path.join(self.scratch, "run"))
        write_lines(os.path.join(self.scratch, "short.txt"), [f"S{k}" for k in range(N - 1)])
        os.mkdir(os.path.join(self.scratch, "taken.html"))
        failed = os.path.join(self.scratch, "failed")
        os.mkdir(failed)
        for name, diagonal in (("cross.txt", "1"), ("distance.txt", "0")):
            write_lines(os.path.join(failed, name),
                        ["".join((diagonal if i == j else "nan") + "\t" for j in range(N))
                         for i in range(N)])
        # Distances of -1e+308 off the diagonal, which no correlation gives.
        far_out = example_run(os.path.join(self.scratch, "far-out"))
        path = os.path.join(far_out, "distance.txt")
        write_matrix(path, [[cell if i == j else "-1e+308" for j, cell in enumerate(row)]
                            for i, row in enumerate(matrix_texts(path))])
        endless = example_run(os.path.join(self.scratch, "endless"))
        os.remove(os.path.join(endless, "names.txt"))
        os.symlink("/dev/zero", os.path.join(endless, "names.txt"))
        # A price file past its bound, its size said without its bytes written.
        huge = example_run(os.path.join(self.scratch, "huge"))
        os.truncate(os.path.join(huge, "pricesperday.txt"), files.RUN_FILE_BYTES["prices"] + 1)
        cases = [
            {"why": "distances no correlation gives", "arguments": [far_out], "status": 1,
             "message": "distance.txt: line 1, value 2: '-1e+308' is no distance of a "
                        "correlation, which lies between 0 and 2"},
            {"why": "a names.txt that never ends", "arguments": [endless], "status": 1,
             "message": "names.txt: is larger than a run's file can be"},
            {"why": "a price file larger than any", "arguments": [huge], "status": 1,
             "message": "pricesperday.txt: is larger than a run's file can be"},
            {"why": "no such run directory", "arguments": [os.path.join(self.scratch, "none")],
             "status": 1, "message": "none: is not a directory; give the run directory"},
            {"why": "a run directory before the run", "arguments": [self.scratch],
             "status": 1, "message": "cross.txt: no such file: " + self.scratch + " holds no "
                                     "run of price_correlation yet"},
            {"why": "what a failed run leaves: nan everywhere off the diagonal",
             "arguments": [failed], "status": 1,
             "message": "cross.txt: every correlation off the diagonal is nan; the run of "
                        "price_correlation that wrote it probably failed"},
            {"why": "a names file one line short",
             "arguments": ["--names", os.path.join(self.scratch, "short.txt"), directory],
             "status": 1, "message": "short.txt: line 20 is missing"},
            {"why": "an output in no directory",
             "arguments": [directory, os.path.join(self.scratch, "none", "page.html")],
             "status": 1, "message": "no such directory"},
            {"why": "an output that is a directory",
             "arguments": [directory, os.path.join(self.scratch, "taken.html")],
             "status": 1, "message": "is a directory"},
            {"why": "a title with a line feed", "arguments": ["--title", "a\nb", directory],
             "status": 2, "message": "control character U+000A"},
            {"why": "an option it does not have", "arguments": ["--colour", directory],
             "status": 2, "message": "unrecognized arguments"},
        ]
        for case in cases:
            with self.subTest(case["why"]):
                before = sorted(os.listdir(self.scratch)), sorted(os.listdir(directory))
                status, out, err = run_report(*case["arguments"])
                self.assertEqual((status, out), (case["status"], ""))
                last = err.splitlines()[-1]
                self.assertTrue(last.startswith("price_correlation_report: "), err)
                self.assertIn(case["message"], last)
                self.assertNotIn("Traceback", err)
                self.assertEqual((sorted(os.listdir(self.scratch)),
                                  sorted(os.listdir(directory))), before)

    def test_success_line_shows_a_line_feed_in_the_path_as_an_escape(self):
        directory = example_run(os.path.join(self.scratch, "run\nnext"))
        status, out, err = run_report(directory, os.path.join(directory, "other.html"))
        self.assertEqual((status, err), (0, ""))
        self.assertEqual(out, f"written: {self.scratch}/run\\nnext/other.html\n")

    def test_a_run_with_a_series_standing_still_says_what_its_dotted_links_and_hatching_are(self):
        # A series whose prices never move: its row and column nan, every other cell a
        # result. The example itself has no such cell, and no such legend line.
        directory = example_run(os.path.join(self.scratch, "flat"))
        for name in ("cross.txt", "distance.txt"):
            path = os.path.join(directory, name)
            write_matrix(path, [[cell if i == j or 3 not in (i, j) else "nan"
                                 for j, cell in enumerate(row)]
                                for i, row in enumerate(matrix_texts(path))])
        dotted = "dotted: a link of no finite distance"
        hatched = "not finite (nan, inf or -inf, written in the cell)"
        for run, expected in ((directory, 1), (example_run(os.path.join(self.scratch, "x")), 0)):
            with self.subTest(run=run):
                text = html.unescape(self.page_of(run))
                for kind in ("tree", "planar"):
                    svg = re.search(f'<svg class="{kind}".*?</svg>', text, re.S).group(0)
                    self.assertEqual(svg.count(dotted), expected, kind)
                heatmap = re.search('<svg class="heatmap" id="rho-map".*?</svg>', text,
                                    re.S).group(0)
                self.assertEqual(heatmap.count(hatched), expected)

    def test_the_distance_diagonal_is_drawn_apart_and_the_scale_spans_the_cells_off_it(self):
        directory = example_run(os.path.join(self.scratch, "example"))
        svg = re.search('<svg class="heatmap" id="d-map".*?</svg>', self.page_of(directory),
                        re.S).group(0)
        fills = {(int(r), int(c)): fill for r, c, fill in re.findall(
            r'<rect class="cell[^"]*" data-r="(\d+)" data-c="(\d+)"[^>]*fill="([^"]+)"', svg)}
        self.assertEqual(len(fills), N * N)
        diagonal = {fills[s, s] for s in range(N)}
        off = {fill for (r, c), fill in fills.items() if r != c}
        stops = re.findall(r'<stop offset="[^"]+" stop-color="([^"]+)"', svg)
        self.assertEqual(len(diagonal), 1)
        self.assertNotIn(diagonal.pop(), off | set(stops))
        # The closest pair takes the scale's darkest end, as no self-pair does now.
        distances = matrix_texts(os.path.join(directory, "distance.txt"))
        closest = min(((r, c) for r in range(N) for c in range(N) if r != c),
                      key=lambda pair: float(distances[pair[0]][pair[1]]))
        first = int(fills[closest][1:3], 16) + int(fills[closest][3:5], 16)
        self.assertLess(abs(first - (int(stops[0][1:3], 16) + int(stops[0][3:5], 16))), 60)
        self.assertIn("a series with itself", svg)

    def test_the_summary_counts_in_words_that_agree_and_names_the_lowest_pairs_rightly(self):
        # One factor: every pair 0.5, one eigenvalue above the band; then five pairs
        # made negative.
        directory = os.path.join(self.scratch, "one")
        os.mkdir(directory)
        rho = [["1" if i == j else "0.5" for j in range(N)] for i in range(N)]

        def page(rho):
            write_lines(os.path.join(directory, "cross.txt"),
                        ["\t".join(row) + "\t" for row in rho])
            write_lines(os.path.join(directory, "distance.txt"), [
                "\t".join(f"{(2 * (1 - float(cell))) ** 0.5:.6g}" for cell in row) + "\t"
                for row in rho])
            return html.unescape(self.page_of(directory))
        text = page(rho)
        self.assertIn("1 eigenvalue above the noise band", text)
        self.assertIn("the 1 above it is what the series share", text)
        self.assertIn("The 5 pairs of lowest ρ, the lowest first", text)
        for k in range(5):
            rho[k][k + 10] = rho[k + 10][k] = "-0.25"
        self.assertIn("The 5 most negatively correlated pairs", page(rho))

    def test_the_noise_band_of_rho_takes_its_returns_from_the_dates_and_the_tree_a_scale(self):
        directory = example_run(os.path.join(self.scratch, "example"))
        # The window's 253 dates give 252 returns; without dates.txt, the tool's 252.
        for why in ("dates.txt", "no dates.txt"):
            band, returns = "±0.123", "T = 252"
            with self.subTest(why):
                if why == "no dates.txt":
                    os.remove(os.path.join(directory, "dates.txt"))
                text = html.unescape(self.page_of(directory))
                legend = re.search('<svg class="heatmap" id="rho-map".*?</svg>', text,
                                   re.S).group(0)
                self.assertIn(f"framed: {band}", legend)
                self.assertIn(returns, legend)
                self.assertIn(f"{band} for {returns}", text)
        tree = re.search('<svg class="tree".*?</svg>', text, re.S).group(0)
        self.assertRegex(tree, r'class="distance-bar".*a distance of 0\.\d+<')

    def test_groups_from_a_file_colour_the_strips_the_tree_and_the_legend(self):
        directory = example_run(os.path.join(self.scratch, "example"))
        with open(os.path.join(EXAMPLE, "names.txt"), encoding="utf-8") as file:
            names = file.read().splitlines()
        sectors = [name.split()[0] for name in names]
        groups = os.path.join(self.scratch, "groups.txt")
        write_lines(groups, [f"{name}\t{sector}" for name, sector in zip(names, sectors)])
        text = self.page_of(directory, "--groups", groups)
        colours = {}
        for series, fill in re.findall(r'<rect class="strip-row" data-s="(\d+)"[^>]*fill="([^"]+)"',
                                       text):
            colours.setdefault(sectors[int(series)], set()).add(fill)
        # Each sector one colour, each its own; the tree's nodes take them too.
        self.assertEqual(len(colours), 4)
        self.assertTrue(all(len(fills) == 1 for fills in colours.values()))
        self.assertEqual(len(set.union(*colours.values())), 4)
        tree = re.search('<svg class="tree".*?</svg>', text, re.S).group(0)
        for series, fill in re.findall(r'<g class="node" data-s="(\d+)"><rect [^>]*fill="([^"]+)"',
                                       tree):
            self.assertEqual({fill}, colours[sectors[int(series)]])
        self.assertIn("<bdi>Energy 1</bdi>", text)
        self.assertIn("Energy: <bdi>", text)
        # Each refusal one line, and no page.
        cases = [("no tab", "Energy 1 Energy", "line 1: 'Energy 1 Energy' is not a name, "
                  "a tab and a group"),
                 ("no such series", "Gold 1\tGold", "line 1: 'Gold 1' is no series' name"),
                 ("twice", "Energy 1\tA\nEnergy 1\tB", "line 2: 'Energy 1' has a group "
                  "already, on line 1"),
                 ("a series left out", "Energy 1\tA", "no group for series 2 'Energy 2' and "
                  "18 more")]
        os.remove(os.path.join(directory, "report.html"))
        for why, lines, message in cases:
            with self.subTest(why):
                write_lines(groups, lines.split("\n"))
                status, out, err = run_report("--groups", groups, directory)
                self.assertEqual((status, out), (1, ""))
                self.assertEqual(err.count("\n"), 1)
                self.assertIn(f"{groups}: {message}", err)
                self.assertFalse(os.path.exists(os.path.join(directory, "report.html")))

    def test_not_finite_cells_are_hatched_and_labelled(self):
        directory = example_run(os.path.join(self.scratch, "flat"), ("cross.txt", "distance.txt"))
        for name in ("cross.txt", "distance.txt"):
            path = os.path.join(directory, name)
            with open(path, encoding="utf-8") as file:
                rows = [line.split("\t")[:N] for line in file.read().splitlines()]
            for other in range(N):
                rows[2][other] = rows[other][2] = "nan"
            rows[0][1] = rows[1][0] = "inf" if name == "distance.txt" else rows[0][1]
            write_lines(path, ["".join(cell + "\t" for cell in row)[:-1] + "\t" for row in rows])
        text = self.page_of(directory)
        for kind, count in (("rho", 2 * N - 1), ("d", 2 * N + 1)):
            svg = re.search(f'<svg class="heatmap" id="{kind}-map".*?</svg>', text,
                            re.S).group(0)
            self.assertEqual(len(re.findall(r'<rect class="cell not-finite"', svg)), count, kind)
            self.assertEqual(len(re.findall(rf'fill="url\(#{kind}-hatch\)"', svg)), count + 1)
            self.assertEqual(len(re.findall(r'<text class="cell-text"', svg)), count)
        self.assertIn('data-text="inf"', text)
        # A cell's title is its pair's hover text, which names what is not finite; each
        # name isolated from the words around it.
        cross = matrix_texts(os.path.join(directory, "cross.txt"))
        one, two, three, four = (f"\u2068{k}\u2069" for k in range(1, 5))
        cases = [("d", 0, 1, f"{one} with {two}\nρ {cross[0][1]}, d inf\n(inf: not finite)"),
                 ("rho", 2, 0, f"{three} with {one}\nρ nan, d nan\n(nan, nan: not finite)"),
                 ("rho", 0, 3, f"{one} with {four}\nρ {cross[0][3]}, d " +
                  matrix_texts(os.path.join(directory, "distance.txt"))[0][3])]
        for kind, r, c, hover in cases:
            svg = re.search(f'<svg class="heatmap" id="{kind}-map".*?</svg>', text,
                            re.S).group(0)
            title = re.search(f'data-r="{r}" data-c="{c}"[^>]*><title>([^<]*)</title>',
                              svg).group(1)
            self.assertEqual(html.unescape(title), hover, (kind, r, c))
        self.assertIn("left out, for correlations that are not all finite: \u20683\u2069", text)


if __name__ == "__main__":
    unittest.main()
