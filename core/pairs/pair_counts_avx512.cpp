// The 512-bit counting path (x86-64 with AVX-512BW): over a stream of lags,
// for delay vectors read from a series.
#include <cstdint>

#include "pairs/counting_paths.h"

#ifdef PHASEKIT_AVX512_DISPATCH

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

struct StreamOps512 {
    static constexpr std::int32_t kThresholds = 12;
    struct Radii {
        const double* radii;
        std::int32_t n;
    };
    static Radii prepare(const double* radii, std::int32_t n) { return Radii{radii, n}; }
    static void bytes(const double* base, std::int64_t k, std::int64_t n1, const Radii& radii,
                      std::uint8_t* S) {
        lag_bytes512_any(base, k, n1, radii.radii, radii.n, S);
    }
    static void bytes_of(const double* base, std::int64_t k, std::int64_t n1,
                         const double* radii, std::int32_t n, std::uint8_t* S) {
        lag_bytes512_any(base, k, n1, radii, n, S);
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
    far_pair_counts_stream<StreamOps512>(c, dims, nd, radii, nr, range, far, scratch, progress);
}

StreamPieces stream_pieces_avx512() {
    return StreamPieces{StreamOps512::kThresholds, StreamOps512::bytes_of, StreamOps512::count};
}

}  // namespace phasekit::pairs

#endif
