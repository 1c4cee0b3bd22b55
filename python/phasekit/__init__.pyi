from typing import (Any, Literal, NamedTuple, Optional, Sequence, SupportsFloat, SupportsIndex,
                    Tuple, Union)

import os

import numpy as np
import numpy.typing as npt

__version__: str

Count = Union[int, np.integer, float, np.floating]
Real = Union[SupportsFloat, SupportsIndex]
Series = npt.ArrayLike
Matrix = npt.NDArray[np.float64]

class ArgumentError(ValueError):
    identifier: str
    def __init__(self, message: str, identifier: str) -> None: ...

class ReserveTooSmallError(RuntimeError):
    original: bytes
    def __init__(self, original: bytes) -> None: ...

class InsufficientMemoryError(MemoryError):
    identifier: str
    need: float
    def __init__(self, message: str, identifier: str, need: float) -> None: ...

class WorkerLostError(RuntimeError):
    workers: list[str]
    def __init__(self, message: str, workers: Sequence[str]) -> None: ...

class WindowScan(NamedTuple):
    Smean: npt.NDArray[np.float64]
    dSmean: npt.NDArray[np.float64]
    Scor: npt.NDArray[np.float64]

class FalseNeighbours(NamedTuple):
    E1: npt.NDArray[np.float64]
    E2: npt.NDArray[np.float64]

class LyapunovDivergence(NamedTuple):
    y: npt.NDArray[np.float64]
    count: npt.NDArray[np.float64]

def convection_flow(x0: Series, h: Real, N: Count, sigma: Real, rho: Real, beta: Real, *,
                    progress: bool = ...) -> Matrix: ...
def dual_convection_flow(x0: Series, h: Real, N: Count, a: Real, b: Real, c: Real, *,
                         progress: bool = ...) -> Matrix: ...
def spiral_flow(x0: Series, h: Real, N: Count, a: Real, b: Real, c: Real, *,
                progress: bool = ...) -> Matrix: ...
def double_well_flow(x0: Series, h: Real, N: Count, delta: Real, alpha: Real, gamma: Real,
                     omega: Real, *, progress: bool = ...) -> Matrix: ...
def hard_spring_flow(x0: Series, h: Real, N: Count, delta: Real, alpha: Real, gamma: Real,
                     omega: Real, *, progress: bool = ...) -> Matrix: ...
def s_stat(m: Count, x: Series, r: Real, t: Count, *,
           nan_policy: Literal['raise', 'propagate'] = ..., progress: bool = ...,
           workers: Union[int, None] = ...) -> float: ...
def window_scan(x: Series, T: Count, *, nan_policy: Literal['raise', 'propagate'] = ...,
                progress: bool = ..., workers: Union[int, None] = ...) -> WindowScan: ...
def s_stat_lagged(m: Count, x: Series, r: Real, tau: Count, t: Count, *,
                  nan_policy: Literal['raise', 'propagate'] = ..., progress: bool = ...,
                  workers: Union[int, None] = ...) -> float: ...
def lag_information(x: Series, L: Count, B: Count, *,
                    nan_policy: Literal['raise', 'propagate'] = ..., progress: bool = ...,
                    workers: Union[int, None] = ...) -> npt.NDArray[np.float64]: ...
def pair_count_grid(x: Series, tau: Count, dims: Series, radii: Series, w: Count, *,
                    nan_policy: Literal['raise', 'propagate'] = ..., progress: bool = ...,
                    workers: Union[int, None] = ...) -> Matrix: ...
def divergence_entropy(x: Series, fs: Count, tau: Count, dims: Series, bmax: Count,
                       w: Count = ..., *, nan_policy: Literal['raise', 'propagate'] = ...,
                       progress: bool = ...,
                       workers: Union[int, None] = ...) -> npt.NDArray[np.float64]: ...
def false_neighbour_scan(x: Series, tau: Count, mmax: Count, w: Count, *,
                         progress: bool = ...,
                         workers: Union[int, None] = ...) -> FalseNeighbours: ...
def lyapunov_divergence(x: Series, tau: Count, m: Count, w: Count, K: Count, *,
                        progress: bool = ...,
                        workers: Union[int, None] = ...) -> LyapunovDivergence: ...

# The estimators (phasekit.estimators): a series in, a judged number out.
Vector = npt.NDArray[np.float64]
Counts = npt.NDArray[np.int64]

class SurrogateComparison:
    estimates: Vector
    seed: int
    p: float
    differs: bool
    verdict: str

class Estimate:
    estimate: float
    spread: float
    converged: bool
    notes: Tuple[str, ...]
    rule: str
    note_codes: Tuple[str, ...]

class DelayEstimate(Estimate):
    method: str
    lags: Optional[Counts]
    information: Optional[Vector]
    bins: Optional[int]
    floor: Optional[float]
    floor_spread: Optional[float]
    window: Optional[WindowEstimate]

class WindowEstimate(Estimate):
    delays: Counts
    Smean: Vector
    dSmean: Vector
    Scor: Vector
    delay: float
    zero_delay: float
    dimension: float
    length: int

