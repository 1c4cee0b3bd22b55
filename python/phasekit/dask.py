"""phasekit on a Dask cluster (``dask.distributed``).

Two ways to use a cluster, both giving the bits of the serial calls:

- one long series: :func:`split` shares one call's work among the
  cluster's workers, in parts of equal work whose integer counts add up
  exactly (the same parts as ``workers=`` on one machine)::

      from dask.distributed import Client
      import phasekit, phasekit.dask
      client = Client("scheduler:8786")
      C = phasekit.dask.split(client, phasekit.pair_count_grid, x, 10, range(1, 11),
                              radii, 50)

- many series: :func:`map_series` makes one call per series on the
  workers and gathers the results in the order of the series::

      I = phasekit.dask.map_series(client, phasekit.lag_information, series, 100, 32)

The calls that split are pair_count_grid, s_stat, window_scan,
s_stat_lagged, lag_information, divergence_entropy, false_neighbour_scan
and lyapunov_divergence. The workers need phasekit installed (the same
version as the client, for the same bits).

Data a worker cannot hold beside the work (more than half of its memory
limit) is refused before it is sent, with InsufficientMemoryError, and
again on the worker before a part runs: there all the arrays the part
holds count together, against that worker's own limit. A
worker lost while it holds a split call's parts (ended by its memory
limit, or by anything else) costs that stage a new start on the workers
left; after a few such starts, or when no worker is left, the call fails
with WorkerLostError naming the workers lost.
"""

import numpy as np

from . import _parts
from ._errors import InsufficientMemoryError, WorkerLostError

__all__ = ["split", "map_series"]

# Arrays larger than this are sent to the cluster once, ahead of the parts,
# not with each part.
_SCATTER_BYTES = 1 << 16

# A stage whose workers leave while they hold its parts is run again, on
# the workers left, this many times before the call fails.
_RETRIES = 3

# A part's data may take at most this share of a worker's memory limit, as
# a whole call may take at most half of the memory available: the worker
# needs the rest to compute (Dask's nanny ends a worker at 95 % of it).
_SHARE_OF_WORKER_LIMIT = 0.5


def _megabytes(count):
    return f"{count / 1e6:.0f} MB"


class _WorkersLeft(Exception):
    """A stage could not finish because a worker left (raised inside the
    runner only)."""


def _lost_worker_errors():
    from concurrent.futures import CancelledError

    from distributed import KilledWorker
    from distributed.comm.core import CommClosedError

    return (KilledWorker, CommClosedError, CancelledError, _WorkersLeft)


def _workers(client):
    """Address -> memory limit in bytes (0: none) of the cluster's workers."""
    return {address: int(info.get("memory_limit") or 0)
            for address, info in client.scheduler_info()["workers"].items()}


def _require_room(workers, nbytes, what, share_of_limit=None):
    """Refuses data of `nbytes` that a worker with a memory limit cannot hold
    beside the work, before it is sent (or, on the worker, before it is
    used)."""
    if share_of_limit is None:
        share_of_limit = _SHARE_OF_WORKER_LIMIT
    limits = {address: limit for address, limit in workers.items() if limit > 0}
    if not limits:
        return
    address = min(limits, key=limits.get)
    if nbytes > share_of_limit * limits[address]:
        raise InsufficientMemoryError(
            f"{what} takes {_megabytes(nbytes)} on a worker, more than "
            f"{'half' if share_of_limit == 0.5 else f'{share_of_limit:.0%}'} of the memory "
            f"limit of worker {address} ({_megabytes(limits[address])}); give the workers "
            "more memory or the call less data", "phasekit:dask:outOfMemory", float(nbytes))


def _lost_message(lost, limits, held):
    if not lost:
        return "the cluster lost a worker while it held this call's parts"
    named = []
    for address in sorted(lost):
        limit = limits.get(address, 0)
        note = (f" (memory limit {_megabytes(limit)}; it held {_megabytes(held)} of this "
                "call's data, and its nanny ends a worker that passes 95 % of its limit)"
                if limit > 0 else "")
        named.append(address + note)
    return "the cluster lost worker " + ", ".join(named) + " while it held this call's parts"


def _run_on_worker(piece, share_of_limit, *arguments):
    """`piece(*arguments)` on a worker, refused before it runs when the
    arrays it holds take more than `share_of_limit` of this worker's memory
    limit: the client checks each array against the limits it knew before
    sending it, but a part holds several (the series and a split's state),
    on whichever worker it lands, joined since or not."""
    from distributed import get_worker

    try:
        worker = get_worker()
    except ValueError:  # not on a worker
        worker = None
    if worker is not None:
        limit = getattr(getattr(worker, "memory_manager", worker), "memory_limit", None) or 0
        held = sum({id(a): a.nbytes for a in arguments if isinstance(a, np.ndarray)}.values())
        _require_room({worker.address: int(limit)}, held, "a part's data", share_of_limit)
    return piece(*arguments)


