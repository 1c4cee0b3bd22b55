"""The estimators on series they were not tuned on: the invariants of maps
and flows known from the literature, and no converged number where the data
do not support one (drift, outliers, coarse quantisation, noise).

Literature values: Henon (a 1.4, b 0.3) D2 1.21, lambda_1 0.419, K 0.325;
logistic (r 4) D2 1, lambda_1 ln 2; Ikeda (u 0.9) lambda_1 0.507;
Lorenz D2 2.05; Mackey-Glass (tau 17) D2 1.95 (Grassberger & Procaccia 1983;
Sprott, Chaos and Time-Series Analysis, 2003).
"""

import functools
import math

import numpy as np
import pytest

import phasekit

HAVE_NEIGHBOURS = all(hasattr(phasekit, name)
                      for name in ("false_neighbour_scan", "lyapunov_divergence"))
N = 20000


def iterate(step, state, n, skip=1000):
    """The first coordinate of n iterates of `step` after `skip` transients."""
    out = np.empty(n)
    for i in range(n + skip):
        state = step(*state)
        if i >= skip:
            out[i - skip] = state[0]
    return out


def ikeda_step(x, y, u=0.9):
    t = 0.4 - 6 / (1 + x * x + y * y)
    return (1 + u * (x * math.cos(t) - y * math.sin(t)),
            u * (x * math.sin(t) + y * math.cos(t)))


def lorenz(n, every=5):
    """Lorenz x every 0.05 time units (every 5 steps of 0.01)."""
    T = phasekit.convection_flow([1, 1, 1], 0.01, (n + 2000) * every, 10, 28, 8 / 3)
    return T[2000 * every::every, 0][:n].copy()


def mackey_glass(n, tau=17.0, dt=0.1, every=10, skip=5000):
    """Euler steps of dx/dt = 0.2 x(t - tau) / (1 + x(t - tau)^10) - 0.1 x(t),
    sampled every 1.0."""
    lag = int(tau / dt)
    total = (n + skip) * every
    x = np.empty(total + lag)
    x[:lag] = 1.2
    for i in range(lag, total + lag):
        delayed = x[i - lag]
        x[i] = x[i - 1] + dt * (0.2 * delayed / (1 + delayed ** 10) - 0.1 * x[i - 1])
    return x[lag + skip * every::every][:n].copy()


def ar1(n, c, seed):
    e = np.random.default_rng(seed).standard_normal(n)
    x = np.empty(n)
    x[0] = e[0]
    for i in range(1, n):
        x[i] = c * x[i - 1] + e[i]
    return x


SPIKES = (1203, 5517, 9001, 14444, 18250)


@functools.lru_cache(maxsize=None)
def series(name):
    if name == "henon":
        return iterate(lambda x, y: (1 - 1.4 * x * x + y, 0.3 * x), (0.1, 0.0), N)
    if name == "logistic":
        return iterate(lambda x: (4 * x * (1 - x),), (0.3141,), N)
    if name == "ikeda":
        return iterate(ikeda_step, (0.1, 0.1), N)
    if name == "lorenz":
        return lorenz(N)
    if name == "mackey-glass":
        return mackey_glass(N)
    if name == "white":
        return np.random.default_rng(1).standard_normal(N)
    if name == "ar1":
        return ar1(N, 0.95, 2)
    if name == "walk":
        return np.cumsum(np.random.default_rng(3).standard_normal(N))
    if name == "lorenz+spikes":
        x = lorenz(N)
        x[list(SPIKES)] += 100 * x.std() * np.array([1, -1, 1, 1, -1])
        return x
    if name == "lorenz+drift":
        x = lorenz(N)
        return x + 2 * x.std() * np.arange(N) / N
    if name == "periodic":
        # A forced hardening oscillator on its period-3 orbit, 75 samples a
        # period: the delay vectors repeat.
        T = phasekit.hard_spring_flow([1, 0, 0], 2 * math.pi / 100, 4 * N + 4000, 0.05, 1, 7.5, 1)
        return T[4000::4, 0][:N].copy()
    if name == "line":
        return np.arange(3000.0)
    if name == "lorenz 8-bit":
        x = lorenz(N)
        return np.round((x - x.min()) / (x.max() - x.min()) * 255)
    raise KeyError(name)


def D2(name):
    return phasekit.correlation_dimension(series(name))


def lyapunov(name, fs=1.0):
    return phasekit.lyapunov_exponent(series(name), fs)


def entropy(name, fs=1.0):
    return phasekit.kolmogorov_entropy(series(name), fs)


def within(value, tolerance):
    return lambda found: found.converged and abs(found.estimate - value) <= tolerance


INVARIANTS = [
    ("Henon D2", lambda: D2("henon"), within(1.21, 0.05)),
    ("Henon dimension", lambda: phasekit.estimate_dimension(series("henon"), 1), within(2, 0)),
    ("Henon lambda", lambda: lyapunov("henon"), within(0.419, 0.0419)),
    ("Henon K", lambda: entropy("henon"), within(0.325, 0.1)),
    ("logistic D2", lambda: D2("logistic"), within(1.0, 0.05)),
    ("logistic lambda", lambda: lyapunov("logistic"), within(math.log(2), 0.05 * math.log(2))),
    ("Ikeda lambda", lambda: lyapunov("ikeda"), within(0.507, 0.0507)),
    ("Lorenz D2", lambda: D2("lorenz"), within(2.05, 0.05)),
    ("Mackey-Glass D2", lambda: D2("mackey-glass"), within(1.95, 0.15)),
]
NEEDS_NEIGHBOURS = {"Henon dimension", "Henon lambda", "logistic lambda", "Ikeda lambda"}


