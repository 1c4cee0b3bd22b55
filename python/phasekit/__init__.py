"""phasekit: exact, fast analysis of chaotic time series.

Trajectories of classical chaotic flows, the delay and embedding window of
a phase-space reconstruction (C-C method, average mutual information), the
embedding dimension (averaged false nearest neighbours), and invariants
estimated from a series (correlation integrals, the maximum-likelihood
Kolmogorov entropy, the mean log divergence of nearest neighbours behind
the largest Lyapunov exponent). Every routine is fixed down to the
order of its floating-point operations: the results are those of the
MATLAB and Octave plug-ins of phasekit, bit for bit. The estimators
(estimate_delay, estimate_window, estimate_dimension, correlation_dimension,
kolmogorov_entropy, lyapunov_exponent) read from those curves the numbers a
user reports, each with the range it used, its spread and a verdict.

Every call releases the GIL while it computes, so calls on several threads
run at once.
"""

from ._calls import (
    FalseNeighbours,
    LyapunovDivergence,
    WindowScan,
    convection_flow,
    divergence_entropy,
    double_well_flow,
    dual_convection_flow,
    false_neighbour_scan,
    hard_spring_flow,
    lag_information,
    lyapunov_divergence,
    pair_count_grid,
    s_stat,
    s_stat_lagged,
    spiral_flow,
    window_scan,
)
from ._errors import ArgumentError, InsufficientMemoryError, ReserveTooSmallError, WorkerLostError
from .surrogates import (
    NonlinearityTest,
    SurrogateArray,
    correlation_sum_at,
    nonlinearity_test,
    prediction_error,
    surrogates,
    time_reversal_asymmetry,
)
from .series_file import read_series
from .estimators import (
    CorrelationDimensionEstimate,
    DelayEstimate,
    DimensionEstimate,
    EntropyEstimate,
    Estimate,
    LyapunovEstimate,
    SurrogateComparison,
    WindowEstimate,
    correlation_dimension,
    estimate_delay,
    estimate_dimension,
    estimate_window,
    kolmogorov_entropy,
    lyapunov_exponent,
)

__version__ = "0.1.0"

__all__ = [
    "ArgumentError",
    "NonlinearityTest",
    "SurrogateArray",
    "correlation_sum_at",
    "nonlinearity_test",
    "prediction_error",
    "surrogates",
    "time_reversal_asymmetry",
    "FalseNeighbours",
    "InsufficientMemoryError",
    "LyapunovDivergence",
    "ReserveTooSmallError",
    "WorkerLostError",
    "WindowScan",
    "convection_flow",
    "divergence_entropy",
    "double_well_flow",
    "dual_convection_flow",
    "false_neighbour_scan",
    "hard_spring_flow",
    "lag_information",
    "lyapunov_divergence",
    "pair_count_grid",
    "read_series",
    "s_stat",
    "s_stat_lagged",
    "spiral_flow",
    "window_scan",
    # The estimators: a series in, a judged number out.
    "CorrelationDimensionEstimate",
    "DelayEstimate",
    "DimensionEstimate",
    "EntropyEstimate",
    "Estimate",
    "LyapunovEstimate",
    "SurrogateComparison",
    "WindowEstimate",
    "correlation_dimension",
    "estimate_delay",
    "estimate_dimension",
    "estimate_window",
    "kolmogorov_entropy",
    "lyapunov_exponent",
]
