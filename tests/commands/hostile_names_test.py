#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Series names are data, never code: a CSV whose tickers are shell, gnuplot and HTML
text goes through the importer, the tool, the structure, both pictures, the clustering
and the report, and no command runs (no marker file appears) while every name comes out
as it was written.

Run by ctest, which names the built tool in PRICE_CORRELATION_TOOL; by hand:
PRICE_CORRELATION_TOOL=build/dev/price_correlation /usr/bin/python3 -B \
    tests/commands/hostile_names_test.py
"""

import csv
import datetime
import html
import importlib.util
import os
import random
import shutil
import subprocess
import tempfile
import unittest

from trading_days import weekdays

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
COMMANDS = os.path.join(ROOT, "commands")


def hostile_names(marker):
    """Names that run `touch marker` if a shell, gnuplot or a browser ever took them for
    code, and names that would break a careless format; 20 in all, each different."""
    names = [
        f"`touch {marker}`",
        f"$(touch {marker})",
        f"\" . system(\"touch {marker}\") . \"",
        f"' . system('touch {marker}') . '",
        f"\\\"; system \"touch {marker}\"; \\\"",
        f"; touch {marker} #",
        "<img src=x onerror=alert(1)>",
        "</script><script>alert(1)</script>",
        "\"quoted\", with a comma",
        "back\\slash \\n",
        "{{curly}} %s %n @{at}",
        "&amp; &lt; ]]>",
        "--help",
        "Énergie ✓ 株",
        "a\u00a0b",
    ]
    return names + [f"Plain {number}" for number in range(len(names) + 1, 21)]


class HostileNames(unittest.TestCase):
    def setUp(self):
        self.scratch = tempfile.mkdtemp()
        self.marker = os.path.join(self.scratch, "ran")
        self.names = hostile_names(self.marker)
        # The run directory's own name is shown in the pictures' titles; a file name
        # holds no slash, so it names the marker through the environment.
        self.run_directory = os.path.join(self.scratch,
                                          "run `touch \"$MARKER\"` $(touch \"$MARKER\")")
        os.mkdir(self.run_directory)

    def tearDown(self):
        shutil.rmtree(self.scratch)

    def command(self, name, *arguments):
        done = subprocess.run([os.path.join(COMMANDS, name), *arguments],
                              cwd=self.run_directory, capture_output=True, text=True,
                              check=False, env=dict(os.environ, MARKER=self.marker))
        self.assertEqual(done.returncode, 0, f"{name}: {done.stderr}")
        self.assertFalse(os.path.exists(self.marker), f"{name} ran a series name")
        return done

    def write_csv(self):
        generator = random.Random(5)
        prices = [100.0] * 20
        path = os.path.join(self.scratch, "prices.csv")
        with open(path, "w", newline="", encoding="utf-8") as file:
            writer = csv.writer(file)
            writer.writerow(["Date"] + self.names)
            for date in weekdays(260, datetime.date(2016, 1, 4)):
                prices = [price * (1 + generator.gauss(0, 0.01) + 0.002 * (k % 4))
                          for k, price in enumerate(prices)]
                writer.writerow([date] + [f"{price:.2f}" for price in prices])
        return path

    def test_names_travel_as_text_through_every_command(self):
        tool = os.environ.get("PRICE_CORRELATION_TOOL")
        if not tool:
            self.skipTest("PRICE_CORRELATION_TOOL names no built tool")
        self.command("price_correlation_import", "--directory", ".", self.write_csv())
        with open(os.path.join(self.run_directory, "names.txt"), encoding="utf-8") as file:
            self.assertEqual(file.read(), "".join(name + "\n" for name in self.names))
        subprocess.run([tool], cwd=self.run_directory, check=True)

        if importlib.util.find_spec("numpy") and importlib.util.find_spec("networkx"):
            self.command("price_correlation_analyze")
            for name in ("tree.txt", "pmfg.txt", "order.txt"):
                with open(os.path.join(self.run_directory, name), encoding="utf-8") as file:
                    lines = file.read().splitlines()[1:]
                shown = {field for line in lines for field in line.split("\t")}
                self.assertTrue(shown & set(self.names), name)
                self.assertLessEqual(shown & set(self.names), set(self.names))
            with open(os.path.join(self.run_directory, "order.txt"), encoding="utf-8") as file:
                ordered = [line.split("\t")[2] for line in file.read().splitlines()[1:]]
            self.assertEqual(sorted(ordered), sorted(self.names))

            self.command("price_correlation_report")
            with open(os.path.join(self.run_directory, "report.html"), encoding="utf-8") as file:
                page = file.read()
            for name in self.names:
                if any(character in name for character in "<>&"):
                    self.assertNotIn(name, page)
                    self.assertIn(html.escape(name, quote=False), page)
            self.assertNotIn("<img src=x", page)
            self.assertNotIn("</script><script>alert", page)

        clustered = self.command(os.path.join("plot", "cluster_series.py"), "--names",
                                 "names.txt", "distance.txt")
        for name in self.names:
            self.assertIn(name, clustered.stdout)

        if shutil.which("gnuplot"):
            for options in (["--names", "names.txt", "--cluster"], ["--names", "names.txt"],
                            ["--cluster"], []):
                with self.subTest(options=options):
                    self.command("price_correlation_plot", *options, ".", "picture.png")
                    with open(os.path.join(self.run_directory, "picture.png"), "rb") as file:
                        self.assertEqual(file.read(8), b"\x89PNG\r\n\x1a\n")
                    os.remove(os.path.join(self.run_directory, "picture.png"))
            if shutil.which("neato"):
                self.command("price_correlation_plot", "--names", "names.txt", "--tree", ".",
                             "tree.png")
                self.assertTrue(os.path.getsize(os.path.join(self.run_directory, "tree.png")))
        self.assertFalse(os.path.exists(self.marker))


if __name__ == "__main__":
    unittest.main()
