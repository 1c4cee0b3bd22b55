#!/bin/sh
# The Windows plug-ins under wine, with no display and a fresh prefix:
#   1. each dist/win64/NAME.mexw64 exports mexFunction alone and imports
#      only libmx.dll, libmex.dll and Windows system DLLs;
#   2. the Windows cos, pow and log are within 1 ulp (win64_libm_accuracy,
#      on 1/LIBM_DIVISOR of its sample; 1 is the full sample);
#   3. the driver calls every plug-in on the case table (win64_driver);
#   4. the counting paths of the Windows core against its portable loops
#      (win64_counting_paths_test), every wide path the processor has run.
# usage: run_under_wine.sh WINE OBJDUMP BIN_DIR PLUGIN_DIR CASE_TABLE PREFIX LIBM_DIVISOR NAME...
# The summary is also written to wine_report.txt beside PREFIX.
#
# Every step runs on one wineserver, started here and kept until the end.
# Left to itself, each wine command starts a server that exits with its
# last process (Debian's wineserver runs with -p0), so a step that starts
# while the previous step's server is shutting down connects to a dying
# server and fails with "wine client error:0: recvmsg: Connection reset by
# peer"; a loaded machine widens that window.
set -u
wine=$1 objdump=$2 bin=$3 plugins=$4 cases=$5 prefix=$6 libm_divisor=$7
shift 7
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

server=$(dirname "$wine")/wineserver
[ -x "$server" ] || server=$(command -v wineserver || true)
if [ -z "$server" ]; then
    echo "FAIL no wineserver beside $wine" | tee -a "$report"; exit 1
fi
WINEPREFIX=$prefix
WINEDEBUG=-all
WINEDLLOVERRIDES="mscoree,mshtml="
# Wine names Unix files in the locale's character set: in the C locale (a
# bare machine, CI) a Windows name beyond ASCII has no Unix name at all.
LC_ALL=C.UTF-8
export WINEPREFIX WINEDEBUG WINEDLLOVERRIDES LC_ALL
unset DISPLAY WAYLAND_DISPLAY
to_windows() { printf 'Z:%s' "$1" | tr '/' '\\'; }

# A server left by an interrupted run would be reused by the new prefix.
[ -d "$prefix" ] && "$server" -k > /dev/null 2>&1
rm -rf "$prefix"
mkdir -p "$prefix"
logs=$(dirname "$prefix")/wine_logs
rm -rf "$logs"
mkdir -p "$logs"
stop_server() { "$server" -k > /dev/null 2>&1; "$server" -w; }
trap stop_server EXIT
# -p (no delay given): the server stays when no process is left.
"$server" -p || { echo "FAIL wineserver did not start" | tee -a "$report"; exit 1; }

# Output goes to a file of each step, not a pipe: a process the server
# starts (services, explorer) inherits it and would hold a pipe open until
# the server ends.
run() {
    log=$logs/$(basename "$1").log
    "$wine" "$@" > "$log" 2>&1
    code=$?
    tee -a "$report" < "$log"
    [ $code -eq 0 ] || { echo "FAIL $1 exited with $code"; status=1; }
}
"$wine" wineboot.exe --init > "$logs/wineboot.log" 2>&1 ||  # creates the prefix
    { cat "$logs/wineboot.log"; echo "FAIL wineboot"; exit 1; }
run "$bin/win64_libm_accuracy.exe" "$libm_divisor"
run "$bin/win64_driver.exe" "$(to_windows "$plugins")" "$(to_windows "$cases")" "$@"

# The counting paths' randomized comparisons in the Windows build of the
# core. A path this processor has must run there, not be skipped: wine
# passes the processor's features through.
log=$logs/win64_counting_paths_test.log
"$wine" "$bin/win64_counting_paths_test.exe" > "$log.crlf" 2>&1
code=$?
tr -d '\r' < "$log.crlf" > "$log"
summary=$(grep -E '^\[  (PASSED|FAILED)  \] [0-9]+ test' "$log" | tr '\n' ' ')
skipped=$(sed -n 's/^\[  SKIPPED \] \(Wide[^ ]*\).*/\1/p' "$log" | sort -u | tr '\n' ' ')
echo "counting paths against the portable loops: $summary${skipped:+(skipped: $skipped)}" |
    tee -a "$report"
if [ $code -ne 0 ]; then
    grep -E '^\[  FAILED  \]|Failure|Expected|Which is' "$log" | head -20
    echo "FAIL win64_counting_paths_test.exe exited with $code"; status=1
fi
for feature in avx2 avx512; do
    flags=$feature
    [ $feature = avx512 ] && flags="avx512f avx512bw"
    has=yes
    for flag in $flags; do grep -qw "$flag" /proc/cpuinfo || has=no; done
    if [ $has = yes ] && printf '%s' "$skipped" | grep -q "/$feature "; then
        echo "FAIL the $feature path was skipped on a processor that has it" | tee -a "$report"
        status=1
    fi
done
[ $status -eq 0 ] || echo "FAILED" >> "$report"
exit $status
