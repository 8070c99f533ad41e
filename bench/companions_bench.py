#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Times the companion commands on generated runs of many series, one core each: the
whole price_correlation_analyze (reading the matrices, the tree, the ultrametric, the
planar graph, the spectrum, the clustering, writing the files), price_correlation_plot
for the heatmaps, --cluster and --tree, and price_correlation_report, with the size of
the page it writes. Each command runs pinned to processor 0 with numpy's BLAS on one
thread; the figure is the median wall clock of RUNS runs.

With --against ROOT, the same commands of another source tree (a checkout of an older
commit, say) run beside these, one after the other in each of the RUNS rounds, so that
both see the same load of a shared machine. --only NAME times only the commands whose
name starts with NAME (analyze, plot, report).

Usage: /usr/bin/python3 -B bench/companions_bench.py [--against ROOT] [--only NAME]
       [SERIES ...] (default: 50 500)
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
sys.path.insert(0, os.path.join(ROOT, "tests", "commands"))
sys.dont_write_bytecode = True

from sized_runs import sized_run  # noqa: E402

RUNS = 3
JOBS = (("analyze", ["price_correlation_analyze"]),
        ("plot", ["price_correlation_plot"]),
        ("plot --cluster", ["price_correlation_plot", "--cluster"]),
        ("plot --tree", ["price_correlation_plot", "--tree"]),
        ("report", ["price_correlation_report"]))


def seconds(root, command, directory):
    """The wall clock of COMMAND of the source tree ROOT on the run DIRECTORY."""
    environment = dict(os.environ, OPENBLAS_NUM_THREADS="1", OMP_NUM_THREADS="1")
    start = time.perf_counter()
    subprocess.run(["taskset", "-c", "0", os.path.join(root, "commands", command[0]),
                    *command[1:], directory], check=True, stdout=subprocess.DEVNULL,
                   env=environment)
    return time.perf_counter() - start


def report_size(directory):
    return os.path.getsize(os.path.join(directory, "report.html"))


def main():
    parser = argparse.ArgumentParser(description="Times the companion commands.")
    parser.add_argument("--against", metavar="ROOT",
                        help="another source tree whose commands run beside these")
    parser.add_argument("--only", metavar="NAME", default="",
                        help="only the commands whose name starts with NAME")
    parser.add_argument("sizes", nargs="*", type=int, default=[50, 500], metavar="SERIES")
    options = parser.parse_args()
    trees = [("this tree", ROOT)]
    if options.against:
        trees.append((os.path.basename(os.path.abspath(options.against)), options.against))
    jobs = [(name, command) for name, command in JOBS if name.startswith(options.only)]
    columns = [f"{name} ({tree})" if len(trees) > 1 else name
               for name, _ in jobs for tree, _ in trees]
    if any(name == "report" for name, _ in jobs):
        columns += [f"report size ({tree})" if len(trees) > 1 else "report size"
                    for tree, _ in trees]
    print("| series | " + " | ".join(columns) + " |")
    print("|---|" + "---|" * len(columns))
    for count in options.sizes:
        work = tempfile.mkdtemp()
        try:
            directory = sized_run(os.path.join(work, "run"), count)
            cells, sizes = [], []
            for name, command in jobs:
                times = {tree: [] for tree, _ in trees}
                for _ in range(RUNS):
                    for tree, root in trees:
                        times[tree].append(seconds(root, command, directory))
                        if name == "report" and len(sizes) < len(trees):
                            sizes.append(report_size(directory))
                cells += [f"{statistics.median(times[tree]):.2f} s" for tree, _ in trees]
            cells += [f"{size / 1e6:.2f} MB" for size in sizes]
        finally:
            shutil.rmtree(work)
        print(f"| {count} | " + " | ".join(cells) + " |", flush=True)


if __name__ == "__main__":
    main()
