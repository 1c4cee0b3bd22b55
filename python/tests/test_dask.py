"""phasekit.dask on a local cluster of two worker processes (loopback
only): one long series split across the workers, and one call per series,
each with the bits of the serial call."""

import contextlib

import numpy as np
import pytest

import phasekit

distributed = pytest.importorskip("distributed")

LORENZ = phasekit.convection_flow([1, 1, 1], 0.01, 10000, 10, 28, 8 / 3)[2000::2, 0].copy()


@pytest.fixture(scope="module")
def client():
    import phasekit.dask  # noqa: F401  (the module under test loads without a cluster)

    cluster = distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                                       host="127.0.0.1", dashboard_address=None,
                                       protocol="tcp", silence_logs=40)
    with distributed.Client(cluster, timeout=60) as connected:
        yield connected
    cluster.close(timeout=60)


def test_one_long_series_split_across_the_cluster(client):
    import phasekit.dask

    # The pieces ran on both worker processes, not here.
    assert len(client.scheduler_info()["workers"]) == 2
    grid = phasekit.dask.split(client, phasekit.pair_count_grid, LORENZ, 4, [1, 2, 3],
                               [0.05, 0.1, 0.2], 10, parts=7)
    assert grid.tobytes() == phasekit.pair_count_grid(LORENZ, 4, [1, 2, 3],
                                                      [0.05, 0.1, 0.2], 10).tobytes()
    scan = phasekit.dask.split(client, phasekit.window_scan, LORENZ[:800], 12)
    serial = phasekit.window_scan(LORENZ[:800], 12)
    assert [np.asarray(c).tobytes() for c in scan] == [np.asarray(c).tobytes() for c in serial]
    K = phasekit.dask.split(client, phasekit.divergence_entropy, LORENZ, 100, 1, [2, 3],
                            1000, 5, parts=3)
    assert K.tobytes() == phasekit.divergence_entropy(LORENZ, 100, 1, [2, 3], 1000, 5).tobytes()
    S = phasekit.dask.split(client, phasekit.s_stat, 3, LORENZ, 2.0, 2)
    assert np.float64(S).tobytes() == np.float64(phasekit.s_stat(3, LORENZ, 2.0, 2)).tobytes()
    # The neighbour calls: trees built in parts and queried on the workers.
    fnn = phasekit.dask.split(client, phasekit.false_neighbour_scan, LORENZ, 3, 6, 10, parts=5)
    serial = phasekit.false_neighbour_scan(LORENZ, 3, 6, 10)
    assert [c.tobytes() for c in fnn] == [c.tobytes() for c in serial]
    y = phasekit.dask.split(client, phasekit.lyapunov_divergence, LORENZ, 4, 5, 20, 30)
    serial = phasekit.lyapunov_divergence(LORENZ, 4, 5, 20, 30)
    assert [c.tobytes() for c in y] == [c.tobytes() for c in serial]


def test_the_neighbour_stages_send_the_series_once(client, monkeypatch):
    import phasekit.dask

    # The core's stages (tree levels, queries, steps) on the workers; the
    # series reaches them once for all of the call's stages.
    monkeypatch.setattr(phasekit.dask, "_SCATTER_BYTES", 1024)
    sent = []
    scatter = client.scatter

    def counted_scatter(value, **options):
        sent.append(value.tobytes() == LORENZ.tobytes())
        return scatter(value, **options)

    monkeypatch.setattr(client, "scatter", counted_scatter)
    y = phasekit.dask.split(client, phasekit.lyapunov_divergence, LORENZ, 4, 5, 20, 30, parts=5)
    serial = phasekit.lyapunov_divergence(LORENZ, 4, 5, 20, 30)
    assert [c.tobytes() for c in y] == [c.tobytes() for c in serial]
    assert sent.count(True) == 1 and len(sent) > 1


def test_a_part_whose_arrays_together_pass_a_workers_limit_is_refused_there(client):
    import phasekit.dask

    # Two arrays of 1 MB, each within the share of the limit the client
    # checks it against, together past it: refused on the worker, naming
    # it, before the piece runs.
    limit = min(info["memory_limit"] for info in client.scheduler_info()["workers"].values())
    share = 1.5e6 / limit
    a, b, one = np.zeros(125_000), np.ones(125_000), np.ones(1)
    a_sent, b_sent = client.scatter([a, b])
    ran = client.submit(phasekit.dask._run_on_worker, np.add, share, a_sent, one, pure=False)
    assert ran.result().tobytes() == (a + 1.0).tobytes()
    refused = client.submit(phasekit.dask._run_on_worker, np.add, share, a_sent, b_sent,
                            pure=False)
    with pytest.raises(phasekit.InsufficientMemoryError) as caught:
        refused.result()
    message = str(caught.value)
    assert "2 MB" in message and "memory limit of worker tcp://127.0.0.1" in message
    assert caught.value.identifier == "phasekit:dask:outOfMemory"


def test_many_series_one_call_each_in_order(client):
    import phasekit.dask

    series = [LORENZ[k * 300:k * 300 + 1000 + 50 * k] for k in range(9)]
    results = phasekit.dask.map_series(client, phasekit.lag_information, series, 40, 32)
    assert [r.tobytes() for r in results] == [
        phasekit.lag_information(x, 40, 32).tobytes() for x in series]


