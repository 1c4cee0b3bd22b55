"""The calls of phasekit, one per plug-in, with the plug-ins' argument order."""

import re
from collections import namedtuple

from . import _convert, _core, _parts
from ._progress import ProgressBar

__all__ = [
    "convection_flow", "dual_convection_flow", "spiral_flow", "double_well_flow",
    "hard_spring_flow", "s_stat", "window_scan", "s_stat_lagged", "lag_information",
    "pair_count_grid", "divergence_entropy", "false_neighbour_scan", "lyapunov_divergence",
    "WindowScan", "FalseNeighbours", "LyapunovDivergence",
]

WindowScan = namedtuple("WindowScan", ["Smean", "dSmean", "Scor"])
WindowScan.__doc__ = """The three curves of :func:`window_scan`, each of length T.

Smean : mean of the sixteen C-C statistics at each delay t = 1..T.
dSmean : mean over m of the spread (max - min over the radii) at each t.
Scor : dSmean + abs(Smean).
"""

FalseNeighbours = namedtuple("FalseNeighbours", ["E1", "E2"])
FalseNeighbours.__doc__ = """The two curves of :func:`false_neighbour_scan`, each of length mmax.

E1 : E(d+1) / E(d), d = 1..mmax; it levels off near 1 at the embedding dimension.
E2 : E*(d+1) / E*(d); near 1 for every d only for random data.
"""

LyapunovDivergence = namedtuple("LyapunovDivergence", ["y", "count"])
LyapunovDivergence.__doc__ = """The curves of :func:`lyapunov_divergence`, each of length K + 1.

y : mean natural log of the neighbours' distance after k = 0..K steps.
count : number of pairs averaged in y[k].
"""


_SECTION_LINE = re.compile(r"^([ \t]*)\{(\w+)\}$")


def _docstring_sections(sections):
    """The decorator factory of docstrings that share `sections`.

    In the docstring of a function decorated with ``@documented(**fields)``,
    each line that is only ``{name}`` becomes ``sections[name]``, indented
    as that line, with the ``{field}``s of the section filled from `fields`
    (``{caller}`` is the function's name). The function is left as it is.
    """
    def documented(**fields):
        def fill(function):
            if function.__doc__ is None:  # python -OO
                return function
            values = dict(fields, caller=function.__name__)
            lines = []
            for line in function.__doc__.split("\n"):
                marker = _SECTION_LINE.match(line)
                if marker is None:
                    lines.append(line)
                    continue
                indent, name = marker.groups()
                lines.extend(indent + part if part else part
                             for part in sections[name].format(**values).split("\n"))
            function.__doc__ = "\n".join(lines)
            return function
        return fill
    return documented


_documented = _docstring_sections({
    "progress": """\
progress : bool, optional
    Show a progress bar (tqdm) once the call has run for a second.""",
    "nan_policy": """\
nan_policy : {{'raise', 'propagate'}}, optional
    What a sample that is NaN or infinite does. 'raise' (the default)
    refuses the series with ArgumentError naming the first such
    sample; 'propagate' computes with it as the plug-ins do (their
    defined result, often one that no longer says anything about the
    rest of the series).""",
    "workers": """\
workers : int or None, optional
    Threads to share the call's work among (default 1: this thread
    only; None: every core this process may use). The work is split
    into parts of equal work whose integer counts add up exactly, so
    every number of workers gives the same bits.""",
    "cc_method_paper": """\
H. S. Kim, R. Eykholt and J. D. Salas, "Nonlinear dynamics, delay
times, and embedding windows", Physica D 127, 48-60 (1999).""",
    "duffing_book": """\
G. Duffing, "Erzwungene Schwingungen bei veränderlicher
Eigenfrequenz", Vieweg (1918).""",
    # A flow generator's docstring: its own x0, parameters, notes and
    # references around these.
    "flow_step_and_rows": """\
h : float
    Integration step, in units of time. Any sign; 0 repeats `x0`.
N : int
    Number of rows of the result: the initial state and N - 1 steps.""",
    "flow_returns_and_raises": """\
Returns
-------
numpy.ndarray, shape (N, 3)
    Row i is the state after i steps, at time i*h, and row 0 is `x0`;
    the columns are {columns}.

Raises
------
TypeError
    An argument of the wrong type.
ArgumentError
    `x0` without exactly three values, or N negative, fractional or
    beyond the 32-bit range.""",
})


