"""workers=: the calls split into parts of equal work on a thread pool give
the bits of the call on one thread, for every number of workers; the
refusals are those of the whole call."""

import textwrap

import numpy as np
import pytest

import phasekit
from phasekit import _core, _parts

LORENZ = phasekit.convection_flow([1, 1, 1], 0.01, 12000, 10, 28, 8 / 3)[2000::2, 0].copy()
# A few NaN and an infinity, which the counts treat as the whole calls do
# (the calls below let them propagate, as the plug-ins do).
RAGGED = LORENZ[:1500].copy()
RAGGED[[7, 400, 999]] = np.nan
RAGGED[1200] = np.inf

ALONG = dict(nan_policy="propagate")
CALLS = [
    ("grid", lambda x, workers: phasekit.pair_count_grid(
        x, 4, [1, 2, 3, 5, 0], [0.02, 0.1, np.nan, 0.3, 0.0], 7, workers=workers, **ALONG)),
    ("grid small radii", lambda x, workers: phasekit.pair_count_grid(
        x, 3, [1, 2, 4], [0.001, 0.003], 5, workers=workers, **ALONG)),
    ("s_stat", lambda x, workers: phasekit.s_stat(3, x, 1.5, 3, workers=workers, **ALONG)),
    ("s_stat_lagged", lambda x, workers: phasekit.s_stat_lagged(
        4, x, 2.0, 5, 2, workers=workers, **ALONG)),
    ("window_scan", lambda x, workers: phasekit.window_scan(
        x[:900], 30, workers=workers, **ALONG)),
    # Delays beyond N / 2 have no counts: one row for all of them.
    ("window_scan, delays beyond the series", lambda x, workers: phasekit.window_scan(
        x[:120], 200, workers=workers, **ALONG)),
    ("lag_information, table", lambda x, workers: phasekit.lag_information(
        x, 60, 16, workers=workers, **ALONG)),
    ("lag_information, occupied cells", lambda x, workers: phasekit.lag_information(
        x, 40, 5000, workers=workers, **ALONG)),
    ("divergence_entropy", lambda x, workers: phasekit.divergence_entropy(
        x, 100, 2, [1, 2, 3, 6], 1500, 4, workers=workers, **ALONG)),
]


# The nearest-neighbour calls take finite series only.
NEIGHBOUR_CALLS = [
    ("false_neighbour_scan", lambda x, workers: phasekit.false_neighbour_scan(
        x, 3, 8, 10, workers=workers)),
    ("false_neighbour_scan, dimensions beyond the series", lambda x, workers:
        phasekit.false_neighbour_scan(x[:40], 4, 12, 2, workers=workers)),
    ("lyapunov_divergence", lambda x, workers: phasekit.lyapunov_divergence(
        x, 4, 5, 20, 30, workers=workers)),
    ("lyapunov_divergence, K beyond the points", lambda x, workers:
        phasekit.lyapunov_divergence(x[:30], 2, 3, 1, 40, workers=workers)),
]
# Few levels: ties among the distances, and many repeated vectors.
LEVELS = np.round(LORENZ[:3000] / 4.0)


def bits(result):
    if isinstance(result, tuple):
        return [np.asarray(part).tobytes() for part in result]
    return np.asarray(result).tobytes()


@pytest.fixture(autouse=True)
def split_however_short(monkeypatch):
    """The series here are short: every call is split all the same."""
    monkeypatch.setattr(_parts, "GRID_PIECE_WORK", 1.0)
    monkeypatch.setattr(_parts, "NEIGHBOUR_PART_POINTS", 1)


def test_a_call_too_short_to_share_runs_whole_on_the_callers_thread(monkeypatch):
    monkeypatch.undo()

    def no_threads(*_):
        raise AssertionError("a thread pool for a call of a few milliseconds")

    monkeypatch.setattr(_parts.ThreadRunner, "run", no_threads)
    x = LORENZ[:2000]
    assert bits(phasekit.pair_count_grid(x, 3, [1, 2, 4], [0.05, 0.2], 5, workers=None)) == bits(
        phasekit.pair_count_grid(x, 3, [1, 2, 4], [0.05, 0.2], 5))
    assert bits(phasekit.lyapunov_divergence(x, 3, 4, 5, 20, workers=None)) == bits(
        phasekit.lyapunov_divergence(x, 3, 4, 5, 20))


