"""Every entry point of phasekit._core, public and private, checks what it
is given before it reads an array: a table of wrong arguments (each a
valid call with one argument changed), and a randomized driver of random
shapes, dtypes and values over the entry points the parts and finishes of
a split run on (what a Dask worker executes on whatever it is sent)."""

import os
import tempfile

import numpy as np
import pytest

import phasekit
from phasekit import _core

X = np.random.default_rng(25).random(300)
SERIES_FILE = os.path.join(tempfile.mkdtemp(), "series.txt")
with open(SERIES_FILE, "w") as f:
    f.write("x\n1.5\n2.5\n")


def merged_split(call, arguments, parts):
    """The core's split of a neighbour call run through, its state merged:
    the stages, the state, and the query stage's first share."""
    stages, state = getattr(_core, call + "_split")(*arguments, parts)
    shares = {}
    for stage, (count, _, _) in enumerate(stages):
        for part in range(count):
            share = getattr(_core, call + "_part")(*arguments, parts, stage, part, *state[:4],
                                                   None)
            getattr(_core, call + "_merge")(*arguments, parts, stage, part, share, *state)
            shares[stage, part] = share
    return stages, state, shares[len(stages) - 2, 0]


SCAN = dict(x=X, tau=1, mmax=2, w=1, parts=3)
SCAN_STAGES, SCAN_STATE, SCAN_SHARE = merged_split("false_neighbour_scan", (X, 1, 2, 1), 3)
DIVERGENCE = dict(x=X, tau=1, m=2, w=1, K=3, parts=3)
DIVERGENCE_STAGES, DIVERGENCE_STATE, DIVERGENCE_SHARE = merged_split(
    "lyapunov_divergence", (X, 1, 2, 1, 3), 3)
SCAN_QUERIES, DIVERGENCE_QUERIES = len(SCAN_STAGES) - 2, len(DIVERGENCE_STAGES) - 2


def tree_and_lists(state):
    return dict(zip(("order", "axis", "split", "neighbours"), state[:4]))


GRID_SMALL = dict(x=X, tau=1, dims=np.array([1.0, 2.0]), radii=np.array([0.001, 0.002]), w=1)
BOXES = _core.pair_count_grid_boxes(**GRID_SMALL, progress=None)


def int64(*values):
    return np.array(values, dtype=np.int64)


