"""python3 -m phasekit.demo on a series of one's own: the table and five plots."""

import subprocess
import sys

import phasekit


def test_the_demo_analyses_a_file_and_writes_its_plots(tmp_path):
    x = phasekit.convection_flow([1, 1, 1], 0.01, 15000, 10, 28, 8 / 3)[5000::5, 0]
    series = tmp_path / "my series.txt"
    series.write_text("\n".join(repr(v) for v in x) + "\n")
    shown = subprocess.run([sys.executable, "-m", "phasekit.demo", str(series), "20"],
                           cwd=tmp_path, capture_output=True, text=True, timeout=300)
    assert shown.returncode == 0, shown.stderr
    for quantity in ("delay, first minimum of mutual information",
                     "C-C embedding window, minimum of S_cor", "correlation dimension",
                     "Kolmogorov entropy, mean over top dimensions", "entropy K(m):"):
        assert quantity in shown.stdout
    assert "2000 samples, 20 per unit of time" in shown.stdout
    plots = sorted(p.name for p in (tmp_path / "demo-output").iterdir())
    assert plots == [f"my_series-{what}.png" for what in sorted(
        ["trajectory", "mutual-information", "cc-method", "correlation-integrals", "entropy"])]
