#include "cc/pair_counts.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

#include "cc/correlation_value.h"
#include "common/workspace.h"

#if defined(__GNUC__) && defined(__x86_64__)
#define PHASEKIT_X86_DISPATCH 1
#include <immintrin.h>
// The 512-bit path is left out of Windows builds: there the stack is only
// 16-byte aligned and GCC does not realign it for spilled 64-byte vectors.
#if !defined(_WIN32)
#define PHASEKIT_AVX512_DISPATCH 1
#endif
#endif

namespace phasekit {

double correlation_value(std::int64_t M, std::int32_t w, std::int32_t m,
                         std::int64_t far) {
    if (correlation_set_empty(M, w)) return 0.0;
    if (m <= 0) return 1.0;
    return correlation_from_far(M, w, static_cast<double>(far));
}

namespace {

// Pairs of one lag are handled in blocks of this many consecutive a.
constexpr std::int64_t kBlock = 512;

// The work of the lag-by-lag loops, in the units their pacer advances by:
// over all lags, the pairs of each dimension m = 1 ... mmax, as many as the
// smallest listed dimension >= m has, weighted by `listed` for a listed m
// and by 1 otherwise. Lag k has count - k - (d - 1) * shrink pairs of
// dimension d, so the sum over k >= w is A (A + 1) / 2.
double lag_pair_units(const VectorColumns& c, const std::int32_t* dims, std::int32_t nd,
                      std::int32_t w, double listed) {
    double total = 0.0;
    std::int32_t next = 0;
    for (std::int32_t m = 1; m <= dims[nd - 1]; ++m) {
        while (dims[next] < m) ++next;
        const double A = static_cast<double>(c.count) - w -
                         static_cast<double>(dims[next] - 1) * static_cast<double>(c.shrink);
        if (A <= 0.0) break;
        total += (dims[next] == m ? listed : 1.0) * (A * (A + 1.0) / 2.0);
    }
    return total;
}

// One coordinate of a block of pairs: D[i] = max(D[i], |a[i*step] -
// b[i*step]|), where a NaN difference leaves D[i] as it is and, for the
// first coordinate, D[i] starts at -inf; then, when nr > 0,
// far[q] += #{i : D[i] > radii[q]} for q < nr.
struct PortableOps {
    static void step(double* D, const double* a, const double* b,
                     std::int64_t step, std::int64_t len, bool first,
                     const double* radii, std::int32_t nr, std::int64_t* far) {
        if (first)
            for (std::int64_t i = 0; i < len; ++i)
                D[i] = -std::numeric_limits<double>::infinity();
        for (std::int64_t i = 0; i < len; ++i) {
            const double d = std::fabs(a[i * step] - b[i * step]);
            D[i] = d > D[i] ? d : D[i];
        }
        for (std::int32_t q = 0; q < nr; ++q) {
            const double r = radii[q];
            std::int64_t n = 0;
            for (std::int64_t i = 0; i < len; ++i) n += D[i] > r ? 1 : 0;
            far[q] += n;
        }
    }
};

void far_pair_counts_dense(const VectorColumns& c, const std::int32_t* dims,
                          std::int32_t nd, const double* radii, std::int32_t nr,
                          std::int32_t w, std::int64_t* far, ProgressSpan progress) {
    const std::int32_t mmax = dims[nd - 1];
    const std::int64_t M1 = c.count;
    double D[kBlock];
    PollPacer pacer(lag_pair_units(c, dims, nd, w, 1.0 + nr), progress);
    for (std::int64_t k = w; k < M1; ++k) {
        const std::int64_t n1 = M1 - k;  // pairs (a, a + k) of first coordinates
        const std::int64_t lag = k * c.row_step;
        for (std::int64_t a0 = 0; a0 < n1; a0 += kBlock) {
            const std::int64_t block = n1 - a0 < kBlock ? n1 - a0 : kBlock;
            std::int32_t next = 0;  // first listed dimension >= m
            for (std::int32_t m = 1; m <= mmax; ++m) {
                while (dims[next] < m) ++next;
                // D_m is needed for the pairs of the smallest listed
                // dimension >= m, the one with the most pairs.
                const std::int64_t pairs =
                    n1 - static_cast<std::int64_t>(dims[next] - 1) * c.shrink - a0;
                if (pairs <= 0) break;
                const std::int64_t len = pairs < block ? pairs : block;
                const double* column = c.base + static_cast<std::int64_t>(m - 1) * c.col_step +
                                       a0 * c.row_step;
                const bool counted = dims[next] == m;
                PortableOps::step(D, column, column + lag, c.row_step, len, m == 1,
                          radii, counted ? nr : 0, far + next * nr);
                pacer.advance(static_cast<double>(len) * (counted ? 1.0 + nr : 1.0));
            }
        }
    }
}


#ifdef PHASEKIT_X86_DISPATCH

// Bucketed counting with 256-bit vectors, for contiguous columns
// (row_step 1) and radii in ascending order (NaN last).
//
// Every column is base + j * col_step read with row step 1, so the
// difference of coordinate j of pair (a, a + k) is d[j * col_step + a] with
// d[i] = |base[i] - base[i + k]|. With the radii ascending, the radii a
// difference exceeds are always the first b of them, b = #{q : d > r_q}
// (0 for a NaN difference), and a pair of dimension m is far under radius
// q exactly when the largest b of its m coordinates exceeds q. So each lag
// turns its differences into one byte b[i] each, the bytes of a pair's
// coordinates are combined by an unsigned byte maximum (32 pairs per
// instruction), and the far count of radius q is the number of pairs whose
// byte exceeds q. At most kChunk radii are bucketed at a time, so that
// every byte stays below 128 (signed byte comparisons).

constexpr std::int32_t kChunk = 120;

// Bytes of 16 counts held in the low bytes of the 64-bit lanes of c[0..3],
// in element order.
__attribute__((target("avx2"))) inline __m128i pack_counts(const __m256i* c) {
    const __m256i words = _mm256_packus_epi16(_mm256_packus_epi32(c[0], c[1]),
                                              _mm256_packus_epi32(c[2], c[3]));
    const __m256i bytes = _mm256_packus_epi16(words, _mm256_setzero_si256());
    const __m256i spread = _mm256_permutevar8x32_epi32(bytes, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
    const __m256i ordered = _mm256_shuffle_epi8(
        spread, _mm256_setr_epi8(0, 1, 4, 5, 2, 3, 6, 7, 8, 9, 12, 13, 10, 11, 14, 15, 0, 1, 4, 5,
                                 2, 3, 6, 7, 8, 9, 12, 13, 10, 11, 14, 15));
    return _mm256_castsi256_si128(ordered);
}

// b[i] = #{q < nr : |base[i] - base[i + lag]| > radii[q]} for from <= i < to,
// every difference compared with every radius (no data-dependent branch).
// R > 0: the radii, padded with NaN to 4 * R, are held in registers.
template <int R>
__attribute__((target("avx2"))) void lag_buckets(
    const double* base, std::int64_t lag, std::int64_t from, std::int64_t to,
    const double* radii, std::int32_t padded, std::uint8_t* b) {
    const __m256d sign = _mm256_set1_pd(-0.0);
    const __m256d lowest = _mm256_set1_pd(-std::numeric_limits<double>::infinity());
    __m256d held[R > 0 ? 4 * R : 1];
    for (int q = 0; q < 4 * R; ++q) held[q] = _mm256_set1_pd(radii[q]);
    std::int64_t i = from;
    for (; i + 16 <= to; i += 16) {
        __m256i c[4];
        for (int v = 0; v < 4; ++v) {
            const __m256d diff = _mm256_sub_pd(_mm256_loadu_pd(base + i + 4 * v),
                                               _mm256_loadu_pd(base + i + lag + 4 * v));
            // |diff|, with NaN turned into -inf: both exceed no radius.
            const __m256d d = _mm256_max_pd(_mm256_andnot_pd(sign, diff), lowest);
            __m256i n = _mm256_setzero_si256();
            if (R > 0) {
                for (int q = 0; q < 4 * R; ++q)
                    n = _mm256_sub_epi64(n, _mm256_castpd_si256(_mm256_cmp_pd(d, held[q], _CMP_GT_OQ)));
            } else {
                for (std::int32_t q = 0; q < padded; ++q)
                    n = _mm256_sub_epi64(n, _mm256_castpd_si256(_mm256_cmp_pd(
                                                d, _mm256_set1_pd(radii[q]), _CMP_GT_OQ)));
            }
            c[v] = n;
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(b + i), pack_counts(c));
    }
    // The last few differences, four at a time; masked loads read nothing
    // past the end of the columns.
    const __m256i lane = _mm256_setr_epi64x(0, 1, 2, 3);
    for (; i < to; i += 4) {
        const std::int64_t n = to - i < 4 ? to - i : 4;
        const __m256i keep = _mm256_cmpgt_epi64(_mm256_set1_epi64x(n), lane);
        const __m256d diff = _mm256_sub_pd(_mm256_maskload_pd(base + i, keep),
                                           _mm256_maskload_pd(base + i + lag, keep));
        const __m256d d = _mm256_max_pd(_mm256_andnot_pd(sign, diff), lowest);
        __m256i c = _mm256_setzero_si256();
        for (std::int32_t q = 0; q < padded; ++q)
            c = _mm256_sub_epi64(
                c, _mm256_castpd_si256(_mm256_cmp_pd(d, _mm256_set1_pd(radii[q]), _CMP_GT_OQ)));
        alignas(32) std::int64_t counts[4];
        _mm256_store_si256(reinterpret_cast<__m256i*>(counts), c);
        for (std::int64_t e = 0; e < n; ++e) b[i + e] = static_cast<std::uint8_t>(counts[e]);
    }
}

// Combines coordinate bytes into B (B[a] = max(B[a], c[a]) for a < len;
// B = c for the first coordinate; c = nullptr leaves B as it is) and adds
// the number of a < len with B[a] > q0 + g, g < G, to the four 64-bit
// lanes of total[g] (summed across lanes once, at the end).
template <int G>
__attribute__((target("avx2"))) void combine_and_count(
    std::uint8_t* B, const std::uint8_t* c, bool first, std::int64_t len,
    std::int32_t q0, __m256i* total) {
    __m256i threshold[G > 0 ? G : 1];
    __m256i acc[G > 0 ? G : 1];
    for (int g = 0; g < G; ++g) {
        threshold[g] = _mm256_set1_epi8(static_cast<char>(q0 + g));
        acc[g] = _mm256_setzero_si256();
    }
    const __m256i zero = _mm256_setzero_si256();
    std::int64_t a = 0;
    int pending = 0;
    for (; a + 32 <= len; a += 32) {
        __m256i v;
        if (c != nullptr) {
            v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(c + a));
            if (!first)
                v = _mm256_max_epu8(v, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(B + a)));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(B + a), v);
        } else {
            v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(B + a));
        }
        for (int g = 0; g < G; ++g)
            acc[g] = _mm256_sub_epi8(acc[g], _mm256_cmpgt_epi8(v, threshold[g]));
        if (G > 0 && ++pending == 255) {
            for (int g = 0; g < G; ++g) {
                _mm256_storeu_si256(total + g, _mm256_add_epi64(_mm256_loadu_si256(total + g),
                                                                _mm256_sad_epu8(acc[g], zero)));
                acc[g] = zero;
            }
            pending = 0;
        }
    }
    if (a < len) {
        // The last partial run of 32: B and the bytes are padded by 32, and
        // the lanes past len are masked out of the counts.
        const __m256i lane = _mm256_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14,
                                              15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26,
                                              27, 28, 29, 30, 31);
        const __m256i keep =
            _mm256_cmpgt_epi8(_mm256_set1_epi8(static_cast<char>(len - a)), lane);
        __m256i v;
        if (c != nullptr) {
            v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(c + a));
            if (!first)
                v = _mm256_max_epu8(v, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(B + a)));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(B + a), v);
        } else {
            v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(B + a));
        }
        // At most 254 runs are pending here, so the byte counters hold one more.
        for (int g = 0; g < G; ++g)
            acc[g] = _mm256_sub_epi8(acc[g],
                                     _mm256_and_si256(_mm256_cmpgt_epi8(v, threshold[g]), keep));
    }
    // total comes from the workspace, which promises no 32-byte alignment.
    for (int g = 0; g < G; ++g)
        _mm256_storeu_si256(total + g, _mm256_add_epi64(_mm256_loadu_si256(total + g),
                                                        _mm256_sad_epu8(acc[g], zero)));
}

