"""The expensive calls split into parts of equal work.

A part counts, in integers, the pairs of a range of lags (the grid and the
C-C statistics), of diagonals (the entropy) or the lags themselves (the
mutual information). The counts of the parts add up, exactly, to those of
the whole call, and the core finishes them with the whole call's order of
floating-point operations, so every split gives the whole call's bits.

The nearest-neighbour calls are split by the core itself
(neighbours/neighbour_split.h): stages of parts (the search trees level by
level, the queries, the finish), each part's share merged into one state
by the core; this module only schedules them.

A plan is a list of pieces, each a module-level function and its
arguments (so that it can be shipped to another process), and a function
that turns the pieces' results, in order, into the call's result, or into
the next Stage of the plan. The thread pool here and ``phasekit.dask`` run
the same plans.
"""

import os
import threading
import time
from collections import namedtuple
from concurrent.futures import FIRST_COMPLETED, ThreadPoolExecutor, wait

import numpy as np

from . import _convert, _core

# Pieces per worker: a few, so that uneven progress evens out.
PIECES_PER_WORKER = 4


# The least work worth a piece of its own: below it, starting threads and a
# piece's own costs (its checks, its copy of the series) outweigh what it
# shares out. A grid piece holds at least GRID_PIECE_WORK pair-coordinates
# (about 40 ms of the lag scan at ten radii), a neighbour call's part
# NEIGHBOUR_PART_POINTS points.
GRID_PIECE_WORK = 1e8
NEIGHBOUR_PART_POINTS = 10000