@pytest.mark.parametrize("name, run, reached", INVARIANTS, ids=[row[0] for row in INVARIANTS])
def test_known_invariants_are_reached(name, run, reached):
    if name in NEEDS_NEIGHBOURS and not HAVE_NEIGHBOURS:
        pytest.skip("this build has no nearest-neighbour calls")
    found = run()
    assert reached(found), (found.estimate, found.converged, found.notes)


@pytest.mark.parametrize("name, delay, converged, code", [
    ("henon", 1, False, "noMinimum"),   # a map's information falls into its floor
    ("logistic", 1, False, "noMinimum"),
    ("ikeda", 1, False, "noMinimum"),
    ("lorenz", 3, True, None),
    ("mackey-glass", 12, True, None),
    ("white", 1, False, "independent"),
    ("ar1", 20, False, "noMinimum"),
    ("walk", math.nan, False, "nonStationary"),
    ("line", 47, False, "trivial"),  # the minimum is one of the histogram's bins
    ("lorenz+drift", 11, False, "nonStationary"),  # the drift moves the minimum from 3
])
def test_the_delay_of_maps_flows_and_noise(name, delay, converged, code):
    found = phasekit.estimate_delay(series(name))
    assert (math.isnan(found.estimate) and math.isnan(delay)) or found.estimate == delay
    assert found.converged == converged
    assert code is None or code in found.note_codes, found.notes


@pytest.mark.parametrize("name, options, converged, code", [
    ("lorenz", {}, True, None),
    # A smallest Scor among independent samples is chance, with or without
    # the scan's range given.
    ("white", {}, False, "independent"),
    ("white", {"max_delay": 30}, False, "independent"),
    # A map's information has no minimum: no delay structure to read.
    ("henon", {}, False, "noMinimum"),
    ("logistic", {"max_delay": 30}, False, "noMinimum"),
    ("ar1", {}, False, "noMinimum"),
    ("line", {}, False, "trivial"),
    ("lorenz+drift", {}, False, "nonStationary"),
])
def test_the_window_of_a_flow_and_of_series_without_delay_structure(name, options, converged,
                                                                     code):
    found = phasekit.estimate_window(series(name), **options)
    assert found.converged == converged, (found.estimate, found.notes)
    assert (code is None and not found.note_codes) or code in found.note_codes, found.notes


def test_the_c_c_delay_of_a_map_is_not_converged():
    found = phasekit.estimate_delay(series("henon"), method="cc")
    assert not found.converged and "noMinimum" in found.note_codes, found.notes


UNSUPPORTED = {
    "walk": "nonStationary",
    "ar1": None,  # stationary and serially dependent: each rule finds no plateau or range
    "white": "independent",
    "lorenz+spikes": "outliers",
    "lorenz 8-bit": "quantised",
}
ESTIMATORS = {
    "D2": lambda x: phasekit.correlation_dimension(x),
    "lambda": lambda x: phasekit.lyapunov_exponent(x, 20.0),
    "K": lambda x: phasekit.kolmogorov_entropy(x, 20.0),
}


@pytest.mark.parametrize("estimator", list(ESTIMATORS))
@pytest.mark.parametrize("name", list(UNSUPPORTED))
def test_no_converged_number_where_the_data_do_not_support_one(name, estimator):
    if estimator == "lambda" and not HAVE_NEIGHBOURS:
        pytest.skip("this build has no nearest-neighbour calls")
    found = ESTIMATORS[estimator](series(name))
    assert not found.converged, (found.estimate, found.notes)
    code = UNSUPPORTED[name]
    assert code is None or code in found.note_codes, found.notes


def test_the_reference_points_of_a_long_series_agree_with_every_pair():
    # 2 * 10 ** 5 samples: beyond twice the default 50000 reference points.
    x = lorenz(200000)
    subset = phasekit.correlation_dimension(x, workers=None)
    every = phasekit.correlation_dimension(x, reference_points=math.inf, workers=None)
    assert subset.note_codes == ("referencePoints",), subset.notes
    assert subset.references == 50000 and every.references == x.size - 9 * every.delay
    assert subset.converged and every.converged
    assert abs(subset.estimate - every.estimate) <= 0.02, (subset.estimate, every.estimate)
    assert abs(subset.estimate - 2.05) <= 0.05
    # The curves themselves: C of every cell within a few per cent where
    # the top dimensions have pairs enough to read.
    readable = every.C[-3:] * 1e10 >= 1000
    assert np.allclose(subset.C[-3:][readable], every.C[-3:][readable], rtol=0.1)


def test_outliers_are_named_and_do_not_squash_the_attractor():
    found = D2("lorenz+spikes")
    note = found.notes[found.note_codes.index("outliers")]
    assert note.startswith("5 samples lie more than 10 robust units")
    assert "samples 1203, 5517, 9001, 14444, 18250" in note
    # The radii follow the bulk: the dimension is that of the clean series.
    assert abs(found.estimate - D2("lorenz").estimate) <= 0.02
    assert found.range is not None


def test_a_periodic_orbit_sampled_on_its_period_has_few_states_not_dimension_0():
    found = D2("periodic")
    assert abs(found.estimate) < 0.01 and not found.converged, (found.estimate, found.notes)
    assert found.note_codes == ("fewStates",), found.notes


def test_a_straight_line_is_trivial_not_random():
    line = np.arange(3000.0)
    found = phasekit.estimate_dimension(line, 1)
    assert found.estimate == 1 and not found.converged
    assert found.note_codes == ("trivial",)
    assert "trivial" in phasekit.correlation_dimension(line, delay=1).note_codes