__attribute__((target("avx2"))) void combine_and_count_any(
    std::uint8_t* B, const std::uint8_t* c, bool first, std::int64_t len,
    std::int32_t q0, std::int32_t g, __m256i* far) {
    switch (g) {
        case 0: combine_and_count<0>(B, c, first, len, q0, far); break;
        case 1: combine_and_count<1>(B, c, first, len, q0, far); break;
        case 2: combine_and_count<2>(B, c, first, len, q0, far); break;
        case 3: combine_and_count<3>(B, c, first, len, q0, far); break;
        case 4: combine_and_count<4>(B, c, first, len, q0, far); break;
        case 5: combine_and_count<5>(B, c, first, len, q0, far); break;
        default: combine_and_count<6>(B, c, first, len, q0, far); break;
    }
}

__attribute__((target("avx2"))) void store_zero(__m256i* v) {
    _mm256_storeu_si256(v, _mm256_setzero_si256());
}

__attribute__((target("avx2"))) std::int64_t lane_total(const __m256i* v) {
    alignas(32) std::int64_t lanes[4];
    _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), _mm256_loadu_si256(v));
    return lanes[0] + lanes[1] + lanes[2] + lanes[3];
}

void far_pair_counts_bucketed(const VectorColumns& c, const std::int32_t* dims,
                              std::int32_t nd, const double* radii, std::int32_t nr,
                              std::int32_t w, std::int64_t* far, ProgressSpan progress) {
    const std::int32_t mmax = dims[nd - 1];
    const std::int64_t extent = static_cast<std::int64_t>(mmax - 1) * c.col_step + c.count;
    const std::int32_t chunk = nr < kChunk ? nr : kChunk;
    const std::int32_t padded = (chunk + 3) / 4 * 4;
    auto* offset = static_cast<std::int64_t*>(work_malloc(static_cast<std::size_t>(mmax) * sizeof(std::int64_t)));
    auto* slot = static_cast<std::int32_t*>(work_malloc(static_cast<std::size_t>(mmax) * sizeof(std::int32_t)));
    auto* part = static_cast<double*>(work_malloc(static_cast<std::size_t>(padded) * sizeof(double)));
    // Both byte arrays have 32 bytes of padding for the last partial run;
    // zero-filled so that nothing uninitialised is ever read.
    auto* b = static_cast<std::uint8_t*>(work_calloc(static_cast<std::size_t>(extent) + 32, 1));
    auto* B = static_cast<std::uint8_t*>(work_calloc(static_cast<std::size_t>(c.count) + 32, 1));
    std::int32_t next = 0;
    for (std::int32_t m = 1; m <= mmax; ++m) {
        while (dims[next] < m) ++next;
        offset[m - 1] = static_cast<std::int64_t>(dims[next] - 1) * c.shrink;
        slot[m - 1] = dims[next] == m ? next : -1;
    }
    // Four 64-bit partial counts per listed dimension and radius of a chunk.
    auto* totals = static_cast<__m256i*>(work_malloc(
        (static_cast<std::size_t>(nd) * static_cast<std::size_t>(chunk) + 1) * sizeof(__m256i)));
    constexpr std::int32_t kGroup = 6;
    // Units: per lag, its differences times a quarter of the padded radii
    // (the bucketing); per dimension, its pairs times the counting passes.
    auto groups = [](std::int32_t n) { return n > kGroup ? (n + kGroup - 1) / kGroup : 1; };
    double total = 0.0;
    for (std::int32_t r0 = 0; r0 < nr; r0 += kChunk) {
        const std::int32_t n = nr - r0 < kChunk ? nr - r0 : kChunk;
        const double A = static_cast<double>(c.count) - w;
        total += lag_pair_units(c, dims, nd, w, 1.0 + groups(n)) +
                 (A * (A + 1.0) / 2.0) * (padded / 4);
    }
    PollPacer pacer(total, progress);
    for (std::int32_t r0 = 0; r0 < nr; r0 += kChunk) {
        const std::int32_t n = nr - r0 < kChunk ? nr - r0 : kChunk;
        for (std::int64_t e = 0; e < static_cast<std::int64_t>(nd) * n; ++e)
            store_zero(totals + e);
        for (std::int32_t q = 0; q < padded; ++q)
            part[q] = q < n ? radii[r0 + q] : std::numeric_limits<double>::quiet_NaN();
        for (std::int64_t k = w; k < c.count; ++k) {
            const std::int64_t n1 = c.count - k;
            std::int64_t done = 0;
            for (std::int32_t j = 0; j < mmax; ++j) {
                const std::int64_t len = n1 - offset[j];
                if (len <= 0) break;
                const std::int64_t start = static_cast<std::int64_t>(j) * c.col_step;
                const std::int64_t from = start > done ? start : done;
                if (start + len > from) {
                    switch (padded / 4) {
                        case 1: lag_buckets<1>(c.base, k, from, start + len, part, padded, b); break;
                        case 2: lag_buckets<2>(c.base, k, from, start + len, part, padded, b); break;
                        case 3: lag_buckets<3>(c.base, k, from, start + len, part, padded, b); break;
                        default: lag_buckets<0>(c.base, k, from, start + len, part, padded, b); break;
                    }
                }
                if (start + len > done) done = start + len;
            }
            pacer.advance(static_cast<double>(n1) * (padded / 4));
            for (std::int32_t m = 1; m <= mmax; ++m) {
                const std::int64_t len = n1 - offset[m - 1];
                if (len <= 0) break;
                const std::uint8_t* column = b + static_cast<std::int64_t>(m - 1) * c.col_step;
                const std::int32_t s = slot[m - 1];
                pacer.advance(static_cast<double>(len) * (s < 0 ? 1 : 1 + groups(n)));
                if (s < 0) {
                    combine_and_count_any(B, column, m == 1, len, 0, 0, nullptr);
                    continue;
                }
                __m256i* row = totals + static_cast<std::int64_t>(s) * n;
                for (std::int32_t q0 = 0; q0 < n || q0 == 0; q0 += kGroup) {
                    const std::int32_t g = n - q0 < kGroup ? n - q0 : kGroup;
                    combine_and_count_any(B, q0 == 0 ? column : nullptr, m == 1, len, q0, g,
                                          row + q0);
                    if (n == 0) break;
                }
            }
        }
        for (std::int32_t sl = 0; sl < nd; ++sl)
            for (std::int32_t q = 0; q < n; ++q)
                far[static_cast<std::int64_t>(sl) * nr + r0 + q] +=
                    lane_total(totals + static_cast<std::int64_t>(sl) * n + q);
    }
    work_free(totals);
    work_free(B);
    work_free(b);
    work_free(part);
    work_free(slot);
    work_free(offset);
}

