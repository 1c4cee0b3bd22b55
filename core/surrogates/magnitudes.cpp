/*
 * Rescales each complex term of an interleaved spectrum to a wanted magnitude while keeping its
 * direction. The dispatcher asks the processor on each call and takes either the scalar loop or
 * the four-term vector loop, whose leftover terms go back through the scalar step. Both follow the
 * same sequence of rounded operations, so a change to one has to be mirrored in the other.
 */
#include "surrogates/magnitudes.h"

#include <cmath>

#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#define PHASEKIT_MAGNITUDES_AVX2 1
#endif

namespace phasekit {

namespace {

inline void impose_one(double* c, double wanted) {
    const double re = c[0], im = c[1];
    const double magnitude = std::sqrt(re * re + im * im);
    // For example (3, 4) with 10 wanted has magnitude 5 and factor 2, giving (6, 8). A term so
    // small that its squares underflow to 0 also takes the branch for zero terms.
    if (magnitude > 0.0) {
        const double factor = wanted / magnitude;
        c[0] = re * factor;
        c[1] = im * factor;
    } else {
        c[0] = wanted;
        c[1] = 0.0;
    }
}

}  // namespace

void impose_magnitudes_portable(double* c, const double* wanted, std::int32_t terms) {
    for (std::int32_t k = 0; k < terms; ++k) impose_one(c + 2 * k, wanted[k]);
}

#ifdef PHASEKIT_MAGNITUDES_AVX2

bool impose_magnitudes_avx2_available() { return __builtin_cpu_supports("avx2"); }

// Four terms a step: the real parts (0, 2, 1, 3) in one vector, the
// imaginary in another, the wanted magnitudes permuted alike.
__attribute__((target("avx2"))) void impose_magnitudes_avx2(double* c, const double* wanted,
                                                            std::int32_t terms) {
    const __m256d zero = _mm256_setzero_pd();
    std::int32_t k = 0;
    for (; k + 4 <= terms; k += 4) {
        const __m256d a = _mm256_loadu_pd(c + 2 * k), b = _mm256_loadu_pd(c + 2 * k + 4);
        const __m256d re = _mm256_unpacklo_pd(a, b), im = _mm256_unpackhi_pd(a, b);
        // The unpacks work within 128-bit lanes and leave terms in the order 0, 2, 1, 3; 0xd8 puts
        // the wanted values in that order too.
        const __m256d want = _mm256_permute4x64_pd(_mm256_loadu_pd(wanted + k), 0xd8);
        const __m256d magnitude =
            _mm256_sqrt_pd(_mm256_add_pd(_mm256_mul_pd(re, re), _mm256_mul_pd(im, im)));
        const __m256d factor = _mm256_div_pd(want, magnitude);
        // Where the magnitude is 0 the factor is infinite or NaN; this mask keeps it out of both
        // results.
        const __m256d positive = _mm256_cmp_pd(magnitude, zero, _CMP_GT_OQ);
        const __m256d new_re = _mm256_blendv_pd(want, _mm256_mul_pd(re, factor), positive);
        const __m256d new_im = _mm256_and_pd(_mm256_mul_pd(im, factor), positive);
        // The same lane-wise unpacking undoes the order: the low halves give terms 0 and 1, the
        // high halves 2 and 3.
        _mm256_storeu_pd(c + 2 * k, _mm256_unpacklo_pd(new_re, new_im));
        _mm256_storeu_pd(c + 2 * k + 4, _mm256_unpackhi_pd(new_re, new_im));
    }
    for (; k < terms; ++k) impose_one(c + 2 * k, wanted[k]);
}

#else

bool impose_magnitudes_avx2_available() { return false; }
void impose_magnitudes_avx2(double* c, const double* wanted, std::int32_t terms) {
    impose_magnitudes_portable(c, wanted, terms);
}

#endif

void impose_magnitudes(double* c, const double* wanted, std::int32_t terms) {
    if (impose_magnitudes_avx2_available()) {
        impose_magnitudes_avx2(c, wanted, terms);
    } else {
        impose_magnitudes_portable(c, wanted, terms);
    }
}

}  // namespace phasekit
