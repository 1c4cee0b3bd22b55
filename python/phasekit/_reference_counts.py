"""The correlation dimension's reference-point counts on several workers.

For a long series the estimator counts only the pairs of runs of
reference vectors (core/corrsum/reference_counts.h). Each piece counts the
far pairs of a range of runs in integers; the counts of any split add up
to those of the whole, and the core finishes them in one order, so every
number of workers gives the same bits.
"""

import numpy as np

from . import _core, _parts


def reference_piece(x, tau, dims, radii, w, runs, run_length, first, end, progress=None):
    return _core.reference_far_counts(x, tau, dims, radii, w, runs, run_length, first, end,
                                      progress)


def reference_grid_plan(x, tau, dims, radii, w, runs, run_length, parts):
    """Pieces of about equal work: run g holds about run_length (N - s_g)
    pairs, s_g its first vector, so the cuts follow those sums."""
    top_vectors = len(x) - (int(dims[-1]) - 1) * tau
    starts = np.arange(runs, dtype=np.int64) * top_vectors // runs
    work = np.cumsum(len(x) - starts, dtype=np.float64)
    parts = max(1, min(parts, runs))
    targets = work[-1] * np.arange(1, parts) / parts
    inner = np.searchsorted(work, targets, side="left") + 1
    cuts = [0] + sorted(set(int(c) for c in inner if 0 < c < runs)) + [runs]
    pieces = [(reference_piece, (x, tau, dims, radii, w, runs, run_length, a, b))
              for a, b in zip(cuts[:-1], cuts[1:])]

    def finish(total):
        return _core.reference_grid_finish(total, len(x), tau, dims, len(radii), w, runs,
                                           run_length)

    def merge(total, index, counts):
        return counts.copy() if total is None else total + counts

    return _parts.Stage(pieces, finish, (0.0, 1.0), merge)


def reference_grid(x, tau, dims, radii, w, runs, run_length, *, workers=1, progress=None):
    """The grid of the estimator's reference counts, C(m, r), (len(dims), len(radii));
    `progress`, None or a callable, hears the fraction done."""
    x = np.ascontiguousarray(x, dtype=np.float64)
    dims = np.ascontiguousarray(dims, dtype=np.float64)
    radii = np.ascontiguousarray(radii, dtype=np.float64)
    runner = _parts.runner_for(workers, "correlation_dimension")
    if runner is None:
        plan = reference_grid_plan(x, tau, dims, radii, w, runs, run_length, 1)
        (piece, arguments), = plan.pieces
        return plan.finish(piece(*arguments, progress))
    return runner.run(reference_grid_plan(x, tau, dims, radii, w, runs, run_length,
                                          runner.pieces), progress)
