#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Tests of the report's section through time, without a browser: on a run directory
holding the windows fixture (tests/commands/windows/), the chart's lines have a point
for each finite figure and a gap for each nan, a hover text for each window with the
file's own texts, hostile central names as text; the window of dates.txt marked, or a
line saying why none is; a malformed windows.tsv refused as the plot refuses it, with
no page written; and at 10,000 windows the section adds at most 1 MB.

Run by ctest; by hand: /usr/bin/python3 -B tests/commands/report_windows_test.py
"""

import datetime
import math
import os
import re
import random
import sys
import unittest
from xml.etree import ElementTree

from fixtures import example_run, scratch, skip_unless, write_lines
from trading_days import weekdays

skip_unless(modules=[("numpy", "python3-numpy"), ("networkx", "python3-networkx")],
            programs=[("neato", "graphviz")], why="the report")

from report_test import Page, run_report  # noqa: E402
from price_correlation_tools.run.messages import Refusal  # noqa: E402
from price_correlation_tools.report.page import read_part  # noqa: E402
from price_correlation_tools.report.through_time import section_html  # noqa: E402
from price_correlation_tools.run.windows import Window, read_windows  # noqa: E402

FIXTURE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "windows", "windows.tsv")
MEASURES = ("mean_correlation", "market_mode", "tree_length", "survival")
# The window the fixture's runs take for their own, by default: its dates.txt is that
# window's dates, the windows being 61 weekdays each.
MARKED = 11
HOSTILE_CENTRAL = ["<img src=x onerror=alert(1)>", "</title><script>alert(2)</script>",
                   "\u202eReversed", "bell\x07 & \"quotes\"", "A long name " + "x" * 100]
MOST_SECTION_BYTES = 1_000_000


def fixture_rows():
    """The fixture's header and its windows' fields, read here as plain text."""
    with open(FIXTURE, encoding="utf-8") as file:
        header, *lines = file.read().splitlines()
    return header.split("\t"), [line.split("\t") for line in lines]


def windows_run(directory, rows=None, marked=MARKED, first_date=None):
    """A run directory of the example's matrices and names, ROWS (the fixture's, with
    hostile central names, by default) as its windows.tsv, and as dates.txt the
    weekdays of window MARKED (none for None), from FIRST_DATE if given."""
    example_run(directory, ("cross.txt", "distance.txt", "names.txt"))
    header, fixture = fixture_rows()
    if rows is None:
        rows = [fields[:8] + [HOSTILE_CENTRAL[k % len(HOSTILE_CENTRAL)]]
                for k, fields in enumerate(fixture)]
    write_lines(os.path.join(directory, "windows.tsv"),
                ["\t".join(header)] + ["\t".join(fields) for fields in rows])
    if marked is not None:
        first, last = rows[marked][0], rows[marked][1]
        dates = [date for date in weekdays(400, datetime.date.fromisoformat(
            first_date or first)) if date <= last]
        write_lines(os.path.join(directory, "dates.txt"), dates)
    return directory, rows


def chart_of(text):
    """The chart's SVG of a page's TEXT, parsed."""
    start = text.index('<svg class="windows-chart"')
    return ElementTree.fromstring(text[start:text.index("</svg>", start) + len("</svg>")])


def generated_rows(count):
    """COUNT windows of a year each, one ending every weekday from 1986 on, their
    figures random at six digits, some nan, their central names long and hostile."""
    generator = random.Random(27)
    lasts = weekdays(count, datetime.date(1986, 1, 1))
    rows = []
    for k, last in enumerate(lasts):
        first = (datetime.date.fromisoformat(last) - datetime.timedelta(days=365)).isoformat()
        figures = [generator.uniform(-0.1, 0.9), generator.uniform(0.05, 0.9),
                   generator.uniform(0.6, 1.4), generator.uniform(0.3, 1.0)]
        texts = ["nan" if k % 89 == 5 else f"{value:.6g}" for value in figures]
        rows.append([first, last, texts[0], "190", texts[1], texts[2],
                     "" if k == 0 else texts[3], str(1 + k % 20),
                     "<b>" + "é" * 40 + f"</b> {k}"])
    return rows


class ThroughTime(unittest.TestCase):
    def setUp(self):
        self.scratch = scratch(self)

    def page_of(self, directory):
        """The report of DIRECTORY, its dates' wrappers (which keep a date on one line)
        taken off so that the sentences read as text."""
        status, out, err = run_report(directory)
        self.assertEqual((status, err), (0, ""))
        with open(os.path.join(directory, "report.html"), encoding="utf-8") as file:
            page = file.read()
        self.assertNotIn('<span class="date"><', page)
        return re.sub(r'<span class="date">(\d{4}-\d{2}-\d{2})</span>', r"\1", page)

    def test_lines_gaps_hover_texts_and_the_marked_window_from_the_files_texts(self):
        header, rows = fixture_rows()
        rows[4][header.index("tree_length")] = "nan"
        directory, rows = windows_run(os.path.join(self.scratch, "run"),
                                      [fields[:8] + [HOSTILE_CENTRAL[k % 5]]
                                       for k, fields in enumerate(rows)])
        text = self.page_of(directory)
        self.assertIn('<li><a href="#through-time">Through time</a></li>', text)
        chart = chart_of(text)
        for measure in MEASURES:
            with self.subTest(measure=measure):
                (group,) = chart.findall(f"g[@data-measure='{measure}']")
                column = header.index(measure)
                finite = [k for k, fields in enumerate(rows)
                          if fields[column] not in ("", "nan")]
                # A line for each run of finite figures, a dot for each (27 windows).
                runs = [[finite[0]]]
                for k in finite[1:]:
                    if k == runs[-1][-1] + 1:
                        runs[-1].append(k)
                    else:
                        runs.append([k])
                lines = group.findall("polyline")
                self.assertEqual([len(line.get("points").split()) for line in lines],
                                 [len(run) for run in runs if len(run) > 1])
                self.assertEqual(len(group.findall("circle")), len(finite))
        # The fixture's nan: market_mode for two windows, tree_length for the fifth
        # and the first window's survival, which has none.
        self.assertEqual(len(chart.findall("g[@data-measure='market_mode']/polyline")), 2)
        self.assertEqual(len(chart.findall("g[@data-measure='tree_length']/polyline")), 2)
        titles = [rect.find("title").text for rect in chart.findall("g[@class='hover-columns']/rect")]
        self.assertEqual(len(titles), len(rows))
        for k, (title, fields) in enumerate(zip(titles, rows)):
            lines = title.split("\n")
            self.assertEqual(lines[0], f"window {fields[0]} to {fields[1]}")
            self.assertEqual([line.rsplit(" ", 1)[1] for line in lines[1:4]],
                             [fields[header.index(m)] for m in MEASURES[:3]])
            self.assertEqual(lines[4], "survival: none, no window before it" if k == 0
                             else f"survival {fields[6]}")
        (marked,) = chart.findall("g[@class='marked-window']")
        self.assertEqual(marked.get("data-window"), str(MARKED))
        self.assertIn(f"The upright line marks window {MARKED + 1}, {rows[MARKED][0]} to "
                      f"{rows[MARKED][1]}, which ends where", text)

    def test_hostile_central_names_come_out_as_text_isolated(self):
        marked = HOSTILE_CENTRAL.index("\u202eReversed")
        directory, rows = windows_run(os.path.join(self.scratch, "run"), marked=marked)
        text = self.page_of(directory)
        page = Page(text)
        tags = [tag for tag, _ in page.elements]
        for tag in ("img", "b", "iframe", "object"):
            self.assertNotIn(tag, tags)
        self.assertEqual(tags.count("script"), 2)
        shown = "".join(page.texts)
        for name in HOSTILE_CENTRAL:
            shown_name = name.replace("\x07", "\\x07")
            cut = shown_name if len(shown_name) <= 24 else shown_name[:23] + "…"
            # In the hover texts, cut short and between the isolates; never the
            # control character itself.
            self.assertTrue(f"\u2068{cut}\u2069" in shown, name)
        self.assertNotIn("\x07", text)
        self.assertIn(f"Its central series is {rows[marked][7]}, <bdi>\u202eReversed</bdi>.",
                      text)

    def test_which_window_is_marked_or_why_none_is(self):
        _, rows = fixture_rows()
        cases = [
            {"why": "dates.txt ends where a window ends", "marked": 3, "first": None,
             "window": "3", "says": f"marks window 4, {rows[3][0]} to {rows[3][1]}"},
            {"why": "the same last date, another first date", "marked": 3,
             "first": rows[2][0], "window": "3",
             "says": f"that window starts on {rows[2][0]}, so the two are of different "
                     "lengths"},
            {"why": "no dates.txt", "marked": None, "first": None, "window": None,
             "says": "This run directory has no dates.txt, so the window the rest of "
                     "this page shows is not known: no window is marked."},
        ]
        for number, case in enumerate(cases):
            with self.subTest(case["why"]):
                directory, _ = windows_run(os.path.join(self.scratch, str(number)),
                                           marked=case["marked"], first_date=case["first"])
                text = self.page_of(directory)
                found = chart_of(text).findall("g[@class='marked-window']")
                self.assertEqual([g.get("data-window") for g in found],
                                 [case["window"]] if case["window"] else [])
                self.assertIn(case["says"], text)
        # The example's own dates: its window ends after every window of the fixture.
        directory = example_run(os.path.join(self.scratch, "example"))
        windows_run(os.path.join(self.scratch, "unused"))
        os.rename(os.path.join(self.scratch, "unused", "windows.tsv"),
                  os.path.join(directory, "windows.tsv"))
        text = self.page_of(directory)
        self.assertEqual(chart_of(text).findall("g[@class='marked-window']"), [])
        with open(os.path.join(directory, "dates.txt"), encoding="utf-8") as file:
            last = file.read().split()[-1]
        self.assertIn(f"No window of windows.tsv ends on {last}, the last date of the "
                      "window the rest of this page shows: no window is marked.", text)

    def test_edge_cases_one_window_a_short_span_and_a_point_alone_between_gaps(self):
        def window(k, last, mean="0.3"):
            return Window("2000-01-03", last, float(mean), 10, 0.4, 1.1,
                          math.nan if k == 0 else 0.9, 1, "A")
        lasts = weekdays(200, datetime.date(2020, 1, 6))
        cases = [
            {"why": "one window: a dot for each finite figure, its date on the axis",
             "windows": [window(0, "2020-03-02")], "dates": ["2020-03-02"],
             "dots": 3, "lines": 0},
            {"why": "a span under a year: the months on the axis",
             "windows": [window(k, last) for k, last in enumerate(lasts[:150])],
             "dates": ["2020-03", "2020-05", "2020-07"], "dots": 0, "lines": 4},
            {"why": "past 100 windows, a figure alone between two nan is still a dot",
             "windows": [window(k, last, "nan" if k in (119, 121) else "0.3")
                         for k, last in enumerate(lasts)],
             "dates": None, "dots": 1, "lines": 2 + 3},
        ]
        for case in cases:
            with self.subTest(case["why"]):
                section = section_html(case["windows"], None, read_part)
                chart = chart_of(section.html)
                self.assertEqual(len(list(chart.iter("circle"))), case["dots"])
                self.assertEqual(len(list(chart.iter("polyline"))), case["lines"])
                labels = [text.text for text in chart.iter("text")
                          if text.get("class") == "date-tick"]
                if case["dates"] is not None:
                    self.assertEqual(labels, case["dates"])

    def test_a_malformed_windows_tsv_is_refused_as_the_plot_refuses_it_and_nothing_written(self):
        header, rows = fixture_rows()
        bad_number = [list(fields) for fields in rows]
        bad_number[2][header.index("market_mode")] = "0,5"
        cases = [("a number with a comma", bad_number),
                 ("a field too few", [fields[:8] for fields in rows]),
                 ("only a header", [])]
        for number, (why, lines) in enumerate(cases):
            with self.subTest(why):
                directory = os.path.join(self.scratch, str(number))
                windows_run(directory, lines or [rows[0]], marked=None)
                if not lines:
                    write_lines(os.path.join(directory, "windows.tsv"), ["\t".join(header)])
                with self.assertRaises(Refusal) as refused:
                    read_windows(directory)
                before = sorted(os.listdir(directory))
                status, out, err = run_report(directory)
                self.assertEqual((status, out), (1, ""))
                self.assertEqual(err, f"price_correlation_report: {refused.exception}\n")
                self.assertEqual(sorted(os.listdir(directory)), before)
        # A windows.tsv that cannot be read at all is refused too.
        directory = os.path.join(self.scratch, "unreadable")
        windows_run(directory, marked=None)
        os.remove(os.path.join(directory, "windows.tsv"))
        os.symlink("missing.tsv", os.path.join(directory, "windows.tsv"))
        status, _, err = run_report(directory)
        self.assertEqual(status, 1)
        self.assertIn("windows.tsv: cannot be read", err)

    def test_ten_thousand_windows_add_at_most_a_megabyte(self):
        directory, rows = windows_run(os.path.join(self.scratch, "many"),
                                      generated_rows(10_000), marked=9_001)
        text = self.page_of(directory)
        with_windows = len(text.encode("utf-8"))
        chart = chart_of(text)
        os.remove(os.path.join(directory, "windows.tsv"))
        without = len(self.page_of(directory).encode("utf-8"))
        added = with_windows - without
        print(f"10,000 windows: the section adds {added:,} bytes", file=sys.stderr)
        self.assertLessEqual(added, MOST_SECTION_BYTES)
        # Every finite figure is a point all the same; the hover texts are thinned to
        # one window in 20, and the marked window's.
        points = sum(len(line.get("points").split()) for line in chart.iter("polyline"))
        points += len(list(chart.iter("circle")))
        figures = sum(1 for fields in rows for column in (2, 4, 5, 6)
                      if fields[column] not in ("", "nan"))
        self.assertEqual(points, figures)
        titles = [rect.find("title").text.split("\n")[0]
                  for rect in chart.iter("rect") if rect.find("title") is not None]
        self.assertEqual(len(titles), math.ceil(10_000 / 20) + 1)
        self.assertIn(f"window {rows[9_001][0]} to {rows[9_001][1]}", titles)


if __name__ == "__main__":
    unittest.main()
