"""The descriptor of every plug-in (mex/calls.txt beside mex/plugins.txt),
read with the standard library alone; the header of the calls' domains it
writes (host/call_domains.h); and the checks of that header, the gateways'
decoding and domains, the Python binding's domains, the README's table of
calls and its list of calls that split, the bounds the help files state
and the index of the calls, against it. The Python package's side is checked by
python/tests/test_call_descriptors.py, which reads the descriptor here.

    /usr/bin/python3 tests/descriptor/calls.py ROOT
prints each disagreement and exits 1 when there is any;
    /usr/bin/python3 tests/descriptor/calls.py --write-header ROOT
writes host/call_domains.h from the descriptor.
"""

import pathlib
import re
import sys
from dataclasses import dataclass, field

DECODINGS = {"state", "real", "count", "rows", "longer", "finite", "list", "choice", "seed",
             "text", "options", "estimator"}

# The host decoder behind each decoding (host/arguments.h).
DECODERS = {
    "leading_elements": "state",
    "scalar": "real",
    "truncated_scalar": "count",
    "series_by_rows": "rows",
    "vector_by_longer_side": "longer",
    "finite_vector": "finite",
    "count_list": "list",
    "choice": "choice",
    "seed_scalar": "seed",
    "text_argument": "text",
}


@dataclass
class Argument:
    name: str
    decoding: str
    domain: str = ""  # a range of host/domains.h, "length:NAME", or ""
    optional: bool = False
    default: str = ""  # the value an optional count takes when it is not given


@dataclass
class Call:
    name: str
    form: str = ""
    arguments: list = field(default_factory=list)
    result: str = ""
    split: str = ""
    python: str = ""

    @property
    def required(self):
        return sum(not a.optional for a in self.arguments)


class DescriptorError(Exception):
    pass


def read_plugins(root):
    """(name, call form) of each line of mex/plugins.txt, in order."""
    listed = []
    for line in (root / "mex" / "plugins.txt").read_text().splitlines():
        if line and line[0].isalpha():
            name, _, form = line.partition(" ")
            listed.append((name, form.strip()))
    return listed


def read_calls(root):
    """The calls of mex/calls.txt, in order, each with its call form from
    mex/plugins.txt; a malformed line or a call missing from either file
    raises DescriptorError."""
    calls, call = [], None
    path = root / "mex" / "calls.txt"
    for number, line in enumerate(path.read_text().splitlines(), 1):
        words = line.split()
        if not words or words[0].startswith("#"):
            continue
        where = f"{path.name}:{number}"
        keyword, rest = words[0], words[1:]
        if keyword == "call" and len(rest) == 1:
            call = Call(rest[0])
            calls.append(call)
            continue
        if call is None:
            raise DescriptorError(f"{where}: '{keyword}' before any call")
        if keyword == "in" and 2 <= len(rest) <= 4:
            name, decoding, *more = rest
            optional = [w for w in more if w.partition("=")[0] == "optional"]
            domains = [w for w in more if w not in optional]
            default = optional[0].partition("=")[2] if optional else ""
            if decoding not in DECODINGS or len(domains) > 1 or \
                    (default and not re.fullmatch(r"-?\d+", default)):
                raise DescriptorError(f"{where}: not an argument: {line.strip()}")
            call.arguments.append(Argument(name, decoding, domains[0] if domains else "",
                                           bool(optional), default))
        elif keyword == "result" and rest:
            call.result = " ".join(rest)
        elif keyword == "split" and len(rest) == 1:
            call.split = rest[0]
        elif keyword == "python" and len(rest) == 1 and rest[0] in ("same", "own", "none"):
            call.python = rest[0]
        else:
            raise DescriptorError(f"{where}: not a line of the descriptor: {line.strip()}")
    listed = read_plugins(root)
    if [c.name for c in calls] != [name for name, _ in listed]:
        raise DescriptorError(
            f"mex/calls.txt describes {[c.name for c in calls]}; "
            f"mex/plugins.txt lists {[name for name, _ in listed]} (the same calls, in order)")
    for call, (_, form) in zip(calls, listed):
        call.form = form
        if not call.python:
            raise DescriptorError(f"mex/calls.txt: {call.name} has no python line")
    return calls


