#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Properties of price_correlation_import under mutated CSV files: whatever the bytes,
the file names, the options or an output that cannot be written, the importer ends
without a traceback, with status 0, 1 or 2, and leaves the outputs as they were or
writes three valid ones.

Hypothesis draws the cases from a fixed seed (derandomized), a bounded number of them.
Run by ctest; by hand: python3 -B tests/commands/import_properties_test.py
"""

import contextlib
import datetime
import io
import os
import tempfile
import traceback
import unittest

import trading_days

from fixtures import skip_unless

skip_unless(modules=[("hypothesis", "python3-hypothesis")], why="the property test")
from hypothesis import HealthCheck, given, settings, strategies as st  # noqa: E402

from price_correlation_tools.commands import importer  # noqa: E402
from price_correlation_tools.run import files  # noqa: E402
from price_correlation_tools.run.messages import Refusal  # noqa: E402

OLD = {"pricesperday.txt": b"old prices\n", "names.txt": b"old names\n",
       "dates.txt": b"old dates\n"}
NAMES = [f"S{number}" for number in range(1, 21)]
# A longer sweep by hand: IMPORT_EXAMPLES=5000 python3 -B tests/commands/import_properties_test.py
EXAMPLES = int(os.environ.get("IMPORT_EXAMPLES", "200"))


def weekdays(count, first=datetime.date(2016, 1, 4)):
    return [datetime.date.fromisoformat(day) for day in trading_days.weekdays(count, first)]


DAYS = weekdays(256)


def price(series, day):
    return f"{series + 2}.{day * 7 % 1000:03d}"


def wide(separator=",", mark=".", form="%Y-%m-%d"):
    """One table of the 20 series, a column each."""
    lines = [separator.join(["date"] + NAMES)]
    for day, date in enumerate(DAYS):
        cells = [price(series, day).replace(".", mark) for series in range(20)]
        lines.append(separator.join([date.strftime(form)] + cells))
    return {"p.csv": ("\n".join(lines) + "\n").encode()}


def histories():
    """Twenty files of one series each, newest first."""
    files = {}
    for series, name in enumerate(NAMES):
        lines = [f"{date:%m/%d/%Y},${price(series, day)},1000,1.0"
                 for day, date in enumerate(DAYS)][::-1]
        files[f"{name}.csv"] = ("Date,Close/Last,Volume,Open\n" + "\n".join(lines)).encode()
    return files


def long_table():
    lines = ["symbol,date,close"] + [f"{name},{date},{price(series, day)}"
                                     for series, name in enumerate(NAMES)
                                     for day, date in enumerate(DAYS)]
    return {"long.csv": ("\r\n".join(lines) + "\r\n").encode()}


def two_rows():
    lines = [",".join(["Price"] + ["Close"] * 20), ",".join(["Ticker"] + NAMES),
             "Date" + "," * 20]
    lines += [",".join([f"{date} 00:00:00+00:00"] + [price(series, day) for series in range(20)])
              for day, date in enumerate(DAYS)]
    return {"yf.csv": ("\n".join(lines) + "\n").encode()}


def bloomberg():
    """A Bloomberg sheet: a block of Dates, PX_LAST and PX_OPEN per security, apart by
    empty columns."""
    lines = [",".join(f"{name} US Equity,,," for name in NAMES),
             ",".join("Dates,PX_LAST,PX_OPEN," for _ in NAMES)]
    lines += [",".join(f"{date.month}/{date.day}/{date.year},{price(series, day)},1.5,"
                       for series in range(20)) for day, date in enumerate(DAYS)]
    return {"bdh.csv": ("\r\n".join(lines) + "\r\n").encode()}


def quote_site():
    """Twenty files of a quote site's older export, each ending in its summary line."""
    files = {}
    for series, name in enumerate(NAMES):
        lines = [f'"{date:%b %d, %Y}","{price(series, day)}","1.0","2.0","0.5","1.2M","0.1%"'
                 for day, date in enumerate(DAYS)][::-1]
        files[f"{name}.csv"] = ('"Date","Price","Open","High","Low","Vol.","Change %"\n'
                                + "\n".join(lines) + '\n"Highest: 9.5","Lowest: 2.1",'
                                '"Difference: 7.4","Average: 5","Change %: 3.5"\n').encode()
    return files