def useful_pieces(plan_name, arguments, pieces):
    """At most `pieces`, as many as the call's work is worth: 1 for a call
    so short that one worker is the fastest (workers=None is then never
    slower than one worker)."""
    if plan_name == "grid_plan":
        x, tau, dims, radii, w = arguments
        span = max(0, len(x) - w)
        work = 0.5 * span * span * (float(np.max(dims)) if len(dims) else 0.0)
        return max(1, min(pieces, int(work // GRID_PIECE_WORK)))
    if plan_name in ("false_neighbour_scan_plan", "lyapunov_divergence_plan"):
        parts = len(arguments[0]) // NEIGHBOUR_PART_POINTS
        return max(1, min(pieces, parts * PIECES_PER_WORKER))
    return pieces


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


def tapered_bounds(parts):
    """Fractions 0 = f_0 < ... < f_n = 1 of a call's work in pieces that
    shrink: each takes 2 / parts of the work left, none less than a quarter
    of 1 / parts. With parts / PIECES_PER_WORKER workers the first pieces
    are long, so that few are needed, and the last ones short, so that the
    workers end close together however unevenly the pieces went."""
    bounds, done = [0.0], 0.0
    smallest = 0.25 / parts
    while done < 1.0:
        step = max((1.0 - done) * 2.0 / parts, smallest)
        done = 1.0 if 1.0 - (done + step) < 0.5 * smallest else done + step
        bounds.append(done)
    return bounds


def tapered_cuts(first, end, count, parts):
    """Cuts first = c_0 < ... < c_n = end of lags k, lag k holding count - k
    pairs, at the tapered_bounds of their pairs."""
    first, end = max(first, 0), max(end, first)
    if end - first <= 1:
        return [first, end]
    lags = np.arange(first, end, dtype=np.float64)
    work = np.cumsum(np.maximum(count - lags, 1.0))
    targets = work[-1] * np.array(tapered_bounds(parts)[1:-1])
    inner = (first + np.searchsorted(work, targets, side="left") + 1).tolist()
    return [first] + sorted(set(min(end, max(first, int(c))) for c in inner) - {first, end}) + [end]


# The shares the boxes of a grid are cut into: pieces take runs of them.
BOX_SHARES = 1 << 20


def _ranges(cuts):
    return list(zip(cuts[:-1], cuts[1:]))


def _added(results):
    total = results[0].copy()
    for counts in results[1:]:
        total += counts
    return total


class Stage(namedtuple("Stage", ["pieces", "finish", "span", "merge"])):
    """One stage of a plan: its pieces, the finish of their results (the
    call's result or the next Stage), and the span (from, width) of the
    call's progress its pieces cover. With `merge`, a function
    (total, index, result) -> total starting from total None, each piece's
    result is merged as it comes and dropped, and finish gets the total, so
    that the results of all pieces are never held at once."""

    def __new__(cls, pieces, finish, span=(0.0, 1.0), merge=None):
        return super().__new__(cls, pieces, finish, span, merge)


# The pieces: module-level, so that they can be pickled by reference.

def grid_piece(x, tau, dims, radii, w, first, end, progress=None):
    return _core.pair_count_grid_part(x, tau, dims, radii, w, first, end, progress)


def grid_boxes_piece(x, tau, dims, radii, w, progress=None):
    return _core.pair_count_grid_boxes(x, tau, dims, radii, w, progress)


def grid_shares_piece(x, tau, dims, radii, w, boxes, first, end, shares, progress=None):
    return _core.pair_count_grid_shares(x, tau, dims, radii, w, boxes, first, end, shares,
                                        progress)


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


def false_neighbour_scan_piece(x, tau, mmax, w, parts, stage, part, order, axis, split,
                               neighbours, progress=None):
    return _core.false_neighbour_scan_part(x, tau, mmax, w, parts, stage, part, order, axis,
                                           split, neighbours, progress)


def lyapunov_divergence_piece(x, tau, m, w, K, parts, stage, part, order, axis, split,
                              neighbours, progress=None):
    return _core.lyapunov_divergence_part(x, tau, m, w, K, parts, stage, part, order, axis,
                                          split, neighbours, progress)


# The plans, for `parts` pieces of about equal work.

# The most bytes of counts a grid part returns: a grid with more cells is
# counted in blocks of radii (whole passes of the counting, so that no pass
# is added), and the parts running at once hold little beside the total.
GRID_PART_BYTES = 1 << 20


def _merged_into(total, counts):
    if total is None:
        return counts
    total += counts
    return total


def _radius_blocks(radii, dims):
    """Blocks of the radii's indices, in ascending order of the radii (NaN
    last), of whole passes each, so that a block's counts stay within
    GRID_PART_BYTES; one block when the whole grid does."""
    k = len(radii)
    per_pass = _core.grid_radii_per_pass
    passes = max(1, GRID_PART_BYTES // max(1, 8 * len(dims) * per_pass))
    if 8 * len(dims) * k <= GRID_PART_BYTES:
        return [None]
    order = np.argsort(radii, kind="stable")
    step = per_pass * passes
    return [order[i:i + step] for i in range(0, k, step)]


def grid_plan(x, tau, dims, radii, w, parts):
    """Small radii: the grid's boxes built once, then counted in runs of
    their shares. Otherwise parts of the lags, for grids of many cells in
    blocks of the radii too. Pieces of one count shrink (tapered_bounds),
    the longest first. Each part's counts are merged as it ends."""
    N, n, k = len(x), len(dims), len(radii)

    def finish(total):
        if total is None:
            total = np.zeros(n * k, dtype=np.int64)
        return _core.pair_count_grid_finish(total, N, tau, dims, k, w)

    blocks = _radius_blocks(radii, dims)
    if blocks != [None]:
        lag_parts = max(1, parts // len(blocks))
        pieces, columns = [], []
        for block in blocks:
            block_radii = np.ascontiguousarray(radii[block])
            for a, b in _ranges(equal_work_cuts(w, N, N, lag_parts)):
                pieces.append((grid_piece, (x, tau, dims, block_radii, w, a, b)))
                columns.append(block)

        def merge_block(total, index, counts):
            if total is None:
                total = np.zeros(n * k, dtype=np.int64)
            total.reshape(k, n)[columns[index]] += counts.reshape(-1, n)
            return total

        return Stage(pieces, finish, merge=merge_block)

    def merge(total, index, counts):
        return _merged_into(total, counts)

    def by_lags(span):
        cuts = tapered_cuts(w, N, N, parts)
        pieces = [(grid_piece, (x, tau, dims, radii, w, a, b)) for a, b in _ranges(cuts)]
        return Stage(pieces, finish, span, merge)

    def built(results):
        boxes = results[0]
        if boxes is None:
            return by_lags((0.05, 0.95))
        cuts = sorted(set(round(f * BOX_SHARES) for f in tapered_bounds(parts)))
        pieces = [(grid_shares_piece, (x, tau, dims, radii, w, boxes, a, b, BOX_SHARES))
                  for a, b in _ranges(cuts)]
        return Stage(pieces, finish, (0.05, 0.95), merge)

    return Stage([(grid_boxes_piece, (x, tau, dims, radii, w))], built, (0.0, 0.05))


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
    """Delay t costs about N^2 / (2t): each delay gets pieces in proportion.
    Only the delays t <= N / 2 have counts; every delay beyond them has the
    same row (core/cc/cc_statistic.h), found once, so that planning and
    finishing loop over the delays with work, not over all T."""
    N = len(x)
    counted = max(0, min(T, N // 2))
    # T itself is checked by a piece; a T < 0 leaves one piece to refuse it.
    delays = [t for t in range(1, counted + 1) if _core.window_scan_count_length(N, t) > 0]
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
        curves = np.zeros((3, max(T, 0)))
        by_delay = {}
        for t, counts in zip(owners, results):
            if t > 0:
                by_delay[t] = counts if t not in by_delay else by_delay[t] + counts
        none = np.zeros(0, dtype=np.int64)
        for t in range(1, counted + 1):
            curves[:, t - 1] = _core.window_scan_row(by_delay.get(t, none), N, t)
        if T > counted:
            curves[:, counted:] = np.array(_core.window_scan_row(none, N, counted + 1))[:, None]
        return curves[0].copy(), curves[1].copy(), curves[2].copy()

    return pieces, finish


def lag_information_plan(x, L, B, parts):
    """Lags cost about the same: ranges of about equal length."""
    lags = max(L + 1, 0)
    parts = max(1, min(parts, lags))
    cuts = sorted(set(lags * k // parts for k in range(parts + 1))) if lags else [0, 0]
    pieces = [(lag_information_piece, (x, L, a, b, B)) for a, b in _ranges(cuts)]
    return pieces, lambda results: np.concatenate(results) if results else np.zeros(0)


def entropy_plan(x, fs, tau, dims, bmax, w, parts):
    n = len(x) // tau if tau >= 1 else 0
    cuts = equal_work_cuts(w, max(n - bmax, w), n, parts)
    pieces = [(entropy_piece, (x, tau, dims, bmax, w, a, b)) for a, b in _ranges(cuts)]

    def finish(results):
        return _core.divergence_entropy_finish(_added(results), x, fs, tau, dims, bmax, w)

    return pieces, finish


def _neighbour_plan(call, piece, arguments, parts):
    """The core's split of a neighbour call, stage by stage: a stage's
    parts read the state the stages before it merged, and the core merges
    their shares into it, in order, when the stage is done. A stage's
    parts are all under way at once (its shares together are at most the
    size of the state), so that no part waits for this thread to merge
    another. The state's last two arrays are then the call's results.
    The core cuts its stages finer than its parts already (its queries in
    4 ranges a part, and each query part checks the trees it reads), so
    it is asked for one part per worker, not `parts` (PIECES_PER_WORKER a
    worker): on 15 workers that halves the time of a call on 2 * 10^5
    samples (python/bench/bench_workers.py divergence)."""
    parts = max(1, parts // PIECES_PER_WORKER)
    stages, state = getattr(_core, call + "_split")(*arguments, parts)
    merge_share = getattr(_core, call + "_merge")

    def stage(index):
        count, from_, width = stages[index]
        pieces = [(piece, (*arguments, parts, index, part, *state[:4])) for part in range(count)]

        def finish(shares):
            for part, share in enumerate(shares):
                merge_share(*arguments, parts, index, part, share, *state)
            return stage(index + 1) if index + 1 < len(stages) else tuple(state[4:])

        return Stage(pieces, finish, (from_, width))

    return stage(0)


def false_neighbour_scan_plan(x, tau, mmax, w, parts):
    return _neighbour_plan("false_neighbour_scan", false_neighbour_scan_piece,
                           (x, tau, mmax, w), parts)


def lyapunov_divergence_plan(x, tau, m, w, K, parts):
    return _neighbour_plan("lyapunov_divergence", lyapunov_divergence_piece,
                           (x, tau, m, w, K), parts)


class CombinedProgress:
    """The progress of a stage's pieces, shown as one: each piece's latest
    fraction, summed under a lock, placed in the stage's span. The bar is
    shown at most every 50 ms (each part's own polls are rate-limited too),
    and always at the end of the stage; it never goes back."""

    INTERVAL = 0.05

    def __init__(self, bar, pieces, span):
        self._bar = bar
        self._count = max(1, pieces)
        self._from, self._width = span
        self._done = [0.0] * pieces
        self._sum = 0.0
        self._finished = 0
        self._lock = threading.Lock()
        self._next = 0.0

    def report(self, index, fraction):
        if not fraction >= 0:  # not known (negative), or NaN
            return
        with self._lock:
            fraction = min(fraction, 1.0)
            if fraction <= self._done[index]:
                return
            self._sum += fraction - self._done[index]
            self._done[index] = fraction
            self._finished += fraction == 1.0
            everything = self._finished == len(self._done)
            now = time.monotonic()
            if now < self._next and not everything:
                return
            self._next = now + self.INTERVAL
            share = 1.0 if everything else min(1.0, self._sum / self._count)
            self._bar(self._from + self._width * share)


class Runner:
    """Runs the pieces of a plan somewhere and finishes them here, in order.
    `pieces`: how many pieces of equal work to plan for."""

    pieces = 1

    def results(self, pieces, progress=None):
        """The pieces' results, in order; `progress` (a CombinedProgress or
        None) hears each piece's fraction as report(index, fraction)."""
        raise NotImplementedError

    # Whether results() takes a merge and merges each result as it comes.
    merges_as_finished = False

    def run(self, plan, bar=None):
        """The plan's result; `bar` (called with the call's fraction done)
        shows the combined progress of its pieces."""
        stage = Stage(*plan)
        while True:
            progress = None if bar is None else CombinedProgress(bar, len(stage.pieces),
                                                                 stage.span)
            if stage.merge is None:
                gathered = self.results(stage.pieces, progress)
            elif self.merges_as_finished:
                gathered = self.results(stage.pieces, progress, stage.merge)
            else:
                gathered = None
                for index, result in enumerate(self.results(stage.pieces, progress)):
                    gathered = stage.merge(gathered, index, result)
            result = stage.finish(gathered)
            if not isinstance(result, Stage):
                return result
            stage = result


class ThreadRunner(Runner):
    """A pool of threads of this process; each piece releases the GIL.
    Ctrl-C, or a piece that fails, stops the other pieces at their next
    poll of the core."""

    merges_as_finished = True

    def __init__(self, workers):
        self.workers = workers
        self.pieces = workers * PIECES_PER_WORKER
        self._pool = None

    def run(self, plan, bar=None):
        """The plan's stages on one pool: a stage's pieces start at once,
        without threads to start first."""
        with ThreadPoolExecutor(max_workers=self.workers, thread_name_prefix="phasekit") as pool:
            self._pool = pool
            try:
                return super().run(plan, bar)
            finally:
                self._pool = None

    def results(self, pieces, progress=None, merge=None):
        """The pieces' results in order, or with `merge` their merged total."""
        stop = threading.Event()

        def poll_of(index):
            def poll(fraction):
                if stop.is_set():
                    raise KeyboardInterrupt
                if progress is not None:
                    progress.report(index, fraction)
            return poll

        def run(index, piece, arguments):
            result = piece(*arguments, poll_of(index))
            if progress is not None:
                progress.report(index, 1.0)
            return result

        if self._pool is None:
            with ThreadPoolExecutor(max_workers=self.workers,
                                    thread_name_prefix="phasekit") as pool:
                return self._gathered(pool, pieces, run, stop, merge)
        return self._gathered(self._pool, pieces, run, stop, merge)

    def _gathered(self, pool, pieces, run, stop, merge):
        futures = {}
        waiting = iter(enumerate(pieces))

        def submit(count):
            for index, (piece, arguments) in waiting:
                futures[pool.submit(run, index, piece, arguments)] = index
                count -= 1
                if count == 0:
                    return

        try:
            if merge is None:
                submit(len(pieces))
                return [future.result() for future in futures]
            # A few more pieces than workers under way: each result merged
            # as its piece ends and let go of, so that at most about one
            # result per worker is held beside the total.
            total = None
            submit(self.workers + 2)
            while futures:
                done, _ = wait(futures, return_when=FIRST_COMPLETED)
                for future in done:
                    total = merge(total, futures.pop(future), future.result())
                    submit(1)
            return total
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