# A valid call of each entry point, by keyword.
VALID = {
    "convection_flow": dict(x0=np.ones(3), h=0.01, N=10, p1=10.0, p2=28.0, p3=8 / 3,
                            progress=None),
    "dual_convection_flow": dict(x0=np.ones(3), h=0.01, N=10, p1=35.0, p2=3.0, p3=28.0,
                                 progress=None),
    "spiral_flow": dict(x0=np.ones(3), h=0.01, N=10, p1=0.2, p2=0.2, p3=5.7, progress=None),
    "double_well_flow": dict(x0=np.ones(3), h=0.01, N=10, p1=0.3, p2=1.0, p3=0.5, p4=1.2,
                             progress=None),
    "hard_spring_flow": dict(x0=np.ones(3), h=0.01, N=10, p1=0.3, p2=1.0, p3=0.5, p4=1.2,
                             progress=None),
    "s_stat": dict(m=2, x=X, r=0.2, t=3, progress=None),
    "s_stat_lagged": dict(m=2, x=X, r=0.2, tau=2, t=3, progress=None),
    "window_scan": dict(x=X, T=4, progress=None),
    "lag_information": dict(x=X, L=5, B=8, progress=None),
    "pair_count_grid": dict(x=X, tau=1, dims=np.array([1.0, 2.0]), radii=np.array([0.1, 0.2]),
                            w=1, progress=None),
    "divergence_entropy": dict(x=X, fs=10, tau=1, dims=np.array([2.0]), bmax=30, w=1,
                               progress=None),
    "false_neighbour_scan": dict(x=X, tau=1, mmax=2, w=1, progress=None),
    "lyapunov_divergence": dict(x=X, tau=1, m=2, w=1, K=3, progress=None),
    "surrogates_part": dict(x=X, n=2, kind="iaaft", seed=1, first=0, end=2, cap=50,
                            progress=None),
    "time_reversal_asymmetry": dict(x=X, tau=1),
    "prediction_error": dict(x=X, tau=1, m=2, w=1, h=1, progress=None),
    "correlation_sum_at": dict(x=X, tau=1, m=2, r=0.1, w=1, progress=None),
    "surrogate_rank_test": dict(x=X, t=0.5, T=np.linspace(0.0, 1.0, 39)),
    "read_series_text": dict(path=SERIES_FILE, column_name=None, column_index=-1,
                             drop_missing=False, delimiter="", max_bytes=1 << 20),
    "read_file": dict(path=SERIES_FILE, max_bytes=1 << 20),
    "s_stat_check": dict(m=2, x=X, r=0.2, t=3),
    "s_stat_lagged_check": dict(m=2, x=X, r=0.2, tau=2, t=3),
    "window_scan_check": dict(x=X, T=4),
    "lag_information_check": dict(x=X, L=5, B=8),
    "pair_count_grid_check": dict(x=X, tau=1, dims=np.array([1.0]), radii=np.array([0.1]), w=1),
    "divergence_entropy_check": dict(x=X, fs=10, tau=1, dims=np.array([2.0]), bmax=30, w=1),
    "false_neighbour_scan_check": dict(x=X, tau=1, mmax=2, w=1),
    "lyapunov_divergence_check": dict(x=X, tau=1, m=2, w=1, K=3),
    "estimate": dict(name="estimate_delay", x=X, positional=None, options={}, progress=None,
                     workers=1),
    "pair_count_grid_part": dict(x=X, tau=1, dims=np.array([1.0, 2.0]),
                                 radii=np.array([0.1, 0.2]), w=1, first=0, end=50,
                                 progress=None),
    "pair_count_grid_finish": dict(far=np.zeros(4, np.int64), N=300, tau=1,
                                   dims=np.array([1.0, 2.0]), k=2, w=1),
    "pair_count_grid_boxes": dict(GRID_SMALL, progress=None),
    "pair_count_grid_shares": dict(GRID_SMALL, boxes=BOXES, first=1, end=3, shares=3,
                                   progress=None),
    "s_stat_part": dict(m=2, x=X, r=0.2, t=3, first=0, end=20, progress=None),
    "s_stat_finish": dict(far=np.zeros(6, np.int64), m=2, N=300, t=3),
    "s_stat_lagged_part": dict(m=2, x=X, r=0.2, tau=2, t=3, first=0, end=20, progress=None),
    "s_stat_lagged_finish": dict(far=np.zeros(6, np.int64), m=2, N=300, tau=2, t=3),
    "window_scan_part": dict(x=X, T=4, t=2, first=0, end=20, progress=None),
    "window_scan_row": dict(far=np.zeros(40, np.int64), N=300, t=2),
    "window_scan_count_length": dict(N=300, t=2),
    "lag_information_part": dict(x=X, L=5, first=2, end=6, B=8, progress=None),
    "divergence_entropy_part": dict(x=X, tau=1, dims=np.array([2.0]), bmax=30, w=1, first=0,
                                    end=100, progress=None),
    "divergence_entropy_finish": dict(counts=np.zeros(902, np.int64), x=X, fs=10, tau=1,
                                      dims=np.array([2.0]), bmax=30, w=1),
    "false_neighbour_scan_split": SCAN,
    "false_neighbour_scan_part": dict(SCAN, stage=SCAN_QUERIES, part=0,
                                      **tree_and_lists(SCAN_STATE), progress=None),
    "false_neighbour_scan_merge": dict(SCAN, stage=SCAN_QUERIES, part=0, share=SCAN_SHARE,
                                       **tree_and_lists(SCAN_STATE), E1=SCAN_STATE[4],
                                       E2=SCAN_STATE[5]),
    "lyapunov_divergence_split": DIVERGENCE,
    "lyapunov_divergence_part": dict(DIVERGENCE, stage=DIVERGENCE_QUERIES, part=0,
                                     **tree_and_lists(DIVERGENCE_STATE), progress=None),
    "lyapunov_divergence_merge": dict(DIVERGENCE, stage=DIVERGENCE_QUERIES, part=0,
                                      share=DIVERGENCE_SHARE,
                                      **tree_and_lists(DIVERGENCE_STATE),
                                      y=DIVERGENCE_STATE[4], count=DIVERGENCE_STATE[5]),
    "data_address": dict(array=X),
    "blocks_outstanding": dict(),
    "reference_far_counts": dict(x=X, tau=1, dims=np.array([1.0, 2.0]),
                                 radii=np.array([0.05, 0.2]), w=1, runs=3, run_length=10,
                                 first=1, end=3, progress=None),
    "reference_grid_finish": dict(far=np.zeros(4, np.int64), N=300, tau=1,
                                  dims=np.array([1.0, 2.0]), k=2, w=1, runs=3, run_length=10),
    "entropy_per_step_counts": dict(y=X, r=0.1, bmax=30, w=1, first=0, end=100, progress=None),
    "entropy_per_step_finish": dict(counts=np.zeros(902, np.int64), n=300, r=0.1,
                                    dims=np.array([2.0]), bmax=30, w=1),
}

