#!/bin/sh
# A longer fuzz run of the plug-ins' gateways, outside the test suite.
#   tests/fuzz/run.sh [SECONDS [PLUGIN ...]]
# Builds the sanitized tree (build/sanitize, or $BUILD/sanitize) when needed,
# then runs each plug-in's target for SECONDS (default 600), up to $JOBS at
# a time (default: the number of processors). The corpus of each plug-in
# is kept in $BUILD/fuzz-corpus/PLUGIN and grows from run to run; a failing
# input is left beside it as PLUGIN-crash-*, PLUGIN-timeout-* or
# PLUGIN-leak-*, and PHASEKIT_FUZZ_SHOW=1 fuzz_PLUGIN FILE prints its call.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/../.." && pwd)
build=${BUILD:-$source_dir/build}
case $build in /*) ;; *) build=$source_dir/$build ;; esac
tree=$build/sanitize
seconds=${1:-600}
[ $# -gt 0 ] && shift
plugins="$*"
if [ -z "$plugins" ]; then
    plugins=$(sed -n 's/^\([a-z][a-z0-9_]*\).*/\1/p' "$source_dir/mex/plugins.txt")
fi
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
cxx=$(command -v clang++ || command -v clang++-14)
cc=$(command -v clang || command -v clang-14)
mkdir -p "$build"
sh "$source_dir/tests/sanitize/build_tree.sh" "$source_dir" "$tree" "$cc" "$cxx" "$jobs" \
    "Unix Makefiles" > "$build/fuzz-build.log" 2>&1 || {
    echo "building the sanitized tree failed; see $build/fuzz-build.log" >&2
    exit 1
}
mkdir -p "$build/fuzz-corpus"
status=0
for plugin in $plugins; do echo "$plugin"; done |
    xargs -P "$jobs" -I{} sh -c '
        if sh "$1/run_target.sh" "$2" {} "$4/{}" -max_total_time="$3" > "$4/{}.log" 2>&1; then
            echo "{}: $(grep -h "number_of_executed_units" "$4/{}.log" | tr -s " ")"
        else
            echo "{}: FAILED, see $4/{}.log"; exit 1
        fi' sh "$here" "$tree/tests/fuzz" "$seconds" "$build/fuzz-corpus" || status=1
exit $status