def _run(function, progress, compute, *arguments):
    if not progress:
        return compute(*arguments, None)
    bar = ProgressBar(function)
    finished = False
    try:
        result = compute(*arguments, bar)
        finished = True
        return result
    finally:
        bar.close(finished)


def _run_split(function, progress, workers, plan_name, *arguments):
    """The call in parts of equal work on `workers` threads (or by the
    runner phasekit.dask passes); None for workers=1, or a call too short
    to share among threads, where the whole call runs on this thread."""
    runner = _parts.runner_for(workers, function)
    if runner is None:
        return None
    # Refused as the whole call would be (its domains, and the memory it
    # needs), before any planning loop runs.
    getattr(_core, function + "_check")(*arguments)
    pieces = runner.pieces
    if isinstance(runner, _parts.ThreadRunner):
        pieces = _parts.useful_pieces(plan_name, arguments, pieces)
        if pieces == 1:
            return None
    plan = getattr(_parts, plan_name)(*arguments, pieces)
    if not progress:
        return runner.run(plan)
    bar = ProgressBar(function)
    finished = False
    try:
        result = runner.run(plan, bar)
        finished = True
        return result
    finally:
        bar.close(finished)


def _run_call(function, progress, workers, plan_name, *arguments):
    """The call in parts on `workers` threads (see _run_split), or whole on
    this thread for workers=1."""
    split = _run_split(function, progress, workers, plan_name, *arguments)
    if split is not None:
        return split
    return _run(function, progress, getattr(_core, function), *arguments)


def _flow(function, x0, h, N, parameters, progress):
    x0 = _convert.state(x0, function)
    h = _convert.real(h, "h", function)
    N = _convert.count(N, "N", function)
    parameters = [_convert.real(value, name, function) for name, value in parameters]
    return _run(function, progress, getattr(_core, function), x0, h, N, *parameters)


@_documented(columns="x, y, z")
def convection_flow(x0, h, N, sigma, rho, beta, *, progress=False):
    """Lorenz trajectory by fixed-step fourth-order Runge-Kutta.

    Parameters
    ----------
    x0 : array_like, 3 values
        Initial state (x, y, z); not modified.
    {flow_step_and_rows}
    sigma, rho, beta : float
        The Lorenz parameters (dimensionless); the classical chaotic values
        are 10, 28 and 8/3.
    {progress}

    {flow_returns_and_raises}

    Notes
    -----
    The Lorenz system

    .. math:: \\dot x = \\sigma (y - x),\\quad
              \\dot y = x (\\rho - z) - y,\\quad
              \\dot z = x y - \\beta z

    is integrated with the classical RK4 method at the fixed step h, every
    operation rounded in a fixed order, so the trajectory is the same to
    the last bit on every build.

    References
    ----------
    E. N. Lorenz, "Deterministic nonperiodic flow", J. Atmos. Sci. 20,
    130-141 (1963).

    Examples
    --------
    >>> import phasekit
    >>> T = phasekit.convection_flow([1, 1, 1], 0.01, 3, 10, 28, 8/3)
    >>> T.shape
    (3, 3)
    >>> T[2].tolist()
    [1.048823709708957, 1.523997131322601, 0.973114219876485]
    """
    return _flow("convection_flow", x0, h, N,
                 (("sigma", sigma), ("rho", rho), ("beta", beta)), progress)


