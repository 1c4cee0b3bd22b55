# Cross build for 64-bit Windows with MinGW-w64 (x86_64-w64-mingw32).
#   cmake -S . -B build/win64 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw64.cmake
# Baseline x86-64 code (SSE2, no FMA), so the plug-ins run on any 64-bit
# Windows machine; the exactness flags of cmake/exactness.cmake apply as on
# every other build.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(PHASEKIT_MINGW_PREFIX x86_64-w64-mingw32)
# Either thread model works: the C++ runtime is linked statically below.
foreach(tool IN ITEMS gcc g++)
  string(TOUPPER ${tool} upper)
  find_program(PHASEKIT_MINGW_${upper} NAMES ${PHASEKIT_MINGW_PREFIX}-${tool}-win32
               ${PHASEKIT_MINGW_PREFIX}-${tool} ${PHASEKIT_MINGW_PREFIX}-${tool}-posix REQUIRED)
endforeach()
set(CMAKE_C_COMPILER ${PHASEKIT_MINGW_GCC})
set(CMAKE_CXX_COMPILER ${PHASEKIT_MINGW_G++})
find_program(CMAKE_RC_COMPILER ${PHASEKIT_MINGW_PREFIX}-windres)
find_program(PHASEKIT_DLLTOOL ${PHASEKIT_MINGW_PREFIX}-dlltool REQUIRED)

set(CMAKE_FIND_ROOT_PATH /usr/${PHASEKIT_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_C_FLAGS_INIT "-march=x86-64 -mtune=generic")
set(CMAKE_CXX_FLAGS_INIT "-march=x86-64 -mtune=generic")
# Windows guarantees the stack only 16-byte alignment, and GCC does not
# realign it under SEH unwinding, so a 32- or 64-byte vector spilled to the
# stack may sit at any 16-byte boundary: the assembler writes every aligned
# vector move as an unaligned one (binutils 2.38 or later), and the macro
# tells the core so, which lets it dispatch to the 512-bit path. Options,
# not flags of the cache, so that a tree configured before takes them too
# (tests/win64/check_vector_moves.sh checks the plug-ins' code).
add_compile_options(-Wa,-muse-unaligned-vector-move -DPHASEKIT_UNALIGNED_VECTOR_MOVES)
# libgcc, libstdc++ and (posix thread model) libwinpthread linked in, so a
# plug-in imports nothing but the host's DLLs and Windows system DLLs.
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# MinGW's own cos is far off for large arguments: the Windows build uses
# the project's own cos, pow, log and exp (core/common/libm_own.cpp).
set(PHASEKIT_OWN_LIBM ON CACHE BOOL "" FORCE)
