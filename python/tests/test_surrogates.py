"""The surrogate calls: the case table's surrogates and rank tests bit for
bit, the independence of each surrogate from the others and from the
workers, and nonlinearity_test's result and refusals."""
import numpy as np
import pytest

import phasekit
from phasekit import _core

from test_case_table import CASES, values_of

needs_table = pytest.mark.skipif(not CASES, reason="the case table is not in this tree")


def decoded(argument):
    kind, rows, columns, words = argument
    values = values_of(words)
    if kind == "char":
        return "".join(chr(int(v)) for v in values)
    return np.array(values).reshape((rows, columns), order="F")


def bits(a):
    return np.ascontiguousarray(a, dtype=np.float64).ravel().view(np.uint64).tolist()


def expected_bits(words):
    return [np.float64(v).view(np.uint64) for v in values_of(words[2:])]


def table_cases(plugin):
    return [c for c in CASES if c["plugin"] == plugin and c["expected"][0][0] == "value"]


@needs_table
@pytest.mark.parametrize("case", table_cases("surrogates"), ids=lambda c: c["label"])
def test_surrogates_give_the_table_bits(case):
    x, n, kind, seed, *cap = [decoded(a) for a in case["args"]]
    S = phasekit.surrogates(x.ravel(), int(n[0, 0]), kind, int(seed[0, 0]),
                            max_iterations=int(cap[0][0, 0]) if cap else None)
    # The plug-in's N x n column-major is the (n, N) array in row order.
    assert bits(S) == expected_bits(case["expected"][0][1])
    if case["nlhs"] > 1:
        assert bits(S.iterations.astype(np.float64)) == expected_bits(case["expected"][1][1])


@needs_table
@pytest.mark.parametrize("case", table_cases("surrogate_rank_test"), ids=lambda c: c["label"])
def test_rank_test_gives_the_table_outcome(case):
    x, t, T = [decoded(a) for a in case["args"]]
    r = _core.surrogate_rank_test(x.ravel(), float(t[0, 0]), np.ascontiguousarray(T.ravel()))
    p, rejected, verdict, caveats = [e[1] for e in case["expected"]]
    assert bits([r["p"]]) == expected_bits(p)
    assert float(r["rejected"]) == values_of(rejected[2:])[0]
    assert r["verdict"] == "".join(chr(int(v)) for v in values_of(verdict[2:]))
    assert "\n".join(r["caveats"]) == "".join(chr(int(v)) for v in values_of(caveats[2:]))


@pytest.mark.parametrize("kind", phasekit.surrogates.__globals__["KINDS"])
def test_each_surrogate_is_the_same_whatever_the_others_and_the_workers(kind):
    x = np.sin(0.37 * np.arange(301)) ** 3 + 0.1 * np.cos(1.3 * np.arange(301))
    before = x.copy()
    whole = phasekit.surrogates(x, 7, kind, 11)
    shared = phasekit.surrogates(x, 7, kind, 11, workers=3)
    fewer = phasekit.surrogates(x, 4, kind, 11)
    assert bits(whole) == bits(shared) and bits(whole[:4]) == bits(fewer)
    assert whole.iterations.tolist() == shared.iterations.tolist()
    assert bits(x) == bits(before)
    if kind != "phase":
        assert (np.sort(whole, axis=1) == np.sort(x)).all()


def test_nonlinearity_test_reports_its_verdict_and_statistics():
    x = phasekit.convection_flow([1, 1, 1], 0.01, 15000, 10, 28, 8 / 3)[5000::5, 0]
    one = phasekit.nonlinearity_test(x, "time_reversal_asymmetry", surrogates=39, seed=2)
    many = phasekit.nonlinearity_test(x, "time_reversal_asymmetry", surrogates=39, seed=2,
                                      workers=4)
    assert bits(one.surrogates) == bits(many.surrogates) and one.p == many.p
    assert one.surrogates.shape == (39,) and one.iterations.shape == (39,)
    assert one.data == phasekit.time_reversal_asymmetry(x, 1)
    assert one.verdict in ("nonlinear structure detected at the 5 % level",
                           "consistent with a linear Gaussian process, possibly measured "
                           "through a static monotone function")
    assert one.rejected == (one.p <= 0.05)
    drift = phasekit.nonlinearity_test(np.arange(400.0) + np.sin(np.arange(400.0)))
    assert any(c.startswith("non-stationarity") for c in drift.caveats)
    assert any(c.startswith("end mismatch") for c in drift.caveats)


@pytest.mark.parametrize("call, reason", [
    (lambda: phasekit.nonlinearity_test(np.random.default_rng(0).standard_normal(300),
                                        surrogates=19), "tooFewSurrogates"),
    (lambda: phasekit.nonlinearity_test([1.0, 2.0, 3.0, 4.0], "entropy"), "unknownStatistic"),
    (lambda: phasekit.nonlinearity_test(np.arange(50.0), "correlation_sum_at"), "noRadius"),
    (lambda: phasekit.nonlinearity_test(np.ones(100)), "constant"),
    (lambda: phasekit.surrogates(np.arange(9.0), 2, "fourier"), "unknownKind"),
    (lambda: phasekit.surrogates(np.arange(9.0), 2, seed=-1), "badSeed"),
    (lambda: phasekit.surrogates(np.arange(9.0), 2, seed=0.5), "badSeed"),
    (lambda: phasekit.surrogates(np.arange(9.0), 2, seed=2 ** 53 + 1), "badSeed"),
    (lambda: _core.surrogates_part(np.arange(9.0), 1, "shuffle", 2 ** 53 + 1, 0, 1, 1, None),
     "badSeed"),
    (lambda: phasekit.surrogates(np.arange(9.0), 0), "outOfRange"),
    (lambda: phasekit.surrogates([1.0, np.nan, 2.0], 1), "notFinite"),
    (lambda: phasekit.prediction_error(np.arange(9.0), 1, 3, 7), "tooShort"),
])
def test_bad_input_is_refused_with_its_identifier(call, reason):
    with pytest.raises(phasekit.ArgumentError) as caught:
        call()
    assert caught.value.identifier.endswith(":" + reason)


def test_the_largest_seed_is_two_to_the_53():
    assert phasekit.surrogates(np.arange(9.0), 1, "shuffle", seed=2 ** 53).shape == (1, 9)
    assert _core.surrogates_part(np.arange(9.0), 1, "shuffle", 2 ** 53, 0, 1, 1, None)[0].shape \
        == (1, 9)


def test_an_unknown_kind_is_refused_naming_the_cores_kinds():
    with pytest.raises(phasekit.ArgumentError) as caught:
        phasekit.surrogates(np.arange(9.0), 2, "fourier")
    assert str(caught.value) == "kind must be 'shuffle', 'phase', 'aaft' or 'iaaft'; got 'fourier'."
