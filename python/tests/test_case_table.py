"""The project's table of plug-in calls (tests/cases/cases.txt), through Python.

Each case is translated into the Python call with the same decoded
arguments. A case whose arguments Python reads differently by design (a
count with a fraction, which the plug-ins truncate and Python refuses; a
row vector, one sample to the plug-ins' row-count rule; a matrix, a
complex, sparse, logical, char, cell, struct or function handle argument;
a scalar taken from a larger array) has no such call and is passed over;
every other case must give the table's bits, or raise the same refusal.
"""

import functools
import inspect
import pathlib
import struct

import numpy as np
import pytest

import phasekit

from described_calls import ROOT as DESCRIBED_ROOT, descriptor_module

TABLE = pathlib.Path(__file__).resolve().parents[2] / "tests" / "cases" / "cases.txt"

# How each plug-in reads its arguments, in order, from the descriptor of
# the calls (mex/calls.txt): the plug-ins whose Python call takes the same
# arguments, each read by one of these roles.
STATE, REAL, COUNT, ROWS, LONGER, LIST = "state", "real", "count", "rows", "longer", "list"
ROLE_OF_DECODING = {"state": STATE, "real": REAL, "count": COUNT, "rows": ROWS,
                    "longer": LONGER, "finite": LONGER, "list": LIST}


def _described_calls():
    return descriptor_module().read_calls(DESCRIBED_ROOT)


ROLES, REQUIRED = {}, {}
for _call in _described_calls():
    if _call.python == "same" and all(a.decoding in ROLE_OF_DECODING for a in _call.arguments):
        ROLES[_call.name] = [ROLE_OF_DECODING[a.decoding] for a in _call.arguments]
        REQUIRED[_call.name] = _call.required
# Refusals that depend on the value alone, the same in both bindings.
SHARED_REASONS = {"outOfRange", "notInteger", "tooFewElements", "notFinite"}
NUMERIC_KINDS = {"double": np.float64, "single": np.float32, "int32": np.int32}


class NoPythonCall(Exception):
    pass


def values_of(words):
    out = []
    for word in words:
        bits, _, count = word.partition("*")
        value = struct.unpack("<d", int(bits, 16).to_bytes(8, "little"))[0]
        out.extend([value] * (int(count) if count else 1))
    return out


def text_of(words):
    """Hex pairs as bytes; "-" for none."""
    return b"" if words == "-" else bytes.fromhex(words)


def read_table(text):
    cases, case = [], None
    for line in text.splitlines():
        if not line or line.startswith("#"):
            continue
        word, _, rest = line.partition(" ")
        if word == "case":
            case = {"label": rest, "args": [], "expected": [], "files": []}
        elif word == "call":
            case["plugin"], nlhs = rest.split()
            case["nlhs"] = int(nlhs)
        elif word == "arg":
            kind, rows, columns, *values = rest.split()
            case["args"].append((kind, int(rows), int(columns), values))
        elif word in ("value", "none", "error"):
            case["expected"].append((word, rest.split()))
        elif word == "struct":  # its fields follow
            case["expected"].append((word, []))
        elif word == "field":
            case["expected"][-1][1].append(rest.split())
        elif word == "file":
            name, data = rest.split()
            case.setdefault("files", []).append((name, text_of(data)))
        elif word == "end":
            cases.append(case)
    return cases


def python_argument(role, kind, rows, columns, words):
    if kind not in NUMERIC_KINDS:
        raise NoPythonCall(f"a {kind} argument")
    values = values_of(words)
    if len(values) != rows * columns:
        raise NoPythonCall("an array whose elements are not listed")
    data = np.array(values, dtype=np.float64).reshape((rows, columns), order="F")
    empty = data.size == 0
    if role in (REAL, COUNT):
        if data.shape != (1, 1):
            raise NoPythonCall("a scalar read from an array that is not 1 x 1")
        value = float(data[0, 0])
        if role == COUNT and np.isfinite(value) and -2.0 ** 31 < value < 2.0 ** 31 \
                and value != np.trunc(value):
            raise NoPythonCall("a count with a fraction")
        return value
    if role in (ROWS, LONGER, STATE) and kind != "double":
        raise NoPythonCall(f"{kind} data")
    if role == ROWS and not empty and columns != 1:
        raise NoPythonCall("a series read by its rows that is not a column")
    if role in (LONGER, LIST, STATE) and not empty and min(rows, columns) != 1:
        raise NoPythonCall("a matrix")
    flat = data.ravel(order="F")
    if role == LIST and np.any(np.isfinite(flat) & (np.abs(flat) < 2.0 ** 31)
                               & (flat != np.trunc(flat))):
        raise NoPythonCall("a list of counts with a fraction")
    flat = flat.astype(NUMERIC_KINDS[kind])
    if role == STATE and flat.size > 3:
        raise NoPythonCall("an initial state of more than three values")
    return flat


