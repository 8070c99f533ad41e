#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The logarithm fast path's proven error bounds, for make_logarithm_table.py (the rounding
test constants of its table) and check_error_bound.py (that the code's constants suffice).

Needs Debian's python3-mpmath and gappa. Imports neither of those two scripts (they import
it): error_bounds takes the table as make_logarithm_table.build() returns it.
"""
import os
import re
import subprocess
import sys
import tempfile

import mpmath
from mpmath import mpf

HERE = os.path.dirname(os.path.abspath(__file__))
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
