"""The calls' descriptor reader (tests/descriptor/calls.py), loaded once for
the Python tests that compare the package with mex/calls.txt."""

import importlib.machinery
import pathlib
import types

ROOT = pathlib.Path(__file__).resolve().parents[2]


def descriptor_module():
    path = ROOT / "tests" / "descriptor" / "calls.py"
    loader = importlib.machinery.SourceFileLoader("calls", str(path))
    module = types.ModuleType(loader.name)
    module.__file__ = str(path)
    loader.exec_module(module)
    return module
