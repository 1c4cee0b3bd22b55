// The 512-bit counting path (x86-64 with AVX-512BW): over a stream of lags,
// for delay vectors read from a series.
#include <cstdint>
#include <cstring>
#include <limits>

#include "pairs/counting_paths.h"

#ifdef PHASEKIT_AVX512_DISPATCH

// GCC 12 takes the self-initialised _mm512_undefined_* of its own
// intrinsics for uninitialised values once they are inlined deep enough.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
// GCC for Windows warns that a 512-bit vector return changes the ABI; every
// function here that takes or returns a vector is inlined, so none crosses
// a call.
#pragma GCC diagnostic ignored "-Wpsabi"
#include <immintrin.h>

#include "pairs/constant_dispatch.h"
#include "pairs/lag_stream.h"

namespace phasekit::pairs {
namespace {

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
    with_constant<12>(n, [&](auto R) {
        lag_bytes512<decltype(R)::value>(base, k, n1, radii, n, S);
    });
}

// The same bytes from the high 32-bit words, sixteen differences per
// compare, for up to kHighRadii radii. For d >= +0, d > r exactly when the
// bits of d, read as an unsigned integer, exceed those of r, so d > r
// follows from the high words hi(d) > t(r) (signed) whenever they differ:
// t(r) the high word of r >= +0 (the sign of -0.0 cleared), -1 for r < 0
// and INT32_MAX for a NaN radius; a NaN difference, turned into -inf, has a
// negative high word below every t and exceeds nothing. With the radii
// ascending so are the t, so the count n of the t below hi(d) is found by
// a binary search over them (one compare per halving instead of one per
// radius), and it points at the only radius whose t can equal hi(d), r_n,
// when no two radii >= +0 share a high word: a lane level with t[n] adds
// lo(d) > lo(r_n) (unsigned). Where two radii share one, sixteen
// differences with a level lane are counted by the double compares.
constexpr std::int32_t kHighRadii = 31;
// Below this many radii the fixed work of the high words (the shuffles of
// the words and the look-ups of the level) costs as much as the double
// compares save.
constexpr std::int32_t kLeastHighRadii = 8;

struct HighWordRadii {
    const double* radii;
    std::int32_t n;
    bool high;      // n <= kHighRadii: the tables below hold
    bool distinct;  // no two radii >= +0 share a high word
    // t of each radius, then INT32_MAX (above every high word a difference
    // has: the search never passes it, and no lane is level with it); the
    // low words.
    alignas(64) std::int32_t highs[32];
    alignas(64) std::int32_t lows[32];
};

HighWordRadii high_word_radii(const double* radii, std::int32_t n) {
    HighWordRadii r{radii, n, n <= kHighRadii, true, {}, {}};
    for (std::int32_t q = 0; q < 32; ++q) {
        const bool held = r.high && q < n;
        std::uint64_t bits = 0;
        if (held) std::memcpy(&bits, &radii[q], sizeof bits);
        const double v = held ? radii[q] : 0.0;
        r.highs[q] = !held || v != v ? std::numeric_limits<std::int32_t>::max()
                     : v < 0.0       ? -1
                                     : static_cast<std::int32_t>((bits >> 32) & 0x7FFFFFFFu);
        r.lows[q] = static_cast<std::int32_t>(static_cast<std::uint32_t>(bits));
        if (held && q > 0 && r.highs[q] >= 0 && r.highs[q] < std::numeric_limits<std::int32_t>::max() &&
            r.highs[q] == r.highs[q - 1])
            r.distinct = false;
    }
    return r;
}

// |a[j] - a[j + k]| for j < 8, a NaN difference turned into -inf: the
// maximum instruction returns its second operand when the first is NaN.
PHASEKIT_TARGET_AVX512 inline __m512d absolute_difference(const double* a, std::int64_t k,
                                                         __m512d lowest) {
    const __m512d d = _mm512_abs_pd(_mm512_sub_pd(_mm512_loadu_pd(a), _mm512_loadu_pd(a + k)));
    return _mm512_max_pd(d, lowest);
}

// The halvings that find a count of 0 ... R: the least L with 2^L > R.
constexpr int search_steps(int R) {
    int L = 0;
    while ((1 << L) <= R) ++L;
    return L;
}

// The t at n + 2^step - 1 of each lane, from the table of the t moved
// down by 2^step - 1 (the rest INT32_MAX): one look-up per halving.
template <int R>
PHASEKIT_TARGET_AVX512 inline __m512i t_at(__m512i n, __m512i below_a, __m512i below_b) {
    return R < 16 ? _mm512_permutexvar_epi32(n, below_a)
                  : _mm512_permutex2var_epi32(below_a, n, below_b);
}

// Hands the counts of each run of 32 differences d[i .. i + 32), i < n1 -
// 31, to emit(i, first sixteen, last sixteen), each a vector of sixteen
// 32-bit counts in the order of the differences; returns the end of the
// runs.
template <int R, class Emit>
PHASEKIT_TARGET_AVX512 inline __attribute__((always_inline)) std::int64_t high_word_counts(const double* base, std::int64_t k,
                                                     std::int64_t n1, const HighWordRadii& radii,
                                                     const Emit& emit) {
    constexpr int L = search_steps(R);
    const __m512d lowest = _mm512_set1_pd(-std::numeric_limits<double>::infinity());
    const __m512i highs_a = _mm512_load_si512(radii.highs), highs_b = _mm512_load_si512(radii.highs + 16);
    const __m512i lows_a = _mm512_load_si512(radii.lows), lows_b = _mm512_load_si512(radii.lows + 16);
    const __m512i odd = _mm512_setr_epi32(1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23, 25, 27, 29, 31);
    const __m512i even = _mm512_setr_epi32(0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30);
    const __m512i one = _mm512_set1_epi32(1);
    // The first halving compares every lane with one t; halving `step`
    // looks up t[n + 2^step - 1] (below 2^L - 2^step <= 32, and below 16
    // for R < 16) in the table moved down by 2^step - 1.
    const __m512i middle = _mm512_set1_epi32(radii.highs[(1 << (L - 1)) - 1]);
    __m512i below_a[L > 1 ? L - 1 : 1], below_b[L > 1 ? L - 1 : 1];
    for (int step = 0; step + 1 < L; ++step) {
        alignas(64) std::int32_t moved[32];
        for (int j = 0; j < 32; ++j)
            moved[j] = j + (1 << step) - 1 < 32 ? radii.highs[j + (1 << step) - 1]
                                                 : std::numeric_limits<std::int32_t>::max();
        below_a[step] = _mm512_load_si512(moved);
        below_b[step] = _mm512_load_si512(moved + 16);
    }
    __m512d held[R];
    for (int q = 0; q < R; ++q) held[q] = _mm512_set1_pd(radii.radii[q]);
    std::int64_t i = 0;
    for (; i + 32 <= n1; i += 32) {
        __m512i n[2];
        for (int v = 0; v < 2; ++v) {
            const double* a = base + i + 16 * v;
            const __m512d d0 = absolute_difference(a, k, lowest);
            const __m512d d1 = absolute_difference(a + 8, k, lowest);
            const __m512i w0 = _mm512_castpd_si512(d0), w1 = _mm512_castpd_si512(d1);
            const __m512i h = _mm512_permutex2var_epi32(w0, odd, w1);
            __m512i c = _mm512_maskz_mov_epi32(_mm512_cmpgt_epi32_mask(h, middle),
                                               _mm512_set1_epi32(1 << (L - 1)));
            for (int step = L - 2; step >= 0; --step)
                c = _mm512_mask_add_epi32(
                    c, _mm512_cmpgt_epi32_mask(h, t_at<R>(c, below_a[step], below_b[step])), c,
                    _mm512_set1_epi32(1 << step));
            const __mmask16 level =
                _mm512_cmpeq_epi32_mask(_mm512_permutex2var_epi32(highs_a, c, highs_b), h);
            if (level != 0) {
                if (radii.distinct) {
                    const __m512i low_d = _mm512_permutex2var_epi32(w0, even, w1);
                    const __m512i low_r = _mm512_permutex2var_epi32(lows_a, c, lows_b);
                    c = _mm512_mask_add_epi32(c, _mm512_mask_cmpgt_epu32_mask(level, low_d, low_r),
                                              c, one);
                } else {
                    // The counts of the double compares, in the lanes of h.
                    c = _mm512_permutex2var_epi32(bucket8<R>(d0, held, radii.radii, R), even,
                                                  bucket8<R>(d1, held, radii.radii, R));
                }
            }
            n[v] = c;
        }
        emit(i, n[0], n[1]);
    }
    return i;
}

// The bytes of the counts, in the order of the differences.
struct EmitBytes {
    std::uint8_t* S;
    PHASEKIT_TARGET_AVX512 void operator()(std::int64_t i, __m512i first, __m512i last) const {
        // Words, then bytes, within each 128-bit lane (every count is below
        // 32), then the dwords in the order of the differences.
        const __m512i packed =
            _mm512_setr_epi32(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15);
        const __m512i words = _mm512_packus_epi32(first, last);
        const __m512i bytes = _mm512_permutexvar_epi32(packed, _mm512_packus_epi16(words, words));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(S + i), _mm512_castsi512_si256(bytes));
    }
};

