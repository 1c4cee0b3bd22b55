/*
 * Computes complex and real discrete Fourier transforms from plans made once per length. Creating
 * a plan factors the length and tabulates its roots; a length with too large a prime instead gets
 * a chirp and a second, directly factoring plan to convolve with. Every complex transform goes
 * through apply, which picks between the two, and the real transforms wrap it with a split or a
 * mirrored spectrum. Bluestein and real plans write to scratch they own even through a const
 * pointer, so one such plan must not run two transforms at once.
 */
#include "fft/fft.h"

#include <cstring>

#include "common/workspace.h"
#include "fft/fft_levels.h"
#include "fft/fft_plan.h"
#include "random/deviates.h"

namespace phasekit {

namespace {

using fft_detail::Level;

// Trial division up to the square root; a prime n, or 1, comes back as itself. The 64-bit product
// matters near the top of the range, where 46341 * 46341 no longer fits 32 bits.
std::int32_t smallest_prime_factor(std::int32_t n) {
    for (std::int32_t p = 2; static_cast<std::int64_t>(p) * p <= n; ++p) {
        if (n % p == 0) return p;
    }
    return n;
}

// Since p is the smallest factor left, one above the limit rules out all the rest. 62 = 2 * 31
// passes, 74 = 2 * 37 does not, and 1 passes with no factors.
bool factors_directly(std::int32_t n) {
    while (n > 1) {
        const std::int32_t p = smallest_prime_factor(n);
        if (p > kLargestDirectRadix) return false;
        n /= p;
    }
    return true;
}

// The smallest 2^a 3^b 5^c at least `least`.
std::int32_t smooth_length(std::int64_t least) {
    // The starting power of two is below 2 * least, so products of 3 and 5 from 2 * least on
    // cannot improve it and the loops stop there. For least = 73 it starts at 128 and ends at 75 =
    // 3 * 5 * 5.
    std::int64_t best = 1;
    while (best < least) best *= 2;
    for (std::int64_t five = 1; five < 2 * least; five *= 5) {
        for (std::int64_t three = five; three < 2 * least; three *= 3) {
            std::int64_t length = three;
            while (length < least) length *= 2;
            if (length < best) best = length;
        }
    }
    return static_cast<std::int32_t>(best);
}

struct Complex {
    double re, im;
};
inline Complex load(const double* a, std::int64_t j) { return {a[2 * j], a[2 * j + 1]}; }
inline void store(double* a, std::int64_t j, Complex v) {
    a[2 * j] = v.re;
    a[2 * j + 1] = v.im;
}
inline Complex times(Complex a, Complex b) {
    return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re};
}

double* doubles(std::int64_t count) {
    return static_cast<double*>(work_malloc(sizeof(double) * static_cast<std::size_t>(count > 0 ? count : 1)));
}

// The routines of each path (a path this build lacks runs the 128-bit one).
struct PathRoutines {
    fft_detail::TransformRoutine transform;
    fft_detail::SplitRoutine split_forward, split_inverse;
};

// Selects by path alone, without asking the processor: a caller must have checked
// fft_path_available before passing avx2.
PathRoutines routines_of(FftPath path) {
    switch (path) {
        case FftPath::scalar:
            return {fft_detail::transform_scalar, fft_detail::split_forward_scalar,
                    fft_detail::split_inverse_scalar};
#if defined(__GNUC__) && defined(__x86_64__)
        case FftPath::avx2:
            return {fft_detail::transform_avx2, fft_detail::split_forward_avx2,
                    fft_detail::split_inverse_avx2};
#endif
        default:
            return {fft_detail::transform_vector128, fft_detail::split_forward_vector128,
                    fft_detail::split_inverse_vector128};
    }
}

// The levels of a length n that factors directly: radix 4 while it
// divides, then the prime factors in increasing order; each level's roots
// exp(2 pi i r j stride / n) from the kernel, stride = n / (p m).
void fill_plan(FftPlan* plan, std::int32_t n, FftPath path) {
    plan->n = n;
    plan->level_count = 0;
    std::int32_t rest = n;
    // More than enough: with the fours taken out first, a 32-bit length has at most 19 factors
    // (3^19 = 1162261467).
    std::int32_t factors[64];
    // 60 gives 4, 3, 5 and 24 gives 4, 2, 3. Needs n >= 1, since 0 stays divisible by 4 for ever.
    while (rest % 4 == 0) {
        factors[plan->level_count++] = 4;
        rest /= 4;
    }
    while (rest > 1) {
        const std::int32_t p = smallest_prime_factor(rest);
        factors[plan->level_count++] = p;
        rest /= p;
    }
    plan->work_re = doubles(n);
    plan->work_im = doubles(n);
    plan->routine = routines_of(path).transform;
    std::int64_t length = n;
    for (std::int32_t f = 0; f < plan->level_count; ++f) {
        Level& level = plan->levels[f];
        const std::int32_t p = factors[f];
        // `length` is what the levels before have left to transform. For n = 60 the levels get (p,
        // m, stride) = (4, 15, 1), (3, 5, 4) and (5, 1, 12).
        const std::int64_t m = length / p, stride = n / length;
        level.p = p;
        level.m = m;
        level.turn_cos = level.turn_sin = nullptr;
        // The last level has m = 1, where j is 0 and each of these roots would be 1, so its tables
        // stay null and must not be read.
        if (f + 1 < plan->level_count) {
            level.turn_cos = doubles((p - 1) * m);
            level.turn_sin = doubles((p - 1) * m);
            for (std::int32_t r = 1; r < p; ++r) {
                for (std::int64_t j = 0; j < m; ++j) {
                    // Row r - 1 holds the roots of input r; r = 0 is left out because its roots
                    // are 1. The index stays below n, as r < p, j < m and p * m * stride = n.
                    const CosSin w = root_of_unity(r * j * stride, n);
                    level.turn_cos[(r - 1) * m + j] = w.cos;
                    level.turn_sin[(r - 1) * m + j] = w.sin;
                }
            }
        }
        for (std::int32_t e = 0; e < p; ++e) {
            const CosSin w = root_of_unity(e * static_cast<std::int64_t>(n / p), n);
            level.unit_cos[e] = w.cos;
            level.unit_sin[e] = w.sin;
        }
        length = m;
    }
    plan->sin_third = root_of_unity(1, 3).sin;
    plan->cos_fifth = root_of_unity(1, 5).cos;
    plan->sin_fifth = root_of_unity(1, 5).sin;
    plan->cos_two_fifths = root_of_unity(2, 5).cos;
    plan->sin_two_fifths = root_of_unity(2, 5).sin;
    // The null convolution is what marks a directly factoring plan for apply; the other pointers
    // are cleared because fft_plan_destroy frees them for either kind.
    plan->convolution = nullptr;
    plan->chirp = plan->chirp_fft = plan->padded = nullptr;
    plan->m = 0;
}

void conjugate(double* a, std::int64_t n) {
    for (std::int64_t j = 0; j < n; ++j) a[2 * j + 1] = -a[2 * j + 1];
}

// Uses jk = (j^2 + k^2 - (k - j)^2) / 2: with chirp[j] = exp(-pi i j^2 / n), the transform becomes
// a product with the chirp, a convolution with its conjugate and a second product with the chirp.
// The convolution is done as a product of spectra of length m, chirp_fft being ready in the plan.
void bluestein_forward(const FftPlan* plan, double* a) {
    const std::int64_t n = plan->n, m = plan->m;
    double* padded = plan->padded;
    for (std::int64_t j = 0; j < n; ++j) store(padded, j, times(load(a, j), load(plan->chirp, j)));
    // The scratch still holds the previous call's values, and anything left in the tail would
    // enter the convolution.
    std::memset(padded + 2 * n, 0, sizeof(double) * 2 * static_cast<std::size_t>(m - n));
    fft_forward(plan->convolution, padded);
    for (std::int64_t j = 0; j < m; ++j) store(padded, j, times(load(padded, j), load(plan->chirp_fft, j)));
    fft_inverse(plan->convolution, padded);
    // fft_inverse does not divide by its length, so the convolution comes out m times too large.
    const double length = static_cast<double>(m);
    for (std::int64_t k = 0; k < n; ++k) {
        const Complex c = load(padded, k);
        store(a, k, times(Complex{c.re / length, c.im / length}, load(plan->chirp, k)));
    }
}

// The transform of `in` into `out` (the same or distinct arrays of n
// complex values), conjugated on the way in and out when `inverse`.
void apply(const FftPlan* plan, const double* in, double* out, bool inverse) {
    if (plan->convolution == nullptr) {
        // A plan of length 1 has no levels to run; its transform is the value itself.
        if (plan->n > 1) {
            plan->routine(plan, in, out, inverse);
        } else if (out != in) {
            std::memcpy(out, in, sizeof(double) * 2);
        }
        return;
    }
    // The chirp works in place, so the input is copied first and stays intact when the arrays are
    // distinct.
    if (out != in) std::memcpy(out, in, sizeof(double) * 2 * static_cast<std::size_t>(plan->n));
    if (inverse) conjugate(out, plan->n);
    bluestein_forward(plan, out);
    if (inverse) conjugate(out, plan->n);
}

}  // namespace

