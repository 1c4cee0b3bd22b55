// The plan of the fast transform, shared inside core/fft by the entry
// points (fft.cpp) and the kernels of each width (fft_levels.h,
// fft_avx2.cpp).
#pragma once

#include <cstdint>

#include "fft/fft.h"

namespace phasekit {

namespace fft_detail {

// One level of the decimation in time: its butterflies join p transforms
// of length m into one of length p m.
struct Level {
    std::int32_t p;
    std::int64_t m;
    // exp(2 pi i r j / (p m)) for r = 1 ... p-1, j = 0 ... m-1 at
    // [(r - 1) m + j], real and imaginary parts apart (null at the leaves,
    // which turn by nothing).
    double* turn_cos;
    double* turn_sin;
    // exp(2 pi i e / p), e = 0 ... p-1, as the root e n/p of the plan's
    // length n: the radices summed in order.
    double unit_cos[kLargestDirectRadix];
    double unit_sin[kLargestDirectRadix];
};

// The transform of a plan without Bluestein's chirp, n >= 2, from `in`
// into `out` (n complex values each; they may be the same array);
// conjugated on the way in and out when `inverse`.
using TransformRoutine = void (*)(const FftPlan* plan, const double* in, double* out,
                                  bool inverse);

// The halves of the real transform of even length 2h: from the packed
// transform z to the terms X_0 ... X_h (forward), or from X to the z
// whose inverse is the series (inverse); roots as RealFftPlan's.
using SplitRoutine = void (*)(const double* in, const double* roots, std::int64_t h, double* out);

void transform_vector128(const FftPlan* plan, const double* in, double* out, bool inverse);
void transform_scalar(const FftPlan* plan, const double* in, double* out, bool inverse);
void split_forward_scalar(const double* z, const double* roots, std::int64_t h, double* X);
void split_forward_vector128(const double* z, const double* roots, std::int64_t h, double* X);
void split_inverse_scalar(const double* X, const double* roots, std::int64_t h, double* z);
void split_inverse_vector128(const double* X, const double* roots, std::int64_t h, double* z);
// Defined where the build targets x86-64 (fft_avx2.cpp).
void transform_avx2(const FftPlan* plan, const double* in, double* out, bool inverse);
void split_forward_avx2(const double* z, const double* roots, std::int64_t h, double* X);
void split_inverse_avx2(const double* X, const double* roots, std::int64_t h, double* z);
bool avx2_available();

}  // namespace fft_detail

struct FftPlan {
    std::int32_t n;
    FftPath path;
    // The levels, outermost first (level_count 0 for n = 1 and Bluestein).
    std::int32_t level_count;
    fft_detail::Level levels[64];
    // The transform's working values, real and imaginary parts apart (n each).
    double* work_re;
    double* work_im;
    fft_detail::TransformRoutine routine;
    // Constants of the radix 3 and 5 butterflies, from the same kernel.
    double sin_third, cos_fifth, sin_fifth, cos_two_fifths, sin_two_fifths;
    // Bluestein's chirp (when convolution is set).
    FftPlan* convolution;  // plan of length m
    std::int32_t m;
    double* chirp;      // exp(-i pi j^2 / n), j = 0 ... n-1
    double* chirp_fft;  // forward transform of the conjugate chirp, laid for the convolution
    double* padded;     // 2m doubles
};

}  // namespace phasekit
