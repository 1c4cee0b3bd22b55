"""The correlation grid on every core against one worker, same run.

    python3 bench_workers.py [N]      (N = 1000000 by default)

Lorenz x (step 0.01 from (1, 1, 1)), tau = 10, m = 1..10, ten radii 0.05 to
0.5, w = 50. Prints both times, the speed-up over one worker beside the
number of cores and the load of the machine, and whether both give the
same bits. The one-worker run of N = 10^6 takes many minutes.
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


def main():
    N = int(sys.argv[1]) if len(sys.argv) > 1 else 1_000_000
    x = phasekit.convection_flow([1, 1, 1], 0.01, N, 10, 28, 8 / 3)[:, 0].copy()
    dims = list(range(1, 11))
    radii = [0.05 * q for q in range(1, 11)]
    cores = len(os.sched_getaffinity(0))
    load_before = os.getloadavg()[0]
    every, C_every = timed(lambda: phasekit.pair_count_grid(x, 10, dims, radii, 50, workers=None))
    one, C_one = timed(lambda: phasekit.pair_count_grid(x, 10, dims, radii, 50, workers=1))
    load_after = os.getloadavg()[0]
    same = C_every.tobytes() == C_one.tobytes()
    print(f"correlation grid, N = {N}, tau = 10, m = 1..10, 10 radii, w = 50: "
          f"1 worker {one:.2f} s, {cores} workers {every:.2f} s, speed-up {one / every:.2f} "
          f"on {cores} cores ({one / every / cores:.2f} per core; load average "
          f"{load_before:.1f} before, {load_after:.1f} after), same bits: "
          f"{'yes' if same else 'NO'}")
    return 0 if same else 1


if __name__ == "__main__":
    sys.exit(main())
