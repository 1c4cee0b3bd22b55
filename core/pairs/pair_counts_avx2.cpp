// The 256-bit counting paths (x86-64 with AVX2): lag by lag for any
// contiguous columns, and over a stream of lags for delay vectors.
#include <cstdint>
#include <cstring>
#include <limits>

#include "pairs/counting_paths.h"

#ifdef PHASEKIT_X86_DISPATCH

#include <immintrin.h>

#include "pairs/constant_dispatch.h"
#include "pairs/lag_stream.h"

namespace phasekit::pairs {
namespace {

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
// byte exceeds q. At most kChunk radii are bucketed at a time.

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

// The same bytes from the high 32-bit words, eight differences per compare.
// For d >= +0, d > r exactly when the bits of d, read as an unsigned 64-bit
// integer, exceed those of r, so d > r follows from the high words alone
// whenever they differ: with t(r) the high word of r >= +0 (the sign of -0.0
// cleared), -1 for r < 0 (exceeded by every d >= +0) and INT32_MAX for a NaN
// radius (exceeded by nothing), d > r == (hi(d) > t(r)) as signed integers
// unless hi(d) == t(r). A NaN difference, turned into -inf, has a negative
// high word below every t and exceeds nothing, as it should. With the radii
// ascending the t ascend too, so the count b of the t below hi(d) points at
// the only radii whose t can equal hi(d), from t[b] on. When no two radii
// >= +0 share a high word, only r_b can: a lane level with t[b] adds
// lo(d) > lo(r_b) (unsigned), read from a table of the low words as t[b] is
// from the table of the t. Otherwise the lanes of eight differences with
// such a lane are counted again with the double compares.
inline std::int32_t high_word_threshold(double r) {
    if (r != r) return std::numeric_limits<std::int32_t>::max();
    if (r < 0.0) return -1;
    std::uint64_t bits;
    std::memcpy(&bits, &r, sizeof bits);
    return static_cast<std::int32_t>((bits >> 32) & 0x7FFFFFFFu);
}

// The radii of a chunk as the bytes take them, prepared once per chunk:
// n radii ascending (NaN last), padded with NaN to `padded`, and for n <= 15
// the tables of lag_bytes_high_words: t of each radius then INT32_MIN (a
// value no high word takes, the lanes above every radius), the low words
// offset by INT32_MIN for signed compares, and whether no two radii >= +0
// share a high word.
struct BucketRadii {
    const double* radii;
    std::int32_t n;
    std::int32_t padded;
    std::int32_t highs[16];
    std::int32_t lows[16];
    bool distinct;
};

BucketRadii bucket_radii(const double* radii, std::int32_t n, std::int32_t padded) {
    BucketRadii r{radii, n, padded, {}, {}, true};
    for (int q = 0; q < 16; ++q) {
        const bool held = q < n && n <= 15;
        r.highs[q] = held ? high_word_threshold(radii[q]) : std::numeric_limits<std::int32_t>::min();
        std::uint64_t bits = 0;
        if (held) std::memcpy(&bits, &radii[q], sizeof bits);
        r.lows[q] = static_cast<std::int32_t>(static_cast<std::uint32_t>(bits) ^ 0x80000000u);
        if (held && q > 0 && r.highs[q] >= 0 && r.highs[q] == r.highs[q - 1]) r.distinct = false;
    }
    return r;
}

// Counts of eight differences, #{q < R : d > radii[q]}, by the double
// compares, laid out as lag_bytes_high_words lays out its lanes.
template <int R>
__attribute__((target("avx2"))) inline __m256i double_counts(__m256d d0, __m256d d1,
                                                             const double* radii) {
    __m256i c0 = _mm256_setzero_si256(), c1 = _mm256_setzero_si256();
    for (int q = 0; q < R; ++q) {
        const __m256d r = _mm256_set1_pd(radii[q]);
        c0 = _mm256_sub_epi64(c0, _mm256_castpd_si256(_mm256_cmp_pd(d0, r, _CMP_GT_OQ)));
        c1 = _mm256_sub_epi64(c1, _mm256_castpd_si256(_mm256_cmp_pd(d1, r, _CMP_GT_OQ)));
    }
    return _mm256_castps_si256(_mm256_shuffle_ps(_mm256_castsi256_ps(c0), _mm256_castsi256_ps(c1),
                                                 _MM_SHUFFLE(2, 0, 2, 0)));
}

// b[i] = #{q < R : |base[i] - base[i + lag]| > radii[q]} for from <= i < to,
// 1 <= R <= 15 radii ascending (NaN last). The counts of eight differences
// d[i..i+8) sit in the order i + (0 1 4 5 2 3 6 7) of their 32-bit lanes
// (the high words of two vectors of four, as vshufps takes them), which
// the byte shuffle at the store undoes.
template <int R>
__attribute__((target("avx2"))) void lag_bytes_high_words(
    const double* base, std::int64_t lag, std::int64_t from, std::int64_t to,
    const BucketRadii& radii, std::uint8_t* b) {
    const __m256d sign = _mm256_set1_pd(-0.0);
    const __m256d lowest = _mm256_set1_pd(-std::numeric_limits<double>::infinity());
    __m256i t[R];
    for (int q = 0; q < R; ++q) t[q] = _mm256_set1_epi32(radii.highs[q]);
    const bool distinct = radii.distinct;
    const __m256i low_table = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(radii.highs));
    const __m256i high_table =
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(radii.highs + 8));
    const __m256i low_lows = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(radii.lows));
    const __m256i high_lows = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(radii.lows + 8));
    const __m256i flip = _mm256_set1_epi32(std::numeric_limits<std::int32_t>::min());
    const __m256i seven = _mm256_set1_epi32(7);
    const __m256i order = _mm256_setr_epi8(0, 1, 8, 9, 2, 3, 10, 11, 4, 5, 12, 13, 6, 7, 14, 15,
                                           0, 1, 8, 9, 2, 3, 10, 11, 4, 5, 12, 13, 6, 7, 14, 15);
    std::int64_t i = from;
    for (; i + 32 <= to; i += 32) {
        __m256i c[4];
        for (int v = 0; v < 4; ++v) {
            const double* a = base + i + 8 * v;
            const __m256d d0 = _mm256_max_pd(
                _mm256_andnot_pd(sign, _mm256_sub_pd(_mm256_loadu_pd(a), _mm256_loadu_pd(a + lag))),
                lowest);
            const __m256d d1 = _mm256_max_pd(
                _mm256_andnot_pd(sign, _mm256_sub_pd(_mm256_loadu_pd(a + 4),
                                                     _mm256_loadu_pd(a + 4 + lag))),
                lowest);
            const __m256i h = _mm256_castps_si256(_mm256_shuffle_ps(
                _mm256_castpd_ps(d0), _mm256_castpd_ps(d1), _MM_SHUFFLE(3, 1, 3, 1)));
            __m256i n = _mm256_setzero_si256();
            for (int q = 0; q < R; ++q) n = _mm256_sub_epi32(n, _mm256_cmpgt_epi32(h, t[q]));
            const __m256i upper = _mm256_cmpgt_epi32(n, seven);
            __m256i at = _mm256_permutevar8x32_epi32(low_table, n);
            if (R >= 8)
                at = _mm256_blendv_epi8(at, _mm256_permutevar8x32_epi32(high_table, n), upper);
            const __m256i level = _mm256_cmpeq_epi32(at, h);
            if (_mm256_movemask_epi8(level) != 0) {
                if (distinct) {
                    __m256i low_r = _mm256_permutevar8x32_epi32(low_lows, n);
                    if (R >= 8)
                        low_r = _mm256_blendv_epi8(low_r, _mm256_permutevar8x32_epi32(high_lows, n),
                                                   upper);
                    const __m256i low_d = _mm256_xor_si256(
                        flip, _mm256_castps_si256(_mm256_shuffle_ps(
                                  _mm256_castpd_ps(d0), _mm256_castpd_ps(d1), _MM_SHUFFLE(2, 0, 2, 0))));
                    n = _mm256_sub_epi32(
                        n, _mm256_and_si256(level, _mm256_cmpgt_epi32(low_d, low_r)));
                } else {
                    n = double_counts<R>(d0, d1, radii.radii);
                }
            }
            c[v] = n;
        }
        const __m256i bytes = _mm256_packus_epi16(_mm256_packs_epi32(c[0], c[1]),
                                                  _mm256_packs_epi32(c[2], c[3]));
        const __m256i ordered = _mm256_shuffle_epi8(
            _mm256_permute4x64_epi64(bytes, _MM_SHUFFLE(3, 1, 2, 0)), order);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(b + i), ordered);
    }
    if (i < to) lag_buckets<0>(base, lag, i, to, radii.radii, R, b);
}