#endif

#ifdef PHASEKIT_AVX512_DISPATCH

// Pieces of the stream counting below, with 512-bit vectors.

#define PHASEKIT_TARGET_AVX512 __attribute__((target("avx512f,avx512bw")))

// #{q : d > radii[q]} in each 64-bit lane (ordered comparisons: a NaN
// difference or radius makes no comparison true). R > 0: R radii held in
// registers; R = 0: n radii read from memory.
template <int R>
PHASEKIT_TARGET_AVX512 inline __m512i bucket8(__m512d d, const __m512d* held,
                                              const double* radii, std::int32_t n) {
    const __m512i one = _mm512_set1_epi64(1);
    __m512i c = _mm512_setzero_si512();
    if (R > 0) {
        for (int q = 0; q < R; ++q)
            c = _mm512_mask_add_epi64(c, _mm512_cmp_pd_mask(d, held[q], _CMP_GT_OQ), c, one);
    } else {
        for (std::int32_t q = 0; q < n; ++q)
            c = _mm512_mask_add_epi64(
                c, _mm512_cmp_pd_mask(d, _mm512_set1_pd(radii[q]), _CMP_GT_OQ), c, one);
    }
    return c;
}

// S[i] = #{q < n : |base[i] - base[i + k]| > radii[q]} for i < n1. The last
// partial run of eight uses masked loads and stores, which touch nothing
// past i = n1 - 1 (and so nothing past base[n1 - 1 + k]).
template <int R>
PHASEKIT_TARGET_AVX512 void lag_bytes512(const double* base, std::int64_t k, std::int64_t n1,
                                         const double* radii, std::int32_t n,
                                         std::uint8_t* S) {
    __m512d held[R > 0 ? R : 1];
    for (int q = 0; q < R; ++q) held[q] = _mm512_set1_pd(radii[q]);
    std::int64_t i = 0;
    for (; i + 32 <= n1; i += 32) {
        __m128i part[4];
        for (int v = 0; v < 4; ++v) {
            const __m512d d = _mm512_abs_pd(_mm512_sub_pd(_mm512_loadu_pd(base + i + 8 * v),
                                                          _mm512_loadu_pd(base + i + k + 8 * v)));
            part[v] = _mm512_maskz_cvtepi64_epi8(0xFF, bucket8<R>(d, held, radii, n));
        }
        const __m256i bytes = _mm256_inserti128_si256(
            _mm256_castsi128_si256(_mm_unpacklo_epi64(part[0], part[1])),
            _mm_unpacklo_epi64(part[2], part[3]), 1);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(S + i), bytes);
    }
    for (; i < n1; i += 8) {
        const std::int64_t left = n1 - i;
        const __mmask8 keep =
            left >= 8 ? static_cast<__mmask8>(0xFF) : static_cast<__mmask8>((1u << left) - 1u);
        const __m512d d = _mm512_abs_pd(_mm512_sub_pd(_mm512_maskz_loadu_pd(keep, base + i),
                                                      _mm512_maskz_loadu_pd(keep, base + i + k)));
        _mm512_mask_cvtepi64_storeu_epi8(S + i, keep, bucket8<R>(d, held, radii, n));
    }
}