template <int R>
PHASEKIT_TARGET_AVX512 void lag_bytes512_high_words(const double* base, std::int64_t k,
                                                    std::int64_t n1, const HighWordRadii& radii,
                                                    std::uint8_t* S) {
    const std::int64_t i = high_word_counts<R>(base, k, n1, radii, EmitBytes{S});
    if (i < n1) lag_bytes512<0>(base + i, k, n1 - i, radii.radii, radii.n, S + i);
}

void lag_bytes512_prepared(const double* base, std::int64_t k, std::int64_t n1,
                           const HighWordRadii& radii, std::uint8_t* S) {
    if (radii.high && radii.n >= kLeastHighRadii) {
        with_constant<kHighRadii>(radii.n, [&](auto R) {
            if constexpr (decltype(R)::value > 0)
                lag_bytes512_high_words<decltype(R)::value>(base, k, n1, radii, S);
        });
        return;
    }
    lag_bytes512_any(base, k, n1, radii.radii, radii.n, S);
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
    with_constant<12>(g, [&](auto G) {
        count_span512<decltype(G)::value>(W, S, first, len, q0, total);
    });
}

// Codes. Past the bytes' eight radii the counting below costs as much per
// radius as it does per position: one compare and one addition a radius on
// every position of every dimension. So where the radii are few enough
// (kLeastHighRadii ... kHighRadii) the differences become codes instead of
// bytes: the code of a difference exceeding b radii has bits 0 ... b - 1
// set (16 bits for up to 16 radii, else 32). The code of a pair's
// dimension m is the OR of its coordinates' codes, which has bit q set
// exactly when its byte, the maximum, would exceed q, and the pads, all
// bits set, are far under every radius as kPad is. Counting every radius
// at once is then counting each bit position over the codes, which the
// counters below do with carry-save adders: the codes enter a tree of
// bit-sliced sums (level L holds bit L of each bit position's running
// count, in every lane), two bitwise three-input operations a code vector
// whatever the number of radii, and the levels are read out bit by bit
// once a pass.

