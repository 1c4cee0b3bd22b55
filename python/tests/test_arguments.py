"""How the package reads its arguments: what converts, what is refused and
how, and that nothing the caller passes is copied needlessly or changed."""

import math

import numpy as np
import pytest

import phasekit
from phasekit import _convert, _core

from described_calls import ROOT, descriptor_module

X = phasekit.convection_flow([1, 1, 1], 0.01, 6000, 10, 28, 8 / 3)[1000::5, 0]
S_STAT_BITS = 0x3F625A6E323A7C5D  # s_stat(2, X, 0.5, 3) by the Octave plug-in


def bits(value):
    return np.float64(value).view(np.uint64)


@pytest.mark.parametrize("t", [3, np.int8(3), np.uint64(3), 3.0, np.float32(3.0), np.float64(3.0)])
def test_counts_of_every_integer_form_give_the_same_bits(t):
    assert bits(phasekit.s_stat(2, X, 0.5, t)) == S_STAT_BITS


@pytest.mark.parametrize("t, reason", [
    (2.5, "notInteger"), (-0.5, "notInteger"), (math.nan, "notInteger"),
    (math.inf, "notInteger"), (2 ** 31, "notInteger"), (-(2 ** 31) - 1, "notInteger"),
    (0, "outOfRange"), (-3, "outOfRange"),
])
def test_counts_outside_the_domain_raise_argument_error(t, reason):
    with pytest.raises(phasekit.ArgumentError) as caught:
        phasekit.s_stat(3, X, 1.0, t)
    assert isinstance(caught.value, ValueError)
    assert caught.value.identifier == f"phasekit:s_stat:{reason}"


@pytest.mark.parametrize("t", [True, np.bool_(True), "2", None, 2 + 0j, [2], np.array([2])])
def test_counts_of_a_wrong_type_raise_type_error(t):
    with pytest.raises(TypeError):
        phasekit.s_stat(3, X, 1.0, t)


@pytest.mark.parametrize("r", [True, "1", None, 1j, [1.0]])
def test_scalars_of_a_wrong_type_raise_type_error(r):
    with pytest.raises(TypeError):
        phasekit.s_stat(3, X, r, 2)


@pytest.mark.parametrize("convert", [
    lambda x: x.tolist(),
    lambda x: x.reshape(-1, 1),
    lambda x: x.reshape(1, -1),
    lambda x: np.asfortranarray(x.reshape(1, -1)),
    lambda x: np.repeat(x, 2)[::2],                  # strided
    lambda x: x.astype(">f8"),                       # byte-swapped
])
def test_every_form_of_a_series_gives_the_same_bits(convert):
    assert bits(phasekit.s_stat(2, convert(X), 0.5, 3)) == S_STAT_BITS


def test_int16_and_float32_data_convert_exactly():
    samples = np.array([-3, 7, 2, 2, -8, 5, 0, 1, 4, -1] * 5, dtype=np.int16)
    expected = phasekit.lag_information(samples.astype(np.float64), 4, 6)
    for data in (samples, samples.astype(np.float32), samples.astype(np.int64)):
        assert phasekit.lag_information(data, 4, 6).tobytes() == expected.tobytes()


@pytest.mark.parametrize("x", [np.zeros((3, 4)), np.zeros((2, 2, 2)), np.zeros((1, 2, 3))])
def test_arrays_that_are_not_vectors_are_refused(x):
    with pytest.raises(phasekit.ArgumentError) as caught:
        phasekit.window_scan(x, 2)
    assert caught.value.identifier == "phasekit:window_scan:notVector"


@pytest.mark.parametrize("x", [["a", "b"], "abc", [1.0, None], [1 + 2j, 3],
                               np.array([True, False]), [[1, 2], [3]], {1: 2}])
def test_data_that_is_not_numeric_raises_type_error(x):
    with pytest.raises(TypeError):
        phasekit.window_scan(x, 2)