class _ClusterRunner(_parts.Runner):
    def __init__(self, client, parts):
        self.client = client
        if parts is None:
            cores = sum(self.client.nthreads().values())
            parts = max(1, cores) * _parts.PIECES_PER_WORKER
        self.pieces = int(parts)
        # The arrays the last stage sent, by their contents: an array a
        # stage sends again (the series, in every stage of a call in stages)
        # is not sent again, and its data are not released and sent anew
        # under the same key while the cluster may still be dropping them.
        # Arrays are known by contents, not identity: a plan may change an
        # array between its stages.
        self.sent = {}

    def results(self, pieces, progress=None):
        """The stage's results; a stage that loses a worker is run again on
        the workers left (whatever it had sent is sent again), up to
        _RETRIES times, and then fails with WorkerLostError naming them."""
        workers = _workers(self.client)
        limits, lost, held = dict(workers), set(), 0  # held: the stage's data, in bytes
        for attempt in range(_RETRIES + 1):
            try:
                return self._results_once(pieces, progress, workers)
            except _lost_worker_errors() as error:
                self.sent = {}
                now = _workers(self.client)
                lost |= set(workers) - set(now)
                limits.update(now)
                held = sum({id(a): a.nbytes for _, arguments in pieces for a in arguments
                            if isinstance(a, np.ndarray)}.values())
                workers = now
                if attempt == _RETRIES or not now:
                    raise WorkerLostError(_lost_message(lost, limits, held) + (
                        f", {attempt + 1} times" if attempt else ""), sorted(lost)) from error

    def _results_once(self, pieces, progress, workers):
        from dask.base import tokenize

        earlier, sent = self.sent, {}

        def shipped(value):
            if isinstance(value, np.ndarray) and value.nbytes > _SCATTER_BYTES:
                token = tokenize(value)
                if token not in sent:
                    future = earlier.get(token)
                    if future is None:
                        _require_room(workers, value.nbytes, "an array of the call")
                        # Sent to one worker; the others fetch it from there
                        # when a part needs it. A broadcast would copy it to
                        # every worker in the scheduler's replication, which
                        # fails or never returns when a worker leaves during
                        # it; a lost copy here only fails the stage, which is
                        # run again. A new key each time: the client keeps a
                        # lost key cancelled, and would cancel the stage run
                        # again on a copy sent under it.
                        try:
                            future = self.client.scatter(value, hash=False)
                        except (ValueError, OSError) as error:
                            # The workers changed while it was sent to each.
                            raise _WorkersLeft(str(error)) from error
                    sent[token] = future
                return sent[token]
            return value

        futures = [self.client.submit(_run_on_worker, piece, _SHARE_OF_WORKER_LIMIT,
                                      *[shipped(a) for a in arguments], pure=False)
                   for piece, arguments in pieces]
        self.sent = sent
        if progress is not None:  # a piece counts when it is done
            from distributed import as_completed

            index = {future.key: i for i, future in enumerate(futures)}
            for future in as_completed(futures):
                progress.report(index[future.key], 1.0)
        return self.client.gather(futures)


def split(client, call, *arguments, parts=None, **keywords):
    """``call(*arguments, **keywords)`` with its work shared among the
    cluster's workers.

    Parameters
    ----------
    client : dask.distributed.Client
        The cluster to run on.
    call : one of phasekit's calls that split (see the module's help)
    *arguments, **keywords
        The call's own arguments.
    parts : int, optional
        Parts of equal work (default: four for each thread of the cluster).

    Returns
    -------
    The call's result, with the bits of the call on one thread.
    """
    return call(*arguments, workers=_ClusterRunner(client, parts), **keywords)


def map_series(client, call, series, *arguments, **keywords):
    """``[call(x, *arguments, **keywords) for x in series]`` on the
    cluster's workers, one call per series, gathered in order.

    `call` is any phasekit call (or any function) taking the series first;
    the first error any call raises is raised here. A series larger than
    half of a worker's memory limit is refused before it is sent
    (InsufficientMemoryError); a call whose worker the cluster loses is run
    again by the scheduler on another, and when it cannot be, the call
    fails with WorkerLostError naming the lost workers.
    """
    workers = _workers(client)
    series = list(series)
    for x in series:
        _require_room(workers, np.asarray(x).nbytes, "a series")
    futures = [client.submit(call, x, *arguments, pure=False, **keywords) for x in series]
    try:
        return client.gather(futures)
    except _lost_worker_errors() as error:
        lost = sorted(set(workers) - set(_workers(client)))
        held = max((np.asarray(x).nbytes for x in series), default=0)
        raise WorkerLostError(_lost_message(lost, workers, held), lost) from error
