// The transform's kernels with four lanes (fft_levels.h), compiled for
// AVX2 (no fused multiply-add) and called only where the processor has it.
#include <cstdint>
#include <cstring>

#include "fft/fft_plan.h"

#if defined(__GNUC__) && defined(__x86_64__)

#pragma GCC push_options
#pragma GCC target("avx2")
#define PHASEKIT_FFT_FOUR_LANES 1
#include "fft/fft_levels.h"

namespace phasekit::fft_detail {

void transform_avx2(const FftPlan* plan, const double* in, double* out, bool inverse) {
    transform_with<Vector4>(plan, in, out, inverse);
}

}  // namespace phasekit::fft_detail

#pragma GCC pop_options

namespace phasekit::fft_detail {

bool avx2_available() { return __builtin_cpu_supports("avx2"); }

}  // namespace phasekit::fft_detail

#endif