def test_scalar_and_empty_series_are_vectors_of_one_and_no_sample():
    assert phasekit.lag_information(5.0, 1, 4).tolist() == [0.0, 0.0]
    assert phasekit.lag_information([], 1, 4).tolist() == [0.0, 0.0]


def test_a_contiguous_float64_series_reaches_the_core_uncopied():
    x = np.linspace(0.0, 1.0, 1000)
    assert _convert.vector(x, "x", "f") is x
    assert _core.data_address(x) == x.ctypes.data
    read_only = x.copy()
    read_only.flags.writeable = False
    assert _convert.vector(read_only, "x", "f") is read_only
    assert phasekit.lag_information(read_only, 2, 8).shape == (3,)


def test_the_core_refuses_what_the_python_layer_must_have_converted():
    with pytest.raises(TypeError):
        _core.data_address(np.zeros(4, dtype=np.float32))
    with pytest.raises(TypeError):
        _core.data_address(np.zeros(8)[::2])


def test_inputs_are_left_as_they_were():
    x0 = np.array([1.0, 1.0, 1.0])
    x = X.copy()
    dims = np.array([3.0, 5.0])
    radii = np.array([0.1, 0.2])
    phasekit.convection_flow(x0, 0.01, 50, 10, 28, 8 / 3)
    phasekit.pair_count_grid(x, 2, dims, radii, 3)
    phasekit.divergence_entropy(x, 20, 1, dims, 150, 9)
    assert x0.tolist() == [1.0, 1.0, 1.0]
    assert x.tobytes() == X.tobytes()
    assert dims.tolist() == [3.0, 5.0] and radii.tolist() == [0.1, 0.2]


@pytest.mark.parametrize("x0, reason", [([1, 1], "tooFewElements"),
                                        ([1, 1, 1, 1], "tooManyElements"),
                                        ([[1, 1], [1, 1]], "notVector")])
def test_an_initial_state_needs_three_values(x0, reason):
    with pytest.raises(phasekit.ArgumentError) as caught:
        phasekit.spiral_flow(x0, 0.01, 5, 0.2, 0.2, 5.7)
    assert caught.value.identifier == f"phasekit:spiral_flow:{reason}"


@pytest.mark.parametrize("dims, reason", [([2, 2.5], "notInteger"), ([math.nan], "notInteger"),
                                          ([3e9], "notInteger"), ([[1, 2], [3, 4]], "notVector"),
                                          ([0], "outOfRange"), ([2, 5000], "outOfRange")])
def test_dimension_lists_must_hold_integers_in_the_domain(dims, reason):
    with pytest.raises(phasekit.ArgumentError) as caught:
        phasekit.divergence_entropy(X, 20, 1, dims, 50)
    assert caught.value.identifier == f"phasekit:divergence_entropy:{reason}"


def test_shapes_of_the_results():
    assert phasekit.hard_spring_flow([0, 0, 0], 0.01, 7, 0.1, 1, 5, 1.4).shape == (7, 3)
    assert phasekit.pair_count_grid(X, 1, [1, 2, 3], [0.1, 0.2], 1).shape == (3, 2)
    assert phasekit.pair_count_grid(X, 1, [], [0.1, 0.2], 1).shape == (0, 2)
    assert phasekit.lag_information(X, 9, 8).shape == (10,)
    assert phasekit.divergence_entropy(X, 20, 1, [3, 5], 150, 9).shape == (2,)
    scan = phasekit.window_scan(X, 4)
    assert isinstance(scan, phasekit.WindowScan) and scan._fields == ("Smean", "dSmean", "Scor")
    assert [curve.shape for curve in scan] == [(4,)] * 3