@_documented(columns="x, y, z")
def dual_convection_flow(x0, h, N, a, b, c, *, progress=False):
    """Chen trajectory by fixed-step fourth-order Runge-Kutta.

    Parameters
    ----------
    x0 : array_like, 3 values
        Initial state (x, y, z); not modified.
    {flow_step_and_rows}
    a, b, c : float
        The Chen parameters; the classical chaotic values are 35, 3 and 28.
    {progress}

    {flow_returns_and_raises}

    Notes
    -----
    .. math:: \\dot x = a (y - x),\\quad
              \\dot y = (c - a) x - x z + c y,\\quad
              \\dot z = x y - b z

    integrated by RK4 at the fixed step h.

    References
    ----------
    G. Chen and T. Ueta, "Yet another chaotic attractor", Int. J.
    Bifurcation Chaos 9, 1465-1466 (1999).

    Examples
    --------
    >>> import phasekit
    >>> phasekit.dual_convection_flow([-10, 0, 37], 0.001, 2, 35, 3, 28)[1].tolist()
    [-9.64846775903298, 0.4378691029976075, 36.88702687623312]
    """
    return _flow("dual_convection_flow", x0, h, N, (("a", a), ("b", b), ("c", c)), progress)


@_documented(columns="x, y, z")
def spiral_flow(x0, h, N, a, b, c, *, progress=False):
    """Rössler trajectory by fixed-step fourth-order Runge-Kutta.

    Parameters
    ----------
    x0 : array_like, 3 values
        Initial state (x, y, z); not modified.
    {flow_step_and_rows}
    a, b, c : float
        The Rössler parameters; the classical chaotic values are 0.2, 0.2
        and 5.7.
    {progress}

    {flow_returns_and_raises}

    Notes
    -----
    .. math:: \\dot x = -(y + z),\\quad \\dot y = x + a y,\\quad
              \\dot z = b + z (x - c)

    integrated by RK4 at the fixed step h.

    References
    ----------
    O. E. Rössler, "An equation for continuous chaos", Phys. Lett. A 57,
    397-398 (1976).

    Examples
    --------
    >>> import phasekit
    >>> phasekit.spiral_flow([1, 1, 0], 0.01, 2, 0.2, 0.2, 5.7)[1].tolist()
    [0.9899302823024841, 1.01196174191275, 0.0019536625996401475]
    """
    return _flow("spiral_flow", x0, h, N, (("a", a), ("b", b), ("c", c)), progress)


@_documented(columns="x, y, theta, the phase not reduced modulo 2 pi")
def double_well_flow(x0, h, N, delta, alpha, gamma, omega, *, progress=False):
    """Forced double-well Duffing trajectory by fixed-step fourth-order Runge-Kutta.

    Parameters
    ----------
    x0 : array_like, 3 values
        Initial state (x, y, theta): displacement, velocity and forcing
        phase in radians; not modified.
    {flow_step_and_rows}
    delta : float
        Damping (per unit time).
    alpha : float
        Stiffness; it scales the linear and the cubic term alike.
    gamma : float
        Forcing amplitude.
    omega : float
        Forcing frequency, in radians per unit time.
    {progress}

    {flow_returns_and_raises}

    Notes
    -----
    .. math:: \\ddot x + \\delta \\dot x - \\alpha x + \\alpha x^3
              = \\gamma \\cos\\theta,\\quad \\dot\\theta = \\omega

    integrated as an autonomous flow by RK4 at the fixed step h, with the
    C library's cosine of the unreduced phase.

    References
    ----------
    {duffing_book}

    Examples
    --------
    >>> import phasekit
    >>> T = phasekit.double_well_flow([0.1, 0, 0], 0.01, 101, 0.25, 1, 0.3, 1)
    >>> T[-1, 2]
    1.0000000000000007
    """
    return _flow("double_well_flow", x0, h, N,
                 (("delta", delta), ("alpha", alpha), ("gamma", gamma), ("omega", omega)),
                 progress)


