"""The phasekit demo: a series analysed from its curves to judged numbers.

    /usr/bin/python3 -m phasekit.demo [SERIES [FS]] [--output DIR] [--column C]
                                      [--drop-missing] [--no-plots] [--no-progress]

SERIES is ``lorenz`` or ``rossler`` (nothing: both), ``validate``, or a file
read by :func:`phasekit.read_series` (delimited text with any columns,
``.npy``, ``.npz``, ``.mat``) whose column ``--column`` names (a header name
or a number from 1); FS is its sampling rate, samples per unit of time (default 1). For each
series the demo chooses the delay (:func:`phasekit.estimate_delay`), the C-C
window (:func:`phasekit.estimate_window`), the embedding dimension
(:func:`phasekit.estimate_dimension`), and estimates the correlation
dimension, the largest Lyapunov exponent and the Kolmogorov entropy; it
prints each with its spread and verdict (the table of the Octave demo, with
the same numbers), then one line that answers "chaos, or linear noise?"
(:func:`phasekit.nonlinearity_test`: the nonlinear prediction error at the
delay found against 39 IAAFT surrogates, drawn as SERIES-nonlinearity.png)
and writes SERIES-results.csv, SERIES-results.json and the plots (PNG, drawn
without a display) into DIR, by default ``./demo-output``.
"""

import argparse
import os
import re
import sys
import threading
import time

import numpy as np

import phasekit


class DemoError(Exception):
    """A series the demo cannot read: one line saying what was expected."""


class Series:
    def __init__(self, name, title, x, fs, source, trajectory=None, published=None):
        self.name, self.title, self.x, self.fs, self.source = name, title, x, fs, source
        self.dt = 1 / fs
        self.trajectory = trajectory
        self.published = published or {"dimension": np.nan, "lyapunov": np.nan,
                                        "embedding": np.nan}


_STATES = {
    "lorenz": [[1, 1, 1], [-3, 2, 20], [5, -5, 25], [0.5, 3, 10], [-8, -8, 27]],
    "rossler": [[1, 1, 0], [-2, 1, 0.5], [3, -1, 0], [0, -4, 0.2], [5, 2, 1]],
    "chen": [[-10, 0, 37], [-3, 2, 20], [5, -5, 25], [1, 3, 10], [-8, -8, 27]],
    "double-well": [[0.5, 0, 0], [-0.5, 0.1, 0], [1, 0, 0], [0.2, -0.3, 0], [-1, 0.5, 0]],
    "hard-spring": [[1, 0, 0], [-1, 0.5, 0], [2, 0, 0], [0.5, -1, 0], [-2, 1, 0]],
}


def known_system(name, start=1):
    """The x-series of a known system sampled every stride-th step after a
    transient, as the Octave demo makes it; START (1-5) picks the initial state."""
    n, stride = 20000, 5
    state = _STATES.get(name, [[0, 0, 0]] * 5)[start - 1]
    published = None
    if name == "lorenz":
        h, transient = 0.01, 5000
        T = phasekit.convection_flow(state, h, transient + stride * n, 10, 28, 8 / 3)
        title = "Lorenz system (sigma 10, rho 28, beta 8/3)"
        published = {"dimension": 2.05, "lyapunov": 0.906, "embedding": 3}
    elif name == "rossler":
        h, transient = 0.05, 4000
        T = phasekit.spiral_flow(state, h, transient + stride * n, 0.2, 0.2, 5.7)
        title = "Rossler system (a 0.2, b 0.2, c 5.7)"
        published = {"dimension": 2.01, "lyapunov": 0.0714, "embedding": 3}
    elif name == "chen":
        h, stride, transient = 0.002, 10, 20000
        T = phasekit.dual_convection_flow(state, h, transient + stride * n, 35, 3, 28)
        title = "Chen system (a 35, b 3, c 28)"
        published = {"dimension": 2.16, "lyapunov": 2.027, "embedding": 3}
    elif name == "double-well":
        h, stride, transient = 0.05, 4, 4000
        T = phasekit.double_well_flow(state, h, transient + stride * n, 0.25, 1, 0.3, 1)
        title = "forced double-well Duffing oscillator (delta 0.25, gamma 0.3, omega 1)"
    elif name == "hard-spring":
        h, stride, transient = 0.05, 4, 4000
        T = phasekit.hard_spring_flow(state, h, transient + stride * n, 0.1, 1, 12, 1)
        title = "forced hardening Duffing oscillator (delta 0.1, gamma 12, omega 1)"
    else:  # white noise; numpy's generator, so not the Octave demo's numbers
        h, stride, transient = 1, 1, 0
        T = np.random.default_rng(start).random((n, 1))
        title = "white noise (uniform)"
    T = T[transient::stride][:n]
    dt = h * stride
    source = f"{name}: RK4 step {h:g}, every {stride}-th step, {n} samples, dt = {dt:g}"
    trajectory = T if T.shape[1] == 3 else None
    return Series(name, title, T[:, 0].copy(), 1 / dt, source, trajectory, published)


