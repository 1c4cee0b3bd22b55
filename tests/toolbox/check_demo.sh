#!/bin/sh
# The demo on the Lorenz series, started as `make demo SERIES=lorenz` starts
# it: it prints its table, writes its plots and its CSV into the folder it
# is given (in the C locale, without gnuplot's warnings of its encoding),
# its correlation dimension lies within 0.05 of the published 2.05, and it
# finds the series nonlinear.
#   sh check_demo.sh OCTAVE_CLI ROOT PLUGINS SCRATCH
set -eu
octave=$1 root=$2 plugins=$3 scratch=$4

rm -rf "$scratch"
mkdir -p "$scratch"
cd "$scratch"
# With no locale (the C locale), as in a bare shell or a service.
env -u LANG -u LC_ALL -u LC_CTYPE PHASEKIT_DIST=$plugins "$octave" -q -f --no-history \
    --eval "addpath('$root/toolbox/demo'); phasekit_demo('lorenz', 'Output', 'plots');" \
    > demo.txt 2>&1 || { cat demo.txt; exit 1; }
cat demo.txt

status=0
for plot in trajectory mutual-information cc-method false-neighbours correlation-integrals \
            local-slopes divergence entropy nonlinearity; do
    file=plots/lorenz-$plot.png
    if [ ! -s "$file" ] || [ "$(head -c 4 "$file" | od -An -c | tr -d ' ')" != "211PNG" ]; then
        echo "FAIL: $file is not a PNG image"
        status=1
    fi
done
# Each estimator's stage on a line of its own that ends with its time.
grep -Eq '^  correlation dimension +pair counts, .* [.]{3}( [0-9]+%)* [0-9]+[.][0-9] s$' demo.txt ||
    { echo "FAIL: no timed line of the correlation dimension's pair counts"; status=1; }
! grep -n "iconv failed" demo.txt || { echo "FAIL: gnuplot warns of its encoding"; status=1; }
[ ! -e demo-output ] || { echo "FAIL: the demo wrote into ./demo-output, not the folder it was given"; status=1; }
grep -q "chaos or linear noise? nonlinear structure detected at the 5 % level" demo.txt ||
    { echo "FAIL: the demo does not find the Lorenz series nonlinear"; status=1; }
awk -F, '$1 == "nonlinearity test" { found = 1; if ($5 != "rejected") { print "FAIL: " $0; bad = 1 } }
     END { if (!found) print "FAIL: no nonlinearity test row"; exit(!found || bad) }' \
    plots/lorenz-results.csv || status=1
# "correlation dimension D2,ESTIMATE,SPREAD,PUBLISHED,VERDICT,UNIT"
awk -F, '$1 == "correlation dimension D2" { found = 1; d = $2 - 2.05; d = d < 0 ? -d : d
         if (d > 0.05 || $5 != "converged") { print "FAIL: " $0; bad = 1 } }
     END { if (!found) print "FAIL: no correlation dimension row"; exit(!found || bad) }' \
    plots/lorenz-results.csv || status=1
exit $status