HUGE = 2 ** 31 - 1
MATRIX = X[:300].reshape(100, 3).copy()

# (entry point, the arguments changed, the exception, the reason of its
# identifier or None).
WRONG = [
    # The estimators: their refusals are the estimators' (test_estimators.py).
    ("estimate", dict(name="no_estimator"), ValueError, None),
    ("estimate", dict(options={"no_option": 1.0}), ValueError, None),
    ("estimate", dict(x=X.astype(np.float32)), TypeError, None),
    ("estimate", dict(options={"bins": "many"}), TypeError, None),
    ("estimate", dict(name="correlation_dimension", options={"radii": "small"}), TypeError, None),
    # The faults: lengths never checked, a range sized one way and
    # clamped another.
    ("pair_count_grid_finish", dict(far=np.zeros(1, np.int64), dims=np.arange(1.0, 2001),
                                    k=100000), phasekit.ArgumentError, "wrongLength"),
    ("pair_count_grid_finish", dict(far=np.zeros(1, np.int64)), phasekit.ArgumentError,
     "wrongLength"),
    ("s_stat_finish", dict(far=np.zeros(0, np.int64)), phasekit.ArgumentError, "wrongLength"),
    ("window_scan_row", dict(far=np.zeros(1, np.int64)), phasekit.ArgumentError, "wrongLength"),
    ("divergence_entropy_finish", dict(counts=np.zeros(1, np.int64)), phasekit.ArgumentError,
     "wrongLength"),
    ("lag_information_part", dict(first=-3), phasekit.ArgumentError, "notARange"),
    ("lag_information_part", dict(end=7), phasekit.ArgumentError, "notARange"),
    ("lag_information_part", dict(first=4, end=3), phasekit.ArgumentError, "notARange"),
    # Finishes given counts that are not their parts'.
    ("s_stat_lagged_finish", dict(far=np.zeros(7, np.int64)), phasekit.ArgumentError,
     "wrongLength"),
    ("s_stat_finish", dict(far=np.zeros((2, 3), np.int64)), phasekit.ArgumentError,
     "notVector"),
    ("s_stat_finish", dict(t=0), phasekit.ArgumentError, "outOfRange"),
    ("s_stat_finish", dict(N=-1), phasekit.ArgumentError, "outOfRange"),
    ("window_scan_row", dict(t=0), phasekit.ArgumentError, "outOfRange"),
    ("pair_count_grid_finish", dict(k=-1), phasekit.ArgumentError, "outOfRange"),
    ("pair_count_grid_finish", dict(dims=np.array([1.5, 2.0])), phasekit.ArgumentError,
     "notInteger"),
    ("divergence_entropy_finish",
     dict(counts=np.concatenate([np.zeros(302, np.int64), np.full(300, 5, np.int64),
                                 np.full(300, 299, np.int64)])),
     phasekit.ArgumentError, "notRunCounts"),
    # Parts given ranges, delays or series that are not the call's.
    ("pair_count_grid_part", dict(first=-1), phasekit.ArgumentError, "notARange"),
    ("pair_count_grid_part", dict(first=9, end=3), phasekit.ArgumentError, "notARange"),
    ("pair_count_grid_part", dict(radii=MATRIX), phasekit.ArgumentError, "notVector"),
    ("pair_count_grid_boxes", dict(x=MATRIX), phasekit.ArgumentError, "notVector"),
    ("pair_count_grid_boxes", dict(tau=-1), phasekit.ArgumentError, "outOfRange"),
    ("pair_count_grid_shares", dict(boxes=BOXES[:-8]), phasekit.ArgumentError, "notItsBoxes"),
    ("pair_count_grid_shares", dict(radii=np.array([0.001, 0.003])), phasekit.ArgumentError,
     "notItsBoxes"),
    ("pair_count_grid_shares", dict(boxes=BOXES.reshape(-1, 8)), phasekit.ArgumentError,
     "notVector"),
    ("pair_count_grid_shares", dict(first=3), phasekit.ArgumentError, "outOfRange"),
    ("pair_count_grid_shares", dict(end=1), phasekit.ArgumentError, "outOfRange"),
    ("pair_count_grid_shares", dict(end=4), phasekit.ArgumentError, "outOfRange"),
    ("pair_count_grid_shares", dict(shares=0), phasekit.ArgumentError, "outOfRange"),
    ("pair_count_grid_shares", dict(boxes=BOXES.astype(np.int8)), TypeError, None),
    ("s_stat_part", dict(end=-5), phasekit.ArgumentError, "notARange"),
    ("s_stat_part", dict(t=0), phasekit.ArgumentError, "outOfRange"),
    ("s_stat_lagged_part", dict(tau=-1), phasekit.ArgumentError, "outOfRange"),
    ("window_scan_part", dict(t=0), phasekit.ArgumentError, "outOfRange"),
    ("window_scan_part", dict(t=5), phasekit.ArgumentError, "outOfRange"),
    ("window_scan_part", dict(T=HUGE, t=HUGE), phasekit.InsufficientMemoryError,
     "outOfMemory"),
    ("divergence_entropy_part", dict(first=-2), phasekit.ArgumentError, "notARange"),
    ("divergence_entropy_part", dict(dims=np.array([0.0])), phasekit.ArgumentError,
     "outOfRange"),
    # The neighbour calls' split: stages and parts within the split's, a
    # state of its lengths whose indices stay within their searches, and
    # shares of the part's own arrays.
    ("false_neighbour_scan_split", dict(parts=0), phasekit.ArgumentError, "outOfRange"),
    ("false_neighbour_scan_split", dict(mmax=HUGE), phasekit.InsufficientMemoryError,
     "outOfMemory"),
    ("false_neighbour_scan_split", dict(x=np.r_[X, np.inf]), phasekit.ArgumentError,
     "notFinite"),
    ("false_neighbour_scan_part", dict(stage=len(SCAN_STAGES)), phasekit.ArgumentError,
     "outOfRange"),
    ("false_neighbour_scan_part", dict(part=-1), phasekit.ArgumentError, "outOfRange"),
    ("false_neighbour_scan_part", dict(part=SCAN_STAGES[-2][0]), phasekit.ArgumentError,
     "outOfRange"),
    ("false_neighbour_scan_part", dict(order=SCAN_STATE[0][:-1].copy()),
     phasekit.ArgumentError, "wrongLength"),
    ("false_neighbour_scan_part", dict(order=np.full(SCAN_STATE[0].size, 299, np.int32)),
     phasekit.ArgumentError, "notItsState"),
    ("false_neighbour_scan_part", dict(axis=np.full(SCAN_STATE[0].size, -1, np.int32)),
     phasekit.ArgumentError, "notItsState"),
    ("false_neighbour_scan_part", dict(stage=SCAN_QUERIES + 1,
                                       neighbours=np.full(SCAN_STATE[0].size, 299, np.int32)),
     phasekit.ArgumentError, "notItsState"),
    ("false_neighbour_scan_part", dict(split=SCAN_STATE[2].astype(np.float32)), TypeError,
     None),
    ("false_neighbour_scan_part", dict(order=SCAN_STATE[0][::-1]), TypeError, None),
    ("false_neighbour_scan_part", dict(w=0), phasekit.ArgumentError, "outOfRange"),
    ("false_neighbour_scan_merge", dict(share=()), phasekit.ArgumentError, "wrongLength"),
    ("false_neighbour_scan_merge", dict(share=(SCAN_SHARE[0][:-1].copy(),)),
     phasekit.ArgumentError, "wrongLength"),
    ("false_neighbour_scan_merge", dict(share=(SCAN_SHARE[0].astype(np.int64),)), TypeError,
     None),
    ("false_neighbour_scan_merge", dict(E1=np.zeros(3)), phasekit.ArgumentError,
     "wrongLength"),
    ("false_neighbour_scan_merge", dict(stage=-1), phasekit.ArgumentError, "outOfRange"),
    ("lyapunov_divergence_split", dict(K=-1), phasekit.ArgumentError, "outOfRange"),
    ("lyapunov_divergence_part", dict(stage=DIVERGENCE_QUERIES + 1,
                                      neighbours=np.full(DIVERGENCE_STATE[0].size, -2,
                                                         np.int32)),
     phasekit.ArgumentError, "notItsState"),
    ("lyapunov_divergence_part", dict(K=4), phasekit.ArgumentError, "wrongLength"),
    ("lyapunov_divergence_merge", dict(count=np.zeros(3)), phasekit.ArgumentError,
     "wrongLength"),
    ("lyapunov_divergence_merge", dict(share=[DIVERGENCE_SHARE[0]]), TypeError, None),
    ("estimate", dict(name="no_such_estimator"), ValueError, None),
    # The whole calls and their checks: a matrix is not a series, and a
    # call larger than the machine is refused before anything is obtained.
    ("s_stat", dict(x=MATRIX), phasekit.ArgumentError, "notVector"),
    ("window_scan", dict(x=MATRIX), phasekit.ArgumentError, "notVector"),
    ("lag_information", dict(x=MATRIX), phasekit.ArgumentError, "notVector"),
    ("pair_count_grid", dict(dims=np.ones((2, 2))), phasekit.ArgumentError, "notVector"),
    ("divergence_entropy", dict(x=MATRIX), phasekit.ArgumentError, "notVector"),
    ("false_neighbour_scan", dict(x=MATRIX), phasekit.ArgumentError, "notVector"),
    ("convection_flow", dict(x0=np.ones((3, 1))), phasekit.ArgumentError, "notVector"),
    ("s_stat", dict(x=X.astype(np.float32)), TypeError, None),
    ("window_scan", dict(T=HUGE), phasekit.InsufficientMemoryError, "outOfMemory"),
    ("window_scan_check", dict(T=HUGE), phasekit.InsufficientMemoryError, "outOfMemory"),
    ("lag_information", dict(L=HUGE - 1), phasekit.InsufficientMemoryError, "outOfMemory"),
    ("lag_information_check", dict(L=HUGE - 1), phasekit.InsufficientMemoryError,
     "outOfMemory"),
    ("false_neighbour_scan", dict(mmax=HUGE), phasekit.InsufficientMemoryError, "outOfMemory"),
    ("false_neighbour_scan_check", dict(mmax=HUGE), phasekit.InsufficientMemoryError,
     "outOfMemory"),
    ("lyapunov_divergence", dict(K=HUGE - 1), phasekit.InsufficientMemoryError, "outOfMemory"),
    ("lyapunov_divergence_check", dict(K=HUGE - 1), phasekit.InsufficientMemoryError,
     "outOfMemory"),
    ("spiral_flow", dict(N=HUGE), phasekit.InsufficientMemoryError, "outOfMemory"),
    ("dual_convection_flow", dict(x0=np.ones(2)), phasekit.ArgumentError, "tooFewElements"),
    ("double_well_flow", dict(N=-1), phasekit.ArgumentError, "outOfRange"),
    ("hard_spring_flow", dict(x0=np.ones(4)), phasekit.ArgumentError, "tooManyElements"),
    ("s_stat_lagged", dict(x=MATRIX), phasekit.ArgumentError, "notVector"),
    ("s_stat_check", dict(t=0), phasekit.ArgumentError, "outOfRange"),
    ("s_stat_lagged_check", dict(tau=-1), phasekit.ArgumentError, "outOfRange"),
    ("pair_count_grid_check", dict(w=-1), phasekit.ArgumentError, "outOfRange"),
    ("divergence_entropy_check", dict(bmax=-1), phasekit.ArgumentError, "outOfRange"),
    ("window_scan_count_length", dict(N=-1), phasekit.ArgumentError, "outOfRange"),
    ("data_address", dict(array=X[::2]), TypeError, None),
    ("surrogates_part", dict(n=HUGE, end=HUGE), phasekit.InsufficientMemoryError,
     "outOfMemory"),
    ("surrogates_part", dict(n=0, end=0), phasekit.ArgumentError, "outOfRange"),
    ("surrogates_part", dict(first=1, end=3), phasekit.ArgumentError, "notARange"),
    ("surrogates_part", dict(first=-1), phasekit.ArgumentError, "notARange"),
    ("surrogates_part", dict(kind="fourier"), phasekit.ArgumentError, "unknownKind"),
    ("surrogates_part", dict(x=X[::2]), TypeError, None),
    ("surrogates_part", dict(x=X.reshape(2, 150)), phasekit.ArgumentError, "notVector"),
    ("time_reversal_asymmetry", dict(tau=0), phasekit.ArgumentError, "outOfRange"),
    ("time_reversal_asymmetry", dict(x=X.reshape(3, 100)), phasekit.ArgumentError,
     "notVector"),
    ("prediction_error", dict(w=400), phasekit.ArgumentError, "tooShort"),
    ("correlation_sum_at", dict(r=np.nan), phasekit.ArgumentError, "badRadius"),
    ("surrogate_rank_test", dict(T=np.zeros(0)), phasekit.ArgumentError, "outOfRange"),
    # The reader's refusals of a file are results (phasekit.read_series
    # raises them); what it cannot be given is a path with a NUL.
    ("read_series_text", dict(path="series\0.txt"), ValueError, None),
    ("read_series_text", dict(column_index="0"), TypeError, None),
    ("read_file", dict(path="series\0.txt"), ValueError, None),
    ("read_file", dict(max_bytes=None), TypeError, None),
    # The estimators' parts: named by the estimator whose routine they are.
    ("reference_far_counts", dict(runs=31), phasekit.ArgumentError, None),
    ("reference_far_counts", dict(dims=np.array([2.0, 1.0])), phasekit.ArgumentError, None),
    ("reference_far_counts", dict(radii=np.array([0.2, 0.05])), phasekit.ArgumentError, None),
    ("reference_far_counts", dict(first=2, end=4), phasekit.ArgumentError, None),
    ("reference_far_counts", dict(x=X.astype(np.float32)), TypeError, None),
    ("reference_grid_finish", dict(far=np.zeros(3, np.int64)), phasekit.ArgumentError, None),
    ("reference_grid_finish", dict(runs=0), phasekit.ArgumentError, None),
    ("reference_grid_finish", dict(k=0), phasekit.ArgumentError, None),
    ("entropy_per_step_counts", dict(first=-1), phasekit.ArgumentError, None),
    ("entropy_per_step_counts", dict(end=301), phasekit.ArgumentError, None),
    ("entropy_per_step_finish", dict(counts=np.zeros(901, np.int64)), phasekit.ArgumentError,
     None),
    ("entropy_per_step_finish", dict(dims=np.array([0.0])), phasekit.ArgumentError, None),
    ("entropy_per_step_finish", dict(counts=np.full(902, 1000, np.int64)),
     phasekit.ArgumentError, None),
]

