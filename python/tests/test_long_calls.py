"""Calls on several threads at once, Ctrl-C during a long call, progress."""

import concurrent.futures
import re
import signal
import subprocess
import sys
import tempfile
import textwrap
import threading
import time

import numpy as np
import pytest

import phasekit
from phasekit import _core

LORENZ = phasekit.convection_flow([1, 1, 1], 0.01, 44000, 10, 28, 8 / 3)[4000::5, 0]
DIMS = np.arange(1, 6)
RADII = np.geomspace(0.01, 0.3, 6)


def grid(offset):
    return phasekit.pair_count_grid(LORENZ[offset:], 3, DIMS, RADII, 10)


def test_eight_calls_at_once_give_the_sequential_bits():
    offsets = range(0, 800, 100)
    sequential = [grid(offset).tobytes() for offset in offsets]
    with concurrent.futures.ThreadPoolExecutor(max_workers=8) as pool:
        concurrent_results = list(pool.map(grid, offsets))
    assert [result.tobytes() for result in concurrent_results] == sequential
    entropies = [phasekit.divergence_entropy(LORENZ[k:], 20, 3, [3, 4], 64, 9).tobytes()
                 for k in range(8)]
    with concurrent.futures.ThreadPoolExecutor(max_workers=8) as pool:
        futures = [pool.submit(phasekit.divergence_entropy, LORENZ[k:], 20, 3, [3, 4], 64, 9)
                   for k in range(8)]
    assert [future.result().tobytes() for future in futures] == entropies
    # The nearest-neighbour calls: two results each, from working memory per call.
    neighbour_calls = [(phasekit.false_neighbour_scan, (LORENZ[100 * k:], 3, 6, 20))
                       for k in range(4)]
    neighbour_calls += [(phasekit.lyapunov_divergence, (LORENZ[100 * k:], 3, 5, 20, 30))
                        for k in range(4)]
    alone = [[c.tobytes() for c in call(*args)] for call, args in neighbour_calls]
    with concurrent.futures.ThreadPoolExecutor(max_workers=8) as pool:
        futures = [pool.submit(call, *args) for call, args in neighbour_calls]
    assert [[c.tobytes() for c in future.result()] for future in futures] == alone


def test_the_interpreter_runs_other_threads_while_the_core_computes():
    long_series = np.tile(LORENZ, 4)
    worker = threading.Thread(
        target=phasekit.pair_count_grid, args=(long_series, 3, DIMS, RADII, 10))
    steps = 0
    worker.start()
    while worker.is_alive():
        steps += 1
    worker.join()
    # Held by the call, the GIL would let this loop run only between Python's
    # switch intervals before and after the call: a few hundred steps.
    assert steps > 100_000


def interrupted_child(script, seconds=1.5):
    """Runs `script`, sends it SIGINT `seconds` after it prints "ready", and
    returns the words of its next line, the time they took to come, the rest
    of its output, its errors and its exit code. The rest is read from the
    same buffered stream as the lines (communicate() would pass over what
    readline() has buffered), the errors go to a file."""
    with tempfile.TemporaryFile(mode="w+") as error_file:
        child = subprocess.Popen([sys.executable, "-c", script],
                                 stdout=subprocess.PIPE, stderr=error_file, text=True)
        try:
            assert child.stdout.readline().strip() == "ready"
            time.sleep(seconds)
            child.send_signal(signal.SIGINT)
            sent = time.monotonic()
            interrupted = child.stdout.readline().split()
            elapsed = time.monotonic() - sent
            rest = child.stdout.read()
            child.wait(timeout=60)
        finally:
            child.kill()
            child.stdout.close()
        error_file.seek(0)
        errors = error_file.read()
    return interrupted, elapsed, rest, errors, child.returncode


INTERRUPTED_GRID =textwrap.dedent("""
    import sys, time
    import numpy as np
    import phasekit
    from phasekit import _core
    x = phasekit.convection_flow([1, 1, 1], 0.01, 1_000_000, 10, 28, 8 / 3)[:, 0]
    radii = np.geomspace(0.001, 0.5, 10)
    print("ready", flush=True)
    try:
        phasekit.pair_count_grid(x, 10, np.arange(1, 11), radii, 50, progress=PROGRESS)
    except KeyboardInterrupt:
        print("interrupted", _core.blocks_outstanding(), flush=True)
        small = phasekit.pair_count_grid(x[:3000], 10, [2, 3], radii[:2], 50)
        print(small.view(np.uint64).ravel(order="F").tolist(), flush=True)
        sys.exit(0)
    print("finished", flush=True)
""")


@pytest.mark.parametrize("progress", [False, True])
def test_ctrl_c_ends_a_long_grid_within_a_second(progress):
    # Inside the grid, a call of minutes, past the bar's first second.
    interrupted, elapsed, rest, errors, returncode = interrupted_child(
        INTERRUPTED_GRID.replace("PROGRESS", str(progress)))
    assert interrupted == ["interrupted", "0"], errors
    assert elapsed < 1.0
    # The same call after the interrupt: the bits of the Octave plug-in.
    small = phasekit.pair_count_grid(
        phasekit.convection_flow([1, 1, 1], 0.01, 3000, 10, 28, 8 / 3)[:, 0],
        10, [2, 3], np.geomspace(0.001, 0.5, 10)[:2], 50)
    assert rest.strip() == str(small.view(np.uint64).ravel(order="F").tolist())
    assert ("pair_count_grid:" in errors) == progress
    if progress:  # the bar's elapsed time is the call's, about 1.5 s
        assert "| 00:01<" in errors.replace("\r", "\n")
    assert returncode == 0