template <class Code>
struct EmitCodes {
    Code* S;
    // ~(-1 << c): bits 0 ... c - 1 (c <= 31; 16 radii at most in a 16-bit code).
    PHASEKIT_TARGET_AVX512 void operator()(std::int64_t i, __m512i first, __m512i last) const {
        const __m512i ones = _mm512_set1_epi32(-1);
        const __m512i a = _mm512_andnot_si512(_mm512_sllv_epi32(ones, first), ones);
        const __m512i b = _mm512_andnot_si512(_mm512_sllv_epi32(ones, last), ones);
        if constexpr (sizeof(Code) == 4) {
            _mm512_storeu_si512(S + i, a);
            _mm512_storeu_si512(S + i + 16, b);
        } else {
            // Word j of the result from word 2j of a then of b.
            const __m512i low_words = _mm512_set_epi16(
                62, 60, 58, 56, 54, 52, 50, 48, 46, 44, 42, 40, 38, 36, 34, 32, 30, 28, 26, 24, 22,
                20, 18, 16, 14, 12, 10, 8, 6, 4, 2, 0);
            _mm512_storeu_si512(S + i, _mm512_permutex2var_epi16(a, low_words, b));
        }
    }
};

// The codes of the differences d[i], i < n1, from the double compares (the
// runs of 32 that lag_codes512 leaves); masked stores touch nothing past
// S[n1 - 1] nor loads past base[n1 - 1 + k].
template <class Code>
PHASEKIT_TARGET_AVX512 void lag_codes512_compared(const double* base, std::int64_t k,
                                                  std::int64_t n1, const double* radii,
                                                  std::int32_t n, Code* S) {
    const __m512i ones = _mm512_set1_epi64(-1);
    for (std::int64_t i = 0; i < n1; i += 8) {
        const std::int64_t left = n1 - i;
        const __mmask8 keep =
            left >= 8 ? static_cast<__mmask8>(0xFF) : static_cast<__mmask8>((1u << left) - 1u);
        const __m512d d = _mm512_abs_pd(_mm512_sub_pd(_mm512_maskz_loadu_pd(keep, base + i),
                                                      _mm512_maskz_loadu_pd(keep, base + i + k)));
        const __m512i c = bucket8<0>(d, nullptr, radii, n);
        const __m512i code = _mm512_andnot_si512(_mm512_sllv_epi64(ones, c), ones);
        if constexpr (sizeof(Code) == 4)
            _mm512_mask_cvtepi64_storeu_epi32(S + i, keep, code);
        else
            _mm512_mask_cvtepi64_storeu_epi16(S + i, keep, code);
    }
}

