"""The estimators: the bits of the Octave estimators on the same series (from
estimator_bits.txt, written by estimator_bits.m), the numbers they must reach,
their refusals, and the docstring examples."""

import dataclasses
import doctest
import functools
import math
import os
import pathlib
import shutil
import struct
import subprocess

import numpy as np
import pytest

import phasekit
from phasekit import estimators

TABLE = pathlib.Path(__file__).with_name("estimator_bits.txt")
HAVE_NEIGHBOURS = hasattr(phasekit, "false_neighbour_scan") and hasattr(
    phasekit, "lyapunov_divergence")


def from_hex(text):
    return struct.unpack(">d", bytes.fromhex(text))[0]


def read_table():
    table = {}
    for line in TABLE.read_text().splitlines():
        if line.startswith("#"):
            continue
        name, _, rest = line.partition(" | ")
        field, *values = rest.split()
        table.setdefault(name, {})[field] = values
    return table


EXPECTED = read_table()


@functools.lru_cache(maxsize=None)
def series(name):
    """The series of estimator_bits.m, built the same way."""
    if name == "lorenz":
        T = phasekit.convection_flow([1, 1, 1], 0.01, 5000 + 5 * 20000, 10, 28, 8 / 3)
        return T[5000::5][:20000, 0].copy()
    if name == "rossler":
        T = phasekit.spiral_flow([1, 1, 0], 0.05, 4000 + 5 * 20000, 0.2, 0.2, 5.7)
        return T[4000::5][:20000, 0].copy()
    if name == "sine":
        return np.array([math.sin(0.15 * t) for t in range(5000)])
    if name == "noise":
        values, s = [], 12345
        for _ in range(5000):
            s = 16807 * s % 2147483647
            values.append(s / 2147483647)
        return np.array(values)
    if name == "noisy_sine":
        return series("sine") + 0.4 * (series("noise") - 0.5)
    raise KeyError(name)


CASES = {
    "delay lorenz": lambda: phasekit.estimate_delay(series("lorenz")),
    "delay noisy_sine": lambda: phasekit.estimate_delay(series("noisy_sine"), max_lag=20),
    "delay cc lorenz": lambda: phasekit.estimate_delay(series("lorenz"), method="cc"),
    "window lorenz": lambda: phasekit.estimate_window(series("lorenz")),
    "window rossler": lambda: phasekit.estimate_window(series("rossler"), max_delay=40),
    "D2 lorenz": lambda: phasekit.correlation_dimension(series("lorenz")),
    "D2 rossler": lambda: phasekit.correlation_dimension(series("rossler")),
    "D2 sine": lambda: phasekit.correlation_dimension(series("sine")),
    "D2 noise": lambda: phasekit.correlation_dimension(series("noise")),
    "D2 lorenz offset": lambda: phasekit.correlation_dimension(
        series("lorenz")[:6000] + 1000, delay=3, dimensions=range(2, 7), top=2),
    "K lorenz": lambda: phasekit.kolmogorov_entropy(series("lorenz"), 20, bound=0.906),
    "K lorenz low bound": lambda: phasekit.kolmogorov_entropy(series("lorenz"), 20, bound=0.5),
    "K rossler": lambda: phasekit.kolmogorov_entropy(series("rossler"), 4, bound=None,
                                                     dimensions=range(1, 13)),
    "K noise": lambda: phasekit.kolmogorov_entropy(series("noise"), 1, bound=None),
    "dimension lorenz": lambda: phasekit.estimate_dimension(series("lorenz"), 3),
    "dimension noise": lambda: phasekit.estimate_dimension(series("noise"), 1),
    "lambda lorenz": lambda: phasekit.lyapunov_exponent(series("lorenz"), 20),
    "lambda rossler": lambda: phasekit.lyapunov_exponent(series("rossler"), 4),
    "lambda noise": lambda: phasekit.lyapunov_exponent(series("noise"), 1, dimension=5),
    "K lorenz own bound": lambda: phasekit.kolmogorov_entropy(series("lorenz"), 20),
    "D2 sine surrogates": lambda: phasekit.correlation_dimension(series("sine"), surrogates=3,
                                                                 seed=5),
    "K noisy_sine surrogates": lambda: phasekit.kolmogorov_entropy(
        series("noisy_sine"), 1, bound=None, surrogates=3),
    "dimension noisy_sine surrogates": lambda: phasekit.estimate_dimension(
        series("noisy_sine"), 10, surrogates=3),
}
NEEDS_NEIGHBOURS = {"dimension lorenz", "dimension noise", "lambda lorenz", "lambda rossler",
                    "lambda noise", "K lorenz own bound", "dimension noisy_sine surrogates"}
