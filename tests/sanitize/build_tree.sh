#!/bin/sh
# Configures and builds the sanitized tree.
#   build_tree.sh SOURCE_DIR BINARY_DIR CLANG CLANGXX JOBS GENERATOR
# Every target gets -fsanitize=address,undefined (no recovery: the first
# report fails the run) and coverage hooks for libFuzzer; the runtime is
# the shared one, because the plug-ins are modules that the test programs
# load, and every module must use the runtime of the program.
# The tree is native and C++ only: no Octave plug-ins, no Windows cross
# build, and no test that needs GCC's quadmath (clang has no <quadmath.h>).
set -eu
unset MAKEFLAGS MFLAGS MAKELEVEL  # a make above us must not lend its jobserver
source_dir=$1 binary_dir=$2 cc=$3 cxx=$4 jobs=$5 generator=$6
runtime=$(dirname "$("$cxx" -print-file-name=libclang_rt.asan-x86_64.so)")
sanitize="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer -shared-libsan -g"
cmake -S "$source_dir" -B "$binary_dir" -G "$generator" \
    -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" \
    -DCMAKE_C_FLAGS="$sanitize -fsanitize=fuzzer-no-link" \
    -DCMAKE_CXX_FLAGS="$sanitize -fsanitize=fuzzer-no-link" \
    -DCMAKE_EXE_LINKER_FLAGS="$sanitize -Wl,-rpath,$runtime" \
    -DCMAKE_SHARED_LINKER_FLAGS="$sanitize -Wl,-rpath,$runtime" \
    -DCMAKE_MODULE_LINKER_FLAGS="$sanitize -Wl,-rpath,$runtime" \
    -DPHASEKIT_DIST_DIR="$binary_dir/dist" \
    -DPHASEKIT_OCTAVE=OFF -DPHASEKIT_BENCHMARKS=OFF -DPHASEKIT_WIN64=OFF -DPHASEKIT_QUADMATH= \
    -DPHASEKIT_SANITIZED_TESTS=OFF -DPHASEKIT_VALGRIND_TESTS=OFF -DPHASEKIT_FUZZ=ON
cmake --build "$binary_dir" -j "$jobs"
