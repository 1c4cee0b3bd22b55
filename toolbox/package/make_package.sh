#!/bin/sh
# Writes OUTDIR/phasekit-VERSION.tar.gz, an Octave package that
# `pkg install` builds with mkoctfile and `pkg load phasekit` loads.
#   sh toolbox/package/make_package.sh VERSION OUTDIR
set -eu

version=$1
outdir=$2
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
package="$stage/phasekit"
mkdir -p "$package/inst" "$package/src/host" "$package/src/mex"

sed -e "s/@VERSION@/$version/" -e "s/@DATE@/$(date -u +%Y-%m-%d)/" \
    "$here/DESCRIPTION.in" > "$package/DESCRIPTION"
cp "$here/INDEX" "$here/post_install.m" "$package/"
cp "$root/COPYING" "$package/COPYING"
cp "$root"/toolbox/help/*.m "$package/inst/"
cp -R "$root"/toolbox/estimators/. "$package/inst/"
cp "$root"/toolbox/demo/phasekit_demo.m "$package/inst/"

# The sources: core (headers and sources of every subsystem), the host
# binding (without the stand-in host), the gateways.
(cd "$root" && find core -name '*.h' -o -name '*.cpp' | sort) | while read -r file; do
    mkdir -p "$package/src/$(dirname "$file")"
    cp "$root/$file" "$package/src/$file"
done
cp "$root"/host/*.h "$root"/host/*.cpp "$package/src/host/"
cp "$root"/mex/*.cpp "$package/src/mex/"
cp "$here/Makefile" "$package/src/Makefile"
mkdir -p "$package/src/cmake"
cp "$root/cmake/exactness.flags" "$package/src/cmake/"

mkdir -p "$outdir"
tarball="$(cd "$outdir" && pwd)/phasekit-$version.tar.gz"
(cd "$stage" && tar -czf "$tarball" --owner=0 --group=0 phasekit)
echo "$tarball"
