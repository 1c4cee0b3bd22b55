"""The phasekit demo: the analysis the toolbox is for, on a known system.

    python3 -m phasekit.demo [SERIES [FS]]

SERIES is ``lorenz`` or ``rossler`` (nothing: both), or a text file with one
value a line, FS its samples per unit of time (default 1). For each series
the demo chooses the delay (first minimum of the average mutual
information), runs the C-C method (delay, embedding window), estimates the
correlation dimension from the correlation integrals over dimensions 1..10
and the Kolmogorov entropy over the same dimensions, prints a table (with
published values beside the estimates for the known systems) and writes
five PNG plots per series into ``demo-output/``. The quantities are read
from the curves with simple rules (first minima, the flattest run of local
slopes, the end reserve doubled until the walks fit); the estimators with
their verdicts are those of the Octave toolbox for now.
"""

import os
import re
import sys
import time

import numpy as np

import phasekit


class Series:
    def __init__(self, name, title, x, fs, source, trajectory=None, call=None,
                 published_dimension=np.nan, published_lyapunov=np.nan, published_note=""):
        self.name, self.title, self.x, self.fs, self.source = name, title, x, fs, source
        self.dt = 1.0 / fs
        self.trajectory, self.call = trajectory, call
        self.published_dimension = published_dimension
        self.published_lyapunov = published_lyapunov
        self.published_note = published_note


def known_system(name):
    if name == "lorenz":
        call, h, stride, transient, n = "convection_flow", 0.01, 5, 5000, 20000
        T = phasekit.convection_flow([1, 1, 1], h, transient + stride * n, 10, 28, 8 / 3)
        title = "Lorenz system (sigma 10, rho 28, beta 8/3)"
        published = (2.05, 0.906, "correlation dimension 2.05: Grassberger & Procaccia "
                     "(1983); largest Lyapunov exponent 0.906")
    else:
        call, h, stride, transient, n = "spiral_flow", 0.05, 5, 4000, 20000
        T = phasekit.spiral_flow([1, 1, 0], h, transient + stride * n, 0.2, 0.2, 5.7)
        title = "Rossler system (a 0.2, b 0.2, c 5.7)"
        published = (2.01, 0.0714, "dimension 2.01: Kaplan-Yorke dimension of the Lyapunov "
                     "spectrum (0.0714, 0, -5.39); largest exponent 0.0714")
    T = T[transient::stride][:n]
    dt = h * stride
    source = f"{call}, RK4 step {h:g}, every {stride}-th step: {n} samples, dt = {dt:g}"
    return Series(name, title, T[:, 0].copy(), round(1 / dt), source, T, call, *published)


def file_series(path, fs):
    x = np.loadtxt(path, ndmin=1).ravel()
    x = x[np.isfinite(x)]
    base = os.path.splitext(os.path.basename(path))[0]
    return Series(re.sub(r"[^A-Za-z0-9_-]", "_", base), f"series from {path}", x, fs,
                  f"{path}: {x.size} samples, {fs:g} per unit of time")


def first_minimum(y):
    """Index of the first local minimum (y[k] < y[k-1], y[k] <= y[k+1]); the last
    index when there is none."""
    k = np.flatnonzero((y[1:-1] < y[:-2]) & (y[1:-1] <= y[2:]))
    return int(k[0]) + 1 if k.size else y.size - 1


def first_zero(y):
    """Index of the first sign change or zero; None when there is none."""
    k = np.flatnonzero(y[:-1] * y[1:] <= 0)
    if not k.size:
        return None
    k = int(k[0])
    return k + 1 if abs(y[k + 1]) < abs(y[k]) else k


