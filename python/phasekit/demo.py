"""The phasekit demo: a series analysed from its curves to judged numbers.

    python3 -m phasekit.demo [SERIES [FS]] [--output DIR] [--column NAME] [--no-plots]

SERIES is ``lorenz`` or ``rossler`` (nothing: both), or a text file of one
numeric column with an optional header line, or a CSV file (comma,
semicolon or tab separated, with a header) whose column ``--column`` names;
FS is its sampling rate, samples per unit of time (default 1). For each
series the demo chooses the delay (:func:`phasekit.estimate_delay`), the C-C
window (:func:`phasekit.estimate_window`), the embedding dimension
(:func:`phasekit.estimate_dimension`), and estimates the correlation
dimension, the largest Lyapunov exponent and the Kolmogorov entropy; it
prints each with its spread and verdict (the table of the Octave demo, with
the same numbers) and writes SERIES-results.csv and the plots (PNG, drawn
without a display) into DIR, by default ``./demo-output``.
"""

import argparse
import os
import re
import sys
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


def known_system(name):
    """The x-series of a known system, every 5th step after a transient."""
    n, stride = 20000, 5
    if name == "lorenz":
        h, transient = 0.01, 5000
        T = phasekit.convection_flow([1, 1, 1], h, transient + stride * n, 10, 28, 8 / 3)
        title = "Lorenz system (sigma 10, rho 28, beta 8/3)"
        published = {"dimension": 2.05, "lyapunov": 0.906, "embedding": 3}
    else:
        h, transient = 0.05, 4000
        T = phasekit.spiral_flow([1, 1, 0], h, transient + stride * n, 0.2, 0.2, 5.7)
        title = "Rossler system (a 0.2, b 0.2, c 5.7)"
        published = {"dimension": 2.01, "lyapunov": 0.0714, "embedding": 3}
    T = T[transient::stride][:n]
    dt = h * stride
    source = f"{name}: RK4 step {h:g}, every {stride}-th step, {n} samples, dt = {dt:g}"
    return Series(name, title, T[:, 0].copy(), 1 / dt, source, T, published)


def _fields(line, delimiter):
    if delimiter is None:
        return line.split()
    return [field.strip() for field in line.split(delimiter)]


def _number(text):
    try:
        return float(text)
    except ValueError:
        return None


def file_series(path, fs, column=None):
    """The series of a text or CSV file, or a DemoError saying what was expected."""
    if not os.path.isfile(path):
        raise DemoError(f"no file {path}; expected a text file of numbers, one a line.")
    with open(path, encoding="utf-8", errors="replace") as f:
        lines = [line for line in f.read().splitlines() if line.strip()]
    if not lines:
        raise DemoError(f"{path} is empty; expected numbers, one a line.")
    header = None
    if re.search(r"[A-Za-z]", re.sub(r"(?i)(nan|inf|[0-9.][eE][-+]?[0-9])", "", lines[0])):
        header, lines = lines[0], lines[1:]
    if not lines:
        raise DemoError(f"{path} has a header line and no numbers.")
    sample = ([header] if header else []) + lines[:20]
    delimiter = next((d for d in (";", "\t", ",") if any(d in line for line in sample)), None)
    if delimiter == ";" and any(re.search(r"\d,\d", line) for line in lines[:20]):
        raise DemoError(f"{path} writes numbers with decimal commas (e.g. 1,5); write decimal "
                        "points (1.5).")
    if delimiter == "," and header is None and all(
            re.fullmatch(r"\s*-?\d+,\d+\s*", line) for line in lines[:20]):
        raise DemoError(f"{path} looks like numbers with decimal commas (e.g. 1,5); write "
                        "decimal points (1.5), or give a CSV a header line and name its column.")
    rows = []
    first_line = 2 if header else 1
    for k, line in enumerate(lines):
        fields = _fields(line, delimiter)
        values = [_number(field) for field in fields]
        if None in values:
            bad = fields[values.index(None)]
            raise DemoError(f'line {k + first_line} of {path} holds "{bad}", not a number; '
                            "expected numbers only below an optional header.")
        if rows and len(values) != len(rows[0]):
            raise DemoError(f"the lines of {path} hold different numbers of values (line "
                            f"{first_line} has {len(rows[0])}, line {k + first_line} has "
                            f"{len(values)}).")
        rows.append(values)
    names = _fields(header, delimiter) if header else []
    width = len(rows[0])
    pick = 0
    if column is None and width > 1:
        listing = ", ".join(names) if names else f"1..{width}"
        raise DemoError(f"{path} has {width} columns ({listing}); name the one to analyse, "
                        "e.g. --column 2.")
    if column is not None:
        if column in names:
            pick = names.index(column)
        elif column.isdigit() and 1 <= int(column) <= width:
            pick = int(column) - 1
        else:
            raise DemoError(f'{path} has no column "{column}"; its columns are '
                            f"{', '.join(names) if names else f'1..{width}'}.")
    x = np.array([row[pick] for row in rows])
    base = os.path.splitext(os.path.basename(path))[0]
    return Series(re.sub(r"[^A-Za-z0-9_-]", "_", base), f"series from {path}", x, fs,
                  f"{path}: {x.size} samples, {fs:g} per unit of time")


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
        return found.estimate, found
    except Exception as error:  # every refusal is reported, none ends the demo
        return np.nan, Failed(str(error))


