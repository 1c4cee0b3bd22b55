/*
 * Compares two arrays of doubles element by element against a radius and packs the outcomes into
 * 64-bit words. Both entry points go through one shared routine, which gives whole blocks of 64
 * elements to a vector kernel, or to the scalar loop off x86-64, and leaves a shorter tail to the
 * scalar loop. They differ only in whether AVX2 may be chosen.
 */
#include "entropy/far_mask.h"

#include <cmath>
#include <cstdint>

#if defined(__x86_64__) || defined(_M_X64)
#include <immintrin.h>
#define PHASEKIT_X86_64 1
#endif

namespace phasekit {
namespace {

std::uint64_t far_bits_scalar(const double* a, const double* b, int count, double r) {
    std::uint64_t bits = 0;
    for (int j = 0; j < count; ++j) {
        // Widened before the shift because j can reach 63, past the width of int.
        bits |= static_cast<std::uint64_t>(std::fabs(a[j] - b[j]) > r) << j;
    }
    return bits;
}

#if PHASEKIT_X86_64
// SSE2 is part of the x86-64 baseline.
std::uint64_t far_bits_sse2(const double* a, const double* b, double r) {
    // -0.0 has only its sign bit set, so and-not with it yields the absolute value.
    const __m128d sign = _mm_set1_pd(-0.0);
    const __m128d radius = _mm_set1_pd(r);
    std::uint64_t bits = 0;
    for (int j = 0; j < 64; j += 2) {
        const __m128d d = _mm_andnot_pd(sign, _mm_sub_pd(_mm_loadu_pd(a + j),
                                                         _mm_loadu_pd(b + j)));
        // The two lanes give bits 0 and 1, so shifting by j puts element j at bit j.
        const std::uint64_t far = static_cast<unsigned>(_mm_movemask_pd(_mm_cmpgt_pd(d, radius)));
        bits |= far << j;
    }
    return bits;
}

__attribute__((target("avx2"))) void far_mask_avx2(std::uint64_t* mask, const double* a,
                                                   const double* b, std::int64_t words,
                                                   double r) {
    const __m256d sign = _mm256_set1_pd(-0.0);
    const __m256d radius = _mm256_set1_pd(r);
    for (std::int64_t w = 0; w < words; ++w) {
        const double* aw = a + 64 * w;
        const double* bw = b + 64 * w;
        std::uint64_t bits = 0;
        for (int j = 0; j < 64; j += 8) {
            const __m256d d0 = _mm256_andnot_pd(
                sign, _mm256_sub_pd(_mm256_loadu_pd(aw + j), _mm256_loadu_pd(bw + j)));
            const __m256d d1 = _mm256_andnot_pd(
                sign, _mm256_sub_pd(_mm256_loadu_pd(aw + j + 4), _mm256_loadu_pd(bw + j + 4)));
            // The ordered comparison is false for NaN, matching the scalar >.
            const unsigned f0 =
                static_cast<unsigned>(_mm256_movemask_pd(_mm256_cmp_pd(d0, radius, _CMP_GT_OQ)));
            const unsigned f1 =
                static_cast<unsigned>(_mm256_movemask_pd(_mm256_cmp_pd(d1, radius, _CMP_GT_OQ)));
            bits |= static_cast<std::uint64_t>(f0 | (f1 << 4)) << j;
        }
        mask[w] = bits;
    }
}
#endif

}  // namespace

namespace {

void far_mask_words(std::uint64_t* mask, const double* a, const double* b,
                    std::int64_t count, double r, bool allow_avx2) {
    const std::int64_t full = count / 64;
    const int rest = static_cast<int>(count % 64);
#if PHASEKIT_X86_64
    // Tested at run time because only far_mask_avx2 is compiled for AVX2.
    if (allow_avx2 && __builtin_cpu_supports("avx2")) {
        far_mask_avx2(mask, a, b, full, r);
    } else {
        for (std::int64_t w = 0; w < full; ++w) {
            mask[w] = far_bits_sse2(a + 64 * w, b + 64 * w, r);
        }
    }
#else
    (void)allow_avx2;
    for (std::int64_t w = 0; w < full; ++w) {
        mask[w] = far_bits_scalar(a + 64 * w, b + 64 * w, 64, r);
    }
#endif
    // With count = 70, full is 1 and rest is 6: bits 0 to 5 of mask[1] come from elements 64 to
    // 69, and bits 6 to 63 are set. When rest is 0, mask[full] is not written.
    if (rest > 0) {
        mask[full] = far_bits_scalar(a + 64 * full, b + 64 * full, rest, r) |
                     (~std::uint64_t{0} << rest);
    }
}

}  // namespace

void far_mask(std::uint64_t* mask, const double* a, const double* b, std::int64_t count,
              double r) {
    far_mask_words(mask, a, b, count, r, true);
}

void far_mask_baseline(std::uint64_t* mask, const double* a, const double* b,
                       std::int64_t count, double r) {
    far_mask_words(mask, a, b, count, r, false);
}

}  // namespace phasekit