LAYOUTS = {
    "wide": wide(),
    "bloomberg": bloomberg(),
    "quote site": quote_site(),
    "semicolons": wide(";", ",", "%d.%m.%Y"),
    "tabs": {"p.txt": b"\xff\xfe" + wide("\t", ".", "%b %d, %Y")["p.csv"].decode().encode(
        "utf-16-le")},
    "histories": histories(),
    "long": long_table(),
    "two rows": two_rows(),
}


@st.composite
def mutations(draw):
    """One change to a file's bytes: a byte, a cut, a quote, other line ends, a very long
    field, a stray separator."""
    kind = draw(st.sampled_from(["byte", "cut", "quote", "line ends", "long", "separator",
                                 "delete"]))
    where = draw(st.floats(min_value=0.0, max_value=1.0))
    value = draw(st.binary(min_size=1, max_size=3))

    def change(data):
        at = int(where * len(data))
        if kind == "byte":
            return data[:at] + value + data[at + len(value):]
        if kind == "cut":
            return data[:at]
        if kind == "quote":
            return data[:at] + b'"' + data[at:]
        if kind == "line ends":
            return data.replace(b"\n", b"\r\n" if value[0] % 2 else b"\r")
        if kind == "long":
            return data[:at] + bytes([48 + value[0] % 75]) * 100000 + data[at:]
        if kind == "separator":
            return data[:at] + b";\t,"[value[0] % 3:][:1] + data[at:]
        return data[:at] + data[at + 1 + value[0] % 40:]

    return change


OPTIONS = [[], [], [], [], ["--field", "Close"], ["--end", "2016-12-30"], ["--date-order", "DMY"],
           ["--series", ",".join(NAMES[::-1])], ["--end", "2016-13-01"], ["--series", "S1"],
           ["--history"], ["--history", "--start", "Mar 1, 2016", "--end", "30.12.2016"],
           ["--history", "--series", "S3,S1,S2"]]
# A name for the first file: some are no UTF-8, some look like options.
FILE_NAMES = [None] * 4 + [b"\xff.csv", b"a b.csv", b"-x.csv", "\u00e9t\u00e9.csv".encode(),
              b"x\n.csv"]
FAILURES = [None] * 8 + ["stdout", "pricesperday.txt", "names.txt", "dates.txt"]


class FailingOutput(io.StringIO):
    """A standard output on a full disk."""

    def write(self, text):
        raise OSError(28, "No space left on device")


def _unsigned_digits(text):
    return text != "" and text.isascii() and text.isdigit()


def is_tool_number(text):
    """Whether TEXT is a number as the tool's manual states its form, read here without
    a pattern: an optional sign; digits with an optional point and fraction digits, at
    least one digit in all; an optional exponent, e or E, an optional sign and digits."""
    mantissa, mark, exponent = text.replace("E", "e").partition("e")
    if mark:
        if exponent[:1] in ("+", "-"):
            exponent = exponent[1:]
        if not _unsigned_digits(exponent):
            return False
    if mantissa[:1] in ("+", "-"):
        mantissa = mantissa[1:]
    whole, _, fraction = mantissa.partition(".")
    return _unsigned_digits(whole + fraction)


def check_history(directory):
    """Refusal unless DIRECTORY holds a valid history.txt and names.txt besides the old
    window's files."""
    if sorted(os.listdir(directory)) != sorted(list(OLD) + ["history.txt"]):
        raise Refusal(f"files {sorted(os.listdir(directory))}")
    with open(os.path.join(directory, "history.txt"), "rb") as file:
        lines = file.read().decode().split("\n")
    header = lines[0].split("\t")
    if header[0] != "date" or len(header) < 3 or len(lines) < 5 or lines[-1] != "":
        raise Refusal(f"header {lines[0][:80]!r}, {len(lines)} lines")
    dates = []
    for line in lines[1:-1]:
        cells = line.split("\t")
        if len(cells) != len(header) or not all(
                is_tool_number(cell) and 0 < float(cell) < float("inf") for cell in cells[1:]):
            raise Refusal(f"line {line[:80]!r}")
        dates.append(cells[0])
    if dates != sorted(set(dates)) or not all(files.is_iso_date(date) for date in dates):
        raise Refusal("dates not increasing")
    if files.read_names(os.path.join(directory, "names.txt"), len(header) - 1) != header[1:]:
        raise Refusal("names.txt is not the header's names")


