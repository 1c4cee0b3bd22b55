#!/bin/sh
# Runs one plug-in's fuzz target for a bounded time.
#   run_target.sh FUZZ_DIR PLUGIN SECONDS CORPUS_DIR [libFuzzer flags...]
# FUZZ_DIR holds fuzz_PLUGIN and fuzz_write_seeds (tests/fuzz of the
# sanitized tree). The corpus grows in CORPUS_DIR across runs; a failing
# input is left beside it as PLUGIN-crash-* (or -timeout-, -leak-, -oom-)
# and the run fails.
set -eu
fuzz_dir=$1 plugin=$2 seconds=$3 corpus=$4
shift 4
seeds=$corpus.seeds
mkdir -p "$corpus" "$seeds"
"$fuzz_dir/fuzz_write_seeds" "$plugin" "$seeds"
cd "$(dirname "$corpus")"
export ASAN_OPTIONS="detect_leaks=1${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export UBSAN_OPTIONS="print_stacktrace=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
exec "$fuzz_dir/fuzz_$plugin" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=4096 \
    -print_final_stats=1 -artifact_prefix="$(pwd)/$plugin-" "$@" "$corpus" "$seeds"
