from typing import NamedTuple, Sequence, SupportsFloat, SupportsIndex, Union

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

class WindowScan(NamedTuple):
    Smean: npt.NDArray[np.float64]
    dSmean: npt.NDArray[np.float64]
    Scor: npt.NDArray[np.float64]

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
def s_stat(m: Count, x: Series, r: Real, t: Count, *, progress: bool = ...) -> float: ...
def window_scan(x: Series, T: Count, *, progress: bool = ...) -> WindowScan: ...
def s_stat_lagged(m: Count, x: Series, r: Real, tau: Count, t: Count, *,
                  progress: bool = ...) -> float: ...
def lag_information(x: Series, L: Count, B: Count, *,
                    progress: bool = ...) -> npt.NDArray[np.float64]: ...
def pair_count_grid(x: Series, tau: Count, dims: Series, radii: Series, w: Count, *,
                    progress: bool = ...) -> Matrix: ...
def divergence_entropy(x: Series, fs: Count, tau: Count, dims: Series, bmax: Count,
                       w: Count = ..., *, progress: bool = ...) -> npt.NDArray[np.float64]: ...
