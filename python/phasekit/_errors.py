"""The exceptions phasekit raises beyond Python's own."""

__all__ = ["ArgumentError", "ReserveTooSmallError"]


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
