// The mathematics library's cos, pow, log and exp, called for real.
//
// Results are defined as those of the library functions, and GCC would
// otherwise fold or expand some calls at compile time (pow(x, 2.0) becomes
// x * x, which differs from the library's pow in the last bit for a small
// fraction of arguments). Each wrapper lives in its own translation unit,
// compiled without builtins, so every call reaches the library.
//
// The binding is chosen per target: the C library on Linux
// (core/common/libm.cpp); targets whose C library is not accurate enough
// supply their own definitions of these four.
#pragma once

namespace phasekit {

double libm_cos(double x);
double libm_pow(double base, double exponent);
double libm_log(double x);
double libm_exp(double x);

}  // namespace phasekit