bool fft_path_available(FftPath path) {
    if (path != FftPath::avx2) return true;
#if defined(__GNUC__) && defined(__x86_64__)
    return fft_detail::avx2_available();
#else
    return false;
#endif
}

FftPath fft_widest_path() {
    return fft_path_available(FftPath::avx2) ? FftPath::avx2 : FftPath::vector128;
}

FftPlan* fft_plan_create_on(std::int32_t n, FftPath path) {
    FftPlan* plan = static_cast<FftPlan*>(work_malloc(sizeof(FftPlan)));
    plan->path = path;
    if (factors_directly(n)) {
        fill_plan(plan, n, path);
        return plan;
    }
    plan->n = n;
    // No levels and null buffers let fft_plan_destroy treat this plan like a direct one; apply
    // does not reach the null routine because `convolution` is set.
    plan->level_count = 0;
    plan->work_re = plan->work_im = nullptr;
    plan->routine = nullptr;
    const std::int32_t m = smooth_length(2 * static_cast<std::int64_t>(n) - 1);
    plan->m = m;
    // Recurses once at most: m has only the factors 2, 3 and 5, so the inner plan factors
    // directly.
    plan->convolution = fft_plan_create_on(m, path);
    plan->chirp = doubles(2 * static_cast<std::int64_t>(n));
    // Zeroed because the loop below leaves a gap between the two halves: n = 37 and m = 75 fill 0
    // ... 36 and 39 ... 74, not 37 and 38. m >= 2n - 1 keeps the halves from overlapping.
    plan->chirp_fft = static_cast<double*>(work_calloc(2 * static_cast<std::size_t>(m), sizeof(double)));
    plan->padded = doubles(2 * static_cast<std::int64_t>(m));
    const std::int64_t twice = 2 * static_cast<std::int64_t>(n);
    for (std::int64_t j = 0; j < n; ++j) {
        // The root repeats after 2n steps, so j^2 is reduced exactly in integers before any angle
        // is formed: for n = 37, j = 10 the index is 100 mod 74 = 26.
        const CosSin w = root_of_unity((j * j) % twice, twice);
        plan->chirp[2 * j] = w.cos;
        plan->chirp[2 * j + 1] = -w.sin;
    }
    // b[j] = b[m - j] = conj(chirp[j]).
    for (std::int64_t j = 0; j < n; ++j) {
        const Complex c{plan->chirp[2 * j], -plan->chirp[2 * j + 1]};
        store(plan->chirp_fft, j, c);
        if (j > 0) store(plan->chirp_fft, m - j, c);
    }
    fft_forward(plan->convolution, plan->chirp_fft);
    return plan;
}

