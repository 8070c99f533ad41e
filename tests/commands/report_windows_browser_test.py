#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Tests of the report's chart through time in headless Chromium, at a desktop's 1400
and a phone's 390 pixels: each point drawn, read back through the chart's own axes (its
value ticks and its year ticks, on the screen), is its window's figure in windows.tsv
and at its last date, to the coordinates' rounding; each nan is no point; the hover
column under each window holds that window's text; the marked window stands at its
date; the texts stay readable and the page no wider than the screen, on paper too; no
console error, and axe-core finds no violation in the section.

Run by ctest; by hand: /usr/bin/python3 -B tests/commands/report_windows_browser_test.py
"""

import datetime
import os
import shutil
import subprocess
import tempfile
import unittest

from fixtures import COMMANDS, skip_unless

skip_unless(modules=[("selenium", "python3-selenium"), ("numpy", "python3-numpy"),
                     ("networkx", "python3-networkx")],
            programs=[("/usr/bin/chromium", "chromium"), ("/usr/bin/chromedriver",
                                                          "chromium-driver"),
                      ("neato", "graphviz")], why="the browser test")
from report_browser_test import AXE_CORE, PRINT_WIDTHS, WIDTHS, start_browser  # noqa: E402
from report_windows_test import MARKED, MEASURES, fixture_rows, windows_run  # noqa: E402

REPORT = os.path.join(COMMANDS, "price_correlation_report")
# Coordinates are written to a tenth of the chart's unit: a point is within half of
# that of where its figure and date put it.
ROUNDING = 0.05
# The chart's texts on screen, in CSS pixels, at least.
LEAST_TEXT_PIXELS = 9

# Every point of each measure in the chart's own units, and the same on the screen;
# the axes' ticks likewise; the hover column under each point.
READ_CHART = """
const svg = document.getElementById("windows-map");
svg.scrollIntoView({block: "center"});
const matrix = svg.getScreenCTM();
function screen(x, y) {
  const p = new DOMPoint(x, y).matrixTransform(matrix);
  return [p.x, p.y];
}
const measures = {};
for (const group of svg.querySelectorAll("g.measure")) {
  const lines = Array.from(group.querySelectorAll("polyline"),
    line => Array.from(line.points, p => [p.x, p.y].concat(screen(p.x, p.y))));
  const dots = Array.from(group.querySelectorAll("circle"), dot => {
    const x = dot.cx.baseVal.value, y = dot.cy.baseVal.value;
    return [x, y].concat(screen(x, y));
  });
  measures[group.dataset.measure] = {lines, dots};
}
const values = Array.from(svg.querySelectorAll("text.value-tick"), text => {
  const y = Number(text.getAttribute("y"));
  return [Number(text.textContent), y, screen(0, y)[1]];
});
const days = Array.from(svg.querySelectorAll("text.date-tick"), text => {
  const x = Number(text.getAttribute("x"));
  return [text.textContent, x, screen(x, 0)[0]];
});
const box = svg.getBoundingClientRect();
const hovers = [];
for (const [x] of measures.mean_correlation.dots) {
  const [hx, hy] = screen(x, Number(svg.viewBox.baseVal.height) / 2);
  const hit = document.elementFromPoint(hx, hy);
  const title = hit && hit.querySelector("title");
  hovers.push(title ? title.textContent.split("\\n")[0] : null);
}
const texts = Array.from(svg.querySelectorAll("text"), text => {
  const r = text.getBoundingClientRect();
  return [text.textContent, r.left, r.right, r.height,
          parseFloat(getComputedStyle(text).fontSize) * matrix.a];
});
const marked = svg.querySelector(".marked-window line");
return {measures, values, days, hovers, texts,
        marked: marked && [Number(marked.getAttribute("x1")), screen(Number(marked.getAttribute("x1")), 0)[0]],
        width: box.width, page: [document.documentElement.scrollWidth,
                                 document.documentElement.clientWidth]};
