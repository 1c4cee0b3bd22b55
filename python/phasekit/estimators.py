"""Estimators: from the curves of the core to the numbers a user reports.

Each estimator takes a series and keyword options, runs the core calls
behind it, applies a documented rule to their curves and returns a frozen
result object holding the estimate, the curves, the chosen range, whether
the estimate can be trusted (``converged``), remarks (``notes``), its
``spread`` and the ``rule`` in words. Where the rule finds nothing to judge,
the estimate is NaN with a note rather than a number.

The rules, defaults and thresholds are those of the MATLAB and Octave
estimators of the toolbox, step for step: the glue arithmetic keeps their
order of operations (sums from the first element to the last, the C
library's log and exp), so that the same series gives the same bits.
"""

import math
import sys
from dataclasses import dataclass
from numbers import Integral, Real
from typing import Optional, Tuple

import numpy as np

from . import _calls
from ._errors import ArgumentError, ReserveTooSmallError

__all__ = [
    "estimate_delay", "estimate_window", "estimate_dimension", "correlation_dimension",
    "kolmogorov_entropy", "lyapunov_exponent",
    "Estimate", "DelayEstimate", "WindowEstimate", "DimensionEstimate",
    "CorrelationDimensionEstimate", "EntropyEstimate", "LyapunovEstimate",
]

_INVERSE_E = math.exp(-1)

