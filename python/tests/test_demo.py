"""python3 -m phasekit.demo on files of one's own: the table, the CSV and the
plots of the estimators, and one clear line for a file it cannot read."""

import csv
import json
import os
import pathlib
import re
import subprocess
import sys

import numpy as np
import pytest

import phasekit

PLOTS = ["trajectory", "mutual-information", "cc-method", "false-neighbours",
         "correlation-integrals", "local-slopes", "divergence", "entropy", "nonlinearity"]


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
    assert list(rows) == ["delay", "C-C window", "C-C delay", "embedding dimension",
                          "correlation dimension D2", "largest Lyapunov exponent",
                          "Kolmogorov entropy K", "nonlinearity test"]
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
                             + ["my_series-results.csv", "my_series-results.json"])
    lyapunov = rows["largest Lyapunov exponent"]
    assert lyapunov["delay"] == rows["delay"]["estimate"] and lyapunov["theiler"] != ""
    results = json.loads((tmp_path / "out" / "my_series-results.json").read_text())["results"]
    D2_row = next(row for row in results if row["quantity"] == "correlation dimension D2")
    assert D2_row["curves"]["radii"] == D2.radii.tolist()
    for row in results[:-1]:  # the CSV's columns, as the CSV writes them
        csv_row = rows[row["quantity"]]
        assert {k: row["parameters"][k] for k in ("delay", "dimensions", "theiler", "range",
                                                   "thinning")} == \
            {k: csv_row[k] for k in ("delay", "dimensions", "theiler", "range", "thinning")}
    # Chaos, or linear noise: the test at the delay found, in one line, the CSV and the JSON.
    test = phasekit.nonlinearity_test(x, delay=int(delay.estimate))
    assert test.rejected
    assert "chaos or linear noise? nonlinear structure detected at the 5 % level (p = 0.05" \
        in shown.stdout
    assert rows["nonlinearity test"]["verdict"] == "rejected"
    assert rows["nonlinearity test"]["estimate"] == "%.17g" % test.p
    assert results[-1]["curves"]["surrogates"] == test.surrogates.tolist()


def test_the_demo_finds_linear_noise_consistent_with_a_linear_process(tmp_path):
    rng = np.random.default_rng(5)
    x = np.zeros(5000)
    for i, e in enumerate(rng.standard_normal(5000)[1:], start=1):
        x[i] = 0.95 * x[i - 1] + e
    (tmp_path / "ar1.txt").write_text("\n".join(repr(v) for v in x) + "\n")
    shown = demo(tmp_path, "ar1.txt", "1", "--no-plots")
    assert shown.returncode == 0, shown.stderr
    assert "chaos or linear noise? consistent with a linear Gaussian process" in shown.stdout
    with open(tmp_path / "out" / "ar1-results.csv") as f:
        rows = {row["quantity"]: row for row in csv.DictReader(f)}
    assert rows["nonlinearity test"]["verdict"] == "not rejected"


def test_a_series_too_short_for_every_estimate_ends_with_its_reasons(tmp_path):
    (tmp_path / "ten.txt").write_text("\n".join(str(v) for v in lorenz(10)) + "\n")
    shown = demo(tmp_path, "ten.txt", "20")
    assert shown.returncode == 0, shown.stderr
    assert shown.stdout.count("cannot judge") == 7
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


# The file cases: each file's text (bytes), and the outcome, either the
# samples read or the one line of its refusal.
FILE_CASES = [
    ("index.csv", b"Date,Close\n1990-01-04,353.4\n1990-01-05,352.2\n", [], "2 samples"),
    ("commas.txt", b"1,5\n2,25\n-3,125\n", [], "3 samples"),
    ("semicolon.csv", b"t;x\n0;1,5\n1;2,5\n", ["--column", "x"], "2 samples"),
    ("gaps.csv", b"x\n1\nNaN\n2\n", [], 'line 3, column 0 ("x") of gaps.csv holds "NaN", '
     "a missing value"),
    ("gaps.csv", b"x\n1\nnull\n\n2\n,\n3\n", ["--drop-missing"],
     "3 samples, 20 per unit of time; 2 missing values dropped (first at line 3)"),
    ("empty.txt", b"", [], "empty.txt holds no numbers (it is empty)"),
    ("header.txt", b"Date,Close\n", [], "header.txt holds a header line and no numbers"),
    ("binary.dat", b"\x93NUMPY\x01\x00\x1b[2J", [], "binary.dat is not text: line 1, column 7 "
     "holds the byte 0x01"),
    ("utf16.txt", "1\n2\n".encode("utf-16"), [], "utf16.txt is UTF-16 text"),
    ("bom.txt", b"\xef\xbb\xbfx\n\t1\n2\n", [], "2 samples"),
    ("long.txt", b"1" * (10 << 20), [], "line 1 of long.txt is 10485760 bytes long; lines of at "
     "most 1048576 bytes are read"),
    ("words.txt", b"x\n1.5\n\x1b]0;t\x07\n", [], "words.txt is not text: line 3, column 1 "
     "holds the byte 0x1B"),
    ("two.txt", b"0 1.5 a\n1 2.5 b\n", ["--column", "3"], 'line 1, column 2 of two.txt holds '
     '"a", not a number'),
    ("table.csv", b"time,x\n0,1.5\n1,2.5\n", [], 'table.csv has 2 columns ("time", "x"); name '
     "the one to read with column="),
    (None, None, [], "no file absent.txt"),
]


@pytest.mark.parametrize("name, content, options, expected", FILE_CASES,
                         ids=[f"{k}-{case[0]}" for k, case in enumerate(FILE_CASES)])