VALIDATED = ("lorenz", "rossler", "chen", "double-well", "hard-spring", "noise")


def validate(progress=True, workers=1):
    """Each estimate's mean and spread over five initial conditions beside the
    published value, for the five generators and a white-noise control; the
    mean is over the converged estimates, and "judged" counts them."""
    print(f"\n{'system':<12} {'quantity':<10} {'mean +- spread (5 runs)':>22} "
          f"{'published':>10} judged")
    results = {}
    for name in VALIDATED:
        values = np.full((5, 4), np.nan)
        converged = np.zeros((5, 4), dtype=bool)
        for start in range(1, 6):
            s = known_system(name, start)
            s.name = f"{name} {start}/5"
            r = analyse(s, progress, workers, nonlinearity=False)
            values[start - 1] = [r["dimension"], r["D2"], r["lambda"], r["K"]]
            converged[start - 1] = [r[f"{q}_info"].converged for q in ("dimension", "D2", "lambda", "K")]
        published = [s.published["embedding"], s.published["dimension"],
                     s.published["lyapunov"], np.nan]
        for q, quantity in enumerate(("dimension", "D2", "lambda", "K")):
            # Only converged estimates are judged: a number the estimator
            # itself does not vouch for must not enter the mean.
            judged = values[converged[:, q] & np.isfinite(values[:, q]), q]
            estimate = "cannot judge" if judged.size == 0 else \
                f"{np.mean(judged):.4g} +- {np.std(judged, ddof=1) if judged.size > 1 else 0:.2g}"
            print(f"{name:<12} {quantity:<10} {estimate:>22} {number(published[q], '%.4g'):>10} "
                  f"{judged.size} of 5")
        results[name] = values
    return results


def file_series(path, fs, column=None, missing="refuse"):
    """The series of a file (phasekit.read_series), or a DemoError saying why not."""
    if column is not None and column.isdigit():
        column = int(column) - 1  # the demo numbers columns from 1, as the Octave demo does
    try:
        x, dropped = phasekit.read_series(path, column, missing=missing, return_dropped=True)
    except (phasekit.ArgumentError, TypeError, ValueError) as error:
        raise DemoError(str(error)) from None
    base = os.path.splitext(os.path.basename(path))[0]
    source = f"{path}: {x.size} samples, {fs:g} per unit of time"
    if dropped.size:
        source += f"; {dropped.size} missing values dropped (first at line {dropped[0]})"
    return Series(re.sub(r"[^A-Za-z0-9_-]", "_", base) or "series", f"series from {path}", x, fs,
                  source)


# --- The analysis ----------------------------------------------------------------

class Failed:
    """An estimate that refused: its message is its note."""

    def __init__(self, message):
        self.converged = False
        self.notes = (message,)
        self.spread = np.nan


def attempt(estimate):
    """The estimate, or NaN and the refusal's message, so that the rest of the
    analysis still runs and the report says why a number is missing."""
    try:
        found = estimate()
        return getattr(found, "estimate", np.nan), found
    except Exception as error:  # every refusal is reported, none ends the demo
        return np.nan, Failed(str(error))


STAGES = ("delay", "C-C window", "embedding dimension", "correlation dimension",
          "Lyapunov exponent", "Kolmogorov entropy", "nonlinearity test")