# The comparison's fields of INFO, as the Python result's comparison holds them.
COMPARISON = {"surrogate_estimates": "estimates", "surrogate_p": "p", "differs": "differs"}


@functools.lru_cache(maxsize=None)
def run(name):
    if name in NEEDS_NEIGHBOURS and not HAVE_NEIGHBOURS:
        pytest.skip("this build has no nearest-neighbour calls")
    return CASES[name]()


def bits_of(value):
    return [struct.pack(">d", v).hex() for v in np.asarray(value, dtype=np.float64).ravel()]


def compare(result, expected, skip=()):
    """Every recorded field of the Octave estimator against the Python result."""
    for field, values in expected.items():
        if field in skip:
            continue
        if field == "notes":
            assert len(result.notes) == int(values[0]), result.notes
            continue
        got = (getattr(result.comparison, COMPARISON[field]) if field in COMPARISON
               else getattr(result, field))
        if field == "differs":
            got = float(got)
        if field == "range":  # indices: the Octave ones count from 1
            got = [] if got is None else [i + 1 for i in got]
        if field == "converged":
            got = float(got)
        assert bits_of(got) == values, field


def test_every_case_of_the_table_has_a_python_call():
    assert set(EXPECTED) <= set(CASES)
    assert len(EXPECTED) >= 14


@pytest.mark.parametrize("name", sorted(CASES))
def test_the_octave_estimators_bits(name):
    if name not in EXPECTED:
        pytest.skip("the table was written without the nearest-neighbour plug-ins")
    compare(run(name), EXPECTED[name])


def test_the_table_is_what_the_octave_estimators_give_now(tmp_path):
    """estimator_bits.txt written again by the Octave estimators of this tree:
    a rule changed on one side only shows here."""
    plugins = os.environ.get("PHASEKIT_OCTAVE_PLUGINS")
    octave = shutil.which("octave-cli")
    if not plugins or not octave:
        pytest.skip("needs octave-cli and PHASEKIT_OCTAVE_PLUGINS, the Octave plug-ins' folder")
    written = tmp_path / "estimator_bits.txt"
    subprocess.run([octave, "--no-gui", "-q", "-f", "--no-history", str(TABLE.with_suffix(".m")),
                    plugins, str(written)],
                   check=True, timeout=300)
    now, committed = written.read_text().splitlines(), TABLE.read_text().splitlines()
    if any(line.startswith("dimension lorenz") for line in now):
        assert now == committed
    else:  # plug-ins without the nearest-neighbour calls write the other cases only
        assert now == [line for line in committed if line.split(" | ")[0] not in NEEDS_NEIGHBOURS]


# --- What the estimates must reach, on the demo's series and the controls.

def within(target, tolerance):
    return lambda r: abs(r.estimate - target) <= tolerance and r.converged


def cannot_judge(fragment):
    return lambda r: math.isnan(r.estimate) and not r.converged and fragment in " ".join(r.notes)


TARGETS = [
    ("delay lorenz", within(3, 0)),
    ("D2 lorenz", within(2.05, 0.05)),
    ("D2 rossler", within(2.0, 0.15)),
    ("D2 sine", within(1, 0.05)),
    ("D2 noise", cannot_judge("no plateau")),
    ("K lorenz", lambda r: 0.5 < r.estimate <= 0.906 + r.spread and r.reserve >= 32),
    ("K lorenz low bound", lambda r: not r.converged and "exceeds" in " ".join(r.notes)),
    ("K noise", cannot_judge("cannot be judged")),
    ("dimension lorenz", within(3, 0)),
    ("dimension noise", cannot_judge("looks random")),
    ("lambda lorenz", within(0.906, 0.0906)),
    ("lambda rossler", within(0.0714, 0.2 * 0.0714)),
    ("lambda noise", cannot_judge("no linear range")),
]


@pytest.mark.parametrize("name, reached", TARGETS, ids=[name for name, _ in TARGETS])
def test_the_estimates_reach_their_targets(name, reached):
    assert reached(run(name)), (run(name).estimate, run(name).notes)


