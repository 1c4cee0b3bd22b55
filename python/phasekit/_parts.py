"""The expensive calls split into parts of equal work.

A part counts, in integers, the pairs of a range of lags (the grid and the
C-C statistics), of diagonals (the entropy) or the lags themselves (the
mutual information). The counts of the parts add up, exactly, to those of
the whole call, and the core finishes them with the whole call's order of
floating-point operations, so every split gives the whole call's bits.

A plan is a list of pieces, each a module-level function and its
arguments (so that it can be shipped to another process), and a function
that turns the pieces' results, in order, into the call's result. The
thread pool here and ``phasekit.dask`` run the same plans.
"""

import os
import threading
from concurrent.futures import ThreadPoolExecutor

import numpy as np

from . import _convert, _core
from ._calls import WindowScan

# Pieces per worker: a few, so that uneven progress evens out.
PIECES_PER_WORKER = 4


def worker_count(workers, function):
    """workers=None: every core this process may run on."""
    if workers is None:
        try:
            return len(os.sched_getaffinity(0))
        except AttributeError:  # not on Linux
            return os.cpu_count() or 1
    workers = _convert.count(workers, "workers", function)
    if workers < 1:
        raise _convert._refuse(function, "outOfRange",
                               f"workers must be None or at least 1; got {workers}.")
    return workers


def equal_work_cuts(first, end, count, parts):
    """Cuts first = c_0 <= ... <= c_p = end of lags k, lag k holding
    count - k pairs, into ``parts`` ranges of about equal pairs."""
    first, end = max(first, 0), max(end, first)
    parts = max(1, min(parts, end - first))
    if parts == 1:
        return [first, end]
    lags = np.arange(first, end, dtype=np.float64)
    work = np.cumsum(np.maximum(count - lags, 1.0))
    targets = work[-1] * np.arange(1, parts) / parts
    inner = (first + np.searchsorted(work, targets, side="left") + 1).tolist()
    return [first] + sorted(set(min(end, max(first, int(c))) for c in inner)) + [end]


def _ranges(cuts):
    return list(zip(cuts[:-1], cuts[1:]))


def _added(results):
    total = results[0].copy()
    for counts in results[1:]:
        total += counts
    return total


# The pieces: module-level, so that they can be pickled by reference.

def grid_piece(x, tau, dims, radii, w, first, end, progress=None):
    return _core.pair_count_grid_part(x, tau, dims, radii, w, first, end, progress)


def s_stat_piece(m, x, r, t, first, end, progress=None):
    return _core.s_stat_part(m, x, r, t, first, end, progress)


def s_stat_lagged_piece(m, x, r, tau, t, first, end, progress=None):
    return _core.s_stat_lagged_part(m, x, r, tau, t, first, end, progress)


def window_scan_piece(x, T, t, first, end, progress=None):
    return _core.window_scan_part(x, T, t, first, end, progress)


def lag_information_piece(x, L, first, end, B, progress=None):
    return _core.lag_information_part(x, L, first, end, B, progress)


def entropy_piece(x, tau, dims, bmax, w, first, end, progress=None):
    return _core.divergence_entropy_part(x, tau, dims, bmax, w, first, end, progress)


# The plans, for `parts` pieces of about equal work.

def grid_plan(x, tau, dims, radii, w, parts):
    N = len(x)
    cuts = equal_work_cuts(w, N, N, parts)
    pieces = [(grid_piece, (x, tau, dims, radii, w, a, b)) for a, b in _ranges(cuts)]

    def finish(results):
        return _core.pair_count_grid_finish(_added(results), N, tau, dims, len(radii), w)

    return pieces, finish


def s_stat_plan(m, x, r, t, parts):
    N = len(x)
    L = N // t if t >= 1 else 0
    cuts = equal_work_cuts(1, max(L, 1), L, parts)
    pieces = [(s_stat_piece, (m, x, r, t, a, b)) for a, b in _ranges(cuts)]
    return pieces, lambda results: _core.s_stat_finish(_added(results), m, N, t)


