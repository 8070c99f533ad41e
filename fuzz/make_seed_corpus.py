#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Writes the fuzzers' seed corpus into fuzz/corpus/<target>/."""
import os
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
