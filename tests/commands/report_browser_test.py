#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Tests of price_correlation_report in a real browser: Debian's Chromium, headless,
driven by Selenium, opens the report of the bundled example and of a run with a series
of nan correlations and hostile names from file://, and every picture, switch and table
does what it says, with no console error, no request leaving the file and no markup
made of a name.

Run by ctest; by hand: /usr/bin/python3 -B tests/commands/report_browser_test.py
"""

import base64
import csv
import datetime
import io
import json
import os
import re
import shutil
import subprocess
import tempfile
import unittest
from xml.etree import ElementTree

from fixtures import COMMANDS, EXAMPLE, example_run, matrix_texts, skip_unless, write_lines, \
    write_matrix
from trading_days import weekdays

REPORT = os.path.join(COMMANDS, "price_correlation_report")
ANALYZE = os.path.join(COMMANDS, "price_correlation_analyze")
CHROMIUM = "/usr/bin/chromium"
CHROMEDRIVER = "/usr/bin/chromedriver"
PDFTOTEXT = shutil.which("pdftotext")
# npm's axe-core, where .ci/run installs it (or AXE_CORE names its axe.min.js).
AXE_CORE = os.environ.get("AXE_CORE") or os.path.join(
    os.path.expanduser("~"), ".cache", "price_correlation", "axe-core", "node_modules",
    "axe-core", "axe.min.js")

skip_unless(modules=[("selenium", "python3-selenium"), ("numpy", "python3-numpy"),
                     ("networkx", "python3-networkx")],
            programs=[(CHROMIUM, "chromium"), (CHROMEDRIVER, "chromium-driver"),
                      ("neato", "graphviz")], why="the browser test")
from selenium import webdriver  # noqa: E402
from selenium.common.exceptions import NoAlertPresentException  # noqa: E402
from selenium.webdriver.chrome.service import Service  # noqa: E402
from selenium.webdriver.common.action_chains import ActionChains  # noqa: E402
from selenium.webdriver.common.by import By  # noqa: E402
from selenium.webdriver.common.keys import Keys  # noqa: E402

N = 20
# The series of the nan fixture whose price never moves: every correlation is nan.
FLAT = 6
HOSTILE_TITLE = "<b>Title</b> & </title><script>alert(3)</script>"
# A name that reverses the text after it, and one of 303 characters.
REVERSING = "\u202eReversed"
LONG = "A long name " + "x" * 291
HOSTILE_NAMES = ["<img src=x onerror=alert(1)>", "</script><script>alert(2)</script>",
                 "\"quoted\" & 'apostrophes'", "&lt;entity&gt; <b>bold</b>", REVERSING, LONG] + \
                [f"Series {number}" for number in range(7, N + 1)]
# The widths the page is read at: a desktop's window and a phone's.
WIDTHS = {"desktop": 1400, "phone": 390}
# The printable width of A4 and of Letter, 12 mm margins either side, in CSS pixels.
PRINT_WIDTHS = {"A4": round((210 - 24) / 25.4 * 96), "Letter": round((215.9 - 24) / 25.4 * 96)}


def nan_run(directory):
    """The example's matrices with series FLAT's row and column all nan, as for a price
    that never moves, hostile names and the window's dates; no price file."""
    os.mkdir(directory)
    for name in ("cross.txt", "distance.txt"):
        texts = matrix_texts(os.path.join(EXAMPLE, name))
        for other in range(N):
            texts[FLAT][other] = texts[other][FLAT] = "nan"
        write_matrix(os.path.join(directory, name), texts)
    write_lines(os.path.join(directory, "names.txt"), HOSTILE_NAMES)
    write_lines(os.path.join(directory, "dates.txt"), weekdays(253, datetime.date(2024, 1, 2)))


def start_browser(profile):
    options = webdriver.ChromeOptions()
    options.binary_location = CHROMIUM
    for argument in ("--headless", "--disable-gpu", "--no-first-run",
                     "--disable-background-networking", "--disable-component-update",
                     "--disable-sync", f"--user-data-dir={profile}", "--window-size=1400,1000"):
        options.add_argument(argument)
    if os.geteuid() == 0:
        # Chromium's sandbox cannot start as root; as any other user it stays on.
        options.add_argument("--no-sandbox")
    options.set_capability("goog:loggingPrefs", {"browser": "ALL", "performance": "ALL"})
    return webdriver.Chrome(service=Service(CHROMEDRIVER), options=options)


