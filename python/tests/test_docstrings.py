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


def test_every_shared_docstring_section_is_filled_in_at_the_margin():
    # A call whose docstring names a shared section ({name} on a line of its
    # own) but lacks the decorator that fills it would show the marker.
    import inspect
    import re

    for name in phasekit.__all__:
        target = getattr(phasekit, name)
        if not callable(target) or isinstance(target, type):
            continue
        text = inspect.getdoc(target)
        assert not re.search(r"^[ \t]*\{\w+\}$", text, re.M), name
        headers = re.findall(r"^([ \t]*)(\w+)\n[ \t]*-{3,}$", text, re.M)
        assert [h for _, h in headers][:2] == ["Parameters", "Returns"], name
        assert all(indent == "" for indent, _ in headers), name


def test_the_readme_session_runs_as_shown():
    readme = pathlib.Path(__file__).resolve().parents[2] / "README.md"
    text = readme.read_text()
    section = text[text.index("## Python"):]
    section = section[:section.index("\n## ", 1)]
    session = doctest.DocTestParser().get_doctest(section, {}, "README Python", str(readme), 0)
    runner = doctest.DocTestRunner()
    runner.run(session)
    assert runner.failures == 0 and runner.tries > 5


def test_the_type_stubs_name_every_call_with_its_parameters():
    import ast
    import inspect

    stub = pathlib.Path(phasekit.__file__).with_name("__init__.pyi")
    tree = ast.parse(stub.read_text())
    stubbed = {node.name: node for node in tree.body
               if isinstance(node, (ast.FunctionDef, ast.ClassDef))}
    for name in phasekit.__all__:
        assert name in stubbed, name
        target = getattr(phasekit, name)
        if isinstance(stubbed[name], ast.FunctionDef):
            arguments = stubbed[name].args
            stub_names = [a.arg for a in arguments.args + arguments.kwonlyargs]
            assert stub_names == list(inspect.signature(target).parameters), name


def test_the_type_stubs_give_every_result_class_its_fields_in_order():
    import ast
    import dataclasses

    stub = pathlib.Path(phasekit.__file__).with_name("__init__.pyi")
    classes = {node.name: node for node in ast.parse(stub.read_text()).body
               if isinstance(node, ast.ClassDef)}

    def stub_fields(name):
        node = classes[name]
        inherited = [f for base in node.bases if isinstance(base, ast.Name)
                     and base.id in classes for f in stub_fields(base.id)]
        return inherited + [item.target.id for item in node.body
                            if isinstance(item, ast.AnnAssign)]

    checked = 0
    for name in phasekit.__all__:
        target = getattr(phasekit, name)
        if dataclasses.is_dataclass(target):
            fields = [f.name for f in dataclasses.fields(target)]
        elif isinstance(target, type) and issubclass(target, tuple) and hasattr(target, "_fields"):
            fields = list(target._fields)
        else:
            continue
        assert stub_fields(name) == fields, name
        checked += 1
    assert checked > 5
