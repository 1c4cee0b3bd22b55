// The definitions of the transform: dft_definition, the plain sum, and
// fft_order_definition, the fast transform's order of operations written
// one butterfly at a time, depth first (the transform as it was first
// written), whose bits the fast transform (fft.cpp) must give.
#include "fft/fft.h"

#include <cstring>

#include "common/workspace.h"
#include "random/deviates.h"

namespace phasekit {

namespace {

// A plan takes one of two shapes: with `convolution` null it is direct and uses the factors, roots
// and buffer; otherwise it is Bluestein's and uses the chirp fields. `buffer` and `padded` are
// scratch that a transform writes even through a const plan, so one plan must not run two
// transforms at once.
struct OrderPlan {
    std::int32_t n;
    std::int32_t factor_count;
    // Fours first, then the remaining primes in ascending order; their product is n, and level f
    // of the recursion splits by factors[f].
    std::int32_t factors[64];
    double* roots;    // (cos, sin) of 2 pi e / n, e = 0 ... n-1
    double* buffer;   // 2n doubles: the transform's output before it is copied back
    // The roots each level of the transform turns by, laid out in the order
    // it reads them (copies of `roots`, so the cache holds them).
    double* level_roots;
    // Counted in complex roots, not doubles, so readers double it.
    std::int64_t level_offset[64];
    // Constants of the radix 3 and 5 butterflies, from the same kernel.
    double sin_third, cos_fifth, sin_fifth, cos_two_fifths, sin_two_fifths;
    // Bluestein's chirp (when bluestein is set).
    OrderPlan* convolution;  // plan of length m
    std::int32_t m;
    double* chirp;        // exp(-i pi j^2 / n), j = 0 ... n-1
    double* chirp_fft;    // forward transform of the conjugate chirp, laid for the convolution
    double* padded;       // 2m doubles
};

// The square is taken in 64 bits so that it cannot overflow near the top of the range. A prime,
// and also 1, comes back as itself.
std::int32_t smallest_prime_factor(std::int32_t n) {
    for (std::int32_t p = 2; static_cast<std::int64_t>(p) * p <= n; ++p) {
        if (n % p == 0) return p;
    }
    return n;
}

// True when no prime factor exceeds kLargestDirectRadix, the size of the work arrays in
// `transform`; 1 has no factors and passes.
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
    // The power of two gives a first answer below 2 * least, so larger odd parts need no trial.
    // For least = 37 it is 64; then 3 gives 48, 5 gives 40, 45 stays 45 and 25 gives 50, so 40 is
    // returned.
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
inline Complex add(Complex a, Complex b) { return {a.re + b.re, a.im + b.im}; }
inline Complex sub(Complex a, Complex b) { return {a.re - b.re, a.im - b.im}; }
// a times conj(w), w = (cos, sin): the forward root.
inline Complex times_conj_root(Complex a, Complex w) {
    return {a.re * w.re + a.im * w.im, a.im * w.re - a.re * w.im};
}
inline Complex times(Complex a, Complex b) {
    return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re};
}
// -i a and +i a.
inline Complex minus_i(Complex a) { return {a.im, -a.re}; }
inline Complex plus_i(Complex a) { return {-a.im, a.re}; }

// Needs n of at least 1, since the stripping of fours relies on a nonzero rest. For n = 24 the
// factors come out as 4, 2, 3.
void fill_plan(OrderPlan* plan, std::int32_t n) {
    plan->n = n;
    plan->factor_count = 0;
    std::int32_t rest = n;
    while (rest % 4 == 0) {
        plan->factors[plan->factor_count++] = 4;
        rest /= 4;
    }
    while (rest > 1) {
        const std::int32_t p = smallest_prime_factor(rest);
        plan->factors[plan->factor_count++] = p;
        rest /= p;
    }
    plan->roots = static_cast<double*>(work_malloc(sizeof(double) * 2 * static_cast<std::size_t>(n)));
    plan->buffer = static_cast<double*>(work_malloc(sizeof(double) * 2 * static_cast<std::size_t>(n)));
    for (std::int32_t e = 0; e < n; ++e) {
        const CosSin w = root_of_unity(e, n);
        plan->roots[2 * e] = w.cos;
        plan->roots[2 * e + 1] = w.sin;
    }
    // A level of length L and radix p needs p - 1 roots for each of its m = L/p butterflies, which
    // is L - m, so the total telescopes to n - 1. For n = 12 (4, then 3) the levels take 9 and 2
    // roots, at offsets 0 and 9.
    std::int64_t total = 0, length = n;
    for (std::int32_t f = 0; f < plan->factor_count; ++f) {
        plan->level_offset[f] = total;
        total += (plan->factors[f] - 1) * (length / plan->factors[f]);
        length /= plan->factors[f];
    }
    // For n = 1 there are no levels and the total is 0; one slot is then requested instead of
    // none.
    plan->level_roots = static_cast<double*>(work_malloc(sizeof(double) * 2 * static_cast<std::size_t>(total > 0 ? total : 1)));
    length = n;
    for (std::int32_t f = 0; f < plan->factor_count; ++f) {
        const std::int32_t p = plan->factors[f];
        // `stride` turns a fraction of this level's length into an index of the full table. For n
        // = 24 at level 1 (length 6, radix 2), j = 2 and r = 1 give e = 8, and 8/24 is 2/6.
        const std::int64_t m = length / p, stride = n / length;
        double* level = plan->level_roots + 2 * plan->level_offset[f];
        for (std::int64_t j = 0; j < m; ++j) {
            for (std::int32_t r = 1; r < p; ++r) {
                // At most (p - 1)(m - 1) * stride, which is below n, so the index needs no
                // reduction.
                const std::int64_t e = r * j * stride;
                // r varies fastest, so `transform` reads the roots of one butterfly side by side.
                level[2 * (j * (p - 1) + r - 1)] = plan->roots[2 * e];
                level[2 * (j * (p - 1) + r - 1) + 1] = plan->roots[2 * e + 1];
            }
        }
        length = m;
    }
    plan->sin_third = root_of_unity(1, 3).sin;
    plan->cos_fifth = root_of_unity(1, 5).cos;
    plan->sin_fifth = root_of_unity(1, 5).sin;
    plan->cos_two_fifths = root_of_unity(2, 5).cos;
    plan->sin_two_fifths = root_of_unity(2, 5).sin;
    // `forward` takes a null convolution as the mark of a direct plan, and `plan_destroy` ends its
    // recursion on it.
    plan->convolution = nullptr;
    plan->chirp = plan->chirp_fft = plan->padded = nullptr;
    plan->m = 0;
}

// b[k] = sum_r a[r] exp(-2 pi i r k / p), the butterflies of radices 2 to
// 5 written out, the others summed in order of r.
inline void butterfly(const OrderPlan* plan, std::int32_t p, const Complex* a, Complex* b) {
    // `a` and `b` must be different arrays, because outputs are written while inputs are still to
    // be read. The grouping of the additions fixes the rounding, so rearranging an expression here
    // can change the bits of the result.
    switch (p) {
        case 2:
            b[0] = add(a[0], a[1]);
            b[1] = sub(a[0], a[1]);
            return;
        case 3: {
            const Complex t = add(a[1], a[2]);
            const Complex d = sub(a[1], a[2]);
            b[0] = add(a[0], t);
            // The cosine of a third of a turn is -1/2, so only the sine has to come from the plan.
            const Complex r{a[0].re - 0.5 * t.re, a[0].im - 0.5 * t.im};
            const Complex i{plan->sin_third * d.re, plan->sin_third * d.im};
            b[1] = add(r, minus_i(i));
            b[2] = add(r, plus_i(i));
            return;
        }
        // The roots are 1, -i, -1 and i, so this takes no multiplication: output 1 is (a0 - a2) -
        // i(a1 - a3), and output 3 differs only in the sign of the second part.
        case 4: {
            const Complex t0 = add(a[0], a[2]), t1 = sub(a[0], a[2]);
            const Complex t2 = add(a[1], a[3]), t3 = sub(a[1], a[3]);
            b[0] = add(t0, t2);
            b[2] = sub(t0, t2);
            b[1] = add(t1, minus_i(t3));
            b[3] = add(t1, plus_i(t3));
            return;
        }
        case 5: {
            const double c1 = plan->cos_fifth, s1 = plan->sin_fifth;
            const double c2 = plan->cos_two_fifths, s2 = plan->sin_two_fifths;
            // Inputs r and 5 - r turn by conjugate roots, so their sums meet only cosines and
            // their differences only sines.
            const Complex t1 = add(a[1], a[4]), t2 = add(a[2], a[3]);
            const Complex d1 = sub(a[1], a[4]), d2 = sub(a[2], a[3]);
            b[0] = add(add(a[0], t1), t2);
            const Complex r1{a[0].re + c1 * t1.re + c2 * t2.re, a[0].im + c1 * t1.im + c2 * t2.im};
            const Complex r2{a[0].re + c2 * t1.re + c1 * t2.re, a[0].im + c2 * t1.im + c1 * t2.im};
            const Complex i1{s1 * d1.re + s2 * d2.re, s1 * d1.im + s2 * d2.im};
            // For output 2, input 2 turns by 4/5, whose sine is minus that of 1/5; hence the minus
            // before s1.
            const Complex i2{s2 * d1.re - s1 * d2.re, s2 * d1.im - s1 * d2.im};
            b[1] = add(r1, minus_i(i1));
            b[4] = add(r1, plus_i(i1));
            b[2] = add(r2, minus_i(i2));
            b[3] = add(r2, plus_i(i2));
            return;
        }
        default: {
            // The table holds n-th roots, so a p-th root lies every n/p entries. With n = 21 and p
            // = 7, r = 3 and k = 5 give 15 mod 7 = 1, which is entry 3.
            const std::int64_t step = plan->n / p;
            for (std::int32_t k = 0; k < p; ++k) {
                Complex sum = a[0];
                for (std::int32_t r = 1; r < p; ++r) {
                    sum = add(sum, times_conj_root(a[r], load(plan->roots, ((r * k) % p) * step)));
                }
                b[k] = sum;
            }
            return;
        }
    }
}

// Decimation in time, depth first: the transform of length `length` of
// in[0], in[stride], ... into out[0 ... length-1] is made of the p
// transforms of length m = length/p of the inputs r, r + p, ... (each
// into out[r m ...]), each output j of them turned by exp(-2 pi i r j /
// length) and the p joined by a butterfly into out[j], out[j + m], ....
// Depth first, the smaller transforms stay in the cache.
void transform(const OrderPlan* plan, const double* in, std::int64_t stride, double* out,
               std::int64_t length, std::int32_t level) {
    // `length` must be the product of the factors from `level` on; the recursion keeps this by
    // passing m with level + 1.
    const std::int32_t p = plan->factors[level];
    const std::int64_t m = length / p;
    Complex a[kLargestDirectRadix], b[kLargestDirectRadix];
    // At the bottom the inputs come straight from the series, and with j = 0 alone every turn
    // would be by 1, so none is applied.
    if (m == 1) {
        for (std::int32_t r = 0; r < p; ++r) a[r] = load(in, r * stride);
        butterfly(plan, p, a, b);
        for (std::int32_t k = 0; k < p; ++k) store(out, k, b[k]);
        return;
    }
    for (std::int32_t r = 0; r < p; ++r) {
        // For n = 12 with factors 4, 3, the call for r = 1 reads inputs 1, 5, 9 and fills out[3
        // ... 5].
        transform(plan, in + 2 * r * stride, stride * p, out + 2 * r * m, m, level + 1);
    }
    // exp(2 pi i r j / length), r = 1 ... p-1, for each j in turn.
    const double* roots = plan->level_roots + 2 * plan->level_offset[level];
    for (std::int64_t j = 0; j < m; ++j) {
        // All p inputs are copied to `a` before any store, since the outputs go back to the same p
        // places. Input 0 has root 1 and is not turned.
        a[0] = load(out, j);
        for (std::int32_t r = 1; r < p; ++r) {
            a[r] = times_conj_root(load(out, r * m + j), load(roots, j * (p - 1) + r - 1));
        }
        butterfly(plan, p, a, b);
        for (std::int32_t k = 0; k < p; ++k) store(out, k * m + j, b[k]);
    }
}

// The recursion writes its output while later inputs are still unread, so it cannot run in place;
// it goes through the plan's buffer and is copied back.
void direct_forward(const OrderPlan* plan, double* a) {
    transform(plan, a, 1, plan->buffer, plan->n, 0);
    std::memcpy(a, plan->buffer, sizeof(double) * 2 * static_cast<std::size_t>(plan->n));
}

void conjugate(double* a, std::int64_t n) {
    for (std::int64_t j = 0; j < n; ++j) a[2 * j + 1] = -a[2 * j + 1];
}

// Declared early because `plan_create` already runs a forward transform, and `forward` and
// `inverse` call each other.
void forward(const OrderPlan* plan, double* a);
void inverse(const OrderPlan* plan, double* a);

OrderPlan* plan_create(std::int32_t n) {
    OrderPlan* plan = static_cast<OrderPlan*>(work_malloc(sizeof(OrderPlan)));
    if (factors_directly(n)) {
        fill_plan(plan, n);
        return plan;
    }
    plan->n = n;
    plan->factor_count = 0;
    plan->roots = plan->buffer = plan->level_roots = nullptr;
    // The convolution uses lags from -(n - 1) to n - 1, which are 2n - 1 values; a shorter circle
    // would wrap some onto others and spoil the first n outputs.
    const std::int32_t m = smooth_length(2 * static_cast<std::int64_t>(n) - 1);
    plan->m = m;
    // m has no prime above 5, so the nested plan is direct and the recursion stops there.
    plan->convolution = plan_create(m);
    plan->chirp = static_cast<double*>(work_malloc(sizeof(double) * 2 * static_cast<std::size_t>(n)));
    // Zeroed because the entries between the two arms of the chirp are never stored when m exceeds
    // 2n - 1.
    plan->chirp_fft = static_cast<double*>(work_calloc(2 * static_cast<std::size_t>(m), sizeof(double)));
    plan->padded = static_cast<double*>(work_malloc(sizeof(double) * 2 * static_cast<std::size_t>(m)));
    const std::int64_t twice = 2 * static_cast<std::int64_t>(n);
    for (std::int64_t j = 0; j < n; ++j) {
        // exp(-i pi j^2 / n) repeats when j^2 grows by 2n, so reducing the integer first keeps the
        // angle exact: for n = 19 and j = 7, 49 mod 38 is 11.
        const CosSin w = root_of_unity((j * j) % twice, twice);
        plan->chirp[2 * j] = w.cos;
        plan->chirp[2 * j + 1] = -w.sin;
    }
    // b[j] = b[m - j] = conj(chirp[j]).
    for (std::int64_t j = 0; j < n; ++j) {
        const Complex c{plan->chirp[2 * j], -plan->chirp[2 * j + 1]};
        store(plan->chirp_fft, j, c);
        // Negative lags sit at the end of the circle. j = 0 is left out because m - 0 would lie
        // one past the last entry.
        if (j > 0) store(plan->chirp_fft, m - j, c);
    }
    forward(plan->convolution, plan->chirp_fft);
    return plan;
}

void plan_destroy(OrderPlan* plan) {
    if (plan == nullptr) return;
    work_free(plan->roots);
    work_free(plan->buffer);
    work_free(plan->level_roots);
    plan_destroy(plan->convolution);
    work_free(plan->chirp);
    work_free(plan->chirp_fft);
    work_free(plan->padded);
    work_free(plan);
}

// Works in place on n complex values and does not scale. A length of 1 is its own transform and
// has no factors, so `transform` must not be called for it.
void forward(const OrderPlan* plan, double* a) {
    if (plan->convolution == nullptr) {
        if (plan->n > 1) direct_forward(plan, a);
        return;
    }
    const std::int64_t n = plan->n, m = plan->m;
    double* padded = plan->padded;
    // Since 2jk = j^2 + k^2 - (k - j)^2, the transform becomes a chirp product, a convolution with
    // the conjugate chirp, and a second chirp product.
    for (std::int64_t j = 0; j < n; ++j) store(padded, j, times(load(a, j), load(plan->chirp, j)));
    // `padded` still holds the previous call's convolution, so the tail has to be cleared each
    // time.
    std::memset(padded + 2 * n, 0, sizeof(double) * 2 * static_cast<std::size_t>(m - n));
    forward(plan->convolution, padded);
    for (std::int64_t j = 0; j < m; ++j) store(padded, j, times(load(padded, j), load(plan->chirp_fft, j)));
    inverse(plan->convolution, padded);
    const double length = static_cast<double>(m);
    for (std::int64_t k = 0; k < n; ++k) {
        const Complex c = load(padded, k);
        // `inverse` leaves a factor m, removed here. Multiplying by a rounded 1/m instead could
        // change the bits.
        store(a, k, times(Complex{c.re / length, c.im / length}, load(plan->chirp, k)));
    }
}

// Conjugating before and after flips the sign of the exponent. Nothing is divided by n, so forward
// followed by inverse gives n times the input.
void inverse(const OrderPlan* plan, double* a) {
    conjugate(a, plan->n);
    forward(plan, a);
    conjugate(a, plan->n);
}

}  // namespace

