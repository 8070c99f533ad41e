#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Checks that the logarithm's rounding test rests on proven bounds.

    tools/logarithm/check_error_bound.py

Needs Debian's python3-mpmath, sollya and gappa. Builds the table as make_logarithm_table.py
does (so the polynomial's relative error comes from Sollya's supnorm), has Gappa bound the
fast path's rounding errors (center.g beside 1, fast_path.g for every other class of
arguments), adds the table's and ln 2's representation errors, and divides by the least |ln x|
of each class. The rounding test yh == yh + yl * e proves yh correctly rounded when
e - 1 >= 2^55 * bound (with a margin for the rounding of yl * e) and bound < 2^-55. Exits 1 when
a constant in src/stats/logarithm.cpp is smaller than its class needs, or when Gappa fails.
"""
import os
import re
import sys

import mpmath
from mpmath import mpf

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_logarithm_table as table  # noqa: E402
import proven_bounds  # noqa: E402

CODE = os.path.join(table.ROOT, "src/stats/logarithm.cpp")
LARGEST_K = proven_bounds.LARGEST_K


def code_constant(name):
    """e - 1 of a rounding test constant `name = 1.0 + 0x...;` in the code."""
    found = re.search(rf"{name} = 1\.0 \+ (0x[0-9a-f.]+p-?\d+);", open(CODE).read())
    if not found:
        sys.exit(f"{CODE}: no constant {name} = 1.0 + 0x...;")
    return mpf(float.fromhex(found.group(1)))


def log2(value):
    return mpmath.nstr(mpmath.log(value, 2), 5)


def main():
    b = table.build()
    bounds = proven_bounds.error_bounds(b)
    near = bounds["near"]
    print("fast path error bounds, relative to ln x:")
    print(f"  polynomial against log1p (Sollya):   2^{log2(bounds['approximation'])} of log1p(r)")
    print(f"  log_high + log_low against -log c:   2^{log2(bounds['representation'])} absolute")
    print(f"  k ln2 as ln2_high + ln2_low:         2^{log2(bounds['ln2_split'])} absolute (|k| <= {LARGEST_K})")
    print(f"  beside 1 (Gappa, relative):          2^{log2(bounds['center_rounding'])}")
    print(f"  k != 0 (Gappa, absolute):            2^{log2(bounds['away_rounding'])}")
    print(f"  k == 0 classes run through Gappa:    {bounds['classes']}")
    print(f"  total for k != 0:                    2^{log2(bounds['away'])}")
    print(f"  total for k == 0, by interval:       2^{log2(max(near))} at most,"
          f" 2^{log2(sorted(near)[len(near) // 2])} the median")

    ok = bounds["away"] < mpf(2) ** -55 and max(near) < mpf(2) ** -55
    needed = proven_bounds.needed_test_constant(bounds["away"])
    have = code_constant("rounding_test_away_from_one")
    print(f"  rounding_test_away_from_one: e - 1 needs 2^{log2(needed)}, the code has 2^{log2(have)}")
    ok = ok and have >= needed
    header = open(os.path.join(table.ROOT, "src/stats/logarithm_table.hpp")).read()
    tests = [mpf(float.fromhex(e)) - 1 for e in re.findall(r"^    \{0x[0-9a-f]+, \S+, \S+, (\S+)\},$", header, re.M)]
    if len(tests) != len(near):
        sys.exit(f"the table holds {len(tests)} rounding test constants for {len(near)} intervals")
    short = [n for n, (e, bound) in enumerate(zip(tests, near)) if e < proven_bounds.needed_test_constant(bound)]
    print(f"  the intervals' constants for k == 0: {len(short)} of {len(near)} too small")
    ok = ok and not short
    print("ok" if ok else "FAILED: a rounding test constant is smaller than its proven bound needs")
    sys.exit(0 if ok else 1)


if __name__ == "__main__":
    main()
