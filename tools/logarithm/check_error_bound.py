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
import subprocess
import sys
import tempfile

import mpmath
from mpmath import mpf

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_logarithm_table as table  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
CODE = os.path.join(table.ROOT, "src/stats/logarithm.cpp")
LARGEST_K = 1075  # |k| <= 1074: x is below 2^1024 and at least 2^-1074


def gappa(template, **values):
    """Runs a Gappa script with its @names@ filled in; the bound of its one open goal."""
    text = open(os.path.join(HERE, template)).read()
    for name, value in values.items():
        text = text.replace(f"@{name}@", value)
    left = re.findall(r"@[a-z0-9_]+@", re.sub(r"#.*", "", text))
    assert not left, f"{template}: {left} left unfilled"
    with tempfile.NamedTemporaryFile("w", suffix=".g", delete=False) as script:
        script.write(text)
    try:
        run = subprocess.run(["gappa", script.name], capture_output=True, text=True)
    finally:
        os.unlink(script.name)
    if run.returncode != 0:
        sys.exit(f"gappa failed on {template} {values}:\n{run.stderr}")
    found = re.search(r"in \[(-?\d+)(?:b(-?\d+))? \{[^}]*\}, (-?\d+)(?:b(-?\d+))? \{", run.stderr)
    if not found:
        sys.exit(f"gappa printed no bound for {template}:\n{run.stderr}")
    low = mpf(int(found.group(1))) * mpf(2) ** int(found.group(2) or 0)
    high = mpf(int(found.group(3))) * mpf(2) ** int(found.group(4) or 0)
    return max(abs(low), abs(high))


def gappa_number(value):
    """A double as Gappa reads it exactly: its hexadecimal form."""
    return float(value).hex()


def code_constant(name):
    """e - 1 of a rounding test constant `name = 1.0 + 0x...;` in the code."""
    found = re.search(rf"{name} = 1\.0 \+ (0x[0-9a-f.]+p-?\d+);", open(CODE).read())
    if not found:
        sys.exit(f"{CODE}: no constant {name} = 1.0 + 0x...;")
    return mpf(float.fromhex(found.group(1)))


def log2(value):
    return mpmath.nstr(mpmath.log(value, 2), 5)


def needed_test_constant(bound):
    """The least e - 1 for which yh == yh + yl * e proves yh correctly rounded."""
    return mpf(2) ** 55 * bound * (1 + mpf(2) ** -40) + mpf(2) ** -50


def error_bounds(b):
    """The fast path's proven error bounds, relative to ln x: for k != 0 (one bound), and for
    k == 0 one bound per interval; with the figures they are made of."""
    c3, c4, c5, c6 = (gappa_number(c) for c in b["coefficients"])
    coefficients = {"c3": c3, "c4": c4, "c5": c5, "c6": c6}
    approximation = mpf(2) ** b["log2_approximation_error"]  # relative to log1p(r)
    representation = b["worst_log_error"]  # |log_high + log_low + log(c)|
    ln2_split = LARGEST_K * abs(b["ln2"] - b["ln2_high"] - mpf(b["ln2_low"]))
    intervals = b["intervals"]
    r_bound = max(b["r_max"], -b["r_min"])
    largest_log_z = max(abs(mpmath.log(mpf(0.70703125))), abs(mpmath.log(mpf(1.4140625))))

    # Beside 1: relative, y = (r + P)(1 + d) and r + P = log1p(r)(1 + a).
    center_r = max(i["r_bound"] for i in intervals if i["center"])
    d = gappa("center.g", r_bound=gappa_number(center_r), **coefficients)
    center = d + approximation + d * approximation

    # k != 0: |ln x| >= ln 2 - largest |ln z|.
    fast = dict(coefficients, ln2_high=gappa_number(b["ln2_high"]), ln2_low=gappa_number(b["ln2_low"]))
    largest_log_high = max(abs(i["log_high"]) for i in intervals)
    rounding = gappa("fast_path.g", k_low=str(-LARGEST_K), k_high=str(LARGEST_K),
                     t_exact="t - T in [0, 0] /\\", r_bound=gappa_number(r_bound),
                     log_high_bound=gappa_number(largest_log_high), **fast)
    away = (rounding + representation + ln2_split + approximation * r_bound * 2) / (b["ln2"] - largest_log_z)

    # k == 0 away from the two intervals beside 1: each interval's own least |ln z|, with
    # Gappa's bound for a class of intervals (|r| and |log_high| rounded up).
    near = []
    classes = {}
    for i in intervals:
        if i["center"]:
            near.append(center)
            continue
        r_class = mpmath.ceil(i["r_bound"] * 2**14) / 2**14
        high_class = mpf(2) ** mpmath.ceil(mpmath.log(abs(i["log_high"]), 2))
        key = (r_class, high_class)
        if key not in classes:
            classes[key] = gappa("fast_path.g", k_low="0", k_high="0", t_exact="",
                                 r_bound=gappa_number(r_class),
                                 log_high_bound=gappa_number(high_class), **fast)
        near.append((classes[key] + representation + approximation * i["r_bound"] * 2) / i["least_log"])
    return {"away": away, "near": near, "approximation": approximation,
            "representation": representation, "ln2_split": ln2_split, "center_rounding": d,
            "away_rounding": rounding, "classes": len(classes)}


def main():
    b = table.build()
    bounds = error_bounds(b)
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
    needed = needed_test_constant(bounds["away"])
    have = code_constant("rounding_test_away_from_one")
    print(f"  rounding_test_away_from_one: e - 1 needs 2^{log2(needed)}, the code has 2^{log2(have)}")
    ok = ok and have >= needed
    header = open(os.path.join(table.ROOT, "src/stats/logarithm_table.hpp")).read()
    tests = [mpf(float.fromhex(e)) - 1 for e in re.findall(r"^    \{0x[0-9a-f]+, \S+, \S+, (\S+)\},$", header, re.M)]
    if len(tests) != len(near):
        sys.exit(f"the table holds {len(tests)} rounding test constants for {len(near)} intervals")
    short = [n for n, (e, bound) in enumerate(zip(tests, near)) if e < needed_test_constant(bound)]
    print(f"  the intervals' constants for k == 0: {len(short)} of {len(near)} too small")
    ok = ok and not short
    print("ok" if ok else "FAILED: a rounding test constant is smaller than its proven bound needs")
    sys.exit(0 if ok else 1)


if __name__ == "__main__":
    main()
