#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Writes the fuzzers' seed corpus into fuzz/corpus/<target>/."""
import datetime
import os
import random
import struct

NEEDED = 5060
ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus")


def write(target, name, data):
    os.makedirs(os.path.join(ROOT, target), exist_ok=True)
    with open(os.path.join(ROOT, target, name), "wb") as out:
        out.write(data)


def price_seed(name, text, chunk):
    """A price file behind the two bytes that choose the read size (chunk - 1, LE)."""
    write("price_reader", name, struct.pack("<H", chunk - 1) + text)


def days(numbers, between=b" ", end_of_day=b"\n"):
    out = b""
    for k, number in enumerate(numbers):
        out += number + (end_of_day if (k + 1) % 20 == 0 else between)
    return out


forms = [b"150", b"1.5e2", b"1.5E+2", b"15000e-2", b"+150", b"-2.25", b".5", b"5.", b"5.e3",
         b"0.1", b"00012.50", b"0.000000000000000000000000001", b"9007199254740993",
         b"3.14159265358979323846264338327950288", b"1e-310", b"4.9e-324", b"1e-400",
         b"0e999999999999", b"-0", b"-1e-400", b"1.7976931348623157e308", b"2.4703282292062328e-324"]
varied = [forms[k % len(forms)] for k in range(NEEDED)]

with open(os.path.join(os.path.dirname(ROOT), "..", "example", "pricesperday.txt"), "rb") as f:
    price_seed("example", f.read(), 4096)
price_seed("varied_forms", days(varied, b"\t"), 1000)
price_seed("crlf", days([b"%d.25" % k for k in range(NEEDED)], b" ", b"\r\n"), 7)
price_seed("one_line_odd_spaces", days([b"1"] * NEEDED, b" \t\v\f", b"\r"), 3)
price_seed("numbers_run_together", b"1.5-2.5+3e5-4.e-1" + b" 1" * NEEDED, 2)
price_seed("too_few", days([b"2"] * (NEEDED - 1)), 65536)
price_seed("empty", b"", 1)
price_seed("trailing_text", days([b"1"] * NEEDED) + b"and then 1e999 n/a\n", 64)

malformed = {
    "n_a": b"n/a", "lone_point": b".", "lone_sign": b"+", "no_digits_exponent": b"-.e5",
    "bare_exponent": b"e5", "bad_exponent": b"2.5ex", "open_exponent": b"1e",
    "open_signed_exponent": b"1e+", "inf": b"inf", "nan": b"nan", "hex": b"0x1p3",
    "comma": b"1,5", "nul": b"1\x005", "bom": b"\xef\xbb\xbf1", "long_junk": b"a" * 100,
    "high_bytes": b"\x80\xff\xfe", "too_large": b"1e400", "too_large_negative": b"-1.8e308",
    "long_too_large": b"9" * 40 + b"e400",
}
for name, token in malformed.items():
    price_seed(name, b"7 8\n9 " + token + b" 1 2\n", 5)

# The one-word path for prices: up to eight digits around a point, and what must leave
# it: a fraction of eight digits or more with no integer digits, numbers run together.
price_seed("around_the_point",
           days([[b"1234.5678", b"12345.6789", b".005250490", b"15.3.005250490", b"-.12345678",
                  b"7.", b"0.00000001"][k % 7] for k in range(NEEDED)], b"\t"), 4096)

# Numbers at and around the longest number the reader takes.
longest = 65536
price_seed("long_number", b"1 " + b"7" * (longest - 1) + b" 2", 65536)
price_seed("too_long_number", b"1 " + b"7" * (longest + 100) + b" 2", 4000)
price_seed("too_long_with_exponent", b"1\n" + b"7" * (longest - 1) + b"e5 2", 65536)

values = [1.0, 0.0, -0.0, float("nan"), float("inf"), float("-inf"), 2 ** 0.5, -0.012345678,
          0.5, 0.00012345, 0.000012345, 0.000099999951, 0.0000999994, 0.99999951, 999999.5,
          1e6, 123456.0, 1.7976931348623157e308, 5e-324, 2.2250738585072014e-308, 1e-100, -1e100]
for k, value in enumerate(values):
    write("value_text", "value_%02d" % k, struct.pack("<d", value))