class DimensionEstimate(Estimate):
    dimensions: Counts
    E1: Vector
    E2: Vector
    theiler: int
    threshold: float
    tolerance: float
    comparison: Optional[SurrogateComparison]

class CorrelationDimensionEstimate(Estimate):
    delay: int
    theiler: int
    dimensions: Counts
    radii: Vector
    C: Matrix
    slopes: Matrix
    top: Counts
    range: Optional[Tuple[int, int]]
    per_dimension: Vector
    median_distance: float
    lattice_radius: float
    references: int
    comparison: Optional[SurrogateComparison]

class EntropyEstimate(Estimate):
    delay: int
    theiler: int
    dimensions: Counts
    per_dimension: Vector
    top: Counts
    range: Tuple[int, int]
    mean_walk: float
    reserve: float
    bound: float
    radius: float
    comparison: Optional[SurrogateComparison]

class LyapunovEstimate(Estimate):
    delay: int
    dimension: int
    theiler: int
    steps: int
    time: Vector
    divergence: Vector
    count: npt.NDArray[Any]
    headroom: float
    range: Optional[Tuple[int, int]]
    fit: Tuple[float, float]
    comparison: Optional[SurrogateComparison]

def estimate_delay(x: Series, *, method: Literal["information", "cc"] = ...,
                   max_lag: Optional[Count] = ..., bins: Optional[Count] = ...,
                   progress: bool = ...,
                   workers: Union[int, None] = ...) -> DelayEstimate: ...
def estimate_window(x: Series, *, max_delay: Optional[Count] = ...,
                    length: Optional[Count] = ..., progress: bool = ...,
                    workers: Union[int, None] = ...) -> WindowEstimate: ...
def estimate_dimension(x: Series, tau: Count, *, max_dimension: Count = ...,
                       theiler: Optional[Count] = ..., threshold: Real = ...,
                       tolerance: Real = ..., surrogates: Optional[Count] = ...,
                       seed: Optional[Count] = ..., progress: bool = ...,
                       workers: Union[int, None] = ...) -> DimensionEstimate: ...
def correlation_dimension(x: Series, *, delay: Optional[Count] = ...,
                          dimensions: Optional[Series] = ..., radii: Optional[Series] = ...,
                          theiler: Optional[Count] = ..., top: Count = ...,
                          min_pairs: Real = ..., min_octaves: Real = ..., tolerance: Real = ...,
                          deviation: Real = ..., reference_points: Real = ...,
                          surrogates: Optional[Count] = ...,
                          seed: Optional[Count] = ..., progress: bool = ...,
                          workers: Union[int, None] = ...) -> CorrelationDimensionEstimate: ...
def kolmogorov_entropy(x: Series, fs: Real, *, delay: Optional[Count] = ...,
                       dimensions: Optional[Series] = ..., theiler: Optional[Count] = ...,
                       bound: Optional[Real] = ..., tolerance: Real = ...,
                       radius: Optional[Real] = ..., surrogates: Optional[Count] = ...,
                       seed: Optional[Count] = ..., progress: bool = ...,
                       workers: Union[int, None] = ...) -> EntropyEstimate: ...
def lyapunov_exponent(x: Series, fs: Real, *, delay: Optional[Count] = ...,
                      dimension: Optional[Count] = ..., theiler: Optional[Count] = ...,
                      steps: Optional[Count] = ..., tolerance: Real = ...,
                      min_rise: Real = ..., min_headroom: Optional[Real] = ...,
                      surrogates: Optional[Count] = ..., seed: Optional[Count] = ...,
                      progress: bool = ...,
                      workers: Union[int, None] = ...) -> LyapunovEstimate: ...

# Surrogate data and the test of nonlinear determinism (phasekit.surrogates).
class SurrogateArray(np.ndarray):
    iterations: npt.NDArray[np.int32]

class NonlinearityTest:
    p: float
    rejected: bool
    verdict: str
    statistic: str
    data: float
    surrogates: npt.NDArray[np.float64]
    at_most: int
    at_least: int
    kind: str
    seed: int
    iterations: npt.NDArray[np.int32]
    caveats: tuple[str, ...]

def surrogates(x: Series, n: int, kind: str = ..., seed: int = ..., *,
               max_iterations: int | None = ..., progress: bool = ...,
               workers: int | None = ...) -> SurrogateArray: ...
def time_reversal_asymmetry(x: Series, tau: int) -> float: ...
def prediction_error(x: Series, tau: int, m: int, w: int, h: int = ..., *,
                     progress: bool = ...) -> float: ...
def correlation_sum_at(x: Series, tau: int, m: int, r: float, w: int) -> float: ...
def nonlinearity_test(x: Series, statistic: str = ..., surrogates: int = ..., seed: int = ...,
                      *, kind: str = ..., delay: int = ..., dimension: int = ...,
                      window: int = ..., radius: float | None = ..., progress: bool = ...,
                      workers: int | None = ...) -> NonlinearityTest: ...

def read_series(path: Union[str, "os.PathLike[str]"], column: Optional[Union[str, int]] = ..., *,
                missing: Literal["refuse", "drop"] = ..., delimiter: Optional[str] = ...,
                max_bytes: int = ..., return_dropped: bool = ...) -> Any: ...