// Bytes of a lag by the high words for up to 15 radii, else by the double
// compares of lag_buckets.
__attribute__((target("avx2"))) void lag_bytes(const double* base, std::int64_t lag,
                                               std::int64_t from, std::int64_t to,
                                               const BucketRadii& radii, std::uint8_t* b) {
    if (radii.n <= 15 && to - from >= 32) {
        with_constant<15>(radii.n, [&](auto R) {
            if constexpr (decltype(R)::value > 0)
                lag_bytes_high_words<decltype(R)::value>(base, lag, from, to, radii, b);
        });
        return;
    }
    with_constant<3>(radii.padded / 4, [&](auto R) {
        lag_buckets<decltype(R)::value>(base, lag, from, to, radii.radii, radii.padded, b);
    });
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

void combine_and_count_any(std::uint8_t* B, const std::uint8_t* c, bool first,
                           std::int64_t len, std::int32_t q0, std::int32_t g, __m256i* total) {
    with_constant<6>(g, [&](auto G) {
        combine_and_count<decltype(G)::value>(B, c, first, len, q0, total);
    });
}

__attribute__((target("avx2"))) void store_zero(__m256i* v) {
    _mm256_storeu_si256(v, _mm256_setzero_si256());
}

__attribute__((target("avx2"))) std::int64_t lane_total(const __m256i* v) {
    alignas(32) std::int64_t lanes[4];
    _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), _mm256_loadu_si256(v));
    return lanes[0] + lanes[1] + lanes[2] + lanes[3];
}

}  // namespace