# A valid call of every Python call whose plug-in reads a finite series.
FINITE_SERIES_CALLS = {
    "false_neighbour_scan": lambda x: phasekit.false_neighbour_scan(x, 3, 4, 10),
    "lyapunov_divergence": lambda x: phasekit.lyapunov_divergence(x, 3, 4, 10, 5),
    "surrogates": lambda x: phasekit.surrogates(x, 1, "shuffle"),
    "time_reversal_asymmetry": lambda x: phasekit.time_reversal_asymmetry(x, 1),
    "prediction_error": lambda x: phasekit.prediction_error(x, 1, 2, 1),
    "correlation_sum_at": lambda x: phasekit.correlation_sum_at(x, 1, 2, 0.5, 1),
}


def test_the_finite_series_calls_are_those_of_the_descriptor():
    calls = descriptor_module().read_calls(ROOT)
    assert set(FINITE_SERIES_CALLS) == {c.name for c in calls if c.python != "none" and any(
        a.name == "x" and a.decoding == "finite" for a in c.arguments)}


@pytest.mark.parametrize("bad, shown", [(math.nan, "NaN"), (math.inf, "inf"), (-math.inf, "-inf")])
@pytest.mark.parametrize("name", sorted(FINITE_SERIES_CALLS))
def test_a_finite_series_call_refuses_a_sample_that_is_not_in_one_message(name, bad, shown):
    x = X.copy()
    x[7] = bad
    with pytest.raises(phasekit.ArgumentError) as caught:
        FINITE_SERIES_CALLS[name](x)
    assert caught.value.identifier == f"phasekit:{name}:notFinite"
    assert str(caught.value) == f"x must be finite; x[7] is {shown}."


def test_shapes_of_the_neighbour_results():
    scan = phasekit.false_neighbour_scan(X, 3, 4, 10)
    assert isinstance(scan, phasekit.FalseNeighbours) and [c.shape for c in scan] == [(4,)] * 2
    divergence = phasekit.lyapunov_divergence(X, 3, 4, 10, 6)
    assert isinstance(divergence, phasekit.LyapunovDivergence)
    assert [c.shape for c in divergence] == [(7,)] * 2


def test_the_entropy_window_defaults_to_one():
    with_default = phasekit.divergence_entropy(X, 20, 2, [2, 4], 100)
    assert with_default.tobytes() == phasekit.divergence_entropy(X, 20, 2, [2, 4], 100, 1).tobytes()
    assert with_default.tobytes() != phasekit.divergence_entropy(X, 20, 2, [2, 4], 100, 5).tobytes()


def test_the_end_reserve_failure_keeps_the_plugins_bytes():
    with pytest.raises(phasekit.ReserveTooSmallError) as caught:
        phasekit.divergence_entropy(X, 20, 1, [2], 0)
    assert isinstance(caught.value, RuntimeError)
    assert "bmax is too small" in str(caught.value)
    assert caught.value.original == (b"\n\xb4\xed\xce\xf3: bmax "
                                     b"\xc8\xa1\xd6\xb5\xcc\xab\xd0\xa1!\n")
    assert _core.blocks_outstanding() == 0


def test_progress_on_a_short_call_gives_the_same_bits_and_shows_nothing(capsys):
    plain = phasekit.pair_count_grid(X, 2, [1, 2], [0.1, 0.3], 2)
    shown = phasekit.pair_count_grid(X, 2, [1, 2], [0.1, 0.3], 2, progress=True)
    assert shown.tobytes() == plain.tobytes()
    assert capsys.readouterr().err == ""


# A sample that is not finite: refused by default, naming the first; the
# plug-ins' result only when asked for (nan_policy="propagate").
SERIES_CALLS = {
    "s_stat": lambda x, **policy: phasekit.s_stat(2, x, 0.5, 3, **policy),
    "s_stat_lagged": lambda x, **policy: phasekit.s_stat_lagged(2, x, 0.5, 2, 3, **policy),
    "window_scan": lambda x, **policy: phasekit.window_scan(x[:300], 5, **policy),
    "lag_information": lambda x, **policy: phasekit.lag_information(x, 8, 16, **policy),
    "pair_count_grid": lambda x, **policy: phasekit.pair_count_grid(
        x, 2, [1, 2], [0.1, 0.2], 3, **policy),
    "divergence_entropy": lambda x, **policy: phasekit.divergence_entropy(
        x, 10, 1, [2, 3], 300, 2, **policy),
}


