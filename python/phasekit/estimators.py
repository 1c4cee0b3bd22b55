"""Estimators: from the curves of the core to the numbers a user reports.

Each estimator takes a series and keyword options and returns a frozen
result object holding the estimate, the curves, the chosen range, whether
the rule's conditions hold (``converged``), remarks (``notes``, with their
codes in ``note_codes``), its ``spread`` and the ``rule`` in words. Where the
rule finds nothing to judge, the estimate is NaN with a note rather than a
number.

The rules run in the numerical core, the same routines as the MATLAB and
Octave estimators, so that the same series gives the same bits on every
host; this module decodes the arguments and presents the result.
"""

import dataclasses
import math
import typing
from dataclasses import dataclass
from numbers import Real
from concurrent.futures import ThreadPoolExecutor, as_completed
from typing import Optional, Tuple

import numpy as np

from . import _calls, _core, _parts
from ._errors import ArgumentError
from ._progress import ProgressBar

__all__ = [
    "estimate_delay", "estimate_window", "estimate_dimension", "correlation_dimension",
    "kolmogorov_entropy", "lyapunov_exponent",
    "Estimate", "DelayEstimate", "WindowEstimate", "DimensionEstimate",
    "CorrelationDimensionEstimate", "EntropyEstimate", "LyapunovEstimate",
    "SurrogateComparison",
]

_INVERSE_E = math.exp(-1)

# The sections the estimators' docstrings share (see _calls._docstring_sections).
_documented = _calls._docstring_sections({
    "series": """\
x : array_like
    The series: a vector of finite real numbers, not constant. Not modified.""",
    "rate": """\
fs : float
    The sampling rate, samples per unit of time: any real number above 0.""",
    "progress": """\
progress : bool, optional
    Show a progress bar (tqdm) once the call has run for a second.
workers : int or None, optional
    Threads to share the work of the counting calls among (default 1:
    this thread only; None: every core this process may use). The calls
    are split into parts whose integer counts add up exactly, so every
    number of workers gives the same bits.""",
    "surrogates": """\
surrogates : int, optional
    Compare the estimate with those of this many IAAFT surrogates of x
    (:func:`phasekit.surrogates`: the same values and, closely, the same
    spectrum; a linear Gaussian process seen through a static monotone
    function), at least 1; the result's ``comparison`` says whether the
    data's number differs from theirs. Default None: no comparison.
seed : int, optional
    Seed of the surrogates, a whole number from 0 to 2^53 (default 0):
    surrogate k of seed s is the same bits whatever the other surrogates,
    the number of workers and the host. Only with `surrogates`.""",
    "support": """\
``converged`` is false too, with a note (its code in ``note_codes``) that
says what to do, wherever the series cannot support the number, whatever
its curves look like: drift (the means of ten segments vary by more than
0.25 of its variance: a random walk, a trend; code ``"nonStationary"``), a
few outliers (beyond 10 robust units, 1.4826 median absolute deviations,
of the median; the note names them; ``"outliers"``), a coarse quantisation
(256 levels or fewer over the range: 8-bit data; ``"quantised"``), samples
that look independent at every lag (white noise; ``"independent"``), a
straight line (``"trivial"``).""",
    "raises": """\
Raises
------
TypeError
    An argument of the wrong type.
ArgumentError
    Identifier ``phasekit:{caller}:REASON``, where REASON is
    notVector, notFinite (the message names the first such sample),
    constant or tooShort (the message says how many samples are
    needed) for a series it refuses, else {reasons}.""",
})


# --- Arguments and results ----------------------------------------------------

def _series(x, caller):
    """The series as a float64 vector, or a refusal (TypeError for data that
    are not numbers, notVector for other shapes); the core checks the rest."""
    if isinstance(x, np.ndarray) and x.dtype == np.float64 and x.ndim == 1 and x.size:
        return np.ascontiguousarray(x)
    try:
        data = np.asarray(x)
    except (TypeError, ValueError) as error:
        raise TypeError(f"{caller}: the series must be an array of numbers ({error}); "
                        "pass numpy.asarray(x, dtype=float) for other data") from None
    if data.dtype.kind not in "biuf":
        raise TypeError(f"{caller}: the series must be an array of real numbers, not of "
                        f"dtype {data.dtype}; pass numpy.asarray(x, dtype=float) for "
                        "other data")
    shape = data.shape
    if data.size == 0 or data.ndim > 2 or (data.ndim == 2 and 1 not in shape):
        size = "x".join(str(n) for n in shape) if shape else "0"
        raise ArgumentError(f"{caller}: the series must be a vector (1-D, or 2-D with one "
                            f"dimension 1), not an array of shape {size}; pass one column, "
                            "e.g. x[:, 0].", f"phasekit:{caller}:notVector")
    return np.ascontiguousarray(data.reshape(-1), dtype=np.float64)


def _number(value, caller, name, what="a real number"):
    """A number option as a float (bool and other types: TypeError)."""
    if isinstance(value, (bool, np.bool_)) or not isinstance(value, Real):
        raise TypeError(f"{caller}: {name} must be {what}, not {type(value).__name__}")
    return float(value)


def _count_or_none(value, caller, name):
    """A count option, None (chosen from the data) left as it is."""
    return None if value is None else _number(value, caller, name, "a whole number")


def _numbers(values, caller, what):
    """An array-like of integers or floats as a flat float64 array, else a
    TypeError saying `what`."""
    try:
        data = np.asarray(values)
    except (TypeError, ValueError):
        data = np.asarray([None])
    if data.dtype.kind not in "iuf":
        raise TypeError(f"{caller}: {what}")
    return np.ascontiguousarray(data.astype(np.float64).ravel())


def _frozen(array, dtype=np.float64):
    """A read-only copy, so that a result cannot be changed behind its rule."""
    array = np.array(array, dtype=dtype)
    array.setflags(write=False)
    return array


