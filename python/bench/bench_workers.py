"""Calls on every core against one worker, same run.

    python3 bench_workers.py [N] [grid|neighbours|divergence]   (N = 1000000, grid by default)

Lorenz x (step 0.01 from (1, 1, 1)). grid: pair_count_grid with tau = 10,
m = 1..10, ten radii 0.05 to 0.5, w = 50 (the one-worker run of N = 10^6
takes many minutes). neighbours: false_neighbour_scan with tau = 10,
mmax = 10, w = 50, and lyapunov_divergence with tau = 10, m = 5, w = 50,
K = 0 and K = 100; divergence: those two calls of lyapunov_divergence
alone. Prints both times of each call, the speed-up over one worker beside
the number of cores and the load of the machine, and whether both give the
same bits.
"""

import os
import sys
import time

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