# The public entry points' own refusals are those of the calls (the case
# table and test_arguments.py); an entry point with no row here must have
# nothing it could be given wrongly.
WITHOUT_ARGUMENTS = {"blocks_outstanding"}


def entry_points():
    return sorted(name for name in dir(_core)
                  if not name.startswith("_") and callable(getattr(_core, name)))


def test_every_entry_point_has_a_valid_call_and_wrong_ones():
    assert set(VALID) == set(entry_points())
    refused = {entry for entry, *_ in WRONG}
    assert set(entry_points()) - refused == WITHOUT_ARGUMENTS


@pytest.mark.parametrize("entry", sorted(VALID))
def test_the_valid_call_of_each_entry_point_runs(entry):
    getattr(_core, entry)(**VALID[entry])
    assert _core.blocks_outstanding() == 0


@pytest.mark.parametrize("entry, changed, error, reason", WRONG,
                         ids=[f"{entry}-{'-'.join(changed)}" for entry, changed, *_ in WRONG])
def test_a_wrong_argument_raises_by_type_before_anything_is_read(entry, changed, error,
                                                                 reason):
    arguments = dict(VALID[entry], **changed)
    before = {name: value.copy() for name, value in arguments.items()
              if isinstance(value, np.ndarray)}
    with pytest.raises(error) as caught:
        getattr(_core, entry)(**arguments)
    if reason is not None:
        # Named by the entry point, or by the whole call whose checks it makes.
        call = entry
        for suffix in ("_check", "_part", "_finish", "_row", "_boxes", "_shares", "_split",
                       "_merge"):
            call = call.removesuffix(suffix)
        assert caught.value.identifier in (f"phasekit:{entry}:{reason}",
                                           f"phasekit:{call}:{reason}")
    if error is phasekit.InsufficientMemoryError:
        assert isinstance(caught.value, MemoryError)
        assert "bytes" in str(caught.value) and "the machine has" in str(caught.value)
    for name, value in before.items():
        assert np.array_equal(arguments[name], value)
    assert _core.blocks_outstanding() == 0