void lag_bytes512_any(const double* base, std::int64_t k, std::int64_t n1,
                      const double* radii, std::int32_t n, std::uint8_t* S) {
    switch (n) {
        case 1: lag_bytes512<1>(base, k, n1, radii, n, S); break;
        case 2: lag_bytes512<2>(base, k, n1, radii, n, S); break;
        case 3: lag_bytes512<3>(base, k, n1, radii, n, S); break;
        case 4: lag_bytes512<4>(base, k, n1, radii, n, S); break;
        case 5: lag_bytes512<5>(base, k, n1, radii, n, S); break;
        case 6: lag_bytes512<6>(base, k, n1, radii, n, S); break;
        case 7: lag_bytes512<7>(base, k, n1, radii, n, S); break;
        case 8: lag_bytes512<8>(base, k, n1, radii, n, S); break;
        case 9: lag_bytes512<9>(base, k, n1, radii, n, S); break;
        case 10: lag_bytes512<10>(base, k, n1, radii, n, S); break;
        case 11: lag_bytes512<11>(base, k, n1, radii, n, S); break;
        case 12: lag_bytes512<12>(base, k, n1, radii, n, S); break;
        default: lag_bytes512<0>(base, k, n1, radii, n, S); break;
    }
}

// Over len positions (a multiple of 64, at most kSpan): W = S for the first
// dimension, else W = max(W, S), S = nullptr leaving W as it is; then
// total[g] += #{p : W[p] > q0 + g} for g < G.
template <int G>
PHASEKIT_TARGET_AVX512 void count_span512(std::uint8_t* W, const std::uint8_t* S, bool first,
                                          std::int64_t len, std::int32_t q0,
                                          std::int64_t* total) {
    __m512i threshold[G > 0 ? G : 1];
    __m512i acc[G > 0 ? G : 1];
    for (int g = 0; g < G; ++g) {
        threshold[g] = _mm512_set1_epi8(static_cast<char>(q0 + g));
        acc[g] = _mm512_setzero_si512();
    }
    const __m512i one = _mm512_set1_epi8(1);
    for (std::int64_t p = 0; p < len; p += 64) {
        __m512i v;
        if (S != nullptr) {
            v = _mm512_loadu_si512(S + p);
            if (!first) v = _mm512_max_epu8(v, _mm512_loadu_si512(W + p));
            _mm512_storeu_si512(W + p, v);
        } else {
            v = _mm512_loadu_si512(W + p);
        }
        for (int g = 0; g < G; ++g)
            acc[g] = _mm512_mask_add_epi8(acc[g], _mm512_cmpgt_epu8_mask(v, threshold[g]),
                                          acc[g], one);
    }
    for (int g = 0; g < G; ++g) {
        std::int64_t lanes[8];
        _mm512_storeu_si512(lanes, _mm512_sad_epu8(acc[g], _mm512_setzero_si512()));
        total[g] += ((lanes[0] + lanes[1]) + (lanes[2] + lanes[3])) +
                    ((lanes[4] + lanes[5]) + (lanes[6] + lanes[7]));
    }
}