FftPlan* fft_plan_create(std::int32_t n) { return fft_plan_create_on(n, fft_widest_path()); }

void fft_plan_destroy(FftPlan* plan) {
    if (plan == nullptr) return;
    for (std::int32_t f = 0; f < plan->level_count; ++f) {
        work_free(plan->levels[f].turn_cos);
        work_free(plan->levels[f].turn_sin);
    }
    work_free(plan->work_re);
    work_free(plan->work_im);
    // Also frees the inner plan of a Bluestein length; for a direct plan the pointer is null and
    // the call returns at once.
    fft_plan_destroy(plan->convolution);
    work_free(plan->chirp);
    work_free(plan->chirp_fft);
    work_free(plan->padded);
    work_free(plan);
}

std::int32_t fft_plan_length(const FftPlan* plan) { return plan->n; }

void fft_forward(const FftPlan* plan, double* a) { apply(plan, a, a, false); }

void fft_inverse(const FftPlan* plan, double* a) { apply(plan, a, a, true); }

namespace fft_detail {

// The scalar and 128-bit entry points here and below instantiate the same templates, so a change
// to the order of operations belongs in the template, where both widths get it.
void transform_scalar(const FftPlan* plan, const double* in, double* out, bool inverse) {
    transform_with<double>(plan, in, out, inverse);
}

void transform_vector128(const FftPlan* plan, const double* in, double* out, bool inverse) {
    transform_with<Vector2>(plan, in, out, inverse);
}

void split_forward_scalar(const double* z, const double* roots, std::int64_t h, double* X) {
    split_forward_with<double>(z, roots, h, X);
}

void split_forward_vector128(const double* z, const double* roots, std::int64_t h, double* X) {
    split_forward_with<Vector2>(z, roots, h, X);
}

void split_inverse_scalar(const double* X, const double* roots, std::int64_t h, double* z) {
    split_inverse_with<double>(X, roots, h, z);
}

void split_inverse_vector128(const double* X, const double* roots, std::int64_t h, double* z) {
    split_inverse_with<Vector2>(X, roots, h, z);
}

}  // namespace fft_detail

}  // namespace phasekit

