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

import html
import importlib.util
import os
import shutil
import subprocess
import tempfile
import unittest

from fixtures import COMMANDS, hostile_csv, hostile_names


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
        return hostile_csv(os.path.join(self.scratch, "prices.csv"), self.names)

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
            # Each file's fields: how many, and the columns of a series' number and of
            # its name; every other field is a number the file gives.
            layouts = [("tree.txt", 6, ((0, 2), (1, 3))), ("pmfg.txt", 6, ((0, 2), (1, 3))),
                       ("order.txt", 3, ((1, 2),))]
            for name, width, named in layouts:
                with open(os.path.join(self.run_directory, name), encoding="utf-8") as file:
                    lines = [line.split("\t") for line in file.read().splitlines()[1:]]
                shown = set()
                name_columns = {column for _, column in named}
                for fields in lines:
                    self.assertEqual(len(fields), width, (name, fields))
                    for number, column in named:
                        # The whole field is the series' own name, as written.
                        self.assertEqual(fields[column], self.names[int(fields[number]) - 1])
                        shown.add(fields[column])
                    for column, field in enumerate(fields):
                        if column not in name_columns:
                            self.assertRegex(field, r"^[-+0-9.e]+$|^nan$|^-?inf$", name)
                # Every series is in the tree, the planar graph and the order.
                self.assertEqual(shown, set(self.names), name)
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