@_documented(columns="x, y, theta, the phase not reduced modulo 2 pi")
def hard_spring_flow(x0, h, N, delta, alpha, gamma, omega, *, progress=False):
    """Forced hardening Duffing trajectory by fixed-step fourth-order Runge-Kutta.

    Parameters
    ----------
    x0 : array_like, 3 values
        Initial state (x, y, theta): displacement, velocity and forcing
        phase in radians; not modified.
    {flow_step_and_rows}
    delta, alpha, gamma, omega : float
        Damping, stiffness, forcing amplitude and forcing frequency.
    {progress}

    {flow_returns_and_raises}

    Notes
    -----
    .. math:: \\ddot x + \\delta \\dot x + \\alpha x + \\alpha x^3
              = \\gamma \\cos\\theta,\\quad \\dot\\theta = \\omega

    integrated as an autonomous flow by RK4 at the fixed step h.

    References
    ----------
    {duffing_book}

    Examples
    --------
    >>> import phasekit
    >>> phasekit.hard_spring_flow([0, 0, 0], 0.01, 0, 0.1, 1, 5, 1.4).shape
    (0, 3)
    """
    return _flow("hard_spring_flow", x0, h, N,
                 (("delta", delta), ("alpha", alpha), ("gamma", gamma), ("omega", omega)),
                 progress)


@_documented()
def s_stat(m, x, r, t, *, nan_policy="raise", progress=False, workers=1):
    """C-C statistic S(m, N, r, t) of a series split into t subseries.

    Parameters
    ----------
    m : int
        Embedding dimension; the C-C method uses 2 to 5. m = 1 gives 0.
    x : array_like, N values
        The series, in the units of the measurement.
    r : float
        Radius, in the units of `x`; the C-C method uses j sigma / 2,
        j = 1..4.
    t : int
        Number of interleaved subseries: the candidate delay, in samples.
    {nan_policy}
    {progress}
    {workers}

    Returns
    -------
    float
        S(m, N, r, t); 0 for m = 1.

    Raises
    ------
    TypeError
        An argument of the wrong type.
    ArgumentError
        t below 1, a count that is not an integer, or `x` not a vector.

    Notes
    -----
    Subseries s (s = 0..t-1) holds x[s], x[s+t], ..., floor(N/t) samples;

    .. math:: S(m, N, r, t) = \\frac{1}{t} \\sum_{s} \\left( C_m(s) - C_1(s)^m \\right)

    with :math:`C_m(s)` the fraction of pairs of distinct m-dimensional
    delay vectors of subseries s (delay 1 inside it) within r of each
    other in the max norm, a distance equal to r counting as within.

    References
    ----------
    {cc_method_paper}

    Examples
    --------
    >>> import phasekit
    >>> phasekit.s_stat(2, [0, 1, 0, 1, 0, 1, 0, 1], 0.5, 1)
    0.24489795918367346
    """
    function = "s_stat"
    m = _convert.count(m, "m", function)
    x = _convert.series(x, "x", function, nan_policy)
    r = _convert.real(r, "r", function)
    t = _convert.count(t, "t", function)
    return _run_call(function, progress, workers, "s_stat_plan", m, x, r, t)