def _field(value, kind, annotation):
    """One field of the core's result record as the result class declares it."""
    origin = typing.get_origin(annotation)
    arguments = typing.get_args(annotation)
    if origin is typing.Union and type(None) in arguments:  # Optional[...]
        if kind == "indices" and not value:
            return None
        annotation = next(a for a in arguments if a is not type(None))
        origin = typing.get_origin(annotation)
    if kind == "texts":
        return tuple(value)
    if kind in ("text", "indices"):
        return tuple(value) if kind == "indices" else value
    if annotation is float:
        return float(value[0, 0])
    if annotation is int:
        return int(value[0, 0])
    if annotation is bool:
        return bool(value[0, 0])
    if origin is tuple:
        return tuple(float(v) for v in value.ravel(order="F"))
    if 1 in value.shape:
        value = value.ravel(order="F")
    return _frozen(value, int if kind == "counts" else np.float64)


def _result(cls, record, **given):
    """The result object of class `cls` from the record's fields by name."""
    fields = {name: (kind, value) for name, kind, value in record}
    values = dict(given)
    for field in dataclasses.fields(cls):
        if field.name in values:
            continue
        kind, value = fields[field.name]
        values[field.name] = _field(value, kind, field.type)
    return cls(**values)


@dataclass(frozen=True, eq=False)
class SurrogateComparison:
    """How an estimate compares with those of linear surrogates
    (``surrogates=n``).

    The estimator runs on x and on n IAAFT surrogates of x with the delay,
    Theiler window and (for the exponent) embedding dimension the data's
    estimate used; the data's estimate is ranked among the surrogates'. A
    series on which the rule finds no number (NaN) ranks above every
    number, ties among them, so one statistic judges them all. The
    correlation dimension, the embedding dimension and the entropy are
    tested one-sided (deterministic data give a lower number than linear
    noise: 19 surrogates are the fewest that can show it at 5 %); the
    Lyapunov exponent two-sided (39).

    Attributes
    ----------
    estimates : numpy.ndarray
        The surrogates' estimates, surrogate k at k (NaN where the rule
        gives none).
    seed : int
        The seed of the surrogates.
    p : float
        The rank p-value.
    differs : bool
        True when the data's estimate differs from the surrogates' at the
        5 % level.
    verdict : str
        ``"differs from linear surrogates: ..."`` or ``"does not differ
        from linear surrogates: ..."``, with the ranks and p.
    """
    estimates: np.ndarray
    seed: int
    p: float
    differs: bool
    verdict: str


def _comparison(record):
    """The record's comparison with surrogates, or None when none was asked."""
    fields = {name: value for name, kind, value in record}
    if "differs" not in fields:
        return None
    return SurrogateComparison(estimates=_frozen(fields["surrogate_estimates"].ravel(order="F")),
                               seed=int(fields["surrogate_seed"][0, 0]),
                               p=float(fields["surrogate_p"][0, 0]),
                               differs=bool(fields["differs"][0, 0]),
                               verdict=fields["surrogate_verdict"])


def _surrogate_parts(part, count, progress, *, workers):
    """The estimates of surrogates 0 ... count-1, one surrogate a part on a
    pool of `workers` threads (a Runner: as many as it plans pieces for);
    `progress` hears the fraction of the call done as parts end."""
    threads = workers if isinstance(workers, int) else max(1, getattr(workers, "pieces", 1))
    threads = max(1, min(threads, count))
    results = [None] * count
    with ThreadPoolExecutor(threads) as pool:
        futures = {pool.submit(part, k, k + 1): k for k in range(count)}
        try:
            for done, future in enumerate(as_completed(futures), start=1):
                results[futures[future]] = future.result()
                if progress is not None:
                    progress((1 + done) / (count + 1))
        except BaseException:
            for future in futures:
                future.cancel()
            raise
    return np.concatenate(results)


def _surrogate_options(caller, surrogates, seed):
    """The comparison's options as the core reads them."""
    return {"surrogates": None if surrogates is None else _number(
                surrogates, caller, "surrogates", "a whole number"),
            "seed": None if seed is None else _number(seed, caller, "seed", "a whole number")}


def _estimate(caller, x, positional, options, progress, workers):
    """The core's estimator `caller` on the checked series with the options
    given (by name; None values left out, but for a bound of none)."""
    given = {name: value for name, value in options.items()
             if value is not None or name == "bound"}
    if not isinstance(workers, _parts.Runner):
        workers = _parts.worker_count(workers, caller)
    if not progress:
        return _core.estimate(caller, x, positional, given, None, workers)
    bar = ProgressBar(caller)
    finished = False
    try:
        record = _core.estimate(caller, x, positional, given, bar, workers)
        finished = True
        return record
    finally:
        bar.close(finished)


# --- Results -------------------------------------------------------------------

@dataclass(frozen=True, eq=False)
class Estimate:
    """What every estimator returns: the number and the judgement behind it.

    Attributes
    ----------
    estimate : float
        The estimate; NaN when the rule finds nothing it can judge.
    spread : float
        How far the estimate may be off by the rule's own evidence (NaN
        where a quantity has none, e.g. a delay).
    converged : bool
        True when the rule's conditions for trusting the estimate hold.
    notes : tuple of str
        Remarks on the result: why it is NaN, what to change.
    rule : str
        The rule by which the estimate was read, in words.
    note_codes : tuple of str
        One code for each note, in the same order (e.g. ``"noMinimum"``),
        for programs that act on a note.
    """
    estimate: float
    spread: float
    converged: bool
    notes: Tuple[str, ...]
    rule: str
    note_codes: Tuple[str, ...]


