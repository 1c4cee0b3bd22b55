#!/bin/sh
# The Windows plug-ins under wine, with no display and a fresh prefix:
#   1. each dist/win64/NAME.mexw64 exports mexFunction alone and imports
#      only libmx.dll, libmex.dll and Windows system DLLs;
#   2. the Windows cos, pow and log are within 1 ulp (win64_libm_accuracy);
#   3. the driver calls every plug-in on the case table (win64_driver).
# usage: run_under_wine.sh WINE OBJDUMP BIN_DIR PLUGIN_DIR CASE_TABLE PREFIX NAME...
# The summary is also written to wine_report.txt beside PREFIX.
set -u
wine=$1 objdump=$2 bin=$3 plugins=$4 cases=$5 prefix=$6
shift 6
status=0
report=$(dirname "$prefix")/wine_report.txt
: > "$report"
all_imports=

for name in "$@"; do
    file=$plugins/$name.mexw64
    if [ ! -f "$file" ]; then
        echo "FAIL $file is missing"; status=1; continue
    fi
    table=$("$objdump" -p "$file") || { echo "FAIL objdump $file"; status=1; continue; }
    exports=$(printf '%s\n' "$table" |
        sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' | sed '1d' | sed -n 's/^.*\] //p' |
        tr '\n' ' ')
    if [ "$exports" != "mexFunction " ]; then
        echo "FAIL $name.mexw64 exports: $exports"; status=1
    fi
    imports=$(printf '%s\n' "$table" | sed -n 's/^[[:space:]]*DLL Name: //p' |
        tr 'A-Z' 'a-z' | sort -u | tr '\n' ' ')
    for dll in $imports; do
        case $dll in
            libmx.dll|libmex.dll|kernel32.dll|msvcrt.dll|ucrtbase.dll|api-ms-win-*.dll) ;;
            *) echo "FAIL $name.mexw64 imports $dll"; status=1 ;;
        esac
    done
    echo "$name.mexw64: exports $exports; imports $imports"
    all_imports="$all_imports $imports"
done
all_imports=$(printf '%s\n' $all_imports | sort -u | tr '\n' ' ')
echo "$# plug-ins in $plugins: import and export tables checked (imports overall: $all_imports)" \
    >> "$report"

rm -rf "$prefix"
mkdir -p "$prefix"
WINEPREFIX=$prefix
WINEDEBUG=-all
WINEDLLOVERRIDES="mscoree,mshtml="
export WINEPREFIX WINEDEBUG WINEDLLOVERRIDES
unset DISPLAY WAYLAND_DISPLAY
to_windows() { printf 'Z:%s' "$1" | tr '/' '\\'; }

"$wine" wineboot.exe --init > /dev/null 2>&1  # creates the prefix, quietly

run() {
    output=$("$wine" "$@" 2>&1)
    code=$?
    printf '%s\n' "$output" | tee -a "$report"
    [ $code -eq 0 ] || status=1
}
run "$bin/win64_libm_accuracy.exe"
run "$bin/win64_driver.exe" "$(to_windows "$plugins")" "$(to_windows "$cases")" "$@"
[ $status -eq 0 ] || echo "FAILED" >> "$report"

server=$(dirname "$wine")/wineserver
[ -x "$server" ] || server=$(command -v wineserver || true)
[ -n "$server" ] && "$server" -w
exit $status
