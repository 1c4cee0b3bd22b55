# Results are fixed down to the order of floating-point operations, so the
# build must not contract, reassociate or otherwise rewrite arithmetic.
# The flags (cmake/exactness.flags, shared with the other builds) apply to
# every target of every build, native and cross.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${CMAKE_CURRENT_LIST_DIR}/exactness.flags)
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/exactness.flags PHASEKIT_EXACT_FLAGS REGEX "^-")
add_compile_options(${PHASEKIT_EXACT_FLAGS})
foreach(flag IN ITEMS -ffast-math -Ofast -march=native -mfma)
  if(CMAKE_CXX_FLAGS MATCHES "${flag}" OR CMAKE_C_FLAGS MATCHES "${flag}")
    message(FATAL_ERROR "${flag} would change results; it is not allowed")
  endif()
endforeach()
add_compile_options(-Wall -Wextra)
