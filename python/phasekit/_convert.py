"""Turning Python arguments into what the core reads.

Counts become Python ints within the 32-bit range, scalars become floats,
and data become C-contiguous float64 vectors (the caller's array itself
when it already is one, so nothing is copied); a masked array with masked
values is refused, and a series with a sample that is not finite unless
the caller asks for it to propagate. A value of the wrong type
raises TypeError; a value of the right type that cannot be read raises
ArgumentError with the plug-ins' identifier.
"""

from numbers import Integral, Real

import numpy as np

from ._errors import ArgumentError

_FLOAT64 = np.dtype(np.float64)
_INT32_LOWEST = -(2 ** 31)
_INT32_HIGHEST = 2 ** 31 - 1
_LONGEST_SERIES = 2 ** 31 - 1
_NUMERIC_KINDS = frozenset("iuf")


def _refuse(function, reason, message):
    return ArgumentError(message, f"phasekit:{function}:{reason}")


def count(value, name, function):
    """An integer argument: an int, a numpy integer, or an integral float."""
    kind = type(value)
    if kind is int:
        number = value
    elif kind is float or isinstance(value, np.floating):
        number = float(value)
        if not number.is_integer():  # fractions, NaN and infinities
            raise _refuse(function, "notInteger",
                          f"{name} must be a finite integer; got {number!r}.")
        number = int(number)
    elif isinstance(value, Integral) and not isinstance(value, (bool, np.bool_)):
        number = int(value)
    else:
        raise TypeError(f"{function}: {name} must be an integer (an int, a numpy integer "
                        f"or a float with no fractional part), not {kind.__name__}")
    if not _INT32_LOWEST <= number <= _INT32_HIGHEST:
        raise _refuse(function, "notInteger",
                      f"{name} must be within the 32-bit integer range; got {number}.")
    return number


def real(value, name, function):
    """A real scalar: any real number but a bool, as a float."""
    kind = type(value)
    if kind is float:
        return value
    if isinstance(value, Real) and not isinstance(value, (bool, np.bool_)):
        return float(value)
    raise TypeError(f"{function}: {name} must be a real number, not {kind.__name__}")


def vector(x, name, function):
    """Data as a C-contiguous float64 vector.

    Any array-like of integers or floats, converted with
    ``numpy.asarray(x, dtype=float64)`` (exact for int16, int32 or float32
    data); a 2-D array only when one of its dimensions is 1, a scalar as a
    vector of one element.
    """
    if (type(x) is np.ndarray and x.dtype is _FLOAT64 and x.ndim == 1
            and x.flags.c_contiguous):
        data = x
    elif np.ma.isMaskedArray(x):
        # Its hidden values are never read: the caller says what they are.
        masked = int(np.ma.count_masked(x))
        if masked:
            raise _refuse(function, "maskedValues",
                          f"{name} is a masked array with {masked} masked values; fill them "
                          f"({name}.filled(value)) or leave them out ({name}.compressed()) "
                          "first.")
        return vector(np.ma.getdata(x), name, function)
    else:
        try:
            data = np.asarray(x)
        except (TypeError, ValueError) as error:  # ragged nesting and the like
            raise TypeError(f"{function}: {name} must be an array of numbers ({error})") from None
        if data.dtype.kind not in _NUMERIC_KINDS:
            raise TypeError(f"{function}: {name} must be an array of integers or floats, "
                            f"not of dtype {data.dtype}")
        if data.ndim == 0:
            data = data.reshape(1)
        elif data.ndim > 1:
            if data.ndim > 2 or (data.shape[0] != 1 and data.shape[1] != 1):
                raise _refuse(function, "notVector",
                              f"{name} must be a vector (1-D, or 2-D with one dimension 1); "
                              f"got shape {data.shape}.")
            data = data.reshape(-1)
        data = np.ascontiguousarray(data, dtype=np.float64)
    if data.shape[0] > _LONGEST_SERIES:
        raise _refuse(function, "tooLong",
                      f"{name} has {data.shape[0]} elements; at most {_LONGEST_SERIES} "
                      "are supported.")
    return data


NAN_POLICIES = ("raise", "propagate")


def series(x, name, function, nan_policy):
    """A series as a vector (see `vector`), whose samples must all be finite
    unless nan_policy is 'propagate' (SciPy's habit: refuse by default)."""
    if nan_policy not in NAN_POLICIES:
        raise _refuse(function, "notAPolicy",
                      f"nan_policy must be 'raise' or 'propagate'; got {nan_policy!r}.")
    data = vector(x, name, function)
    if nan_policy == "raise":
        finite = np.isfinite(data)
        if not finite.all():
            first = int(np.argmin(finite))
            raise _refuse(function, "notFinite",
                          f"{name}[{first}] is {data[first]!r}; every sample must be finite "
                          "(nan_policy='propagate' computes with it as the plug-ins do).")
    return data


def counts(values, name, function):
    """A list of integers (dimensions), as a float64 vector; the extension
    refuses entries that are not integers in the 32-bit range."""
    return vector(values, name, function)


def state(x0, function):
    """The initial state of a trajectory: three numbers."""
    data = vector(x0, "x0", function)
    if data.shape[0] != 3:
        reason = "tooFewElements" if data.shape[0] < 3 else "tooManyElements"
        raise _refuse(function, reason,
                      f"x0 must hold the three coordinates of the state; it has "
                      f"{data.shape[0]}.")
    return data
