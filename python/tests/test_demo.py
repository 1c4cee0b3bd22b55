"""python3 -m phasekit.demo on files of one's own: the table, the CSV and the
plots of the estimators, and one clear line for a file it cannot read."""

import csv
import os
import pathlib
import subprocess
import sys

import pytest

import phasekit

PLOTS = ["trajectory", "mutual-information", "cc-method", "false-neighbours",
         "correlation-integrals", "local-slopes", "divergence", "entropy"]


def demo(folder, *arguments):
    # The demo started in another folder finds the package these tests import.
    site = str(pathlib.Path(phasekit.__file__).resolve().parents[1])
    env = dict(os.environ, PYTHONPATH=os.pathsep.join(
        [site] + [p for p in [os.environ.get("PYTHONPATH")] if p]))
    return subprocess.run([sys.executable, "-m", "phasekit.demo", *arguments,
                           "--output", str(folder / "out")],
                          cwd=folder, env=env, capture_output=True, text=True, timeout=300)


def lorenz(n):
    return phasekit.convection_flow([1, 1, 1], 0.01, 5000 + 5 * n, 10, 28, 8 / 3)[5000::5][:n, 0]


def test_the_demo_reports_the_estimators_numbers_and_draws_every_plot(tmp_path):
    x = lorenz(3000)
    (tmp_path / "my series.txt").write_text("x\n" + "\n".join(repr(v) for v in x) + "\n")
    shown = demo(tmp_path, "my series.txt", "20")
    assert shown.returncode == 0, shown.stderr
    assert "3000 samples, 20 per unit of time" in shown.stdout
    with open(tmp_path / "out" / "my_series-results.csv") as f:
        rows = {row["quantity"]: row for row in csv.DictReader(f)}
    assert list(rows) == ["delay", "C-C window", "embedding dimension",
                          "correlation dimension D2", "largest Lyapunov exponent",
                          "Kolmogorov entropy K"]
    delay = phasekit.estimate_delay(x)
    D2 = phasekit.correlation_dimension(x, delay=int(delay.estimate))
    assert float(rows["delay"]["estimate"]) == delay.estimate
    assert rows["correlation dimension D2"]["estimate"] == "%.17g" % D2.estimate
    assert rows["correlation dimension D2"]["verdict"] == (
        "converged" if D2.converged else "not converged")
    for quantity in rows:
        assert quantity in shown.stdout
    written = sorted(p.name for p in (tmp_path / "out").iterdir())
    assert written == sorted([f"my_series-{what}.png" for what in PLOTS]
                             + ["my_series-results.csv"])


def test_a_series_too_short_for_every_estimate_ends_with_its_reasons(tmp_path):
    (tmp_path / "ten.txt").write_text("\n".join(str(v) for v in lorenz(10)) + "\n")
    shown = demo(tmp_path, "ten.txt", "20")
    assert shown.returncode == 0, shown.stderr
    assert shown.stdout.count("cannot judge") == 6
    assert "at least 20 are needed" in shown.stdout
    assert len(list((tmp_path / "out").glob("ten-*.png"))) == len(PLOTS)


def test_a_named_column_of_a_csv_file_is_analysed(tmp_path):
    x = lorenz(2000)
    lines = ["time,x"] + [f"{k / 20!r},{v!r}" for k, v in enumerate(x)]
    (tmp_path / "table.csv").write_text("\n".join(lines) + "\n")
    shown = demo(tmp_path, "table.csv", "20", "--column", "x", "--no-plots")
    assert shown.returncode == 0, shown.stderr
    with open(tmp_path / "out" / "table-results.csv") as f:
        delay = next(csv.DictReader(f))
    assert float(delay["estimate"]) == phasekit.estimate_delay(x).estimate
    assert not list((tmp_path / "out").glob("*.png"))


@pytest.mark.parametrize("name, text, rate, expected", [
    ("empty.txt", "", "20", "is empty"),
    ("header.txt", "x\n", "20", "a header line and no numbers"),
    ("commas.txt", "1,5\n2,25\n-3,125\n", "20", "decimal commas"),
    ("semicolon.csv", "t;x\n0;1,5\n1;2,5\n", "20", "decimal commas"),
    ("two.txt", "0 1.5\n1 2.5\n2 3.5\n", "20", "has 2 columns (1..2)"),
    ("table.csv", "time,x\n0,1.5\n1,2.5\n", "20", "has 2 columns (time, x)"),
    ("words.txt", "1.5\n2.5\nabc\n", "20", 'line 3 of words.txt holds "abc"'),
    ("ragged.csv", "t,x\n0,1\n1\n", "20", "different numbers of values"),
    (None, "", "20", "no file absent.txt"),
    ("values.txt", "1\n2\n3\n", "abc", "above 0"),
    ("values.txt", "1\n2\n3\n", "0", "above 0"),
    ("values.txt", "1\n2\n3\n", "-100", "above 0"),
])
def test_a_file_it_cannot_read_gets_one_line_saying_what_was_expected(
        tmp_path, name, text, rate, expected):
    if name is None:
        name = "absent.txt"
    else:
        (tmp_path / name).write_text(text)
    shown = demo(tmp_path, name, rate)
    assert shown.returncode == 2
    assert shown.stderr.count("\n") == 1 and expected in shown.stderr, shown.stderr
    assert not (tmp_path / "out").exists()
