"""The estimators' routines that no public call has, on several workers.

For a long series the correlation dimension counts only the pairs of runs
of reference vectors (core/corrsum/reference_counts.h): each piece counts
the far pairs of a range of runs. The Kolmogorov entropy walks the close
pairs of its thinned series with its own radius (ml_entropy_per_step in
core/entropy/ml_entropy.h): each piece collects the run counts of a range
of diagonals. The counts of any split add up, as integers, to those of
the whole, and the core finishes them in the whole call's order, so every
number of workers gives the same bits.
"""

import numpy as np

from . import _core, _parts


def reference_piece(x, tau, dims, radii, w, runs, run_length, first, end, progress=None):
    return _core.reference_far_counts(x, tau, dims, radii, w, runs, run_length, first, end,
                                      progress)


def reference_grid_plan(x, tau, dims, radii, w, runs, run_length, parts):
    """Pieces that shrink (_parts.tapered_bounds), the longest first: run g
    holds about run_length (N - s_g) pairs, s_g its first vector, so the
    cuts follow those sums."""
    top_vectors = len(x) - (int(dims[-1]) - 1) * tau
    starts = np.arange(runs, dtype=np.int64) * top_vectors // runs
    work = np.cumsum(len(x) - starts, dtype=np.float64)
    parts = max(1, min(parts, runs))
    targets = work[-1] * np.array(_parts.tapered_bounds(parts)[1:-1])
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


def entropy_piece(y, r, bmax, w, first, end, progress=None):
    return _core.entropy_per_step_counts(y, r, bmax, w, first, end, progress)


def entropy_per_step_plan(y, r, dims, bmax, w, parts):
    n = len(y)
    cuts = _parts.equal_work_cuts(w, max(n - bmax, w), n, parts)
    pieces = [(entropy_piece, (y, r, bmax, w, a, b)) for a, b in zip(cuts[:-1], cuts[1:])]

    def finish(total):
        return _core.entropy_per_step_finish(total, n, r, dims, bmax, w)

    def merge(total, index, counts):
        return counts.copy() if total is None else total + counts

    return _parts.Stage(pieces, finish, (0.0, 1.0), merge)


def entropy_per_step(y, r, dims, bmax, w, *, workers=1, progress=None):
    """(complete, the entropy per step of each of dims) of the thinned series y."""
    y = np.ascontiguousarray(y, dtype=np.float64)
    dims = np.ascontiguousarray(dims, dtype=np.float64)
    runner = _parts.runner_for(workers, "kolmogorov_entropy")
    if runner is None:
        plan = entropy_per_step_plan(y, r, dims, bmax, w, 1)
        return plan.finish(plan.merge(None, 0, plan.pieces[0][0](*plan.pieces[0][1], progress)))
    return runner.run(entropy_per_step_plan(y, r, dims, bmax, w, runner.pieces), progress)
