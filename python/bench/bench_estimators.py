"""Each estimator's time against the time of the plug-in calls it makes, on
the same series, in one run (best of three):

    PYTHONPATH=... /usr/bin/python3 python/bench/bench_estimators.py [N]

N is the length of the Lorenz x series (every fifth step of dt 0.01),
default 20000. A ratio near 1 means the rules cost nothing beside the
calls; the goal is at most 2.
"""

import sys
import time

import numpy as np

import phasekit


def best_of(call, runs=3):
    best = float("inf")
    for _ in range(runs):
        start = time.perf_counter()
        call()
        best = min(best, time.perf_counter() - start)
    return best


def main():
    n = int(sys.argv[1]) if len(sys.argv) > 1 else 20000
    T = phasekit.convection_flow([1, 1, 1], 0.01, 5000 + 5 * n, 10, 28, 8 / 3)
    x = np.ascontiguousarray(T[5000::5][:n, 0])
    fs = 20
    delay = phasekit.estimate_delay(x)
    tau = int(delay.estimate)
    largest = len(delay.lags) - 1

    def information():
        phasekit.lag_information(x, largest, delay.bins)

    rows = []
    rows.append(("estimate_delay", lambda: phasekit.estimate_delay(x), information))

    window = phasekit.estimate_window(x)
    rows.append(("estimate_window", lambda: phasekit.estimate_window(x),
                 lambda: (information(), phasekit.window_scan(x[:window.length],
                                                              len(window.delays)))))

    dimension = phasekit.estimate_dimension(x, tau)
    rows.append(("estimate_dimension", lambda: phasekit.estimate_dimension(x, tau),
                 lambda: phasekit.false_neighbour_scan(x, tau, len(dimension.dimensions),
                                                       dimension.theiler)))

    d2 = phasekit.correlation_dimension(x)
    rows.append(("correlation_dimension", lambda: phasekit.correlation_dimension(x),
                 lambda: (information(), phasekit.pair_count_grid(
                     x - x.mean(), d2.delay, d2.dimensions, d2.radii, d2.theiler))))

    lam = phasekit.lyapunov_exponent(x, fs)

    def exponent_calls(found):
        phasekit.false_neighbour_scan(x, found.delay, 10, max(1, found.theiler))
        phasekit.lyapunov_divergence(x, found.delay, found.dimension, found.theiler, found.steps)

    rows.append(("lyapunov_exponent", lambda: phasekit.lyapunov_exponent(x, fs),
                 lambda: (information(), exponent_calls(lam))))

    K = phasekit.kolmogorov_entropy(x, fs)
    own = phasekit.lyapunov_exponent(x, fs, delay=K.delay)

    def entropy_calls():
        information()
        reserve = 32
        while True:  # the reserves tried, as the estimator tries them
            try:
                phasekit.divergence_entropy(x, fs, K.delay, K.dimensions, reserve, K.theiler)
                break
            except phasekit.ReserveTooSmallError:
                reserve *= 2
        exponent_calls(own)

    rows.append(("kolmogorov_entropy", lambda: phasekit.kolmogorov_entropy(x, fs), entropy_calls))

    print(f"Lorenz x, {n} samples: estimator / its plug-in calls (best of 3)")
    worst = 0.0
    for name, estimator, calls in rows:
        t_estimator, t_calls = best_of(estimator), best_of(calls)
        ratio = t_estimator / t_calls
        worst = max(worst, ratio)
        print(f"  {name:22s} {t_estimator * 1e3:9.1f} ms  {t_calls * 1e3:9.1f} ms  ratio {ratio:5.2f}")
    print(f"  largest ratio {worst:.2f}")


if __name__ == "__main__":
    main()