void count_span512_any(std::uint8_t* W, const std::uint8_t* S, bool first, std::int64_t len,
                       std::int32_t q0, std::int32_t g, std::int64_t* total) {
    switch (g) {
        case 0: count_span512<0>(W, S, first, len, q0, total); break;
        case 1: count_span512<1>(W, S, first, len, q0, total); break;
        case 2: count_span512<2>(W, S, first, len, q0, total); break;
        case 3: count_span512<3>(W, S, first, len, q0, total); break;
        case 4: count_span512<4>(W, S, first, len, q0, total); break;
        case 5: count_span512<5>(W, S, first, len, q0, total); break;
        case 6: count_span512<6>(W, S, first, len, q0, total); break;
        case 7: count_span512<7>(W, S, first, len, q0, total); break;
        case 8: count_span512<8>(W, S, first, len, q0, total); break;
        case 9: count_span512<9>(W, S, first, len, q0, total); break;
        case 10: count_span512<10>(W, S, first, len, q0, total); break;
        case 11: count_span512<11>(W, S, first, len, q0, total); break;
        default: count_span512<12>(W, S, first, len, q0, total); break;
    }
}

#endif

#ifdef PHASEKIT_X86_DISPATCH

// Stream counting, for contiguous columns (row_step 1) laid out as delay
// vectors (col_step == shrink == s): coordinate j of vector a is
// base[a + j * s], and dimension m has count - (m - 1) * s vectors.
//
// For lag k the pairs are (a, a + k), and coordinate j of pair a has the
// difference d[a + j * s], d[i] = |base[i] - base[i + k]| for i < n1 =
// count - k; pair a of dimension m exists for a < n1 - (m - 1) * s. As in
// the lag-by-lag path each difference becomes the byte b = #{q : d > r_q}
// (radii ascending, NaN last), and pair a of dimension m is far under
// radius q exactly when max_{j<m} b[a + j * s] > q.
//
// The bytes of many lags are laid one after another into one stream, the
// bytes of each lag followed by (mmax - 1) * s pad bytes kPad, larger than
// every bucket byte. Over the stream, position p of dimension m takes
// W_m(p) = max_{j<m} S[p + j * s]. A position that is a pair of its lag
// reads only bytes of that lag; every other position (the last (m - 1) * s
// positions of a lag, the pads, the tail up to a multiple of 64) reads a
// pad, so it counts as far under every radius. Counting W_m(p) > q over all
// positions and taking away the positions that are no pair leaves the far
// count of the pairs, as an integer; the counting runs over long stretches
// of the stream with no work per lag.

