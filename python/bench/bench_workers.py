"""Calls on every core against one worker, same run.

    python3 bench_workers.py [N] [grid|small|large|dimension|neighbours|divergence]
    (N = 1000000, grid by default)

Lorenz x (step 0.01 from (1, 1, 1)). grid: pair_count_grid with tau = 10,
m = 1..10, ten radii 0.05 to 0.5, w = 50 (the one-worker run of N = 10^6
takes many minutes). neighbours: false_neighbour_scan with tau = 10,
mmax = 10, w = 50, and lyapunov_divergence with tau = 10, m = 5, w = 50,
K = 0 and K = 100; divergence: those two calls of lyapunov_divergence
alone. Prints both times of each call, the speed-up over one worker beside
the number of cores and the load of the machine, and whether both give the
same bits. small: the grid with 20 radii 0.001 to 0.05 (log-spaced, the
boxes), on 1, 2, 4, 8 and every worker; large: the grid's ten radii 0.05
to 0.5 on as many; each then runs as many whole one-worker calls at once
as there are cores (nothing shared but the machine: the ceiling of any
split). dimension: correlation_dimension with its defaults.
"""

import os
import sys
import time
from concurrent.futures import ThreadPoolExecutor

import numpy as np

import phasekit


def timed(call):
    start = time.perf_counter()
    result = call()
    return time.perf_counter() - start, result


def bits(result):
    if isinstance(result, tuple):
        return [np.asarray(part).tobytes() for part in result]
    return np.asarray(result).tobytes()


def compare(name, call, cores):
    load_before = os.getloadavg()[0]
    every, on_every = timed(lambda: call(None))
    one, on_one = timed(lambda: call(1))
    load_after = os.getloadavg()[0]
    same = bits(on_every) == bits(on_one)
    print(f"{name}: 1 worker {one:.2f} s, {cores} workers {every:.2f} s, speed-up "
          f"{one / every:.2f} on {cores} cores ({one / every / cores:.2f} per core; load "
          f"average {load_before:.1f} before, {load_after:.1f} after), same bits: "
          f"{'yes' if same else 'NO'}", flush=True)
    return same


def scale(name, call, cores):
    """The call on one worker, then on 2, 4, 8 and every worker."""
    one, on_one = timed(lambda: call(1))
    print(f"{name}: 1 worker {one:.2f} s (load average {os.getloadavg()[0]:.1f})", flush=True)
    same = True
    for workers in sorted({2, 4, 8, cores}):
        load = os.getloadavg()[0]
        seconds, result = timed(lambda: call(None if workers == cores else workers))
        same = same and bits(result) == bits(on_one)
        print(f"  {workers} workers {seconds:.2f} s, speed-up {one / seconds:.2f} "
              f"({one / seconds / workers:.2f} per worker; load average {load:.1f} before), "
              f"same bits: {'yes' if bits(result) == bits(on_one) else 'NO'}", flush=True)
    load = os.getloadavg()[0]
    with ThreadPoolExecutor(cores) as pool:
        each = list(pool.map(lambda _: timed(lambda: call(1))[0], range(cores)))
    mean = sum(each) / cores
    print(f"  {cores} whole calls at once: {mean:.2f} s each on average, {one / mean:.2f} of one "
          f"alone (load average {load:.1f} before)", flush=True)
    return same


def main():
    N = int(sys.argv[1]) if len(sys.argv) > 1 else 1_000_000
    which = sys.argv[2] if len(sys.argv) > 2 else "grid"
    x = phasekit.convection_flow([1, 1, 1], 0.01, N, 10, 28, 8 / 3)[:, 0].copy()
    cores = len(os.sched_getaffinity(0))
    if which == "grid":
        dims = list(range(1, 11))
        radii = [0.05 * q for q in range(1, 11)]
        calls = [(f"correlation grid, N = {N}, tau = 10, m = 1..10, 10 radii, w = 50",
                  lambda workers: phasekit.pair_count_grid(x, 10, dims, radii, 50,
                                                           workers=workers))]
    elif which == "small":
        dims = list(range(1, 11))
        radii = [0.001 * 50.0 ** (q / 19) for q in range(20)]
        return 0 if scale(f"correlation grid, N = {N}, tau = 10, m = 1..10, 20 radii "
                          f"0.001 .. 0.05, w = 50", lambda workers: phasekit.pair_count_grid(
                              x, 10, dims, radii, 50, workers=workers), cores) else 1
    elif which == "large":
        dims = list(range(1, 11))
        radii = [0.05 * q for q in range(1, 11)]
        return 0 if scale(f"correlation grid, N = {N}, tau = 10, m = 1..10, 10 radii "
                          f"0.05 .. 0.5, w = 50", lambda workers: phasekit.pair_count_grid(
                              x, 10, dims, radii, 50, workers=workers), cores) else 1
    elif which == "dimension":
        calls = [(f"correlation_dimension, N = {N}, defaults",
                  lambda workers: (lambda e: (e.C, np.array([e.estimate])))(
                      phasekit.correlation_dimension(x, workers=workers)))]
    elif which in ("neighbours", "divergence"):
        calls = []
        if which == "neighbours":
            calls.append((f"false_neighbour_scan, N = {N}, tau = 10, mmax = 10, w = 50",
                          lambda workers: phasekit.false_neighbour_scan(x, 10, 10, 50,
                                                                        workers=workers)))
        for K in (0, 100):
            calls.append((f"lyapunov_divergence, N = {N}, tau = 10, m = 5, w = 50, K = {K}",
                          lambda workers, K=K: phasekit.lyapunov_divergence(
                              x, 10, 5, 50, K, workers=workers)))
    else:
        print(__doc__)
        return 2
    same = [compare(name, call, cores) for name, call in calls]
    return 0 if all(same) else 1


if __name__ == "__main__":
    sys.exit(main())