@dataclass(frozen=True, eq=False)
class DelayEstimate(Estimate):
    """What :func:`estimate_delay` found: the delay in samples (a whole
    number) as ``estimate``, and the fields of :class:`Estimate`.

    Attributes
    ----------
    method : str
        ``"information"`` or ``"cc"``.
    lags, information : numpy.ndarray or None
        The curve: lags 0..max_lag and the mutual information in bits
        (None for the C-C method).
    bins : int or None
        Histogram bins of the mutual information.
    floor, floor_spread : float or None
        The level and the spread, in bits, of the information's noise
        floor (None for the C-C method).
    window : WindowEstimate or None
        The C-C analysis behind the delay (method ``"cc"``).
    """
    method: str
    lags: Optional[np.ndarray]
    information: Optional[np.ndarray]
    bins: Optional[int]
    floor: Optional[float]
    floor_spread: Optional[float]
    window: Optional["WindowEstimate"]


@dataclass(frozen=True, eq=False)
class WindowEstimate(Estimate):
    """What :func:`estimate_window` found: the embedding window
    (m - 1) * tau in samples, the delay of the smallest Scor, as
    ``estimate``, and the fields of :class:`Estimate`.

    Attributes
    ----------
    delays : numpy.ndarray
        The delays t = 1..max_delay of the curves.
    Smean, dSmean, Scor : numpy.ndarray
        The curves of :func:`phasekit.window_scan`.
    delay : float
        The C-C delay, the first local minimum of dSmean (NaN when none).
    zero_delay : float
        The first zero crossing of Smean (NaN when none).
    dimension : float
        round(window / delay) + 1.
    length : int
        Samples used from the start of the series.
    """
    delays: np.ndarray
    Smean: np.ndarray
    dSmean: np.ndarray
    Scor: np.ndarray
    delay: float
    zero_delay: float
    dimension: float
    length: int


@dataclass(frozen=True, eq=False)
class DimensionEstimate(Estimate):
    """What :func:`estimate_dimension` found: the embedding dimension (a
    whole number) as ``estimate``, and the fields of :class:`Estimate`.

    Attributes
    ----------
    dimensions : numpy.ndarray
        d = 1..max_dimension.
    E1, E2 : numpy.ndarray
        The curves of :func:`phasekit.false_neighbour_scan`.
    theiler : int
        The Theiler window used, in samples.
    threshold, tolerance : float
        The levels of the rule.
    comparison : SurrogateComparison or None
        With ``surrogates=n``: how the estimate compares with those of n
        linear surrogates; else None.
    """
    dimensions: np.ndarray
    E1: np.ndarray
    E2: np.ndarray
    theiler: int
    threshold: float
    tolerance: float
    comparison: Optional[SurrogateComparison] = None


@dataclass(frozen=True, eq=False)
class CorrelationDimensionEstimate(Estimate):
    """What :func:`correlation_dimension` found: D2, the mean local slope
    of the top dimensions over the scaling range, as ``estimate``, half the
    range of those slopes as ``spread``, and the fields of :class:`Estimate`.

    Attributes
    ----------
    delay, theiler : int
        The embedding delay and the Theiler window, in samples.
    dimensions, radii : numpy.ndarray
        The embedding dimensions and the radii (units of the normalised series).
    C : numpy.ndarray
        The correlation integrals, ``(len(dimensions), len(radii))``.
    slopes : numpy.ndarray
        Local slopes, ``(len(dimensions), len(radii) - 1)``; column q lies
        between radii[q] and radii[q + 1].
    top : numpy.ndarray
        The dimensions that must share the plateau.
    range : tuple of int or None
        ``(first, last)``, the indices into `radii` of the scaling range's
        smallest and largest radius (None when there is none).
    per_dimension : numpy.ndarray
        The mean slope of each top dimension over the range.
    median_distance : float
        The median distance the default radii follow (units of the
        normalised series).
    lattice_radius : float
        Eight quantisation steps of the data in the same units: smaller
        radii are not read (0 for unquantised data).
    references : int
        The reference vectors whose pairs C counts: every delay vector of
        the top dimension when every pair is counted (see
        `reference_points`).
    comparison : SurrogateComparison or None
        With ``surrogates=n``: how the estimate compares with those of n
        linear surrogates; else None.
    """
    delay: int
    theiler: int
    dimensions: np.ndarray
    radii: np.ndarray
    C: np.ndarray
    slopes: np.ndarray
    top: np.ndarray
    range: Optional[Tuple[int, int]]
    per_dimension: np.ndarray
    median_distance: float
    lattice_radius: float
    references: int
    comparison: Optional[SurrogateComparison] = None


@dataclass(frozen=True, eq=False)
class EntropyEstimate(Estimate):
    """What :func:`kolmogorov_entropy` found: K, nats per unit of time, the
    mean of K(m) over the `top` dimensions, as ``estimate``; as ``spread``
    the larger of the standard deviation and the change of K(m) over them;
    and the fields of :class:`Estimate`.

    Attributes
    ----------
    delay, theiler : int
        The thinning step, in samples, and the least index separation of a
        pair, in thinned samples.
    dimensions : numpy.ndarray
        The embedding dimensions.
    per_dimension : numpy.ndarray
        K(m) for every dimension.
    top : numpy.ndarray
        The three dimensions K is read from.
    range : tuple of int
        ``(first, last)``, the indices into `dimensions` of `top`.
    mean_walk : float
        Mean thinned steps of a walk behind K, 1 / (1 - exp(-K * delay / fs)).
    reserve : float
        The end reserve the walks needed, thinned samples (NaN when none sufficed).
    bound : float
        The upper bound K was compared with (NaN when none).
    radius : float
        The radius of the walks, in the units of the series.
    comparison : SurrogateComparison or None
        With ``surrogates=n``: how the estimate compares with those of n
        linear surrogates; else None.
    """
    delay: int
    theiler: int
    dimensions: np.ndarray
    per_dimension: np.ndarray
    top: np.ndarray
    range: Tuple[int, int]
    mean_walk: float
    reserve: float
    bound: float
    radius: float
    comparison: Optional[SurrogateComparison] = None