constexpr std::uint8_t kPad = 127;
// Positions counted per pass over the dimensions (a multiple of 64; at
// most 255 * 64, so that the 512-bit byte counters cannot wrap).
constexpr std::int64_t kSpan = 8192;
// Stream bytes gathered before they are counted, when no lag is longer.
constexpr std::int64_t kBatch = 16384;

// The 256-bit pieces: bytes of a lag by lag_buckets (the radii padded to a
// multiple of four), counting by combine_and_count.
struct StreamOps256 {
    static constexpr std::int32_t kThresholds = 6;
    static void bytes(const double* base, std::int64_t k, std::int64_t n1, const double* radii,
                      std::int32_t n, std::uint8_t* S) {
        const std::int32_t padded = (n + 3) / 4 * 4;
        switch (padded / 4) {
            case 1: lag_buckets<1>(base, k, 0, n1, radii, padded, S); break;
            case 2: lag_buckets<2>(base, k, 0, n1, radii, padded, S); break;
            case 3: lag_buckets<3>(base, k, 0, n1, radii, padded, S); break;
            default: lag_buckets<0>(base, k, 0, n1, radii, padded, S); break;
        }
    }
    static void count(std::uint8_t* W, const std::uint8_t* S, bool first, std::int64_t len,
                      std::int32_t q0, std::int32_t g, std::int64_t* total) {
        if (g == 0) {
            combine_and_count_any(W, S, first, len, q0, 0, nullptr);
            return;
        }
        __m256i lanes[kThresholds];
        for (std::int32_t e = 0; e < g; ++e) store_zero(lanes + e);
        combine_and_count_any(W, S, first, len, q0, g, lanes);
        for (std::int32_t e = 0; e < g; ++e) total[e] += lane_total(lanes + e);
    }
};