@_documented()
def window_scan(x, T, *, nan_policy="raise", progress=False, workers=1):
    """C-C method over the delays 1..T: the curves for the delay and the embedding window.

    Parameters
    ----------
    x : array_like, N values
        The series, in the units of the measurement.
    T : int
        Largest delay, in samples.
    {nan_policy}
    {progress}
    {workers}

    Returns
    -------
    WindowScan
        Named tuple ``(Smean, dSmean, Scor)`` of three arrays of shape (T,);
        element t - 1 holds the value for delay t.

    Raises
    ------
    TypeError
        An argument of the wrong type.
    ArgumentError
        T negative or not an integer, or `x` not a vector.

    Notes
    -----
    With sigma the population standard deviation of `x` (divisor N), the
    sixteen statistics S(m, N, r, t) of :func:`s_stat` for m = 2..5 and
    r = j sigma / 2, j = 1..4, give

    .. math:: \\bar S(t) = \\tfrac{1}{16} \\sum_{m,j} S(m, N, r_j, t),\\quad
              \\Delta \\bar S(t) = \\tfrac14 \\sum_m \\left(\\max_j S - \\min_j S\\right),\\quad
              S_{cor}(t) = \\Delta \\bar S(t) + |\\bar S(t)|.

    The delay is the first zero of Smean or the first local minimum of
    dSmean; the embedding window (m - 1) tau is the t of the global minimum
    of Scor.

    References
    ----------
    {cc_method_paper}

    Examples
    --------
    >>> import phasekit
    >>> x = phasekit.convection_flow([1, 1, 1], 0.01, 5000, 10, 28, 8/3)[::5, 0]
    >>> scan = phasekit.window_scan(x, 30)
    >>> int(scan.Scor.argmin()) + 1  # the embedding window, in samples
    27
    """
    function = "window_scan"
    x = _convert.series(x, "x", function, nan_policy)
    T = _convert.count(T, "T", function)
    return WindowScan(*_run_call(function, progress, workers, "window_scan_plan", x, T))


@_documented()
def s_stat_lagged(m, x, r, tau, t, *, nan_policy="raise", progress=False, workers=1):
    """C-C statistic with its own embedding delay and subset count.

    Parameters
    ----------
    m : int
        Embedding dimension; m = 1 gives 0.
    x : array_like, N values
        The series, in the units of the measurement.
    r : float
        Radius, in the units of `x`.
    tau : int
        Embedding delay, in samples.
    t : int
        Number of interleaved subsets of the delay vectors.
    {nan_policy}
    {progress}
    {workers}

    Returns
    -------
    float
        The statistic S; 0 for m = 1.

    Raises
    ------
    TypeError
        An argument of the wrong type.
    ArgumentError
        tau negative, t below 1, a count that is not an integer, or `x` not
        a vector.

    Notes
    -----
    The vectors :math:`v_i = (x_i, x_{i+\\tau}, \\ldots, x_{i+(m-1)\\tau})`
    are split by start index into t interleaved subsets, and

    .. math:: S = \\frac1t \\sum_s C_m(\\text{subset } s)
              - \\left( \\frac1t \\sum_s C_1(s) \\right)^m

    with the correlation sums of :func:`s_stat`. For tau = 1 and t = 1 the
    two statistics agree.

    References
    ----------
    {cc_method_paper}

    Examples
    --------
    >>> import phasekit
    >>> phasekit.s_stat_lagged(2, [0, 1, 0, 1, 0, 1, 0, 1], 0.5, 1, 1)
    0.24489795918367346
    """
    function = "s_stat_lagged"
    m = _convert.count(m, "m", function)
    x = _convert.series(x, "x", function, nan_policy)
    r = _convert.real(r, "r", function)
    tau = _convert.count(tau, "tau", function)
    t = _convert.count(t, "t", function)
    return _run_call(function, progress, workers, "s_stat_lagged_plan", m, x, r, tau, t)


@_documented()
def lag_information(x, L, B, *, nan_policy="raise", progress=False, workers=1):
    """Average mutual information, in bits, against lag.

    Parameters
    ----------
    x : array_like, N values
        The series.
    L : int
        Largest lag, in samples; -1 gives an empty result.
    B : int
        Number of bins, 1 to 46340; 16 to 64 suit a few thousand samples.
    {nan_policy}
    {progress}
    {workers}

    Returns
    -------
    numpy.ndarray, shape (L + 1,)
        I(tau) for tau = 0..L, in bits. Lags of N and more give 0.

    Raises
    ------
    TypeError
        An argument of the wrong type.
    ArgumentError
        L below -1, B outside 1..46340, a count that is not an integer, or
        `x` not a vector.

    Notes
    -----
    With B bins of equal width over [min x, max x], the marginals
    :math:`p_a` from the whole series and the joint :math:`P_{ab}` from the
    N - tau pairs of a lag,

    .. math:: I(\\tau) = \\sum_{a,b} P_{ab} \\log_2 \\frac{P_{ab}}{p_a p_b}.

    The first minimum over tau is the usual embedding delay.

    References
    ----------
    A. M. Fraser and H. L. Swinney, "Independent coordinates for strange
    attractors from mutual information", Phys. Rev. A 33, 1134-1140 (1986).

    Examples
    --------
    >>> import phasekit
    >>> phasekit.lag_information([0, 1, 0, 1, 0, 1, 0, 1], 2, 2).tolist()
    [1.0, 1.0147718639657484, 1.0]
    """
    function = "lag_information"
    x = _convert.series(x, "x", function, nan_policy)
    L = _convert.count(L, "L", function)
    B = _convert.count(B, "B", function)
    return _run_call(function, progress, workers, "lag_information_plan", x, L, B)


