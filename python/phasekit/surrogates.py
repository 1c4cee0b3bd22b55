"""Surrogate data and the test of nonlinear determinism.

Is a recorded signal chaotic, or linear noise? Before any dimension or
exponent means anything, the data are tested against the null hypothesis
of a linear Gaussian process, possibly measured through a static monotone
function (Theiler et al. 1992; Schreiber & Schmitz 1996, 2000): surrogates
realise the null, a discriminating statistic is computed on the data and
on each surrogate, and a rank test decides. The calls give the bits of the
plug-ins of the same names.
"""

from concurrent.futures import ThreadPoolExecutor
from dataclasses import dataclass
from numbers import Integral

import numpy as np

from . import _convert
from . import _core
from ._parts import worker_count
from ._progress import ProgressBar

KINDS = _core.surrogate_kinds
STATISTICS = ("prediction_error", "time_reversal_asymmetry", "correlation_sum_at")


class SurrogateArray(np.ndarray):
    """An (n, N) array of surrogates, one a row, with ``.iterations``: the
    iterations each took (iaaft; 0 for the other kinds)."""

    def __array_finalize__(self, obj):
        self.iterations = getattr(obj, "iterations", None)


def _seed(seed, function):
    if isinstance(seed, (bool, np.bool_)) or not isinstance(seed, (Integral, float, np.floating)):
        raise TypeError(f"{function}: seed must be an integer, not {type(seed).__name__}")
    value = float(seed) if not isinstance(seed, Integral) else int(seed)
    if isinstance(value, float) and not value.is_integer():
        raise _convert._refuse(function, "badSeed",
                               f"seed must be a whole number from 0 to 2^53; got {value!r}.")
    value = int(value)
    if not 0 <= value <= _core.largest_seed:
        raise _convert._refuse(function, "badSeed",
                               f"seed must be a whole number from 0 to 2^53; got {value}.")
    return value


def _kind(kind, function):
    if not isinstance(kind, str):
        raise TypeError(f"{function}: kind must be a str, not {type(kind).__name__}")
    return kind.lower()


