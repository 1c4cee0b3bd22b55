#!/bin/sh
# Tries the README's commands on a fresh Debian 12 (bookworm), as a new
# user would: a minimal root made by debootstrap, a clean clone of this
# tree's HEAD (committed work only), and inside chroot the README's own
# command blocks, read from README.md and run as written, as root and then
# as an ordinary user (`tester`) where the README addresses one.
#   sh scripts/try-fresh-debian.sh [CHECK ...]    as root; needs debootstrap
# CHECK is one of
#   python  the Python install and demo blocks of "Python", with a file of
#           one's own (a header, a date column and a Lorenz series): as root
#           with `pip install .`, as a user through the wheel
#   octave  the quick start's `make demo`, then `make` with dist/octave and
#           the Octave package, each with its index and demo
#   test    CI's entry point (.ci/run: install-deps.sh test, then make test)
# (default: python octave). Each check starts from a pristine root under
# PHASEKIT_FRESH_ROOT (default /var/tmp/phasekit-fresh), where the bare
# system is kept as a tarball after the first run; its log is
# PHASEKIT_FRESH_ROOT/CHECK.log. JOBS, if set, is passed on to make. Needs
# the Debian mirror; not run by CI.
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
top=${PHASEKIT_FRESH_ROOT:-/var/tmp/phasekit-fresh}
mirror=${PHASEKIT_FRESH_MIRROR:-http://deb.debian.org/debian}
checks=${*:-python octave}

[ "$(id -u)" -eq 0 ] || { echo "try-fresh-debian: run as root (chroot, mount)" >&2; exit 1; }
command -v debootstrap > /dev/null ||
    { echo "try-fresh-debian: needs debootstrap: apt-get install debootstrap" >&2; exit 1; }
for check in $checks; do
    case $check in python|octave|test) ;; *) echo "try-fresh-debian: no check $check" >&2; exit 2 ;; esac
done

mkdir -p "$top"
base=$top/bookworm-minbase.tar
if [ ! -f "$base" ]; then
    echo "try-fresh-debian: debootstrap bookworm into $top/base"
    rm -rf "$top/base"
    debootstrap --variant=minbase bookworm "$top/base" "$mirror" > "$top/debootstrap.log" 2>&1 ||
        { tail -n 20 "$top/debootstrap.log" >&2; exit 1; }
    # As the installer leaves it: updates and security beside the release.
    cat > "$top/base/etc/apt/sources.list" <<EOF
deb $mirror bookworm main
deb $mirror bookworm-updates main
deb http://deb.debian.org/debian-security bookworm-security main
EOF
    tar -C "$top/base" -cf "$base.part" . && mv "$base.part" "$base"
    rm -rf "$top/base"
fi

root=$top/root
mounted() { grep -q " $root/" /proc/mounts; }
unmount() {
    for point in dev/pts dev/shm dev proc sys; do
        mountpoint -q "$root/$point" 2> /dev/null && umount -l "$root/$point"
    done
    return 0
}
fresh_root() {
    unmount
    if mounted; then echo "try-fresh-debian: $root still has mounts; not removing it" >&2; exit 1; fi
    rm -rf "$root"
    mkdir -p "$root"
    tar -C "$root" -xf "$base"
    cp /etc/resolv.conf "$root/etc/resolv.conf"
    mount -t proc proc "$root/proc"
    mount -t sysfs sys "$root/sys"
    mount --bind /dev "$root/dev"
    mount --bind /dev/pts "$root/dev/pts"
    mount -t tmpfs shm "$root/dev/shm"
    chroot "$root" useradd --create-home --shell /bin/sh tester
    # A clean clone of HEAD for each user, as each would fetch it.
    rm -rf "$top/clone"
    git clone --quiet --no-hardlinks "$here" "$top/clone"
    git -C "$top/clone" checkout --quiet "$(git -C "$here" rev-parse HEAD)"
    rm -rf "$top/clone/.git"
    cp -R "$top/clone" "$root/root/phasekit"
    cp -R "$top/clone" "$root/home/tester/phasekit"
    chroot "$root" chown -R tester:tester /home/tester/phasekit
}
trap unmount EXIT INT TERM

# The indented block of README.md whose first line matches PATTERN, as a
# user would copy it (without its indentation).
readme_block() {
    awk -v pattern="$1" '
        !inside && /^    / && index($0, pattern) { inside = 1 }
        inside && !/^    / { exit }
        inside { print substr($0, 5) }' "$here/README.md"
}
# Runs the commands on stdin in the root, one after another, stopping at
# the first that fails: as root in /root/phasekit, or as tester in
# /home/tester/phasekit with a login's environment.
commands() { cat > "$root/tmp/commands.sh"; chmod 644 "$root/tmp/commands.sh"; }
as_root() { commands; chroot "$root" env -i HOME=/root PATH=/usr/sbin:/usr/bin:/sbin:/bin \
                TERM=dumb ${JOBS:+JOBS=$JOBS} sh -c 'cd /root/phasekit && sh -ex /tmp/commands.sh'; }
