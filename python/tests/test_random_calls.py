"""Random argument lists for every call, of every type and edge value: each
call returns results of the promised shapes or raises TypeError,
ArgumentError or (the entropy only) ReserveTooSmallError; none crashes,
changes its arguments or leaves working memory behind."""

import math

import numpy as np
import pytest

import phasekit
from phasekit import _core

rng = np.random.default_rng(20261218)

COUNTS = [0, 1, 2, 3, 5, 7, -1, -(2 ** 31), 4.0, np.int16(3), np.uint8(2), 2.5, math.nan,
          math.inf, 2 ** 31, 1e300, True, None, "3", 2j]
REALS = [0.0, 0.5, 1.0, -1.0, 3, np.float32(0.25), math.nan, math.inf, -0.0, 1e-300,
         "x", None, 1j, False]


def series():
    n = int(rng.integers(0, 40))
    x = rng.normal(size=n)
    if n and rng.random() < 0.2:
        x[rng.integers(0, n)] = math.nan
    return [x, x.astype(np.float32), np.round(np.nan_to_num(x) * 4).astype(np.int16), x.reshape(-1, 1),
            x.reshape(1, -1), np.zeros((3, 4)), list(x), "abc", None, x + 1j,
            x > 0][int(rng.integers(0, 11))]


DIMS = [[1, 2], [0], [-1, 3], [2.5], [], [[1], [2]], np.arange(1, 4), [1e10], [math.nan],
        np.array([3.0]), [[1, 2], [3, 4]], "12"]
RADII = [[0.1, 0.3], [], [math.nan, 0.0], np.array([0.05]), [-1.0], ["a"], [[0.1, 0.2]]]
STATES = [[1, 1, 1], [0.1, 0, 0], [0, 0], [1, 2, 3, 4], np.ones((3, 1)), "abc",
          [math.nan, 0, 0]]


def pick(pool):
    return pool[int(rng.integers(0, len(pool)))]


def arguments(function):
    if function.endswith("_flow"):
        parameters = 4 if function in ("double_well_flow", "hard_spring_flow") else 3
        return [pick(STATES), pick(REALS), pick(COUNTS)] + [pick(REALS) for _ in range(parameters)]
    return {
        "s_stat": lambda: [pick(COUNTS), series(), pick(REALS), pick(COUNTS)],
        "s_stat_lagged": lambda: [pick(COUNTS), series(), pick(REALS), pick(COUNTS),
                                  pick(COUNTS)],
        "window_scan": lambda: [series(), pick(COUNTS)],
        "lag_information": lambda: [series(), pick(COUNTS), pick(COUNTS)],
        "pair_count_grid": lambda: [series(), pick(COUNTS), pick(DIMS), pick(RADII),
                                    pick(COUNTS)],
        "divergence_entropy": lambda: [series(), pick(COUNTS), pick(COUNTS), pick(DIMS),
                                       pick(COUNTS)] + ([pick(COUNTS)] if rng.random() < 0.5
                                                        else []),
        "false_neighbour_scan": lambda: [series(), pick(COUNTS), pick(COUNTS), pick(COUNTS)],
        "lyapunov_divergence": lambda: [series(), pick(COUNTS), pick(COUNTS), pick(COUNTS),
                                        pick(COUNTS)],
    }[function]()


def snapshot(values):
    return [np.array(v, copy=True) if isinstance(v, np.ndarray) else repr(v) for v in values]


FUNCTIONS = ["convection_flow", "dual_convection_flow", "spiral_flow", "double_well_flow",
             "hard_spring_flow", "s_stat", "s_stat_lagged", "window_scan", "lag_information",
             "pair_count_grid", "divergence_entropy", "false_neighbour_scan",
             "lyapunov_divergence"]


@pytest.mark.parametrize("function", FUNCTIONS)
def test_random_calls_return_or_refuse_cleanly(function):
    call = getattr(phasekit, function)
    allowed = (TypeError, phasekit.ArgumentError)
    if function == "divergence_entropy":
        allowed += (phasekit.ReserveTooSmallError,)
    outcomes = set()
    for _ in range(400):
        values = arguments(function)
        before = snapshot(values)
        try:
            result = call(*values)
            outcomes.add("result")
        except allowed as error:
            outcomes.add(type(error).__name__)
        else:
            if function.endswith("_flow"):
                assert result.shape == (int(values[2]), 3)
            elif function == "window_scan":
                assert [c.shape for c in result] == [(int(values[1]),)] * 3
            elif function == "pair_count_grid":
                assert result.shape == (np.size(values[2]), np.size(values[3]))
            elif function == "false_neighbour_scan":
                assert [c.shape for c in result] == [(int(values[2]),)] * 2
            elif function == "lyapunov_divergence":
                assert [c.shape for c in result] == [(int(values[4]) + 1,)] * 2
        assert _core.blocks_outstanding() == 0
        after = snapshot(values)
        for old, new in zip(before, after):
            if isinstance(old, np.ndarray):
                np.testing.assert_array_equal(old, new)
            else:
                assert old == new
    assert {"result", "TypeError", "ArgumentError"} <= outcomes
