// The discrete Fourier transform of any length, with a fixed order of
// operations and roots of unity from the core's own kernel
// (random/deviates.h: root_of_unity), so its bits are the same on every
// host and build.
//
//   forward:  X[k] = sum_j x[j] exp(-2 pi i j k / n)
//   inverse:  x[j] = sum_k X[k] exp(+2 pi i j k / n)   (not divided by n)
//
// Complex arrays are interleaved: element j is (a[2j], a[2j+1]).
// The fast transform is a mixed-radix decimation in time over the factors
// of n (radix 4 first, then 2, 3, 5 and the other primes up to
// kLargestDirectRadix in increasing order), the butterflies of radices 2,
// 3, 4 and 5 written out and the others summed in order; each output's
// operations and their order are those of fft_order_definition (one
// butterfly at a time, depth first), whose bits the transform gives on
// every path below (fft_levels.h: the leaves in the order of the series,
// the levels above depth first over real and imaginary parts apart, a
// vector holding consecutive butterflies of one level). A length with a
// larger prime factor goes through Bluestein's chirp (1970) over a
// convolution of length 2^a 3^b 5^c >= 2n - 1. The inverse is
// conj(forward(conj(X))).
#pragma once

#include <cstdint>

namespace phasekit {

inline constexpr std::int32_t kLargestDirectRadix = 31;

struct FftPlan;

// The widths the transform's butterflies run at, all with the same bits:
// one at a time, two (128-bit vectors, every x86-64 processor) or four
// (AVX2, where the processor has it).
enum class FftPath : std::int32_t { scalar = 0, vector128 = 1, avx2 = 2 };
bool fft_path_available(FftPath path);
FftPath fft_widest_path();

// A plan for length n >= 1 on the widest path (working memory: about 32 n
// bytes, or about 100 n with Bluestein's chirp); release with
// fft_plan_destroy. fft_plan_create_on takes the path (for tests and
// benchmarks; it must be available).
FftPlan* fft_plan_create(std::int32_t n);
FftPlan* fft_plan_create_on(std::int32_t n, FftPath path);
void fft_plan_destroy(FftPlan* plan);
std::int32_t fft_plan_length(const FftPlan* plan);

// In place on the n complex values of `a` (2n doubles).
void fft_forward(const FftPlan* plan, double* a);
void fft_inverse(const FftPlan* plan, double* a);

// The transform of a real series of length n >= 1: its terms
// k = 0 ... n/2 (integer division), X[n-k] being conj(X[k]). For even n the
// series is packed into a complex one of length n/2 (z_j = x_2j + i x_2j+1),
// transformed, and the even and odd halves split from Z_k and conj(Z_{h-k})
// (Cooley, Lewis & Welch 1970); for odd n the complex transform of length
// n is taken whole.
struct RealFftPlan;
RealFftPlan* real_fft_plan_create(std::int32_t n);
RealFftPlan* real_fft_plan_create_on(std::int32_t n, FftPath path);
void real_fft_plan_destroy(RealFftPlan* plan);
// x: n doubles; X: n/2 + 1 complex values (n + 2 doubles); the imaginary
// parts of X[0] and, for even n, X[n/2] are 0.
void real_fft_forward(const RealFftPlan* plan, const double* x, double* X);
// The inverse, not divided by n, of the Hermitian spectrum X (n/2 + 1
// complex values; only their real parts are read at 0 and n/2) into the
// real series x (n doubles); X is overwritten.
void real_fft_inverse(const RealFftPlan* plan, double* X, double* x);

// The definition: every output the sum over j = 0 ... n-1 in order of
// x[j] times the root exp(-+2 pi i (j k mod n) / n), from `in` into `out`
// (distinct arrays); sign -1 forward, +1 inverse.
void dft_definition(double* out, const double* in, std::int32_t n, int sign);

// The definition of the fast transform's bits: in place on the n complex
// values of `a`, sign -1 forward, +1 inverse, one butterfly at a time in
// the order of the depth-first recursion, its roots from its own table.
void fft_order_definition(double* a, std::int32_t n, int sign);
// The same with its plan kept (for benchmarks against the fast transform).
struct FftOrderPlan;
FftOrderPlan* fft_order_plan_create(std::int32_t n);
void fft_order_plan_destroy(FftOrderPlan* plan);
void fft_order_transform(const FftOrderPlan* plan, double* a, int sign);

// The real transform's definition of bits: real_fft_forward and
// real_fft_inverse (the same arguments, n >= 1) over fft_order_definition,
// one term at a time.
void real_fft_forward_order_definition(const double* x, double* X, std::int32_t n);
void real_fft_inverse_order_definition(double* X, double* x, std::int32_t n);

}  // namespace phasekit