def analyse(s, progress=True, workers=1, nonlinearity=True):
    """Every estimate once, in order; a bar (tqdm, on stderr) shows the stage
    and its time from the first second, and each estimator's own bar its
    progress. `workers` shares each estimator's counting among threads
    (None: every core; the same bits for any number). `nonlinearity`: the
    surrogate test of the series too."""
    x, r = s.x, {}
    bar = None
    if progress:
        try:
            from tqdm import tqdm
            bar = tqdm(total=len(STAGES) - (0 if nonlinearity else 1), desc=s.name, unit="stage", file=sys.stderr,
                       bar_format="{desc}: {n_fmt}/{total_fmt} {postfix} [{elapsed}]")
        except ImportError:
            bar = None
    calls = {"progress": bar is not None, "workers": workers}
    stop = threading.Event()
    if bar is not None:
        # The elapsed time moves every second while a long stage runs (the
        # core releases the GIL while it computes).
        def tick():
            while not stop.wait(1.0):
                bar.refresh()

        threading.Thread(target=tick, daemon=True).start()

    def stage(k, estimate):
        if bar is not None:
            bar.set_postfix_str(STAGES[k])
        found = attempt(estimate)
        if bar is not None:
            bar.update(1)
        return found

    try:
        r["delay"], r["delay_info"] = stage(0, lambda: phasekit.estimate_delay(x, **calls))
        tau = 1 if np.isnan(r["delay"]) else int(r["delay"])
        # The delay found is passed on where an estimator would find it again
        # (the C-C scan's range, the entropy's thinning step: their defaults
        # from this delay); without one they keep their own rule and notes.
        found = not np.isnan(r["delay"])
        largest = max(20, min(60, 10 * tau))
        scan = {"max_delay": largest} if found and min(x.size, 5000) >= 4 * largest else {}
        thinning = {"delay": 2 * tau} if found else {}
        r["window"], r["window_info"] = stage(
            1, lambda: phasekit.estimate_window(x, **scan, **calls))
        r["dimension"], r["dimension_info"] = stage(
            2, lambda: phasekit.estimate_dimension(x, tau, **calls))
        r["D2"], r["D2_info"] = stage(
            3, lambda: phasekit.correlation_dimension(x, delay=tau, **calls))
        m = 5 if np.isnan(r["dimension"]) else int(r["dimension"])
        r["lambda"], r["lambda_info"] = stage(
            4, lambda: phasekit.lyapunov_exponent(x, s.fs, delay=tau, dimension=m, **calls))
        # K's bound is its own: the exponent at K's delay, checked only where
        # it is the sum of the positive exponents, allowing for its error.
        r["K"], r["K_info"] = stage(
            5, lambda: phasekit.kolmogorov_entropy(x, s.fs, **thinning, **calls))
        # Chaos, or linear noise? The nonlinear prediction error at the delay
        # found, against that of 39 IAAFT surrogates.
        if nonlinearity:
            r["nonlinearity"] = stage(
                6, lambda: phasekit.nonlinearity_test(x, delay=tau, workers=workers))[1]
    finally:
        stop.set()
        if bar is not None:
            bar.close()
    r["tau"], r["m"] = tau, m
    return r


# --- Report --------------------------------------------------------------------

def g(value):
    """%g as the other hosts print it (NaN, Inf)."""
    if np.isnan(value):
        return "NaN"
    if np.isinf(value):
        return "Inf" if value > 0 else "-Inf"
    return f"{value:g}"


def number(value, format):
    return "-" if np.isnan(value) else format % value


def verdict(info, value):
    if np.isnan(value):
        return "cannot judge"
    return "converged" if info.converged else "not converged"


def table_rows(s, r):
    dt = s.dt
    cc_delay = getattr(r["window_info"], "delay", np.nan)
    return [
        ("delay", r["delay"], np.nan, np.nan, f"samples ({g(r['delay'] * dt)} time units)",
         r["delay_info"]),
        ("C-C window", r["window"], np.nan, np.nan, f"samples ({g(r['window'] * dt)} time units)",
         r["window_info"]),
        ("C-C delay", cc_delay, np.nan, np.nan, f"samples ({g(cc_delay * dt)} time units)",
         r["window_info"]),
        ("embedding dimension", r["dimension"], np.nan, s.published["embedding"], "",
         r["dimension_info"]),
        ("correlation dimension D2", r["D2"], r["D2_info"].spread, s.published["dimension"], "",
         r["D2_info"]),
        ("largest Lyapunov exponent", r["lambda"], r["lambda_info"].spread,
         s.published["lyapunov"], "nats per time unit", r["lambda_info"]),
        ("Kolmogorov entropy K", r["K"], r["K_info"].spread, np.nan, "nats per time unit",
         r["K_info"]),
    ]


def _span(values):
    values = np.asarray(values)
    if values.size == 0:
        return ""
    if values.size > 2 and np.all(np.diff(values) == 1):
        return f"{g(values[0])}-{g(values[-1])}"
    return " ".join(g(v) for v in values)


def parameters(quantity, info):
    """What an estimate used: delay, dimensions, Theiler window, range, thinning."""
    p = {"delay": "", "dimensions": "", "theiler": "", "range": "", "thinning": ""}
    if isinstance(info, Failed):
        return p
    if quantity == "delay":
        if getattr(info, "lags", None) is not None:
            p["range"] = f"lags 0-{int(info.lags[-1])}"
    elif quantity.startswith("C-C"):
        p["range"] = f"delays 1-{int(info.delays[-1])}" if hasattr(info, "delays") else ""
    elif quantity == "embedding dimension":
        p["dimensions"] = _span(info.dimensions)
        p["theiler"] = g(info.theiler)
    elif quantity.startswith("correlation"):
        p["delay"], p["theiler"] = g(info.delay), g(info.theiler)
        p["dimensions"] = _span(info.dimensions)
        if info.range is not None:
            first, last = info.range
            p["range"] = f"radii {info.radii[first]:.4g}-{info.radii[last]:.4g}"
    elif quantity.startswith("largest"):
        p["delay"], p["theiler"] = g(info.delay), g(info.theiler)
        p["dimensions"] = g(info.dimension)
        if info.range is not None:
            first, last = info.range
            p["range"] = f"time {info.time[first]:.4g}-{info.time[last]:.4g}"
    elif quantity.startswith("Kolmogorov"):
        p["thinning"], p["theiler"] = g(info.delay), g(info.theiler)
        p["dimensions"] = _span(info.dimensions)
        p["range"] = f"dimensions {_span(info.top)}"
    return p