def scaling_range(C, radii, top, width, pair_totals, least_pairs):
    """The run of `width` local slopes over which those of the dimensions `top`
    vary least, among runs whose smallest radius keeps `least_pairs` pairs; the
    dimension is the mean least-squares slope of log C against log r there."""
    with np.errstate(divide="ignore", invalid="ignore"):
        lr, lC = np.log(radii), np.log(C)
        slopes = np.diff(lC, axis=1) / np.diff(lr)
    best, first = np.inf, None
    for k in range(radii.size - width):
        run = slopes[top, k:k + width]
        if np.any(C[top, k] * pair_totals[top] < least_pairs) or not np.all(np.isfinite(run)):
            continue
        spread = run.max() - run.min()
        if spread < best:
            best, first = spread, k
    fit = {"slopes": slopes, "spread": best, "first": first, "dimension": np.nan}
    if first is not None:
        span = slice(first, first + width + 1)
        fit["last"] = first + width
        fit["dimension"] = float(np.mean([np.polyfit(lr[span], lC[j, span], 1)[0]
                                          for j in top]))
    return fit


def analyse(s):
    x, n, r = s.x, s.x.size, {}
    r["lags"] = np.arange(min(100, n // 10) + 1)
    r["bins"] = 32
    r["information"] = phasekit.lag_information(x, r["lags"][-1], r["bins"])
    r["delay"] = int(r["lags"][first_minimum(r["information"])])

    r["cc_length"] = min(n, 5000)
    xc = x[:r["cc_length"]]
    r["cc_largest"] = max(20, min(60, 10 * r["delay"]))
    r["scan"] = phasekit.window_scan(xc, r["cc_largest"])
    r["cc_spread_delay"] = first_minimum(r["scan"].dSmean) + 1
    zero = first_zero(r["scan"].Smean)
    r["cc_zero_delay"] = None if zero is None else zero + 1
    r["cc_delay"] = r["cc_spread_delay"]
    r["cc_window"] = int(np.argmin(r["scan"].Scor)) + 1
    r["cc_dimension"] = int(np.floor(r["cc_window"] / r["cc_delay"] + 0.5)) + 1
    r["sigma"] = float(np.std(xc))
    r["S"] = phasekit.s_stat(r["cc_dimension"], xc, r["sigma"], r["cc_delay"])
    r["S_lagged"] = phasekit.s_stat_lagged(r["cc_dimension"], xc, r["sigma"],
                                           r["cc_delay"], r["cc_delay"])

    r["dims"] = np.arange(1, 11)
    r["radii"] = 2.0 ** np.arange(-9, -0.75, 0.5)
    r["theiler"] = max(r["cc_window"], (r["dims"][-1] - 1) * r["delay"])
    r["C"] = phasekit.pair_count_grid(x, r["delay"], r["dims"], r["radii"], r["theiler"])
    vectors = n - (r["dims"] - 1) * r["delay"]
    pair_totals = (vectors - r["theiler"]) * (vectors - r["theiler"] + 1) / 2
    r["top"] = np.arange(r["dims"].size - 3, r["dims"].size)
    r["fit"] = scaling_range(r["C"], r["radii"], r["top"], 6, pair_totals, 1000)

    r["entropy_window"] = max(1, -(-r["theiler"] // r["delay"]))
    r["bmax"] = 32
    while True:
        try:
            r["K"] = phasekit.divergence_entropy(x, s.fs, r["delay"], r["dims"], r["bmax"],
                                                 r["entropy_window"])
            break
        except phasekit.ReserveTooSmallError:
            r["bmax"] *= 2
            if r["bmax"] > (n // r["delay"]) / 2:
                r["K"] = np.full(r["dims"].size, np.nan)
                break
    r["entropy"] = float(np.mean(r["K"][r["top"]]))
    return r


def row(quantity, value, published=np.nan, unit=""):
    v = value if isinstance(value, str) else f"{value:.4g}"
    if np.isnan(published):
        print(f"  {quantity:<46} {v:>12} {'':>10} {'':>10}  {unit}")
    else:
        print(f"  {quantity:<46} {v:>12} {published:>10.4g} {value - published:>+10.3g}  {unit}")


def report(s, r):
    print(f"\n{s.title}\n  {s.source}\n")
    print(f"  {'quantity':<46} {'this toolbox':>12} {'published':>10} {'difference':>10}")
    print("  " + "-" * 82)
    dt = s.dt
    row("delay, first minimum of mutual information", r["delay"], unit=(
        f"samples ({r['delay'] * dt:g} time units; {r['bins']} bins)"))
    row("C-C delay, first minimum of mean spread", r["cc_spread_delay"],
        unit=f"samples ({r['cc_spread_delay'] * dt:g} time units)")
    if r["cc_zero_delay"] is None:
        row("C-C delay, first zero of mean statistic", "none", unit=f"(t up to {r['cc_largest']})")
    else:
        row("C-C delay, first zero of mean statistic", r["cc_zero_delay"],
            unit=f"samples ({r['cc_zero_delay'] * dt:g} time units)")
    row("C-C embedding window, minimum of S_cor", r["cc_window"],
        unit=f"samples ({r['cc_window'] * dt:g} time units)")
    row("C-C embedding dimension, window/delay + 1", r["cc_dimension"])
    row(f"s_stat({r['cc_dimension']}, x, sigma, {r['cc_delay']})", r["S"],
        unit=f"(first {r['cc_length']} samples, sigma = {r['sigma']:.4g})")
    row(f"s_stat_lagged({r['cc_dimension']}, x, sigma, {r['cc_delay']}, {r['cc_delay']})",
        r["S_lagged"])
    row("Theiler window", r["theiler"], unit="samples")
    fit = r["fit"]
    if fit["first"] is None:
        row("correlation dimension", np.nan, unit="no scaling range found")
    else:
        top = " ".join(str(m) for m in r["dims"][r["top"]])
        row("correlation dimension", fit["dimension"], s.published_dimension,
            f"m = {top}, r = {r['radii'][fit['first']]:.4g}..{r['radii'][fit['last']]:.4g}")
        row("  spread of local slopes in that range", fit["spread"])
    row("Kolmogorov entropy, mean over top dimensions", r["entropy"], s.published_lyapunov,
        f"nats/time unit (bmax = {r['bmax']}, w = {r['entropy_window']})")
    if not np.isnan(s.published_lyapunov):
        print(f"  (published: {s.published_note};")
        print("   the largest Lyapunov exponent is an upper bound on the Kolmogorov entropy)")
    print("\n  per dimension m:   " + "".join(f"{m:6d}" for m in r["dims"]))
    print("  entropy K(m):      " + "".join(f"{k:6.3f}" for k in r["K"]))
    print("  correlation integral slope, per dimension, in the scaling range:")
    if fit["first"] is not None:
        slope = fit["slopes"][:, fit["first"]:fit["last"]].mean(axis=1)
        print("  mean local slope:  " + "".join(f"{v:6.3f}" for v in slope))


def plots(s, r, folder):
    import matplotlib

    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    def save(fig, what):
        path = os.path.join(folder, f"{s.name}-{what}.png")
        fig.savefig(path, dpi=100)
        plt.close(fig)
        print(f"  wrote {path}")

    fig = plt.figure(figsize=(9, 6))
    axes = fig.add_subplot(projection="3d")
    if s.trajectory is not None:
        span = s.trajectory[:2000]
        axes.plot(span[:, 0], span[:, 1], span[:, 2], "b-", lw=0.6,
                  label=f"{s.call}, first {len(span)} samples")
        axes.set(xlabel="x", ylabel="y", zlabel="z", title=f"Trajectory: {s.title}")
    else:
        d = r["delay"]
        m = min(2000, s.x.size - 2 * d)
        axes.plot(s.x[:m], s.x[d:d + m], s.x[2 * d:2 * d + m], "b-", lw=0.6,
                  label=f"delay reconstruction, tau = {d}")
        axes.set(xlabel="x(t)", ylabel=f"x(t + {d})", zlabel=f"x(t + {2 * d})",
                 title=f"Reconstructed trajectory: {s.title}")
    axes.view_init(15, 20)
    axes.legend(loc="lower center")
    save(fig, "trajectory")

    fig, axes = plt.subplots(figsize=(9, 6))
    axes.plot(r["lags"], r["information"], "b.-", label=f"lag_information, {r['bins']} bins")
    axes.plot(r["delay"], r["information"][r["delay"]], "ro", ms=10,
              label=f"first minimum: lag {r['delay']}")
    axes.set(xlabel="lag (samples)", ylabel="average mutual information (bits)",
             title=f"Mutual information against lag: {s.title}")
    axes.grid(True)
    axes.legend()
    save(fig, "mutual-information")

    fig, axes = plt.subplots(figsize=(9, 6))
    t = np.arange(1, r["cc_largest"] + 1)
    scan = r["scan"]
    axes.plot(t, scan.Smean, "b.-", label="mean statistic S")
    axes.plot(t, scan.dSmean, "g.-", label="mean spread $\\Delta$S")
    axes.plot(t, scan.Scor, "m.-", label="corrected S$_{cor}$")
    axes.plot(r["cc_delay"], scan.dSmean[r["cc_delay"] - 1], "ko", ms=10,
              label=f"delay {r['cc_delay']} (first minimum of $\\Delta$S)")
    axes.plot(r["cc_window"], scan.Scor[r["cc_window"] - 1], "rs", ms=10,
              label=f"window {r['cc_window']} (minimum of S$_{{cor}}$)")
    axes.axhline(0, color="k", ls=":")
    axes.set(xlabel="t (samples)", ylabel="C-C statistic",
             title=f"C-C method (window_scan): {s.title}")
    axes.grid(True)
    axes.legend()
    save(fig, "cc-method")

    fig, axes = plt.subplots(figsize=(9, 6))
    colours = plt.cm.jet(np.linspace(0, 1, r["dims"].size))
    with np.errstate(divide="ignore"):
        for j, m in enumerate(r["dims"]):
            axes.plot(np.log10(r["radii"]), np.log10(r["C"][j]), ".-", color=colours[j],
                      label=f"m = {m}")
    fit = r["fit"]
    if fit["first"] is not None:
        for k in (fit["first"], fit["last"]):
            axes.axvline(np.log10(r["radii"][k]), color="k", ls="--")
        axes.plot([], [], "k--", label=f"scaling range, D$_2$ = {fit['dimension']:.3f}")
    positive = r["C"][r["C"] > 0]
    if positive.size:
        axes.set_ylim(np.floor(np.log10(positive.min())) - 1.5, 0)
    axes.set(xlabel="log$_{10}$ r (normalised units)", ylabel="log$_{10}$ C(m, r)",
             title=f"Correlation integrals (pair_count_grid, tau {r['delay']}, "
                   f"w {r['theiler']}): {s.title}")
    axes.grid(True)
    axes.legend(loc="lower right", fontsize="small")
    save(fig, "correlation-integrals")

    fig, axes = plt.subplots(figsize=(9, 6))
    axes.plot(r["dims"], r["K"], "bo-",
              label=f"divergence_entropy, tau {r['delay']}, w {r['entropy_window']}")
    if not np.isnan(s.published_lyapunov):
        axes.axhline(s.published_lyapunov, color="r", ls="--",
                     label=f"largest Lyapunov exponent {s.published_lyapunov:.3g} (upper bound)")
    axes.set(xlabel="embedding dimension m",
             ylabel="Kolmogorov entropy K (nats per time unit)",
             title=f"Kolmogorov entropy against dimension: {s.title}")
    axes.grid(True)
    axes.legend()
    save(fig, "entropy")


def main(arguments):
    if not arguments or arguments[0] == "":
        series = [known_system("lorenz"), known_system("rossler")]
    elif arguments[0].lower() in ("lorenz", "rossler"):
        series = [known_system(arguments[0].lower())]
    else:
        fs = float(arguments[1]) if len(arguments) > 1 else 1.0
        series = [file_series(arguments[0], fs)]
    folder = os.path.join(os.getcwd(), "demo-output")
    os.makedirs(folder, exist_ok=True)
    for s in series:
        started = time.monotonic()
        r = analyse(s)
        report(s, r)
        plots(s, r, folder)
        print(f"  ({time.monotonic() - started:.1f} s)")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
