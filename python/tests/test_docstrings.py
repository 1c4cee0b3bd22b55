"""The examples of the docstrings run as written."""

import doctest

import phasekit
from phasekit import _calls


def test_every_call_has_an_example_and_each_runs():
    for name in phasekit.__all__:
        if callable(getattr(phasekit, name)) and not isinstance(getattr(phasekit, name), type):
            assert ">>> " in getattr(phasekit, name).__doc__, name
    failures, attempted = doctest.testmod(_calls, raise_on_error=False, report=True)
    assert attempted > 20
    assert failures == 0