template <int R, class Code>
PHASEKIT_TARGET_AVX512 void lag_codes512_high_words(const double* base, std::int64_t k,
                                                    std::int64_t n1, const HighWordRadii& radii,
                                                    Code* S) {
    const std::int64_t i = high_word_counts<R>(base, k, n1, radii, EmitCodes<Code>{S});
    if (i < n1) lag_codes512_compared(base + i, k, n1 - i, radii.radii, radii.n, S + i);
}

// The codes of d[i] = |base[i] - base[i + k]|, i < n1, for the radii of a
// chunk as codes take them (kLeastHighRadii <= n <= kHighRadii).
template <class Code>
void lag_codes512(const double* base, std::int64_t k, std::int64_t n1, const HighWordRadii& radii,
                  Code* S) {
    with_constant<kHighRadii>(radii.n, [&](auto R) {
        if constexpr (decltype(R)::value >= kLeastHighRadii)
            lag_codes512_high_words<decltype(R)::value>(base, k, n1, radii, S);
        else
            lag_codes512_compared(base, k, n1, radii.radii, radii.n, S);
    });
}

// Below this many radii the bytes count as fast as the codes (measured:
// 4 radii 0.36 s as bytes, 0.46 s as codes; 6 alike; 8 0.56 and 0.54 s),
// and the bytes of fewer radii than kLeastHighRadii come from the double
// compares, which make codes no faster.
constexpr std::int32_t kLeastCodeRadii = kLeastHighRadii;

#define PHASEKIT_TARGET_AVX512_POPCNT __attribute__((target("avx512f,avx512bw,popcnt")))

// sum = a ^ b ^ sum, returning the carry, the majority of the three.
PHASEKIT_TARGET_AVX512 inline __m512i carry_save(__m512i& sum, __m512i a, __m512i b) {
    const __m512i carry = _mm512_ternarylogic_epi64(sum, a, b, 0xE8);
    sum = _mm512_ternarylogic_epi64(sum, a, b, 0x96);
    return carry;
}

// Adds a vector of weight 2^From to the levels From ... kCodeLevels - 1.
// A pass holds at most 256 vectors (kSpan positions of 16-bit codes, or
// half as many of 32-bit ones), so no count of a bit exceeds 256.
constexpr int kCodeLevels = 9;
template <int From>
PHASEKIT_TARGET_AVX512 inline void ripple(__m512i* level, __m512i carry) {
    for (int L = From; L < kCodeLevels; ++L) {
        const __m512i next = _mm512_and_si512(level[L], carry);
        level[L] = _mm512_xor_si512(level[L], carry);
        carry = next;
    }
}