as_user() { commands; chroot "$root" env -i HOME=/home/tester PATH=/usr/bin:/bin TERM=dumb \
                setpriv --reuid=tester --regid=tester --init-groups \
                sh -c 'cd /home/tester/phasekit && sh -ex /tmp/commands.sh'; }
# A small file of one's own: a header, a date column, the Lorenz x.
own_file() {
    printf 'Date,Close\n'
    awk 'BEGIN { x = 1; y = 1; z = 1; h = 0.01
        for (i = 0; i < 30000; i++) {
            dx = 10 * (y - x); dy = x * (28 - z) - y; dz = x * y - 8 / 3 * z
            x += h * dx; y += h * dy; z += h * dz
            if (i >= 5000 && i % 5 == 0) {
                t = (i - 5000) / 5
                printf "2020-01-01T%02d:%02d:%02d,%.6f\n", t / 3600, t / 60 % 60, t % 60, x } } }'
}

# Each step must succeed (set -e does not hold inside `if run_check`).
run_check() {
    case $1 in
    python)
        install=$(readme_block "sh scripts/install-deps.sh python")
        own=$(readme_block "phasekit-demo mydata.csv")
        wheel=$(readme_block "/usr/bin/python3 -m build --wheel")
        [ "$(printf '%s\n' "$install" | wc -l)" -eq 4 ] && [ -n "$own" ] && [ -n "$wheel" ] ||
            { echo "README: the Python blocks are not found as expected"; return 1; }
        own_file > "$root/root/phasekit/mydata.csv"
        own_file > "$root/home/tester/phasekit/mydata.csv"
        chroot "$root" chown tester:tester /home/tester/phasekit/mydata.csv
        echo "== as a user, before anything is installed: the apt-get line"
        ! printf '%s\n' "$install" | head -n 1 | as_user || return 1
        echo "== as root"
        printf '%s\n%s\n' "$install" "$own" | as_root || return 1
        ls "$root"/root/phasekit/demo-output/*-results.csv || return 1
        echo "== as a user (the first line as root), through the wheel"
        printf '%s\n' "$install" | head -n 1 | as_root || return 1
        printf '%s\n%s\n%s\n%s\n' "$(printf '%s\n' "$install" | sed -n 2p)" "$wheel" \
            "$(printf '%s\n' "$install" | sed -n 4p)" "$own" | as_user || return 1
        ls "$root"/home/tester/phasekit/demo-output/*-results.csv || return 1
        ;;
    octave)
        quick=$(readme_block "sh scripts/install-deps.sh demo" | head -n 2)
        [ "$(printf '%s\n' "$quick" | wc -l)" -eq 2 ] || { echo "README: no quick start found"; return 1; }
        echo "== as a user, before anything is installed: the apt-get line"
        ! printf '%s\n' "$quick" | head -n 1 | as_user || return 1
        echo "== as root: the quick start's install and make demo"
        printf '%s\n' "$quick" | as_root || return 1
        ls "$root"/root/phasekit/demo-output/*-results.csv || return 1
        echo "== as a user: make demo (the first line as root)"
        printf '%s\n' "$quick" | head -n 1 | as_root || return 1
        printf '%s\n' "$quick" | sed 1d | as_user || return 1
        echo "== as a user: the dist/octave folder and the Octave package"
        printf '%s\n' "make" \
            "octave-cli -q --eval \"addpath('dist/octave'); help phasekit; which phasekit_demo\"" \
            "make octave-package" \
            "octave-cli -q --eval \"pkg install dist/phasekit-*.tar.gz\"" \
            "cd /tmp && octave-cli -q --eval \"pkg load phasekit; help phasekit; phasekit_demo('lorenz')\"" |
            as_user || return 1
        ;;
    test)
        echo "== .ci/run as root"
        echo "sh .ci/run" | as_root || return 1
        ;;
    esac
}

status=0
for check in $checks; do
    log=$top/$check.log
    echo "try-fresh-debian: $check (log: $log)"
    fresh_root > "$log" 2>&1
    if run_check "$check" >> "$log" 2>&1; then
        echo "try-fresh-debian: $check passed"
    else
        echo "try-fresh-debian: $check FAILED; the end of $log:"
        tail -n 25 "$log"
        status=1
    fi
    unmount
done
exit $status
