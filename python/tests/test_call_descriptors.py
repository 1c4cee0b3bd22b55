"""The package against the descriptor of every call (mex/calls.txt): its
registration, signatures, stubs and splits, and the domains its binding
refuses, so that a fact changed in one place fails here."""

import ast
import inspect
import pathlib
import re

import numpy as np
import pytest

import phasekit
from phasekit import _calls, _core, _parts
import phasekit.dask

from described_calls import ROOT, descriptor_module


descriptor = descriptor_module()
CALLS = descriptor.read_calls(ROOT)
IN_PYTHON = [c for c in CALLS if c.python != "none"]
SAME = [c for c in CALLS if c.python == "same"]


def ids(calls):
    return [c.name for c in calls]


def test_every_call_in_python_is_registered_and_stubbed():
    stub = ast.parse((pathlib.Path(phasekit.__file__).with_name("__init__.pyi")).read_text())
    stubbed = {node.name for node in stub.body if isinstance(node, ast.FunctionDef)}
    for call in CALLS:
        present = call.name in phasekit.__all__
        assert present == (call.python != "none"), call.name
        assert (call.name in stubbed) == present, call.name
        assert callable(getattr(phasekit, call.name, None)) == present, call.name
    # _calls.__all__ names exactly the calls it defines.
    defined = {name for name, value in vars(_calls).items()
               if inspect.isfunction(value) and value.__module__ == _calls.__name__
               and not name.startswith("_")}
    exported = {name for name in _calls.__all__ if inspect.isfunction(getattr(_calls, name))}
    assert exported == defined
    assert exported <= {c.name for c in IN_PYTHON}


@pytest.mark.parametrize("call", SAME, ids=ids(SAME))
def test_a_call_of_the_same_form_takes_the_plug_ins_arguments(call):
    parameters = [p for p in inspect.signature(getattr(phasekit, call.name)).parameters.values()
                  if p.kind is p.POSITIONAL_OR_KEYWORD]
    assert [p.name for p in parameters] == [a.name for a in call.arguments]
    assert [p.default is not p.empty for p in parameters] == [a.optional for a in call.arguments]
    for parameter, argument in zip(parameters, call.arguments):
        if argument.default:
            assert parameter.default == int(argument.default), argument.name
    stub = ast.parse((pathlib.Path(phasekit.__file__).with_name("__init__.pyi")).read_text())
    node = next(n for n in stub.body if isinstance(n, ast.FunctionDef) and n.name == call.name)
    assert [a.arg for a in node.args.args] == [a.name for a in call.arguments]
    assert len(node.args.defaults) == sum(a.optional for a in call.arguments)
    assert hasattr(_core, call.name)


def test_the_calls_that_split_are_those_of_the_descriptor():
    split = {c.name for c in CALLS if c.split}
    for call in SAME:
        function = getattr(phasekit, call.name)
        takes_workers = "workers" in inspect.signature(function).parameters
        assert takes_workers == bool(call.split), call.name
        source = inspect.getsource(function)
        assert (f'"{call.split}"' in source) if call.split else ("_run_call" not in source), \
            call.name
        if call.split:
            assert callable(getattr(_parts, call.split)) and hasattr(_core, call.name + "_check")
    listed = re.search(r"The calls that split are (.*?)\.", phasekit.dask.__doc__, re.S)
    assert set(re.findall(r"\w+", listed.group(1))) - {"and"} == split


# --- The domains the binding refuses ------------------------------------------

INT32_MIN, INT32_MAX = descriptor.INT32_MIN, descriptor.INT32_MAX
RANGES = descriptor.read_ranges(ROOT)


def series(length=64):
    # A logistic-map series: varied, finite and the same on every run.
    x, out = 0.3, []
    for _ in range(length):
        x = 3.9 * x * (1.0 - x)
        out.append(x)
    return np.array(out)


def base_value(argument):
    if argument.decoding == "state":
        return [1.0, 1.0, 1.0]
    if argument.decoding == "real":
        return 0.01
    if argument.decoding in ("rows", "longer", "finite"):
        return [0.1, 0.2] if argument.name == "radii" else series()
    if argument.decoding == "list":
        return [1]
    lowest = RANGES[argument.domain][0] if argument.domain else INT32_MIN
    return max(lowest, 1)


RANGED = [(c, a) for c in SAME for a in c.arguments
          if a.domain and not a.domain.startswith("length:")]


@pytest.mark.parametrize("call, argument", RANGED,
                         ids=[f"{c.name}-{a.name}" for c, a in RANGED])
def test_the_binding_refuses_exactly_the_descriptors_domain(call, argument):
    lowest, highest = RANGES[argument.domain]
    function = getattr(phasekit, call.name)
    arguments = [base_value(a) for a in call.arguments]
    position = call.arguments.index(argument)
    shown = f"{argument.name}[0]" if argument.decoding == "list" else argument.name

    def with_value(value):
        changed = list(arguments)
        changed[position] = [value] if argument.decoding == "list" else value
        return changed

    refusals = [(lowest - 1, f"{shown} must be at least {lowest}; got {lowest - 1}.")]
    if highest is not None and highest < INT32_MAX:
        refusals.append((highest + 1, f"{shown} must be at most {highest}; got {highest + 1}."))
    for value, message in refusals:
        if value < INT32_MIN:
            continue
        with pytest.raises(phasekit.ArgumentError) as caught:
            function(*with_value(value))
        assert caught.value.identifier == f"phasekit:{call.name}:outOfRange"
        assert str(caught.value) == message
    if lowest > INT32_MIN:
        # The lowest value of the domain is no refusal of this argument.
        try:
            function(*with_value(lowest))
        except phasekit.ArgumentError as error:
            assert not str(error).startswith(shown + " "), str(error)
        except phasekit.ReserveTooSmallError:
            pass  # what the data decide, past every check of the arguments


@pytest.mark.parametrize("call", SAME, ids=ids(SAME))
def test_the_docstrings_state_the_descriptors_bounds(call):
    # Where a parameter's description states a bound ("at least 1",
    # "1 to 46340;"), it is the bound the binding refuses by.
    text = inspect.getdoc(getattr(phasekit, call.name))
    parameters = text.split("Parameters\n----------\n")[1].split("\n\n")[0]
    described = dict(re.findall(r"^(\w+) : [^\n]*\n((?:    [^\n]*\n?)*)", parameters, re.M))
    for argument in call.arguments:
        if not argument.domain or argument.domain.startswith("length:"):
            continue
        lowest, highest = RANGES[argument.domain]
        words = " ".join(described.get(argument.name, "").split())
        for m in re.finditer(r"at least (-?\d+)", words):
            assert int(m.group(1)) == lowest, (argument.name, m.group(0))
        for m in re.finditer(r"at most (-?\d+)", words):
            assert int(m.group(1)) == highest, (argument.name, m.group(0))
        for m in re.finditer(r"(-?\d+) to (-?\d+)(?=[;.,])", words):
            assert (int(m.group(1)), int(m.group(2))) == (lowest, highest), \
                (argument.name, m.group(0))