# The sections the estimators' docstrings share (see _calls._docstring_sections).
_documented = _calls._docstring_sections({
    "series": """\
x : array_like
    The series: a vector of finite real numbers, not constant. Not modified.""",
    "rate": """\
fs : float
    The sampling rate, samples per unit of time, above 0.""",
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


# --- Arithmetic in the order of the toolbox's other hosts -------------------

def _sum(values):
    """Sum from the first element to the last, starting at 0 (numpy's own sum
    adds pairwise, which rounds differently)."""
    values = np.asarray(values, dtype=np.float64).ravel()
    if values.size == 0:
        return 0.0
    return float(np.cumsum(values)[-1]) + 0.0


def _mean(values):
    values = np.asarray(values, dtype=np.float64).ravel()
    return _sum(values) / values.size


def _row_means(matrix):
    return np.cumsum(matrix, axis=1)[:, -1] / matrix.shape[1]


def _std(values):
    """Sample standard deviation: the squares of the deviations from the mean,
    summed in order, over n - 1."""
    values = np.asarray(values, dtype=np.float64).ravel()
    if values.size == 1:
        return 0.0 if math.isfinite(values[0]) else math.nan
    centred = values - _mean(values)
    return math.sqrt(_sum(centred * centred) / (values.size - 1))


def _log(values):
    """The C library's log of each element (numpy's may differ in the last bit)."""
    def one(v):
        if v > 0:
            return math.log(v)
        return -math.inf if v == 0 else math.nan
    values = np.asarray(values, dtype=np.float64)
    return np.array([one(v) for v in values.ravel().tolist()]).reshape(values.shape)


def _round(value):
    """Round half away from zero."""
    whole = math.floor(value)
    if value - whole >= 0.5:
        whole += 1
    return whole


def _first_minimum(y):
    """Index of the first k with y[k] < y[k-1] and y[k] <= y[k+1]; None when none."""
    y = np.asarray(y)
    k = np.flatnonzero((y[1:-1] < y[:-2]) & (y[1:-1] <= y[2:]))
    return int(k[0]) + 1 if k.size else None


def _first_index_of_min(y):
    """The first index of the smallest value, NaN ignored (0 when all are NaN)."""
    y = np.asarray(y)
    if np.all(np.isnan(y)):
        return 0
    return int(np.nanargmin(y))


def _nanmax(y):
    y = np.asarray(y)
    return math.nan if np.all(np.isnan(y)) else float(np.nanmax(y))


def _values_text(values):
    """Whole numbers as a bracketed list ('[8 9 10]'), one alone as itself."""
    values = [int(v) for v in values]
    if len(values) == 1:
        return str(values[0])
    return "[" + " ".join(str(v) for v in values) + "]"


def _frozen(array, dtype=np.float64):
    """A read-only copy, so that a result cannot be changed behind its rule."""
    array = np.array(array, dtype=dtype)
    array.setflags(write=False)
    return array


# --- Arguments -----------------------------------------------------------------

def _refuse(caller, reason, message):
    return ArgumentError(f"{caller}: {message}", f"phasekit:{caller}:{reason}")


def _series(x, caller, needed, why):
    """The series as a float64 vector, or a refusal (notVector, notFinite,
    constant, tooShort; TypeError for data that are not numbers)."""
    if isinstance(x, np.ndarray) and x.dtype == np.float64 and x.ndim == 1 and x.size:
        data = x
    else:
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
            raise _refuse(caller, "notVector",
                          f"the series must be a vector (1-D, or 2-D with one dimension 1), "
                          f"not an array of shape {size}; pass one column, e.g. x[:, 0].")
        data = np.ascontiguousarray(data.reshape(-1), dtype=np.float64)
    bad = np.flatnonzero(~np.isfinite(data))
    if bad.size:
        first = int(bad[0])
        raise _refuse(caller, "notFinite",
                      f"sample x[{first}] of the series is {data[first]:g}; every sample must be "
                      "finite: remove or fill the gaps first.")
    if data.size > 1 and np.all(data == data[0]):
        raise _refuse(caller, "constant",
                      f"every sample of the series is {data[0]:g}; a constant series has no "
                      "dynamics to measure.")
    if data.size < needed:
        raise _refuse(caller, "tooShort",
                      f"the series has {data.size} samples; at least {needed} are needed ({why}).")
    return data


def _count(value, caller, name, least):
    """A whole number of at least `least` (an int, a numpy integer or an integral
    float), as an int."""
    if isinstance(value, (bool, np.bool_)) or not isinstance(value, Real):
        raise TypeError(f"{caller}: {name} must be a whole number, not {type(value).__name__}")
    number = float(value)
    if not (math.isfinite(number) and number == math.floor(number) and number >= least):
        raise _refuse(caller, "badOption", f"{name} must be a whole number of at least {least}.")
    return int(value) if isinstance(value, Integral) else int(number)


def _real(value, caller, name):
    """A real option that is a number (NaN refused: every comparison with it fails)."""
    if isinstance(value, (bool, np.bool_)) or not isinstance(value, Real):
        raise TypeError(f"{caller}: {name} must be a real number, not {type(value).__name__}")
    number = float(value)
    if math.isnan(number):
        raise _refuse(caller, "badOption", f"{name} must be a number, not NaN.")
    return number


def _rate(fs, caller):
    if isinstance(fs, (bool, np.bool_)) or not isinstance(fs, Real):
        raise TypeError(f"{caller}: the sampling rate fs must be a real number, "
                        f"not {type(fs).__name__}")
    fs = float(fs)
    if not (math.isfinite(fs) and fs > 0):
        raise _refuse(caller, "badRate",
                      "the sampling rate fs must be one finite number above 0 (samples per unit "
                      "of time), e.g. 100.")
    return fs


def _numbers(values, caller, what):
    """An array-like of integers or floats as a flat float64 array, else a
    TypeError saying `what`."""
    try:
        data = np.asarray(values)
    except (TypeError, ValueError):
        data = np.asarray([None])
    if data.dtype.kind not in "iuf":
        raise TypeError(f"{caller}: {what}")
    return data.astype(np.float64).ravel()


def _dimensions(dims, caller, least, example):
    """At least `least` whole numbers of at least 1, ascending, as float64."""
    if dims is None:
        return None
    data = _numbers(dims, caller, f"dimensions must be whole numbers, e.g. {example}")
    if (data.size < least or not np.all(np.isfinite(data)) or np.any(data < 1)
            or np.any(data != np.floor(data)) or np.any(np.diff(data) <= 0)):
        raise _refuse(caller, "badOption",
                      f"dimensions must be at least {least} whole numbers of at least 1, "
                      f"ascending, e.g. {example}.")
    return data


def _call_of(name):
    """The package's call `name`, None when this build lacks it."""
    return getattr(_calls, name, None) or getattr(sys.modules[__package__], name, None)


def _neighbour_call(name, caller):
    """The core's nearest-neighbour call `name`, or a refusal when this build
    of the package lacks it."""
    call = _call_of(name)
    if call is None:
        raise ArgumentError(f"{caller} needs phasekit.{name}, which this build of the "
                            "package lacks; build the package from a tree that has it.",
                            f"phasekit:{caller}:missingPlugin")
    return call


def _autocorrelation_time(x):
    """The first lag, in samples, at which the autocorrelation of x falls below
    1/e (at least 1; the last lag examined, n // 4, when it never does)."""
    x = x - _mean(x)
    n = x.size
    total = _sum(x * x)
    if total == 0:
        return 1
    for lag in range(1, n // 4 + 1):
        if _sum(x[:n - lag] * x[lag:]) / total < _INVERSE_E:
            return lag
    return max(1, n // 4)


def _series_and_delay(x, caller, delay, notes):
    """The checked series and its delay: `delay` when given, else
    estimate_delay's (1, with a note, when the mutual information gives none)."""
    if delay is None:
        x = _series(x, caller, 320, "the delay is chosen from the mutual information of 32 bins")
        found = estimate_delay(x)
        if math.isnan(found.estimate):
            notes.append(f"no delay from the mutual information ({found.notes[0]}); "
                         "delay 1 used")
            return x, 1
        return x, int(found.estimate)
    tau = _count(delay, caller, "delay", 1)
    return _series(x, caller, 1, ""), tau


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
    """
    estimate: float
    spread: float
    converged: bool
    notes: Tuple[str, ...]
    rule: str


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
    window : WindowEstimate or None
        The C-C analysis behind the delay (method ``"cc"``).
    """
    method: str
    lags: Optional[np.ndarray]
    information: Optional[np.ndarray]
    bins: Optional[int]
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
    """
    dimensions: np.ndarray
    E1: np.ndarray
    E2: np.ndarray
    theiler: int
    threshold: float
    tolerance: float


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


@dataclass(frozen=True, eq=False)
class LyapunovEstimate(Estimate):
    """What :func:`lyapunov_exponent` found: the largest Lyapunov exponent,
    nats per unit of time, the slope over the linear range, as ``estimate``;
    as ``spread`` the difference of the slopes of the range's two halves;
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


# --- The estimators --------------------------------------------------------------

@_documented(reasons="badOption")
def estimate_delay(x, *, method="information", max_lag=None, bins=32):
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
        Histogram bins of the mutual information, at least 2; default 32.
        The series needs ten samples a bin (320 by default).

    Returns
    -------
    DelayEstimate
        ``.estimate`` the delay (NaN when none can be read), the curve, the
        rule and the verdict.

    {raises}

    Notes
    -----
    The delay is the first lag k with I(k) < I(k-1) and I(k) <= I(k+1).
    When I has no minimum up to `max_lag`, it is the first lag at which I
    falls below I(0)/e, with ``converged`` false and a note; when I does
    not fall that far either, the delay is NaN.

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
    if method not in ("information", "cc"):
        raise _refuse(caller, "badOption", "method is 'information' or 'cc'.")
    if method == "cc":
        try:
            window = estimate_window(x, max_delay=max_lag)
        except ArgumentError as error:
            raise ArgumentError(str(error).replace("estimate_window", caller).replace(
                "max_delay", "max_lag"), error.identifier.replace("estimate_window", caller)) \
                from None
        return DelayEstimate(estimate=window.delay, spread=math.nan, converged=window.converged,
                             notes=window.notes, rule=window.rule, method="cc", lags=None,
                             information=None, bins=None, window=window)
    bins = _count(bins, caller, "bins", 2)
    if max_lag is None:
        x = _series(x, caller, 10 * bins, f"ten for each of the {bins} bins")
        largest = min(100, x.size // 4)
    else:
        largest = _count(max_lag, caller, "max_lag", 2)
        x = _series(x, caller, max(10 * bins, 4 * largest),
                    f"ten for each of the {bins} bins and four for every lag up to "
                    f"max_lag = {largest}")
    lags = np.arange(largest + 1)
    information = _calls.lag_information(x, largest, bins)
    notes = []

    def result(tau, converged, rule):
        return DelayEstimate(estimate=float(tau), spread=math.nan, converged=converged,
                             notes=tuple(notes), rule=rule, method="information",
                             lags=_frozen(lags, int), information=_frozen(information),
                             bins=bins, window=None)

    k = _first_minimum(information)
    if k is not None:
        return result(lags[k], True, "first local minimum of the mutual information")
    below = np.flatnonzero(information < information[0] / math.exp(1))
    if not below.size:
        notes.append(f"the mutual information has no minimum up to lag {largest} and stays "
                     "above I(0)/e: raise max_lag or pass the delay yourself")
        return result(math.nan, False,
                      "none: the mutual information has no minimum and does not fall below I(0)/e")
    notes.append(f"the mutual information has no minimum up to lag {largest}; the delay is "
                 "where it falls below I(0)/e")
    return result(lags[below[0]], False,
                  "first lag at which the mutual information falls below I(0)/e")


@_documented(reasons="badOption")
def estimate_window(x, *, max_delay=None, length=None):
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
    if max_delay is None:
        x = _series(x, caller, 320, "the mutual information of 32 bins chooses the range of "
                    "the scan")
        tau = estimate_delay(x).estimate
        if math.isnan(tau):
            tau = 2
        largest = int(max(20, min(60, 10 * tau)))
    else:
        largest = _count(max_delay, caller, "max_delay", 3)
        x = _series(x, caller, 4 * largest,
                    f"four samples for every delay up to max_delay = {largest}")
    if length is None:
        used = min(x.size, 5000)
    else:
        used = min(x.size, _count(length, caller, "length", 4 * largest))
    if used < 4 * largest:
        raise _refuse(caller, "tooShort",
                      f"the series has {x.size} samples; at least {4 * largest} are needed "
                      f"(four for every delay up to {largest}).")
    scan = _calls.window_scan(x[:used], largest)
    notes = []
    converged = True
    window = _first_index_of_min(scan.Scor) + 1
    if window == largest:
        converged = False
        notes.append(f"the smallest Scor is at the largest delay scanned, {largest}: "
                     "raise max_delay")
    k = _first_minimum(scan.dSmean)
    if k is None:
        delay = math.nan
        converged = False
        notes.append(f"dSmean has no local minimum up to delay {largest}: raise max_delay")
    else:
        delay = float(k + 1)
    Smean = scan.Smean
    zero = np.flatnonzero(Smean[:-1] * Smean[1:] <= 0)
    if not zero.size:
        zero_delay = math.nan
    else:
        z = int(zero[0])
        zero_delay = float(z + 2 if abs(Smean[z + 1]) < abs(Smean[z]) else z + 1)
    dimension = math.nan if math.isnan(delay) else float(_round(window / delay) + 1)
    return WindowEstimate(estimate=float(window), spread=math.nan, converged=converged,
                          notes=tuple(notes),
                          rule="window: smallest Scor; delay: first local minimum of dSmean",
                          delays=_frozen(np.arange(1, largest + 1), int),
                          Smean=_frozen(scan.Smean), dSmean=_frozen(scan.dSmean),
                          Scor=_frozen(scan.Scor), delay=delay, zero_delay=zero_delay,
                          dimension=dimension, length=used)


@_documented(reasons="badDelay, badOption or missingPlugin")
def estimate_dimension(x, tau, *, max_dimension=10, theiler=None, threshold=0.8, tolerance=0.2):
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

    Returns
    -------
    DimensionEstimate
        ``.estimate`` the dimension (NaN when it cannot judge), the curves
        and the verdict.

    {raises}

    Notes
    -----
    The dimension is the smallest d with E1(d) >= threshold and
    |E1(d') - E1(d)| <= tolerance for every d' > d. Random data are
    recognised first: when every E2(d) lies within 0.1 of 1, it is NaN
    with the note "looks random". When E1 never levels off, it is NaN with
    a note (raise max_dimension, or the series is noise).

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
    if (isinstance(tau, (bool, np.bool_)) or not isinstance(tau, Real)
            or not math.isfinite(float(tau)) or float(tau) < 1 or float(tau) != math.floor(tau)):
        raise _refuse(caller, "badDelay", "the delay tau must be a whole number of samples, "
                      "at least 1.")
    tau = int(tau)
    largest = _count(max_dimension, caller, "max_dimension", 2)
    threshold = _real(threshold, caller, "threshold")
    tolerance = _real(tolerance, caller, "tolerance")
    x = _series(x, caller, 1, "")
    w = _autocorrelation_time(x) if theiler is None else _count(theiler, caller, "theiler", 1)
    needed = (largest + 1) * tau + 2 * w + 100
    x = _series(x, caller, needed, f"100 points with neighbours outside the Theiler window {w} "
                f"in dimension {largest + 1} at delay {tau}")
    scan = _neighbour_call("false_neighbour_scan", caller)
    E1, E2 = scan(x, tau, largest, w)
    E1 = np.asarray(E1, dtype=np.float64)
    E2 = np.asarray(E2, dtype=np.float64)
    notes = []

    def result(m, converged):
        return DimensionEstimate(estimate=float(m), spread=math.nan, converged=converged,
                                 notes=tuple(notes),
                                 rule=f"smallest d with E1(d) >= {threshold:g} that stays "
                                      f"within {tolerance:g} of E1(d) at every higher d",
                                 dimensions=_frozen(np.arange(1, largest + 1), int),
                                 E1=_frozen(E1), E2=_frozen(E2), theiler=w,
                                 threshold=threshold, tolerance=tolerance)

    if np.all(np.abs(E2 - 1) <= 0.1):
        notes.append("looks random: E2 stays within 0.1 of 1 at every d, so no dimension "
                     "unfolds a deterministic attractor")
        return result(math.nan, False)
    m = None
    for d in range(1, largest + 1):
        if E1[d - 1] >= threshold and np.all(np.abs(E1[d:] - E1[d - 1]) <= tolerance):
            m = d
            break
    if m is None:
        notes.append(f"E1 does not level off up to d = {largest}: raise max_dimension, or the "
                     "series is dominated by noise")
        return result(math.nan, False)
    if m == largest:
        notes.append("E1 levels off only at the largest dimension examined: raise "
                     "max_dimension to confirm")
        return result(m, False)
    return result(m, True)


@_documented(reasons="badOption")
def correlation_dimension(x, *, delay=None, dimensions=None, radii=None, theiler=None, top=3,
                          min_pairs=1000, min_octaves=2, tolerance=0.1, deviation=0.3):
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
        span at most 1), ascending and equally spaced in log r; default
        2 ** arange(-9, -0.75, 0.25).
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
    finite slopes, a run is a plateau when the mean slopes of the top
    dimensions differ by at most `tolerance` (the slope no longer grows
    with m) and every one of their local slopes lies within `deviation` of
    the common mean (the slope is flat in r). The widest plateau is the
    scaling range (among equally wide ones, the one whose slopes vary
    least); D2 is the mean of the top dimensions' local slopes over it and
    ``spread`` half the range they span.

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
    (2.08, True, [8, 9, 10])
    """
    caller = "correlation_dimension"
    dims = _dimensions(dimensions, caller, 1, "range(1, 11)")
    if dims is None:
        dims = np.arange(1.0, 11.0)
    if radii is None:
        radii = np.array([math.pow(2.0, -9 + 0.25 * k) for k in range(33)])
    else:
        radii = _numbers(radii, caller, "radii must be an array of numbers")
        if (radii.size < 3 or not np.all(np.isfinite(radii)) or np.any(radii <= 0)
                or np.any(np.diff(radii) <= 0)):
            raise _refuse(caller, "badOption", "radii must be at least 3 positive radii, "
                          "ascending, e.g. 2.0 ** numpy.arange(-9, -0.75, 0.25).")
    top_count = _count(top, caller, "top", 1)
    if top_count > dims.size:
        raise _refuse(caller, "badOption",
                      f"top ({top_count}) exceeds the number of dimensions ({dims.size}).")
    min_pairs = _real(min_pairs, caller, "min_pairs")
    min_octaves = _real(min_octaves, caller, "min_octaves")
    tolerance = _real(tolerance, caller, "tolerance")
    deviation = _real(deviation, caller, "deviation")
    notes = []
    x, tau = _series_and_delay(x, caller, delay, notes)
    highest = int(dims[-1])
    if theiler is None:
        w = max(_autocorrelation_time(x), (highest - 1) * tau)
    else:
        w = _count(theiler, caller, "theiler", 0)
    needed = (highest - 1) * tau + w + 1000
    x = _series(x, caller, needed, f"1000 delay vectors of dimension {highest} at delay {tau} "
                f"beyond the Theiler window {w}")

    x = x - _mean(x)
    C = np.asarray(_calls.pair_count_grid(x, tau, dims, radii, w), dtype=np.float64)
    log_r = _log(radii)
    with np.errstate(invalid="ignore"):
        slopes = np.diff(_log(C), axis=1) / np.diff(log_r)
    vectors = x.size - (dims - 1) * tau
    pairs = (vectors - w) * (vectors - w + 1) / 2
    top_rows = np.arange(dims.size - top_count, dims.size)
    rule = (f"widest run of radii, at least {min_octaves:g} octaves, with {min_pairs:g} pairs at "
            f"its smallest radius, where the mean slopes of m = {_values_text(dims[top_rows])} "
            f"differ by at most {tolerance:g} and every local slope lies within {deviation:g} "
            "of their mean")

    steps = radii.size - 1
    usable = np.array([bool(np.all(C[top_rows, q] * pairs[top_rows] >= min_pairs)
                            and np.all(np.isfinite(slopes[top_rows, q]))) for q in range(steps)])
    width = max(1, _round(min_octaves * math.log(2) / _mean(np.diff(log_r))))
    best = None
    best_spread = math.inf
    for a in range(steps - width + 1):
        for b in range(a + width - 1, steps):
            if not usable[a:b + 1].all():
                break
            run = slopes[np.ix_(top_rows, np.arange(a, b + 1))]
            per_dimension = _row_means(run)
            common = _mean(per_dimension)
            if (per_dimension.max() - per_dimension.min() > tolerance
                    or np.max(np.abs(run.ravel(order="F") - common)) > deviation):
                continue
            spread = _std(run.ravel(order="F"))
            if best is None or b - a > best[1] - best[0] or (
                    b - a == best[1] - best[0] and spread < best_spread):
                best = (a, b)
                best_spread = spread

    def result(D2, found_range, per_dimension, spread, converged):
        return CorrelationDimensionEstimate(
            estimate=D2, spread=spread, converged=converged, notes=tuple(notes), rule=rule,
            delay=tau, theiler=w, dimensions=_frozen(dims, int), radii=_frozen(radii),
            C=_frozen(C), slopes=_frozen(slopes), top=_frozen(dims[top_rows], int),
            range=found_range, per_dimension=_frozen(per_dimension))

    if best is None:
        if not usable.any():
            notes.append(f"no plateau: no radius has {min_pairs:g} pairs in the top dimensions "
                         "with finite slopes; use a longer series or larger radii")
        else:
            means = _row_means(slopes[top_rows][:, usable])
            if np.all(np.diff(means) > tolerance / 2):
                listing = "".join("%.2f " % v for v in means)
                notes.append(f"no plateau: the local slopes keep growing with m ({listing}over "
                             "the usable radii), as for noise")
            else:
                notes.append(f"no plateau: the local slopes of m = {_values_text(dims[top_rows])} "
                             f"do not agree and stay flat over {min_octaves:g} octaves of r")
        return result(math.nan, None, np.full(top_count, math.nan), math.nan, False)
    a, b = best
    run = slopes[np.ix_(top_rows, np.arange(a, b + 1))]
    values = run.ravel(order="F")
    return result(_mean(values), (a, b + 1), _row_means(run),
                  (float(values.max()) - float(values.min())) / 2, True)


@_documented(reasons="badRate or badOption")
def kolmogorov_entropy(x, fs, *, delay=None, dimensions=None, theiler=None, bound=math.nan,
                       tolerance=0.1):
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
        An upper bound on K to compare with, e.g. the largest Lyapunov
        exponent (the sum of the positive exponents bounds K); default (NaN)
        ``lyapunov_exponent(x, fs).estimate``, with a note when that cannot
        judge; None for none.
    tolerance : float, optional
        Largest change of K over the three highest dimensions, relative to
        K, for K to count as converged in m; default 0.1.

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
    fs = _rate(fs, caller)
    dims = _dimensions(dimensions, caller, 3, "range(1, 21)")
    if dims is None:
        dims = np.arange(1.0, 21.0)
    tolerance = _real(tolerance, caller, "tolerance")
    if bound is not None:
        if isinstance(bound, (bool, np.bool_)) or not isinstance(bound, Real):
            raise TypeError(f"{caller}: bound is one number (e.g. the largest Lyapunov "
                            "exponent), or None for none")
        bound = float(bound)
    notes = []
    x, tau = _series_and_delay(x, caller, delay, notes)
    if delay is None:
        tau = 2 * tau
    if theiler is None:
        w = max(1, math.ceil(_autocorrelation_time(x) / tau))
    else:
        w = _count(theiler, caller, "theiler", 1)
    first_reserve = 32
    highest = int(dims[-1])
    needed = tau * (highest + w + 2 * first_reserve + 100)
    x = _series(x, caller, needed, f"100 thinned vectors of dimension {highest} at step {tau} "
                f"beside the reserve {first_reserve} and the Theiler window {w}")
    largest_reserve = (x.size // tau) // 2
    rule = (f"mean of K(m) over the three highest dimensions with finite K(m); converged when "
            f"K changes by at most {tolerance:g} of K over them")
    state = {"per_dimension": np.full(dims.size, math.nan), "top": dims[-3:],
             "range": (dims.size - 3, dims.size - 1), "reserve": math.nan,
             "mean_walk": math.nan, "spread": math.nan, "bound": math.nan, "converged": False}

    def result(K):
        return EntropyEstimate(estimate=K, spread=state["spread"], converged=state["converged"],
                               notes=tuple(notes), rule=rule, delay=tau, theiler=w,
                               dimensions=_frozen(dims, int),
                               per_dimension=_frozen(state["per_dimension"]),
                               top=_frozen(state["top"], int), range=state["range"],
                               mean_walk=state["mean_walk"], reserve=state["reserve"],
                               bound=state["bound"])

    reserve = first_reserve
    while True:
        try:
            state["per_dimension"] = np.asarray(
                _calls.divergence_entropy(x, fs, tau, dims, reserve, w), dtype=np.float64)
            state["reserve"] = float(reserve)
            break
        except ReserveTooSmallError:
            if 2 * reserve > largest_reserve:
                notes.append(f"no reserve up to {reserve} thinned samples lets every walk end "
                             "inside the data: the series is too short or too regular for "
                             "this radius")
                return result(math.nan)
            reserve = 2 * reserve

    per_dimension = state["per_dimension"]
    not_finite = np.flatnonzero(~np.isfinite(per_dimension))
    if not not_finite.size:
        last = dims.size
    else:
        last = int(not_finite[0])
        if last >= 3:
            notes.append(f"K(m) is not finite from m = {int(dims[last])} on (too few close "
                         "pairs); K is read below it")
    if last < 3:
        notes.append("K(m) is not finite in the low dimensions (no close pair, or pairs that "
                     "separate at once): it cannot be judged")
        return result(math.nan)
    state["top"] = dims[last - 3:last]
    state["range"] = (last - 3, last - 1)
    top = per_dimension[last - 3:last]
    K = _mean(top)
    state["mean_walk"] = 1 / (1 - math.exp(-K * tau / fs))
    if state["mean_walk"] < 2:
        notes.append(f"close pairs part after {state['mean_walk']:.2g} steps on average: the "
                     "series is as unpredictable as the radius resolves (noise), or the "
                     "thinning step is too long; K cannot be judged")
        return result(math.nan)
    change = abs(top[-1] - top[0])
    state["spread"] = max(_std(top), change)
    state["converged"] = bool(change <= tolerance * abs(K))
    if not state["converged"]:
        notes.append(f"K has not converged in m: it changes by {change:.3g} over "
                     f"m = {_values_text(state['top'])}")

    if bound is not None and math.isnan(bound):
        bound = None
        source = "the largest Lyapunov exponent"
        available = _call_of("lyapunov_divergence") is not None
        if available:
            try:
                bound = lyapunov_exponent(x, fs).estimate
            except (ArgumentError, ReserveTooSmallError, ValueError, RuntimeError):
                bound = None
            if bound is not None and math.isnan(bound):
                bound = None
        if bound is None and not available:
            notes.append("no upper bound to check K against: phasekit.lyapunov_divergence, "
                         "which gives the largest Lyapunov exponent, is not in this build")
        elif bound is None:
            notes.append("no upper bound to check K against: the largest Lyapunov exponent "
                         "cannot be judged on this series")
    else:
        source = "the bound passed"
    if bound is not None:
        state["bound"] = bound
        if K > bound + state["spread"]:
            state["converged"] = False
            notes.append(f"K = {K:.3g} exceeds {source}, {bound:.3g}, by more than its spread "
                         f"{state['spread']:.2g}: the entropy is overestimated (too few "
                         "dimensions, or noise)")
    return result(K)


@_documented(reasons="badRate, badOption or missingPlugin")
def lyapunov_exponent(x, fs, *, delay=None, dimension=None, theiler=None, steps=None,
                      tolerance=0.1, min_rise=1.5):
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
        How far the slopes of the two halves of the range may differ,
        relative to the slope over the whole range; default 0.1.
    min_rise : float, optional
        Least rise of y over the range, in nats; default 1.5 (a factor 4.5 in
        distance: over less, exponential growth cannot be told from the
        approach to saturation, as on short series whose neighbours start
        far apart).

    Returns
    -------
    LyapunovEstimate
        ``.estimate`` the exponent (NaN when no range is linear), the curve,
        the range, the fitted line, ``.spread`` and the verdict.

    {raises}

    Notes
    -----
    Every range k = a..b of at least max(10, steps // 10) steps is fitted by
    least squares, as are its two halves. The range is linear when its
    slope is positive, y rises by at least `min_rise` over it and the
    slopes of its halves differ by at most `tolerance` times its slope. No
    range is sought when the neighbours start less than 20 times closer
    than where their divergence saturates (``headroom`` = max y - y(0) <
    log 20): the series is then too short or too noisy. The widest linear
    range is taken (among equally wide ones, the one whose halves agree
    best); the exponent is its slope and ``spread`` the difference of the
    slopes of its halves.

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
    fs = _rate(fs, caller)
    tolerance = _real(tolerance, caller, "tolerance")
    min_rise = _real(min_rise, caller, "min_rise")
    divergence = _neighbour_call("lyapunov_divergence", caller)
    notes = []
    x, tau = _series_and_delay(x, caller, delay, notes)
    if dimension is None:
        m = math.nan
        if _call_of("false_neighbour_scan") is not None:
            try:
                m = estimate_dimension(x, tau).estimate
            except ArgumentError as error:
                if ":tooShort" not in error.identifier:
                    raise
        if math.isnan(m):
            m = 5
            notes.append("no embedding dimension from the false neighbours; dimension 5 used")
        m = int(m)
    else:
        m = _count(dimension, caller, "dimension", 1)
    if theiler is None:
        w = max(_autocorrelation_time(x), (m - 1) * tau)
    else:
        w = _count(theiler, caller, "theiler", 1)
    if steps is None:
        steps = min(60 * tau, x.size // 4)
    else:
        steps = _count(steps, caller, "steps", 10)
    shortest = max(10, steps // 10)
    needed = (m - 1) * tau + steps + 2 * w + 100
    x = _series(x, caller, needed, f"100 points of dimension {m} at delay {tau} followed "
                f"{steps} steps, with neighbours outside the Theiler window {w}")

    y, count = divergence(x, tau, m, w, steps)
    y = np.asarray(y, dtype=np.float64)
    t = np.arange(steps + 1, dtype=np.float64) / fs
    rule = (f"widest range of at least {shortest} steps with a positive slope, a rise of at "
            f"least {min_rise:g} nats and half-range slopes within {tolerance:g} of its slope")

    def result(slope, found_range, fit, spread, headroom, converged):
        return LyapunovEstimate(estimate=slope, spread=spread, converged=converged,
                                notes=tuple(notes), rule=rule, delay=tau, dimension=m, theiler=w,
                                steps=steps, time=_frozen(t), divergence=_frozen(y),
                                count=_frozen(count, None), headroom=headroom,
                                range=found_range, fit=fit)

    # Neighbours that start less than 20 times closer than where they
    # saturate leave no room for a linear range (short or noisy series).
    headroom = _nanmax(y) - y[0]
    if not headroom >= math.log(20):
        notes.append(f"no linear range: the neighbours start only {math.exp(headroom):.3g} times "
                     "closer than where their divergence saturates (at least 20 are needed); "
                     "use a longer or cleaner series")
        return result(math.nan, None, (math.nan, math.nan), math.nan, headroom, False)
    finite = np.isfinite(y)
    ys = np.where(finite, y, 0.0)
    weight = finite.astype(np.float64)

    def prefix(values):
        return np.concatenate(([0.0], np.cumsum(values)))

    # Running sums for least-squares fits over any range in constant time;
    # S[k] holds the sum over the first k points.
    S1, St, Sy = prefix(weight), prefix(t * weight), prefix(ys)
    Stt, Sty = prefix(t * t * weight), prefix(t * ys)

    def range_slope(first, last):
        """Least-squares slope over the points first..last (numbered from 1),
        elementwise over arrays of either."""
        k = last - first + 1.0
        sum_t = St[last] - St[first - 1]
        sum_y = Sy[last] - Sy[first - 1]
        return ((k * (Sty[last] - Sty[first - 1]) - sum_t * sum_y)
                / (k * (Stt[last] - Stt[first - 1]) - sum_t * sum_t))

    points = y.size
    best = None
    best_gap = math.inf
    with np.errstate(divide="ignore", invalid="ignore"):
        for a in range(1, points - shortest + 2):
            ends = np.arange(a + shortest - 1, points + 1)
            complete = S1[ends] - S1[a - 1] >= ends - a + 1
            if not complete.all():
                ends = ends[:int(np.argmin(complete))]
            if not ends.size:
                continue
            middle = (a + ends) // 2
            whole = range_slope(a, ends)
            rising = (whole > 0) & ~(whole * (t[ends - 1] - t[a - 1]) < min_rise)
            gap = np.abs(range_slope(a, middle) - range_slope(middle + 1, ends))
            linear = rising & ~(gap > tolerance * whole)
            for j in np.flatnonzero(linear):
                b = int(ends[j])
                if best is None or b - a > best[1] - best[0] or (
                        b - a == best[1] - best[0] and gap[j] < best_gap):
                    best = (a, b)
                    best_gap = float(gap[j])
    if best is None:
        notes.append(f"no linear range: the mean log divergence does not rise by {min_rise:g} "
                     "nats along a straight line (as for noise); it cannot be judged")
        return result(math.nan, None, (math.nan, math.nan), math.nan, headroom, False)
    a, b = best
    slope = float(range_slope(a, b))
    intercept = (Sy[b] - Sy[a - 1] - slope * (St[b] - St[a - 1])) / (b - a + 1)
    if b == points:
        notes.append(f"the linear range reaches the last step, {steps}: the growth may go on; "
                     "raise steps to see where it ends")
    return result(slope, (a - 1, b - 1), (slope, float(intercept)), best_gap, headroom, True)