"""


def day(date):
    return datetime.date.fromisoformat(date).toordinal()


def tick_day(label):
    """The day of a date tick's label: a year's first day, a month's (YYYY-MM), or the
    date itself."""
    return day({4: f"{label}-01-01", 7: f"{label}-01"}.get(len(label), label))


def scale(ticks):
    """The linear map read off an axis's first and last ticks (value, unit coordinate,
    screen coordinate): from a screen coordinate to the value there, and how far that
    value may be off when the point and both ticks are each rounded to ROUNDING units."""
    (v0, u0, s0), (v1, u1, s1) = ticks[0], ticks[-1]
    unit = abs((v1 - v0) / (u1 - u0))

    def value(s):
        return v0 + (s - s0) * (v1 - v0) / (s1 - s0)

    def off(s):
        return ROUNDING * unit * (1 + (abs(s - s0) + abs(s - s1)) / abs(s1 - s0)) + 1e-9
    return value, off


class ThroughTimeInBrowser(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.mkdtemp()
        header, rows = fixture_rows()
        # A nan among the tree lengths too, beside the fixture's own.
        rows[4][header.index("tree_length")] = "nan"
        cls.directory, cls.rows = windows_run(os.path.join(cls.scratch, "run"),
                                              [fields[:8] + ["<b>bold</b> \u202eReversed"]
                                               for fields in rows])
        cls.header = header
        subprocess.run([REPORT, cls.directory], check=True, stdout=subprocess.DEVNULL)
        cls.url = "file://" + os.path.abspath(os.path.join(cls.directory, "report.html"))
        cls.driver = start_browser(os.path.join(cls.scratch, "profile"))

    @classmethod
    def tearDownClass(cls):
        cls.driver.quit()
        shutil.rmtree(cls.scratch)

    def at_width(self, width, media="screen"):
        self.driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {"media": media})
        self.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
            "width": width, "height": 900, "deviceScaleFactor": 1, "mobile": width < 600})

    def open(self):
        self.driver.get("about:blank")
        self.driver.get_log("browser")
        self.driver.get(self.url)

    def test_points_are_the_files_figures_at_their_dates_at_both_widths(self):
        lasts = [day(fields[1]) for fields in self.rows]
        for label, width in WIDTHS.items():
            with self.subTest(width=label):
                self.at_width(width)
                self.open()
                found = self.driver.execute_script(READ_CHART)
                value_of, value_off = scale(found["values"])
                day_of, day_off = scale([(tick_day(text), x, sx)
                                          for text, x, sx in found["days"]])
                def window_of(point, measure, column):
                    """The window a point stands for, its figure checked."""
                    _, _, sx, sy = point
                    date = day_of(sx)
                    k = min(range(len(lasts)), key=lambda k: abs(lasts[k] - date))
                    self.assertLessEqual(abs(date - lasts[k]), day_off(sx))
                    figure = self.rows[k][column]
                    self.assertNotIn(figure, ("", "nan"), (measure, k))
                    self.assertAlmostEqual(value_of(sy), float(figure), delta=value_off(sy),
                                           msg=(measure, k))
                    return k

                for measure in MEASURES:
                    column = self.header.index(measure)
                    finite = [k for k, fields in enumerate(self.rows)
                              if fields[column] not in ("", "nan")]
                    drawn = found["measures"][measure]
                    # A dot for each finite figure (fewer than 100 windows), none for a
                    # nan; a line for each run of two or more, none across a gap.
                    dots = [window_of(point, measure, column) for point in drawn["dots"]]
                    self.assertEqual(sorted(dots), finite, measure)
                    lines = [[window_of(point, measure, column) for point in line]
                             for line in drawn["lines"]]
                    runs = []
                    for k in finite:
                        if runs and runs[-1][-1] == k - 1:
                            runs[-1].append(k)
                        else:
                            runs.append([k])
                    self.assertEqual(lines, [run for run in runs if len(run) > 1], measure)
                # The hover column under each window is that window's.
                self.assertEqual(found["hovers"],
                                 [f"window {fields[0]} to {fields[1]}" for fields in self.rows])
                self.assertAlmostEqual(day_of(found["marked"][1]), lasts[MARKED],
                                       delta=day_off(found["marked"][1]))
                errors = [entry["message"] for entry in self.driver.get_log("browser")
                          if entry["level"] == "SEVERE"]
                self.assertEqual(errors, [])

    def test_readable_on_a_phone_and_on_paper_and_no_wider_than_the_page(self):
        widths = dict(WIDTHS, **{f"print {paper}": width
                                 for paper, width in PRINT_WIDTHS.items()})
        for label, width in widths.items():
            with self.subTest(width=label):
                self.at_width(width, "print" if label.startswith("print") else "screen")
                self.open()
                found = self.driver.execute_script(READ_CHART)
                self.assertLessEqual(found["page"][0], found["page"][1])
                self.assertLessEqual(found["width"], found["page"][1])
                for text, _, _, _, pixels in found["texts"]:
                    self.assertGreaterEqual(pixels, LEAST_TEXT_PIXELS, text)
                # The date labels stand apart, the value labels inside the page.
                dates = sorted((left, right) for text, left, right, _, _ in found["texts"]
                               if text in {t for t, _, _ in found["days"]})
                for (_, right), (left, _) in zip(dates, dates[1:]):
                    self.assertLess(right, left)
                self.assertTrue(all(left >= 0 for _, left, _, _, _ in found["texts"]))

    def test_no_markup_from_a_name_and_axe_core_finds_no_violation(self):
        self.at_width(WIDTHS["desktop"])
        self.open()
        self.assertEqual(self.driver.execute_script(
            "return document.querySelectorAll('#through-time b, #through-time img').length"), 0)
        if not os.path.isfile(AXE_CORE):
            print(f"SKIPPED: the accessibility check needs npm's axe-core at {AXE_CORE}")
            self.skipTest("axe-core is not installed")
        with open(AXE_CORE, encoding="utf-8") as file:
            axe = file.read()
        self.driver.set_script_timeout(120)
        for label, width in WIDTHS.items():
            with self.subTest(width=label):
                self.at_width(width)
                self.open()
                self.driver.execute_script(axe)
                found = self.driver.execute_async_script("""
                    const done = arguments[arguments.length - 1];
                    axe.run({include: [["#through-time"]]}, {resultTypes: ["violations"]}).then(
                      results => done(results.violations.map(violation => violation.id + ": " +
                        violation.nodes.slice(0, 3).map(node => node.target.join(" "))
                          .join(", "))),
                      error => done(["axe failed: " + error]));""")
                self.assertEqual(found, [])


if __name__ == "__main__":
    unittest.main()
