#!/bin/sh
# Unpacks a release archive into the empty folder DEST and checks what is
# there: one folder named after the archive, holding exactly the plug-in of
# every NAME, the .m files under toolbox/help, toolbox/estimators and
# toolbox/demo, README.md and COPYING, each the same bytes as in the tree.
# For the Linux plug-ins (SUFFIX .mexa64), also: no RPATH or RUNPATH, only
# the host's libmx/libmex and the C library imported (PHASEKIT_READELF), and
# every case of the table called from the unpacked folder (PHASEKIT_RUN_CASES,
# a command that reads the folder from PHASEKIT_PLUGIN_DIR).
#   sh check_archive.sh ROOT ARCHIVE DEST SUFFIX NAME...
set -u
root=$1 archive=$2 dest=$3 suffix=$4
shift 4
status=0
fail() { echo "FAIL $*"; status=1; }

rm -rf "$dest"
mkdir -p "$dest"
(cd "$dest" && cmake -E tar xf "$archive") || { echo "FAIL cannot unpack $archive"; exit 1; }
folder=$(basename "$archive")
folder=${folder%.zip}
folder=${folder%.tar.gz}
top=$(ls -A "$dest")
if [ "$top" != "$folder" ]; then
    echo "FAIL $archive holds \"$top\", not the one folder $folder"
    exit 1
fi
here=$dest/$folder

# "SOURCE_FOLDER FILE" for each .m file that ships, FILE relative to its folder.
m_files=$(for source in toolbox/help toolbox/estimators toolbox/demo; do
              [ -d "$root/$source" ] &&
                  (cd "$root/$source" && find . -name '*.m' | sed "s|^\./|$source |")
          done)
expected=$({ for name in "$@"; do echo "$name$suffix"; done
             echo README.md; echo COPYING
             printf '%s\n' "$m_files" | sed 's/^[^ ]* //'; } | LC_ALL=C sort)
found=$(cd "$here" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
if [ "$found" != "$expected" ]; then
    fail "the files of $folder (>) differ from the release's list (<):"
    printf '%s\n' "$expected" > "$dest.expected"
    printf '%s\n' "$found" | diff "$dest.expected" -
fi
{ printf '%s\n' "$m_files"; echo ". README.md"; echo ". COPYING"; } | while read -r source file; do
    cmp -s "$root/$source/$file" "$here/$file" || echo "FAIL $folder/$file is not $source/$file"
done | grep FAIL && status=1

if [ "$suffix" = .mexa64 ]; then
    for name in "$@"; do
        file=$here/$name$suffix
        dynamic=$("$PHASEKIT_READELF" -d "$file") || { fail "readelf $file"; continue; }
        if printf '%s\n' "$dynamic" | grep -Eq '\((RPATH|RUNPATH)\)'; then
            fail "$name$suffix carries a search path: $(printf '%s\n' "$dynamic" | grep PATH)"
        fi
        for library in $(printf '%s\n' "$dynamic" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
            case $library in
                libmx.so|libmex.so|libc.so.6|libm.so.6|libstdc++.so.6|libgcc_s.so.1) ;;
                *) fail "$name$suffix needs $library" ;;
            esac
        done
    done
    # Every case of the table, its committed bits, from the unpacked folder
    # (the stand-in host's libmx and libmex come loaded with the program, so
    # the plug-ins find them without a path).
    PHASEKIT_PLUGIN_DIR=$here $PHASEKIT_RUN_CASES || fail "the cases on $here"
fi
[ $status -eq 0 ] && echo "$folder: $# plug-ins, help, estimators, demo, README and licence"
exit $status