def s_stat_lagged_plan(m, x, r, tau, t, parts):
    N = len(x)
    L = N // t if t >= 1 else 0
    cuts = equal_work_cuts(1, max(L, 1), L, parts)
    pieces = [(s_stat_lagged_piece, (m, x, r, tau, t, a, b)) for a, b in _ranges(cuts)]
    return pieces, lambda results: _core.s_stat_lagged_finish(_added(results), m, N, tau, t)


def window_scan_plan(x, T, parts):
    """Delay t costs about N^2 / (2t): each delay gets pieces in proportion."""
    N = len(x)
    # T itself is checked by a piece; a T < 0 leaves one piece to refuse it.
    delays = [t for t in range(1, T + 1) if _core.window_scan_count_length(N, t) > 0]
    total = sum(1.0 / t for t in delays)
    pieces, owners = [], []
    for t in delays:
        L = N // t
        share = max(1, round(parts * (1.0 / t) / total)) if total else 1
        for a, b in _ranges(equal_work_cuts(1, L, L, share)):
            pieces.append((window_scan_piece, (x, T, t, a, b)))
            owners.append(t)
    if not pieces:
        pieces.append((window_scan_piece, (x, T, 1, 0, 0)))
        owners.append(0)

    def finish(results):
        curves = np.zeros((3, T))
        by_delay = {}
        for t, counts in zip(owners, results):
            if t > 0:
                by_delay[t] = counts if t not in by_delay else by_delay[t] + counts
        for t in range(1, T + 1):
            counts = by_delay.get(t, np.zeros(0, dtype=np.int64))
            curves[:, t - 1] = _core.window_scan_row(counts, N, t)
        return WindowScan(curves[0].copy(), curves[1].copy(), curves[2].copy())

    return pieces, finish


def lag_information_plan(x, L, B, parts):
    cuts = equal_work_cuts(0, L + 1, len(x) + L + 1, parts)  # lags cost about the same
    pieces = [(lag_information_piece, (x, L, a, b, B)) for a, b in _ranges(cuts)]
    return pieces, lambda results: np.concatenate(results) if results else np.zeros(0)


def entropy_plan(x, fs, tau, dims, bmax, w, parts):
    n = len(x) // tau if tau >= 1 else 0
    cuts = equal_work_cuts(w, max(n - bmax, w), n, parts)
    pieces = [(entropy_piece, (x, tau, dims, bmax, w, a, b)) for a, b in _ranges(cuts)]

    def finish(results):
        return _core.divergence_entropy_finish(_added(results), x, fs, tau, dims, bmax, w)

    return pieces, finish


class Runner:
    """Runs the pieces of a plan somewhere and finishes them here, in order.
    `pieces`: how many pieces of equal work to plan for."""

    pieces = 1

    def results(self, pieces):
        raise NotImplementedError

    def run(self, plan):
        pieces, finish = plan
        return finish(self.results(pieces))


class ThreadRunner(Runner):
    """A pool of threads of this process; each piece releases the GIL.
    Ctrl-C, or a piece that fails, stops the other pieces at their next
    poll of the core."""

    def __init__(self, workers):
        self.workers = workers
        self.pieces = workers * PIECES_PER_WORKER

    def results(self, pieces):
        stop = threading.Event()

        def stopped(_fraction):
            if stop.is_set():
                raise KeyboardInterrupt

        with ThreadPoolExecutor(max_workers=self.workers, thread_name_prefix="phasekit") as pool:
            futures = [pool.submit(piece, *arguments, stopped) for piece, arguments in pieces]
            try:
                return [future.result() for future in futures]
            except BaseException:
                stop.set()
                for future in futures:
                    future.cancel()
                raise


def runner_for(workers, function):
    """The runner of workers=...: None for one worker (the whole call on
    this thread), a ThreadRunner, or the Runner given."""
    if isinstance(workers, Runner):
        return workers
    workers = worker_count(workers, function)
    return None if workers == 1 else ThreadRunner(workers)
