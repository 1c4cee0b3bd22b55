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
"""

import numpy as np

from . import _parts

__all__ = ["split", "map_series"]

# Arrays larger than this are sent to every worker ahead of the parts, not
# with each part.
_SCATTER_BYTES = 1 << 16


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
        from dask.base import tokenize

        earlier, sent = self.sent, {}

        def shipped(value):
            if isinstance(value, np.ndarray) and value.nbytes > _SCATTER_BYTES:
                token = tokenize(value)
                if token not in sent:
                    future = earlier.get(token)
                    sent[token] = (future if future is not None else
                                   self.client.scatter(value, broadcast=True))
                return sent[token]
            return value

        futures = [self.client.submit(piece, *[shipped(a) for a in arguments], pure=False)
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
    the first error any call raises is raised here.
    """
    futures = [client.submit(call, x, *arguments, pure=False, **keywords) for x in series]
    return client.gather(futures)