def report(s, r):
    print(f"\n{s.title}\n  {s.source}\n")
    print(f"  {'quantity':<28} {'estimate':>10} {'spread':>9} {'published':>10}  "
          f"{'verdict':<14} unit")
    print("  " + "-" * 96)
    for quantity, value, spread, published, unit, info in table_rows(s, r):
        print(f"  {quantity:<28} {number(value, '%.4g'):>10} {number(spread, '%.2g'):>9} "
              f"{number(published, '%.4g'):>10}  {verdict(info, value):<14} {unit}")
        for note in info.notes:
            print(f"      note: {note}")
    test = r["nonlinearity"]
    print(f"\n  nonlinearity test: chaos or linear noise? {nonlinearity_answer(test)}")
    for caveat in getattr(test, "caveats", ()):
        print(f"      note: {caveat}")


# --- The nonlinearity test -----------------------------------------------------

def nonlinearity_answer(test):
    """The one line that answers the question, with the ranks behind it."""
    if isinstance(test, Failed):
        return f"no answer: {test.notes[0]}"
    values = np.asarray(test.surrogates)
    return (f"{test.verdict} (p = {test.p:.3g}: the {test.statistic.replace('_', ' ')} of the "
            f"data is {test.data:.4g}; of its {values.size} IAAFT surrogates "
            f"{int(np.sum(values < test.data))} give less, {int(np.sum(values > test.data))} more)")


def nonlinearity_row(r):
    """The test as a row of the CSV: its p as the estimate, the rank test's
    verdict; prediction error with dimension 3 and Theiler window 10."""
    test = r["nonlinearity"]
    failed = isinstance(test, Failed)
    p = np.nan if failed else test.p
    verdict_text = "cannot judge" if failed or np.isnan(p) else \
        "rejected" if test.rejected else "not rejected"
    unit = "p of the statistic against 39 IAAFT surrogates" if failed else \
        f"p of the {test.statistic.replace('_', ' ')} against {np.size(test.surrogates)} IAAFT " \
        "surrogates"
    notes = list(test.notes) if failed else [nonlinearity_answer(test), *test.caveats]
    parameters = {"delay": g(r["tau"]), "dimensions": "3", "theiler": "10", "range": "",
                  "thinning": ""}
    curves = {} if failed else {"data": _plain(test.data), "surrogates": _plain(test.surrogates)}
    return {"quantity": "nonlinearity test", "estimate": p, "verdict": verdict_text,
            "unit": unit, "parameters": parameters, "notes": notes, "curves": curves}


def csv_number(value):
    if np.isnan(value):
        return "NaN"
    return "%.17g" % value


def _csv_text(text):
    text = str(text)
    return '"' + text.replace('"', '""') + '"' if any(c in text for c in ',"\n') else text


CSV_COLUMNS = ("quantity", "estimate", "spread", "published", "verdict", "unit", "delay",
               "dimensions", "theiler", "range", "thinning", "notes")


def write_csv(s, r, folder):
    path = os.path.join(folder, f"{s.name}-results.csv")
    with open(path, "w") as f:
        f.write(",".join(CSV_COLUMNS) + "\n")
        for quantity, value, spread, published, unit, info in table_rows(s, r):
            p = parameters(quantity, info)
            fields = [quantity, csv_number(value), csv_number(spread), csv_number(published),
                      verdict(info, value), unit, p["delay"], p["dimensions"], p["theiler"],
                      p["range"], p["thinning"], "; ".join(info.notes)]
            f.write(",".join(_csv_text(v) for v in fields) + "\n")
        row, p = nonlinearity_row(r), nonlinearity_row(r)["parameters"]
        fields = [row["quantity"], csv_number(row["estimate"]), "NaN", "NaN", row["verdict"],
                  row["unit"], p["delay"], p["dimensions"], p["theiler"], p["range"],
                  p["thinning"], "; ".join(row["notes"])]
        f.write(",".join(_csv_text(v) for v in fields) + "\n")
    print(f"  wrote {path}")


def _plain(value):
    """A value as JSON holds it: arrays as lists, NaN and infinities as null."""
    if isinstance(value, np.ndarray):
        return [_plain(v) for v in value.tolist()]
    if isinstance(value, (list, tuple)):
        return [_plain(v) for v in value]
    if isinstance(value, (float, np.floating)):
        return float(value) if np.isfinite(value) else None
    if isinstance(value, (np.integer,)):
        return int(value)
    if isinstance(value, (str, int, bool)) or value is None:
        return value
    return str(value)


