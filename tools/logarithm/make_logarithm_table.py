#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Writes src/stats/logarithm_table.hpp, the constants of the correctly rounded logarithm.

    tools/logarithm/make_logarithm_table.py [OUTPUT]

Needs Debian's python3-mpmath, sollya and gappa. The table splits [0.70703125, 1.4140625), where the
reduced argument z lies, into 2048 intervals by the top 11 bits of z's bit pattern (less an
offset). For each it picks an integer C, so that r = M*C/2^73 - 1 (M: z's 53-bit significand) is
small and exact as one double, and stores -log(c) for c = C*2^(-12-e) (z = M*2^(e-52)) as a high part on the grid of
2^-42, which keeps k*ln2_high + log_high exact, and a double low part. The two intervals beside 1
have c = 1, so arguments near 1 keep their relative accuracy. The polynomial comes from
polynomial.sollya, whose domain must enclose every r; this script checks that. Each interval
also gets the constant of the rounding test for arguments in [0.707, 1.414) (k = 0), from its
own proven error bound (proven_bounds.py, Gappa); beside 1 it is loosest.
"""
import os
import re
import struct
import subprocess
import sys

import mpmath
from mpmath import mp, mpf

import proven_bounds

mp.prec = 400
HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
OUTPUT = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "src/stats/logarithm_table.hpp")

OFFSET = 0x3FE6A00000000000  # bits of 0.70703125
INDEX_BITS = 11
SIZE = 1 << INDEX_BITS
INDEX_SHIFT = 52 - INDEX_BITS
SCALE = 64  # r = M*C/2^SCALE - 1; M*C - 2^64 is the 64-bit product, exact as a double
GRID = 42  # log_high and ln2_high are multiples of 2^-GRID
ACCURATE_LIMBS = 3  # fraction limbs of the accurate path's fixed point


def significand(bits):
    return (bits & ((1 << 52) - 1)) | (1 << 52)


def bits_to_mpf(bits):
    return mpf(struct.unpack("<d", struct.pack("<Q", bits))[0])


def to_double(value):
    """The double nearest to an mpmath value (round to nearest, ties to even)."""
    return float(mpmath.mpf(value))


def on_grid(value):
    return mpmath.nint(value * 2**GRID) / 2**GRID


def sollya_polynomial():
    out = subprocess.run(["sollya", os.path.join(HERE, "polynomial.sollya")], check=True,
                         capture_output=True, text=True).stdout
    values = dict(line.split(None, 1) for line in out.splitlines() if line.startswith(("c", "log2")))
    domain = re.search(r"domain = \[(\S+); (\S+)\];", open(os.path.join(HERE, "polynomial.sollya")).read())
    return ([float.fromhex(values[f"c{n}"].strip()) for n in (3, 4, 5, 6)],
            int(values["log2_relative_error_times_100"]) / 100,
            (float.fromhex(domain.group(1)), float.fromhex(domain.group(2))))


def build():
    """The table, the polynomial and their figures, as a dictionary."""
    ln2 = mpmath.log(2)
    ln2_high = on_grid(ln2)
    ln2_low = to_double(ln2 - ln2_high)
    one = 0x3FF0000000000000
    entries = []
    intervals = []
    r_min = r_max = mpf(0)
    worst_log_error = mpf(0)
    for i in range(SIZE):
        first = OFFSET + (i << INDEX_SHIFT)
        last = first + (1 << INDEX_SHIFT) - 1
        exponent = -1 if last < one else 0
        assert (first < one) == (last < one), "an interval straddles 1"
        m_first, m_last = significand(first), significand(last)
        if first == one or last == one - 1:
            reciprocal = 1 << (12 + exponent)  # c = 1 beside 1: r = z - 1 exactly
        else:
            guess = round(mpf(2) ** (SCALE + 1) / (m_first + m_last))
            reciprocal = min((guess - 1, guess, guess + 1),
                             key=lambda c: max(abs(m_first * c - 2**SCALE), abs(m_last * c - 2**SCALE)))
        low, high = m_first * reciprocal - 2**SCALE, m_last * reciprocal - 2**SCALE
        assert max(abs(low), abs(high)) <= 2**53, "M*C - 2^64 must be exact as a double"
        r_min, r_max = min(r_min, mpf(low) / 2**SCALE), max(r_max, mpf(high) / 2**SCALE)
        log = -mpmath.log(mpf(reciprocal) * mpf(2) ** (-12 - exponent))
        log_high = on_grid(log)
        log_low = to_double(log - log_high)
        worst_log_error = max(worst_log_error, abs(log - log_high - mpf(log_low)))
        entries.append((reciprocal, to_double(log_high), log_low))
        assert mpf(entries[-1][1]) == log_high
        z_first, z_last = bits_to_mpf(first), bits_to_mpf(last)
        intervals.append({"center": reciprocal == 1 << (12 + exponent),
                          "r_bound": max(abs(mpf(low)), abs(mpf(high))) / 2**SCALE,
                          "log_high": entries[-1][1], "log_low": log_low,
                          "least_log": min(abs(mpmath.log(z_first)), abs(mpmath.log(z_last)))})

    coefficients, log2_approximation_error, (domain_low, domain_high) = sollya_polynomial()
    assert domain_low <= r_min and r_max <= domain_high, (r_min, r_max, domain_low, domain_high)

    ln2_fixed = int(mpmath.nint(ln2 * mpf(2) ** (64 * ACCURATE_LIMBS)))
    limbs = [(ln2_fixed >> (64 * (ACCURATE_LIMBS - 1 - j))) & (2**64 - 1) for j in range(ACCURATE_LIMBS)]
    return {"ln2": ln2, "ln2_high": ln2_high, "ln2_low": ln2_low, "entries": entries,
            "intervals": intervals, "r_min": r_min, "r_max": r_max,
            "worst_log_error": worst_log_error, "coefficients": coefficients,
            "log2_approximation_error": log2_approximation_error, "ln2_limbs": limbs}


def test_constant(bound):
    """1 + the least e - 1 that proves the rounding for this bound, rounded up to 8 bits."""
    needed = proven_bounds.needed_test_constant(bound)
    step = mpf(2) ** (mpmath.floor(mpmath.log(needed, 2)) - 7)
    value = 1 + float(mpmath.ceil(needed / step) * step)
    assert mpf(value) - 1 >= needed
    return value


def main():
    b = build()
    near = proven_bounds.error_bounds(b)["near"]  # runs Gappa
    ln2, ln2_high, ln2_low, entries = b["ln2"], b["ln2_high"], b["ln2_low"], b["entries"]
    r_min, r_max, worst_log_error = b["r_min"], b["r_max"], b["worst_log_error"]
    coefficients, log2_approximation_error, limbs = (
        b["coefficients"], b["log2_approximation_error"], b["ln2_limbs"])

    lines = [
        "// SPDX-License-Identifier: MIT",
        "// Constants of the correctly rounded natural logarithm.",
        "// Generated by tools/logarithm/make_logarithm_table.py from polynomial.sollya: do not edit.",
        "#pragma once",
        "",
        "#include <array>",
        "#include <cstdint>",
        "",
        "namespace price_correlation::logarithm_table {",
        "",
        "// Reduced arguments z = x / 2^k lie in [0.70703125, 1.4140625); its bit pattern less this",
        f"// offset has k in its top bits and the interval of z in the next {INDEX_BITS}.",
        f"inline constexpr std::uint64_t offset = 0x{OFFSET:016x};",
        f"inline constexpr int index_shift = {INDEX_SHIFT};",
        f"inline constexpr std::uint64_t index_mask = 0x{SIZE - 1:x};",
        f"// r = M * reciprocal / 2^{SCALE} - 1 lies in [{mpmath.nstr(r_min, 8)}, {mpmath.nstr(r_max, 8)}].",
        f"inline constexpr int reciprocal_scale = {SCALE};",
        "",
        f"// ln 2 = ln2_high + ln2_low + O(2^-{int(-mpmath.log(abs(ln2 - ln2_high - mpf(ln2_low)), 2))});"
        f" ln2_high is a multiple of 2^-{GRID}.",
        f"inline constexpr double ln2_high = {float(ln2_high).hex()};",
        f"inline constexpr double ln2_low = {ln2_low.hex()};",
        "",
        "// log1p(r) ~ r - r^2/2 + r^3 (c3 + r (c4 + r (c5 + r c6))), relative error below"
        f" 2^{log2_approximation_error}.",
    ]
    lines += [f"inline constexpr double c{n} = {c.hex()};" for n, c in zip((3, 4, 5, 6), coefficients)]
    lines += [
        "",
        "struct interval {",
        "  std::uint64_t reciprocal;  // C: z * C * 2^-12 * 2^-e is close to 1",
        "  double log_high;           // -log(c), a multiple of 2^-42",
        "  double log_low;            // the rest of -log(c), to 2^-97 or better",
        "  double rounding_test;      // e of the rounding test for k == 0 (check_error_bound.py)",
        "};",
        "",
        f"// The largest error of log_high + log_low is 2^{mpmath.nstr(mpmath.log(worst_log_error, 2), 5)}.",
        f"inline constexpr std::array<interval, {SIZE}> intervals{{{{",
    ]
    lines += [f"    {{0x{c:x}, {h.hex()}, {l.hex()}, {test_constant(bound).hex()}}},"
              for (c, h, l), bound in zip(entries, near)]
    lines += [
        "}};",
        "",
        f"// ln 2 rounded to {64 * ACCURATE_LIMBS} fraction bits, most significant limb first.",
        f"inline constexpr std::array<std::uint64_t, {ACCURATE_LIMBS}> ln2_fraction{{",
        *(f"    0x{limb:016x}," for limb in limbs),
        "};",
        "",
        "}  // namespace price_correlation::logarithm_table",
        "",
    ]
    with open(OUTPUT, "w") as out:
        out.write("\n".join(lines))
    print(f"r in [{mpmath.nstr(r_min, 10)}, {mpmath.nstr(r_max, 10)}]"
          f" (log2 of |r| at most {mpmath.nstr(mpmath.log(max(-r_min, r_max), 2), 6)})")
    print(f"polynomial: relative error at most 2^{log2_approximation_error}")
    print(f"table: log_high + log_low within 2^{mpmath.nstr(mpmath.log(worst_log_error, 2), 6)} of -log(c)")


if __name__ == "__main__":
    main()
