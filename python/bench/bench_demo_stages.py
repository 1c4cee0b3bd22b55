"""The time of each stage of the demo's analysis on long series.

    /usr/bin/python3 python/bench/bench_demo_stages.py [N] [--workers W] [--series S]
                                                      [--nonlinearity]

N samples (default 10**6) of Lorenz x (dt = 0.05, as the demo samples it)
and of uniform white noise, analysed as `phasekit.demo` analyses a series
(`workers=None` by default: every core); prints each stage's time in
seconds (the surrogate test of nonlinearity only with --nonlinearity), and
the processor time of all its threads (the time on idle
cores is near that over the number of cores; on a shared machine the
processor time is the steadier measure), and the total.
"""

import argparse
import time

import numpy as np

import phasekit
from phasekit import demo


def lorenz(n):
    transient, stride = 5000, 5
    T = phasekit.convection_flow([1, 1, 1], 0.01, transient + stride * n, 10, 28, 8 / 3)
    return T[transient::stride, 0][:n].copy()


def timed_analysis(name, x, fs, workers, nonlinearity):
    times = []
    attempt = demo.attempt

    def timed(estimate):
        start, processor = time.perf_counter(), time.process_time()
        found = attempt(estimate)
        times.append((time.perf_counter() - start, time.process_time() - processor))
        return found

    demo.attempt = timed
    try:
        start = time.perf_counter()
        r = demo.analyse(demo.Series(name, name, x, fs, name), progress=False, workers=workers,
                         nonlinearity=nonlinearity)
        total = time.perf_counter() - start
    finally:
        demo.attempt = attempt
    print(f"\n{name}, N = {x.size}, workers = {workers}")
    for stage, (seconds, processor) in zip(demo.STAGES, times):
        print(f"  {stage:<22} {seconds:8.2f} s  {processor:8.1f} s of processor time")
    print(f"  {'total':<22} {total:8.2f} s  {sum(p for _, p in times):8.1f} s of processor time")
    for key in ("delay", "window", "dimension", "D2", "lambda", "K"):
        info = r[key + "_info"]
        print(f"  {key:<10} {r[key]!s:<22} converged {info.converged}  notes {len(info.notes)}")
    return times, total


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("n", nargs="?", type=int, default=10**6)
    parser.add_argument("--workers", default="all")
    parser.add_argument("--series", default="lorenz,noise")
    parser.add_argument("--nonlinearity", action="store_true")
    options = parser.parse_args()
    workers = None if options.workers == "all" else int(options.workers)
    for name in options.series.split(","):
        if name == "lorenz":
            x, fs = lorenz(options.n), 20.0
        else:
            x, fs = np.random.default_rng(1).random(options.n), 1.0
        timed_analysis(name, x, fs, workers, options.nonlinearity)


if __name__ == "__main__":
    main()