void far_pair_counts_bucketed_avx2(const VectorColumns& c, const std::int32_t* dims,
                                   std::int32_t nd, const double* radii, std::int32_t nr,
                                   LagRange range, std::int64_t* far, PairCountScratch& scratch,
                                   ProgressSpan progress) {
    // Lags range.first <= k < lag_end; the pacer's units count from the
    // first, so a range ends below the whole of its span.
    const std::int32_t w = static_cast<std::int32_t>(range.first);
    const std::int64_t lag_end = range.end < c.count ? range.end : c.count;
    const std::int32_t mmax = dims[nd - 1];
    const std::int64_t extent = static_cast<std::int64_t>(mmax - 1) * c.col_step + c.count;
    const std::int32_t chunk = nr < kChunk ? nr : kChunk;
    const std::int32_t padded = (chunk + 3) / 4 * 4;
    auto* offset = scratch_array<std::int64_t>(scratch, 0, mmax);
    auto* slot = scratch_array<std::int32_t>(scratch, 1, mmax);
    auto* part = scratch_array<double>(scratch, 2, padded);
    // Both byte arrays have 32 bytes of padding for the last partial run.
    auto* b = scratch_array<std::uint8_t>(scratch, 3, extent + 32);
    auto* B = scratch_array<std::uint8_t>(scratch, 4, static_cast<std::int64_t>(c.count) + 32);
    std::int32_t next = 0;
    for (std::int32_t m = 1; m <= mmax; ++m) {
        while (dims[next] < m) ++next;
        offset[m - 1] = static_cast<std::int64_t>(dims[next] - 1) * c.shrink;
        slot[m - 1] = dims[next] == m ? next : -1;
    }
    // Four 64-bit partial counts per listed dimension and radius of a chunk.
    auto* totals = scratch_array<__m256i>(scratch, 5, static_cast<std::int64_t>(nd) * chunk + 1);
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
        const BucketRadii prepared = bucket_radii(part, n, padded);
        for (std::int64_t k = w; k < lag_end; ++k) {
            const std::int64_t n1 = c.count - k;
            std::int64_t done = 0;
            for (std::int32_t j = 0; j < mmax; ++j) {
                const std::int64_t len = n1 - offset[j];
                if (len <= 0) break;
                const std::int64_t start = static_cast<std::int64_t>(j) * c.col_step;
                const std::int64_t from = start > done ? start : done;
                if (start + len > from) lag_bytes(c.base, k, from, start + len, prepared, b);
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
}

namespace {

// The 256-bit pieces: bytes of a lag by lag_buckets (the radii padded to a
// multiple of four), counting by combine_and_count.
// The stream's counting for the first G <= 12 radii: as combine_and_count
// with q0 = 0 over len positions (a multiple of 64), the thresholds 0 ..
// G - 1 known when compiled, so that they need no registers of their own
// and all G byte counters stay in registers in one pass. The counters are
// summed every 4096 positions, before a byte can wrap.
template <int G>
__attribute__((target("avx2"))) void count_span256(std::uint8_t* W, const std::uint8_t* S,
                                                   bool first, std::int64_t len,
                                                   std::int64_t* total) {
    const __m256i zero = _mm256_setzero_si256();
    __m256i lanes[G > 0 ? G : 1];
    for (int g = 0; g < G; ++g) lanes[g] = zero;
    for (std::int64_t p0 = 0; p0 < len; p0 += 4096) {
        const std::int64_t p1 = len - p0 < 4096 ? len : p0 + 4096;
        __m256i acc[G > 0 ? G : 1];
        for (int g = 0; g < G; ++g) acc[g] = zero;
        for (std::int64_t p = p0; p < p1; p += 32) {
            __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(S + p));
            if (!first) v = _mm256_max_epu8(v, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(W + p)));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(W + p), v);
            for (int g = 0; g < G; ++g)
                acc[g] = _mm256_sub_epi8(acc[g], _mm256_cmpgt_epi8(v, _mm256_set1_epi8(static_cast<char>(g))));
        }
        for (int g = 0; g < G; ++g) lanes[g] = _mm256_add_epi64(lanes[g], _mm256_sad_epu8(acc[g], zero));
    }
    for (int g = 0; g < G; ++g) {
        std::int64_t l[4];
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(l), lanes[g]);
        total[g] += (l[0] + l[1]) + (l[2] + l[3]);
    }
}

