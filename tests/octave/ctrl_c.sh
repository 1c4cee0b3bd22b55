#!/bin/sh
# Ctrl-C in an interactive Octave session ends a long plug-in call at once:
# SIGINT during pair_count_grid on a million samples and ten thousand
# dimensions (days of work), during an estimator and the nonlinearity test
# on them, then during
# divergence_entropy holding
# hundreds of megabytes of working memory. Each call must end within
# LIMIT_MS of the signal, give its memory back, and leave the session
# usable: a correct call afterwards returns its bits.
#   ctrl_c.sh OCTAVE_CLI PLUGIN_DIR WORK_DIR
set -eu
octave=$1
plugins=$2
work=$3
LIMIT_MS=3000

rm -rf "$work"
mkdir -p "$work"
input=$work/input
output=$work/output
mkfifo "$input"
"$octave" --interactive -q -f --no-history < "$input" > "$output" 2>&1 &
pid=$!
exec 3> "$input"
trap 'kill -9 $pid 2> /dev/null || true' EXIT

send() { printf '%s\n' "$1" >&3; }

now_ms() { echo $(( $(date +%s%N) / 1000000 )); }

# Waits up to $2 seconds for a line of the session's output holding $1.
wait_for() {
    deadline=$(( $(now_ms) + $2 * 1000 ))
    while ! grep -q "$1" "$output"; do
        if [ "$(now_ms)" -gt "$deadline" ]; then
            echo "no '$1' within $2 s; the session printed:"
            cat "$output"
            exit 1
        fi
        sleep 0.02
    done
}

virtual_kb() { sed -n 's/^VmSize:[^0-9]*\([0-9]*\).*/\1/p' "/proc/$pid/status"; }

# Starts `$2`, interrupts it after a second and checks how soon the session
# answers again; `$1` names the step.
interrupt() {
    send "disp('started $1'); $2; disp('finished $1')"
    wait_for "started $1" 60
    sleep 1
    during=$(virtual_kb)
    sent=$(now_ms)
    kill -INT "$pid"
    send "disp('alive $1')"
    wait_for "alive $1" 30
    latency=$(( $(now_ms) - sent ))
    echo "$1: the session answered ${latency} ms after SIGINT"
    if grep -q "finished $1" "$output"; then
        echo "$1: the call was not interrupted"
        exit 1
    fi
    if [ "$latency" -gt "$LIMIT_MS" ]; then
        echo "$1: more than $LIMIT_MS ms"
        exit 1
    fi
}

send "addpath('$plugins'); x = sin((1:1e6)' * 0.01) + 1e-3 * (1:1e6)'; disp('ready')"
wait_for ready 120
interrupt grid "C = pair_count_grid(x, 1, 1:10000, [0.1 0.2], 0)"
# An estimator: the autocorrelation time of this slowly decorrelating
# series alone is hours of lags.
interrupt estimator "D2 = correlation_dimension(x, 'Delay', 1)"
# The nonlinearity test showing its progress: inside the surrogates or
# between the plug-in calls of its .m file.
interrupt nonlinearity "[p, info] = nonlinearity_test(x, 'Progress', true)"

send "y = sin((1:1e7)' * 0.01) + 1e-3 * (1:1e7)'; disp('long series')"
wait_for "long series" 120
before=$(virtual_kb)
interrupt entropy "K = divergence_entropy(y, 1, 1, 1:5, 10)"
after=$(virtual_kb)
echo "entropy: virtual size ${before} kB before the call, ${during} kB during it, ${after} kB after"
if [ "$during" -le $(( before + 65536 )) ]; then
    echo "entropy: the call held less memory than expected; nothing to give back"
    exit 1
fi
if [ "$after" -gt $(( before + 65536 )) ]; then
    echo "entropy: the interrupted call's memory was not given back"
    exit 1
fi

send "C = pair_count_grid((1:20)' .^ 2, 1, 1:3, [0.1 0.3], 0); disp(['bits ' strjoin(cellstr(num2hex(C(:)))', ' ')])"
wait_for "bits " 30
expected="bits 3fd15f15f15f15f0 3fd12dcf7ea712de 3fd137644dd91378 3fe1381381381381 3fe12dcf7ea712dd 3fe137644dd91376"
if ! grep -q "$expected" "$output"; then
    echo "the call after the interrupts gave other bits:"
    grep "bits " "$output"
    exit 1
fi

send "exit"
exec 3>&-
status=0
wait "$pid" || status=$?
trap - EXIT
if [ "$status" -ne 0 ]; then
    echo "the session ended with status $status"
    cat "$output"
    exit 1
fi
echo "the session stayed usable and the next call kept its bits"