struct FftOrderPlan {
    OrderPlan* plan;
};

FftOrderPlan* fft_order_plan_create(std::int32_t n) {
    auto* order = static_cast<FftOrderPlan*>(work_malloc(sizeof(FftOrderPlan)));
    order->plan = plan_create(n);
    return order;
}

void fft_order_plan_destroy(FftOrderPlan* plan) {
    if (plan == nullptr) return;
    plan_destroy(plan->plan);
    work_free(plan);
}

// Transforms `a` in place; a negative sign is forward, and zero counts as inverse.
void fft_order_transform(const FftOrderPlan* plan, double* a, int sign) {
    if (sign < 0) {
        forward(plan->plan, a);
    } else {
        inverse(plan->plan, a);
    }
}

void fft_order_definition(double* a, std::int32_t n, int sign) {
    FftOrderPlan* plan = fft_order_plan_create(n);
    fft_order_transform(plan, a, sign);
    fft_order_plan_destroy(plan);
}

// Writes the h + 1 terms k = 0 ... h, so X needs 2(h + 1) doubles; the other terms are conjugates
// of these. An odd n goes through a full complex transform, an even n through one of half the
// length.
void real_fft_forward_order_definition(const double* x, double* X, std::int32_t n) {
    const std::int64_t h = n / 2;
    if (n % 2 != 0) {
        double* z = static_cast<double*>(work_malloc(sizeof(double) * 2 * static_cast<std::size_t>(n)));
        for (std::int64_t j = 0; j < n; ++j) store(z, j, Complex{x[j], 0.0});
        fft_order_definition(z, n, -1);
        for (std::int64_t k = 0; k <= h; ++k) store(X, k, load(z, k));
        X[1] = 0.0;
        work_free(z);
        return;
    }
    double* z = static_cast<double*>(work_malloc(sizeof(double) * static_cast<std::size_t>(n)));
    // Consecutive pairs are read as complex values, z_j = x[2j] + i x[2j + 1].
    std::memcpy(z, x, sizeof(double) * static_cast<std::size_t>(n));
    fft_order_definition(z, static_cast<std::int32_t>(h), -1);
    for (std::int64_t k = 0; k <= h; ++k) {
        // The half-length transform has period h, so term h, and the partner of term 0, are both
        // entry 0.
        const Complex a = load(z, k == h ? 0 : k);
        const Complex zb = load(z, k == 0 ? 0 : h - k);
        const Complex b{zb.re, -zb.im};
        // `even` and `odd` are the transforms of the even and odd samples, separated by symmetry.
        // For x = (3, 5), z_0 = 3 + 5i gives even = 3 and odd = 5, hence X_0 = 8 and, with root
        // -1, X_1 = -2.
        const Complex even{0.5 * (a.re + b.re), 0.5 * (a.im + b.im)};
        const Complex d = sub(a, b);
        const Complex odd{0.5 * d.im, -(0.5 * d.re)};
        const CosSin w = root_of_unity(k, n);
        store(X, k, add(even, times_conj_root(odd, Complex{w.cos, w.sin})));
    }
    // Terms 0 and h of a real series of even length are real, so their imaginary parts are set to
    // exact zeros.
    X[1] = 0.0;
    X[2 * h + 1] = 0.0;
    work_free(z);
}