class Fixture:
    """A run directory, its report, and what the files say, read here independently."""

    def __init__(self, directory, names, title=None):
        self.directory = directory
        command = [REPORT] + (["--title", title] if title is not None else []) + [directory]
        subprocess.run(command, check=True, stdout=subprocess.DEVNULL)
        # The analysis afterwards: the report needs none of its files.
        subprocess.run([ANALYZE, directory], check=True, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        self.url = "file://" + os.path.abspath(os.path.join(directory, "report.html"))
        self.names = names
        self.title = title
        self.rho = matrix_texts(os.path.join(directory, "cross.txt"))
        self.d = matrix_texts(os.path.join(directory, "distance.txt"))
        with open(os.path.join(directory, "order.txt"), encoding="utf-8") as file:
            self.order = [int(line.split("\t")[1]) - 1 for line in file.read().splitlines()[1:]]


def _crosses(p, q, r, s):
    def side(a, b, c):
        value = (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0])
        return (value > 0) - (value < 0)
    return side(p, q, r) * side(p, q, s) < 0 and side(r, s, p) * side(r, s, q) < 0


def _through(p, q, box):
    # The segment sampled finely against the box: an independent check of the clipping
    # the layout does, for the boxes its ends' box reaches.
    left, top, width, height = box
    if max(p[0], q[0]) < left or min(p[0], q[0]) > left + width or \
            max(p[1], q[1]) < top or min(p[1], q[1]) > top + height:
        return False
    return any(left < p[0] + (q[0] - p[0]) * k / 400 < left + width
               and top < p[1] + (q[1] - p[1]) * k / 400 < top + height
               for k in range(401))


def check_planar_drawing(test, driver, directory, links):
    """Checks the planar graph the page open in DRIVER draws: the LINKS links of
    DIRECTORY/pmfg.txt (as price_correlation_analyze wrote it), no two crossing, none through a box but its ends', no two
    boxes overlapping."""
    drawn = driver.execute_script("""
        const svg = document.getElementById("planar-map");
        const n = name => Number(name);
        return {links: Array.from(svg.querySelectorAll(".link"), link => {
                  const line = link.querySelector("line.seen");
                  return [n(link.dataset.a), n(link.dataset.b),
                          ["x1", "y1", "x2", "y2"].map(k => n(line.getAttribute(k)))];}),
                boxes: Array.from(svg.querySelectorAll(".node"), node => {
                  const rect = node.querySelector("rect");
                  return [n(node.dataset.s), ["x", "y", "width", "height"].map(
                    k => n(rect.getAttribute(k)))];})};""")
    with open(os.path.join(directory, "pmfg.txt"), encoding="utf-8") as file:
        kept = {tuple(sorted(int(field) - 1 for field in line.split("\t")[:2]))
                for line in file.read().splitlines()[1:]}
    test.assertEqual({tuple(sorted(link[:2])) for link in drawn["links"]}, kept)
    test.assertEqual(len(kept), links)
    segments = [(a, b, (x1, y1), (x2, y2)) for a, b, (x1, y1, x2, y2) in drawn["links"]]
    crossing = [(first[:2], second[:2]) for k, first in enumerate(segments)
                for second in segments[k + 1:]
                if len({*first[:2], *second[:2]}) == 4
                and _crosses(first[2], first[3], second[2], second[3])]
    test.assertEqual(crossing, [])
    pierced = [(a, b, series) for a, b, p, q in segments
               for series, box in drawn["boxes"]
               if series not in (a, b) and _through(p, q, box)]
    test.assertEqual(pierced, [])
    overlapping = [(s, t) for k, (s, first) in enumerate(drawn["boxes"])
                   for t, second in drawn["boxes"][k + 1:]
                   if first[0] < second[0] + second[2] and second[0] < first[0] + first[2]
                   and first[1] < second[1] + second[3]
                   and second[1] < first[1] + first[3]]
    test.assertEqual(overlapping, [])


