#!/bin/sh
# Installs the Debian packages one purpose needs, if any are missing:
#   demo  building the Octave plug-ins and running the demo (make demo, make)
#   dist  building every plug-in flavour and the release archives (make dist)
#   python  the Python package and its demo (the README's commands)
#   test  everything: the test suite, the sanitized tree, valgrind, the
#         Windows cross build under wine, the benchmarks (make test)
# As root it runs apt-get, its output going to LOG if one is given;
# otherwise it prints the one apt-get line that installs what is missing.
#   sh scripts/install-deps.sh PURPOSE [LOG]
set -eu
purpose=${1:-test}
log=${2:-/dev/stdout}

build="cmake make g++"
octave_build="octave octave-dev"
plots="gnuplot-nox fonts-freefont-otf ghostscript"
windows="g++-mingw-w64-x86-64"
python_build="python3-dev pybind11-dev pkgconf python3-numpy python3-mesonpy meson ninja-build
              patchelf python3-build python3-pip python3-venv"
python_test="python3-pytest python3-tqdm python3-matplotlib python3-scipy python3-dask
             python3-distributed"
case $purpose in
    demo) packages="$build $octave_build $plots" ;;
    dist) packages="$build $octave_build $windows $python_build" ;;
    python) packages="g++ $python_build python3-matplotlib python3-tqdm python3-scipy" ;;
    test) packages="$build $octave_build $plots $windows wine64
                    libgtest-dev googletest libgmock-dev libbenchmark-dev
                    clang libclang-rt-14-dev valgrind
                    $python_build $python_test octave-parallel" ;;
    *) echo "usage: install-deps.sh demo|dist|python|test [LOG]" >&2; exit 2 ;;
esac

missing=""
for package in $packages; do
    status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
    case "$status" in
        *"install ok installed"*) ;;
        *) missing="$missing $package" ;;
    esac
done

[ -z "$missing" ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
    echo "phasekit: installing the Debian packages for $purpose:$missing"
    export DEBIAN_FRONTEND=noninteractive
    {
        apt-get update -qq
        # shellcheck disable=SC2086
        apt-get install -y -qq --no-install-recommends $missing
    } >> "$log" 2>&1 || {
        echo "phasekit: apt-get failed; the end of $log:" >&2
        [ -f "$log" ] && tail -n 20 "$log" >&2
        exit 1
    }
else
    echo "phasekit: $purpose needs Debian packages that are not installed; as root, run:" >&2
    echo "  apt-get install --no-install-recommends$missing" >&2
    exit 1
fi