// Overwrites in X the imaginary parts that must be zero, so X is not const. The result is
// unscaled, n times the series.
void real_fft_inverse_order_definition(double* X, double* x, std::int32_t n) {
    const std::int64_t h = n / 2;
    X[1] = 0.0;
    if (n % 2 != 0) {
        double* z = static_cast<double*>(work_malloc(sizeof(double) * 2 * static_cast<std::size_t>(n)));
        store(z, 0, load(X, 0));
        // Rebuilds the upper half from the symmetry of a real series' transform, term n - k being
        // the conjugate of term k.
        for (std::int64_t k = 1; k <= h; ++k) {
            const Complex c = load(X, k);
            store(z, k, c);
            store(z, n - k, Complex{c.re, -c.im});
        }
        fft_order_definition(z, n, +1);
        for (std::int64_t j = 0; j < n; ++j) x[j] = z[2 * j];
        work_free(z);
        return;
    }
    X[2 * h + 1] = 0.0;
    double* z = static_cast<double*>(work_malloc(sizeof(double) * 2 * static_cast<std::size_t>(h > 0 ? h : 1)));
    for (std::int64_t k = 0; k < h; ++k) {
        const Complex a = load(X, k);
        // For k = 0 the partner is term h, which is why X holds h + 1 terms.
        const Complex xb = load(X, h - k);
        const Complex b{xb.re, -xb.im};
        const Complex even = add(a, b);
        const CosSin w = root_of_unity(k, n);
        const Complex odd = times(sub(a, b), Complex{w.cos, w.sin});
        // Forms even + i odd without the halves, so the missing 2 and the h of the half-length
        // transform make n. X = (8, -2) gives 6 + 10i, twice the series (3, 5).
        store(z, k, add(even, Complex{-odd.im, odd.re}));
    }
    fft_order_definition(z, static_cast<std::int32_t>(h), +1);
    std::memcpy(x, z, sizeof(double) * static_cast<std::size_t>(n));
    work_free(z);
}

// `out` must not overlap `in`, since every output reads the whole input. Reducing j * k modulo n
// in 64-bit integers keeps each angle exact before its root is computed.
void dft_definition(double* out, const double* in, std::int32_t n, int sign) {
    for (std::int64_t k = 0; k < n; ++k) {
        Complex sum{0.0, 0.0};
        for (std::int64_t j = 0; j < n; ++j) {
            const CosSin w = root_of_unity((j * k) % n, n);
            const Complex root{w.cos, sign < 0 ? -w.sin : w.sin};
            sum = add(sum, times(load(in, j), root));
        }
        store(out, k, sum);
    }
}

}  // namespace phasekit