@dataclass(frozen=True, eq=False)
class LyapunovEstimate(Estimate):
    """What :func:`lyapunov_exponent` found: the largest Lyapunov exponent,
    nats per unit of time, the slope over the linear range, as ``estimate``;
    as ``spread`` the largest minus the least slope of the range's thirds;
    and the fields of :class:`Estimate`.

    Attributes
    ----------
    delay, dimension, theiler, steps : int
        The embedding and the length of the curve.
    time : numpy.ndarray
        k / fs for k = 0..steps.
    divergence : numpy.ndarray
        y(k), the mean log divergence in nats (:func:`phasekit.lyapunov_divergence`).
    count : numpy.ndarray
        Pairs behind each y(k).
    headroom : float
        max y - y(0), nats.
    range : tuple of int or None
        ``(first, last)``, the indices into `time` of the linear range.
    fit : tuple of float
        ``(slope, intercept)`` of the line over the range.
    comparison : SurrogateComparison or None
        With ``surrogates=n``: how the estimate compares with those of n
        linear surrogates; else None.
    """
    delay: int
    dimension: int
    theiler: int
    steps: int
    time: np.ndarray
    divergence: np.ndarray
    count: np.ndarray
    headroom: float
    range: Optional[Tuple[int, int]]
    fit: Tuple[float, float]
    comparison: Optional[SurrogateComparison] = None


# --- The estimators --------------------------------------------------------------

@_documented(reasons="badOption")
def estimate_delay(x, *, method="information", max_lag=None, bins=None, progress=False,
                   workers=1):
    """Embedding delay from the first minimum of the mutual information.

    The lag, in samples, of the first local minimum of the average mutual
    information I(lag) between x[i] and x[i + lag] (Fraser & Swinney 1986),
    computed by :func:`phasekit.lag_information`; with ``method="cc"`` the
    C-C delay of :func:`estimate_window` instead.

    Parameters
    ----------
    {series}
    method : {"information", "cc"}, optional
        ``"information"`` (default): the first minimum of I; ``"cc"``: the
        first local minimum of the mean spread dSmean of
        :func:`phasekit.window_scan` (see :func:`estimate_window`).
    max_lag : int, optional
        Largest lag examined, in samples; default min(100, len(x) // 4). With
        ``method="cc"``, the largest delay scanned.
    bins : int, optional
        Histogram bins of the mutual information, at least 2; the series
        needs ten samples a bin. Default 32; 8 for a series of fewer than
        1000 samples, or one bin for every ten samples below 80 (at least
        20). Below 1000 samples the delay is not converged (a note says so).
    {progress}

    Returns
    -------
    DelayEstimate
        ``.estimate`` the delay (NaN when none can be read), the curve, the
        rule and the verdict.

    {raises}

    Notes
    -----
    The estimate of I for independent samples is not 0: with b occupied
    bins it reads about (b - 1)^2 / (2 N ln 2) bits, with a spread
    s = sqrt(2) (b - 1) / (2 N ln 2) (higher where the marginal is uneven
    and the joint cells sparse, so the level is also measured on
    scrambled pairings of x with itself). The delay is the first lag k
    with I(k) < I(k-1) and I(k) <= I(k+1) that stands clear of that floor:
    the curve rises after it by at least 3 s and I(k) lies at least 3 s
    above the floor's level. Without one:

    - I(1) within the floor: the samples look independent at every lag
      (white noise); delay 1, ``converged`` false, a note.
    - otherwise the first lag at which the autocorrelation is 1/e or
      below (a negative value counts: a map's curve falls straight into
      the floor, and a map gets delay 1), ``converged`` false, a note.
    - when the autocorrelation stays above 1/e up to `max_lag` (a trend, a
      random walk), NaN with a note that the series may be non-stationary.

    A straight line has no delay structure: any minimum of its I is one of
    the histogram's bins, so its delay is not converged (code ``"trivial"``).
    Nor is the delay of a drifting series (the means of ten segments vary
    by more than 0.25 of its variance: a trend), whose I reflects the drift
    as much as the dynamics (code ``"nonStationary"``).

    A few outliers (beyond 10 median absolute deviations of the median,
    scaled by 1.4826) are held at the bulk's extremes before I is read,
    with a note, so that the histogram spans the bulk.

    ``converged`` shows that the delay is a minimum of the mutual
    information above its noise floor, read from a series of at least 1000
    samples. It does not show that the series is deterministic (noise has
    minima too).

    A series shorter than the rule is made for is still estimated, with
    ``converged`` false and a note saying what is short (code
    ``"shortSeries"``); where nothing can be computed the estimate is NaN
    with a note (code ``"tooShort"``), and a series too short for the
    options passed is refused.

    References
    ----------
    A. M. Fraser and H. L. Swinney, "Independent coordinates for strange
    attractors from mutual information", Phys. Rev. A 33, 1134 (1986).

    Examples
    --------
    >>> import phasekit
    >>> T = phasekit.convection_flow([1, 1, 1], 0.01, 50000, 10, 28, 8 / 3)
    >>> found = phasekit.estimate_delay(T[::5, 0])
    >>> found.estimate, found.converged
    (3.0, True)
    """
    caller = "estimate_delay"
    x = _series(x, caller)
    options = {"method": method,
               "max_lag": None if max_lag is None else _number(max_lag, caller, "max_lag",
                                                                "a whole number"),
               "bins": None if bins is None else _number(bins, caller, "bins", "a whole number")}
    record = _estimate(caller, x, None, options, progress, workers)
    found = {name: (kind, value) for name, kind, value in record}
    if found["method"][1] != "cc":
        return _result(DelayEstimate, record, window=None)
    window = _result(WindowEstimate, record,
                     estimate=float(found["window_estimate"][1][0, 0]))
    return _result(DelayEstimate, record, lags=None, information=None, bins=None,
                   floor=None, floor_spread=None, window=window)