@_documented()
def pair_count_grid(x, tau, dims, radii, w, *, nan_policy="raise", progress=False,
                    workers=1):
    """Correlation integrals C(m, r) over lists of dimensions and radii.

    Parameters
    ----------
    x : array_like, N values
        The series; it is normalised to y = (x - mean x) / range, the range
        taken together with 0.
    tau : int
        Embedding delay, in samples, at least 0.
    dims : array_like of int
        Embedding dimensions.
    radii : array_like of float
        Radii in units of the normalised series (whose values span at most
        1), typically logarithmically spaced between 1e-3 and 0.5.
    w : int
        Theiler window: the smallest index distance b - a of a pair, at
        least 0 (1 takes every pair of distinct vectors).
    {nan_policy}
    {progress}
    {workers}

    Returns
    -------
    numpy.ndarray, shape (len(dims), len(radii))
        Row j for dims[j], column q for radii[q], values in [0, 1].

    Raises
    ------
    TypeError
        An argument of the wrong type.
    ArgumentError
        tau or w negative, a dimension or count that is not an integer in
        the 32-bit range, or an argument that is not a vector.

    Notes
    -----
    With M = N - (m - 1) tau delay vectors of y and F(r) the number of
    pairs (a, b), b - a >= w, whose max-norm distance exceeds r,

    .. math:: C(m, r) = 1 - \\frac{2}{(M - w)(M - w + 1)} F(r),

    the fraction of those pairs in the closed ball of radius r. The
    correlation dimension is the slope of log C against log r where it no
    longer grows with m.

    References
    ----------
    P. Grassberger and I. Procaccia, "Characterization of strange
    attractors", Phys. Rev. Lett. 50, 346-349 (1983).

    Examples
    --------
    >>> import phasekit
    >>> phasekit.pair_count_grid([0, 1, 2, 3, 4], 1, [1, 2], [0.3, 0.6], 1).tolist()
    [[0.3999999999999999, 0.7], [0.5, 0.8333333333333334]]
    """
    function = "pair_count_grid"
    x = _convert.series(x, "x", function, nan_policy)
    tau = _convert.count(tau, "tau", function)
    dims = _convert.counts(dims, "dims", function)
    radii = _convert.vector(radii, "radii", function)
    w = _convert.count(w, "w", function)
    return _run_call(function, progress, workers, "grid_plan", x, tau, dims, radii, w)


