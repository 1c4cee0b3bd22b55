#!/bin/sh
# Builds the Python package from the source tree the way a user does, offline,
# and installs it into a folder of the build tree:
#   build_and_install.sh wheel SOURCE WORK   python -m build --wheel, then pip
#                                            installs that wheel into WORK/site
#   build_and_install.sh pip SOURCE WORK     pip install SOURCE into WORK/site,
#                                            then one call from outside the tree
# The interpreter is Debian's /usr/bin/python3, the one its packages (numpy,
# pytest, meson-python) serve; a python3 earlier on the PATH may lack them.
set -eu
mode=$1 source_dir=$2 work=$3
python=${PHASEKIT_PYTHON:-/usr/bin/python3}
pip_install="$python -m pip install --no-deps --no-index --no-cache-dir --root-user-action=ignore --target $work/site"
rm -rf "$work"
mkdir -p "$work"
case "$mode" in
wheel)
    "$python" -m build --wheel --no-isolation --outdir "$work/wheel" "$source_dir"
    $pip_install "$work"/wheel/phasekit-*.whl
    ;;
pip)
    $pip_install --no-build-isolation "$source_dir"
    cd "$work"
    PYTHONPATH="$work/site" "$python" -c "import phasekit; print(phasekit.pair_count_grid(phasekit.convection_flow([1, 1, 1], 0.01, 2000, 10, 28, 8/3)[:, 0], 5, [1, 2], [0.05, 0.1], 10))"
    ;;
*)
    echo "usage: $0 wheel|pip SOURCE WORK" >&2
    exit 2
    ;;
esac
for part in __init__.py __init__.pyi py.typed _calls.py estimators.py demo.py; do
    test -f "$work/site/phasekit/$part" || { echo "missing from the install: $part" >&2; exit 1; }
done
ls "$work"/site/phasekit/_core.*.so > /dev/null