def write_json(s, r, folder):
    """The CSV's rows and, for each, the curves behind its number."""
    import dataclasses
    import json

    rows = []
    for quantity, value, spread, published, unit, info in table_rows(s, r):
        row = {"quantity": quantity, "estimate": _plain(value), "spread": _plain(spread),
               "published": _plain(published), "verdict": verdict(info, value), "unit": unit,
               "parameters": parameters(quantity, info), "notes": list(info.notes),
               "rule": getattr(info, "rule", ""), "curves": {}}
        if dataclasses.is_dataclass(info):
            for field in dataclasses.fields(info):
                v = getattr(info, field.name)
                if isinstance(v, np.ndarray):
                    row["curves"][field.name] = _plain(v)
                elif field.name not in ("estimate", "spread", "notes", "rule", "converged") and \
                        field.name not in row["parameters"] and not dataclasses.is_dataclass(v):
                    # The CSV's columns stay as the CSV writes them (the range
                    # in words, not as indices), as in the Octave demo's JSON.
                    row["parameters"][field.name] = _plain(v)
        rows.append(row)
    test = nonlinearity_row(r)
    rows.append({"quantity": test["quantity"], "estimate": _plain(test["estimate"]),
                 "spread": None, "published": None, "verdict": test["verdict"],
                 "unit": test["unit"], "parameters": test["parameters"], "notes": test["notes"],
                 "rule": "", "curves": test["curves"]})
    document = {"series": {"name": s.name, "title": s.title, "source": s.source,
                           "samples": int(s.x.size), "fs": s.fs},
                "results": rows}
    path = os.path.join(folder, f"{s.name}-results.json")
    with open(path, "w") as f:
        json.dump(document, f, indent=1, allow_nan=False)
        f.write("\n")
    print(f"  wrote {path}")


# --- Plots -----------------------------------------------------------------------

def why_not(info):
    """Every note of an estimate: which of them made it NaN differs."""
    return list(info.notes) if info.notes else ["no result"]


# A correlation sum is 1 - (2/P) F: where no pair is close (F = P/2) its
# rounding leaves 0 or 2^-53, while one close pair gives 2/P, above 2^-51
# wherever P < 2^52. Sums at or below it are counts of no pair.
NO_PAIR = 2.0 ** -51


def some_pair(C):
    """Where a correlation sum counts at least one close pair."""
    return np.asarray(C) > NO_PAIR


