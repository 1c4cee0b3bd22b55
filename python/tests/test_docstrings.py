"""The examples of the docstrings run as written."""

import doctest
import pathlib

import phasekit
from phasekit import _calls


def test_every_call_has_an_example_and_each_runs():
    for name in phasekit.__all__:
        if callable(getattr(phasekit, name)) and not isinstance(getattr(phasekit, name), type):
            assert ">>> " in getattr(phasekit, name).__doc__, name
    failures, attempted = doctest.testmod(_calls, raise_on_error=False, report=True)
    assert attempted > 20
    assert failures == 0


def test_the_readme_session_runs_as_shown():
    readme = pathlib.Path(__file__).resolve().parents[2] / "README.md"
    text = readme.read_text()
    section = text[text.index("## Python"):]
    section = section[:section.index("\n## ", 1)]
    session = doctest.DocTestParser().get_doctest(section, {}, "README Python", str(readme), 0)
    runner = doctest.DocTestRunner()
    runner.run(session)
    assert runner.failures == 0 and runner.tries > 5