def test_each_file_case_is_read_or_refused_in_one_line(tmp_path, name, content, options, expected):
    if name is None:
        name = "absent.txt"
    else:
        (tmp_path / name).write_bytes(content)
    shown = demo(tmp_path, name, "20", "--no-plots", "--no-progress", *options)
    if "samples" in expected:
        assert shown.returncode == 0, shown.stderr
        assert expected in shown.stdout
    else:
        assert shown.returncode == 2
        assert shown.stderr.count("\n") == 1 and expected in shown.stderr, shown.stderr
        assert not (tmp_path / "out").exists()


def test_arrays_and_files_that_are_not_regular(tmp_path):
    x = lorenz(400)
    np.save(tmp_path / "x.npy", x)
    np.savez(tmp_path / "both.npz", x=x, t=np.arange(400.0))
    scipy_io = pytest.importorskip("scipy.io")
    scipy_io.savemat(tmp_path / "x.mat", {"volts": x[:, None]})
    assert phasekit.read_series(tmp_path / "x.npy").tolist() == x.tolist()
    assert phasekit.read_series(tmp_path / "both.npz", "x").tolist() == x.tolist()
    assert phasekit.read_series(tmp_path / "x.mat").tolist() == x.tolist()
    os.mkfifo(tmp_path / "pipe")
    for path, reason, text in [
            (tmp_path / "both.npz", "manyColumns", "holds 2 numeric variables"),
            (tmp_path / "pipe", "notRegularFile", "is a FIFO (named pipe)"),
            (tmp_path, "notRegularFile", "is a directory"),
            ("/dev/zero", "notRegularFile", "is a character device")]:
        with pytest.raises(phasekit.ArgumentError, match=re.escape(text)) as refused:
            phasekit.read_series(path)
        assert refused.value.identifier == f"phasekit:read_series:{reason}"
    shown = demo(tmp_path, "pipe", "20")
    assert shown.returncode == 2 and "pipe is a FIFO" in shown.stderr
    for name in ("x.npy", "x.mat"):
        shown = demo(tmp_path, name, "20", "--no-plots", "--no-progress")
        assert shown.returncode == 0 and ": 400 samples" in shown.stdout, shown.stderr


# What the demo cannot read, or cannot write into (the output folder is a
# file here): status 2 and one line, never a traceback. /proc/self/mem is
# a regular file no one reads (root included); a file without permission
# only where the tests do not run as root.
def test_files_it_cannot_read_and_folders_it_cannot_write_end_in_one_line(tmp_path):
    (tmp_path / "three.txt").write_text("1\n2\n3\n")
    (tmp_path / "out").write_text("")  # the output folder is a file
    (tmp_path / "locked.txt").write_text("1\n2\n3\n")
    (tmp_path / "locked.txt").chmod(0)
    cases = [
        (["/dev/zero"], "/dev/zero is a character device"),
        (["/proc/self/mem"], "cannot read /proc/self/mem"),
        ([str(tmp_path)], "is a directory"),
        (["three.txt"], f"cannot write {tmp_path / 'out'}"),
    ]
    if os.geteuid() != 0:
        cases.append((["locked.txt"], "cannot open locked.txt: Permission denied"))
    for arguments, expected in cases:
        shown = demo(tmp_path, *arguments, "--no-plots", "--no-progress")
        assert shown.returncode == 2, (arguments, shown.stderr)
        assert shown.stderr.count("\n") == 1 and expected in shown.stderr, shown.stderr
        assert "Traceback" not in shown.stderr


def test_a_correlation_sum_of_no_close_pair_is_not_drawn():
    # 1 - (2/P) F rounds to 2^-53 for some sums of no close pair (F = P/2);
    # one close pair gives 2/P. The pairs each sum counts, as the sums
    # normalise them: P/2 = (M - w)(M - w + 1)/2, M = N - (m - 1) tau.
    from phasekit.demo import some_pair
    x = np.random.default_rng(1).standard_normal(1000)
    dims, radii, w = np.arange(1, 9), np.array([0.01, 0.02, 0.05, 0.1, 0.2]), 1
    C = phasekit.pair_count_grid(x, 1, dims, radii, w)
    assert np.count_nonzero(C == 2.0 ** -53) > 0 and np.count_nonzero(C == 0) > 0
    span = x.size - (dims - 1) - w
    pairs = (span * (span + 1) // 2)[:, None]
    assert np.array_equal(some_pair(C), np.rint(C * pairs) >= 1)


def test_files_named_beyond_ascii(tmp_path):
    # UTF-8 names, and on Linux any bytes (a Latin-1 name: not UTF-8).
    for name in ["Messung_\u00e4_\u6e29\u5ea6.csv", os.fsdecode(b"Messung_\xe4.csv")]:
        (tmp_path / name).write_bytes(b"t,U\n0,0.5\n1,-1.25\n")
        assert phasekit.read_series(tmp_path / name, column="U").tolist() == [0.5, -1.25]
    with pytest.raises(phasekit.ArgumentError, match=re.escape("fehlt_\\xE4.csv")):
        phasekit.read_series(tmp_path / os.fsdecode(b"fehlt_\xe4.csv"))


def test_validate_prints_every_system(tmp_path):
    shown = demo(tmp_path, "validate", "--no-progress")
    assert shown.returncode == 0, shown.stderr
    for name in ("lorenz", "rossler", "chen", "double-well", "hard-spring", "noise"):
        assert f"\n{name:<12} D2" in shown.stdout
    # Only converged estimates are judged: white noise gives an unconverged K
    # on one of its draws, which must not be averaged into a number.
    for quantity in ("dimension", "D2", "lambda", "K"):
        row = re.search(rf"^noise +{quantity} .*$", shown.stdout, re.M).group(0)
        assert "cannot judge" in row and row.endswith("0 of 5"), row