def _ranges(count, workers):
    parts = max(1, min(count, workers))
    cuts = [count * p // parts for p in range(parts + 1)]
    return [(cuts[p], cuts[p + 1]) for p in range(parts)]


def surrogates(x, n, kind="iaaft", seed=0, *, max_iterations=None, progress=False, workers=1):
    """Surrogate series of a linear null hypothesis.

    Parameters
    ----------
    x : array_like, N finite values, not all equal (N >= 2)
        The series; not modified.
    n : int
        Number of surrogates, at least 1.
    kind : {"iaaft", "aaft", "phase", "shuffle"}, optional
        ``"shuffle"``: a random permutation (null: independent samples).
        ``"phase"``: the Fourier transform with random phases, the
        magnitudes, the mean and the Nyquist term kept (null: a linear
        Gaussian process). ``"aaft"``: amplitude adjusted; ``"iaaft"``:
        iterated amplitude adjusted, the values exactly those of `x` and the
        spectrum approached until the rank order stops changing (null: a
        linear Gaussian process seen through a static monotone function).
    seed : int, optional
        A whole number from 0 to 2**53. Surrogate k of seed s is the same
        bits whatever `n` and `workers`, on every host (the plug-ins too).
    max_iterations : int, optional
        The cap of iaaft's iterations (default 1000).
    progress : bool, optional
        Show a progress bar (tqdm) once the call has run for a second.
    workers : int or None, optional
        Threads sharing the surrogates (default 1; None: every core this
        process may use); the same bits for any number.

    Returns
    -------
    SurrogateArray
        Shape (n, N), one surrogate a row; ``.iterations`` an int32 array of
        shape (n,) (a count equal to the cap: the rank order may still have
        been changing).

    Raises
    ------
    TypeError
        An argument of the wrong type.
    ArgumentError
        n < 1, an unknown kind, a bad seed, `x` not finite, constant or
        shorter than 2.

    Notes
    -----
    The random numbers come from a counter-based generator: stream k of
    seed s is the SplitMix64 sequence keyed by (s, k). The Fourier
    transforms have any length (no trimming) and use no mathematics
    library. The Fourier-based kinds treat `x` as periodic (a jump from
    the last sample to the first looks like a step) and stationary.

    References
    ----------
    J. Theiler, S. Eubank, A. Longtin, B. Galdrikian and J. D. Farmer,
    "Testing for nonlinearity in time series: the method of surrogate
    data", Physica D 58, 77-94 (1992). T. Schreiber and A. Schmitz,
    "Improved surrogate data for nonlinearity tests", Phys. Rev. Lett. 77,
    635 (1996); "Surrogate time series", Physica D 142, 346-382 (2000).

    Examples
    --------
    >>> import numpy as np, phasekit
    >>> x = np.sin(0.3 * np.arange(200)) ** 3
    >>> S = phasekit.surrogates(x, 3, "iaaft", seed=1)
    >>> S.shape, bool((np.sort(S, axis=1) == np.sort(x)).all())
    ((3, 200), True)
    """
    function = "surrogates"
    data = _convert.vector(x, "x", function)
    count = _convert.count(n, "n", function)
    name = _kind(kind, function)
    s = _seed(seed, function)
    cap = (_core.surrogate_default_iteration_cap if max_iterations is None
           else _convert.count(max_iterations, "max_iterations", function))
    ranges = _ranges(count, worker_count(workers, function))
    bar = ProgressBar(function) if progress else None
    finished = False
    try:
        if len(ranges) == 1:
            parts = [_core.surrogates_part(data, count, name, s, 0, count, cap, bar)]
        else:
            with ThreadPoolExecutor(len(ranges)) as pool:
                parts = list(pool.map(
                    lambda r: _core.surrogates_part(data, count, name, s, r[0], r[1], cap, None),
                    ranges))
        finished = True
    finally:
        if bar is not None:
            bar.close(finished)
    out = np.concatenate([p[0] for p in parts]).view(SurrogateArray)
    out.iterations = np.concatenate([p[1] for p in parts])
    return out


def time_reversal_asymmetry(x, tau):
    """Asymmetry of the series under reversal of time.

    Parameters
    ----------
    x : array_like, finite values, not all equal, more than `tau`
    tau : int
        Delay of the increments, at least 1.

    Returns
    -------
    float
        :math:`A = \\sum d_i^3 / (\\sum d_i^2)^{3/2}`, :math:`d_i = x_{i+\\tau} - x_i`,
        the sums in index order; near 0 for a linear Gaussian process.

    Raises
    ------
    ArgumentError
        tau < 1, `x` not finite, constant or too short.

    Examples
    --------
    >>> import phasekit
    >>> round(phasekit.time_reversal_asymmetry([0, 1, 2, 3, 0, 1, 2, 3, 0], 1), 4)
    -0.4082
    """
    function = "time_reversal_asymmetry"
    return _core.time_reversal_asymmetry(_convert.vector(x, "x", function),
                                         _convert.count(tau, "tau", function))


def prediction_error(x, tau, m, w, h=1, *, progress=False):
    """Error of the nearest-neighbour prediction of the series.

    Parameters
    ----------
    x : array_like, finite values, not all equal
    tau : int
        Embedding delay, at least 1.
    m : int
        Embedding dimension, at least 1.
    w : int
        Theiler window, at least 0.
    h : int, optional
        Prediction horizon, at least 1 (default 1).
    progress : bool, optional
        Show a progress bar (tqdm) once the call has run for a second.

    Returns
    -------
    float
        The root mean square error of the locally constant predictor (each
        of the P = N - (m-1) tau - h delay vectors predicted h steps ahead
        by its nearest neighbour, max norm, at least w samples away), over
        the population standard deviation of `x`; NaN when no point has a
        neighbour.

    Raises
    ------
    ArgumentError
        A count out of range, `x` not finite, constant, or P <= w.

    References
    ----------
    G. Sugihara and R. M. May, "Nonlinear forecasting as a way of
    distinguishing chaos from measurement error in time series", Nature
    344, 734 (1990).

    Examples
    --------
    >>> import phasekit
    >>> x = phasekit.convection_flow([1, 1, 1], 0.01, 20000, 10, 28, 8/3)[5000::5, 0]
    >>> round(phasekit.prediction_error(x, 3, 3, 20), 3) < 0.1
    True
    """
    function = "prediction_error"
    data = _convert.vector(x, "x", function)
    args = [_convert.count(v, name, function) for v, name in ((tau, "tau"), (m, "m"), (w, "w"), (h, "h"))]
    if not progress:
        return _core.prediction_error(data, *args, None)
    bar = ProgressBar(function)
    try:
        return _core.prediction_error(data, *args, bar)
    finally:
        bar.close(True)


def correlation_sum_at(x, tau, m, r, w):
    """Correlation sum of the series at one radius.

    Parameters
    ----------
    x : array_like, finite values, not all equal
    tau, m : int
        Embedding delay and dimension, at least 1.
    r : float
        Radius in the units of `x` (finite, at least 0).
    w : int
        Theiler window, at least 0.

    Returns
    -------
    float
        The fraction of the pairs of delay vectors at least w apart within
        max-norm distance r (Grassberger & Procaccia 1983); `x` is not
        normalised.

    Raises
    ------
    ArgumentError
        A count out of range, a bad radius, `x` not finite, constant or too
        short.

    Examples
    --------
    >>> import phasekit
    >>> phasekit.correlation_sum_at([0, 1, 0, 1, 0, 1], 1, 1, 0.5, 1)
    0.4
    """
    function = "correlation_sum_at"
    return _core.correlation_sum_at(_convert.vector(x, "x", function),
                                    _convert.count(tau, "tau", function),
                                    _convert.count(m, "m", function),
                                    _convert.real(r, "r", function),
                                    _convert.count(w, "w", function), None)


@dataclass(frozen=True)
class NonlinearityTest:
    """The result of :func:`nonlinearity_test`."""

    p: float
    rejected: bool
    verdict: str
    statistic: str
    data: float
    surrogates: np.ndarray
    at_most: int
    at_least: int
    kind: str
    seed: int
    iterations: np.ndarray
    caveats: tuple


def nonlinearity_test(x, statistic="prediction_error", surrogates=39, seed=0, *, kind="iaaft",
                      delay=1, dimension=3, window=10, radius=None, workers=1):
    """Surrogate-data test of nonlinear determinism.

    Parameters
    ----------
    x : array_like, finite values, not all equal
        The series; not modified.
    statistic : {"prediction_error", "time_reversal_asymmetry", "correlation_sum_at"}
        The discriminating statistic (default ``"prediction_error"``).
    surrogates : int, optional
        Number of surrogates, at least 39 (default 39: two-sided at 5 %).
    seed : int, optional
        Seed of the surrogates (default 0).
    kind : str, optional
        Kind of surrogate (default ``"iaaft"``; see :func:`surrogates`).
    delay, dimension, window : int, optional
        The statistic's delay (default 1), embedding dimension (3) and
        Theiler window (10).
    radius : float, optional
        The radius of ``"correlation_sum_at"`` in the units of `x`
        (required with that statistic).
    workers : int or None, optional
        Threads sharing the surrogates and their statistics (default 1;
        None: every core); the same bits for any number.

    Returns
    -------
    NonlinearityTest
        ``.p`` the two-sided rank p-value, ``.rejected`` (p <= 0.05),
        ``.verdict`` in words, the statistic of the data (``.data``) and of
        each surrogate (``.surrogates``), ``.iterations`` of the surrogates
        and ``.caveats`` (end mismatch, non-stationarity).

    Raises
    ------
    ArgumentError
        Fewer than 39 surrogates (tooFewSurrogates), an unknown statistic,
        no radius for the correlation sum, or the refusals of the calls.

    Notes
    -----
    With a (b) the surrogates whose statistic is at most (at least) the
    data's, :math:`p = \\min(1, 2 (\\min(a, b) + 1) / (n + 1))`; ties count
    against rejection. The verdict is "nonlinear structure detected at the
    5 % level" when rejected, otherwise "consistent with a linear Gaussian
    process, possibly measured through a static monotone function".

    Examples
    --------
    >>> import phasekit
    >>> x = phasekit.convection_flow([1, 1, 1], 0.01, 25000, 10, 28, 8/3)[5000::5, 0]
    >>> phasekit.nonlinearity_test(x).verdict
    'nonlinear structure detected at the 5 % level'
    """
    function = "nonlinearity_test"
    if not isinstance(statistic, str) or statistic.lower() not in STATISTICS:
        raise _convert._refuse(function, "unknownStatistic",
                               f"statistic must be one of {', '.join(STATISTICS)}; got {statistic!r}.")
    statistic = statistic.lower()
    count = _convert.count(surrogates, "surrogates", function)
    if count < _core.fewest_surrogates_at_five_percent:
        raise _convert._refuse(
            function, "tooFewSurrogates",
            f"surrogates must be at least {_core.fewest_surrogates_at_five_percent} (the fewest "
            f"with which a two-sided test at 5 % can reject); got {count}.")
    if statistic == "correlation_sum_at" and radius is None:
        raise _convert._refuse(function, "noRadius",
                               "the statistic correlation_sum_at needs radius= (in the units of x).")
    data = _convert.vector(x, "x", function)
    if statistic == "prediction_error":
        def measure(s):
            return prediction_error(s, delay, dimension, window)
    elif statistic == "time_reversal_asymmetry":
        def measure(s):
            return time_reversal_asymmetry(s, delay)
    else:
        def measure(s):
            return correlation_sum_at(s, delay, dimension, radius, window)
    value = measure(data)
    S = globals()["surrogates"](data, count, kind, seed, workers=workers)
    threads = worker_count(workers, function)
    if threads > 1:
        with ThreadPoolExecutor(threads) as pool:
            values = np.array(list(pool.map(measure, S)), dtype=np.float64)
    else:
        values = np.array([measure(row) for row in S], dtype=np.float64)
    test = _core.surrogate_rank_test(data, float(value), values)
    return NonlinearityTest(p=test["p"], rejected=bool(test["rejected"]), verdict=test["verdict"],
                            statistic=statistic, data=float(value), surrogates=values,
                            at_most=int(test["at_most"]), at_least=int(test["at_least"]),
                            kind=_kind(kind, function), seed=_seed(seed, function),
                            iterations=S.iterations, caveats=tuple(test["caveats"]))