@_documented(reasons="badOption")
def estimate_window(x, *, max_delay=None, length=None, progress=False, workers=1):
    """C-C embedding window and delay of a reconstruction.

    The embedding window tau_w = (m - 1) * tau, in samples, of the C-C method
    (Kim, Eykholt & Salas 1999): the delay t of the global minimum of the
    corrected statistic Scor of :func:`phasekit.window_scan`.

    Parameters
    ----------
    {series}
    max_delay : int, optional
        Largest delay t scanned, at least 3; default max(20, min(60, 10 * tau)),
        tau from :func:`estimate_delay` (2 when that gives none).
    length : int, optional
        Samples used from the start of x (the cost of the C-C method grows
        as their square), at least 4 * max_delay; default min(len(x), 5000).
    {progress}

    Returns
    -------
    WindowEstimate
        ``.estimate`` the window; the curves, the C-C delay, the dimension
        and the verdict.

    {raises}

    Notes
    -----
    The window is the t of the smallest Scor(t); the delay is the first
    local minimum of dSmean (the first t with dSmean(t) < dSmean(t-1) and
    dSmean(t) <= dSmean(t+1)); the dimension is round(window / delay) + 1.
    A minimum at t = max_delay may lie beyond the scan: ``converged`` is
    then false with a note, as it is when dSmean has no local minimum
    (``delay`` NaN).

    The C-C statistics are read only where the mutual information of
    :func:`estimate_delay` shows a delay structure: where its samples look
    independent (white noise; code ``"independent"``), where its information
    has no minimum above the noise floor (a map, a linear process such as
    AR(1); ``"noMinimum"``), where it drifts (``"nonStationary"``) and on a
    straight line (``"trivial"``), the window is given with ``converged``
    false and a note: a smallest Scor there is no window. For a map take
    delay 1 and the dimension of :func:`estimate_dimension`.

    ``converged`` shows that the smallest Scor lies inside the scan, dSmean
    has a minimum and the mutual information has one too. It does not show
    that the series is deterministic.

    References
    ----------
    H. S. Kim, R. Eykholt and J. D. Salas, "Nonlinear dynamics, delay times,
    and embedding windows", Physica D 127, 48 (1999).

    Examples
    --------
    >>> import phasekit
    >>> T = phasekit.convection_flow([1, 1, 1], 0.01, 20000, 10, 28, 8 / 3)
    >>> found = phasekit.estimate_window(T[::5, 0])
    >>> found.estimate, found.delay, found.length
    (18.0, 3.0, 4000)
    """
    caller = "estimate_window"
    x = _series(x, caller)
    options = {"max_delay": None if max_delay is None else _number(max_delay, caller, "max_delay",
                                                                    "a whole number"),
               "length": None if length is None else _number(length, caller, "length",
                                                              "a whole number")}
    return _result(WindowEstimate, _estimate(caller, x, None, options, progress, workers))


@_documented(reasons="badDelay or badOption")
def estimate_dimension(x, tau, *, max_dimension=10, theiler=None, threshold=0.8,
                       tolerance=0.2, surrogates=None, seed=None, progress=False, workers=1):
    """Embedding dimension where the averaged false neighbours level off.

    The smallest embedding dimension that unfolds the attractor of the
    series with delay `tau`, read from the ratio E1(d) = E(d+1)/E(d) of
    :func:`phasekit.false_neighbour_scan` (Cao 1997): E1 rises towards 1
    while the reconstruction still folds and levels off once it is
    unfolded. E2(d), the same ratio of the distance in the new coordinate
    alone, stays near 1 for every d only for random data.

    Parameters
    ----------
    {series}
    tau : int
        The embedding delay, in samples, at least 1 (e.g.
        ``estimate_delay(x).estimate``).
    max_dimension : int, optional
        Largest d examined, at least 2; default 10.
    theiler : int, optional
        Theiler window, in samples, at least 1: neighbours closer in time are
        not taken; default the autocorrelation time (the first lag at which
        the autocorrelation falls below 1/e).
    threshold : float, optional
        E1 level that counts as levelled off; default 0.8.
    tolerance : float, optional
        How far E1 may move after levelling off; default 0.2.
    {surrogates}
    {progress}

    Returns
    -------
    DimensionEstimate
        ``.estimate`` the dimension (NaN when it cannot judge), the curves
        and the verdict.

    {raises}

    Notes
    -----
    The dimension is the smallest d with E1(d) >= threshold and
    |E1(d') - E1(d)| <= tolerance for every d' > d. A straight line (its
    E2 is 1 at every d, as for noise) is trivial: 1, with a note. Random
    data are recognised next: when every E2(d) lies within 0.1 of 1, it is NaN
    with the note "looks random". When E1 never levels off, it is NaN with
    a note (raise max_dimension, or the series is noise).

    ``converged`` shows that E1 levels off below the largest dimension
    examined. It does not show that the series is deterministic: linear
    stochastic series (surrogates, coloured noise) level off too; only
    white noise is recognised, by E2.

    Long series: the neighbour searches of noise in ten dimensions visit
    nearly every pair, so a series longer than 200000 samples is cut to
    its first 200000 for E1 and E2 (note code ``"cutSeries"``), which hold
    neighbours enough for the averages.

    A series shorter than the rule is made for is still estimated, with
    ``converged`` false and a note saying what is short (code
    ``"shortSeries"``); where nothing can be computed the estimate is NaN
    with a note (code ``"tooShort"``), and a series too short for the
    options passed is refused.

    {support}

    References
    ----------
    L. Cao, "Practical method for determining the minimum embedding
    dimension of a scalar time series", Physica D 110, 43 (1997).

    Examples
    --------
    >>> import phasekit
    >>> T = phasekit.convection_flow([1, 1, 1], 0.01, 50000, 10, 28, 8 / 3)
    >>> found = phasekit.estimate_dimension(T[::5, 0], 3)
    >>> found.estimate, found.converged
    (3.0, True)
    """
    caller = "estimate_dimension"
    x = _series(x, caller)
    if isinstance(tau, (bool, np.bool_)) or not isinstance(tau, Real):
        tau = math.nan  # refused as no whole number of samples
    options = {"max_dimension": _number(max_dimension, caller, "max_dimension", "a whole number"),
               "theiler": None if theiler is None else _number(theiler, caller, "theiler",
                                                                "a whole number"),
               "threshold": _number(threshold, caller, "threshold"),
               "tolerance": _number(tolerance, caller, "tolerance"),
               **_surrogate_options(caller, surrogates, seed)}
    record = _estimate(caller, x, float(tau), options, progress, workers)
    return _result(DimensionEstimate, record, comparison=_comparison(record))