namespace phasekit {

struct RealFftPlan {
    std::int32_t n;
    FftPlan* complex;  // of length n/2 (even n) or n (odd n)
    double* roots;     // (cos, sin) of 2 pi k / n, k = 0 ... n/2 (even n)
    double* work;      // 2 (n/2 + 1) or 2 n doubles
    fft_detail::SplitRoutine split_forward, split_inverse;
};

namespace {

inline Complex conj(Complex a) { return {a.re, -a.im}; }

}  // namespace

RealFftPlan* real_fft_plan_create(std::int32_t n) { return real_fft_plan_create_on(n, fft_widest_path()); }

RealFftPlan* real_fft_plan_create_on(std::int32_t n, FftPath path) {
    auto* plan = static_cast<RealFftPlan*>(work_malloc(sizeof(RealFftPlan)));
    plan->n = n;
    // Stays null for odd n, whose transform is taken whole and needs no split.
    plan->roots = nullptr;
    const bool even = n % 2 == 0;
    const std::int32_t h = n / 2;
    plan->complex = fft_plan_create_on(even ? h : n, path);
    const PathRoutines routines = routines_of(path);
    plan->split_forward = routines.split_forward;
    plan->split_inverse = routines.split_inverse;
    plan->work = static_cast<double*>(
        work_malloc(sizeof(double) * 2 * static_cast<std::size_t>(even ? h + 1 : n)));
    if (even) {
        plan->roots = static_cast<double*>(work_malloc(sizeof(double) * 2 * static_cast<std::size_t>(h + 1)));
        for (std::int32_t k = 0; k <= h; ++k) {
            const CosSin w = root_of_unity(k, n);
            plan->roots[2 * k] = w.cos;
            plan->roots[2 * k + 1] = w.sin;
        }
    }
    return plan;
}

void real_fft_plan_destroy(RealFftPlan* plan) {
    if (plan == nullptr) return;
    fft_plan_destroy(plan->complex);
    work_free(plan->roots);
    work_free(plan->work);
    work_free(plan);
}

void real_fft_forward(const RealFftPlan* plan, const double* x, double* X) {
    const std::int64_t n = plan->n, h = n / 2;
    double* z = plan->work;
    if (n % 2 != 0) {
        // Goes through the plan's scratch, as the complex transform needs room for imaginary parts
        // and x must stay unchanged. For n = 5 only terms 0 ... 2 are then copied out.
        for (std::int64_t j = 0; j < n; ++j) store(z, j, Complex{x[j], 0.0});
        fft_forward(plan->complex, z);
        for (std::int64_t k = 0; k <= h; ++k) store(X, k, load(z, k));
        // The sum of real values has no imaginary part; this makes it exactly 0 whatever the
        // transform left there.
        X[1] = 0.0;
        return;
    }
    // No packing step is needed: the n doubles of x, read as interleaved pairs, already are the h
    // values (x[0], x[1]), (x[2], x[3]) and so on.
    apply(plan->complex, x, z, false);
    // E_k = (Z_k + conj(Z_{h-k})) / 2, O_k = (Z_k - conj(Z_{h-k})) / (2i),
    // X_k = E_k + O_k exp(-2 pi i k / n) (Z_h read as Z_0).
    plan->split_forward(z, plan->roots, h, X);
    X[1] = 0.0;
    X[2 * h + 1] = 0.0;
}

void real_fft_inverse(const RealFftPlan* plan, double* X, double* x) {
    const std::int64_t n = plan->n, h = n / 2;
    double* z = plan->work;
    X[1] = 0.0;
    if (n % 2 != 0) {
        store(z, 0, load(X, 0));
        for (std::int64_t k = 1; k <= h; ++k) {
            store(z, k, load(X, k));
            // Rebuilds the upper half from the conjugate symmetry of a real series' spectrum: for
            // n = 5, term 1 also fills 4 and term 2 fills 3.
            store(z, n - k, conj(load(X, k)));
        }
        fft_inverse(plan->complex, z);
        for (std::int64_t j = 0; j < n; ++j) x[j] = z[2 * j];
        return;
    }
    X[2 * h + 1] = 0.0;
    // 2 E_k = X_k + conj(X_{h-k}), 2 O_k = (X_k - conj(X_{h-k})) exp(2 pi i k / n),
    // Z_k = 2 E_k + i 2 O_k, whose inverse of length h is n x packed.
    plan->split_inverse(X, plan->roots, h, z);
    // Writes the pairs straight into x, in order. Leaving out the halving in E and O supplies the
    // factor 2 that turns the h of this shorter transform into n: for n = 8, 2 * 4.
    apply(plan->complex, z, x, true);
}

}  // namespace phasekit