@pytest.mark.parametrize("series", [LORENZ, RAGGED], ids=["lorenz", "nan and inf"])
@pytest.mark.parametrize("name, call", CALLS, ids=[name for name, _ in CALLS])
def test_every_number_of_workers_gives_the_bits_of_one(name, call, series):
    one = bits(call(series, 1))
    for workers in (2, 3, 7, None):
        assert bits(call(series, workers)) == one, f"{name}, workers={workers}"


@pytest.mark.parametrize("series", [LORENZ, LEVELS], ids=["lorenz", "few levels"])
@pytest.mark.parametrize("name, call", NEIGHBOUR_CALLS, ids=[name for name, _ in NEIGHBOUR_CALLS])
def test_nearest_neighbour_calls_give_the_bits_of_one_worker(name, call, series):
    kept = series.copy()
    one = bits(call(series, 1))
    for workers in (2, 3, 7, None):
        assert bits(call(series, workers)) == one, f"{name}, workers={workers}"
    assert series.tobytes() == kept.tobytes()


# Five-dimensional noise near the largest doubles: most distances after a
# step overflow to inf, whose logarithm the sums take as they are.
HUGE = np.random.default_rng(5).uniform(-1.0, 1.0, 3000) * 1.7e308


@pytest.mark.parametrize("series, w, shows", [
    (LORENZ, 20, lambda y, count: np.isfinite(y).all()),
    # Distances of 0 after a few steps, left out.
    (LEVELS, 20, lambda y, count: count[0] == len(LEVELS) - 46 and count.min() < count[0]),
    # Points 54 ... 99 of 154 with no candidate beyond the window.
    (LORENZ[:200], 100, lambda y, count: count[0] == 108),
    (HUGE, 20, lambda y, count: np.isinf(y[1:]).all()),
], ids=["lorenz", "few levels", "no neighbour", "inf"])
def test_divergence_edge_cases_in_parts_give_the_bits_of_one_worker(series, w, shows):
    y, count = phasekit.lyapunov_divergence(series, 4, 5, w, 30)
    assert shows(y, count)
    for workers in (2, 3, 7, None):
        assert bits(phasekit.lyapunov_divergence(series, 4, 5, w, 30, workers=workers)) == bits(
            (y, count)), workers


def test_neighbour_parts_follow_the_cores_split_and_refuse_a_state_not_their_own():
    # The core's split run here by hand, parts in reverse order: the whole
    # call's bits; a state whose tree points outside its search is refused
    # before it is read.
    x, arguments = LORENZ[:2000], (LORENZ[:2000], 3, 6, 10)
    stages, state = _core.false_neighbour_scan_split(*arguments, 5)
    assert [count for count, _, _ in stages][-2:] == [20, 5]
    for stage, (count, _, _) in enumerate(stages):
        for part in reversed(range(count)):
            share = _core.false_neighbour_scan_part(*arguments, 5, stage, part, *state[:4], None)
            _core.false_neighbour_scan_merge(*arguments, 5, stage, part, share, *state)
    assert bits(tuple(state[4:])) == bits(phasekit.false_neighbour_scan(x, 3, 6, 10))
    order = state[0].copy()
    order[3] = len(x)
    with pytest.raises(phasekit.ArgumentError) as refused:
        _core.false_neighbour_scan_part(*arguments, 5, len(stages) - 2, 0, order, *state[1:4],
                                        None)
    assert refused.value.identifier == "phasekit:false_neighbour_scan_part:notItsState"
    assert _core.blocks_outstanding() == 0