#ifdef PHASEKIT_AVX512_DISPATCH
struct StreamOps512 {
    static constexpr std::int32_t kThresholds = 12;
    static void bytes(const double* base, std::int64_t k, std::int64_t n1, const double* radii,
                      std::int32_t n, std::uint8_t* S) {
        lag_bytes512_any(base, k, n1, radii, n, S);
    }
    static void count(std::uint8_t* W, const std::uint8_t* S, bool first, std::int64_t len,
                      std::int32_t q0, std::int32_t g, std::int64_t* total) {
        count_span512_any(W, S, first, len, q0, g, total);
    }
};
#endif

template <class Ops>
void far_pair_counts_stream(const VectorColumns& c, const std::int32_t* dims,
                            std::int32_t nd, const double* radii, std::int32_t nr,
                            std::int32_t w, std::int64_t* far, ProgressSpan progress) {
    const std::int32_t mmax = dims[nd - 1];
    const std::int64_t s = c.col_step;
    const std::int64_t pad = static_cast<std::int64_t>(mmax - 1) * s;
    // Lags that hold a pair of the smallest listed dimension.
    const std::int64_t lag_end = c.count - static_cast<std::int64_t>(dims[0] - 1) * s;
    if (lag_end <= w) return;
    const std::int64_t longest = c.count - w + pad;
    // Every lag's bytes and pads: sum over k of (count - k + pad).
    const std::int64_t lags = lag_end - w;
    const std::int64_t whole = lags * (c.count - w + pad) - lags * (lags - 1) / 2;
    std::int64_t cap = longest > kBatch ? longest : kBatch;
    if (cap > whole) cap = whole;
    const std::int32_t chunk = nr < kChunk ? nr : kChunk;
    // The stream has room for the pads read past its last lag and for the
    // tail up to a multiple of 64.
    auto* S = static_cast<std::uint8_t*>(work_malloc(static_cast<std::size_t>(cap + pad + 64)));
    auto* W = static_cast<std::uint8_t*>(work_malloc(static_cast<std::size_t>(kSpan)));
    auto* slot = static_cast<std::int32_t*>(work_malloc(static_cast<std::size_t>(mmax) * sizeof(std::int32_t)));
    auto* pairs = static_cast<std::int64_t*>(work_malloc(static_cast<std::size_t>(nd) * sizeof(std::int64_t)));
    auto* counted = static_cast<std::int64_t*>(work_malloc(
        static_cast<std::size_t>(nd) * static_cast<std::size_t>(chunk) * sizeof(std::int64_t)));
    // The radii of a chunk, padded with NaN (exceeded by nothing) to a
    // multiple of four.
    const std::int32_t padded = (chunk + 3) / 4 * 4;
    auto* part = static_cast<double*>(work_malloc(static_cast<std::size_t>(padded) * sizeof(double)));
    for (std::int32_t m = 0; m < mmax; ++m) slot[m] = -1;
    for (std::int32_t sl = 0; sl < nd; ++sl) slot[dims[sl] - 1] = sl;
    // Units: per lag, its bytes times a quarter of the padded radii; per
    // span of the stream and dimension, its positions times the passes.
    auto passes = [](std::int32_t n, bool listed) {
        return listed ? 1 + (n + Ops::kThresholds - 1) / Ops::kThresholds : 1;
    };
    double total = 0.0;
    for (std::int32_t r0 = 0; r0 < nr; r0 += kChunk) {
        const std::int32_t n = nr - r0 < kChunk ? nr - r0 : kChunk;
        double per_position = 0.0;
        for (std::int32_t m = 0; m < mmax; ++m) per_position += passes(n, slot[m] >= 0);
        total += static_cast<double>(whole) * per_position +
                 static_cast<double>(whole - lags * pad) * ((n + 3) / 4);
    }
    PollPacer pacer(total, progress);
    for (std::int32_t r0 = 0; r0 < nr; r0 += kChunk) {
        const std::int32_t n = nr - r0 < kChunk ? nr - r0 : kChunk;
        for (std::int32_t q = 0; q < padded; ++q)
            part[q] = q < n ? radii[r0 + q] : std::numeric_limits<double>::quiet_NaN();
        for (std::int32_t sl = 0; sl < nd; ++sl) pairs[sl] = 0;
        for (std::int64_t e = 0; e < static_cast<std::int64_t>(nd) * n; ++e) counted[e] = 0;
        std::int64_t used = 0;
        // Counts the stream S[0, used) and adds the far counts to far.
        auto count_stream = [&]() {
            const std::int64_t positions = (used + 63) / 64 * 64;
            std::memset(S + used, kPad, static_cast<std::size_t>(positions - used + pad));
            for (std::int64_t p0 = 0; p0 < positions; p0 += kSpan) {
                const std::int64_t len = positions - p0 < kSpan ? positions - p0 : kSpan;
                for (std::int32_t m = 1; m <= mmax; ++m) {
                    const std::uint8_t* column = S + p0 + static_cast<std::int64_t>(m - 1) * s;
                    const std::int32_t sl = slot[m - 1];
                    pacer.advance(static_cast<double>(len) * passes(n, sl >= 0));
                    if (sl < 0) {
                        Ops::count(W, column, m == 1, len, 0, 0, nullptr);
                        continue;
                    }
                    std::int64_t* row = counted + static_cast<std::int64_t>(sl) * n;
                    for (std::int32_t q0 = 0; q0 < n; q0 += Ops::kThresholds) {
                        const std::int32_t g =
                            n - q0 < Ops::kThresholds ? n - q0 : Ops::kThresholds;
                        Ops::count(W, q0 == 0 ? column : nullptr, m == 1, len, q0, g,
                                          row + q0);
                    }
                }
            }
            // Every position that is no pair was counted as far.
            for (std::int32_t sl = 0; sl < nd; ++sl) {
                for (std::int32_t q = 0; q < n; ++q) {
                    std::int64_t& C = counted[static_cast<std::int64_t>(sl) * n + q];
                    far[static_cast<std::int64_t>(sl) * nr + r0 + q] += C - (positions - pairs[sl]);
                    C = 0;
                }
                pairs[sl] = 0;
            }
            used = 0;
        };
        for (std::int64_t k = w; k < lag_end; ++k) {
            const std::int64_t n1 = c.count - k;
            if (used + n1 + pad > cap) count_stream();
            Ops::bytes(c.base, k, n1, part, n, S + used);
            pacer.advance(static_cast<double>(n1) * ((n + 3) / 4));
            std::memset(S + used + n1, kPad, static_cast<std::size_t>(pad));
            for (std::int32_t sl = 0; sl < nd; ++sl) {
                const std::int64_t p = n1 - static_cast<std::int64_t>(dims[sl] - 1) * s;
                if (p > 0) pairs[sl] += p;
            }
            used += n1 + pad;
        }
        if (used > 0) count_stream();
    }
    work_free(part);
    work_free(counted);
    work_free(pairs);
    work_free(slot);
    work_free(W);
    work_free(S);
}

