// The transform's kernels with four lanes (fft_levels.h), compiled for
// AVX2 (no fused multiply-add) and called only where the processor has it.
#include <cstdint>
#include <cstring>

#include "fft/fft_plan.h"

#if defined(__GNUC__) && defined(__x86_64__)

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif
#define PHASEKIT_FFT_FOUR_LANES 1
#include "fft/fft_levels.h"

namespace phasekit::fft_detail {

void transform_avx2(const FftPlan* plan, const double* in, double* out, bool inverse) {
    transform_with<Vector4>(plan, in, out, inverse);
}

void split_forward_avx2(const double* z, const double* roots, std::int64_t h, double* X) {
    split_forward_with<Vector4>(z, roots, h, X);
}

void split_inverse_avx2(const double* X, const double* roots, std::int64_t h, double* z) {
    split_inverse_with<Vector4>(X, roots, h, z);
}

}  // namespace phasekit::fft_detail

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

namespace phasekit::fft_detail {

bool avx2_available() { return __builtin_cpu_supports("avx2"); }

}  // namespace phasekit::fft_detail

#endif
