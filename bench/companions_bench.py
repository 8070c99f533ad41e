#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Times the companion commands on generated runs of many series, one core each: the
whole price_correlation_analyze (reading the matrices, the tree, the ultrametric, the
planar graph, the spectrum, the clustering, writing the files), and price_correlation_plot
for the heatmaps, --cluster and --tree. Each command runs pinned to processor 0 with
numpy's BLAS on one thread; the figure is the median wall clock of RUNS runs.

Usage: /usr/bin/python3 -B bench/companions_bench.py [SERIES ...] (default: 50 500)
"""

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
COMMANDS = os.path.join(ROOT, "commands")
JOBS = (("analyze", ["price_correlation_analyze"]),
        ("plot", ["price_correlation_plot"]),
        ("plot --cluster", ["price_correlation_plot", "--cluster"]),
        ("plot --tree", ["price_correlation_plot", "--tree"]))


def seconds(command, directory):
    environment = dict(os.environ, OPENBLAS_NUM_THREADS="1", OMP_NUM_THREADS="1")
    start = time.perf_counter()
    subprocess.run(["taskset", "-c", "0", os.path.join(COMMANDS, command[0]), *command[1:],
                    directory], check=True, stdout=subprocess.DEVNULL, env=environment)
    return time.perf_counter() - start


def main(sizes):
    print("| series | " + " | ".join(name for name, _ in JOBS) + " |")
    print("|---|" + "---|" * len(JOBS))
    for count in sizes:
        work = tempfile.mkdtemp()
        try:
            directory = sized_run(os.path.join(work, "run"), count)
            medians = [statistics.median(seconds(command, directory) for _ in range(RUNS))
                       for _, command in JOBS]
        finally:
            shutil.rmtree(work)
        print(f"| {count} | " + " | ".join(f"{value:.1f} s" for value in medians) + " |",
              flush=True)


if __name__ == "__main__":
    main([int(size) for size in sys.argv[1:]] or [50, 500])
