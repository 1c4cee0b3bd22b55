#!/bin/sh
# make demo on a machine with only the demo's packages: a tree configured
# with the system folders hidden from CMake's searches (so that GoogleTest,
# Google Benchmark, clang, valgrind, MinGW-w64 and wine are not found; the
# compiler, make, ar and mkoctfile named as on such a machine) must
# configure with those parts off, build the Octave plug-ins, and the
# plug-ins must answer a call in Octave.
#   sh check_lean_build.sh SOURCE SCRATCH GENERATOR MAKE CC CXX AR RANLIB MKOCTFILE OCTAVE_CLI
set -u
source_dir=$1 scratch=$2 generator=$3 make=$4 cc=$5 cxx=$6 ar=$7 ranlib=$8 mkoctfile=$9
shift 9
octave=$1
rm -rf "$scratch"
mkdir -p "$scratch"
log=$scratch/build.log
cmake -S "$source_dir" -B "$scratch/tree" -G "$generator" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_MAKE_PROGRAM="$make" -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" \
    -DCMAKE_AR="$ar" -DCMAKE_RANLIB="$ranlib" -DPHASEKIT_MKOCTFILE="$mkoctfile" \
    -DCMAKE_IGNORE_PATH="/usr/bin;/bin;/usr/local/bin;/usr/lib/wine" \
    -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON \
    -DPHASEKIT_DIST_DIR="$scratch/dist" > "$log" 2>&1 ||
    { cat "$log"; echo "FAIL the lean tree does not configure"; exit 1; }
status=0
for part in PHASEKIT_TESTS PHASEKIT_BENCHMARKS PHASEKIT_SANITIZED_TESTS PHASEKIT_VALGRIND_TESTS; do
    grep -q "^$part:BOOL=OFF$" "$scratch/tree/CMakeCache.txt" ||
        { echo "FAIL $part is not off without its tools"; status=1; }
done
grep -q "dist/win64 is not built" "$log" || { echo "FAIL the Windows cross build is not off"; status=1; }
cmake --build "$scratch/tree" --target octave_plugins >> "$log" 2>&1 ||
    { tail -n 30 "$log"; echo "FAIL the Octave plug-ins do not build"; exit 1; }
result=$(cd "$scratch" && "$octave" -q -f --no-history --eval \
    "addpath('$scratch/dist/octave'); T = convection_flow([1 1 1], 0.01, 3, 10, 28, 8/3); printf('%d %d %.17g\n', size(T), T(2, 1))" 2>&1)
# Row 2 of the Lorenz trajectory: one RK4 step of 0.01 from (1, 1, 1)
# (textbook RK4 in double precision gives these bits too).
[ "$result" = "3 3 1.0125671910736112" ] || { echo "FAIL the call gives \"$result\""; status=1; }
[ $status -eq 0 ] && echo "the Octave plug-ins configure, build and run without the test tools"
exit $status
