"""Every call of plugin_bits.txt gives, through Python, the bits the Octave
plug-ins gave (plugin_bits.m wrote the file), or the same refusal."""

import math
import pathlib

import numpy as np
import pytest

import phasekit

TABLE = pathlib.Path(__file__).with_name("plugin_bits.txt")

_T = phasekit.convection_flow([1, 1, 1], 0.01, 6000, 10, 28, 8 / 3)
LORENZ = _T[1000::5, 0]
STEPPED = np.floor(LORENZ * 4) / 4
GAPPY = LORENZ.copy()
GAPPY[100] = math.nan
NAMESPACE = {name: getattr(phasekit, name) for name in phasekit.__all__}
NAMESPACE.update(lorenz=LORENZ, stepped=STEPPED, gappy=GAPPY)

MATRIX_RESULTS = {"convection_flow", "dual_convection_flow", "spiral_flow",
                  "double_well_flow", "hard_spring_flow", "pair_count_grid"}
SCALAR_RESULTS = {"s_stat", "s_stat_lagged"}


def table():
    for line in TABLE.read_text().splitlines():
        if line and not line.startswith("#"):
            call, *results = (part.strip() for part in line.split("|"))
            yield pytest.param(call, results, id=call)


def bits(values):
    return np.asarray(values, dtype=np.float64).ravel(order="F").view(np.uint64).tolist()


def check_result(function, result, expected):
    rows, columns, *hexes = expected.split()
    rows, columns = int(rows), int(columns)
    if function in SCALAR_RESULTS:
        assert type(result) is float
    elif function in MATRIX_RESULTS:
        assert result.shape == (rows, columns)
    else:
        assert result.shape == (rows * columns,)
    assert bits(result) == [int(h, 16) for h in hexes]


@pytest.mark.parametrize("call, expected", list(table()))
def test_call_gives_the_plugin_bits(call, expected):
    function = call.split("(")[0]
    if expected[0].startswith("error"):
        _, identifier, message = expected[0].split()
        if identifier == "-":  # the core's own error exit: the end reserve
            with pytest.raises(phasekit.ReserveTooSmallError) as caught:
                eval(call, NAMESPACE)
            # Octave shows the bytes after "function: ", without the last newline.
            assert bytes.fromhex(message).endswith(caught.value.original.rstrip(b"\n"))
        else:
            with pytest.raises(phasekit.ArgumentError) as caught:
                eval(call, NAMESPACE)
            assert caught.value.identifier == identifier
        return
    result = eval(call, NAMESPACE)
    if function == "window_scan":
        assert len(result) == len(expected) == 3
        for curve, curve_expected in zip(result, expected):
            check_result(function, curve, curve_expected)
    else:
        check_result(function, result, expected[0])