# The randomized driver: every argument of an entry point replaced, one or
# several at a time, by a random value of its kind or of another, a few
# thousand calls in all. Each must return or raise TypeError, ValueError or
# MemoryError; a crash ends the test run.
PRIVATE = sorted(entry for entry in VALID if entry.endswith(
    ("_part", "_finish", "_row", "_length", "_check", "_boxes", "_shares", "_split",
     "_merge", "_counts")))


def random_array(rng, like):
    shape = [(), (0,), (int(rng.integers(0, 12)),), (int(rng.integers(0, 4)), 3),
             (int(rng.integers(1, 700)),)][int(rng.integers(0, 5))]
    dtype = [like.dtype, np.float64, np.int64, np.int32, np.float32][int(rng.integers(0, 5))]
    if np.issubdtype(dtype, np.integer):
        info = np.iinfo(dtype)
        low, high = [(-2, 3), (-1, 400), (info.min, info.max)][int(rng.integers(0, 3))]
        low, high = max(low, info.min), min(high, info.max)  # the bytes of a block of boxes
        return rng.integers(low, high, size=shape, dtype=dtype, endpoint=True)
    values = np.asarray(rng.standard_normal(shape) * 10.0 ** float(rng.integers(-3, 4)))
    values[rng.random(shape) < 0.05] = np.nan
    return values.astype(dtype)


