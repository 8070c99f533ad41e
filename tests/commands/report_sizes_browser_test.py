#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Tests of price_correlation_report at 2, 50 and 100 series (and 500 with --large) in
headless Chromium: the page's size and load time, no console error, the hover of a
cell (a rectangle up to 100 series, the heatmap's image beyond) naming its pair, every
name in the page, the table of pairs as long as it says, and, where the page draws
it, the planar graph without crossings or links through boxes.

Run by ctest; by hand: /usr/bin/python3 -B tests/commands/report_sizes_browser_test.py [--large]
"""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

from fixtures import COMMANDS, matrix_texts, skip_unless
from sized_runs import sized_run

REPORT = os.path.join(COMMANDS, "price_correlation_report")
ANALYZE = os.path.join(COMMANDS, "price_correlation_analyze")
LARGE = "--large" in sys.argv
SIZES = (500,) if LARGE else (2, 50, 100)
# Beyond so many series the heatmaps are images.
RASTER_ABOVE = 100
# The page of 500 series stays under 5 MB; Chromium loads it in under 3 s. The time is
# a sanity bound on a shared machine, not a benchmark.
MOST_BYTES = 5 * 1000 * 1000
MOST_SECONDS = 3.0

skip_unless(modules=[("selenium", "python3-selenium"), ("numpy", "python3-numpy"),
                     ("networkx", "python3-networkx")],
            programs=[("/usr/bin/chromium", "chromium"), ("/usr/bin/chromedriver",
                                                          "chromium-driver"),
                      ("neato", "graphviz")], why="the browser test")
from report_browser_test import check_planar_drawing, start_browser  # noqa: E402
from selenium.webdriver.common.action_chains import ActionChains  # noqa: E402
from selenium.webdriver.common.actions.action_builder import ActionBuilder  # noqa: E402
from selenium.webdriver.common.by import By  # noqa: E402


class ReportSizes(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.mkdtemp()
        cls.driver = start_browser(os.path.join(cls.scratch, "profile"))

    @classmethod
    def tearDownClass(cls):
        cls.driver.quit()
        shutil.rmtree(cls.scratch)

    def report(self, count):
        directory = sized_run(os.path.join(self.scratch, f"run{count}"), count)
        subprocess.run([REPORT, directory], check=True, stdout=subprocess.DEVNULL)
        with open(os.path.join(directory, "names.txt"), encoding="utf-8") as file:
            names = file.read().splitlines()
        return directory, names

    def load(self, path):
        """Opens PATH; the seconds from the start of navigation to the end of load."""
        self.driver.get("about:blank")
        self.driver.get_log("browser")
        self.driver.get("file://" + os.path.abspath(path))
        return self.driver.execute_script(
            "const t = performance.getEntriesByType('navigation')[0];"
            "return t.loadEventEnd / 1000;")

    def hover(self, count, kind, order, row, column):
        """Moves the pointer over the cell at clustered ROW and COLUMN of heatmap KIND;
        the tip's lines."""
        if count <= RASTER_ABOVE:
            target = self.driver.find_element(
                By.CSS_SELECTOR, f'#{kind}-map rect.cell[data-r="{order[row]}"]'
                                 f'[data-c="{order[column]}"]')
            ActionChains(self.driver).move_to_element(target).perform()
        else:
            # The cell's centre scrolled to the middle of the window, then the pointer
            # moved there in the window's own coordinates.
            image = self.driver.find_element(By.CSS_SELECTOR, f"#{kind}-map image.cells-image")
            x, y = self.driver.execute_script(
                "const [image, count, row, column] = arguments;"
                "let r = image.getBoundingClientRect();"
                "window.scrollBy(0, r.top + (row + 0.5) * r.height / count"
                " - window.innerHeight / 2);"
                "r = image.getBoundingClientRect();"
                "return [r.left + (column + 0.5) * r.width / count,"
                " r.top + (row + 0.5) * r.height / count];", image, count, row, column)
            actions = ActionBuilder(self.driver)
            actions.pointer_action.move_to_location(int(x), int(y))
            actions.perform()
        return self.driver.find_element(By.ID, "tip").text.split("\n")

    def test_size_load_hover_names_and_pairs(self):
        for count in SIZES:
            with self.subTest(series=count):
                directory, names = self.report(count)
                path = os.path.join(directory, "report.html")
                size = os.path.getsize(path)
                seconds = self.load(path)
                print(f"{count} series: {size:,} bytes, loaded in {seconds:.2f} s",
                      file=sys.stderr)
                self.assertLess(size, MOST_BYTES)
                self.assertLess(seconds, MOST_SECONDS)
                errors = [entry["message"] for entry in self.driver.get_log("browser")
                          if entry["level"] == "SEVERE"]
                self.assertEqual(errors, [])
                rho = matrix_texts(os.path.join(directory, "cross.txt"))
                d = matrix_texts(os.path.join(directory, "distance.txt"))
                order = self.driver.execute_script(
                    "return JSON.parse(document.getElementById('report-data')"
                    ".textContent).order;")
                self.assertEqual(sorted(order), list(range(count)))
                for kind, row, column in (("rho", 0, count - 1), ("d", count - 1, 0),
                                          ("rho", count // 2, count // 3)):
                    # The page may draw a cell of 500 smaller than a pixel, and the pointer
                    # stands on whole pixels: the tip names the cell or a neighbour.
                    near = 0 if count <= RASTER_ABOVE else 1
                    tips = [[f"\u2068{names[a]}\u2069 with \u2068{names[b]}\u2069",
                             f"ρ {rho[a][b]}, d {d[a][b]}"]
                            for r in range(max(0, row - near), min(count, row + near + 1))
                            for c in range(max(0, column - near),
                                           min(count, column + near + 1))
                            for a, b in [(order[r], order[c])]]
                    self.assertIn(self.hover(count, kind, order, row, column), tips,
                                  (kind, row, column))
                options = [option.get_attribute("title") for option in
                           self.driver.find_elements(By.CSS_SELECTOR, "#mark-series option")]
                self.assertEqual(options[1:], names)
                pairs = count * (count - 1) // 2
                rows = self.driver.find_elements(By.CSS_SELECTOR, "#pairs tbody tr")
                self.assertEqual(len(rows), min(pairs, 200))
                source = self.driver.page_source
                self.assertTrue(all(name in source for name in names))
                if count <= RASTER_ABOVE:
                    # The analysis's links, once the page is open: 3 (N - 2), or the one
                    # link of 2 series.
                    subprocess.run([ANALYZE, directory], check=True, stdout=subprocess.DEVNULL)
                    check_planar_drawing(self, self.driver, directory,
                                         3 * (count - 2) if count >= 3 else 1)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]])
