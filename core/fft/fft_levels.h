// The fast transform's kernels, written once over a lane type V: double
// (one butterfly at a time) or a vector of doubles, each lane the same
// butterfly of another index j of one level. Every lane takes each
// output's operations in the order of fft_order_definition (no fused
// multiply-add, no reassociation), so every width gives its bits.
//
// The leaves (the butterflies of the last radix, which read the series)
// go through the series in order, each writing its p outputs where the
// depth-first recursion puts them; then the levels above join the blocks
// depth first, the data apart in real and imaginary parts so that a
// vector holds one part of consecutive butterflies.
//
// Included by one source file per width; everything here has internal
// linkage, so that no copy compiled for a wider processor is shared with
// another file.
#pragma once

#include <cstdint>
#include <cstring>

#include "fft/fft_plan.h"

namespace phasekit::fft_detail {
namespace {

typedef double Vector2 __attribute__((vector_size(16)));

template <class V>
struct Lanes;

template <>
struct Lanes<double> {
    static constexpr int count = 1;
    static double splat(double x) { return x; }
    static double load(const double* p) { return *p; }
    static void store(double* p, double v) { *p = v; }
    static void store_interleaved(double* p, double re, double im) {
        p[0] = re;
        p[1] = im;
    }
    static void load_interleaved(const double* p, double& re, double& im) {
        re = p[0];
        im = p[1];
    }
    static double reversed(double v) { return v; }
};

template <>
struct Lanes<Vector2> {
    static constexpr int count = 2;
    static Vector2 splat(double x) { return Vector2{x, x}; }
    static Vector2 load(const double* p) {
        Vector2 v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }
    static void store(double* p, Vector2 v) { std::memcpy(p, &v, sizeof v); }
    static void store_interleaved(double* p, Vector2 re, Vector2 im) {
        store(p, __builtin_shufflevector(re, im, 0, 2));
        store(p + 2, __builtin_shufflevector(re, im, 1, 3));
    }
    static void load_interleaved(const double* p, Vector2& re, Vector2& im) {
        const Vector2 a = load(p), b = load(p + 2);
        re = __builtin_shufflevector(a, b, 0, 2);
        im = __builtin_shufflevector(a, b, 1, 3);
    }
    static Vector2 reversed(Vector2 v) { return __builtin_shufflevector(v, v, 1, 0); }
};

#ifdef PHASEKIT_FFT_FOUR_LANES
typedef double Vector4 __attribute__((vector_size(32)));

template <>
struct Lanes<Vector4> {
    static constexpr int count = 4;
    static Vector4 splat(double x) { return Vector4{x, x, x, x}; }
    static Vector4 load(const double* p) {
        Vector4 v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }
    static void store(double* p, Vector4 v) { std::memcpy(p, &v, sizeof v); }
    static void store_interleaved(double* p, Vector4 re, Vector4 im) {
        store(p, __builtin_shufflevector(re, im, 0, 4, 1, 5));
        store(p + 4, __builtin_shufflevector(re, im, 2, 6, 3, 7));
    }
    static void load_interleaved(const double* p, Vector4& re, Vector4& im) {
        const Vector4 a = load(p), b = load(p + 4);
        re = __builtin_shufflevector(a, b, 0, 2, 4, 6);
        im = __builtin_shufflevector(a, b, 1, 3, 5, 7);
    }
    static Vector4 reversed(Vector4 v) { return __builtin_shufflevector(v, v, 3, 2, 1, 0); }
};
#endif

template <class V>
struct Cx {
    V re, im;
};
template <class V>
inline Cx<V> add(Cx<V> a, Cx<V> b) {
    return {a.re + b.re, a.im + b.im};
}
template <class V>
inline Cx<V> sub(Cx<V> a, Cx<V> b) {
    return {a.re - b.re, a.im - b.im};
}
// a times conj(w), w = (cos, sin): the forward root.
template <class V>
inline Cx<V> times_conj_root(Cx<V> a, Cx<V> w) {
    return {a.re * w.re + a.im * w.im, a.im * w.re - a.re * w.im};
}
// -i a and +i a.
template <class V>
inline Cx<V> minus_i(Cx<V> a) {
    return {a.im, -a.re};
}
template <class V>
inline Cx<V> plus_i(Cx<V> a) {
    return {-a.im, a.re};
}

// b[k] = sum_r a[r] exp(-2 pi i r k / p): radices 2 to 5 written out,
// the others (P = 0, p from the level) summed in order of r.
template <class V, int P>
inline void butterfly(const FftPlan& plan, const Level& level, const Cx<V>* a, Cx<V>* b) {
    using L = Lanes<V>;
    if constexpr (P == 2) {
        b[0] = add(a[0], a[1]);
        b[1] = sub(a[0], a[1]);
    } else if constexpr (P == 3) {
        const V s = L::splat(plan.sin_third), half = L::splat(0.5);
        const Cx<V> t = add(a[1], a[2]);
        const Cx<V> d = sub(a[1], a[2]);
        b[0] = add(a[0], t);
        const Cx<V> r{a[0].re - half * t.re, a[0].im - half * t.im};
        const Cx<V> i{s * d.re, s * d.im};
        b[1] = add(r, minus_i(i));
        b[2] = add(r, plus_i(i));
    } else if constexpr (P == 4) {
        const Cx<V> t0 = add(a[0], a[2]), t1 = sub(a[0], a[2]);
        const Cx<V> t2 = add(a[1], a[3]), t3 = sub(a[1], a[3]);
        b[0] = add(t0, t2);
        b[2] = sub(t0, t2);
        b[1] = add(t1, minus_i(t3));
        b[3] = add(t1, plus_i(t3));
    } else if constexpr (P == 5) {
        const V c1 = L::splat(plan.cos_fifth), s1 = L::splat(plan.sin_fifth);
        const V c2 = L::splat(plan.cos_two_fifths), s2 = L::splat(plan.sin_two_fifths);
        const Cx<V> t1 = add(a[1], a[4]), t2 = add(a[2], a[3]);
        const Cx<V> d1 = sub(a[1], a[4]), d2 = sub(a[2], a[3]);
        b[0] = add(add(a[0], t1), t2);
        const Cx<V> r1{a[0].re + c1 * t1.re + c2 * t2.re, a[0].im + c1 * t1.im + c2 * t2.im};
        const Cx<V> r2{a[0].re + c2 * t1.re + c1 * t2.re, a[0].im + c2 * t1.im + c1 * t2.im};
        const Cx<V> i1{s1 * d1.re + s2 * d2.re, s1 * d1.im + s2 * d2.im};
        const Cx<V> i2{s2 * d1.re - s1 * d2.re, s2 * d1.im - s1 * d2.im};
        b[1] = add(r1, minus_i(i1));
        b[4] = add(r1, plus_i(i1));
        b[2] = add(r2, minus_i(i2));
        b[3] = add(r2, plus_i(i2));
    } else {
        const std::int32_t p = level.p;
        for (std::int32_t k = 0; k < p; ++k) {
            Cx<V> sum = a[0];
            for (std::int32_t r = 1; r < p; ++r) {
                const std::int32_t e = (r * k) % p;
                sum = add(sum, times_conj_root(a[r], Cx<V>{L::splat(level.unit_cos[e]),
                                                           L::splat(level.unit_sin[e])}));
            }
            b[k] = sum;
        }
    }
}

constexpr std::int32_t radix_slots(int P) { return P > 0 ? P : kLargestDirectRadix; }

// One leaf: b reads in[b + r count], r = 0 ... p-1 (count = n/p), and
// writes its p outputs at `position`.
template <int P>
inline void leaf(const FftPlan& plan, const Level& level, const double* in, std::int64_t count,
                 bool inverse, std::int64_t b, double* re, double* im) {
    const std::int32_t p = P > 0 ? P : level.p;
    Cx<double> a[radix_slots(P)], out[radix_slots(P)];
    for (std::int32_t r = 0; r < p; ++r) {
        const double* v = in + 2 * (b + r * count);
        a[r] = Cx<double>{v[0], inverse ? -v[1] : v[1]};
    }
    butterfly<double, P>(plan, level, a, out);
    for (std::int32_t k = 0; k < p; ++k) {
        re[k] = out[k].re;
        im[k] = out[k].im;
    }
}

// The butterflies of the leaves (the last level). Leaf b (b = 0 ... n/p -
// 1) writes its outputs at the position the recursion gives it, sum_l r_l
// m_l over the digits r_l of b in the radices of the levels above (r_0 the
// lowest). They go in tiles over the lowest digit (consecutive reads) and
// the highest (consecutive writes), the digits between in order.
template <int P>
void leaves(const FftPlan& plan, const double* in, bool inverse, double* re, double* im) {
    const std::int32_t top = plan.level_count - 1;
    const Level& last = plan.levels[top];
    const std::int64_t count = plan.n / (P > 0 ? P : last.p);
    if (top < 2) {
        // At most one digit: b is its position over m_0 (or the one leaf).
        const std::int64_t step = top == 1 ? plan.levels[0].m : 0;
        for (std::int64_t b = 0; b < count; ++b) {
            leaf<P>(plan, last, in, count, inverse, b, re + b * step, im + b * step);
        }
        return;
    }
    const Level& low = plan.levels[0];
    const Level& high = plan.levels[top - 1];
    const std::int64_t high_weight = count / high.p;  // of the highest digit in b
    std::int32_t digit[64] = {};
    std::int64_t base = 0, position = 0;
    const std::int64_t tiles = count / (static_cast<std::int64_t>(low.p) * high.p);
    for (std::int64_t t = 0; t < tiles; ++t) {
        for (std::int32_t h = 0; h < high.p; ++h) {
            for (std::int32_t l = 0; l < low.p; ++l) {
                const std::int64_t at = position + l * low.m + h * high.m;
                leaf<P>(plan, last, in, count, inverse, base + l + h * high_weight, re + at, im + at);
            }
        }
        // The next digits 1 ... top-2 (b counts them in steps of p_0).
        std::int64_t weight = low.p;
        for (std::int32_t d = 1; d < top - 1; ++d) {
            const Level& level = plan.levels[d];
            base += weight;
            position += level.m;
            if (++digit[d] < level.p) break;
            digit[d] = 0;
            base -= level.p * weight;
            position -= level.p * level.m;
            weight *= level.p;
        }
    }
}

// The butterflies j ... j + lanes - 1 of one block of `level`: the inputs
// r m + j turned by their roots, joined into k m + j (in place, or into
// the interleaved `out`, conjugated when `conjugate`).
template <class V, int P, bool kInterleaved>
inline void join_lanes(const FftPlan& plan, const Level& level, double* re, double* im,
                       double* out, bool conjugate, std::int64_t j) {
    using L = Lanes<V>;
    const std::int32_t p = P > 0 ? P : level.p;
    const std::int64_t m = level.m;
    Cx<V> a[radix_slots(P)], b[radix_slots(P)];
    a[0] = Cx<V>{L::load(re + j), L::load(im + j)};
    for (std::int32_t r = 1; r < p; ++r) {
        const std::int64_t at = r * m + j, root = (r - 1) * m + j;
        a[r] = times_conj_root(Cx<V>{L::load(re + at), L::load(im + at)},
                               Cx<V>{L::load(level.turn_cos + root), L::load(level.turn_sin + root)});
    }
    butterfly<V, P>(plan, level, a, b);
    for (std::int32_t k = 0; k < p; ++k) {
        const std::int64_t at = k * m + j;
        if constexpr (kInterleaved) {
            L::store_interleaved(out + 2 * at, b[k].re, conjugate ? -b[k].im : b[k].im);
        } else {
            L::store(re + at, b[k].re);
            L::store(im + at, b[k].im);
        }
    }
}

template <class V, int P, bool kInterleaved>
void join_block(const FftPlan& plan, const Level& level, double* re, double* im, double* out,
                bool conjugate) {
    const std::int64_t m = level.m;
    std::int64_t j = 0;
    for (; j + Lanes<V>::count <= m; j += Lanes<V>::count) {
        join_lanes<V, P, kInterleaved>(plan, level, re, im, out, conjugate, j);
    }
    for (; j < m; ++j) join_lanes<double, P, kInterleaved>(plan, level, re, im, out, conjugate, j);
}

template <class V, bool kInterleaved>
void join_block_of_radix(const FftPlan& plan, const Level& level, double* re, double* im,
                         double* out, bool conjugate) {
    switch (level.p) {
        case 2: join_block<V, 2, kInterleaved>(plan, level, re, im, out, conjugate); return;
        case 3: join_block<V, 3, kInterleaved>(plan, level, re, im, out, conjugate); return;
        case 4: join_block<V, 4, kInterleaved>(plan, level, re, im, out, conjugate); return;
        case 5: join_block<V, 5, kInterleaved>(plan, level, re, im, out, conjugate); return;
        default: join_block<V, 0, kInterleaved>(plan, level, re, im, out, conjugate); return;
    }
}

// The block of `level` at re, im (its p blocks below first), depth first
// so that the smaller blocks stay in the cache.
template <class V>
void join_below(const FftPlan& plan, std::int32_t level, double* re, double* im) {
    if (level == plan.level_count - 1) return;
    const Level& here = plan.levels[level];
    for (std::int32_t r = 0; r < here.p; ++r) {
        join_below<V>(plan, level + 1, re + r * here.m, im + r * here.m);
    }
    join_block_of_radix<V, false>(plan, here, re, im, nullptr, false);
}

template <class V>
void transform_with(const FftPlan* plan, const double* in, double* out, bool inverse) {
    double* re = plan->work_re;
    double* im = plan->work_im;
    switch (plan->levels[plan->level_count - 1].p) {
        case 2: leaves<2>(*plan, in, inverse, re, im); break;
        case 3: leaves<3>(*plan, in, inverse, re, im); break;
        case 4: leaves<4>(*plan, in, inverse, re, im); break;
        case 5: leaves<5>(*plan, in, inverse, re, im); break;
        default: leaves<0>(*plan, in, inverse, re, im); break;
    }
    if (plan->level_count == 1) {
        for (std::int64_t j = 0; j < plan->n; ++j) {
            out[2 * j] = re[j];
            out[2 * j + 1] = inverse ? -im[j] : im[j];
        }
        return;
    }
    const Level& top = plan->levels[0];
    for (std::int32_t r = 0; r < top.p; ++r) {
        join_below<V>(*plan, 1, re + r * top.m, im + r * top.m);
    }
    join_block_of_radix<V, true>(*plan, top, re, im, out, inverse);
}

// The halves of the real transform (fft.cpp, real_fft_forward and
// real_fft_inverse), terms k = 0 ... h, a vector holding consecutive k
// and the terms h - k they pair with, reversed.
template <class V>
inline Cx<V> load_terms(const double* a, std::int64_t k) {
    Cx<V> c;
    Lanes<V>::load_interleaved(a + 2 * k, c.re, c.im);
    return c;
}
// conj(a[h - k - lane]) for each lane.
template <class V>
inline Cx<V> load_paired_conj(const double* a, std::int64_t h, std::int64_t k) {
    using L = Lanes<V>;
    const Cx<V> c = load_terms<V>(a, h - k - (L::count - 1));
    return Cx<V>{L::reversed(c.re), -L::reversed(c.im)};
}

template <class V>
inline void split_forward_lanes(const double* z, const double* roots, std::int64_t h, double* X,
                                std::int64_t k) {
    const V half = Lanes<V>::splat(0.5);
    const Cx<V> a = load_terms<V>(z, k);
    const Cx<V> b = load_paired_conj<V>(z, h, k);
    const Cx<V> even{half * (a.re + b.re), half * (a.im + b.im)};
    const Cx<V> d = sub(a, b);
    const Cx<V> odd{half * d.im, -(half * d.re)};
    const Cx<V> out = add(even, times_conj_root(odd, load_terms<V>(roots, k)));
    Lanes<V>::store_interleaved(X + 2 * k, out.re, out.im);
}

template <class V>
void split_forward_with(const double* z, const double* roots, std::int64_t h, double* X) {
    // Terms 0 and h pair z_0 with itself.
    const auto ends = [&](std::int64_t k) {
        const Cx<double> a{z[0], z[1]};
        const Cx<double> b{z[0], -z[1]};
        const Cx<double> even{0.5 * (a.re + b.re), 0.5 * (a.im + b.im)};
        const Cx<double> d = sub(a, b);
        const Cx<double> odd{0.5 * d.im, -(0.5 * d.re)};
        const Cx<double> out = add(even, times_conj_root(odd, Cx<double>{roots[2 * k], roots[2 * k + 1]}));
        X[2 * k] = out.re;
        X[2 * k + 1] = out.im;
    };
    ends(0);
    std::int64_t k = 1;
    for (; k + Lanes<V>::count <= h; k += Lanes<V>::count) split_forward_lanes<V>(z, roots, h, X, k);
    for (; k < h; ++k) split_forward_lanes<double>(z, roots, h, X, k);
    if (h > 0) ends(h);
}

template <class V>
inline void split_inverse_lanes(const double* X, const double* roots, std::int64_t h, double* z,
                                std::int64_t k) {
    const Cx<V> a = load_terms<V>(X, k);
    const Cx<V> b = load_paired_conj<V>(X, h, k);
    const Cx<V> even = add(a, b);
    const Cx<V> d = sub(a, b);
    const Cx<V> w = load_terms<V>(roots, k);
    const Cx<V> odd{d.re * w.re - d.im * w.im, d.re * w.im + d.im * w.re};
    const Cx<V> out = add(even, plus_i(odd));
    Lanes<V>::store_interleaved(z + 2 * k, out.re, out.im);
}

template <class V>
void split_inverse_with(const double* X, const double* roots, std::int64_t h, double* z) {
    std::int64_t k = 0;
    for (; k + Lanes<V>::count <= h; k += Lanes<V>::count) split_inverse_lanes<V>(X, roots, h, z, k);
    for (; k < h; ++k) split_inverse_lanes<double>(X, roots, h, z, k);
}

}  // namespace
}  // namespace phasekit::fft_detail