def check_outputs(directory):
    """Refusal unless DIRECTORY holds three valid outputs and nothing else."""
    if sorted(os.listdir(directory)) != sorted(OLD):
        raise Refusal(f"files {sorted(os.listdir(directory))}")
    with open(os.path.join(directory, "pricesperday.txt"), "rb") as file:
        lines = file.read().decode().split("\n")
    if len(lines) != 254 or lines[-1] != "":
        raise Refusal(f"{len(lines)} lines")
    for line in lines[:-1]:
        cells = line.split("\t")
        if len(cells) != 20 or not all(is_tool_number(cell) and 0 < float(cell) < float("inf")
                                       for cell in cells):
            raise Refusal(f"line {line[:80]!r}")
    files.read_names(os.path.join(directory, "names.txt"), 20)
    files.read_dates(os.path.join(directory, "dates.txt"), 253)


class ToolNumber(unittest.TestCase):
    def test_the_statement_of_the_number_holds_the_manuals_cases(self):
        numbers = ["5", "-5", "+0.25", ".5", "5.", "5.e3", "1E-5", "12e+03"]
        others = ["", ".", "-", "e5", ".e3", "1.5-2.5", "inf", "nan", "1e", "1e+", "1,5",
                  "1.2.3", "0x1p3", " 1", "٣"]
        self.assertEqual([text for text in numbers + others if is_tool_number(text)],
                         numbers)


class MutatedInputs(unittest.TestCase):
    """Every mutated input ends in a verdict, never in a traceback."""

    @settings(max_examples=EXAMPLES, derandomize=True, deadline=None, database=None,
              suppress_health_check=list(HealthCheck))
    @given(layout=st.sampled_from(sorted(LAYOUTS)), changes=st.lists(mutations(), max_size=3),
           which=st.integers(min_value=0, max_value=19), options=st.sampled_from(OPTIONS),
           file_name=st.sampled_from(FILE_NAMES), failure=st.sampled_from(FAILURES))
    def test_ends_with_a_status_and_valid_or_untouched_outputs(self, layout, changes, which,
                                                               options, file_name, failure):
        with tempfile.TemporaryDirectory() as scratch:
            out = os.path.join(scratch, "out")
            os.mkdir(out)
            for name, data in OLD.items():
                if name == failure:
                    os.mkdir(os.path.join(out, name))
                else:
                    with open(os.path.join(out, name), "wb") as file:
                        file.write(data)
            paths = []
            files = LAYOUTS[layout]
            for index, (name, data) in enumerate(files.items()):
                if index == which % len(files):
                    for change in changes:
                        data = change(data)
                raw = file_name if index == 0 and file_name is not None else name.encode()
                path = os.path.join(os.fsencode(scratch), raw)
                with open(path, "wb") as file:
                    file.write(data)
                paths.append(os.fsdecode(path))
            before = {name: os.path.isdir(os.path.join(out, name)) for name in OLD}
            stdout = FailingOutput() if failure == "stdout" else io.StringIO()
            stderr = io.StringIO()
            try:
                with contextlib.redirect_stdout(stdout), contextlib.redirect_stderr(stderr):
                    status = importer.main(options + ["--directory", out] + paths)
            except BaseException:
                self.fail(f"traceback from {layout}, {options}:\n{traceback.format_exc()}")
            message = stderr.getvalue()
            self.assertIn(status, (0, 1, 2), message)
            self.assertNotIn("Traceback", message)
            if status == 0 and "--history" in options:
                check_history(out)
                self.assertNotIn(failure, ("stdout", "names.txt"))
            elif status == 0:
                check_outputs(out)
                self.assertNotIn(failure, ("stdout", "pricesperday.txt", "names.txt",
                                           "dates.txt"))
            else:
                # One line of refusal (a usage line before it for status 2), not long.
                self.assertTrue(message.endswith("\n") and message.count("\n") <= 5, message)
                self.assertLess(max(len(line) for line in message.split("\n")), 2000, message)
                self.assertEqual(sorted(os.listdir(out)), sorted(OLD))
                for name, data in OLD.items():
                    if before[name]:
                        self.assertTrue(os.path.isdir(os.path.join(out, name)))
                    else:
                        with open(os.path.join(out, name), "rb") as file:
                            self.assertEqual(file.read(), data, name)


if __name__ == "__main__":
    unittest.main()