def random_count(rng, like):
    return int([like + int(rng.integers(-3, 4)), int(rng.integers(-5, 700)),
                int(rng.integers(-2 ** 31, 2 ** 31)), 0, -1, 2 ** 31 - 1][int(rng.integers(0, 6))])


def random_value(rng, like):
    if isinstance(like, np.ndarray):
        return random_array(rng, like)
    if isinstance(like, list):
        return [random_array(rng, np.zeros(4)) for _ in range(int(rng.integers(0, 3)))]
    if isinstance(like, float):
        return float(rng.standard_normal() * 10.0 ** float(rng.integers(-3, 4)))
    if isinstance(like, int):
        return random_count(rng, like)
    return like


@pytest.mark.parametrize("entry", PRIVATE)
def test_random_arguments_never_crash_or_leak(entry):
    rng = np.random.default_rng(sum(map(ord, entry)))
    valid = VALID[entry]
    names = [name for name in valid if name != "progress"]
    for _ in range(150):
        arguments = dict(valid)
        for name in rng.choice(names, size=int(rng.integers(1, len(names) + 1)),
                               replace=False).tolist():
            arguments[name] = random_value(rng, valid[name])
        try:
            getattr(_core, entry)(**arguments)
        except (TypeError, ValueError, MemoryError, phasekit.ReserveTooSmallError):
            pass
        assert _core.blocks_outstanding() == 0