@_documented(reasons="badOption")
def correlation_dimension(x, *, delay=None, dimensions=None, radii=None, theiler=None, top=3,
                          min_pairs=1000, min_octaves=2, tolerance=0.1, deviation=0.3,
                          reference_points=50000, surrogates=None, seed=None, progress=False,
                          workers=1):
    """Correlation dimension from a plateau of the local slopes.

    Removes the mean of the series, embeds it with delay tau in the
    dimensions m = 1..10, counts the correlation integrals C(m, r) with
    :func:`phasekit.pair_count_grid` (Grassberger & Procaccia 1983) and
    reads the dimension from the local slopes
    s(m, r) = d log C(m, r) / d log r (differences between neighbouring
    radii) over a scaling range where the slopes of the highest dimensions
    agree and are flat. Where there is no such plateau (the slopes keep
    growing with m, as for noise) the estimate is NaN with a note.

    Parameters
    ----------
    {series}
    delay : int, optional
        Embedding delay, in samples; default ``estimate_delay(x).estimate``.
    dimensions : array_like of int, optional
        Embedding dimensions, ascending; default 1..10.
    radii : array_like of float, optional
        At least 3 radii in units of the normalised series (whose values
        span at most 1), ascending and equally spaced in log r; default 41
        radii a quarter octave apart, from 2 ** -10 times to 1 times the
        median distance (max norm) between delay vectors of the highest
        dimension half the record apart (``median_distance``), so that
        outliers, which stretch the range, do not squash the attractor
        into the smallest radii.
    theiler : int, optional
        Theiler window, in samples; default the larger of the
        autocorrelation time and the span (m - 1) * tau of the longest delay
        vector.
    top : int, optional
        How many of the highest dimensions must share the plateau; default 3.
    min_pairs : float, optional
        Pairs within the smallest radius of the range, in each of those
        dimensions; default 1000.
    min_octaves : float, optional
        Least width of the range, in factors of 2 of r; default 2.
    tolerance : float, optional
        Largest difference between the mean slopes of the top dimensions
        over the range; default 0.1.
    deviation : float, optional
        Largest distance of one local slope from their common mean; default 0.3.
    reference_points : int or math.inf, optional
        R: every pair is counted while the top dimension has at most 2 R
        delay vectors; a longer series counts the pairs of R reference
        vectors only (see Notes); ``math.inf`` counts every pair; default
        50000.
    {surrogates}
    {progress}

    Returns
    -------
    CorrelationDimensionEstimate
        ``.estimate`` D2 (NaN when there is no plateau), C(m, r), the local
        slopes, the scaling range, ``.spread`` and the verdict.

    {raises}

    Notes
    -----
    Among the runs of consecutive radii at least `min_octaves` wide in which
    every top dimension has `min_pairs` pairs at the smallest radius and
    finite slopes, C at most 0.5 (beyond that C is saturated, every slope
    near 0) and the radius at least 8 steps of quantised data
    (``lattice_radius``), a run is a plateau when the mean slopes of the top
    dimensions differ by at most `tolerance` (the slope no longer grows
    with m) and every one of their local slopes lies within `deviation` of
    the common mean (the slope is flat in r). The widest plateau is the
    scaling range (among equally wide ones, the one whose slopes vary
    least); D2 is the mean of the top dimensions' local slopes over it and
    ``spread`` half the range they span.

    Long series: counting every pair grows with the square of the length
    (a series of 10 ** 5 samples takes about 1.5 s on 15 cores, one of
    10 ** 6 would take minutes). Where the top dimension has more than
    2 R delay vectors (R = `reference_points`, default 50000: series longer
    than about 10 ** 5 samples), C(m, r) counts only the pairs (a, b),
    b - a at least the Theiler window, whose earlier vector a is one of R
    reference vectors: ceil(R / 1000) runs of consecutive vectors, spread
    evenly over the record. Each pair is then taken or left by its earlier
    vector alone, so every pair has the same chance, whatever its lag; at
    10 ** 6 samples that is about one pair in 20, and D2 on Lorenz x agrees
    with the count of every pair within 0.02. ``references`` holds the
    number of reference vectors and a note (code ``"referencePoints"``)
    says how many pairs were counted; shorter series keep every pair,
    with the same bits as before.

    ``converged`` shows that the top dimensions share a plateau of flat
    local slopes. A converged D2 is not a test of determinism or of a low
    dimension: coloured noise, drifting series, outliers and coarse
    quantisation can make plateaus; compare with surrogate data. A plateau
    below a slope of 0.25 is not converged either (code ``"fewStates"``):
    the delay vectors keep to a few repeated states (a periodic orbit
    sampled a whole number of times per period, a fixed point), so C steps
    only at their spacing.

    A series shorter than the rule is made for is still estimated, with
    ``converged`` false and a note saying what is short (code
    ``"shortSeries"``); where nothing can be computed the estimate is NaN
    with a note (code ``"tooShort"``), and a series too short for the
    options passed is refused.

    {support}

    References
    ----------
    P. Grassberger and I. Procaccia, "Characterization of strange
    attractors", Phys. Rev. Lett. 50, 346 (1983).

    Examples
    --------
    >>> import phasekit
    >>> T = phasekit.convection_flow([1, 1, 1], 0.01, 60000, 10, 28, 8 / 3)
    >>> found = phasekit.correlation_dimension(T[10000::5, 0])
    >>> round(found.estimate, 2), found.converged, found.top.tolist()
    (2.07, True, [8, 9, 10])
    """
    caller = "correlation_dimension"
    x = _series(x, caller)
    options = {"delay": _count_or_none(delay, caller, "delay"),
               "dimensions": None if dimensions is None else _numbers(
                   dimensions, caller, "dimensions must be whole numbers, e.g. range(1, 11)"),
               "radii": None if radii is None else _numbers(
                   radii, caller, "radii must be an array of numbers"),
               "theiler": None if theiler is None else _number(theiler, caller, "theiler",
                                                                "a whole number"),
               "top": _number(top, caller, "top", "a whole number"),
               "min_pairs": _number(min_pairs, caller, "min_pairs"),
               "min_octaves": _number(min_octaves, caller, "min_octaves"),
               "tolerance": _number(tolerance, caller, "tolerance"),
               "deviation": _number(deviation, caller, "deviation"),
               "reference_points": _number(reference_points, caller, "reference_points",
                                           "a whole number or math.inf"),
               **_surrogate_options(caller, surrogates, seed)}
    record = _estimate(caller, x, None, options, progress, workers)
    return _result(CorrelationDimensionEstimate, record, comparison=_comparison(record))