def with_sample(value, at):
    ragged = X.copy()
    ragged[at] = value
    ragged[at + 50] = math.nan
    return ragged


@pytest.mark.parametrize("name", sorted(SERIES_CALLS))
@pytest.mark.parametrize("bad, shown", [(math.nan, "nan"), (math.inf, "inf"),
                                        (-math.inf, "-inf")])
def test_a_sample_that_is_not_finite_is_refused_by_default_naming_the_first(name, bad, shown):
    ragged = with_sample(bad, 17)
    with pytest.raises(phasekit.ArgumentError) as caught:
        SERIES_CALLS[name](ragged)
    assert caught.value.identifier == f"phasekit:{name}:notFinite"
    assert f"x[17] is {shown};" in str(caught.value)
    with pytest.raises(phasekit.ArgumentError):
        SERIES_CALLS[name](ragged, nan_policy="raise", workers=2)


@pytest.mark.parametrize("name", sorted(SERIES_CALLS))
def test_nan_policy_propagate_gives_the_plugins_result(name):
    ragged = with_sample(math.inf, 17)
    along = SERIES_CALLS[name](ragged, nan_policy="propagate")
    arguments = {"s_stat": (2, ragged, 0.5, 3), "s_stat_lagged": (2, ragged, 0.5, 2, 3),
                 "window_scan": (ragged[:300], 5), "lag_information": (ragged, 8, 16),
                 "pair_count_grid": (ragged, 2, np.array([1., 2.]), np.array([.1, .2]), 3),
                 "divergence_entropy": (ragged, 10, 1, np.array([2., 3.]), 300, 2)}[name]
    direct = getattr(_core, name)(*arguments, None)  # the binding the plug-ins' bits come from
    assert np.asarray(along).tobytes() == np.asarray(direct).tobytes()
    split = SERIES_CALLS[name](ragged, nan_policy="propagate", workers=3)
    assert np.asarray(split).tobytes() == np.asarray(along).tobytes()


@pytest.mark.parametrize("policy", ["omit", "RAISE", None, 0])
def test_a_nan_policy_scipy_has_and_these_calls_lack_is_refused(policy):
    with pytest.raises(phasekit.ArgumentError) as caught:
        phasekit.lag_information(X, 4, 8, nan_policy=policy)
    assert caught.value.identifier == "phasekit:lag_information:notAPolicy"


@pytest.mark.parametrize("call", [
    lambda x: phasekit.lag_information(x, 4, 8),
    lambda x: phasekit.pair_count_grid(x, 1, [1], [0.1], 1),
    lambda x: phasekit.false_neighbour_scan(x, 1, 2, 1),
    lambda x: phasekit.pair_count_grid(X, 1, [1], abs(x[4:6]), 1),  # the radii
])
def test_a_masked_array_is_read_only_where_nothing_is_masked(call):
    hidden = np.ma.masked_array(X, mask=np.zeros(X.size, bool))
    assert np.asarray(call(hidden)).tobytes() == np.asarray(call(X)).tobytes()
    hidden[5] = np.ma.masked
    with pytest.raises(phasekit.ArgumentError) as caught:
        call(hidden)
    assert caught.value.identifier.endswith(":maskedValues")
    assert "1 masked values" in str(caught.value) and "filled" in str(caught.value)


@pytest.mark.parametrize("fs", [0, -20, 0.0])
def test_divergence_entropy_refuses_a_sampling_rate_below_one(fs):
    with pytest.raises(phasekit.ArgumentError) as caught:
        phasekit.divergence_entropy(X, fs, 1, [2], 300, 2)
    assert caught.value.identifier == "phasekit:divergence_entropy:outOfRange"
    assert np.isfinite(phasekit.divergence_entropy(X, 1, 1, [2], 300, 2)).all()