class ReportInBrowser(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.mkdtemp()
        example_run(os.path.join(cls.scratch, "example"))
        with open(os.path.join(EXAMPLE, "names.txt"), encoding="utf-8") as file:
            example_names = file.read().splitlines()
        nan_run(os.path.join(cls.scratch, "flat"))
        cls.fixtures = {
            "example": Fixture(os.path.join(cls.scratch, "example"), example_names),
            "nan and hostile names": Fixture(os.path.join(cls.scratch, "flat"), HOSTILE_NAMES,
                                             HOSTILE_TITLE),
        }
        cls.driver = start_browser(os.path.join(cls.scratch, "profile"))

    @classmethod
    def tearDownClass(cls):
        cls.driver.quit()
        shutil.rmtree(cls.scratch)

    def open(self, fixture):
        """Loads the report afresh and clears the logs of earlier pages."""
        self.driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {"media": "screen"})
        self.driver.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})
        self.driver.get("about:blank")
        self.driver.get_log("browser")
        self.driver.get_log("performance")
        self.driver.get(fixture.url)
        self.assertFalse(self.driver.find_element(By.CSS_SELECTOR, "[data-needs-script]")
                         .get_attribute("hidden"), "the page's script did not run")

    def each(self, check):
        """check(fixture) on each fixture's page, freshly loaded."""
        for label, fixture in self.fixtures.items():
            with self.subTest(fixture=label):
                self.open(fixture)
                check(fixture)

    def assert_quiet(self, fixture):
        """No console message of level SEVERE (errors, refused scripts and styles), no
        request for anything but the page itself and data: URLs, and no alert open."""
        errors = [entry["message"] for entry in self.driver.get_log("browser")
                  if entry["level"] == "SEVERE"]
        self.assertEqual(errors, [])
        requests = []
        for entry in self.driver.get_log("performance"):
            message = json.loads(entry["message"])["message"]
            if message["method"] == "Network.requestWillBeSent":
                url = message["params"]["request"]["url"]
                if url not in ("about:blank", fixture.url) and not url.startswith("data:"):
                    requests.append(url)
        self.assertEqual(requests, [])
        with self.assertRaises(NoAlertPresentException):
            self.driver.switch_to.alert.text

    def test_loads_offline_without_errors_and_no_markup_comes_from_a_name(self):
        def check(fixture):
            self.assert_quiet(fixture)
            found = self.driver.execute_script("""
                const handlers = [];
                for (const element of document.querySelectorAll("*"))
                  for (const attribute of element.attributes)
                    if (attribute.name.startsWith("on")) handlers.push(element.tagName);
                return {images: document.querySelectorAll("img, b, iframe, object").length,
                        scripts: document.scripts.length, handlers: handlers,
                        title: document.title, heading: document.querySelector("h1").textContent,
                        first: Array.from(document.querySelectorAll("#pairs tbody tr"))
                          .filter(row => row.dataset.a === "0")
                          .map(row => row.cells[1].textContent)};
            """)
            self.assertEqual(found["images"], 0)
            self.assertEqual(found["handlers"], [])
            self.assertEqual(found["scripts"], 2)
            if fixture.title is not None:
                self.assertEqual(found["title"], fixture.title)
                self.assertEqual(found["heading"], fixture.title)
            self.assertEqual(found["first"], [fixture.names[0]] * (N - 1))
            downloads = self.driver.execute_script(
                "return Array.from(document.querySelectorAll('a[download]'), a => a.download)")
            prices = ["pricesperday.txt"] if fixture.title is None else []
            self.assertEqual(downloads, prices + ["names.txt", "dates.txt"] + [
                "cross.txt", "distance.txt", "tree.txt", "ultrametric.txt", "pmfg.txt",
                "spectrum.txt", "order.txt"])
        self.each(check)

    def test_each_heatmap_has_400_cells_holding_the_files_texts(self):
        def check(fixture):
            for kind, texts in (("rho", fixture.rho), ("d", fixture.d)):
                cells = self.driver.execute_script(f"""
                    return Array.from(document.querySelectorAll("#{kind}-map rect.cell"),
                      rect => [Number(rect.dataset.r), Number(rect.dataset.c),
                               rect.dataset.text]);""")
                self.assertEqual(len(cells), N * N)
                self.assertEqual({(r, c): text for r, c, text in cells},
                                 {(r, c): texts[r][c] for r in range(N) for c in range(N)})
                # A cell that is not finite says so with its own text.
                labels = self.driver.execute_script(f"""
                    return Array.from(document.querySelectorAll("#{kind}-map text.cell-text"),
                      text => [Number(text.dataset.r), Number(text.dataset.c),
                               text.textContent]);""")
                self.assertEqual(sorted(labels), sorted(
                    [r, c, texts[r][c]] for r in range(N) for c in range(N)
                    if texts[r][c] in ("nan", "inf", "-inf")))
                if fixture.title is not None:
                    self.assertEqual(len(labels), 2 * N - 1)
        self.each(check)

    def test_hovering_cells_and_links_shows_both_names_and_texts(self):
        def expected(fixture, a, b):
            rho, d = fixture.rho[a][b], fixture.d[a][b]
            not_finite = [text for text in (rho, d) if text in ("nan", "inf", "-inf")]
            return [f"\u2068{fixture.names[a]}\u2069 with \u2068{fixture.names[b]}\u2069",
                    f"ρ {rho}, d {d}"] + (
                [f"({', '.join(not_finite)}: not finite)"] if not_finite else [])

        def check(fixture):
            cases = [{"why": "an upper cell of ρ", "selector": "#rho-map", "pair": (0, 3)},
                     {"why": "a lower cell of d", "selector": "#d-map", "pair": (19, 2)},
                     {"why": "the flat series' own cell, nan in the second fixture",
                      "selector": "#d-map", "pair": (FLAT, FLAT)},
                     {"why": "a cell of the flat series in ρ, nan in the second fixture",
                      "selector": "#rho-map", "pair": (FLAT, 0)}]
            for case in cases:
                a, b = case["pair"]
                cell = self.driver.find_element(
                    By.CSS_SELECTOR, f'{case["selector"]} rect.cell[data-r="{a}"][data-c="{b}"]')
                ActionChains(self.driver).move_to_element(cell).perform()
                lines = self.driver.find_element(By.ID, "tip").text.split("\n")
                self.assertEqual(lines, expected(fixture, a, b), case["why"])
            link = self.driver.find_element(By.CSS_SELECTOR, "svg.tree .tree-link")
            a, b = int(link.get_attribute("data-a")), int(link.get_attribute("data-b"))
            ActionChains(self.driver).move_to_element(
                link.find_element(By.CSS_SELECTOR, ".hit")).perform()
            self.assertEqual(self.driver.find_element(By.ID, "tip").text.split("\n"),
                             expected(fixture, a, b))
            self.assert_quiet(fixture)
        self.each(check)

    def placed_series(self, kind):
        """The series from top to bottom as the row names stand, after checking that
        every cell stands in its row's and its column's place."""
        placed = self.driver.execute_script(f"""
            const svg = document.getElementById("{kind}-map");
            const top = Number(svg.dataset.top), left = Number(svg.dataset.left);
            const cell = Number(svg.dataset.cell);
            return {{rows: Array.from(svg.querySelectorAll("text.row-name"),
                       text => [text.getBoundingClientRect().top, Number(text.dataset.s)]),
                    cells: Array.from(svg.querySelectorAll("rect.cell"),
                       rect => [Number(rect.dataset.r), Number(rect.dataset.c),
                                (Number(rect.getAttribute("y")) - top) / cell,
                                (Number(rect.getAttribute("x")) - left) / cell])}};""")
        series = [s for _, s in sorted(placed["rows"])]
        place = {s: position for position, s in enumerate(series)}
        self.assertEqual({(r, c): (y, x) for r, c, y, x in placed["cells"]},
                         {(r, c): (place[r], place[c]) for r in range(N) for c in range(N)})
        return series

    def test_the_order_switch_permutes_rows_as_order_txt_says(self):
        def check(fixture):
            for kind in ("rho", "d"):
                self.assertEqual(self.placed_series(kind), fixture.order)
            self.driver.find_element(By.ID, "order-file").click()
            for kind in ("rho", "d"):
                self.assertEqual(self.placed_series(kind), list(range(N)))
            self.assertFalse(self.driver.find_element(
                By.CSS_SELECTOR, "#rho-map .dendrogram").is_displayed())
            self.driver.find_element(By.ID, "order-clustered").click()
            self.assertEqual(self.placed_series("rho"), fixture.order)
            self.assertTrue(self.driver.find_element(
                By.CSS_SELECTOR, "#rho-map .dendrogram").is_displayed())
        self.each(check)

    def test_clicking_a_name_marks_its_row_and_column(self):
        def check(fixture):
            series = fixture.order[4]
            self.driver.find_element(
                By.CSS_SELECTOR, f'#d-map text.row-name[data-s="{series}"]').click()
            for kind in ("rho", "d"):
                marked = self.driver.execute_script(f"""
                    const svg = document.getElementById("{kind}-map");
                    const box = element => element.getBoundingClientRect();
                    const cell = svg.querySelector(
                      'rect.cell[data-r="{series}"][data-c="{series}"]');
                    const row = svg.querySelector(".mark-row");
                    const column = svg.querySelector(".mark-column");
                    return [getComputedStyle(row).visibility, box(row).top - box(cell).top,
                            box(column).left - box(cell).left,
                            Array.from(svg.querySelectorAll(".name.chosen"),
                                       name => Number(name.dataset.s))];""")
                self.assertEqual(marked[0], "visible")
                self.assertAlmostEqual(marked[1], 0, delta=1.5)
                self.assertAlmostEqual(marked[2], 0, delta=1.5)
                self.assertEqual(marked[3], [series, series])
            self.assertEqual(self.driver.find_element(By.ID, "mark-series")
                             .get_attribute("value"), str(series))
        self.each(check)

    def test_sorting_by_rho_or_d_puts_the_strongest_pair_first(self):
        def check(fixture):
            pairs = [(a, b) for a in range(N) for b in range(a + 1, N)
                     if fixture.rho[a][b] != "nan"]
            strongest = max(pairs, key=lambda pair: float(fixture.rho[pair[0]][pair[1]]))
            weakest = min(pairs, key=lambda pair: float(fixture.rho[pair[0]][pair[1]]))
            closest = min(pairs, key=lambda pair: float(fixture.d[pair[0]][pair[1]]))
            first = "return [Number(document.querySelector('#pairs tbody tr').dataset.a), " \
                    "Number(document.querySelector('#pairs tbody tr').dataset.b)]"
            last_rho = "return Array.from(document.querySelectorAll('#pairs tbody td.rho'), " \
                       "td => td.textContent).slice(-1)[0]"
            rho = self.driver.find_element(By.CSS_SELECTOR, 'button.sort[data-key="rho"]')
            rho.click()
            self.assertEqual(tuple(self.driver.execute_script(first)), strongest)
            rho.click()
            self.assertEqual(tuple(self.driver.execute_script(first)), weakest)
            if fixture.title is not None:
                self.assertEqual(self.driver.execute_script(last_rho), "nan")
            self.driver.find_element(By.CSS_SELECTOR, 'button.sort[data-key="d"]').click()
            self.assertEqual(tuple(self.driver.execute_script(first)), closest)
        self.each(check)

    def test_the_filter_keeps_the_pairs_of_a_name(self):
        def check(fixture):
            name = fixture.names[N - 1]
            self.driver.find_element(By.ID, "pair-filter").send_keys(name)
            shown = self.driver.execute_script(
                "return Array.from(document.querySelectorAll('#pairs tbody tr'))"
                ".filter(row => !row.hidden).map(row => [Number(row.dataset.a), "
                "Number(row.dataset.b)])")
            self.assertEqual(sorted(map(tuple, shown)), [(a, N - 1) for a in range(N - 1)])
            self.assertEqual(self.driver.find_element(By.ID, "pair-count").text,
                             f"Showing {N - 1} of {N * (N - 1) // 2} pairs.")
        self.each(check)

    def test_names_are_isolated_and_long_ones_cut_short_in_pictures_and_the_select(self):
        def check(fixture):
            found = self.driver.execute_script("""
                const reversing = arguments[0], long = arguments[1];
                const open = [];
                const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
                for (let node = walker.nextNode(); node; node = walker.nextNode()) {
                  const text = node.textContent, parent = node.parentElement;
                  if (!text.includes("\u202e") || parent.tagName === "SCRIPT") continue;
                  const isolated = getComputedStyle(parent).unicodeBidi.includes("isolate") ||
                    parent.closest("bdi") !== null || parent.tagName === "title" &&
                    parent.parentElement.closest("text") !== null &&
                    getComputedStyle(parent.parentElement).unicodeBidi.includes("isolate");
                  const wrapped = text.split("\u2068\u202eReversed\u2069").join("");
                  if (!isolated && wrapped.includes("\u202e"))
                    open.push(parent.tagName + ": " + text.slice(0, 60));
                }
                const shown = [];
                for (const text of document.querySelectorAll("svg text, #mark-series option"))
                  if (text.firstChild && text.firstChild.textContent.includes("A long name"))
                    shown.push(text.firstChild.textContent.replace(/[\u2068\u2069]/g, "").length);
                const option = document.querySelector('#mark-series option[value="5"]');
                return {open: open, shown: shown, title: option.title,
                        select: document.getElementById("mark-series").offsetWidth};""",
                REVERSING, LONG)
            self.assertEqual(found["open"], [])
            if fixture.title is not None:
                # The heatmaps' two axes, the tree, the planar graph and the select.
                self.assertGreaterEqual(len(found["shown"]), 5)
                self.assertLessEqual(max(found["shown"]), 24)
                self.assertEqual(found["title"], LONG)
                self.assertLess(found["select"], 300)
        self.each(check)

    def test_axe_core_finds_no_violation_at_either_width(self):
        if not os.path.isfile(AXE_CORE):
            print(f"SKIPPED: the accessibility check needs npm's axe-core at {AXE_CORE} "
                  "(npm install --prefix ~/.cache/price_correlation/axe-core axe-core)")
            self.skipTest("axe-core is not installed")
        with open(AXE_CORE, encoding="utf-8") as file:
            axe = file.read()
        self.driver.set_script_timeout(120)

        def check(fixture):
            for label, width in WIDTHS.items():
                self.at_width(width)
                # Selenium's script runs outside the page's policy, as an extension's
                # would: the page itself still allows no script but its own.
                self.driver.execute_script(axe)
                found = self.driver.execute_async_script("""
                    const done = arguments[arguments.length - 1];
                    axe.run(document, {resultTypes: ["violations"]}).then(
                      results => done(results.violations.map(violation => violation.id + ": " +
                        violation.nodes.slice(0, 3).map(node => node.target.join(" "))
                          .join(", "))),
                      error => done(["axe failed: " + error]));""")
                self.assertEqual(found, [], label)
            # The marked name, the focus ring and a cell's own text, each against white.
            self.driver.find_element(By.CSS_SELECTOR, "#rho-map text.row-name").click()
            colours = self.driver.execute_script("""
                const chosen = document.querySelector("#rho-map .name.chosen");
                document.getElementById("pair-filter").focus();
                return [getComputedStyle(chosen).fill,
                        getComputedStyle(document.activeElement).outlineColor];""")
            for colour in colours:
                channels = [int(value) / 255 for value in colour[4:-1].split(",")[:3]]
                linear = [c / 12.92 if c <= 0.03928 else ((c + 0.055) / 1.055) ** 2.4
                          for c in channels]
                luminance = 0.2126 * linear[0] + 0.7152 * linear[1] + 0.0722 * linear[2]
                self.assertGreaterEqual(1.05 / (luminance + 0.05), 4.5, colour)
        self.each(check)

    def test_the_keyboard_reaches_every_control(self):
        def check(fixture):
            reached = []
            for _ in range(80):
                ActionChains(self.driver).send_keys(Keys.TAB).perform()
                active = self.driver.switch_to.active_element
                reached.append(active.get_attribute("id") or active.get_attribute("data-key"))
            for control in ("order-clustered", "mark-series", "rho", "d", "pair-filter"):
                self.assertIn(control, reached)
        self.each(check)

    def test_the_planar_graph_is_drawn_without_crossings_or_links_through_boxes(self):
        def check(fixture):
            check_planar_drawing(self, self.driver, fixture.directory, 3 * (N - 2))
        self.each(check)

    def test_the_filter_matches_whole_numbers_and_words_and_two_names_find_their_pair(self):
        fixture = self.fixtures["example"]
        self.open(fixture)
        words = [name.lower().split() for name in fixture.names]

        def series(word):
            return {s for s in range(N) if word == str(s + 1) or any(
                part == word if word.isdigit() else part.startswith(word)
                for part in words[s])}
        cases = [("a number: its series alone, not those it begins", "1", 19),
                 ("a name", "Banks 10", 19),
                 ("two names: their pair", "Energy 3 Banks 7", 1),
                 ("two sectors: the pairs across them, and within each", "energy banks", 25),
                 ("the start of a word", "Tech", 85),
                 ("no series", "Gold", 0)]
        box = self.driver.find_element(By.ID, "pair-filter")
        for why, text, count in cases:
            with self.subTest(why):
                box.clear()
                box.send_keys(text)
                shown = self.driver.execute_script(
                    "return Array.from(document.querySelectorAll('#pairs tbody tr'))"
                    ".filter(row => !row.hidden).map(row => [Number(row.dataset.a), "
                    "Number(row.dataset.b)])")
                found = [series(word) for word in text.lower().split()]
                expected = sorted((a, b) for a in range(N) for b in range(a + 1, N)
                                  if all(a in hit or b in hit for hit in found))
                self.assertEqual(sorted(map(tuple, shown)), expected)
                self.assertEqual(len(shown), count)

    def saved(self, selector):
        """(file name, text) of what the button SELECTOR saves, caught at its Blob."""
        self.driver.execute_script("""
            window.savedFiles = []; window.savedNames = [];
            URL.createObjectURL = blob => { window.savedFiles.push(blob); return "about:blank"; };
            HTMLAnchorElement.prototype.click = function () {
              window.savedNames.push(this.download); };""")
        self.driver.find_element(By.CSS_SELECTOR, selector).click()
        return self.driver.execute_async_script("""
            const done = arguments[arguments.length - 1];
            window.savedFiles[0].text().then(text => done([window.savedNames[0], text]));""")

    def test_each_picture_saves_as_svg_and_the_pairs_as_csv_as_shown(self):
        def check(fixture):
            for picture in ("rho-map", "d-map", "tree-map", "planar-map", "spectrum-map"):
                name, text = self.saved(f'button.save[data-svg="{picture}"]')
                self.assertEqual(name, f"{picture}.svg")
                # A standalone picture: well formed, with its style inside it.
                root = ElementTree.fromstring(text)
                self.assertEqual(root.tag, "{http://www.w3.org/2000/svg}svg")
                self.assertEqual(root.get("id"), picture)
                self.assertIn("font-variant-numeric", text)
            self.driver.find_element(By.CSS_SELECTOR, 'button.sort[data-key="rho"]').click()
            self.driver.find_element(By.ID, "pair-filter").send_keys(str(N))
            name, text = self.saved("#save-pairs")
            self.assertEqual(name, "pairs.csv")
            rows = list(csv.reader(io.StringIO(text)))
            self.assertEqual(rows[0], ["a", "series a", "b", "series b", "rho", "d"])
            shown = [[int(a) - 1, int(b) - 1] for a, _, b, _, _, _ in rows[1:]]
            expected = sorted(([a, N - 1] for a in range(N - 1)),
                              key=lambda pair: (fixture.rho[pair[0]][pair[1]] == "nan",
                                                -float(fixture.rho[pair[0]][pair[1]])))
            self.assertEqual(shown, expected)
            self.assertEqual([row[1] for row in rows[1:]],
                             [fixture.names[a] for a, _ in expected])
            self.assertEqual([row[4] for row in rows[1:]],
                             [fixture.rho[a][b] for a, b in expected])
        self.each(check)

    def test_without_javascript_the_pictures_and_tables_are_there(self):
        def check(fixture):
            self.driver.execute_cdp_cmd("Emulation.setScriptExecutionDisabled", {"value": True})
            try:
                self.driver.get(fixture.url)
                count = self.driver.find_elements
                self.assertEqual(len(count(By.CSS_SELECTOR, "#rho-map rect.cell")), N * N)
                self.assertEqual(len(count(By.CSS_SELECTOR, "#d-map rect.cell")), N * N)
                self.assertEqual(len(count(By.CSS_SELECTOR, "#pairs tbody tr")), N * (N - 1) // 2)
                self.assertEqual(len(count(By.CSS_SELECTOR, "svg.spectrum rect.bar")),
                                 N - (fixture.title is not None))
                # Controls that only a script could serve are not offered.
                self.assertFalse(self.driver.find_element(By.ID, "mark-series").is_displayed())
                self.assertEqual(len(count(By.CSS_SELECTOR, "svg.tree .link")), N - 1)
                self.assertEqual(len(count(By.CSS_SELECTOR, "svg.planar .link")), 3 * (N - 2))
            finally:
                self.driver.execute_cdp_cmd("Emulation.setScriptExecutionDisabled",
                                            {"value": False})
        self.each(check)

    def at_width(self, width):
        """The page laid out WIDTH CSS pixels wide, as a phone's screen is for 390."""
        self.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
            "width": width, "height": 900, "deviceScaleFactor": 1, "mobile": width < 600})

    def broken_numbers(self):
        """The numeric cells of every table whose text takes more than one line."""
        return self.driver.execute_script("""
            const broken = [];
            for (const cell of document.querySelectorAll("td.num, th.num")) {
              if (!cell.checkVisibility()) continue;
              const range = document.createRange();
              range.selectNodeContents(cell);
              // Boxes on one line overlap in height; one below another does not.
              const rects = Array.from(range.getClientRects()).filter(rect => rect.height > 0);
              const lowestTop = Math.max(...rects.map(rect => rect.top));
              const highestBottom = Math.min(...rects.map(rect => rect.bottom));
              if (lowestTop >= highestBottom - 1)
                broken.push(cell.closest("table").id + ": " + cell.textContent);
            }
            return broken;""")

    def test_no_number_is_broken_across_lines_nor_the_page_wider_than_the_screen(self):
        def check(fixture):
            heights = {}
            for label, width in WIDTHS.items():
                self.at_width(width)
                self.assertEqual(self.broken_numbers()[:5], [], label)
                laid = self.driver.execute_script("""
                    const summary = document.querySelector("dl.summary dd");
                    return [document.documentElement.scrollWidth,
                            document.documentElement.clientWidth,
                            summary.getBoundingClientRect().width,
                            document.documentElement.scrollHeight];""")
                self.assertLessEqual(laid[0], laid[1], label)
                # The summary's words get most of the screen's width, on a phone too.
                self.assertGreater(laid[2], 0.6 * min(width, 1440) - 40, label)
                heights[label] = laid[3]
                if label == "phone" and fixture.title is None:
                    # Half again the desktop's height, not twice it as before.
                    self.assertLess(heights["phone"], 1.6 * heights["desktop"])
                # A number stands right-aligned in figures of one width, its point in
                # line with the points above and below it.
                points = self.driver.execute_script("""
                    return Array.from(document.querySelectorAll("#pairs td.rho .fraction"),
                      span => Math.round(span.getBoundingClientRect().left)).slice(0, 40);""")
                self.assertEqual(len(set(points)), 1, label)
        self.each(check)

    def test_printed_to_pdf_every_page_of_pairs_has_its_header_and_the_lists_are_open(self):
        if PDFTOTEXT is None:
            self.skipTest("pdftotext is not installed (Debian: apt-get install poppler-utils)")

        def check(fixture):
            # Printing as the browser's own print does: no emulated screen.
            self.driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {"media": ""})
            printed = self.driver.execute_cdp_cmd("Page.printToPDF", {
                "paperWidth": 8.27, "paperHeight": 11.69, "printBackground": True})
            path = os.path.join(fixture.directory, "report.pdf")
            with open(path, "wb") as file:
                file.write(base64.b64decode(printed["data"]))
            text = subprocess.run([PDFTOTEXT, "-layout", path, "-"], check=True,
                                  capture_output=True, text=True).stdout
            pages = text.split("\f")
            started = next(k for k, page in enumerate(pages)
                           if "Every pair of series" in page)
            ended = next(k for k, page in enumerate(pages) if "each link saves one" in page)
            self.assertGreater(ended, started + 1, "the pairs fill more than one page")
            header = re.compile(r"^\s*a\s+series a\s+b\s+series b\s+ρ\s+d\s*$", re.M)
            for number in range(started, ended + 1):
                if re.search(r"^\s*\d+\s.*\d\.\d+\s*$", pages[number], re.M):
                    self.assertRegex(pages[number], header, f"page {number + 1}")
            # The clustered order and both lists of links, closed on screen, print.
            self.assertIn(f"({fixture.order[-1] + 1})", text)
            self.assertGreaterEqual(len(re.findall(header, text)), ended - started + 1 + 2)
        self.each(check)

    def test_the_printed_page_cuts_nothing_off_on_a4_or_letter(self):
        def check(fixture):
            self.driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {"media": "print"})
            for paper, width in PRINT_WIDTHS.items():
                self.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
                    "width": width, "height": 1000, "deviceScaleFactor": 1, "mobile": False})
                cut = self.driver.execute_script("""
                    const page = document.documentElement.clientWidth;
                    const cut = [];
                    for (const element of document.body.querySelectorAll("*")) {
                      if (!element.checkVisibility()) continue;
                      const box = element.getBoundingClientRect();
                      if (box.width === 0 && box.height === 0) continue;
                      if (box.left < -0.5 || box.right > page + 0.5)
                        cut.push(element.tagName + "." + element.getAttribute("class") + " " +
                                 Math.round(box.left) + ".." + Math.round(box.right));
                    }
                    return [document.documentElement.scrollWidth, page, cut.slice(0, 5)];""")
                self.assertEqual(cut[2], [], paper)
                # A number is never broken across lines on paper either.
                self.assertEqual(self.broken_numbers()[:5], [], paper)
                self.assertLessEqual(cut[0], cut[1], paper)
            # The printed pictures are whole: neither hidden nor squeezed to nothing.
            self.assertTrue(self.driver.find_element(By.ID, "rho-map").is_displayed())
            self.assertGreater(self.driver.find_element(By.ID, "d-map").size["width"], 500)
        self.each(check)


if __name__ == "__main__":
    unittest.main()
