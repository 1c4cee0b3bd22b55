#!/bin/sh
# The Windows pair_count_grid under wine beside the Linux one, in one run:
# Lorenz x, tau 10, m 1..10, w 50, N = 50000, 10 and 20 radii (best of
# REPEATS calls each, the two plug-ins taking turns), with the ratio of
# their times and whether their results are the same bits. OTHER_DIR: a
# folder of other Windows plug-ins (an earlier build) timed beside them.
# usage: win64_grid_speed.sh WINE TIMER WIN_TIMER LINUX_DIR WIN_DIR [OTHER_DIR [REPEATS]]
set -u
wine=$1 timer=$2 win_timer=$3 linux_dir=$4 win_dir=$5 other_dir=${6:-} repeats=${7:-3}
prefix=$(mktemp -d)
server=$(dirname "$wine")/wineserver
[ -x "$server" ] || server=$(command -v wineserver)
WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" LC_ALL=C.UTF-8
export WINEPREFIX WINEDEBUG WINEDLLOVERRIDES LC_ALL
unset DISPLAY WAYLAND_DISPLAY
finish() { "$server" -k > /dev/null 2>&1; rm -rf "$prefix"; }
trap finish EXIT
"$server" -p
"$wine" wineboot.exe --init > /dev/null 2>&1
to_windows() { printf 'Z:%s' "$1" | tr '/' '\\'; }

# One call: seconds and hash of the result's bits.
linux() { "$timer" "$linux_dir/pair_count_grid.mexa64" 50000 "$1" "$repeats"; }
windows() { "$wine" "$win_timer" "$(to_windows "$2/pair_count_grid.mexw64")" 50000 "$1" "$repeats" |
    tr -d '\r'; }

status=0
echo "pair_count_grid, N = 50000, tau 10, m 1..10, w 50 (best of $repeats); $(uptime)"
for count in 10 20; do
    set -- $(linux $count); linux_s=$1 linux_hash=$2
    set -- $(windows $count "$win_dir"); win_s=$1 win_hash=$2
    line="$count radii: Linux $linux_s s, Windows $win_s s (Windows/Linux $(echo "$win_s $linux_s" |
        awk '{printf "%.2f", $1 / $2}'))"
    same=yes
    [ "$win_hash" = "$linux_hash" ] || { same=NO; status=1; }
    if [ -n "$other_dir" ]; then
        set -- $(windows $count "$other_dir"); other_s=$1 other_hash=$2
        [ "$other_hash" = "$linux_hash" ] || { same=NO; status=1; }
        line="$line, other Windows $other_s s (other/this $(echo "$other_s $win_s" |
            awk '{printf "%.2f", $1 / $2}'))"
    fi
    echo "$line; same bits: $same"
done
echo "after: $(uptime)"
exit $status