def test_a_noisy_sine_has_no_plateau():
    found = phasekit.correlation_dimension(series("noisy_sine"))
    assert math.isnan(found.estimate) and found.notes[0].startswith("no plateau")


def test_the_mean_is_removed_before_the_radii_apply():
    x = series("lorenz")[:6000]
    plain = phasekit.correlation_dimension(x, delay=3, dimensions=range(2, 7), top=2)
    assert abs(run("D2 lorenz offset").estimate - plain.estimate) <= 0.02


def test_the_default_bound_is_the_lyapunov_exponent_at_the_entropys_delay():
    found = run("K lorenz own bound")
    exponent = phasekit.lyapunov_exponent(series("lorenz"), 20, delay=found.delay)
    assert found.delay == 6 and found.bound == exponent.estimate


# --- Short series end at once: a refusal or a verdict, never a confident number.

@pytest.mark.parametrize("n", [5, 10, 20, 100, 300])
def test_short_series_are_refused_or_judged(n):
    x = series("lorenz")[:n]
    for call in (phasekit.estimate_delay, phasekit.correlation_dimension,
                 lambda x: phasekit.kolmogorov_entropy(x, 20)):
        try:
            found = call(x)
        except phasekit.ArgumentError as error:
            assert error.identifier.endswith(":tooShort"), error.identifier
        else:
            assert math.isnan(found.estimate) or not found.converged


@pytest.mark.parametrize("n", [100, 300, 1000])
def test_series_of_a_hundred_to_a_thousand_samples_are_estimated_with_a_note(n):
    x = series("lorenz")[:n]
    for call in (phasekit.correlation_dimension, lambda x: phasekit.kolmogorov_entropy(x, 20),
                 lambda x: phasekit.lyapunov_exponent(x, 20)):
        found = call(x)
        assert not found.converged and found.note_codes, (n, found.estimate)
        assert len(found.note_codes) == len(found.notes)


def test_a_short_series_has_fewer_bins():
    short = phasekit.estimate_delay(series("lorenz")[:200])
    # Ten time units of Lorenz x: its segments' means drift with the lobes.
    assert short.note_codes == ("shortSeries", "nonStationary"), short.notes
    assert short.bins == 8 and not short.converged
    shortest = phasekit.estimate_delay(series("lorenz")[:50])
    assert shortest.bins == 5 and not shortest.converged


def test_a_rate_is_any_positive_real():
    x = series("lorenz")
    whole = phasekit.kolmogorov_entropy(x, 1, bound=None)
    for fs in (0.5, 1.5, 20):
        scaled = phasekit.kolmogorov_entropy(x, fs, bound=None)
        assert scaled.estimate == pytest.approx(whole.estimate * fs, rel=1e-12)
        assert scaled.converged == whole.converged
    slow = phasekit.lyapunov_exponent(x, 0.5, delay=3, dimension=3)
    assert slow.estimate == pytest.approx(run("lambda lorenz").estimate / 40, rel=1e-12)


# --- Refusals: the identifiers of the other hosts' estimators, and what to do.

def with_hole():
    x = series("lorenz")[:3000].copy()
    x[1233] = np.nan
    return x


