// Compiled with -fno-builtin (see core/CMakeLists.txt): these must be
// calls into the C library, never constant-folded or expanded.
#include "libm.h"

#include <math.h>

namespace phasekit {

double libm_cos(double x) { return ::cos(x); }
double libm_pow(double base, double exponent) { return ::pow(base, exponent); }
double libm_log(double x) { return ::log(x); }
double libm_exp(double x) { return ::exp(x); }

}  // namespace phasekit
