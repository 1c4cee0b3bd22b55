"""Reading a measured series from a file: delimited text, .npy, .npz, .mat."""

import io
import os

import numpy as np

from . import _core
from ._errors import ArgumentError, InsufficientMemoryError

__all__ = ["read_series", "DEFAULT_MAX_BYTES", "BINARY_FORMATS"]

DEFAULT_MAX_BYTES = 1 << 30
BINARY_FORMATS = (".npy", ".npz", ".mat")
_FORMATS = ("delimited text (.csv, .txt, .dat, ...; comma, semicolon, tab or blanks), "
            "NumPy .npy and .npz, MATLAB .mat")


def _refuse(reason, message, need=0.0):
    identifier = f"phasekit:read_series:{reason}"
    if reason == "outOfMemory":
        return InsufficientMemoryError(message, identifier, need)
    return ArgumentError(message, identifier)


def read_series(path, column=None, *, missing="refuse", delimiter=None,
                max_bytes=DEFAULT_MAX_BYTES, return_dropped=False):
    """Read one series of numbers from a file.

    Parameters
    ----------
    path : str or os.PathLike
        A regular file (a directory, FIFO or device is refused without
        being opened): delimited text, or NumPy ``.npy``/``.npz``, or a
        MATLAB ``.mat`` file (read through scipy).
    column : str or int, optional
        Text: the column's header name, or its number from 0. ``.npz`` and
        ``.mat``: the variable's name; ``.npy``: the column of a matrix.
        Without it, a file of one column (or of one column of numbers, or one
        variable) gives that one.
    missing : {"refuse", "drop"}
        A missing value (an empty field, ``NaN``, ``NA``, ``N/A``, ``null``)
        or an infinite one is refused, naming its line, unless ``"drop"``
        leaves its line out.
    delimiter : {None, ",", ";", "\\t", " "}
        Found in the file when None; ``" "`` means runs of blanks.
    max_bytes : int
        Larger files are refused (default 2**30).
    return_dropped : bool
        Also return the 1-based lines (text) or 0-based indices (arrays)
        left out by ``missing="drop"``.

    Returns
    -------
    x : ndarray of float64
    dropped : ndarray of int64
        Only with ``return_dropped=True``.

    Raises
    ------
    phasekit.InsufficientMemoryError
        A file larger than half of the memory available could hold with its
        values (``outOfMemory``), refused before any of it is read.
    phasekit.ArgumentError
        A file that cannot be read as a series; ``.identifier`` is
        ``"phasekit:read_series:<reason>"`` as in the Octave plug-in
        (``noFile``, ``notRegularFile``, ``tooLarge``, ``notText``,
        ``notNumber``, ``missingValue``, ``noColumn``, ...), the message one
        line naming the file, the line and the column, the culprit escaped.
    TypeError
        ``path`` or ``column`` of the wrong type.

    Notes
    -----
    The rules of delimited text are those of the Octave and MATLAB plug-in
    ``read_series``, in the same core: the same file gives the same bits.
    A UTF-8 byte-order mark is skipped; blank lines and lines starting with
    ``#`` or ``%`` are skipped; the first line is a header when it holds
    no number, or holds text where the next line holds a number; decimal
    commas are read in a one-column file and in ``;``, tab or blank
    separated files; quoted fields are unquoted; the other columns may hold
    anything (dates, times, text).

    Examples
    --------
    >>> import os, tempfile, phasekit
    >>> path = os.path.join(tempfile.mkdtemp(), "index.csv")
    >>> with open(path, "w") as f:
    ...     _ = f.write("Date,Close\\n1990-01-04,353.4\\n1990-01-05,,\\n1990-01-08,352.2\\n")
    >>> phasekit.read_series(path, column="Close", missing="drop", return_dropped=True)
    (array([353.4, 352.2]), array([3]))
    """
    path = os.fspath(path)
    if isinstance(path, bytes):
        path = os.fsdecode(path)
    if not isinstance(path, str):
        raise TypeError("path must be a str or os.PathLike")
    if column is not None and (isinstance(column, bool) or
                               not isinstance(column, (str, int, np.integer))):
        raise TypeError("column must be a name (str), a number from 0 (int), or None")
    if missing not in ("refuse", "drop"):
        raise ValueError('missing must be "refuse" or "drop"')
    if delimiter not in (None, ",", ";", "\t", " "):
        raise ValueError('delimiter must be None, ",", ";", "\\t" or " " (blanks)')
    drop = missing == "drop"
    suffix = os.path.splitext(path)[1].lower()
    if suffix in BINARY_FORMATS:
        x, dropped = _read_array_file(path, suffix, column, drop, int(max_bytes))
    else:
        name = column if isinstance(column, str) else None
        index = -1 if column is None or name is not None else int(column)
        if index < -1 or index >= 2 ** 31 - 1:
            raise _refuse("noColumn", f"{_shown(path)} has no column {index}")
        # The name as the system holds it: any bytes on Linux, not only UTF-8.
        x, dropped, _, reason, message, _, need = _core.read_series_text(
            os.fsencode(path), name, index, drop, delimiter or "", int(max_bytes))
        if reason:
            text = message.decode("utf-8", "backslashreplace")
            if reason == "notText":
                text += f"; the formats read are {_FORMATS}"
            raise _refuse(reason, text, need)
    return (x, dropped) if return_dropped else x


