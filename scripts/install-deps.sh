#!/bin/sh
# Installs the Debian packages the build, the tests and the demo need, if
# any are missing. As root it runs apt-get; otherwise it prints the command.
set -eu

packages="cmake make g++ libgtest-dev libgmock-dev libbenchmark-dev
octave octave-dev
g++-mingw-w64-x86-64 wine64
gnuplot-nox fonts-freefont-otf ghostscript
clang libclang-rt-14-dev valgrind
python3-dev pybind11-dev python3-numpy python3-mesonpy meson ninja-build
python3-build python3-pip patchelf python3-pytest python3-tqdm python3-matplotlib"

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
    echo "Installing:$missing"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    # shellcheck disable=SC2086
    apt-get install -y -qq --no-install-recommends $missing
else
    echo "Missing Debian packages:$missing" >&2
    echo "Install them with:" >&2
    echo "  sudo apt-get install --no-install-recommends$missing" >&2
    exit 1
fi