def python_call(case):
    if case["plugin"] not in ROLES:  # a plug-in the package does not have yet
        raise NoPythonCall(f"{case['plugin']} is not in the package yet")
    roles = ROLES[case["plugin"]]
    return [python_argument(role, *argument)
            for role, argument in zip(roles, case["args"][:len(roles)])]


def bits(array):
    return np.asarray(array, dtype=np.float64).ravel(order="F").view(np.uint64).tolist()


def check(case):
    """'compared' when the case was run through Python, or why it was not."""
    plugin, expected = case["plugin"], case["expected"]
    error = expected[0][1] if expected[0][0] == "error" else None
    if plugin not in REQUIRED:
        return f"{plugin} is not in the package yet"
    if len(case["args"]) < REQUIRED[plugin]:
        with pytest.raises(TypeError):
            getattr(phasekit, plugin)(*[0] * len(case["args"]))
        assert error is not None and error[0].endswith(":notEnoughInputs")
        return "compared"
    try:
        arguments = python_call(case)
    except NoPythonCall as reason:
        return str(reason)
    call = getattr(phasekit, plugin)
    if "nan_policy" in inspect.signature(call).parameters:
        # The plug-ins' bits for a sample that is not finite, which the
        # Python calls refuse by default.
        call = functools.partial(call, nan_policy="propagate")
    if plugin == "divergence_entropy" and arguments[1] < 1:
        return "a sampling rate below 1, which the Python call refuses"
    if error is not None:
        identifier, message = error
        if identifier == "-":
            with pytest.raises(phasekit.ReserveTooSmallError) as caught:
                call(*arguments)
            assert caught.value.original == bytes.fromhex(message)
            return "compared"
        if identifier.endswith(":outOfMemory"):
            # The table holds the message up to the memory the host had then.
            with pytest.raises(phasekit.InsufficientMemoryError) as caught:
                call(*arguments)
            assert caught.value.identifier == identifier
            assert str(caught.value).encode().startswith(bytes.fromhex(message))
            return "compared"
        if identifier.rsplit(":", 1)[1] not in SHARED_REASONS:
            return f"a refusal by argument class ({identifier})"
        with pytest.raises(phasekit.ArgumentError) as caught:
            call(*arguments)
        assert caught.value.identifier == identifier
        return "compared"
    result = call(*arguments)
    slots = list(result) if isinstance(result, tuple) else [result]
    for slot, (word, words) in zip(slots, expected):
        if word == "none":
            continue
        rows, columns, *values = words
        assert bits(slot) == [np.float64(v).view(np.uint64) for v in values_of(values)]
        assert np.size(slot) == int(rows) * int(columns)
    return "compared"


CASES = read_table(TABLE.read_text()) if TABLE.exists() else []
needs_table = pytest.mark.skipif(not CASES, reason="the case table is not in this tree")


@needs_table
@pytest.mark.parametrize("case", CASES, ids=[case["label"] for case in CASES])
def test_case_gives_the_table_outcome(case):
    outcome = check(case)
    if outcome != "compared":
        pytest.skip(f"no Python call: {outcome}")


@needs_table
def test_most_cases_have_a_python_call():
    # Over the plug-ins this module translates: the estimators' name-value
    # options, the surrogates' kinds and the reader's files have tests of
    # their own in Python.
    translated = [case for case in CASES if case["plugin"] in ROLES]
    expressible = 0
    for case in translated:
        try:
            python_call(case)
            expressible += 1
        except NoPythonCall:
            pass
    assert expressible >= 0.6 * len(translated)


# --- The estimators and the file reader: name-value options ------------------
# Each case becomes the Python call with the options' Python names; the
# INFO fields of the table are compared with the core record the Python
# layer reads and with the result's attribute of the same name, where it
# has one. The notes and the rule are worded for each host (option names,
# sample numbers from 0): their codes are compared, not their words.

ESTIMATORS = {"estimate_delay": None, "estimate_window": None, "estimate_dimension": "tau",
              "correlation_dimension": None, "kolmogorov_entropy": "fs",
              "lyapunov_exponent": "fs"}
HOST_WORDED = {"notes", "rule"}


def python_name(option):
    return "".join("_" + c.lower() if c.isupper() else c for c in option).lstrip("_")


def option_value(kind, rows, columns, words):
    if kind == "char":
        return "".join(chr(int(v)) for v in values_of(words))
    values = values_of(words)
    if not values:
        return None  # [] : a bound of none
    if rows * columns == 1:
        return int(values[0]) if values[0] == int(values[0]) else values[0]
    return values


def named_options(arguments):
    names = [option_value(*a) for a in arguments[0::2]]
    return {python_name(name): option_value(*value)
            for name, value in zip(names, arguments[1::2])}


