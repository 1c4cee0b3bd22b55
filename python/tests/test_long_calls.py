"""Calls on several threads at once, Ctrl-C during a long call, progress."""

import concurrent.futures
import signal
import subprocess
import sys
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


INTERRUPTED_GRID = textwrap.dedent("""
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
    child = subprocess.Popen(
        [sys.executable, "-c", INTERRUPTED_GRID.replace("PROGRESS", str(progress))],
        stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    try:
        assert child.stdout.readline().strip() == "ready"
        time.sleep(1.5)  # inside the grid, a call of minutes, past the bar's first second
        child.send_signal(signal.SIGINT)
        sent = time.monotonic()
        interrupted = child.stdout.readline().split()
        elapsed = time.monotonic() - sent
        rest, errors = child.communicate(timeout=60)
    finally:
        child.kill()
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
    assert child.returncode == 0
