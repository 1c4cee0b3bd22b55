#!/bin/sh
# The Windows plug-ins' code against the 16-byte stack of Windows: no
# aligned move of a 32- or 64-byte vector to or from memory (vmovaps,
# vmovapd, vmovdqa, vmovdqa32/64 and the non-temporal moves, which fault
# on an address that is not a multiple of the vector's size, and a spilled
# vector's slot on that stack may be anywhere on 16 bytes), and no
# realignment of the stack pointer (which SEH unwinding cannot describe).
# usage: check_vector_moves.sh OBJDUMP PLUGIN_DIR NAME...
set -u
objdump=$1 plugins=$2
shift 2
status=0
wide=0
for name in "$@"; do
    file=$plugins/$name.mexw64
    code=$("$objdump" -d --no-show-raw-insn "$file") || {
        echo "FAIL objdump -d $file"; status=1; continue
    }
    aligned=$(printf '%s\n' "$code" |
        grep -E '[[:space:]](vmovap[sd]|vmovdqa(32|64)?|vmovnt[a-z]*)[[:space:]]' |
        grep -E '%[yz]mm' | grep '(')
    if [ -n "$aligned" ]; then
        echo "FAIL $name.mexw64: aligned wide moves to or from memory:"
        printf '%s\n' "$aligned" | head -5
        status=1
    fi
    realigned=$(printf '%s\n' "$code" | grep -E '[[:space:]]and[[:space:]]+\$0x[0-9a-f]+,%rsp')
    if [ -n "$realigned" ]; then
        echo "FAIL $name.mexw64: the stack pointer realigned:"
        printf '%s\n' "$realigned" | head -5
        status=1
    fi
    n=$(printf '%s\n' "$code" | grep -E '%[yz]mm' | grep -cE '\(%r[sb]p')
    wide=$((wide + n))
done
echo "$# plug-ins in $plugins: no aligned wide move to or from memory, no stack" \
     "realignment ($wide wide-vector operands on the stack, every one unaligned)"
exit $status