def test_small_radii_share_one_block_of_boxes_and_refuse_another():
    dims = np.array([1.0, 2.0, 4.0])
    radii = np.array([0.003, 0.001])
    boxes = _core.pair_count_grid_boxes(LORENZ, 3, dims, radii, 5, None)
    assert boxes is not None and not boxes.flags.writeable
    # Runs of shares of any lengths add up to the grid.
    total = sum(_core.pair_count_grid_shares(LORENZ, 3, dims, radii, 5, boxes, a, b, 7, None)
                for a, b in ((0, 1), (1, 5), (5, 7)))
    assert bits(_core.pair_count_grid_finish(total, len(LORENZ), 3, dims, 2, 5)) == bits(
        phasekit.pair_count_grid(LORENZ, 3, dims, radii, 5))
    other = _core.pair_count_grid_boxes(LORENZ, 3, dims, np.array([0.001, 0.004]), 5, None)
    for block, share in ((other, 0), (boxes[:-8], 0), (boxes, 3)):
        with pytest.raises(phasekit.ArgumentError) as refused:
            _core.pair_count_grid_shares(LORENZ, 3, dims, radii, 5, block, share, share + 1, 3,
                                         None)
        assert refused.value.identifier in ("phasekit:pair_count_grid:notItsBoxes",
                                            "phasekit:pair_count_grid:outOfRange")
    assert _core.pair_count_grid_boxes(LORENZ, 3, dims, np.array([0.3, 0.5]), 5, None) is None
    assert _core.blocks_outstanding() == 0


def test_grids_of_many_cells_count_in_blocks_of_radii_merged_as_they_end(monkeypatch):
    import tracemalloc

    x, dims = LORENZ[:300], np.arange(1, 101)
    radii = np.random.default_rng(3).permutation(np.r_[np.linspace(0.001, 1.0, 3999), np.nan])
    cells = 8 * len(dims) * len(radii)  # bytes of the counts
    assert len(_parts._radius_blocks(radii, dims)) == 4
    one = bits(phasekit.pair_count_grid(x, 1, dims, radii, 2))
    tracemalloc.start()
    try:
        eight = bits(phasekit.pair_count_grid(x, 1, dims, radii, 2, workers=8))
        peak = tracemalloc.get_traced_memory()[1]
    finally:
        tracemalloc.stop()
    assert eight == one
    # The total, the result and the blocks of the parts under way (a
    # quarter of the counts each); the 32 parts' results held at once
    # would be 8 times the counts.
    assert peak < 7 * cells
    monkeypatch.setattr(_parts, "GRID_PART_BYTES", 8 * len(dims) * 120)
    assert len(_parts._radius_blocks(radii, dims)) == 34
    assert bits(phasekit.pair_count_grid(x, 1, dims, radii, 2, workers=3)) == one


def test_degenerate_sizes_split_like_the_whole_call():
    for x in (np.zeros(0), np.array([1.0]), np.array([1.0, 2.0, 4.0]), np.full(50, 3.0)):
        for name, call in CALLS + NEIGHBOUR_CALLS:
            try:
                one = bits(call(x, 1))
            except Exception as error:  # a refusal: the same one in parts
                with pytest.raises(type(error)) as caught:
                    call(x, 4)
                assert str(caught.value) == str(error), name
                continue
            assert bits(call(x, 4)) == one, f"{name}, N = {len(x)}"
    # Subseries of one sample: no count is held, whatever t.
    for t in (len(LORENZ), 2**31 - 1):
        assert bits(phasekit.s_stat(2, LORENZ, 0.5, t, workers=4)) == bits(
            phasekit.s_stat(2, LORENZ, 0.5, t))
        assert bits(phasekit.s_stat_lagged(2, LORENZ, 0.5, 3, t, workers=4)) == bits(
            phasekit.s_stat_lagged(2, LORENZ, 0.5, 3, t))


