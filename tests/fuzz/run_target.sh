#!/bin/sh
# Runs one plug-in's fuzz target from its seed inputs (fuzz_write_seeds).
#   run_target.sh FUZZ_DIR PLUGIN CORPUS [libFuzzer flags...]
# FUZZ_DIR holds fuzz_PLUGIN and fuzz_write_seeds (tests/fuzz of the
# sanitized tree). The seeds are written afresh on every run. CORPUS is the
# directory that keeps the inputs the fuzzer finds, growing across runs, or
# "none": a scratch directory removed at the end, so that a run with fixed
# -runs and -seed makes the same calls every time. For that the run also
# rereads no corpus on a timer (-reload=0) and runs at fixed addresses
# (setarch -R): compared pointers and alignments steer the fuzzer's choices
# as much as the input does. A failing input is left
# as PLUGIN-crash-* (or -timeout-, -leak-, -oom-) beside CORPUS (in the
# working directory with "none") and the run fails.
set -eu
fuzz_dir=$1 plugin=$2 corpus=$3
shift 3
fixed=
if [ "$corpus" = none ]; then
    if setarch "$(uname -m)" -R true 2> /dev/null; then
        fixed="setarch $(uname -m) -R"
    else
        echo "note: setarch -R is refused here; the run's addresses vary" >&2
    fi
    set -- -reload=0 "$@"
    artifacts=$(pwd)
    scratch=$(mktemp -d "$artifacts/$plugin.XXXXXX")
    trap 'rm -rf "$scratch"' EXIT
    corpus=$scratch/found seeds=$scratch/seeds
else
    mkdir -p "$(dirname "$corpus")"
    artifacts=$(cd "$(dirname "$corpus")" && pwd)
    seeds=$corpus.seeds
fi
rm -rf "$seeds"
mkdir -p "$corpus" "$seeds"
"$fuzz_dir/fuzz_write_seeds" "$plugin" "$seeds"
export ASAN_OPTIONS="detect_leaks=1${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export UBSAN_OPTIONS="print_stacktrace=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
# The first directory receives what the fuzzer finds; the seeds are only read.
$fixed "$fuzz_dir/fuzz_$plugin" -timeout=60 -rss_limit_mb=4096 -print_final_stats=1 \
    -artifact_prefix="$artifacts/$plugin-" "$@" "$corpus" "$seeds"