def form_arguments(form):
    """[(name, optional)] of a call form: "K = f(x, tau [, w])" gives
    [("x", False), ("tau", False), ("w", True)]; "name, value" pairs and a
    trailing "..." are one argument, "name"."""
    inside = form[form.index("(") + 1:form.rindex(")")]
    required, _, optional = inside.partition("[")
    out = []
    for part, is_optional in ((required, False), (optional.rstrip("]"), True)):
        for name in re.findall(r"[A-Za-z_]\w*", part):
            if name != "value":
                out.append((name, is_optional))
    return out


def form_results(form):
    left = form.partition("=")[0].strip().strip("[]")
    return [word.strip() for word in left.split(",")]


# --- The checks; each returns a list of disagreements -------------------------

def check_forms(calls):
    out = []
    for call in calls:
        described = [(a.name, a.optional) for a in call.arguments]
        if form_arguments(call.form) != described:
            out.append(f"{call.name}: mex/plugins.txt's form '{call.form}' takes "
                       f"{form_arguments(call.form)}; mex/calls.txt describes {described}")
        if any(a.optional for a in call.arguments[:call.required]):
            out.append(f"{call.name}: an optional argument before a required one")
    return out


def domain_names(root):
    """The ranges and range functions host/domains.h defines."""
    text = (root / "host" / "domains.h").read_text()
    return set(re.findall(r"constexpr Range (\w+)[{(]", text))


INT32_MIN, INT32_MAX = -2 ** 31, 2 ** 31 - 1


def read_ranges(root):
    """The ranges of host/domains.h as (lowest, highest); a range that
    depends on the series (entropy_dimension) has highest None."""
    words = {"kNoLowest": INT32_MIN, "kNoHighest": INT32_MAX}
    text = (root / "host" / "domains.h").read_text()

    def bound(expression):
        expression = expression.strip()
        m = re.fullmatch(r"(\w+)\s*-\s*(\d+)", expression)
        if m:
            return words[m.group(1)] - int(m.group(2))
        return words[expression] if expression in words else int(expression)

    ranges = {name: (bound(low), bound(high)) for name, low, high in
              re.findall(r"constexpr Range (\w+)\{([^,]+),([^}]+)\}", text)}
    ranges["entropy_dimension"] = (1, None)  # from 1 to the thinned length
    return ranges


def help_file(root, name):
    for folder in ("help", "estimators"):
        path = root / "toolbox" / folder / f"{name}.m"
        if path.exists():
            return path
    return None


def check_help_domains(calls, root):
    """Where a help file's "Domain and errors" states a bound of a count
    (TAU >= 1, W at least 0, B between 1 and 46340), it is the descriptor's."""
    ranges = read_ranges(root)
    out = []
    for call in calls:
        path = help_file(root, call.name)
        if path is None:
            out.append(f"{call.name} has no help file in toolbox/help or toolbox/estimators")
            continue
        text = " ".join(line.lstrip("%").strip() for line in path.read_text().splitlines())
        section = re.search(r"Domain and errors(.*?)(?:Example|See also|$)", text)
        section = section.group(1) if section else ""
        for a in call.arguments:
            if not a.domain or a.domain.startswith("length:"):
                continue
            lowest, highest = ranges[a.domain]
            A = a.name.upper()
            stated = [(m.group(0), [(int(m.group(1)), lowest)]) for m in
                      re.finditer(rf"\b{A}\s*(?:>=|at least)\s*(-?\d+)", section)]
            stated += [(m.group(0), [(int(m.group(1)), highest)]) for m in
                       re.finditer(rf"\b{A}\s*(?:<=|at most)\s*(-?\d+)", section)]
            stated += [(m.group(0), [(int(m.group(1)), lowest), (int(m.group(2)), highest)])
                       for m in re.finditer(
                           rf"\b{A}\s+(?:between|from)\s+(-?\d+)\s+(?:and|to)\s+(-?\d+)",
                           section)]
            for words, pairs in stated:
                if any(shown != bound for shown, bound in pairs):
                    out.append(f"{path.relative_to(root)}: \"{words}\"; mex/calls.txt gives "
                               f"{a.name} the domain {a.domain} = [{lowest}, {highest}]")
    return out