def _shown(path):
    return path.encode("utf-8", "surrogateescape").decode("ascii", "backslashreplace") \
        if not path.isprintable() else path


def _read_array_file(path, suffix, column, drop, max_bytes):
    content, reason, message, need = _core.read_file(path, max_bytes)
    if reason:
        raise _refuse(reason, message.decode("utf-8", "backslashreplace"), need)
    shown = _shown(path)
    try:
        if suffix == ".npy":
            arrays = {None: np.load(io.BytesIO(content), allow_pickle=False)}
        elif suffix == ".npz":
            with np.load(io.BytesIO(content), allow_pickle=False) as archive:
                arrays = {k: archive[k] for k in archive.files}
        else:
            try:
                import scipy.io
            except ImportError:
                raise _refuse("noReader",
                              f"reading {shown} needs scipy (Debian: python3-scipy)") from None
            found = scipy.io.loadmat(io.BytesIO(content))
            arrays = {k: v for k, v in found.items() if not k.startswith("__")}
    except ArgumentError:
        raise
    except Exception as e:  # a damaged or foreign file: one line, no traceback
        detail = str(e).splitlines()[0] if str(e) else "no detail"
        raise _refuse("notReadable", f"{shown} is not a readable {suffix} file "
                      f"({type(e).__name__}: {detail}); the formats read are {_FORMATS}") from None
    numeric = {k: v for k, v in arrays.items()
               if isinstance(v, np.ndarray) and v.dtype.kind in "biuf" and v.size > 0}
    if suffix == ".npy":
        array = arrays[None]
        if array.dtype.kind not in "biuf":
            raise _refuse("notNumber",
                          f"{shown} holds an array of {array.dtype}, not of real numbers")
        name = "the array"
    else:
        listing = ", ".join(f'"{k}"' for k in arrays) or "none"
        if isinstance(column, str):
            if column not in arrays:
                raise _refuse("noColumn", f"{shown} has no variable \"{column}\"; "
                              f"its variables are {listing}")
            name = column
        elif len(numeric) == 1:
            name = next(iter(numeric))
        else:
            raise _refuse("manyColumns" if numeric else "noValues",
                          f"{shown} holds {len(numeric)} numeric variables ({listing}); "
                          "name the one to read with column=")
        array = arrays[name]
        if not (isinstance(array, np.ndarray) and array.dtype.kind in "biuf"):
            raise _refuse("notNumber",
                          f"variable \"{name}\" of {shown} is not an array of real numbers")
        name = f'variable "{name}"'
        column = column if isinstance(column, (int, np.integer)) else None
    array = np.asarray(array)
    if array.ndim == 2 and 1 in array.shape:
        array = array.reshape(-1)
    if array.ndim == 2 and column is not None and not isinstance(column, str):
        if not 0 <= int(column) < array.shape[1]:
            raise _refuse("noColumn", f"{name} of {shown} has columns 0..{array.shape[1] - 1}")
        array = array[:, int(column)]
    if array.ndim != 1:
        raise _refuse("manyColumns", f"{name} of {shown} is of shape {array.shape}; "
                      "give a vector, or a matrix and its column with column=")
    x = np.array(array, dtype=np.float64)
    bad = np.flatnonzero(~np.isfinite(x))
    if bad.size and not drop:
        raise _refuse("missingValue", f"element {bad[0]} of {name} of {shown} is {x[bad[0]]!r}, "
                      'not a finite number; drop such elements with missing="drop"')
    if bad.size:
        x = np.delete(x, bad)
        if x.size == 0:
            raise _refuse("noValues", f"every element of {name} of {shown} is missing")
    return x, bad.astype(np.int64)
