"""The expensive calls split into parts of equal work.

A part counts, in integers, the pairs of a range of lags (the grid and the
C-C statistics), of diagonals (the entropy) or the lags themselves (the
mutual information). The counts of the parts add up, exactly, to those of
the whole call, and the core finishes them with the whole call's order of
floating-point operations, so every split gives the whole call's bits.

The nearest-neighbour calls find the neighbour of each point in a search
tree that is itself built in parts (its top levels one level at a time,
then its subtrees) and queried by parts over ranges of points; the
neighbour lists, laid side by side, are finished over the whole list in
index order; the divergence takes its logarithms in parts too, a block of
points at a time, and adds them in index order.

A plan is a list of pieces, each a module-level function and its
arguments (so that it can be shipped to another process), and a function
that turns the pieces' results, in order, into the call's result, or into
the next Stage of the plan. The thread pool here and ``phasekit.dask`` run
the same plans.
"""

import math
import os
import threading
import time
from collections import namedtuple
from concurrent.futures import FIRST_COMPLETED, ThreadPoolExecutor, wait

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


def grid_share_piece(x, tau, dims, radii, w, boxes, share, shares, progress=None):
    return _core.pair_count_grid_share(x, tau, dims, radii, w, boxes, share, shares, progress)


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


# Levels at least as many as any tree has (2^31 points, leaves of 8).
TREE_HEIGHT = 64


def tree_top_piece(x, points, tau, d, levels, progress=None):
    return _core.neighbour_tree_top(x, points, tau, d, levels, progress)


def tree_piece(x, points, tau, d, levels, order, axis, split, first, end, depth,
               progress=None):
    return _core.neighbour_tree_below(x, points, tau, d, levels, order, axis, split, first, end,
                                      depth, progress)


def neighbours_piece(x, points, tau, d, w, order, axis, split, first, end, progress=None):
    return _core.nearest_neighbours_part(x, points, tau, d, w, order, axis, split, first, end,
                                         progress)


def divergence_terms_piece(neighbour, x, tau, m, K, first, end, progress=None):
    return _core.lyapunov_divergence_terms(neighbour, x, tau, m, K, first, end, progress)


def divergence_add_piece(sums, blocks, K, progress=None):
    return _core.lyapunov_divergence_add(sums, blocks, K, progress)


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
    """Small radii: the grid's boxes built once, then counted in shares of
    about equal work. Otherwise parts of the lags, for grids of many cells
    in blocks of the radii too. Each part's counts are merged as it ends."""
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
        cuts = equal_work_cuts(w, N, N, parts)
        pieces = [(grid_piece, (x, tau, dims, radii, w, a, b)) for a, b in _ranges(cuts)]
        return Stage(pieces, finish, span, merge)

    def built(results):
        boxes = results[0]
        if boxes is None:
            return by_lags((0.05, 0.95))
        pieces = [(grid_share_piece, (x, tau, dims, radii, w, boxes, share, parts))
                  for share in range(parts)]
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