def analyse(s):
    x, r = s.x, {}
    r["delay"], r["delay_info"] = attempt(lambda: phasekit.estimate_delay(x))
    tau = 1 if np.isnan(r["delay"]) else int(r["delay"])
    r["window"], r["window_info"] = attempt(lambda: phasekit.estimate_window(x))
    r["dimension"], r["dimension_info"] = attempt(lambda: phasekit.estimate_dimension(x, tau))
    r["D2"], r["D2_info"] = attempt(lambda: phasekit.correlation_dimension(x, delay=tau))
    m = 5 if np.isnan(r["dimension"]) else int(r["dimension"])
    r["lambda"], r["lambda_info"] = attempt(
        lambda: phasekit.lyapunov_exponent(x, s.fs, delay=tau, dimension=m))
    # K's bound is its own: the exponent at K's delay, checked only where it
    # is the sum of the positive exponents, allowing for its error.
    r["K"], r["K_info"] = attempt(lambda: phasekit.kolmogorov_entropy(x, s.fs))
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
    return [
        ("delay", r["delay"], np.nan, np.nan, f"samples ({g(r['delay'] * dt)} time units)",
         r["delay_info"]),
        ("C-C window", r["window"], np.nan, np.nan, f"samples ({g(r['window'] * dt)} time units)",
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


def csv_number(value):
    if np.isnan(value):
        return "NaN"
    return "%.17g" % value


def write_csv(s, r, folder):
    path = os.path.join(folder, f"{s.name}-results.csv")
    with open(path, "w") as f:
        f.write("quantity,estimate,spread,published,verdict,unit\n")
        for quantity, value, spread, published, unit, info in table_rows(s, r):
            f.write(f"{quantity},{csv_number(value)},{csv_number(spread)},"
                    f"{csv_number(published)},{verdict(info, value)},{unit}\n")
    print(f"  wrote {path}")


# --- Plots -----------------------------------------------------------------------

def why_not(info):
    return info.notes[0] if info.notes else "no result"


def plots(s, r, folder):
    import textwrap

    import matplotlib

    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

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
        for k, line in enumerate(textwrap.wrap(why_not(info), 90)):
            axes.text(0.05, 0.5 - 0.06 * (k + 1), line, transform=axes.transAxes)
        save(fig, what)

    def orbit(x, y, z, labels, title):
        """The trajectory panel: a curve in three dimensions, seen from one angle."""
        fig, axes = figure("3d")
        axes.plot(x, y, z, "b-", lw=0.6)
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
        axes.legend()
        axes.set(xlabel=lag_label, ylabel="C-C statistic",
                 title=f"C-C method: window {window} samples = {g(window * dt)} time units, "
                       f"delay {g(info.delay)} ({verdict(info, r['window'])})")

    info = r["window_info"]
    curves("cc-method", info, hasattr(info, "Scor"), "No C-C curves", cc_method)

    def false_neighbours(axes, info):
        axes.plot(info.dimensions, info.E1, "bo-", label="E1")
        axes.plot(info.dimensions, info.E2, "gs-", label="E2")
        axes.legend(loc="lower right")
        axes.set(xlabel="embedding dimension d", ylabel="E1(d), E2(d)",
                 title=f"False neighbours: dimension {g(r['dimension'])} "
                       f"({verdict(info, r['dimension'])})")

    info = r["dimension_info"]
    curves("false-neighbours", info, hasattr(info, "E1"), "No false-neighbour curves",
           false_neighbours)

    def correlation_integrals(axes, info):
        lr = np.log10(info.radii)
        for j, m in enumerate(info.dimensions):
            positive = info.C[j] > 0
            axes.plot(lr[positive], np.log10(info.C[j, positive]), ".-", label=f"m = {m}")
        if info.range is not None:
            for k in info.range:
                axes.axvline(lr[k], color="k", ls="--")
        axes.legend(loc="lower right", fontsize="small")
        axes.set(xlabel="log$_{10}$ r (normalised units)", ylabel="log$_{10}$ C(m, r)",
                 title=f"Correlation integrals, m = {info.dimensions[0]}..{info.dimensions[-1]}: "
                       f"D2 = {r['D2']:.3f} ({verdict(info, r['D2'])})")

    def local_slopes(axes, info):
        lr = np.log10(info.radii)
        middle = (lr[:-1] + lr[1:]) / 2
        for j in range(info.dimensions.size):
            axes.plot(middle, info.slopes[j], ".-")
        highest = info.dimensions.max()
        if info.range is not None:
            span = lr[list(info.range)]
            axes.plot(span, [r["D2"], r["D2"]], "k-", lw=2)
            for v in span:
                axes.plot([v, v], [0, highest], "k--")
            verdict_text = (f"D2 = {r['D2']:.3f} +- {info.spread:.2f} over the dashed range")
        else:
            verdict_text = why_not(info)
        axes.set_ylim(0, highest + 1)
        axes.set(xlabel="log$_{10}$ r (normalised units)",
                 ylabel="local slope d log C / d log r", title="Local slopes, one curve per m")
        axes.text(lr[0], highest + 0.5, verdict_text)

    info = r["D2_info"]
    curves("correlation-integrals", info, hasattr(info, "C") and np.any(info.C > 0),
           "No correlation integrals", correlation_integrals)
    curves("local-slopes", info, hasattr(info, "slopes") and np.any(np.isfinite(info.slopes)),
           "No local slopes", local_slopes)

    def divergence(axes, info):
        axes.plot(info.time, info.divergence, "b.-")
        if info.range is not None:
            span = info.time[list(info.range)]
            axes.plot(span, info.fit[0] * span + info.fit[1], "r-", lw=2)
        axes.set(xlabel=f"time ({info.steps} steps of {g(dt)} time units)",
                 ylabel="mean log divergence y (nats)",
                 title=f"Divergence of neighbours: lambda = {r['lambda']:.4g} "
                       f"({verdict(info, r['lambda'])})")

    info = r["lambda_info"]
    curves("divergence", info,
           hasattr(info, "divergence") and np.any(np.isfinite(info.divergence)),
           "No divergence curve", divergence)

    def entropy(axes, info):
        axes.plot(info.dimensions, info.per_dimension, "bo-", label="K(m)")
        if np.isfinite(r["K"]):
            axes.plot(info.top[[0, -1]], [r["K"], r["K"]], "k-", lw=3,
                      label=f"K = {r['K']:.4g} +- {info.spread:.2g}, mean of the top three")
        if np.isfinite(info.bound):
            axes.plot(info.dimensions[[0, -1]], [info.bound, info.bound], "r--",
                      label=f"largest Lyapunov exponent {info.bound:.4g} (upper bound)")
        axes.legend()
        axes.set(xlabel="embedding dimension m", ylabel="K (nats per time unit)",
                 title=f"Kolmogorov entropy: K = {r['K']:.4g} ({verdict(info, r['K'])})")

    info = r["K_info"]
    curves("entropy", info,
           hasattr(info, "per_dimension") and np.any(np.isfinite(info.per_dimension)),
           "No entropy curve", entropy)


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
                        help="lorenz, rossler (nothing: both), or a text or CSV file")
    parser.add_argument("fs", nargs="?", default="1",
                        help="samples per unit of time of a file's series (default 1)")
    parser.add_argument("--output", default=os.path.join(os.getcwd(), "demo-output"),
                        help="folder of the plots and the CSV (default ./demo-output)")
    parser.add_argument("--column", help="the column of a CSV file: its header name or number")
    parser.add_argument("--no-plots", action="store_true", help="write only the CSV")
    options = parser.parse_args(arguments)
    try:
        if options.series == "":
            series = [known_system("lorenz"), known_system("rossler")]
        elif options.series.lower() in ("lorenz", "rossler"):
            series = [known_system(options.series.lower())]
        else:
            series = [file_series(options.series, rate(options.fs), options.column)]
    except DemoError as error:
        print(f"phasekit.demo: {error}", file=sys.stderr)
        return 2
    try:
        os.makedirs(options.output, exist_ok=True)
    except OSError as error:
        print(f"phasekit.demo: cannot write into {options.output} ({error.strerror}); choose "
              "another folder with --output.", file=sys.stderr)
        return 2
    for s in series:
        started = time.monotonic()
        r = analyse(s)
        report(s, r)
        write_csv(s, r, options.output)
        if not options.no_plots:
            plots(s, r, options.output)
        print(f"  ({time.monotonic() - started:.1f} s)")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
