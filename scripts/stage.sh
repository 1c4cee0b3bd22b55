#!/bin/sh
# Runs one stage of a build with its output appended to LOG, printing one
# line on the terminal; on failure, the end of the log and the exit code.
#   sh scripts/stage.sh LOG "what is done" COMMAND [ARGUMENT...]
set -u
log=$1 what=$2
shift 2
mkdir -p "$(dirname "$log")"
echo "phasekit: $what"
printf '\n==> %s\n$ %s\n' "$what" "$*" >> "$log"
"$@" >> "$log" 2>&1
status=$?
if [ $status -ne 0 ]; then
    echo "phasekit: $what failed (exit code $status); the end of $log:" >&2
    tail -n 40 "$log" >&2
fi
exit $status