def plots(s, r, folder):
    import textwrap

    import matplotlib

    matplotlib.use("Agg")
    import matplotlib.colors
    import matplotlib.pyplot as plt
    import matplotlib.ticker

    dt = s.dt
    lag_label = f"lag in samples (1 sample = {g(dt)} time units)"

    def figure(projection=None):
        fig = plt.figure(figsize=(9, 6))
        return fig, fig.add_subplot(projection=projection)

    def save(fig, what):
        path = os.path.join(folder, f"{s.name}-{what}.png")
        fig.savefig(path, dpi=100)
        plt.close(fig)
        print(f"  wrote {path}")

    def missing(what, heading, info):
        """The panel `what` that cannot be drawn: it says why, in its own frame."""
        fig, axes = figure()
        axes.axis("off")
        axes.text(0.05, 0.6, heading, fontweight="bold", transform=axes.transAxes)
        lines = [line for note in why_not(info) for line in textwrap.wrap(note, 90)]
        for k, line in enumerate(lines):
            axes.text(0.05, 0.5 - 0.06 * (k + 1), line, transform=axes.transAxes)
        save(fig, what)

    def remark(axes, paragraphs):
        """Words about a panel below its axes, where no curve runs."""
        lines = [line for p in paragraphs for line in textwrap.wrap(p, 130)]
        axes.figure.subplots_adjust(bottom=0.11 + 0.03 * len(lines))
        axes.figure.text(0.02, 0.015, "\n".join(lines), va="bottom", ha="left", fontsize=9)

    def say_why(axes, info):
        """A drawn curve that gives no number says why."""
        remark(axes, why_not(info))

    def outside_legend(axes):
        """A legend right of the axes: it covers no curve."""
        axes.legend(loc="upper left", bbox_to_anchor=(1.01, 1), borderaxespad=0)
        axes.figure.subplots_adjust(right=0.7)

    def orbit(x, y, z, labels, title):
        """The trajectory panel: a curve in three dimensions, seen from one angle."""
        fig, axes = figure("3d")
        axes.plot(x, y, z, "b-", lw=0.6)
        for axis in (axes.xaxis, axes.yaxis, axes.zaxis):  # ticks apart, not run together
            axis.set_major_locator(matplotlib.ticker.MaxNLocator(5))
        axes.set(xlabel=labels[0], ylabel=labels[1], zlabel=labels[2], title=title)
        axes.view_init(15, 20)
        save(fig, "trajectory")

    def curves(what, info, drawable, heading, draw):
        """A panel of curves on a grid, draw(axes, info); without curves to
        draw, the panel that says why."""
        if not drawable:
            missing(what, heading, info)
            return
        fig, axes = figure()
        draw(axes, info)
        axes.grid(True)
        save(fig, what)

    d = r["delay"]
    if s.trajectory is not None:
        span = s.trajectory[:2000]
        orbit(span[:, 0], span[:, 1], span[:, 2], ("x", "y", "z"), f"Trajectory: {s.title}")
    elif not np.isnan(d) and s.x.size > 2 * d + 2:
        d = int(d)
        m = min(2000, s.x.size - 2 * d)
        orbit(s.x[:m], s.x[d:d + m], s.x[2 * d:2 * d + m],
              ("x(t)", f"x(t + {d})", f"x(t + {2 * d})"),
              f"Delay reconstruction, tau = {d} samples ({g(d * dt)} time units)")
    else:
        missing("trajectory", "No reconstruction", r["delay_info"])

    def mutual_information(axes, info):
        axes.plot(info.lags, info.information, "b.-")
        axes.xaxis.set_major_locator(matplotlib.ticker.MaxNLocator(integer=True))
        if not np.isnan(r["delay"]):
            axes.plot(r["delay"], info.information[int(r["delay"])], "ro", ms=10)
        axes.set(xlabel=lag_label, ylabel="average mutual information (bits)",
                 title=f"Mutual information: delay {g(r['delay'])} samples = "
                       f"{g(r['delay'] * dt)} time units ({verdict(info, r['delay'])})")

    info = r["delay_info"]
    curves("mutual-information", info, getattr(info, "information", None) is not None,
           "No mutual information", mutual_information)

    def cc_method(axes, info):
        axes.plot(info.delays, info.Smean, "b.-", label="mean statistic S")
        axes.plot(info.delays, info.dSmean, "g.-", label="mean spread dS")
        axes.plot(info.delays, info.Scor, "m.-", label="corrected S$_{cor}$")
        window = int(r["window"])
        axes.plot(window, info.Scor[window - 1], "rs", ms=10, label=f"window {window}")
        outside_legend(axes)
        axes.xaxis.set_major_locator(matplotlib.ticker.MaxNLocator(integer=True))
        axes.set(xlabel=lag_label, ylabel="C-C statistic",
                 title=f"C-C method: window {window} samples = {g(window * dt)} time units, "
                       f"C-C delay {g(info.delay)} ({verdict(info, r['window'])})")

    info = r["window_info"]
    curves("cc-method", info, hasattr(info, "Scor"), "No C-C curves", cc_method)

    def false_neighbours(axes, info):
        axes.plot(info.dimensions, info.E1, "bo-", label="E1")
        axes.plot(info.dimensions, info.E2, "gs-", label="E2")
        axes.legend(loc="lower right")
        axes.xaxis.set_major_locator(matplotlib.ticker.MaxNLocator(integer=True))
        axes.set(xlabel="embedding dimension d", ylabel="E1(d), E2(d)",
                 title=f"False neighbours: dimension {number(r['dimension'], '%d')} "
                       f"({verdict(info, r['dimension'])})")

    info = r["dimension_info"]
    curves("false-neighbours", info, hasattr(info, "E1"), "No false-neighbour curves",
           false_neighbours)

    def by_m(info):
        """One colour per embedding dimension, the same in both D2 panels."""
        m = np.asarray(info.dimensions)
        norm = matplotlib.colors.Normalize(vmin=m.min(), vmax=max(m.max(), m.min() + 1))
        return [plt.cm.viridis(norm(v)) for v in m], plt.cm.ScalarMappable(norm, plt.cm.viridis)

    def m_colour_bar(fig, axes, mappable, info):
        bar = fig.colorbar(mappable, ax=axes, pad=0.02)
        bar.set_label("embedding dimension m")
        bar.locator = matplotlib.ticker.MaxNLocator(integer=True)
        bar.update_ticks()

    def correlation_integrals(axes, info):
        lr = np.log10(info.radii)
        colours, mappable = by_m(info)
        for j, m in enumerate(info.dimensions):
            positive = some_pair(info.C[j])  # no pair has no logarithm: not drawn
            axes.plot(lr[positive], np.log10(info.C[j, positive]), ".-", color=colours[j],
                      label=f"m = {m}")
        if info.range is not None:
            for k in info.range:
                axes.axvline(lr[k], color="k", ls="--")
        m_colour_bar(axes.figure, axes, mappable, info)
        axes.set(xlabel="log$_{10}$ r (normalised units)", ylabel="log$_{10}$ C(m, r)",
                 title=f"Correlation integrals, m = {info.dimensions[0]}..{info.dimensions[-1]}: "
                       f"D2 = {number(r['D2'], '%.3f')} ({verdict(info, r['D2'])})")

    def local_slopes(axes, info):
        lr = np.log10(info.radii)
        middle = (lr[:-1] + lr[1:]) / 2
        colours, mappable = by_m(info)
        # A slope next to a zero count has no logarithm behind it: not drawn.
        counted = some_pair(info.C[:, :-1]) & some_pair(info.C[:, 1:])
        for j in range(info.dimensions.size):
            axes.plot(middle, np.where(counted[j], info.slopes[j], np.nan), ".-", color=colours[j])
        # The axis holds the slopes over the scaling range and D2 (spikes of
        # few pairs at small r run off it), or, without a range, the middle
        # 90 % of the slopes.
        if info.range is not None:
            first, last = info.range
            shown = info.slopes[:, first:last]
            shown = shown[np.isfinite(shown)]
            low, high = (shown.min(), shown.max()) if shown.size else (r["D2"], r["D2"])
        else:
            low, high = np.percentile(info.slopes[np.isfinite(info.slopes) & counted], [5, 95])
        if info.range is not None:
            span = lr[list(info.range)]
            axes.plot(span, [r["D2"], r["D2"]], "k-", lw=2)
            for v in span:
                axes.axvline(v, color="k", ls="--")
            low, high = min(low, r["D2"] - info.spread), max(high, r["D2"] + info.spread)
            verdict_text = [f"D2 = {r['D2']:.3f} +- {info.spread:.2f} over the dashed range"]
        else:
            verdict_text = why_not(info)
        pad = max(0.3 * (high - low), 0.25)
        axes.set_ylim(low - pad, high + pad)
        m_colour_bar(axes.figure, axes, mappable, info)
        axes.set(xlabel="log$_{10}$ r (normalised units)",
                 ylabel="local slope d log C / d log r",
                 title=f"Local slopes, m = {info.dimensions[0]}..{info.dimensions[-1]}: "
                       f"D2 = {number(r['D2'], '%.3f')} ({verdict(info, r['D2'])})")
        remark(axes, verdict_text)

    info = r["D2_info"]
    curves("correlation-integrals", info, hasattr(info, "C") and np.any(some_pair(info.C)),
           "No correlation integrals", correlation_integrals)
    curves("local-slopes", info, hasattr(info, "slopes") and hasattr(info, "C") and
           np.any(np.isfinite(info.slopes) & some_pair(info.C[:, :-1]) & some_pair(info.C[:, 1:])),
           "No local slopes", local_slopes)

    def divergence(axes, info):
        axes.plot(info.time, info.divergence, "b.-", label="mean log divergence")
        if info.range is not None:
            # The fit lies on the curve: the dashed lines show where it runs.
            span = info.time[list(info.range)]
            axes.plot(span, info.fit[0] * span + info.fit[1], "r-", lw=2,
                      label="straight-line fit over the dashed range")
            for v in span:
                axes.axvline(v, color="k", ls="--")
            axes.legend(loc="lower right")
        axes.set(xlabel=f"time ({info.steps} steps of {g(dt)} time units)",
                 ylabel="mean log divergence y (nats)",
                 title=f"Divergence of neighbours: lambda = {number(r['lambda'], '%.4g')} "
                       f"({verdict(info, r['lambda'])})")
        if np.isnan(r["lambda"]):
            say_why(axes, info)

    info = r["lambda_info"]
    curves("divergence", info,
           hasattr(info, "divergence") and np.any(np.isfinite(info.divergence)),
           "No divergence curve", divergence)

    def entropy(axes, info):
        axes.plot(info.dimensions, info.per_dimension, "bo-", label="K(m)")
        if np.isfinite(r["K"]):
            axes.plot(info.top[[0, -1]], [r["K"], r["K"]], "k-", lw=3,
                      label=f"K = {r['K']:.4g} +- {info.spread:.2g}\nmean of the top three")
        if np.isfinite(info.bound):
            # Only where it is the sum of the positive exponents is it K's bound.
            checked = "boundNotChecked" not in info.note_codes
            axes.plot(info.dimensions[[0, -1]], [info.bound, info.bound], "r--",
                      label=f"largest Lyapunov exponent\n{info.bound:.4g} at K's delay\n" +
                            ("(upper bound)" if checked else "(not checked: several\nmay be positive)"))
        outside_legend(axes)
        axes.xaxis.set_major_locator(matplotlib.ticker.MaxNLocator(integer=True))
        axes.set(xlabel="embedding dimension m", ylabel="K (nats per time unit)",
                 title=f"Kolmogorov entropy: K = {number(r['K'], '%.4g')} "
                       f"({verdict(info, r['K'])})")
        if np.isnan(r["K"]):
            say_why(axes, info)

    info = r["K_info"]
    curves("entropy", info,
           hasattr(info, "per_dimension") and np.any(np.isfinite(info.per_dimension)),
           "No entropy curve", entropy)

    def nonlinearity(axes, test):
        """The data's statistic against the histogram of the surrogates'."""
        values = np.asarray(test.surrogates)
        counts = axes.hist(values, bins=12, color=(0.6, 0.7, 0.9), edgecolor="k",
                           label=f"{values.size} IAAFT surrogates")[0]
        axes.axvline(test.data, color="r", lw=3, label=f"the data: {test.data:.4g}")
        axes.set_ylim(0, 1.4 * max(counts.max(), 1))  # room above the bars for the legend
        axes.legend(loc="upper right", framealpha=0.8)
        answer = "nonlinear structure detected at the 5 % level" if test.rejected else \
            "consistent with linear Gaussian noise"
        axes.set(xlabel=f"{test.statistic.replace('_', ' ')} (delay {r['tau']}, dimension 3, "
                        "Theiler window 10)", ylabel="surrogates",
                 title=f"Chaos or linear noise? {answer} (p = {test.p:.3g})")

    test = r["nonlinearity"]
    curves("nonlinearity", test, not isinstance(test, Failed), "No nonlinearity test",
           nonlinearity)


