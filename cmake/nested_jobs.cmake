# Builds nested in this one (the Windows cross-build, the sanitized tree)
# must not each run a job per processor beside the work around them. Under
# a make build the cross-build shares the outer make's job slots (its
# jobserver); otherwise, and for the sanitized tree that ctest builds beside
# other tests, a nested build runs PHASEKIT_NESTED_JOBS jobs: half the
# processors, at least one.
include_guard(GLOBAL)
cmake_host_system_information(RESULT phasekit_processors QUERY NUMBER_OF_LOGICAL_CORES)
math(EXPR phasekit_half_the_processors "(${phasekit_processors} + 1) / 2")
set(PHASEKIT_NESTED_JOBS ${phasekit_half_the_processors} CACHE STRING
    "Jobs of a nested build (sanitized tree; Windows cross-build outside make)")
if(NOT PHASEKIT_NESTED_JOBS MATCHES "^[1-9][0-9]*$")
  message(FATAL_ERROR "PHASEKIT_NESTED_JOBS must be a whole number of at least 1, not \"${PHASEKIT_NESTED_JOBS}\"")
endif()