@_documented()
def divergence_entropy(x, fs, tau, dims, bmax, w=_core.entropy_default_window, *,
                       nan_policy="raise", progress=False, workers=1):
    """Maximum-likelihood Kolmogorov entropy from divergence times.

    Parameters
    ----------
    x : array_like, N values
        The series; it is thinned to y = x[::tau].
    fs : int
        Sampling frequency: samples of `x` per unit of time, at least 1 (the
        plug-ins compute with any fs, giving K = 0 for fs = 0 and a negative
        K below it).
    tau : int
        Thinning step, in samples of `x`, at least 1.
    dims : array_like of int
        Embedding dimensions, each in 1..len(y).
    bmax : int
        End reserve, in thinned samples, at least 0: it must exceed the
        longest divergence walk.
    w : int, optional
        Smallest index separation of the two vectors of a pair, in thinned
        samples, at least 0 (default 1).
    {nan_policy}
    {progress}
    {workers}

    Returns
    -------
    numpy.ndarray, shape (len(dims),)
        K for each dimension, in nats per unit of time. NaN when no pair is
        close, inf when every close pair separates at the first step.

    Raises
    ------
    TypeError
        An argument of the wrong type.
    ArgumentError
        tau below 1, bmax or w negative, a dimension outside 1..len(y), a
        count that is not an integer, or an argument that is not a vector.
    ReserveTooSmallError
        A divergence walk reached the end of the series: bmax is too small.

    Notes
    -----
    Pairs of delay vectors of y (m consecutive samples) closer than the
    mean absolute deviation r of y in the max norm are followed one
    thinned sample at a time until their newest coordinates differ by more
    than r; with :math:`\\bar b` the mean number of steps,

    .. math:: K = -\\log\\left(1 - \\frac{1}{\\bar b}\\right) \\frac{f_s}{\\tau}.

    References
    ----------
    J. C. Schouten, F. Takens and C. M. van den Bleek, "Maximum-likelihood
    estimation of the entropy of an attractor", Phys. Rev. E 49, 126-129
    (1994).

    Examples
    --------
    >>> import phasekit
    >>> x = phasekit.convection_flow([1, 1, 1], 0.01, 25001, 10, 28, 8/3)[5000::5, 0]
    >>> phasekit.divergence_entropy(x, 20, 3, [8, 9], 64, 9).round(2).tolist()
    [1.29, 1.28]
    """
    function = "divergence_entropy"
    x = _convert.series(x, "x", function, nan_policy)
    fs = _convert.count(fs, "fs", function)
    if fs < 1:  # the plug-ins give K = 0 or a negative K here; no rate is below 1 sample
        raise _convert._refuse(function, "outOfRange",
                               f"fs must be at least 1 (samples per unit of time); got {fs}.")
    tau = _convert.count(tau, "tau", function)
    dims = _convert.counts(dims, "dims", function)
    bmax = _convert.count(bmax, "bmax", function)
    w = _convert.count(w, "w", function)
    return _run_call(function, progress, workers, "entropy_plan", x, fs, tau, dims, bmax, w)


@_documented()
def false_neighbour_scan(x, tau, mmax, w, *, progress=False, workers=1):
    """Averaged false nearest neighbours: the embedding dimension.

    Parameters
    ----------
    x : array_like, N finite values
        The series.
    tau : int
        Embedding delay, in samples, at least 1.
    mmax : int
        Largest dimension d reported, at least 1.
    w : int
        Theiler window, in samples, at least 1: a point's neighbour is at
        least w samples away from it (1 excludes only the point itself).
    {progress}
    workers : int or None, optional
        Threads to share the call's work among (default 1: this thread
        only; None: every core this process may use). Each dimension's
        search tree is built in parts and queried over ranges of points;
        the neighbours, laid side by side, are summed over the whole list
        in index order, so every number of workers gives the same bits.

    Returns
    -------
    FalseNeighbours
        Named tuple ``(E1, E2)`` of two arrays of shape (mmax,); element
        d - 1 holds the value for dimension d. NaN where a ratio cannot be
        formed (no point has a neighbour, or N <= d tau).

    Raises
    ------
    TypeError
        An argument of the wrong type.
    ArgumentError
        tau, mmax or w below 1, a count that is not an integer, `x` not a
        vector or not finite.

    Notes
    -----
    In each dimension d = 1..mmax+1 the M_d = N - d tau delay vectors
    :math:`v_i = (x_i, x_{i+\\tau}, \\ldots, x_{i+(d-1)\\tau})` find their
    nearest neighbour j in the max norm D_d (at least w samples away,
    distance 0 excluded, the earliest among equal distances). With
    :math:`\\delta_i = |x_{i+d\\tau} - x_{j+d\\tau}|`,

    .. math:: E(d) = \\langle \\max(D_d(i,j), \\delta_i) / D_d(i,j) \\rangle,\\quad
              E^*(d) = \\langle \\delta_i \\rangle,\\quad
              E_1(d) = \\frac{E(d+1)}{E(d)},\\quad E_2(d) = \\frac{E^*(d+1)}{E^*(d)}.

    References
    ----------
    L. Cao, "Practical method for determining the minimum embedding
    dimension of a scalar time series", Physica D 110, 43-50 (1997).

    Examples
    --------
    >>> import phasekit
    >>> x = phasekit.convection_flow([1, 1, 1], 0.01, 15000, 10, 28, 8/3)[5000::5, 0]
    >>> E1, E2 = phasekit.false_neighbour_scan(x, 3, 6, 20)
    >>> E1.round(2).tolist()
    [0.0, 0.34, 0.93, 0.95, 0.97, 0.97]
    """
    function = "false_neighbour_scan"
    x = _convert.vector(x, "x", function)
    tau = _convert.count(tau, "tau", function)
    mmax = _convert.count(mmax, "mmax", function)
    w = _convert.count(w, "w", function)
    return FalseNeighbours(*_run_call(function, progress, workers, "false_neighbour_scan_plan",
                                      x, tau, mmax, w))


