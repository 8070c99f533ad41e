#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Rolling windows side by side in one run: price_correlation_windows' whole job (read
history.txt, every window's matrices and measures, write windows.tsv) against pandas'
DataFrame.rolling(W).corr() and numpy's corrcoef window by window, both on the same log
returns already in memory, for generated histories of 20, 100 and 500 series (W = 252,
a window every date). Prints a table, the engine's multiply-add rate against the
N(N-1)/2 W multiply-adds each window's correlations need, its speed on more threads
against what this machine gives eight one-thread jobs run at once (the most that eight
threads could give here), and draws bench/windows_speed.png with gnuplot where it is
installed.

  /usr/bin/python3 bench/windows_bench.py build/release/price_correlation_windows [--runs R]
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
MAKE_HISTORY = os.path.join(HERE, "..", "tests", "windows", "make_history.py")
WINDOW = 252
SIZES = ((20, 2521), (100, 1261), (500, 505))


def timed_child(command):
    """Wall seconds of one run of a command, started from here: no wrapper's own start in
    them, which at 20 series would be a tenth of the job."""
    start = time.perf_counter()
    result = subprocess.run(command, stdout=subprocess.DEVNULL)
    seconds = time.perf_counter() - start
    if result.returncode != 0:
        sys.exit(f"windows_bench: {' '.join(command)} failed")
    return seconds


def peak_memory(command):
    """Peak resident KiB of one run of a command, by GNU time (the rusage of a child
    forked from this process would count its own pages too)."""
    with tempfile.NamedTemporaryFile("r", suffix=".time") as figures:
        result = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", figures.name] + command,
                                stdout=subprocess.DEVNULL)
        if result.returncode != 0:
            sys.exit(f"windows_bench: {' '.join(command)} failed")
        return int(figures.read().split()[-1])


def timed_at_once(commands):
    """Wall seconds from starting every command at once to the end of the last."""
    start = time.perf_counter()
    children = [subprocess.Popen(command, stdout=subprocess.DEVNULL) for command in commands]
    if any(child.wait() != 0 for child in children):
        sys.exit("windows_bench: a run at once failed")
    return time.perf_counter() - start


def median_time(function, runs):
    times = []
    for _ in range(runs):
        start = time.perf_counter()
        function()
        times.append(time.perf_counter() - start)
    return statistics.median(times)


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("engine")
    parser.add_argument("--runs", type=int, default=3, help="runs of each, median (default 3)")
    parser.add_argument("--pandas-runs-at-500", type=int, default=1,
                        help="pandas takes about a minute at 500 series (default 1 run)")
    options = parser.parse_args()
    # One thread each: numpy's BLAS would otherwise take every processor.
    for variable in ("OPENBLAS_NUM_THREADS", "OMP_NUM_THREADS", "MKL_NUM_THREADS"):
        os.environ.setdefault(variable, "1")
    import numpy
    import pandas

    work = tempfile.mkdtemp(prefix="windows-bench-")
    rows = []
    try:
        for series, dates in SIZES:
            directory = os.path.join(work, str(series))
            os.mkdir(directory)
            history = os.path.join(directory, "history.txt")
            subprocess.run([sys.executable, MAKE_HISTORY, "--series", str(series), "--dates",
                            str(dates), history], check=True)
            windows = dates - WINDOW
            def on(threads, folder=directory):
                return [options.engine, "--step", "1", "--threads", str(threads), folder]
            # Eight one-thread jobs at once, each on its own copy of the history: eight
            # times one job's time over theirs is the speed-up that eight threads could
            # have at most on this machine, whose processors slow one another (shared
            # caches, clocks, other guests).
            copies = []
            for copy in range(8):
                folder = os.path.join(directory, f"copy{copy}")
                os.mkdir(folder)
                shutil.copy(history, folder)
                copies.append(on(1, folder))
            # Each round times every kind of run once, so that a slower minute of the
            # machine weighs on all of them alike.
            times = {1: [], 2: [], 8: [], "at once": []}
            for _ in range(options.runs):
                for threads in (1, 2, 8):
                    times[threads].append(timed_child(on(threads)))
                times["at once"].append(timed_at_once(copies))
            engine = {kind: statistics.median(seconds) for kind, seconds in times.items()}
            memory = peak_memory(on(1))
            frame = pandas.read_csv(history, sep="\t", index_col=0)
            returns = numpy.log(frame).diff().iloc[1:]
            values = returns.to_numpy()
            pandas_runs = options.pandas_runs_at_500 if series == 500 else options.runs
            pandas_time = median_time(lambda: returns.rolling(WINDOW).corr(), pandas_runs)

            def numpy_windows():
                for end in range(WINDOW, len(values) + 1):
                    numpy.corrcoef(values[end - WINDOW:end].T)
            numpy_time = median_time(numpy_windows, options.runs)
            rows.append((series, dates, windows, engine, memory, pandas_time, numpy_time))
    finally:
        shutil.rmtree(work)

    print(f"W = {WINDOW}, a window every date; medians of {options.runs} runs "
          f"(pandas at 500 series: {options.pandas_runs_at_500}); {os.cpu_count()} processors "
          "seen")
    print("series\tdates\twindows\tengine s\tper window\tpandas s\tper window\tnumpy per window"
          "\tvs pandas\tvs numpy\tpeak MiB\tG mul-add/s\t2 threads\t8 threads"
          "\t8 jobs at once\t8 threads of that")
    lines = []
    for series, dates, windows, engine, memory, pandas_time, numpy_time in rows:
        one = engine[1]
        multiply_adds = series * (series - 1) / 2 * WINDOW * windows
        print(f"{series}\t{dates}\t{windows}\t{one:.3f}\t{one / windows * 1e6:.1f} us\t"
              f"{pandas_time:.3f}\t{pandas_time / windows * 1e6:.1f} us\t"
              f"{numpy_time / windows * 1e6:.1f} us\t{pandas_time / one:.1f}x\t"
              f"{numpy_time / one:.2f}x\t{memory / 1024:.1f}\t{multiply_adds / one / 1e9:.2f}\t"
              f"{one / engine[2]:.2f}x\t{one / engine[8]:.2f}x\t"
              f"{8 * one / engine['at once']:.2f}x\t"
              f"{(one / engine[8]) / (8 * one / engine['at once']) * 100:.0f} %")
        lines.append(f"{series} {one / windows} {pandas_time / windows} {numpy_time / windows}")
    data = os.path.join(HERE, "windows_speed.dat")
    with open(data, "w") as file:
        file.write("# series, seconds per window: engine (whole job, 1 thread), pandas "
                   "rolling corr, numpy corrcoef\n" + "\n".join(lines) + "\n")
    if shutil.which("gnuplot"):
        script = f"""
set terminal pngcairo size 800,520 font ",11"
set output "{os.path.join(HERE, 'windows_speed.png')}"
set logscale xy
set xlabel "series N (W = 252)"
set ylabel "seconds per window"
set key top left
set grid
set xtics (20, 100, 500)
set title "Rolling correlation windows, one thread"
plot "{data}" using 1:2 with linespoints lw 2 title "price\\\\_correlation\\\\_windows (whole job)", \\
     "" using 1:3 with linespoints lw 2 title "pandas rolling(252).corr()", \\
     "" using 1:4 with linespoints lw 2 title "numpy corrcoef per window"
"""
        subprocess.run(["gnuplot"], input=script, text=True, check=True)


if __name__ == "__main__":
    main()