REFUSALS = [
    (lambda: phasekit.estimate_delay(series("lorenz")[:10]), "estimate_delay:tooShort",
     "at least 20"),
    (lambda: phasekit.estimate_delay(series("lorenz")[:400], max_lag=150),
     "estimate_delay:tooShort", "at least 600"),
    (lambda: phasekit.estimate_delay(with_hole()), "estimate_delay:notFinite", "x[1233]"),
    (lambda: phasekit.estimate_delay(series("lorenz")[:400].reshape(20, 20)),
     "estimate_delay:notVector", "20x20"),
    (lambda: phasekit.estimate_delay([]), "estimate_delay:notVector", "vector"),
    (lambda: phasekit.estimate_delay(series("lorenz"), method="mean"),
     "estimate_delay:badOption", "'cc'"),
    (lambda: phasekit.estimate_delay(series("lorenz"), bins=1), "estimate_delay:badOption",
     "at least 2"),
    (lambda: phasekit.estimate_delay(series("lorenz")[:100], method="cc", max_lag=30),
     "estimate_delay:tooShort", "estimate_delay: the series has 100"),
    (lambda: phasekit.correlation_dimension(np.full(5000, 2.0)),
     "correlation_dimension:constant", "constant"),
    (lambda: phasekit.estimate_window(series("lorenz")[:10]), "estimate_window:tooShort",
     "at least 20"),
    (lambda: phasekit.estimate_window(np.append(series("lorenz")[:3000], np.inf)),
     "estimate_window:notFinite", "x[3000]"),
    (lambda: phasekit.estimate_window(series("lorenz"), length=20), "estimate_window:badOption",
     "at least"),
    (lambda: phasekit.correlation_dimension(series("lorenz")[:500], delay=30),
     "correlation_dimension:tooShort", "at least 640"),
    (lambda: phasekit.correlation_dimension(with_hole()), "correlation_dimension:notFinite",
     "x[1233]"),
    (lambda: phasekit.correlation_dimension(series("lorenz"), dimensions=[3, 2]),
     "correlation_dimension:badOption", "ascending"),
    (lambda: phasekit.correlation_dimension(series("lorenz"), radii=[0.1, 0.2]),
     "correlation_dimension:badOption", "at least 3"),
    (lambda: phasekit.correlation_dimension(series("lorenz"), dimensions=[1, 2], top=3),
     "correlation_dimension:badOption", "exceeds"),
    (lambda: phasekit.correlation_dimension(series("lorenz"), tolerance=math.nan),
     "correlation_dimension:badOption", "NaN"),
    (lambda: phasekit.kolmogorov_entropy(np.ones(5000), 1), "kolmogorov_entropy:constant",
     "constant"),
    (lambda: phasekit.kolmogorov_entropy(series("lorenz")[:9], 20), "kolmogorov_entropy:tooShort",
     "at least 20"),
    (lambda: phasekit.kolmogorov_entropy(series("lorenz")[:2000], 0), "kolmogorov_entropy:badRate",
     "above 0"),
    (lambda: phasekit.kolmogorov_entropy(series("lorenz")[:2000], -100),
     "kolmogorov_entropy:badRate", "above 0"),
    (lambda: phasekit.kolmogorov_entropy(series("lorenz")[:2000], math.nan),
     "kolmogorov_entropy:badRate", "above 0"),
    (lambda: phasekit.kolmogorov_entropy(series("lorenz")[:500], 20, delay=6),
     "kolmogorov_entropy:tooShort", "are needed"),
    (lambda: phasekit.kolmogorov_entropy(series("lorenz"), 20, radius=0),
     "kolmogorov_entropy:badOption", "above 0"),
    (lambda: phasekit.lyapunov_exponent(series("lorenz"), 20, min_headroom=1),
     "lyapunov_exponent:badOption", "above 1"),
    (lambda: phasekit.kolmogorov_entropy(series("lorenz"), 20, dimensions=[1, 2]),
     "kolmogorov_entropy:badOption", "at least 3"),
    (lambda: phasekit.lyapunov_exponent(series("lorenz")[:2000], math.inf),
     "lyapunov_exponent:badRate", "above 0"),
    (lambda: phasekit.estimate_dimension(series("lorenz")[:2000], 0.5),
     "estimate_dimension:badDelay", "whole"),
    (lambda: phasekit.estimate_dimension(series("lorenz")[:2000], 0),
     "estimate_dimension:badDelay", "at least 1"),
    (lambda: phasekit.estimate_dimension(series("lorenz")[:50], 3), "estimate_dimension:tooShort",
     "are needed"),
]


@pytest.mark.parametrize("call, reason, fragment", REFUSALS,
                         ids=[f"{reason}-{k}" for k, (_, reason, _) in enumerate(REFUSALS)])
def test_refusals_name_the_estimator_and_the_reason(call, reason, fragment):
    with pytest.raises(phasekit.ArgumentError) as refused:
        call()
    assert refused.value.identifier == "phasekit:" + reason
    assert fragment in str(refused.value)


@pytest.mark.parametrize("call", [
    lambda: phasekit.estimate_delay(["a", "b"]),
    lambda: phasekit.estimate_delay(series("lorenz") + 0j),
    lambda: phasekit.kolmogorov_entropy(series("lorenz"), "abc"),
    lambda: phasekit.kolmogorov_entropy(series("lorenz"), 20, bound="high"),
    lambda: phasekit.estimate_dimension(series("lorenz"), 3, max_dimension="10"),
    lambda: phasekit.correlation_dimension(series("lorenz"), delay=True),
])
def test_arguments_of_the_wrong_type_raise_type_error(call):
    with pytest.raises(TypeError):
        call()