@pytest.mark.parametrize("call", [
    lambda w: phasekit.pair_count_grid(LORENZ, -1, [1], [0.1], 5, workers=w),
    lambda w: phasekit.pair_count_grid(LORENZ, 2, [1, 2.5], [0.1], 5, workers=w),
    lambda w: phasekit.s_stat(2, LORENZ, 0.5, 0, workers=w),
    lambda w: phasekit.s_stat_lagged(2, LORENZ, 0.5, -3, 1, workers=w),
    lambda w: phasekit.window_scan(LORENZ, -2, workers=w),
    lambda w: phasekit.lag_information(LORENZ, -2, 8, workers=w),
    lambda w: phasekit.lag_information(LORENZ, 5, 46341, workers=w),
    lambda w: phasekit.divergence_entropy(LORENZ, 10, 0, [2], 10, workers=w),
    lambda w: phasekit.divergence_entropy(LORENZ, 10, 2, [0], 10, workers=w),
    lambda w: phasekit.false_neighbour_scan(RAGGED, 2, 4, 5, workers=w),
    lambda w: phasekit.false_neighbour_scan(LORENZ, 0, 4, 5, workers=w),
    lambda w: phasekit.false_neighbour_scan(LORENZ, 2, 0, 5, workers=w),
    lambda w: phasekit.lyapunov_divergence(RAGGED, 2, 3, 5, 10, workers=w),
    lambda w: phasekit.lyapunov_divergence(LORENZ, 2, 3, 0, 10, workers=w),
    lambda w: phasekit.lyapunov_divergence(LORENZ, 2, 3, 5, -1, workers=w),
])
def test_refusals_are_those_of_the_whole_call(call):
    with pytest.raises(phasekit.ArgumentError) as whole:
        call(1)
    with pytest.raises(phasekit.ArgumentError) as split:
        call(5)
    assert (split.value.identifier, str(split.value)) == (whole.value.identifier,
                                                          str(whole.value))


def test_a_failing_part_raises_as_the_whole_call_and_leaves_nothing_held():
    # A reserve of 0 lets a walk run off the end of the series.
    with pytest.raises(phasekit.ReserveTooSmallError):
        phasekit.divergence_entropy(LORENZ, 100, 1, [2, 3], 0, 1)
    with pytest.raises(phasekit.ReserveTooSmallError):
        phasekit.divergence_entropy(LORENZ, 100, 1, [2, 3], 0, 1, workers=4)
    assert _core.blocks_outstanding() == 0


@pytest.mark.parametrize("workers", [0, -1, 1.5, "2"])
def test_workers_must_be_a_count_of_at_least_one_or_none(workers):
    with pytest.raises((phasekit.ArgumentError, TypeError)):
        phasekit.lag_information(LORENZ, 5, 8, workers=workers)


def test_parts_hold_about_equal_numbers_of_pairs():
    N = 100000
    cuts = _parts.equal_work_cuts(50, N, N, 16)
    assert cuts[0] == 50 and cuts[-1] == N and len(cuts) == 17
    pairs = [sum(N - k for k in range(a, b)) for a, b in zip(cuts[:-1], cuts[1:])]
    assert max(pairs) / min(pairs) < 1.01


class RecordingBar:
    """Stands for the progress bar: the fractions it is shown and how it is closed."""

    made = []

    def __init__(self, function):
        self.function, self.fractions, self.finished = function, [], None
        RecordingBar.made.append(self)

    def __call__(self, fraction):
        self.fractions.append(fraction)

    def close(self, finished):
        self.finished = finished


@pytest.mark.parametrize("call", [
    lambda **k: phasekit.pair_count_grid(LORENZ, 4, [1, 2, 3], [0.05, 0.1], 7, **k),
    lambda **k: phasekit.window_scan(LORENZ[:900], 20, **k),
    lambda **k: phasekit.false_neighbour_scan(LORENZ, 3, 6, 10, **k),
    lambda **k: phasekit.lyapunov_divergence(LORENZ, 4, 5, 20, 30, **k),
], ids=["grid", "window_scan", "false_neighbour_scan", "lyapunov_divergence"])
def test_the_parts_progress_shows_as_one_bar_that_only_grows_to_the_end(call, monkeypatch):
    monkeypatch.setattr(phasekit._calls, "ProgressBar", RecordingBar)
    shown = call(progress=True, workers=3)
    bar = RecordingBar.made[-1]
    assert bar.finished is True
    assert bar.fractions and bar.fractions[-1] == 1.0
    assert bar.fractions == sorted(bar.fractions) and bar.fractions[0] >= 0.0
    assert bits(shown) == bits(call())


