"""Times IAAFT surrogates: 39 of N = 10^5 on every core (workers=None) and
one of N = 10^6 on one core, on an AR(1) series with coefficient 0.95.

    /usr/bin/python3 python/bench/bench_surrogates.py [N_MANY [N_ONE]]
"""
import os
import sys
import time

import numpy as np

import phasekit


def ar1(n, seed):
    rng = np.random.default_rng(seed)
    e = rng.standard_normal(n)
    x = np.empty(n)
    v = 0.0
    for i in range(n):
        v = 0.95 * v + e[i]
        x[i] = v
    return x


def main():
    many = int(sys.argv[1]) if len(sys.argv) > 1 else 100_000
    one = int(sys.argv[2]) if len(sys.argv) > 2 else 1_000_000
    x = ar1(many, 1)
    cores = len(os.sched_getaffinity(0))
    start = time.perf_counter()
    S = phasekit.surrogates(x, 39, "iaaft", 0, workers=None)
    spent = time.perf_counter() - start
    print(f"39 IAAFT surrogates of N = {many} on {cores} cores: {spent:.2f} s "
          f"(iterations {S.iterations.min()}..{S.iterations.max()}; load average "
          f"{os.getloadavg()[0]:.1f})")
    y = ar1(one, 2)
    start = time.perf_counter()
    S = phasekit.surrogates(y, 1, "iaaft", 0)
    spent = time.perf_counter() - start
    print(f"1 IAAFT surrogate of N = {one} on one core: {spent:.2f} s "
          f"({S.iterations[0]} iterations, {1000 * spent / S.iterations[0]:.0f} ms each)")


if __name__ == "__main__":
    main()