def check_index(calls, root):
    """Every call has its line in the index, toolbox/help/phasekit.m."""
    text = (root / "toolbox" / "help" / "phasekit.m").read_text()
    indexed = set(re.findall(r"^%\s+(\w+)\s+- ", text, re.M))
    return [f"toolbox/help/phasekit.m: no line for {c.name}" for c in calls
            if c.name not in indexed]


def check_domains_exist(calls, root):
    known = domain_names(root)
    out = []
    for call in calls:
        for a in call.arguments:
            name = a.domain.removeprefix("length:")
            if name and name not in known:
                out.append(f"{call.name}: {a.name}'s domain {name} is not in host/domains.h")
    return out


def _enum_positions(text):
    positions = {}
    for body in re.findall(r"enum\s*\{([^}]*)\}", text):
        for i, word in enumerate(w.strip() for w in body.split(",")):
            if word.startswith("IN_"):
                positions[word] = i
    return positions


def _literals(text):
    return re.findall(r'"((?:[^"\\]|\\.)*)"', text)


def _joined_literal(text, start):
    """The string literal (adjacent pieces joined) starting at text[start]."""
    m = re.compile(r'\s*((?:"(?:[^"\\]|\\.)*"\s*)+)').match(text, start)
    return "".join(_literals(m.group(1))) if m else None


def _strip_comments(text):
    return re.sub(r"//[^\n]*", "", text)


@dataclass
class Gateway:
    name: str = ""
    form: str = ""
    required: int = -1           # -1: not stated as a position
    decoded: dict = field(default_factory=dict)  # position -> (name, decoding)
    checked: set = field(default_factory=set)    # (call, argument) entries of call_domains.h
    raw_domains: set = field(default_factory=set)  # domains:: names the gateway writes itself
    defaults: set = field(default_factory=set)   # (call, argument) whose default it takes
    misplaced: list = field(default_factory=list)  # a count checked against another's entry
    estimator: bool = False


def read_gateway(root, name):
    """What mex/NAME.cpp (with the shared generator gateway) decodes and checks."""
    text = _strip_comments((root / "mex" / f"{name}.cpp").read_text())
    gateway = Gateway()
    for opening in (r"Call\s+call\s*\{", r"generate_trajectory<[^>]*>\(\s*\{",
                    r"estimator_gateway\("):
        m = re.search(opening + r'\s*"(\w+)"\s*,', text)
        if m:
            gateway.name = m.group(1)
            gateway.form = _joined_literal(text, m.end())
            if gateway.form is None:  # the form named by a constant
                constant = re.match(r"\s*(\w+)", text[m.end():]).group(1)
                defined = re.search(rf"\b{constant}\[?\]?\s*=", text)
                gateway.form = _joined_literal(text, defined.end()) if defined else None
            break
    gateway.estimator = "estimator_gateway(" in text
    sources = [text]
    if '"generator_gateway.h"' in text:
        shared = _strip_comments((root / "host" / "generator_gateway.cpp").read_text())
        header = _strip_comments((root / "host" / "generator_gateway.h").read_text())
        sources = [header + shared]
        parameters = re.search(r"kParameters\[\]\s*=\s*\{([^}]*)\}", text)
        first = _enum_positions(header)["IN_FIRST_PARAMETER"]
        names = _literals(parameters.group(1)) if parameters else []
        for i, parameter in enumerate(names):
            gateway.decoded[first + i] = (parameter, "real")
        gateway.required = first + len(names)
    # Every count is checked through its call's entry in call_domains.h.
    for found in re.finditer(r"\bcalls::(\w+)::(\w+)", text):
        space, entry = found.groups()
        if entry.endswith("_default"):
            gateway.defaults.add((space, entry.removesuffix("_default")))
        else:
            gateway.checked.add((space, entry.removesuffix("_count")))
    # The value each entry checks must be the one decoded for its argument.
    decoded_into = {}
    for found in re.finditer(r"\b(\w+)\s*=[^;=]*?\b(?:host::)?(?:%s)\(\s*call\s*,\s*\w+\s*,"
                             r'\s*"(\w+)"' % "|".join(DECODERS), text, re.S):
        decoded_into[found.group(1)] = found.group(2)
    for found in re.finditer(r"require_within\(\s*call\s*,\s*(\w+)(?:\.length)?\s*,"
                             r"\s*calls::\w+::(\w+)\s*\)", text):
        value, entry = found.groups()
        if decoded_into.get(value) != entry.removesuffix("_count"):
            gateway.misplaced.append(f"{value} against the entry {entry}")
    for source in sources:
        positions = _enum_positions(source)
        for decoder, decoding in DECODERS.items():
            for found in re.finditer(rf"\b{decoder}\(\s*call\s*,\s*(\w+)\s*,([^;]*?)\)\s*[;:]",
                                     source, re.S):
                position = positions.get(found.group(1))
                literals = _literals(found.group(2))
                if decoder == "count_list":  # named by its entry in call_domains.h
                    entry = re.search(r"calls::\w+::(\w+)", found.group(2))
                    literals = [entry.group(1)] if entry else literals
                if position is None or not literals:
                    continue  # a name-value option, decoded by the call's table
                gateway.decoded[position] = (literals[0], decoding)
        for found in re.finditer(r"\bdomains::(\w+)", source):
            gateway.raw_domains.add(found.group(1))
        inputs = re.search(r"require_inputs\(\s*call\s*,\s*(IN_\w+)\s*\)", source)
        if inputs and inputs.group(1) in positions:
            gateway.required = positions[inputs.group(1)]
    return gateway


