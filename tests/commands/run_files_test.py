#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Tests of the commands' shared code: outputs replaced all together or not at all, the
names a series may have, the dates file, messages that quote a user's text briefly, and
the package's version against the build's.

Run by ctest; by hand: /usr/bin/python3 -B tests/commands/run_files_test.py
"""

import contextlib
import io
import os
import re
import subprocess
import tempfile
import unittest
from unittest import mock

from fixtures import ROOT

from price_correlation_tools import VERSION, cli  # noqa: E402
from price_correlation_tools.run import files, output, text  # noqa: E402


class WriteTogether(unittest.TestCase):
    def setUp(self):
        self.scratch = tempfile.TemporaryDirectory()
        self.directory = self.scratch.name
        for name in ("a.txt", "b.txt"):
            with open(os.path.join(self.directory, name), "w") as file:
                file.write(f"earlier {name}\n")

    def tearDown(self):
        self.scratch.cleanup()

    def contents(self):
        found = {}
        for name in sorted(os.listdir(self.directory)):
            path = os.path.join(self.directory, name)
            found[name] = open(path).read() if os.path.isfile(path) else "<directory>"
        return found

    def test_every_file_is_replaced_and_nothing_else_is_left(self):
        said = []
        output.write_together(self.directory, {"a.txt": "new a\n", "c.txt": "new c\n"},
                                 announce=lambda: said.append(self.contents()))
        expected = {"a.txt": "new a\n", "b.txt": "earlier b.txt\n", "c.txt": "new c\n"}
        self.assertEqual(self.contents(), expected)
        # The success line is said once every file is in place, earlier ones still aside.
        self.assertEqual({name: text for name, text in said[0].items()
                          if not name.startswith(".")}, expected)
        mode = os.stat(os.path.join(self.directory, "c.txt")).st_mode & 0o777
        mask = os.umask(0)
        os.umask(mask)
        self.assertEqual(mode, 0o666 & ~mask)

    def test_a_failure_at_any_step_leaves_every_file_as_it_was(self):
        earlier = self.contents()
        real_replace = os.replace

        def failing_replace(after):
            calls = []

            def replace(source, target):
                calls.append(target)
                if len(calls) == after:
                    raise OSError(28, "No space left on device")
                return real_replace(source, target)
            return replace

        def failing_announce():
            raise cli.Refusal("standard output cannot be written: No space left on device")

        cases = [
            {"why": "the first rename fails", "replace": failing_replace(1),
             "message": "cannot be written: No space left on device"},
            {"why": "the second file's rename fails after the first is in place",
             "replace": failing_replace(2), "message": "cannot be written"},
            {"why": "the success line cannot be said", "announce": failing_announce,
             "message": "standard output cannot be written"},
        ]
        for case in cases:
            with self.subTest(case["why"]):
                with mock.patch("os.replace", case.get("replace", real_replace)):
                    with self.assertRaises(cli.Refusal) as raised:
                        output.write_together(
                            self.directory, {"a.txt": "new a\n", "b.txt": "new b\n",
                                             "c.txt": "new c\n"},
                            announce=case.get("announce"))
                self.assertIn(case["message"], str(raised.exception))
                self.assertEqual(self.contents(), earlier)

    def test_an_output_that_is_a_directory_is_refused_before_anything_changes(self):
        os.mkdir(os.path.join(self.directory, "c.txt"))
        earlier = self.contents()
        with self.assertRaises(cli.Refusal) as raised:
            output.write_together(self.directory, {"a.txt": "new\n", "c.txt": "new\n"})
        self.assertIn("c.txt: is a directory", str(raised.exception))
        self.assertEqual(self.contents(), earlier)


class Names(unittest.TestCase):
    def test_a_name_is_one_line_of_visible_text(self):
        cases = [
            {"name": "AAPL", "problem": None},
            {"name": "Énergie 5", "problem": None},
            {"name": "`touch x` $(id) <b>", "problem": None},
            {"name": "", "problem": "is empty or only white space"},
            {"name": " \u00a0\u3000", "problem": "is empty or only white space"},
            {"name": "A\tB", "problem": "holds the control character U+0009"},
            {"name": "A\x1b[31m", "problem": "holds the control character U+001B"},
            {"name": "A\x7f", "problem": "holds the control character U+007F"},
            {"name": "A\x85", "problem": "holds the control character U+0085"},
            {"name": "A\u2028B", "problem": "holds the control character U+2028"},
            {"name": "A\x00", "problem": "holds the control character U+0000"},
            {"name": "\udcff.csv", "problem": "is not UTF-8 text"},
        ]
        for case in cases:
            with self.subTest(repr(case["name"])):
                self.assertEqual(text.name_problem(case["name"]), case["problem"])

    def test_a_name_twice_is_refused_naming_both_places(self):
        with self.assertRaises(cli.Refusal) as raised:
            text.check_names(["A", "B", "A"], lambda index: f"column {index + 1}")
        self.assertEqual(str(raised.exception), "column 3: the name 'A' is also that of "
                         "column 1; each series needs a name of its own")


class Dates(unittest.TestCase):
    def test_dates_file_holds_253_increasing_dates(self):
        good = [f"2015-{month:02d}-{day:02d}" for month in range(1, 13)
                for day in range(1, 29)][:253]
        cases = [
            {"why": "as written", "lines": good, "message": None},
            {"why": "one short", "lines": good[:-1], "message": "holds 252 lines"},
            {"why": "one too many", "lines": good + ["2016-01-01"],
             "message": "line 254 is one too many"},
            {"why": "not a date", "lines": good[:5] + ["2015-02-30"] + good[6:],
             "message": "line 6: '2015-02-30' is not a date"},
            {"why": "a repeat", "lines": good[:5] + [good[4]] + good[6:],
             "message": "line 6: 2015-01-05 does not come after 2015-01-05"},
        ]
        with tempfile.TemporaryDirectory() as directory:
            path = os.path.join(directory, "dates.txt")
            for case in cases:
                with self.subTest(case["why"]):
                    with open(path, "w") as file:
                        file.write("".join(line + "\n" for line in case["lines"]))
                    if case["message"] is None:
                        self.assertEqual(files.read_dates(path, 253), good)
                    else:
                        with self.assertRaises(cli.Refusal) as raised:
                            files.read_dates(path, 253)
                        self.assertIn(case["message"], str(raised.exception))


class Bounds(unittest.TestCase):
    def test_a_file_is_read_up_to_its_bound_and_refused_past_it(self):
        with tempfile.TemporaryDirectory() as directory:
            path = os.path.join(directory, "file")
            with open(path, "wb") as file:
                file.write(b"x" * 100)
            # Whether it says its size (a file) or not (a pipe, a device).
            read_end, write_end = os.pipe()
            os.write(write_end, b"x" * 100)
            os.close(write_end)
            try:
                self.assertEqual(files.read_bytes(f"/dev/fd/{read_end}", 100, "big"),
                                 b"x" * 100)
            finally:
                os.close(read_end)
            self.assertEqual(files.read_bytes(path, 100, "big"), b"x" * 100)
            for source, most in ((path, 99), ("/dev/zero", 3 << 20)):
                with self.subTest(source=source):
                    with self.assertRaises(cli.Refusal) as raised:
                        files.read_bytes(source, most, "is too big")
                    self.assertEqual(str(raised.exception), f"{source}: is too big")

    def test_the_bounds_hold_500_series_over_a_century(self):
        # The widest cell the tool writes, names of a kilobyte, every day of 100 years.
        cell = "-1.23457e-308"
        self.assertGreater(files.RUN_FILE_BYTES["matrix"], 500 * (500 * (len(cell) + 1) + 2))
        self.assertGreater(files.RUN_FILE_BYTES["names"], 500 * 1026)
        self.assertGreater(files.RUN_FILE_BYTES["dates"], 36525 * len("2016-01-04\r\n"))
        self.assertGreater(files.RUN_FILE_BYTES["prices"], 500 * 25 * 252 * 20)


class Messages(unittest.TestCase):
    def test_quoted_text_is_short_and_one_line(self):
        cases = [
            {"text": "12.5", "quoted": "'12.5'"},
            {"text": "x" * 100_000, "quoted": "'" + "x" * 32 + "...'"},
            # Cut before a character, never inside its bytes.
            {"text": "é" * 20, "quoted": "'" + "é" * 16 + "...'"},
            {"text": "a\nb\x1b", "quoted": "'a\\nb\\x1b'"},
        ]
        for case in cases:
            with self.subTest(case["text"][:10]):
                self.assertEqual(cli.quoted(case["text"]), case["quoted"])

    def test_a_refusal_is_one_line_whatever_its_path_holds(self):
        def refuse(arguments):
            raise cli.Refusal("run\nnext/cross.txt: cannot be read: No such file or directory")

        said = io.StringIO()
        with contextlib.redirect_stderr(said):
            self.assertEqual(cli.run_command("program", refuse, []), 1)
        self.assertEqual(said.getvalue(), "program: run\\nnext/cross.txt: cannot be read: "
                                          "No such file or directory\n")

    def test_package_version_is_the_builds(self):
        with open(os.path.join(ROOT, "CMakeLists.txt")) as file:
            project = re.search(r"project\(price_correlation\s+VERSION ([0-9.]+)", file.read())
        self.assertEqual(VERSION, project.group(1))


class StandardOutput(unittest.TestCase):
    def test_usage_and_version_on_a_full_disk_are_refused_in_one_line(self):
        if not os.path.exists("/dev/full"):
            self.skipTest("no /dev/full")
        commands = ["price_correlation_import", "price_correlation_plot",
                    "price_correlation_analyze", "price_correlation_report",
                    os.path.join("plot", "cluster_series.py")]
        for command in commands:
            for option in ("--help", "--version"):
                with self.subTest(command=command, option=option):
                    with open("/dev/full", "w") as full:
                        done = subprocess.run([os.path.join(ROOT, "commands", command),
                                               option], stdout=full, stderr=subprocess.PIPE,
                                              text=True, check=False)
                    program = os.path.basename(command)
                    self.assertEqual((done.returncode, done.stderr),
                                     (1, f"{program}: standard output cannot be written: "
                                         "No space left on device\n"))


if __name__ == "__main__":
    unittest.main()