# Exactly halfway between two six-digit texts: printf rounds these to even.
for k, value in enumerate([12345.25, 12345.75, 0.5, 1.25e-3, 2.5e-5, 0.125]):
    write("value_text", "halfway_%02d" % k, struct.pack("<d", value))
write("value_text", "negative_nan", struct.pack("<Q", 0xFFF8000000000001))
write("value_text", "all", b"".join(struct.pack("<d", v) for v in values))

# Logarithms: special values, the ends of the ranges, beside 1, the reduction's boundaries,
# prices, and the hardest cases of tests/stats/logarithm_cases.inc; a row of several too.
logarithm_bits = {
    "one": 0x3FF0000000000000, "above_one": 0x3FF0000000000001, "below_one": 0x3FEFFFFFFFFFFFFF,
    "zero": 0, "negative_zero": 0x8000000000000000, "negative": 0xBFF0000000000000,
    "infinity": 0x7FF0000000000000, "nan": 0x7FF8000000000000,
    "smallest_subnormal": 1, "largest_subnormal": 0x000FFFFFFFFFFFFF,
    "smallest_normal": 0x0010000000000000, "largest": 0x7FEFFFFFFFFFFFFF,
    "reduction_low": 0x3FE6A00000000000, "reduction_high": 0x3FF6A00000000000,
    "price": struct.unpack("<Q", struct.pack("<d", 12.34))[0],
    "hard_above_one": 0x3FF0000000000006, "hard_below_one": 0x3FEFFFFFFFFFFFFE,
    "hard_price": 0x40B5D13D70A3D70A,
}
for name, bits in logarithm_bits.items():
    write("logarithm", name, struct.pack("<Q", bits))
write("logarithm", "row", b"".join(struct.pack("<Q", bits) for bits in logarithm_bits.values())[:64])

# Histories: a header of names, then a date and one price per series a line. Prices come
# from a seeded generator, in the usual form and in the others the tool reads.
history_random = random.Random(20240611)


def history_text(lines, names=(b"ALPHA", b"BETA", b"GAMMA"), end=b"\n", last_end=True):
    start = datetime.date(1990, 1, 1)
    rows = [b"\t".join((b"date",) + tuple(names))]
    for k in range(lines):
        date = (start + datetime.timedelta(days=k)).isoformat().encode()
        prices = [b"%.*f" % (history_random.randrange(1, 5), history_random.uniform(0.5, 900.0))
                  for _ in names]
        rows.append(b"\t".join([date] + prices))
    text = end.join(rows)
    return text + end if last_end else text


def history_seed(name, text):
    write("history_reader", name, text)


def line_changed(text, line, change, end=b"\n"):
    """The text with its line `line` (1 is the header) given to change(fields) -> fields."""
    rows = text.split(end)
    rows[line - 1] = b"\t".join(change(rows[line - 1].split(b"\t")))
    return end.join(rows)


def field_set(index, value):
    def change(fields):
        fields[index] = value
        return fields
    return change


small = history_text(12)
history_seed("small", small)
history_seed("crlf", history_text(12, end=b"\r\n"))
history_seed("no_final_line_end", history_text(12, last_end=False))
history_seed("crlf_no_final_line_end", history_text(12, end=b"\r\n", last_end=False))
# The last price right at the text's end, short and of the usual eight bytes.
last_price = {"short": b"7.5", "usual": b"1234.567", "refused": b"1234.56x"}
for name, price in last_price.items():
    history_seed("price_at_end_" + name, line_changed(small, 13, field_set(3, price))[:-1])
# A usual price whose read of nine bytes ends on the text's last byte, its line end.
history_seed("price_at_end_usual_line_end", line_changed(small, 13, field_set(3, b"1234.567")))
history_seed("price_at_end_usual_crlf",
             line_changed(history_text(12, end=b"\r\n"), 13, field_set(3, b"123.4567"), b"\r\n"))
history_seed("empty", b"")
history_seed("header_only", b"date\tA\tB\n")
history_seed("header_only_no_line_end", b"date\tA\tB")
history_seed("many_series", history_text(6, names=[b"S%03d" % k for k in range(60)]))

price_forms = [b"+1.5", b"1e2", b"1.5E+2", b"00012.50", b".5", b"5.", b"12345678", b"1234567.8",
               b"3.14159265358979323846", b"9007199254740993", b"1e-310", b"0.00000001"]
