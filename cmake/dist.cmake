# make dist: the archives a release carries (scripts/make_dist.sh), written
# into dist/ from the plug-ins this build makes; and, as tests, the same
# archives written into the build tree, unpacked into empty folders and used
# from there (tests/release).
if(WIN32)
  return()
endif()
set(phasekit_dist_plugins "")
foreach(name IN LISTS PHASEKIT_PLUGINS)
  list(APPEND phasekit_dist_plugins ${name}_glnxa64)
endforeach()
set(PHASEKIT_DIST_COMMAND sh ${PROJECT_SOURCE_DIR}/scripts/make_dist.sh ${PROJECT_SOURCE_DIR}
    ${PHASEKIT_DIST_DIR} ${PROJECT_VERSION})
add_custom_target(dist
  COMMAND ${PHASEKIT_DIST_COMMAND} ${PHASEKIT_DIST_DIR} ${PHASEKIT_PLUGINS}
  COMMENT "Writing the release archives into ${PHASEKIT_DIST_DIR}"
  VERBATIM)
add_dependencies(dist ${phasekit_dist_plugins} phasekit_help)
if(TARGET win64)
  add_dependencies(dist win64)
endif()

# Plug-ins built with sanitizers (the sanitized tree) are not what a release
# carries: their archives are not tested there.
if(PHASEKIT_TESTS AND NOT CMAKE_CXX_FLAGS MATCHES "-fsanitize")
  add_subdirectory(tests/release)
endif()