def _point_cuts(points, parts):
    """Cuts of the points 0 ... points-1 into ranges of about equal length:
    every query costs about the same."""
    parts = max(1, min(parts, points))
    return sorted(set(points * k // parts for k in range(parts + 1)))


# Query pieces for each piece of the other calls: a query piece reads a
# shared tree and costs little to start, so more of them even out the load.
QUERY_PIECES_PER_PIECE = 4


def _neighbour_lists_plan(x, searches, w, parts, span, then):
    """The nearest neighbours of each search (points, tau, d) in parts, as
    stages: each tree's top levels one level at a time (the nodes of a
    level in parts of their own), then the subtrees below them, then the
    queries over ranges of points; `then` gets the neighbour lists of the
    searches, in order, laid side by side. The parts go to the searches in
    proportion to their points; `span` is the share of the call's progress
    they cover."""
    total = sum(points for points, _, _ in searches)
    shares = [max(1, round(parts * points / total)) if total else 1 for points, _, _ in searches]
    # Levels enough for a subtree per share; a tree of few points has fewer.
    levels = [math.ceil(math.log2(share)) for share in shares]
    stages = max(levels, default=0) + 1  # the roots, the levels below, the subtrees
    from_, width = span
    tree_width = 0.2 * width / stages
    trees = []

    def roots():
        """Each tree's root node, or the whole tree when it is not split."""
        pieces = [(tree_top_piece, (x, points, tau, d, 1 if last > 0 else TREE_HEIGHT))
                  for (points, tau, d), last in zip(searches, levels)]

        def built(tops):
            trees.extend([list(top) for top in tops])
            return tree_stage(1)

        return Stage(pieces, built, (from_, tree_width))

    def tree_stage(level):
        """The nodes `level` levels down, one level deep (the subtrees, all
        the way down, at each search's last level)."""
        if level >= stages:
            return queries()
        pieces, owners = [], []
        for s, ((points, tau, d), last, tree) in enumerate(zip(searches, levels, trees)):
            if level > last:
                continue
            depth = -1 if level == last else 1
            cuts = _core.neighbour_subtree_cuts(points, level).tolist()
            for first, end in _ranges(cuts):
                pieces.append((tree_piece, (x, points, tau, d, level, *tree, first, end, depth)))
                owners.append((s, first, end))

        def built(parts):
            for (s, first, end), part in zip(owners, parts):
                for whole, built_part in zip(trees[s], part):
                    whole[first:end] = built_part
            return tree_stage(level + 1)

        return Stage(pieces, built, (from_ + level * tree_width, tree_width))

    def queries():
        pieces = []
        for (points, tau, d), share, tree in zip(searches, shares, trees):
            for first, end in _ranges(_point_cuts(points, share * QUERY_PIECES_PER_PIECE)):
                pieces.append((neighbours_piece, (x, points, tau, d, w, *tree, first, end)))
        return Stage(pieces, lambda found: then(
            np.concatenate(found) if found else np.zeros(0, dtype=np.int32)),
            (from_ + 0.2 * width, 0.8 * width))

    return roots()


def false_neighbour_scan_plan(x, tau, mmax, w, parts):
    """The searches of every dimension d = 1 ... mmax+1 with points."""
    _core.false_neighbour_scan_check(x, tau, mmax, w)
    N = len(x)
    searches = [(N - d * tau, tau, d) for d in range(1, mmax + 2) if N - d * tau > 0]
    return _neighbour_lists_plan(
        x, searches, w, parts, (0.0, 1.0),
        lambda lists: _core.false_neighbour_scan_finish(lists, x, tau, mmax))


# Terms of the divergence held at once by the pieces of one block (2^22
# values, 32 MB), and the fewest in a piece, so that a piece costs more
# than its start.
DIVERGENCE_BLOCK_TERMS = 1 << 22
DIVERGENCE_PIECE_TERMS = 1 << 16


def lyapunov_divergence_plan(x, tau, m, w, K, parts):
    """One search, then the sums: the list cut into blocks of points, each
    block's terms (the logarithms) computed in parts, and added, in index
    order, in a piece of the next block's stage, so that the additions of
    one block run beside the logarithms of the next."""
    _core.lyapunov_divergence_check(x, tau, m, w, K)
    P = _core.lyapunov_divergence_list_length(len(x), tau, m, K)
    searches = [(P, tau, m)] if P > 0 else []
    steps = K + 1
    block = max(1, DIVERGENCE_BLOCK_TERMS // steps)
    blocks = _ranges(list(range(0, P, block)) + [P]) if P > 0 else []
    from_, width = 0.6, 0.4
    stage_width = width / (len(blocks) + 1)

    def stage(neighbour, b, added, counted, terms):
        """Block b's terms in parts, beside the addition of the terms of
        block b-1 to the sums of the blocks before it."""
        # The addition first: it is the longest piece.
        pieces = [(divergence_add_piece, (added, terms, K))] if terms else []
        if b < len(blocks):
            first, end = blocks[b]
            share = min(parts, (end - first) * steps // DIVERGENCE_PIECE_TERMS)
            for a, z in _ranges(_point_cuts(end - first, share)):
                pieces.append((divergence_terms_piece, (
                    neighbour[first + a:first + z], x, tau, m, K, first + a, first + z)))

        def done(results):
            sums = results.pop(0) if terms else added
            if b == len(blocks):
                return _core.lyapunov_divergence_mean(sums, counted, K)
            block_counted = _added([c for _, c in results])
            return stage(neighbour, b + 1, sums, counted + block_counted,
                         [block_terms for block_terms, _ in results])

        return Stage(pieces, done, (from_ + b * stage_width, stage_width))

    def first_stage(neighbour):
        return stage(neighbour, 0, np.zeros(steps), np.zeros(steps, dtype=np.int64), [])

    return _neighbour_lists_plan(x, searches, w, parts, (0.0, from_), first_stage)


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