# --- Series of every form read alike, left alone, results that cannot change.

def test_rows_lists_integers_and_singles_give_the_same_delay():
    x = np.round(1000 * series("lorenz")[:3000])
    column = phasekit.estimate_delay(x)
    assert column.estimate == 3 and column.converged
    for form in (x.reshape(1, -1), x.reshape(-1, 1), x.tolist(), x.astype(np.int32),
                 x.astype(np.float32), x[::-1][::-1]):
        again = phasekit.estimate_delay(form)
        assert again.estimate == column.estimate
        assert bits_of(again.information) == bits_of(column.information)


def test_the_series_is_left_alone_and_results_are_frozen():
    x = series("lorenz")[:6000].copy()
    kept = x.copy()
    found = phasekit.correlation_dimension(x, delay=3, dimensions=range(2, 7), top=2)
    assert np.array_equal(x, kept)
    with pytest.raises(dataclasses.FrozenInstanceError):
        found.estimate = 2.0
    with pytest.raises(ValueError):
        found.C[0, 0] = 1.0


@pytest.mark.parametrize("call", [
    lambda x, w: phasekit.correlation_dimension(x, workers=w),
    lambda x, w: phasekit.lyapunov_exponent(x, 20, workers=w),
    lambda x, w: phasekit.estimate_window(x, workers=w),
    # 6000 samples, more than twice 2500 vectors: the reference runs.
    lambda x, w: phasekit.correlation_dimension(x, reference_points=2500, workers=w),
    lambda x, w: phasekit.kolmogorov_entropy(x, 20, workers=w),
])
def test_workers_give_the_same_bits(call):
    x = series("lorenz")[:6000]
    alone, shared = call(x, 1), call(x, 3)
    for field in dataclasses.fields(alone):
        a, b = getattr(alone, field.name), getattr(shared, field.name)
        if isinstance(a, np.ndarray):
            assert bits_of(a) == bits_of(b), field.name
        elif isinstance(a, float):
            assert bits_of(a) == bits_of(b), field.name
        else:
            assert a == b, field.name


def test_the_cc_delay_is_estimate_windows():
    x = np.round(1000 * series("lorenz")[:3000])
    cc = phasekit.estimate_delay(x, method="cc", max_lag=30)
    window = phasekit.estimate_window(x, max_delay=30)
    assert cc.estimate == window.delay and cc.window.Scor.size == 30
    assert bits_of(cc.window.Scor) == bits_of(window.Scor)


def test_the_docstring_examples_run():
    failures, attempted = doctest.testmod(estimators, raise_on_error=False, report=True)
    assert attempted >= 12 and failures == 0


# --- The comparison with surrogates.

def test_the_surrogates_are_shared_among_workers_with_the_same_bits():
    x = series("sine")[:3000].copy()
    kept = x.copy()
    one = phasekit.correlation_dimension(x, surrogates=4, seed=3)
    shared = phasekit.correlation_dimension(x, surrogates=4, seed=3, workers=3, progress=True)
    assert np.array_equal(x, kept)
    assert bits_of(shared.comparison.estimates) == bits_of(one.comparison.estimates)
    assert bits_of(shared.estimate) == bits_of(one.estimate)
    assert shared.comparison.verdict == one.comparison.verdict
    fewer = phasekit.correlation_dimension(x, surrogates=2, seed=3, workers=2)
    assert bits_of(fewer.comparison.estimates) == bits_of(one.comparison.estimates[:2])
    assert phasekit.correlation_dimension(x).comparison is None


@pytest.mark.parametrize("options, reason", [
    ({"surrogates": 0}, "badOption"),
    ({"surrogates": 2.5}, "badOption"),
    ({"seed": 4}, "badOption"),
    ({"surrogates": 3, "seed": -1}, "badSeed"),
    ({"surrogates": 3, "seed": 2 ** 54}, "badSeed"),
])
def test_a_bad_comparison_is_refused_before_any_work(options, reason):
    with pytest.raises(phasekit.ArgumentError) as refused:
        phasekit.kolmogorov_entropy(series("noise")[:300], 1, **options)
    assert refused.value.identifier == f"phasekit:kolmogorov_entropy:{reason}"
    with pytest.raises(TypeError):
        phasekit.lyapunov_exponent(series("noise"), 1, surrogates="19")
    with pytest.raises(TypeError):
        phasekit.estimate_delay(series("noise"), surrogates=19)