# --- The command -----------------------------------------------------------------

def rate(text):
    try:
        fs = float(text)
    except ValueError:
        fs = np.nan
    if not (np.isfinite(fs) and fs > 0):
        raise DemoError("the sampling rate must be one finite number above 0 (samples per unit "
                        "of time), e.g. 100.")
    return fs


def main(arguments):
    parser = argparse.ArgumentParser(
        prog="python3 -m phasekit.demo",
        description="The phasekit analysis of a series: delay, window, embedding dimension, "
                    "correlation dimension, largest Lyapunov exponent and Kolmogorov entropy, "
                    "each with its spread and verdict.")
    parser.add_argument("series", nargs="?", default="",
                        help="lorenz, rossler (nothing: both), validate, or a file "
                             "(delimited text, .npy, .npz, .mat)")
    parser.add_argument("fs", nargs="?", default="1",
                        help="samples per unit of time of a file's series (default 1)")
    parser.add_argument("--output", default=os.path.join(os.getcwd(), "demo-output"),
                        help="folder of the plots, the CSV and the JSON (default ./demo-output)")
    parser.add_argument("--column", help="the column of a file: its header name or its number "
                                         "from 1 (a variable's name in .npz and .mat)")
    parser.add_argument("--drop-missing", action="store_true",
                        help="leave out lines whose value is missing (NaN, null, empty)")
    parser.add_argument("--no-plots", action="store_true", help="write only the CSV and JSON")
    parser.add_argument("--no-progress", action="store_true", help="no progress bar")
    parser.add_argument("--workers", default="1",
                        help="threads each estimator's counting is shared among: a number "
                             "(default 1), or all (every core); the same bits for any number")
    options = parser.parse_args(arguments)
    progress = not options.no_progress
    if options.workers == "all":
        workers = None
    elif options.workers.isdigit() and int(options.workers) >= 1:
        workers = int(options.workers)
    else:
        print("phasekit.demo: --workers takes a number from 1, or all.", file=sys.stderr)
        return 2
    try:
        if options.series == "validate":
            validate(progress, workers)
            return 0
        if options.series == "":
            series = [known_system("lorenz"), known_system("rossler")]
        elif options.series.lower() in ("lorenz", "rossler"):
            series = [known_system(options.series.lower())]
        else:
            series = [file_series(options.series, rate(options.fs), options.column,
                                  "drop" if options.drop_missing else "refuse")]
    except DemoError as error:
        print(f"phasekit.demo: {error}", file=sys.stderr)
        return 2
    try:
        os.makedirs(options.output, exist_ok=True)
        for s in series:
            started = time.monotonic()
            r = analyse(s, progress, workers)
            report(s, r)
            write_csv(s, r, options.output)
            write_json(s, r, options.output)
            if not options.no_plots:
                plots(s, r, options.output)
            print(f"  ({time.monotonic() - started:.1f} s)")
    except OSError as error:
        where = error.filename or options.output
        print(f"phasekit.demo: cannot write {where} ({error.strerror or error}); choose "
              "another folder with --output.", file=sys.stderr)
        return 2
    except KeyboardInterrupt:
        print("phasekit.demo: interrupted.", file=sys.stderr)
        return 130
    return 0


def run():
    """The command ``phasekit-demo`` (the same as ``python3 -m phasekit.demo``)."""
    sys.exit(main(sys.argv[1:]))


if __name__ == "__main__":
    run()
