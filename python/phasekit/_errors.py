"""The exceptions phasekit raises beyond Python's own."""

__all__ = ["ArgumentError", "InsufficientMemoryError", "ReserveTooSmallError", "WorkerLostError"]


class ArgumentError(ValueError):
    """An argument of the right type whose value lies outside the call's domain.

    Attributes
    ----------
    identifier : str
        ``"phasekit:<function>:<reason>"``, the identifier the MATLAB and
        Octave plug-ins give the same refusal (for example
        ``"phasekit:s_stat:outOfRange"``).
    """

    def __init__(self, message, identifier):
        super().__init__(message)
        self.identifier = identifier

    def __reduce__(self):  # whole across processes (multiprocessing, Dask)
        return type(self), (str(self), self.identifier)


class ReserveTooSmallError(RuntimeError):
    """``divergence_entropy``: a divergence walk reached the end of the series.

    The reserve ``bmax`` keeps the last delay vectors out of the pair scan
    so that every walk ends inside the series; this call needed a larger
    one.

    Attributes
    ----------
    original : bytes
        The message the plug-ins give for this failure, byte for byte
        (code page 936).
    """

    def __init__(self, original):
        super().__init__(
            "bmax is too small: a divergence walk would read past the end of the "
            "series; give a larger bmax")
        self.original = original

    def __reduce__(self):  # whole across processes (multiprocessing, Dask)
        return type(self), (self.original,)


class InsufficientMemoryError(MemoryError):
    """A call whose results and working memory the machine cannot hold.

    Refused before anything is obtained: a call may take at most half of
    the memory the operating system reports available (its caller needs
    room to use the results). The message says how much the call needs
    and how much there is.

    Attributes
    ----------
    identifier : str
        ``"phasekit:<function>:outOfMemory"``, as the plug-ins give it.
    need : float
        The bytes the call needs.
    """

    def __init__(self, message, identifier, need):
        super().__init__(message)
        self.identifier = identifier
        self.need = need

    def __reduce__(self):  # whole across processes (multiprocessing, Dask)
        return type(self), (str(self), self.identifier, self.need)


class WorkerLostError(RuntimeError):
    """``phasekit.dask``: the workers of a cluster left while they held a
    call's parts, more often than the call retries.

    Attributes
    ----------
    workers : list of str
        The addresses of the workers that were lost.
    """

    def __init__(self, message, workers):
        super().__init__(message)
        self.workers = list(workers)

    def __reduce__(self):  # whole across processes (multiprocessing, Dask)
        return type(self), (str(self), self.workers)
