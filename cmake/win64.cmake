# dist/win64: the MATLAB plug-ins for 64-bit Windows, cross-built with
# MinGW-w64 in a second build tree (build/win64) on every build of this
# one, and their check under wine as a test of this tree.
if(WIN32)
  # The cross tree itself: the programs the wine test runs.
  if(PHASEKIT_WINE_PROGRAMS)
    add_subdirectory(tests/win64)
  endif()
  return()
endif()

option(PHASEKIT_WIN64 "Cross-build the Windows plug-ins (dist/win64) with MinGW-w64" ON)
if(PHASEKIT_WIN64)
  find_program(PHASEKIT_MINGW_CXX NAMES x86_64-w64-mingw32-g++-win32 x86_64-w64-mingw32-g++)
  if(NOT PHASEKIT_MINGW_CXX)
    message(STATUS "MinGW-w64 not found: dist/win64 is not built")
  endif()
endif()
if(NOT PHASEKIT_WIN64 OR NOT PHASEKIT_MINGW_CXX)
  if(PHASEKIT_TESTS)
    add_subdirectory(tests/win64)
  endif()
  return()
endif()
find_program(PHASEKIT_MINGW_OBJDUMP x86_64-w64-mingw32-objdump)
find_program(PHASEKIT_WINE NAMES wine64 PATHS /usr/lib/wine NO_DEFAULT_PATH)
find_program(PHASEKIT_WINE NAMES wine64 wine)

set(PHASEKIT_WIN64_DIR ${CMAKE_BINARY_DIR}/win64)
include(${CMAKE_CURRENT_LIST_DIR}/nested_jobs.cmake)
# A make build lends the cross-build its job slots ($(MAKE) passes the
# jobserver on); another generator's build runs a bounded count of its own.
if(CMAKE_GENERATOR STREQUAL "Unix Makefiles")
  set(build_win64_tree $(MAKE) -C ${PHASEKIT_WIN64_DIR})
else()
  set(build_win64_tree ${CMAKE_COMMAND} --build ${PHASEKIT_WIN64_DIR}
      --parallel ${PHASEKIT_NESTED_JOBS})
endif()
set(tests_here OFF)
if(PHASEKIT_TESTS AND PHASEKIT_WINE AND PHASEKIT_MINGW_OBJDUMP)
  set(tests_here ON)
endif()
# Reconfigured on every build, so gateways added to mex/ are picked up.
add_custom_target(win64 ALL
  COMMAND ${CMAKE_COMMAND} -E env --unset=MAKEFLAGS --unset=MFLAGS --unset=MAKELEVEL
          ${CMAKE_COMMAND} --log-level=WARNING -S ${PROJECT_SOURCE_DIR} -B ${PHASEKIT_WIN64_DIR}
          -G ${CMAKE_GENERATOR}
          -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/toolchain-mingw64.cmake
          -DCMAKE_BUILD_TYPE=Release -DPHASEKIT_TESTS=OFF -DPHASEKIT_BENCHMARKS=OFF
          -DPHASEKIT_OCTAVE=OFF -DPHASEKIT_DIST_DIR=${PHASEKIT_DIST_DIR}
          -DPHASEKIT_WINE_PROGRAMS=${tests_here}
  COMMAND ${build_win64_tree}
  COMMENT "Cross-building dist/win64 (MinGW-w64)"
  VERBATIM)

if(PHASEKIT_TESTS)
  add_subdirectory(tests/win64)
endif()