forms_text = small
for k, form in enumerate(price_forms):
    forms_text = line_changed(forms_text, 2 + k, field_set(1 + k % 3, form))
history_seed("price_forms", forms_text)

# One refusal each: the header, a line's fields, its date, its order, its prices.
refused_lines = {
    "header_not_date": (1, field_set(0, b"Date")),
    "header_one_series": (1, lambda fields: fields[:2]),
    "header_empty_name": (1, field_set(2, b"")),
    "too_few_fields": (5, lambda fields: fields[:3]),
    "too_many_fields": (5, lambda fields: fields + [b"1.0"]),
    "empty_line": (5, lambda fields: [b""]),
    "not_a_leap_day": (5, field_set(0, b"2021-02-29")),
    "year_zero": (5, field_set(0, b"0000-01-01")),
    "date_with_time": (5, field_set(0, b"1990-01-04T00")),
    "same_date": (5, field_set(0, b"1990-01-03")),
    "date_back": (5, field_set(0, b"1989-12-31")),
    "zero_price": (5, field_set(2, b"0.0")),
    "negative_price": (5, field_set(2, b"-12.5")),
    "n_a": (5, field_set(2, b"n/a")),
    "too_large": (5, field_set(2, b"1e400")),
    "empty_price": (5, field_set(2, b"")),
    "space_after_price": (5, field_set(2, b"12.5 ")),
    "usual_then_letter": (5, field_set(2, b"12.5x")),
    "long_field": (5, field_set(2, b"9" * 50 + b"x")),
    # Every check on one line fails: the count of fields is the one said.
    "all_wrong": (5, lambda fields: [b"1990-13-01", b"0", b"x"]),
    "bad_date_and_price": (5, lambda fields: [b"1990-13-01", b"0", b"x", b"1"]),
    # Bytes a message must not show as they are: controls, C1 and bidi controls, split UTF-8.
    "controls_in_price": (5, field_set(2, b"1\x1b[31m\x7f\xc2\x85")),
    "bidi_in_name": (1, field_set(2, b"B\xe2\x80\xaeETA\xe2\x81\xa6")),
    "bidi_in_price": (5, field_set(2, b"\xe2\x80\xae2.5")),
    "cut_utf8": (5, field_set(2, b"x" * 39 + b"\xc2\x85" + b"\xe2\x80\xae")),
}
for name, (line, change) in refused_lines.items():
    history_seed(name, line_changed(small, line, change))
history_seed("refused_price_name_shown",
             line_changed(line_changed(small, 1, field_set(2, b"B\x07")), 5, field_set(2, b"x")))
# Carriage returns that end no line: before a tab, and the first of two before a line end.
history_seed("cr_before_tab", line_changed(small, 4, field_set(1, b"12.5\r")))
history_seed("two_crs_at_end", small[:-1] + b"\r\r\n")

# Histories long enough to be read in parts (above twice 32 KiB of lines), valid and with
# refusals at a part's first line, on the line before it and in two parts at once.
long_history = history_text(2200)


def part_first_lines(text, threads=3):
    """The line numbers (1 is the header) at which the reader's parts start."""
    at = text.index(b"\n") + 1
    body = len(text) - at
    parts = max(1, min(body // (32 * 1024), 4 * (threads + 1)))
    firsts = []
    for k in range(1, parts):
        share = at + body // parts * k + body % parts * k // parts
        begin = text.index(b"\n", share - 1) + 1
        if begin < len(text) and (not firsts or firsts[-1][1] != begin):
            firsts.append((text.count(b"\n", 0, begin) + 1, begin))
    return [line for line, _ in firsts]


borders = part_first_lines(long_history)
history_seed("parts", long_history)
history_seed("parts_crlf_no_final_line_end", history_text(2100, end=b"\r\n", last_end=False))
history_seed("parts_bad_price_at_border",
             line_changed(long_history, borders[0], field_set(1, b"x")))
history_seed("parts_bad_price_before_border",
             line_changed(long_history, borders[0] - 1, field_set(3, b"0")))
history_seed("parts_date_back_at_border",
             line_changed(long_history, borders[0], field_set(0, b"1900-01-01")))
history_seed("parts_two_refusals",
             line_changed(line_changed(long_history, borders[0], lambda f: f[:2]),
                          borders[0] - 5, field_set(2, b"1e999")))
