# Results are fixed down to the order of floating-point operations, so the
# build must not contract, reassociate or otherwise rewrite arithmetic.
# Applied to every target of every build, native and cross.
set(PHASEKIT_EXACT_FLAGS
    -ffp-contract=off
    -fno-fast-math
    -fno-associative-math
    -fno-reciprocal-math
    -fno-unsafe-math-optimizations
    -fsigned-zeros
    -ftrapping-math)
add_compile_options(${PHASEKIT_EXACT_FLAGS})
foreach(flag IN ITEMS -ffast-math -Ofast -march=native -mfma)
  if(CMAKE_CXX_FLAGS MATCHES "${flag}" OR CMAKE_C_FLAGS MATCHES "${flag}")
    message(FATAL_ERROR "${flag} would change results; it is not allowed")
  endif()
endforeach()
add_compile_options(-Wall -Wextra)