@_documented()
def lyapunov_divergence(x, tau, m, w, K, *, progress=False, workers=1):
    """Mean log divergence of nearest neighbours: the largest Lyapunov exponent.

    Parameters
    ----------
    x : array_like, N finite values
        The series.
    tau : int
        Embedding delay, in samples, at least 1.
    m : int
        Embedding dimension, at least 1.
    w : int
        Theiler window, in samples, at least 1.
    K : int
        Number of steps followed, at least 0.
    {progress}
    workers : int or None, optional
        Threads to share the call's work among (default 1: this thread
        only; None: every core this process may use). The search tree is
        built in parts and queried over ranges of points, and the
        logarithms are taken in parts; they are added over the whole list
        in index order, on one thread, so every number of workers gives
        the same bits.

    Returns
    -------
    LyapunovDivergence
        Named tuple ``(y, count)`` of two arrays of shape (K + 1,): the mean
        natural log of the distance after k steps (NaN where count is 0) and
        the number of pairs averaged.

    Raises
    ------
    TypeError
        An argument of the wrong type.
    ArgumentError
        tau, m or w below 1, K negative, a count that is not an integer,
        `x` not a vector or not finite.

    Notes
    -----
    The first P = N - (m - 1) tau - K delay vectors find their nearest
    neighbour j (max norm D, at least w samples away, distance 0
    excluded); both are followed k = 0..K steps and

    .. math:: y(k) = \\langle \\log D(v_{i+k}, v_{j+k}) \\rangle

    over the pairs with a positive distance. The largest Lyapunov exponent
    is the slope of y against k dt where y grows linearly.

    References
    ----------
    M. T. Rosenstein, J. J. Collins and C. J. De Luca, "A practical method
    for calculating largest Lyapunov exponents from small data sets",
    Physica D 65, 117-134 (1993).

    Examples
    --------
    >>> import phasekit
    >>> x = phasekit.convection_flow([1, 1, 1], 0.01, 15000, 10, 28, 8/3)[5000::5, 0]
    >>> y, count = phasekit.lyapunov_divergence(x, 3, 5, 20, 10)
    >>> round(float((y[8] - y[0]) / (8 * 0.05)), 2)  # slope per unit of time
    1.37
    """
    function = "lyapunov_divergence"
    x = _convert.vector(x, "x", function)
    tau = _convert.count(tau, "tau", function)
    m = _convert.count(m, "m", function)
    w = _convert.count(w, "w", function)
    K = _convert.count(K, "K", function)
    return LyapunovDivergence(*_run_call(function, progress, workers, "lyapunov_divergence_plan",
                                         x, tau, m, w, K))