// W[j] = S[j] for the first dimension, else W[j] | S[j], for vector j.
template <bool First>
PHASEKIT_TARGET_AVX512 inline __m512i combined(__m512i* W, const __m512i* S, std::int64_t j) {
    __m512i v = _mm512_loadu_si512(S + j);
    if (!First) v = _mm512_or_si512(v, _mm512_loadu_si512(W + j));
    _mm512_storeu_si512(W + j, v);
    return v;
}

// Sixteen code vectors from j on into levels 0 ... 3, returning the carry of
// weight 16.
template <bool First>
PHASEKIT_TARGET_AVX512 inline __m512i sixteen(__m512i* W, const __m512i* S, std::int64_t j,
                                              __m512i* level) {
    __m512i eights[2];
    for (int h = 0; h < 2; ++h) {
        __m512i fours[2];
        for (int f = 0; f < 2; ++f) {
            const std::int64_t at = j + 8 * h + 4 * f;
            const __m512i twos_a =
                carry_save(level[0], combined<First>(W, S, at), combined<First>(W, S, at + 1));
            const __m512i twos_b =
                carry_save(level[0], combined<First>(W, S, at + 2), combined<First>(W, S, at + 3));
            fours[f] = carry_save(level[1], twos_a, twos_b);
        }
        eights[h] = carry_save(level[2], fours[0], fours[1]);
    }
    return carry_save(level[3], eights[0], eights[1]);
}

// Over len positions (a multiple of 64, at most kSpan of the codes): W = S
// for the first dimension, else W = W | S; then total[q] += #{p : bit q of
// W[p] set} for q < g.
template <class Code, bool First>
PHASEKIT_TARGET_AVX512_POPCNT void count_codes(Code* W_codes, const Code* S_codes,
                                               std::int64_t len, std::int32_t g,
                                               std::int64_t* total) {
    auto* W = reinterpret_cast<__m512i*>(W_codes);
    const auto* S = reinterpret_cast<const __m512i*>(S_codes);
    const std::int64_t vectors = len * static_cast<std::int64_t>(sizeof(Code)) / 64;
    if (g == 0) {
        for (std::int64_t j = 0; j < vectors; ++j) combined<First>(W, S, j);
        return;
    }
    __m512i level[kCodeLevels];
    // Zeroed register by register (GCC would otherwise make a call of this
    // loop a string store into memory, at every pass).
#pragma GCC unroll 16
    for (int L = 0; L < kCodeLevels; ++L) level[L] = _mm512_setzero_si512();
    std::int64_t j = 0;
    for (; j + 32 <= vectors; j += 32) {
        const __m512i a = sixteen<First>(W, S, j, level);
        const __m512i b = sixteen<First>(W, S, j + 16, level);
        ripple<5>(level, carry_save(level[4], a, b));
    }
    if (j + 16 <= vectors) {
        ripple<4>(level, sixteen<First>(W, S, j, level));
        j += 16;
    }
    for (; j < vectors; ++j) ripple<0>(level, combined<First>(W, S, j));
    // Bit q of every lane, level by level, weighted 2^L.
    for (std::int32_t q = 0; q < g; ++q) {
        std::int64_t count = 0;
        for (int L = 0; L < kCodeLevels; ++L) {
            std::uint64_t set;
            if constexpr (sizeof(Code) == 4)
                set = _mm512_test_epi32_mask(level[L], _mm512_set1_epi32(static_cast<int>(1u << q)));
            else
                set = _mm512_test_epi16_mask(level[L],
                                             _mm512_set1_epi16(static_cast<short>(1u << q)));
            count += static_cast<std::int64_t>(_mm_popcnt_u64(set)) << L;
        }
        total[q] += count;
    }
}