def check_gateways(calls, root):
    out = []
    ranges = domain_names(root)
    for call in calls:
        g = read_gateway(root, call.name)
        where = f"mex/{call.name}.cpp"
        if (g.name, g.form) != (call.name, call.form):
            out.append(f"{where} names its call {g.name!r} with the form {g.form!r}; "
                       f"mex/plugins.txt: {call.name!r}, {call.form!r}")
        if g.estimator:
            continue  # decoded by the estimators' table
        described = {i: (a.name, a.decoding) for i, a in enumerate(call.arguments)
                     if a.decoding != "options"}
        if g.decoded != described:
            out.append(f"{where} decodes {sorted(g.decoded.items())}; mex/calls.txt describes "
                       f"{sorted(described.items())}")
        described = {(call.name, a.name) for a in call.arguments if a.domain}
        if g.checked != described:
            out.append(f"{where} checks the entries {sorted(g.checked)} of {HEADER}; "
                       f"mex/calls.txt gives domains to {sorted(described)}")
        if g.misplaced:
            out.append(f"{where} checks {', '.join(g.misplaced)}: not the value it decodes "
                       "for that argument")
        defaults = {(call.name, a.name) for a in call.arguments if a.default}
        if g.defaults != defaults:
            out.append(f"{where} takes the defaults {sorted(g.defaults)} of {HEADER}; "
                       f"mex/calls.txt gives defaults to {sorted(defaults)}")
        written = g.raw_domains & ranges
        if written:
            out.append(f"{where} writes the domains {sorted(written)} itself, not through "
                       f"its entries in {HEADER}")
        if g.required != call.required:
            out.append(f"{where} requires {g.required} arguments; mex/calls.txt describes "
                       f"{call.required} before the optional ones")
    return out


def check_binding(calls, root):
    """The Python binding checks every count of a call it binds with the
    plug-in's arguments through that call's entries in call_domains.h."""
    text = "".join(_strip_comments(p.read_text())
                   for p in sorted((root / "python" / "src").glob("*.cpp")))
    used = set(re.findall(r"\bcalls::(\w+)::(\w+)", text))
    used = {(space, entry.removesuffix("_count")) for space, entry in used}
    out = []
    for call in calls:
        if call.python != "same":
            continue
        for a in call.arguments:
            if a.domain and (call.name, a.name) not in used:
                out.append(f"python/src: {call.name}'s {a.name} is not checked through "
                           f"calls::{call.name}::{a.name} of {HEADER}")
    return out


def _readme_section(text, title):
    start = text.index(f"\n## {title}\n")
    end = text.find("\n## ", start + 1)
    return text[start:end if end >= 0 else len(text)]


