#!/bin/sh
# The demo on the Lorenz series: it prints its table, writes its five
# plots, and its correlation dimension lies within 0.1 of the published
# 2.05.
#   sh check_demo.sh OCTAVE_CLI ROOT PLUGINS SCRATCH
set -eu
octave=$1 root=$2 plugins=$3 scratch=$4

rm -rf "$scratch"
mkdir -p "$scratch"
cd "$scratch"
PHASEKIT_DIST=$plugins "$octave" -q -f --no-history "$root/toolbox/demo/phasekit_demo.m" lorenz \
    > demo.txt 2>&1 || { cat demo.txt; exit 1; }
cat demo.txt

status=0
for plot in trajectory mutual-information cc-method correlation-integrals entropy; do
    file=demo-output/lorenz-$plot.png
    if [ ! -s "$file" ] || [ "$(head -c 4 "$file" | od -An -c | tr -d ' ')" != "211PNG" ]; then
        echo "FAIL: $file is not a PNG image"
        status=1
    fi
done
# "correlation dimension   ESTIMATE   PUBLISHED   DIFFERENCE ..."
awk '$1 == "correlation" && $2 == "dimension" { found = 1; d = $5 < 0 ? -$5 : $5
         if (d > 0.1) { print "FAIL: estimate " $3 " is " d " from " $4; bad = 1 } }
     END { if (!found) print "FAIL: no correlation dimension row"; exit(!found || bad) }' \
    demo.txt || status=1
exit $status