@_documented(reasons="badRate or badOption")
def kolmogorov_entropy(x, fs, *, delay=None, dimensions=None, theiler=None, bound=math.nan,
                       tolerance=0.1, radius=None, surrogates=None, seed=None, progress=False,
                       workers=1):
    """Kolmogorov entropy per dimension, with its convergence in m.

    Estimates the Kolmogorov entropy of the series, in nats per unit of
    time, by the maximum-likelihood method of
    :func:`phasekit.divergence_entropy` (Schouten, Takens & van den Bleek
    1994) over the embedding dimensions m = 1..20, and reports the mean over
    the three highest dimensions. The end reserve is chosen here: it starts
    at 32 thinned samples and is doubled until every walk ends inside the
    data, at most up to half the thinned series, so the search always ends.

    Parameters
    ----------
    {series}
    {rate}
    delay : int, optional
        Thinning step, in samples; default twice ``estimate_delay(x).estimate``,
        so that the default dimensions span several mean orbits.
    dimensions : array_like of int, optional
        At least 3 embedding dimensions, ascending; default 1..20.
    theiler : int, optional
        Least index separation of a pair, in thinned samples; default
        ceil(autocorrelation time / delay).
    bound : float or None, optional
        An upper bound on K to compare with (the sum of the positive
        Lyapunov exponents bounds K); None for none. Default (NaN) the
        largest exponent at the entropy's delay,
        ``lyapunov_exponent(x, fs, delay=found.delay).estimate``, used only
        where it is that sum (embedding dimension 3 or less: one positive
        exponent) and with its own error (its spread, at least a tenth of
        it) added to K's.
    tolerance : float, optional
        Largest change of K over the three highest dimensions, relative to
        K, for K to count as converged in m; default 0.1.
    radius : float, optional
        The radius within which a pair is close and beyond which it has
        parted, in the units of the series, above 0; default the mean
        absolute deviation of the thinned series.
    {surrogates}
    {progress}

    Returns
    -------
    EntropyEstimate
        ``.estimate`` K (NaN when it cannot judge), K per dimension, the
        reserve, ``.spread``, the bound and the verdict.

    {raises}

    Notes
    -----
    K is the mean of K(m) over the three highest dimensions below the first
    whose K(m) is not finite (where too few close pairs are left), and
    ``spread`` the larger of their standard deviation and the change of K(m)
    over them. K has converged in m when that change is at most `tolerance`
    times K. A note is added when K exceeds the bound by more than its
    spread (the entropy is then overestimated: too few dimensions, or
    noise). K is NaN with a note when no reserve up to the limit lets every
    walk end, and when close pairs part after fewer than two thinned steps
    on average (``mean_walk`` = 1 / (1 - exp(-K * delay / fs))): then they
    part as fast as the radius resolves, as in noise.

    ``converged`` shows that K(m) changes by at most `tolerance` times K
    over the three highest dimensions, on a series long enough for the
    rule, and does not exceed its bound. A converged K is not a test of
    determinism: linear stochastic series give converging K(m) too.

    Long series: the walks of every close pair grow with the square of the
    thinned length, so a thinned series longer than 200000 samples is cut
    to its first 200000 (note code ``"cutSeries"``). A series of 10 ** 6
    samples at the default step of twice a delay of 3 is not cut; white
    noise (delay 1, step 2) is.

    A series shorter than the rule is made for is still estimated, with
    ``converged`` false and a note saying what is short (code
    ``"shortSeries"``); where nothing can be computed the estimate is NaN
    with a note (code ``"tooShort"``), and a series too short for the
    options passed is refused.

    {support}

    References
    ----------
    J. C. Schouten, F. Takens and C. M. van den Bleek, "Maximum-likelihood
    estimation of the entropy of an attractor", Phys. Rev. E 49, 126 (1994).

    Examples
    --------
    >>> import phasekit
    >>> T = phasekit.convection_flow([1, 1, 1], 0.01, 60000, 10, 28, 8 / 3)
    >>> found = phasekit.kolmogorov_entropy(T[10000::5, 0], 20, bound=0.906)
    >>> round(found.estimate, 2), found.top.tolist(), found.reserve
    (0.88, [18, 19, 20], 32.0)
    """
    caller = "kolmogorov_entropy"
    fs = _number(fs, caller, "the sampling rate fs")
    x = _series(x, caller)
    if bound is not None:
        if isinstance(bound, (bool, np.bool_)) or not isinstance(bound, Real):
            raise TypeError(f"{caller}: bound is one number (e.g. the largest Lyapunov "
                            "exponent), or None for none")
        bound = float(bound)
    options = {"delay": _count_or_none(delay, caller, "delay"),
               "dimensions": None if dimensions is None else _numbers(
                   dimensions, caller, "dimensions must be whole numbers, e.g. range(1, 21)"),
               "theiler": None if theiler is None else _number(theiler, caller, "theiler",
                                                                "a whole number"),
               "bound": bound,
               "tolerance": _number(tolerance, caller, "tolerance"),
               "radius": None if radius is None else _number(radius, caller, "radius"),
               **_surrogate_options(caller, surrogates, seed)}
    record = _estimate(caller, x, fs, options, progress, workers)
    return _result(EntropyEstimate, record, comparison=_comparison(record))