def test_combined_progress_sums_the_parts_shares_in_the_stage_span():
    bar = RecordingBar("test")
    progress = _parts.CombinedProgress(bar, 2, (0.5, 0.5))
    progress.INTERVAL = 0.0  # every report shown
    for index, fraction in [(0, 0.5), (1, 0.25), (0, 0.25), (1, -1.0), (1, float("nan")),
                            (0, 1.0), (0, 1.0), (1, 1.0)]:
        progress.report(index, fraction)
    # Going back, not known and repeated fractions are not shown.
    assert bar.fractions == [0.625, 0.6875, 0.8125, 1.0]
    # Within the interval only the first report and the end of the stage
    # (every piece done) are shown.
    bar = RecordingBar("test")
    progress = _parts.CombinedProgress(bar, 4, (0.0, 0.5))
    progress.INTERVAL = 3600.0
    for index, fraction in [(0, 0.5), (0, 0.75), (1, 1.0), (2, 1.0), (3, 1.0)]:
        progress.report(index, fraction)
    assert bar.fractions == [0.0625]
    progress.report(0, 1.0)
    assert bar.fractions == [0.0625, 0.5]


# One call of minutes in parts, then the same call on a short series.
INTERRUPTED_SPLIT = textwrap.dedent("""
    import sys
    import numpy as np
    import phasekit
    CALL = lambda x, **keywords: SPLIT_CALL
    x = SERIES
    print("ready", flush=True)
    try:
        CALL(x, workers=4, progress=True)
    except KeyboardInterrupt:
        print("interrupted", flush=True)
        small = [np.asarray(r).tobytes() for r in CALL(x[:3000], workers=3)]
        whole = [np.asarray(r).tobytes() for r in CALL(x[:3000])]
        print(small == whole, flush=True)
        sys.exit(0)
    print("finished", flush=True)
""")


@pytest.mark.parametrize("split_call, series", [
    ("phasekit.pair_count_grid(x, 10, np.arange(1, 11), [0.1, 0.2], 50, **keywords)",
     "phasekit.convection_flow([1, 1, 1], 0.01, 1_000_000, 10, 28, 8 / 3)[:, 0]"),
    # White noise in ten dimensions: the search visits most candidates.
    ("phasekit.lyapunov_divergence(x, 1, 10, 1, 10, **keywords)",
     "np.random.default_rng(1).standard_normal(400_000)"),
], ids=["grid", "lyapunov_divergence"])
def test_ctrl_c_stops_every_part_of_a_split_call(split_call, series):
    from test_long_calls import interrupted_child

    interrupted, elapsed, rest, errors, returncode = interrupted_child(
        INTERRUPTED_SPLIT.replace("SPLIT_CALL", split_call).replace("SERIES", series))
    assert interrupted == ["interrupted"], errors
    # The pool waits for its threads, each stopped at its next poll.
    assert elapsed < 2.0
    assert rest.strip() == "True"
    # The bar of the parts was shown, past the call's first second.
    assert split_call.split("(")[0].split(".")[1] + ":" in errors
    assert returncode == 0


# The four typos on a 300-sample series: 48, 32, 32 and 16 GB of
# results, refused at once, before the planner of workers= loops over
# every delay or dimension.
HUGE_CALLS = [
    ("window_scan", (2 ** 31 - 1,), "window_scan_plan"),
    ("lyapunov_divergence", (1, 2, 1, 2 ** 31 - 2), "lyapunov_divergence_plan"),
    ("false_neighbour_scan", (1, 2 ** 31 - 1, 1), "false_neighbour_scan_plan"),
    ("lag_information", (2 ** 31 - 2, 16), "lag_information_plan"),
]


@pytest.mark.parametrize("name, arguments, plan", HUGE_CALLS,
                         ids=[name for name, *_ in HUGE_CALLS])
def test_a_call_larger_than_the_machine_is_refused_before_any_planning(name, arguments, plan,
                                                                       monkeypatch):
    def planned(*unused):
        raise AssertionError(f"{plan} ran for a call that cannot be held")

    monkeypatch.setattr(_parts, plan, planned)
    for workers in (1, 2, None):
        with pytest.raises(phasekit.InsufficientMemoryError) as caught:
            getattr(phasekit, name)(LORENZ[:300], *arguments, workers=workers)
        assert caught.value.identifier == f"phasekit:{name}:outOfMemory"
        assert caught.value.need >= 16 * 2 ** 30
        assert f"need {caught.value.need:.0f} bytes" in str(caught.value)
    assert _core.blocks_outstanding() == 0