#endif

}  // namespace

void order_radii(const double* radii, std::int32_t k, std::int32_t* order) {
    for (std::int32_t q = 0; q < k; ++q) order[q] = q;
    std::sort(order, order + k, [radii](std::int32_t a, std::int32_t b) {
        const double ra = radii[a];
        const double rb = radii[b];
        return ra == ra && (rb != rb || ra < rb);
    });
}

bool counting_path_available(CountingPath path) {
    switch (path) {
        case CountingPath::portable: return true;
        case CountingPath::avx2:
#ifdef PHASEKIT_X86_DISPATCH
            return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt");
#else
            return false;
#endif
        case CountingPath::avx512:
#ifdef PHASEKIT_AVX512_DISPATCH
            return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
#else
            return false;
#endif
    }
    return false;
}

void far_pair_counts_using(CountingPath path, const VectorColumns& columns,
                           const std::int32_t* dims, std::int32_t nd, const double* radii,
                           std::int32_t nr, std::int32_t w, std::int64_t* far,
                           ProgressSpan progress) {
    static_cast<void>(path);  // only the portable loops where nothing is dispatched
    if (nd <= 0 || nr <= 0 || columns.count <= 0) return;
#ifdef PHASEKIT_AVX512_DISPATCH
    if (path == CountingPath::avx512 && columns.row_step == 1 &&
        columns.col_step == columns.shrink && counting_path_available(CountingPath::avx512)) {
        far_pair_counts_stream<StreamOps512>(columns, dims, nd, radii, nr, w, far, progress);
        return;
    }
#endif
#ifdef PHASEKIT_X86_DISPATCH
    if (path != CountingPath::portable && columns.row_step == 1 &&
        counting_path_available(CountingPath::avx2)) {
        if (columns.col_step == columns.shrink)
            far_pair_counts_stream<StreamOps256>(columns, dims, nd, radii, nr, w, far, progress);
        else
            far_pair_counts_bucketed(columns, dims, nd, radii, nr, w, far, progress);
        return;
    }
#endif
    far_pair_counts_dense(columns, dims, nd, radii, nr, w, far, progress);
}

void far_pair_counts(const VectorColumns& columns, const std::int32_t* dims,
                     std::int32_t nd, const double* radii, std::int32_t nr,
                     std::int32_t w, std::int64_t* far, ProgressSpan progress) {
    far_pair_counts_using(CountingPath::avx512, columns, dims, nd, radii, nr, w, far, progress);
}

}  // namespace phasekit