def check_readme(calls, root):
    """The README's table of calls: each row the form of mex/plugins.txt and
    the result of mex/calls.txt; and its list of calls that take workers=."""
    text = (root / "README.md").read_text()
    out = []
    by_name = {c.name: c for c in calls}
    rows = {}
    for line in _readme_section(text, "The calls").splitlines():
        m = re.match(r"\| `([^`]*)` \| ([^|]*) \|", line)
        if not m:
            continue
        form, result = m.group(1), m.group(2).strip()
        name = re.search(r"(\w+)\(", form).group(1)
        rows[name] = (form, result)
    for call in calls:
        if not call.result:
            if call.name in rows:
                out.append(f"README: {call.name} is in the table of calls; mex/calls.txt gives "
                           "it no result line")
            continue
        if rows.get(call.name) != (call.form, call.result):
            out.append(f"README: the table of calls gives {call.name} as "
                       f"{rows.get(call.name)}; the descriptor: {(call.form, call.result)}")
    for name in rows.keys() - by_name.keys():
        out.append(f"README: the table of calls has {name}, which mex/calls.txt does not describe")
    m = re.search(r"`workers=` on (.*?) shares one call's work", text, re.S)
    listed = re.findall(r"`(\w+)`", m.group(1)) if m else []
    split = [c.name for c in calls if c.split]
    if sorted(listed) != sorted(split):
        out.append(f"README: the calls that take workers= are {listed}; the calls that split "
                   f"in mex/calls.txt: {split}")
    return out


# --- The header of the domains (host/call_domains.h) ---------------------------

HEADER = "host/call_domains.h"
FUNCTION_DOMAINS = {"entropy_dimension": "thinned_length"}


def header_text(calls):
    """host/call_domains.h as the descriptor writes it: for every call a
    namespace holding, for each argument with a domain, its name as a
    refusal shows it and its range; the gateways and the Python binding
    check every count through these."""
    out = [
        "// The domain of every count each call checks, and the default of an optional",
        "// count, by call and argument: written from the descriptor of the calls",
        "// (mex/calls.txt) by tests/descriptor/calls.py (`cmake --build build --target",
        "// call_domains`); do not edit. The gateways and the Python binding check each",
        "// argument through its entry here, and a test compares this file with the",
        "// descriptor.",
        "#pragma once",
        "",
        "#include <cstdint>",
        "",
        '#include "domains.h"',
        "",
        "namespace phasekit::calls {",
        "",
        "// An argument as its refusal names it, and the range it must lie in.",
        "struct Checked {",
        "    const char* name;",
        "    domains::Range range;",
        "};",
    ]
    for call in calls:
        entries = []
        for a in call.arguments:
            if not a.domain:
                continue
            if a.domain.startswith("length:"):
                entries.append(f'inline constexpr Checked {a.name}_count{{"numel({a.name})", '
                               f"domains::{a.domain.removeprefix('length:')}}};")
            elif a.domain in FUNCTION_DOMAINS:
                bound = FUNCTION_DOMAINS[a.domain]
                entries.append(f"constexpr Checked {a.name}(std::int32_t {bound}) {{")
                entries.append(f'    return {{"{a.name}", domains::{a.domain}({bound})}};')
                entries.append("}")
            else:
                entries.append(f'inline constexpr Checked {a.name}{{"{a.name}", '
                               f"domains::{a.domain}}};")
            if a.default:
                entries.append(f"inline constexpr std::int32_t {a.name}_default = {a.default};")
        if entries:
            out += ["", f"namespace {call.name} {{", *entries, f"}}  // namespace {call.name}"]
    out += ["", "}  // namespace phasekit::calls", ""]
    return "\n".join(out)


def check_header(calls, root):
    path = root / HEADER
    if not path.exists() or path.read_text() != header_text(calls):
        return [f"{HEADER} is not the one mex/calls.txt writes: "
                "cmake --build build --target call_domains"]
    return []


def disagreements(root):
    try:
        calls = read_calls(root)
    except DescriptorError as error:
        return [str(error)]
    return (check_forms(calls) + check_domains_exist(calls, root) + check_header(calls, root)
            + check_gateways(calls, root) + check_binding(calls, root) + check_readme(calls, root)
            + check_help_domains(calls, root) + check_index(calls, root))


def main(argv):
    if len(argv) > 2 and argv[1] == "--write-header":
        root = pathlib.Path(argv[2]).resolve()
        (root / HEADER).write_text(header_text(read_calls(root)))
        return 0
    root = pathlib.Path(argv[1] if len(argv) > 1 else ".").resolve()
    found = disagreements(root)
    for line in found:
        print(line)
    if found:
        return 1
    print(f"{len(read_calls(root))} calls: {HEADER}, the gateways, the binding's checks, the "
          "README, the help files' bounds and the index agree with mex/calls.txt")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