struct StreamOps256 {
    static constexpr std::int32_t kThresholds = 12;
    using Element = std::uint8_t;
    static constexpr std::uint8_t kPadByte = kPad;
    static constexpr std::int64_t kSpan = pairs::kSpan;
    using Radii = BucketRadii;
    // n radii padded with NaN to a multiple of four.
    static Radii prepare(const double* radii, std::int32_t n) {
        return bucket_radii(radii, n, (n + 3) / 4 * 4);
    }
    static void bytes(const double* base, std::int64_t k, std::int64_t n1, const Radii& radii,
                      std::uint8_t* S) {
        lag_bytes(base, k, 0, n1, radii, S);
    }
    static void bytes_of(const double* base, std::int64_t k, std::int64_t n1,
                         const double* radii, std::int32_t n, std::uint8_t* S) {
        bytes(base, k, n1, prepare(radii, n), S);
    }
    static void count(std::uint8_t* W, const std::uint8_t* S, bool first, std::int64_t len,
                      std::int32_t q0, std::int32_t g, std::int64_t* total) {
        if (g == 0) {
            combine_and_count_any(W, S, first, len, q0, 0, nullptr);
            return;
        }
        if (q0 == 0 && S != nullptr) {
            with_constant<kThresholds>(g, [&](auto G) {
                if constexpr (decltype(G)::value > 0)
                    count_span256<decltype(G)::value>(W, S, first, len, total);
            });
            return;
        }
        // Radii past the first twelve: six at a time over W as it stands.
        for (std::int32_t g0 = 0; g0 < g; g0 += 6)
            count_group(W, len, q0 + g0, g - g0 < 6 ? g - g0 : 6, total + g0);
    }
    static void count_group(std::uint8_t* W, std::int64_t len, std::int32_t q0, std::int32_t g,
                            std::int64_t* total) {
        __m256i lanes[6];
        const std::uint8_t* S = nullptr;
        const bool first = false;
        for (std::int32_t e = 0; e < g; ++e) store_zero(lanes + e);
        combine_and_count_any(W, S, first, len, q0, g, lanes);
        for (std::int32_t e = 0; e < g; ++e) total[e] += lane_total(lanes + e);
    }
};

}  // namespace

void far_pair_counts_stream_avx2(const VectorColumns& c, const std::int32_t* dims,
                                 std::int32_t nd, const double* radii, std::int32_t nr,
                                 LagRange range, std::int64_t* far, PairCountScratch& scratch,
                                 ProgressSpan progress) {
    far_pair_counts_stream<StreamOps256>(c, dims, nd, radii, nr, range, far, scratch, progress);
}

StreamPieces stream_pieces_avx2() {
    return StreamPieces{StreamOps256::kThresholds, StreamOps256::bytes_of, StreamOps256::count};
}

}  // namespace phasekit::pairs

#endif
