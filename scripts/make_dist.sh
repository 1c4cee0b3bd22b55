#!/bin/sh
# Writes the archives a release carries into OUTPUT_DIR:
#   phasekit-VERSION-win64.zip      MATLAB on 64-bit Windows (.mexw64)
#   phasekit-VERSION-glnxa64.tar.gz MATLAB on Linux (.mexa64)
#   phasekit-VERSION.tar.gz         the Octave package (pkg install)
# Each binary archive holds one folder, phasekit-VERSION-FLAVOUR, with the
# plug-ins of every NAME given, the help files, the estimators and the demo
# (every .m file under toolbox/help, toolbox/estimators and toolbox/demo), the
# README and the licence: unpack it anywhere and add the folder to the path.
#   sh scripts/make_dist.sh SOURCE_DIR PLUGIN_DIR VERSION OUTPUT_DIR NAME...
# PLUGIN_DIR holds the built win64/ and glnxa64/ folders (dist/ of the build).
set -eu
root=$1 plugins=$2 version=$3 output=$4
shift 4
[ $# -gt 0 ] || { echo "make_dist.sh: no plug-in names given" >&2; exit 2; }

mkdir -p "$output"
output=$(cd "$output" && pwd)
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT

# The .m files that ship beside the plug-ins, as paths relative to their
# source folder.
m_files() {
    for folder in toolbox/help toolbox/estimators toolbox/demo; do
        [ -d "$root/$folder" ] &&
            (cd "$root/$folder" && find . -name '*.m' | sed "s|^\./|$folder |")
    done | LC_ALL=C sort
}

binary_archive() {
    flavour=$1 suffix=$2 format=$3
    shift 3
    folder=phasekit-$version-$flavour
    mkdir "$stage/$folder"
    missing=""
    for name in "$@"; do
        if [ -f "$plugins/$flavour/$name$suffix" ]; then
            cp "$plugins/$flavour/$name$suffix" "$stage/$folder/"
        else
            missing="$missing $name$suffix"
        fi
    done
    if [ -n "$missing" ]; then
        echo "make_dist.sh: not built in $plugins/$flavour:$missing" >&2
        exit 1
    fi
    { m_files; echo ". README.md"; echo ". COPYING"; } | while read -r source file; do
        if [ -e "$stage/$folder/$file" ]; then
            echo "make_dist.sh: two files named $file" >&2
            exit 1
        fi
        mkdir -p "$(dirname "$stage/$folder/$file")"
        cp "$root/$source/$file" "$stage/$folder/$file"
    done
    case $format in
        zip) archive=$output/$folder.zip
             (cd "$stage" && find "$folder" -type f | LC_ALL=C sort |
                  xargs cmake -E tar cf "$archive" --format=zip) ;;
        tgz) archive=$output/$folder.tar.gz
             (cd "$stage" && find "$folder" -type f | LC_ALL=C sort |
                  xargs cmake -E tar czf "$archive" --format=gnutar) ;;
    esac
    echo "$archive"
}

# PHASEKIT_DIST_WITHOUT_WIN64=1 leaves the Windows archive out (the tests of
# a build without MinGW-w64); a release always has it.
[ "${PHASEKIT_DIST_WITHOUT_WIN64:-}" = 1 ] || binary_archive win64 .mexw64 zip "$@"
binary_archive glnxa64 .mexa64 tgz "$@"
sh "$root/toolbox/package/make_package.sh" "$version" "$output"