@_documented(reasons="badRate or badOption")
def lyapunov_exponent(x, fs, *, delay=None, dimension=None, theiler=None, steps=None,
                      tolerance=0.1, min_rise=1.5, min_headroom=None, surrogates=None, seed=None,
                      progress=False, workers=1):
    """Largest Lyapunov exponent from the mean log divergence.

    Follows every delay vector of the series and its nearest neighbour
    forward and takes the mean log of their distance, y(k), k steps later
    (:func:`phasekit.lyapunov_divergence`; Rosenstein, Collins & De Luca
    1993). While the separation grows exponentially y rises linearly in
    time; the exponent, in nats per unit of time, is the slope of y against
    k / fs over the linear range this function finds.

    Parameters
    ----------
    {series}
    {rate}
    delay : int, optional
        Embedding delay, in samples; default ``estimate_delay(x).estimate``.
    dimension : int, optional
        Embedding dimension; default ``estimate_dimension(x, tau).estimate``
        (5 when that cannot judge, with a note).
    theiler : int, optional
        Theiler window, in samples; default the larger of the
        autocorrelation time and (m - 1) * tau.
    steps : int, optional
        Largest number of steps k followed, at least 10; default
        min(60 * tau, len(x) // 4).
    tolerance : float, optional
        How far the slopes of the three thirds of the range may differ,
        relative to the slope over the whole range; default 0.1.
    min_rise : float, optional
        Least rise of y over the range, in nats; default 1.5 (a factor 4.5 in
        distance: over less, exponential growth cannot be told from the
        approach to saturation, as on short series whose neighbours start
        far apart).
    min_headroom : float, optional
        How many times closer than where their divergence saturates the
        neighbours must start, above 1; default 20. Up to a fifth less
        still gives an exponent, not converged, with a note and a wider
        spread; less than that gives NaN.
    {surrogates}
    {progress}

    Returns
    -------
    LyapunovEstimate
        ``.estimate`` the exponent (NaN when no range is linear), the curve,
        the range, the fitted line, ``.spread`` and the verdict.

    {raises}

    Notes
    -----
    Every range k = a..b of at least max(6, steps // 10) points is fitted by
    least squares, as are its three thirds. The range is linear when its
    slope is positive, y rises by at least `min_rise` over it and the
    slopes of its thirds differ by at most `tolerance` times its slope
    (thirds, not halves, leave out the bend towards saturation; six points,
    as a map's divergence saturates within a dozen steps). No
    range is sought when the neighbours start less than 0.8 times
    `min_headroom` closer than where their divergence saturates
    (``headroom`` = max y - y(0)): the series is then too short or too
    noisy; below `min_headroom` itself the exponent is not converged and
    its spread wider. The widest linear range is taken (among equally wide
    ones, the one whose thirds agree best); the exponent is its slope and
    ``spread`` the largest minus the least slope of its thirds.

    ``converged`` shows that the mean log divergence rises along a
    straight line over a wide enough range, from neighbours at least
    `min_headroom` times closer than where they saturate. A positive,
    converged exponent is not proof of chaos: drifting and coloured
    stochastic series also separate their neighbours.

    A series shorter than the rule is made for is still estimated, with
    ``converged`` false and a note saying what is short (code
    ``"shortSeries"``); where nothing can be computed the estimate is NaN
    with a note (code ``"tooShort"``), and a series too short for the
    options passed is refused.

    {support}

    References
    ----------
    M. T. Rosenstein, J. J. Collins and C. J. De Luca, "A practical method
    for calculating largest Lyapunov exponents from small data sets",
    Physica D 65, 117 (1993).

    Examples
    --------
    >>> import phasekit
    >>> T = phasekit.convection_flow([1, 1, 1], 0.01, 60000, 10, 28, 8 / 3)
    >>> found = phasekit.lyapunov_exponent(T[10000::5, 0], 20)
    >>> round(found.estimate, 1), found.converged
    (0.9, True)
    """
    caller = "lyapunov_exponent"
    fs = _number(fs, caller, "the sampling rate fs")
    x = _series(x, caller)
    options = {"delay": _count_or_none(delay, caller, "delay"),
               "dimension": None if dimension is None else _number(dimension, caller, "dimension",
                                                                    "a whole number"),
               "theiler": None if theiler is None else _number(theiler, caller, "theiler",
                                                                "a whole number"),
               "steps": _count_or_none(steps, caller, "steps"),
               "tolerance": _number(tolerance, caller, "tolerance"),
               "min_rise": _number(min_rise, caller, "min_rise"),
               "min_headroom": None if min_headroom is None else _number(
                   min_headroom, caller, "min_headroom"),
               **_surrogate_options(caller, surrogates, seed)}
    record = _estimate(caller, x, fs, options, progress, workers)
    return _result(LyapunovEstimate, record, comparison=_comparison(record))