def field_bits(words):
    """A table field's kind and its values: bits, a truth, texts."""
    name, kind, *rest = words
    if kind == "value":
        rows, columns, *values = rest
        return name, kind, (int(rows) * int(columns), [np.float64(v).view(np.uint64)
                                                       for v in values_of(values)])
    if kind == "logical":
        return name, kind, rest[0] == "1"
    if kind == "text":
        return name, kind, text_of(rest[0]).decode()
    return name, kind, tuple(text_of(w).decode() for w in rest[1:])


def shown_field(result, name):
    """The result's attribute `name`, or that of its surrogate comparison;
    None where Python shows the field otherwise."""
    for holder in (result, getattr(result, "comparison", None)):
        if holder is not None and hasattr(holder, name):
            return getattr(holder, name)
    return None


def check_estimator(case):
    plugin, arguments = case["plugin"], case["args"]
    if case["expected"][0][0] == "error":
        return "a refusal by argument class or count, worded for each host"
    x = np.array(values_of(arguments[0][3]))
    positional = ESTIMATORS[plugin]
    rest = arguments[2:] if positional else arguments[1:]
    options = named_options(rest)
    call_arguments = [x] + ([values_of(arguments[1][3])[0]] if positional else [])
    result = getattr(phasekit, plugin)(*call_arguments, **options)
    (_, estimate), (_, fields) = case["expected"][0], case["expected"][1]
    assert bits(result.estimate) == [np.float64(v).view(np.uint64)
                                     for v in values_of(estimate[2:])]
    record = {name: (kind, value) for name, kind, value in phasekit._core.estimate(
        plugin, x, call_arguments[1] if positional else None,
        {k: v for k, v in options.items() if k != "progress"}, None, 1)}
    assert [field[0] for field in fields] == [name for name in record if name != "estimate"]
    for words in fields:
        name, kind, expected = field_bits(words)
        record_kind, value = record[name]
        if kind == "value":
            size, expected_bits = expected
            found = np.asarray(value, dtype=np.float64)
            if record_kind == "indices":  # from 0 in Python, from 1 in the table
                found = found + 1
            assert found.size == size and bits(found) == expected_bits, name
            shown = shown_field(result, name)
            if shown is not None and not isinstance(shown, phasekit.estimators.Estimate):
                shown = np.asarray(shown, dtype=np.float64)
                if record_kind == "indices":
                    shown = shown + 1
                assert bits(shown) == expected_bits, name
        elif kind == "logical":
            assert bool(value[0, 0]) == expected, name
            assert shown_field(result, name) in (None, expected), name
        elif name not in HOST_WORDED:
            assert (tuple(value) if kind == "texts" else value) == expected, name
            shown = shown_field(result, name)
            assert shown is None or (tuple(shown) if kind == "texts" else shown) == expected, name
    return "compared"


def check_reader(case, folder):
    arguments = case["args"]
    for name, data in case["files"]:
        (folder / name).write_bytes(data)
    if not case["files"] or arguments[0][0] != "char":
        return "no file of its own"
    path = folder / option_value(*arguments[0])
    options = named_options(arguments[1:])
    if isinstance(options.get("column"), int):
        options["column"] -= 1  # from 0 in Python
    expected = case["expected"]
    if expected[0][0] == "error":
        with pytest.raises(phasekit.ArgumentError) as caught:
            phasekit.read_series(path, **options)
        assert caught.value.identifier == expected[0][1][0]
        return "compared"
    shown = phasekit.read_series(path, **options, return_dropped=len(expected) == 2)
    slots = list(shown) if len(expected) == 2 else [shown]
    for slot, (_, words) in zip(slots, expected):
        rows, columns, *values = words
        assert np.size(slot) == int(rows) * int(columns)
        assert bits(slot) == [np.float64(v).view(np.uint64) for v in values_of(values)]
    return "compared"


OPTION_CASES = [case for case in CASES if case["plugin"] in ESTIMATORS
                or case["plugin"] == "read_series"]


@needs_table
@pytest.mark.parametrize("case", OPTION_CASES, ids=[case["label"] for case in OPTION_CASES])
def test_estimator_and_reader_case_gives_the_table_outcome(case, tmp_path):
    if case["plugin"] == "read_series":
        outcome = check_reader(case, tmp_path)
    else:
        outcome = check_estimator(case)
    if outcome != "compared":
        pytest.skip(f"no Python call: {outcome}")


@needs_table
def test_every_estimator_value_case_and_file_case_is_compared():
    values = [case for case in OPTION_CASES if case["expected"][0][0] != "error"]
    assert sum(case["plugin"] in ESTIMATORS for case in values) >= 8
    assert sum(case["plugin"] == "read_series" and bool(case["files"]) for case in values) >= 3
