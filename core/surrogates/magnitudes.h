// The amplitude step of IAAFT: a spectrum given wanted magnitudes, its
// phases kept.
#pragma once

#include <cstdint>

namespace phasekit {

// For each term k of the `terms` complex values of c (interleaved):
// m = sqrt(re^2 + im^2); if m > 0, (re, im) times wanted[k] / m, else
// (wanted[k], 0), a zero term taking phase 0. Each operation rounded on
// its own, in this order, on every path.
void impose_magnitudes(double* c, const double* wanted, std::int32_t terms);

// The same one term at a time, and with 256-bit vectors where the
// processor has AVX2 (avx2_available tells; for tests and benchmarks).
void impose_magnitudes_portable(double* c, const double* wanted, std::int32_t terms);
void impose_magnitudes_avx2(double* c, const double* wanted, std::int32_t terms);
bool impose_magnitudes_avx2_available();

}  // namespace phasekit
