"""What a call through the Python package costs beyond the core's own work.

For tiny inputs, each line times the public call (argument conversion,
domain checks, result creation, the GIL released around the core) and the
bare extension call with arguments already converted; the whole public
call is an upper bound of the overhead. Then the conversion of a
contiguous float64 series at growing sizes: constant time and the
caller's own buffer handed to the core, so no input is copied.

Run with Debian's interpreter, the package on the path:
    PYTHONPATH=build/python/wheel-install/site /usr/bin/python3 python/bench/bench_call_overhead.py
"""

import timeit

import numpy as np

import phasekit
from phasekit import _convert, _core

x = np.array([0.1, 0.5, 0.2, 0.9, 0.4, 0.7, 0.3, 0.8, 0.6, 0.0])
x0 = np.array([1.0, 1.0, 1.0])
dims = np.array([1.0, 2.0])
radii = np.array([0.1, 0.2])

CALLS = [
    ("s_stat", lambda: phasekit.s_stat(2, x, 0.5, 1),
     lambda: _core.s_stat(2, x, 0.5, 1, None)),
    ("lag_information", lambda: phasekit.lag_information(x, 2, 4),
     lambda: _core.lag_information(x, 2, 4, None)),
    ("pair_count_grid", lambda: phasekit.pair_count_grid(x, 1, dims, radii, 1),
     lambda: _core.pair_count_grid(x, 1, dims, radii, 1, None)),
    ("divergence_entropy", lambda: phasekit.divergence_entropy(x, 1, 1, [1], 2),
     lambda: _core.divergence_entropy(x, 1, 1, dims[:1], 2, 1, None)),
    ("window_scan", lambda: phasekit.window_scan(x, 2),
     lambda: _core.window_scan(x, 2, None)),
    ("false_neighbour_scan", lambda: phasekit.false_neighbour_scan(x, 1, 2, 1),
     lambda: _core.false_neighbour_scan(x, 1, 2, 1, None)),
    ("lyapunov_divergence", lambda: phasekit.lyapunov_divergence(x, 1, 2, 1, 2),
     lambda: _core.lyapunov_divergence(x, 1, 2, 1, 2, None)),
    ("convection_flow", lambda: phasekit.convection_flow(x0, 0.01, 2, 10, 28, 8 / 3),
     lambda: _core.convection_flow(x0, 0.01, 2, 10.0, 28.0, 8 / 3, None)),
]


def per_call_us(function, number=20000):
    return min(timeit.repeat(function, number=number, repeat=5)) / number * 1e6


print(f"{'call, 10 samples':<22}{'public us':>11}{'extension us':>14}{'Python layer us':>17}")
layer = whole = 0.0
for name, public, bare in CALLS:
    p, b = per_call_us(public), per_call_us(bare)
    layer, whole = max(layer, p - b), max(whole, p)
    print(f"{name:<22}{p:>11.2f}{b:>14.2f}{p - b:>17.2f}")
print(f"Python layer at most {layer:.2f} us a call; the whole call, core included, at most "
      f"{whole:.2f} us (goal: under 5 us beyond the core)")

print(f"\n{'series length':<16}{'conversion us':>15}{'same buffer':>13}")
base = None
for n in (10, 10_000, 10_000_000):
    series = np.linspace(0.0, 1.0, n)
    t = per_call_us(lambda: _convert.vector(series, "x", "bench"), number=100000)
    base = base or t
    same = _core.data_address(_convert.vector(series, "x", "bench")) == series.ctypes.data
    print(f"{n:<16}{t:>15.3f}{str(same):>13}   ({t / base:.2f} x the time at 10)")
