"""Each estimator's time against the time of the calls it makes, on the
same series, in one run (best of three):

    PYTHONPATH=... /usr/bin/python3 python/bench/bench_estimators.py [N [NAME ...]]

N is the length of the Lorenz x series (every fifth step of dt 0.01),
default 20000; NAME the estimators to time (default all six). A ratio near 1 means the rules cost nothing beside the
calls; the goal is at most 2. bench/bench_estimators.m does the same in
Octave.

The calls are those the estimator makes on the series it reads: a long
series is cut where the estimator cuts it (the false neighbours of its
first samples, note cutSeries), and a correlation dimension of many delay
vectors counts the pairs of runs of reference vectors, which no public
call does: its row times the package's own routine for them
(phasekit._estimator_parts.reference_grid), on the same workers (one).
"""

import re
import sys
import time

import numpy as np

import phasekit
from phasekit import _estimator_parts


def best_of(call, runs=3):
    best = float("inf")
    for _ in range(runs):
        start = time.perf_counter()
        call()
        best = min(best, time.perf_counter() - start)
    return best


def cut_length(found, n):
    """The samples the estimator read: its cutSeries note's "first K", else n."""
    for code, text in zip(found.note_codes, found.notes):
        if code == "cutSeries":
            return int(re.search(r"first (\d+)", text).group(1))
    return n


def main():
    n = int(sys.argv[1]) if len(sys.argv) > 1 else 20000
    chosen = set(sys.argv[2:])
    T = phasekit.convection_flow([1, 1, 1], 0.01, 5000 + 5 * n, 10, 28, 8 / 3)
    x = np.ascontiguousarray(T[5000::5][:n, 0])
    fs = 20
    delay = phasekit.estimate_delay(x)
    tau = int(delay.estimate)
    largest = len(delay.lags) - 1

    def information():
        phasekit.lag_information(x, largest, delay.bins)

    rows = []

    def wanted(name):
        return not chosen or name in chosen

    if wanted("estimate_delay"):
        rows.append(("estimate_delay", lambda: phasekit.estimate_delay(x), information))

    if wanted("estimate_window"):
        window = phasekit.estimate_window(x)
        rows.append(("estimate_window", lambda: phasekit.estimate_window(x),
                     lambda: (information(), phasekit.window_scan(x[:window.length],
                                                                  len(window.delays)))))

    # The dimension estimator's own calls at a delay (as the exponent's
    # default dimension makes them).
    def neighbour_calls(delay_used):
        found = phasekit.estimate_dimension(x, delay_used)
        head = x[:cut_length(found, n)]
        return lambda: phasekit.false_neighbour_scan(head, delay_used, len(found.dimensions),
                                                     found.theiler)

    if wanted("estimate_dimension"):
        rows.append(("estimate_dimension", lambda: phasekit.estimate_dimension(x, tau),
                     neighbour_calls(tau)))

    if wanted("correlation_dimension"):
        d2 = phasekit.correlation_dimension(x)
        centred = x - x.mean()
        top_vectors = n - (int(d2.dimensions[-1]) - 1) * d2.delay
        if d2.references < top_vectors:
            # Runs of at most 1000 reference vectors, as many as the references need.
            runs = -(-int(d2.references) // 1000)
            run_length = int(d2.references) // runs

            def pair_counts():
                _estimator_parts.reference_grid(centred, d2.delay, d2.dimensions, d2.radii,
                                                d2.theiler, runs, run_length)
        else:
            def pair_counts():
                phasekit.pair_count_grid(centred, d2.delay, d2.dimensions, d2.radii,
                                         d2.theiler)
        rows.append(("correlation_dimension", lambda: phasekit.correlation_dimension(x),
                     lambda: (information(), pair_counts())))

    def exponent_calls(found):
        neighbours = neighbour_calls(found.delay)

        def calls():
            neighbours()
            phasekit.lyapunov_divergence(x, found.delay, found.dimension, found.theiler,
                                         found.steps)
        return calls

    if wanted("lyapunov_exponent"):
        lam_calls = exponent_calls(phasekit.lyapunov_exponent(x, fs))
        rows.append(("lyapunov_exponent", lambda: phasekit.lyapunov_exponent(x, fs),
                     lambda: (information(), lam_calls())))

    if wanted("kolmogorov_entropy"):
        K = phasekit.kolmogorov_entropy(x, fs)
        own_calls = exponent_calls(phasekit.lyapunov_exponent(x, fs, delay=K.delay))
        head = x[:cut_length(K, n) * K.delay]

        def entropy_calls():
            information()
            reserve = 32
            while True:  # the reserves tried, as the estimator tries them
                try:
                    phasekit.divergence_entropy(head, fs, K.delay, K.dimensions, reserve,
                                                K.theiler)
                    break
                except phasekit.ReserveTooSmallError:
                    reserve *= 2
            own_calls()

        rows.append(("kolmogorov_entropy", lambda: phasekit.kolmogorov_entropy(x, fs),
                     entropy_calls))

    print(f"Lorenz x, {n} samples: estimator / its calls (best of 3)")
    worst = 0.0
    for name, estimator, calls in rows:
        t_estimator, t_calls = best_of(estimator), best_of(calls)
        ratio = t_estimator / t_calls
        worst = max(worst, ratio)
        print(f"  {name:22s} {t_estimator * 1e3:9.1f} ms  {t_calls * 1e3:9.1f} ms  ratio {ratio:5.2f}")
    print(f"  largest ratio {worst:.2f}")


if __name__ == "__main__":
    main()