template <class Code>
struct StreamOps512Codes {
    static constexpr std::int32_t kThresholds = 32;  // every radius of a chunk in one pass
    using Element = Code;
    static constexpr std::uint8_t kPadByte = 0xFF;
    // W and the span of the stream it reads stay in the first-level cache.
    static constexpr std::int64_t kSpan = sizeof(Code) == 2 ? 8192 : 4096;
    using Radii = HighWordRadii;
    static Radii prepare(const double* radii, std::int32_t n) { return high_word_radii(radii, n); }
    static void bytes(const double* base, std::int64_t k, std::int64_t n1, const Radii& radii,
                      Code* S) {
        lag_codes512(base, k, n1, radii, S);
    }
    static void count(Code* W, const Code* S, bool first, std::int64_t len, std::int32_t q0,
                      std::int32_t g, std::int64_t* total) {
        static_cast<void>(q0);  // always 0: kThresholds covers the chunk
        if (first)
            count_codes<Code, true>(W, S, len, g, total);
        else
            count_codes<Code, false>(W, S, len, g, total);
    }
};

// Whether the stream counts these radii as codes: as many as the codes
// hold, enough that the bytes would cost more, and pads short enough that
// the stream and the tiles have a fixed length (tiles_pay), so that the
// wider codes take no more memory than the bytes for long series.
bool counts_as_codes(std::int32_t nr, std::int64_t pad) {
    return nr >= kLeastCodeRadii && nr <= kHighRadii && tiles_pay(pad);
}

struct StreamOps512 {
    static constexpr std::int32_t kThresholds = 12;
    using Element = std::uint8_t;
    static constexpr std::uint8_t kPadByte = kPad;
    static constexpr std::int64_t kSpan = pairs::kSpan;
    using Radii = HighWordRadii;
    static Radii prepare(const double* radii, std::int32_t n) { return high_word_radii(radii, n); }
    static void bytes(const double* base, std::int64_t k, std::int64_t n1, const Radii& radii,
                      std::uint8_t* S) {
        lag_bytes512_prepared(base, k, n1, radii, S);
    }
    static void bytes_of(const double* base, std::int64_t k, std::int64_t n1,
                         const double* radii, std::int32_t n, std::uint8_t* S) {
        lag_bytes512_prepared(base, k, n1, high_word_radii(radii, n), S);
    }
    static void count(std::uint8_t* W, const std::uint8_t* S, bool first, std::int64_t len,
                      std::int32_t q0, std::int32_t g, std::int64_t* total) {
        count_span512_any(W, S, first, len, q0, g, total);
    }
};

}  // namespace

void far_pair_counts_stream_avx512(const VectorColumns& c, const std::int32_t* dims,
                                   std::int32_t nd, const double* radii, std::int32_t nr,
                                   LagRange range, std::int64_t* far, PairCountScratch& scratch,
                                   ProgressSpan progress) {
    const std::int64_t pad = static_cast<std::int64_t>(dims[nd - 1] - 1) * c.col_step;
    if (!counts_as_codes(nr, pad))
        far_pair_counts_stream<StreamOps512>(c, dims, nd, radii, nr, range, far, scratch, progress);
    else if (nr <= 16)
        far_pair_counts_stream<StreamOps512Codes<std::uint16_t>>(c, dims, nd, radii, nr, range, far,
                                                                 scratch, progress);
    else
        far_pair_counts_stream<StreamOps512Codes<std::uint32_t>>(c, dims, nd, radii, nr, range, far,
                                                                 scratch, progress);
}

StreamPieces stream_pieces_avx512() {
    auto codes = [](const double* base, std::int64_t k, std::int64_t n1, const double* radii,
                    std::int32_t n, void* S) {
        const HighWordRadii prepared = high_word_radii(radii, n);
        if (n <= 16)
            lag_codes512(base, k, n1, prepared, static_cast<std::uint16_t*>(S));
        else
            lag_codes512(base, k, n1, prepared, static_cast<std::uint32_t*>(S));
    };
    return StreamPieces{StreamOps512::kThresholds, StreamOps512::bytes_of, StreamOps512::count,
                        counts_as_codes, codes};
}

}  // namespace phasekit::pairs

#endif