def test_a_refusal_on_a_worker_reaches_the_caller(client):
    import phasekit.dask

    with pytest.raises(phasekit.ArgumentError) as caught:
        phasekit.dask.map_series(client, phasekit.lag_information, [LORENZ, LORENZ], -5, 32)
    assert caught.value.identifier == "phasekit:lag_information:outOfRange"
    with pytest.raises(phasekit.ReserveTooSmallError) as caught:
        phasekit.dask.split(client, phasekit.divergence_entropy, LORENZ, 100, 1, [2], 0, 1)
    with pytest.raises(phasekit.ReserveTooSmallError) as serial:
        phasekit.divergence_entropy(LORENZ, 100, 1, [2], 0, 1)
    assert caught.value.original == serial.value.original


def test_the_progress_of_a_split_call_counts_the_pieces_done(client, monkeypatch):
    import phasekit.dask

    shown = []
    closed = []

    class Bar:
        def __init__(self, function):
            pass

        def __call__(self, fraction):
            shown.append(fraction)

        def close(self, finished):
            closed.append(finished)

    monkeypatch.setattr(phasekit._calls, "ProgressBar", Bar)
    y = phasekit.dask.split(client, phasekit.lyapunov_divergence, LORENZ, 4, 5, 20, 30,
                            progress=True)
    assert [c.tobytes() for c in y] == [
        c.tobytes() for c in phasekit.lyapunov_divergence(LORENZ, 4, 5, 20, 30)]
    assert closed == [True]
    assert shown and shown == sorted(shown) and shown[-1] == 1.0


@contextlib.contextmanager
def three_worker_cluster():
    cluster = distributed.LocalCluster(n_workers=3, threads_per_worker=1, processes=True,
                                       host="127.0.0.1", dashboard_address=None,
                                       protocol="tcp", silence_logs=50)
    try:
        with distributed.Client(cluster, timeout=60) as connected:
            connected.wait_for_workers(3, timeout=300)
            yield connected
    finally:
        cluster.close(timeout=60)


@pytest.fixture()
def three_workers():
    with three_worker_cluster() as connected:
        yield connected


def test_a_split_that_loses_workers_midway_still_gives_the_serial_bits(monkeypatch):
    import os
    import signal

    import phasekit.dask

    series = np.tile(LORENZ, 15)
    serial = phasekit.false_neighbour_scan(series, 3, 8, 10)
    # Every piece done is shown, however slow the machine.
    monkeypatch.setattr(phasekit._parts.CombinedProgress, "INTERVAL", 0.0)
    for share in (0.1, 0.2, 0.3, 0.4, 0.5, 0.6):  # a worker killed after this share of the parts
        # A new cluster for each kill: a worker's nanny may take minutes to
        # start its replacement on a busy machine.
        with three_worker_cluster() as client:
            _, pid = sorted(client.run(os.getpid).items())[0]
            killed = []

            class KillMidway:
                """Ends one worker (SIGKILL, as the kernel's OOM killer would)
                when the call's progress first passes `share`, so the kill
                always lands while parts are still to be done."""

                def __init__(self, function):
                    pass

                def __call__(self, fraction):
                    if not killed and fraction >= share:
                        os.kill(pid, signal.SIGKILL)
                        killed.append(fraction)

                def close(self, finished):
                    pass

            monkeypatch.setattr(phasekit._calls, "ProgressBar", KillMidway)
            fnn = phasekit.dask.split(client, phasekit.false_neighbour_scan, series, 3, 8, 10,
                                      parts=24, progress=True)
        assert killed and killed[0] < 1.0
        assert [c.tobytes() for c in fnn] == [c.tobytes() for c in serial]


def test_a_runner_that_keeps_losing_workers_names_them(three_workers, monkeypatch):
    import phasekit.dask

    def lost(*arguments, **options):
        raise distributed.comm.core.CommClosedError("in: the worker went away")

    monkeypatch.setattr(phasekit.dask._ClusterRunner, "_results_once", lost)
    monkeypatch.setattr(phasekit.dask, "_workers", lambda client: {})
    with pytest.raises(phasekit.WorkerLostError) as caught:
        phasekit.dask.split(three_workers, phasekit.s_stat, 3, LORENZ, 2.0, 2)
    assert "lost a worker" in str(caught.value)
    assert isinstance(caught.value.__cause__, distributed.comm.core.CommClosedError)


def test_data_past_a_workers_memory_limit_is_refused_before_it_is_sent():
    import phasekit.dask

    cluster = distributed.LocalCluster(n_workers=1, threads_per_worker=1, processes=True,
                                       host="127.0.0.1", dashboard_address=None,
                                       protocol="tcp", silence_logs=50, memory_limit="400MB")
    try:
        with distributed.Client(cluster, timeout=60) as client:
            big = np.zeros(30_000_000)  # 240 MB: more than half of the limit
            for split in (lambda: phasekit.dask.split(client, phasekit.lag_information, big,
                                                      10, 16),
                          lambda: phasekit.dask.map_series(client, phasekit.lag_information,
                                                           [big], 10, 16)):
                with pytest.raises(phasekit.InsufficientMemoryError) as caught:
                    split()
                message = str(caught.value)
                assert "240 MB" in message and "memory limit" in message
                assert "400 MB" in message
            assert client.scheduler_info()["workers"]  # no worker was lost
    finally:
        cluster.close(timeout=60)
