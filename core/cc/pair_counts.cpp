#include "cc/pair_counts.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "cc/correlation_value.h"
#include "common/workspace.h"

#if defined(__GNUC__) && defined(__x86_64__)
#define PHASEKIT_X86_DISPATCH 1
#include <immintrin.h>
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
                          std::int32_t w, std::int64_t* far) {
    const std::int32_t mmax = dims[nd - 1];
    const std::int64_t M1 = c.count;
    double D[kBlock];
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
                              std::int32_t w, std::int64_t* far) {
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
            for (std::int32_t m = 1; m <= mmax; ++m) {
                const std::int64_t len = n1 - offset[m - 1];
                if (len <= 0) break;
                const std::uint8_t* column = b + static_cast<std::int64_t>(m - 1) * c.col_step;
                const std::int32_t s = slot[m - 1];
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

}  // namespace

void order_radii(const double* radii, std::int32_t k, std::int32_t* order) {
    for (std::int32_t q = 0; q < k; ++q) order[q] = q;
    std::sort(order, order + k, [radii](std::int32_t a, std::int32_t b) {
        const double ra = radii[a];
        const double rb = radii[b];
        return ra == ra && (rb != rb || ra < rb);
    });
}

void far_pair_counts_portable(const VectorColumns& columns, const std::int32_t* dims,
                              std::int32_t nd, const double* radii, std::int32_t nr,
                              std::int32_t w, std::int64_t* far) {
    if (nd <= 0 || nr <= 0 || columns.count <= 0) return;
    far_pair_counts_dense(columns, dims, nd, radii, nr, w, far);
}

void far_pair_counts(const VectorColumns& columns, const std::int32_t* dims,
                     std::int32_t nd, const double* radii, std::int32_t nr,
                     std::int32_t w, std::int64_t* far) {
    if (nd <= 0 || nr <= 0 || columns.count <= 0) return;
#ifdef PHASEKIT_X86_DISPATCH
    if (columns.row_step == 1 && __builtin_cpu_supports("avx2") &&
        __builtin_cpu_supports("popcnt")) {
        far_pair_counts_bucketed(columns, dims, nd, radii, nr, w, far);
        return;
    }
#endif
    far_pair_counts_dense(columns, dims, nd, radii, nr, w, far);
}

}  // namespace phasekit
