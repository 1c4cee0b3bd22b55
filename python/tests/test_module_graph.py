"""The modules of the phasekit package import each other in no circle,
counting the imports inside functions too (a circle there is one all the
same, only put off until the call)."""

import ast
import pathlib

import pytest

PACKAGE = pathlib.Path(__file__).resolve().parent.parent / "phasekit"


def package_imports(path, modules):
    """The package's modules that the module at `path` imports (__init__
    for the package itself)."""
    imported = set()
    for node in ast.walk(ast.parse(path.read_text(encoding="utf-8"))):
        if isinstance(node, ast.ImportFrom):
            module = node.module or ""
            if node.level == 1 and module:  # from .x import y
                imported.add(module.split(".")[0])
            elif node.level == 1 or (node.level == 0 and module == "phasekit"):
                named = {alias.name for alias in node.names} & modules
                imported |= named if named or node.level == 1 else {"__init__"}
            elif node.level == 0 and module.startswith("phasekit."):
                imported.add(module.split(".")[1])
        elif isinstance(node, ast.Import):
            for alias in node.names:
                parts = alias.name.split(".")
                if parts[0] == "phasekit":
                    imported.add(parts[1] if len(parts) > 1 else "__init__")
    return imported & (modules | {"__init__"})


def module_graph():
    paths = {path.stem: path for path in PACKAGE.glob("*.py")}
    modules = set(paths)
    return {name: package_imports(path, modules) - {name} for name, path in paths.items()}


def cycle_in(graph):
    """A circle of imports as a list of modules, or None."""
    state = {}

    def visit(module, path):
        state[module] = "open"
        for other in sorted(graph.get(module, ())):
            if state.get(other) == "open":
                return path[path.index(other):] + [other]
            if other not in state:
                found = visit(other, path + [other])
                if found:
                    return found
        state[module] = "done"
        return None

    for module in sorted(graph):
        if module not in state:
            found = visit(module, [module])
            if found:
                return found
    return None


def test_the_package_modules_import_each_other_in_no_circle():
    graph = module_graph()
    assert {"__init__", "_calls", "_parts", "dask", "estimators"} <= set(graph)
    assert "_parts" in graph["_calls"] and "_core" not in graph  # _core is the extension
    assert cycle_in(graph) is None, " -> ".join(cycle_in(graph))


@pytest.mark.parametrize("graph, circle", [
    ({"a": {"b"}, "b": {"c"}, "c": {"a"}}, ["a", "b", "c", "a"]),
    ({"a": {"b"}, "b": set(), "c": {"c"}}, ["c", "c"]),
    ({"a": {"b", "c"}, "b": {"c"}, "c": set()}, None),
])
def test_a_circle_is_found_where_there_is_one(graph, circle):
    assert cycle_in(graph) == circle


def test_both_kinds_of_import_are_read(tmp_path):
    module = tmp_path / "example.py"
    module.write_text("from . import _calls, _core\nfrom ._parts import Stage\n"
                      "def late():\n    import phasekit.dask\n    from phasekit import surrogates\n")
    assert package_imports(module, {"_calls", "_parts", "dask", "surrogates"}) == {
        "_calls", "_parts", "dask", "surrogates"}
