#!/bin/sh
# Writes the case table with both mathematics libraries; with COMMITTED,
# compares the result with the committed table byte for byte.
#   write_table.sh WRITER OWN_LIBM_WRITER PLUGIN_DIR OUT [COMMITTED]
set -eu
writer=$1 own_writer=$2 plugins=$3 out=$4
"$own_writer" - "$out.own_libm"
"$writer" "$plugins" "$out" "$out.own_libm"
rm -f "$out.own_libm"
if [ $# -ge 5 ]; then
    if ! cmp -s "$out" "$5"; then
        echo "$5 is not what the definitions give now (written: $out)."
        echo "If the change of results is intended: cmake --build BUILD --target case_table"
        diff "$5" "$out" | cut -c1-200 | head -20
        exit 1
    fi
    echo "$(grep -c '^case ' "$out") cases: the committed table is current"
fi
