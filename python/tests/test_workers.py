"""workers=: the calls split into parts of equal work on a thread pool give
the bits of the call on one thread, for every number of workers; the
refusals are those of the whole call."""

import signal
import subprocess
import sys
import textwrap
import time

import numpy as np
import pytest

import phasekit
from phasekit import _core, _parts

LORENZ = phasekit.convection_flow([1, 1, 1], 0.01, 12000, 10, 28, 8 / 3)[2000::2, 0].copy()
# A few NaN and an infinity, which the counts treat as the whole calls do.
RAGGED = LORENZ[:1500].copy()
RAGGED[[7, 400, 999]] = np.nan
RAGGED[1200] = np.inf

CALLS = [
    ("grid", lambda x, workers: phasekit.pair_count_grid(
        x, 4, [1, 2, 3, 5, 0], [0.02, 0.1, np.nan, 0.3, 0.0], 7, workers=workers)),
    ("grid small radii", lambda x, workers: phasekit.pair_count_grid(
        x, 3, [1, 2, 4], [0.001, 0.003], 5, workers=workers)),
    ("s_stat", lambda x, workers: phasekit.s_stat(3, x, 1.5, 3, workers=workers)),
    ("s_stat_lagged", lambda x, workers: phasekit.s_stat_lagged(
        4, x, 2.0, 5, 2, workers=workers)),
    ("window_scan", lambda x, workers: phasekit.window_scan(x[:900], 30, workers=workers)),
    ("lag_information, table", lambda x, workers: phasekit.lag_information(
        x, 60, 16, workers=workers)),
    ("lag_information, occupied cells", lambda x, workers: phasekit.lag_information(
        x, 40, 5000, workers=workers)),
    ("divergence_entropy", lambda x, workers: phasekit.divergence_entropy(
        x, 100, 2, [1, 2, 3, 6], 1500, 4, workers=workers)),
]


def bits(result):
    if isinstance(result, tuple):
        return [np.asarray(part).tobytes() for part in result]
    return np.asarray(result).tobytes()


@pytest.mark.parametrize("series", [LORENZ, RAGGED], ids=["lorenz", "nan and inf"])
@pytest.mark.parametrize("name, call", CALLS, ids=[name for name, _ in CALLS])
def test_every_number_of_workers_gives_the_bits_of_one(name, call, series):
    one = bits(call(series, 1))
    for workers in (2, 3, 7, None):
        assert bits(call(series, workers)) == one, f"{name}, workers={workers}"


def test_degenerate_sizes_split_like_the_whole_call():
    for x in (np.zeros(0), np.array([1.0]), np.array([1.0, 2.0, 4.0])):
        for name, call in CALLS:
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


INTERRUPTED_SPLIT = textwrap.dedent("""
    import sys
    import numpy as np
    import phasekit
    x = phasekit.convection_flow([1, 1, 1], 0.01, 1_000_000, 10, 28, 8 / 3)[:, 0]
    print("ready", flush=True)
    try:
        phasekit.pair_count_grid(x, 10, np.arange(1, 11), [0.1, 0.2], 50, workers=4)
    except KeyboardInterrupt:
        print("interrupted", flush=True)
        small = phasekit.pair_count_grid(x[:3000], 10, [2, 3], [0.1], 50, workers=3)
        whole = phasekit.pair_count_grid(x[:3000], 10, [2, 3], [0.1], 50)
        print(small.tobytes() == whole.tobytes(), flush=True)
        sys.exit(0)
    print("finished", flush=True)
""")


def test_ctrl_c_stops_every_part_of_a_split_call():
    child = subprocess.Popen([sys.executable, "-c", INTERRUPTED_SPLIT],
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    try:
        assert child.stdout.readline().strip() == "ready"
        time.sleep(1.0)  # inside the parts of a call of minutes
        child.send_signal(signal.SIGINT)
        sent = time.monotonic()
        interrupted = child.stdout.readline().strip()
        elapsed = time.monotonic() - sent
        rest, errors = child.communicate(timeout=60)
    finally:
        child.kill()
    assert interrupted == "interrupted", errors
    # The pool waits for its threads, each stopped at its next poll.
    assert elapsed < 2.0
    assert rest.strip() == "True"
    assert child.returncode == 0