# White noise in ten dimensions, where the nearest-neighbour search scans
# most candidates: a call of a minute or more.
INTERRUPTED_NEIGHBOURS = textwrap.dedent("""
    import sys
    import numpy as np
    import phasekit
    from phasekit import _core
    x = np.random.default_rng(1).standard_normal(400_000)
    print("ready", flush=True)
    try:
        CALL
    except KeyboardInterrupt:
        print("interrupted", _core.blocks_outstanding(), flush=True)
        sys.exit(0)
    print("finished", flush=True)
""")


@pytest.mark.parametrize("call", ["phasekit.false_neighbour_scan(x, 1, 10, 1)",
                                  "phasekit.lyapunov_divergence(x, 1, 10, 1, 10, progress=True)"])
def test_ctrl_c_ends_a_long_neighbour_search_with_its_memory_released(call):
    # Interrupted past the progress bar's first second.
    interrupted, elapsed, _, errors, returncode = interrupted_child(
        INTERRUPTED_NEIGHBOURS.replace("CALL", call))
    assert interrupted == ["interrupted", "0"], errors
    assert elapsed < 1.0
    assert ("lyapunov_divergence:" in errors) == ("progress=True" in call)
    assert returncode == 0


INTERRUPTED_TEST = textwrap.dedent("""
    import sys
    import numpy as np
    import phasekit
    from phasekit import _core
    x = np.random.default_rng(2).standard_normal(1_000_000)
    print("ready", flush=True)
    try:
        phasekit.nonlinearity_test(x, progress=True, workers=WORKERS)
    except KeyboardInterrupt:
        print("interrupted", _core.blocks_outstanding(), flush=True)
        sys.exit(0)
    print("finished", flush=True)
""")


@pytest.mark.parametrize("workers", [1, 3])
def test_ctrl_c_ends_the_nonlinearity_test_among_its_surrogates(workers):
    # Past its first second: the surrogates, of seconds each, under way.
    interrupted, elapsed, _, errors, returncode = interrupted_child(
        INTERRUPTED_TEST.replace("WORKERS", str(workers)), seconds=2.5)
    assert interrupted == ["interrupted", "0"], errors
    assert elapsed < 1.0
    assert "nonlinearity_test: iaaft surrogates 1-39 of 1000000 samples" in errors
    assert returncode == 0


class FractionLog:
    """Stands for the progress bar of one call: the fractions the poll reports."""

    made = []

    def __init__(self, function):
        self.fractions = []
        FractionLog.made.append(self)

    def __call__(self, fraction):
        self.fractions.append(fraction)

    def close(self, finished):
        pass


# 60,000 samples: a grid and a correlation dimension of a second or more.
LONG_LORENZ = phasekit.convection_flow([1, 1, 1], 0.01, 304000, 10, 28, 8 / 3)[4000::5, 0]


@pytest.mark.parametrize("module, call", [
    ("_calls", lambda: phasekit.pair_count_grid(LONG_LORENZ, 3, np.arange(1, 11),
                                                np.geomspace(0.05, 0.8, 6), 10, progress=True)),
    ("estimators", lambda: phasekit.correlation_dimension(LONG_LORENZ[:30000], delay=3,
                                                          progress=True)),
], ids=["grid", "correlation_dimension"])
def test_a_long_call_on_one_worker_reports_the_fraction_it_has_done(module, call, monkeypatch):
    # Polled every 50 ms over a call of a second or more: the fractions grow
    # through the call, not only at its end.
    monkeypatch.setattr(getattr(phasekit, module), "ProgressBar", FractionLog)
    call()
    # A stage whose total is not known reports a negative fraction.
    fractions = [f for f in FractionLog.made[-1].fractions if f >= 0.0]
    assert len(fractions) >= 5
    assert all(f <= 1.0 for f in fractions)
    inside = [f for f in fractions if 0.0 < f < 1.0]
    assert len(inside) >= 3 and max(inside) > 0.5
    if module == "_calls":  # one routine: its fraction only grows
        assert fractions == sorted(fractions)


class StageLog(FractionLog):
    """A progress bar that also takes the estimator's stages."""

    def __init__(self, function):
        super().__init__(function)
        self.texts = []

    def stage(self, text):
        self.texts.append(text)


def test_an_estimators_progress_names_each_stage_as_it_begins_and_ends():
    # The stages of the delay it finds for itself included; the same bits.
    x = LONG_LORENZ[:5000]
    shown = phasekit.correlation_dimension(x, progress=True)
    import phasekit.estimators as estimators
    original = estimators.ProgressBar
    estimators.ProgressBar = StageLog
    try:
        logged = phasekit.correlation_dimension(x, progress=True)
    finally:
        estimators.ProgressBar = original
    texts = FractionLog.made[-1].texts
    assert texts[0::2] == ["correlation_dimension: mutual information, lags 0-100 ...",
                           "correlation_dimension: pair counts, 10 dimensions x 41 radii ..."]
    assert all(re.fullmatch(r" [0-9]+\.[0-9] s\n", text) for text in texts[1::2])
    assert logged.estimate == shown.estimate and bits_of(logged.C) == bits_of(shown.C)
    assert bits_of(phasekit.correlation_dimension(x).C) == bits_of(shown.C)


def bits_of(array):
    return np.asarray(array, dtype=np.float64).view(np.uint64).tolist()
