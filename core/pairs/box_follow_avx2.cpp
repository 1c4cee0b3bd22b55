// The following of candidate pairs with 256-bit vectors (box_follow.h).
#include <array>
#include <cstdint>
#include <utility>

#include "pairs/box_follow.h"
#include "pairs/counting_paths.h"

#ifdef PHASEKIT_X86_DISPATCH

#include <immintrin.h>

namespace phasekit::boxes {
namespace {

// For each mask of kLanes lanes, the 32-bit elements that move the lanes
// of the mask to the front, in order.
struct LaneCompaction {
    alignas(32) std::int32_t order[16][8];
    constexpr LaneCompaction() : order() {
        for (int mask = 0; mask < 16; ++mask) {
            int k = 0;
            for (int lane = 0; lane < 4; ++lane)
                if (mask & (1 << lane)) {
                    order[mask][2 * k] = 2 * lane;
                    order[mask][2 * k + 1] = 2 * lane + 1;
                    ++k;
                }
            for (int rest = 2 * k; rest < 8; ++rest) order[mask][rest] = rest;
        }
    }
};
constexpr LaneCompaction kCompaction{};

}  // namespace

bool follow_avx2_available() {
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt");
}

// One group of kLanes candidates in the walk of follow_avx2.
struct Lanes {
    const double* column;  // the group's first kept coordinates
    const std::int32_t* points;
    __m256d alive;
    __m256d D;
};

// One coordinate of a group: the running maximum and the lanes still near
// under r_max; returns the mask of those lanes.
__attribute__((target("avx2"))) inline int step(Lanes& g, std::int32_t m, std::int32_t kept,
                                                const double* y, std::int64_t offset,
                                                __m256d home, __m256d r_max) {
    __m256d value;
    if (m <= kept) {
        value = _mm256_loadu_pd(g.column + static_cast<std::int64_t>(m - 1) * kLanes);
    } else {
        const __m128i points = _mm_loadu_si128(reinterpret_cast<const __m128i*>(g.points));
        value = _mm256_mask_i32gather_pd(_mm256_setzero_pd(), y + offset, points, g.alive, 8);
    }
    const __m256d d = _mm256_andnot_pd(_mm256_set1_pd(-0.0), _mm256_sub_pd(value, home));
    g.D = _mm256_max_pd(d, g.D);  // a NaN difference leaves D
    g.alive = _mm256_and_pd(g.alive, _mm256_cmp_pd(g.D, r_max, _CMP_LE_OQ));
    return _mm256_movemask_pd(g.alive);
}

// One coordinate of a group whose lanes outside the run start at +inf:
// a lane is near exactly while its running maximum is at most r_max (a
// NaN difference leaves the maximum, so it never turns NaN).
__attribute__((target("avx2"))) inline int step_fixed(Lanes& g, std::int32_t m, __m256d home,
                                                      __m256d r_max) {
    const __m256d value = _mm256_loadu_pd(g.column + static_cast<std::int64_t>(m - 1) * kLanes);
    const __m256d d = _mm256_andnot_pd(_mm256_set1_pd(-0.0), _mm256_sub_pd(value, home));
    g.D = _mm256_max_pd(d, g.D);
    return _mm256_movemask_pd(_mm256_cmp_pd(g.D, r_max, _CMP_LE_OQ));
}

// The group of slots g .. g + kLanes - 1 with its lanes inside (before, end).
__attribute__((target("avx2"))) inline Lanes lanes(const PlaneView& p, std::int64_t g,
                                                   std::int64_t group, __m256i before,
                                                   __m256i end, __m256d start) {
    const __m256i lane = _mm256_add_epi64(_mm256_set1_epi64x(g), _mm256_setr_epi64x(0, 1, 2, 3));
    const __m256d inside = _mm256_castsi256_pd(
        _mm256_and_si256(_mm256_cmpgt_epi64(lane, before), _mm256_cmpgt_epi64(end, lane)));
    return Lanes{p.quads + g / kLanes * group, p.members + g, inside, start};
}

// Stores the values of the lanes of `mask` at `to`; returns their number.
__attribute__((target("avx2,popcnt"))) inline std::int32_t keep(double* to, __m256d D, int mask) {
    const __m256i order =
        _mm256_load_si256(reinterpret_cast<const __m256i*>(kCompaction.order[mask]));
    _mm256_storeu_pd(to, _mm256_castps_pd(_mm256_permutevar8x32_ps(_mm256_castpd_ps(D), order)));
    return __builtin_popcount(static_cast<unsigned>(mask));
}

// follow_avx2 for mmax = M <= kMaxFixed (every coordinate in the groups):
// the walk unrolled, so that the sink's fill counts stay in registers and
// the values' stores do not wait on loads of them; kGroupsAtOnce groups
// side by side, so that a walk's end (a branch the processor cannot
// foresee) comes once per kGroupsAtOnce * kLanes candidates. The home
// point's coordinates are read once per run; EveryAfterFirst: the counted
// dimensions are 2 .. M (the grid's usual list), known without a look-up.
template <int M, bool EveryAfterFirst>
__attribute__((target("avx2,popcnt"))) std::int64_t follow_fixed(const PlaneView& p, std::int64_t a,
                                                  std::int64_t from, std::int64_t to,
                                                  NearSink& sink) {
    const __m256d r_max = _mm256_set1_pd(p.r_max);
    const __m256d start = _mm256_set1_pd(p.start);
    const __m256i before = _mm256_set1_epi64x(from - 1);
    const __m256i end = _mm256_set1_epi64x(to);
    const std::int64_t tau = p.tau;
    double home[M];
    for (int m = 0; m < M; ++m) home[m] = p.y[a + m * tau];
    const std::int64_t group = static_cast<std::int64_t>(M) * kLanes;
    std::uint32_t counted = 0;
    std::int32_t f[M];
    for (int m = 0; m < M; ++m) {
        counted |= static_cast<std::uint32_t>(sink.counted[m]) << m;
        f[m] = sink.fill[m];
    }
    const std::int32_t lowest = sink.lowest - 1;
    double* __restrict values = sink.values;
    std::int64_t steps = 0;
    for (std::int64_t g = from / kLanes * kLanes; g < to; g += kGroupsAtOnce * kLanes) {
        if (f[lowest] > kSinkRoom - kRoomAhead) {
            for (int m = 0; m < M; ++m) sink.fill[m] = f[m];
            drain(sink);
            for (int m = 0; m < M; ++m) f[m] = 0;
        }
        Lanes walk[kGroupsAtOnce];
        for (int k = 0; k < kGroupsAtOnce; ++k) {
            walk[k] = lanes(p, g + k * kLanes, group, before, end, start);
            walk[k].D = _mm256_blendv_pd(_mm256_set1_pd(__builtin_inf()), start, walk[k].alive);
        }
        std::int32_t walked = M;
#pragma GCC unroll 16
        for (int m = 0; m < M; ++m) {
            const __m256d u = _mm256_broadcast_sd(home + m);
            int mask[kGroupsAtOnce];
            int any = 0;
            for (int k = 0; k < kGroupsAtOnce; ++k) {
                mask[k] = step_fixed(walk[k], m + 1, u, r_max);
                any |= mask[k];
            }
            if (EveryAfterFirst ? m >= 1 : (counted >> m & 1) != 0) {
                double* at = values + static_cast<std::int64_t>(m) * kSinkRoom;
                for (int k = 0; k < kGroupsAtOnce; ++k) f[m] += keep(at + f[m], walk[k].D, mask[k]);
            }
            if (any == 0) {
                walked = m + 1;
                break;
            }
        }
        steps += walked;
    }
    for (int m = 0; m < M; ++m) sink.fill[m] = f[m];
    return steps * kGroupsAtOnce * kLanes;
}

template <int... M>
constexpr auto fixed_followers(std::integer_sequence<int, M...>) {
    using Follower =
        std::int64_t (*)(const PlaneView&, std::int64_t, std::int64_t, std::int64_t, NearSink&);
    return std::array<Follower, 2 * sizeof...(M)>{&follow_fixed<M + 1, false>..., &follow_fixed<M + 1, true>...};
}

__attribute__((target("avx2"))) std::int64_t follow_avx2(const PlaneView& p, std::int64_t a,
                                                         std::int64_t from, std::int64_t to,
                                                         NearSink& sink) {
    if (from >= to) return 0;
    static constexpr auto fixed = fixed_followers(std::make_integer_sequence<int, kMaxFixed>{});
    if (p.mmax == p.kept && p.mmax <= kMaxFixed) {
        return fixed[p.mmax - 1 + (sink.every_from_second ? kMaxFixed : 0)](p, a, from, to, sink);
    }
    const __m256d r_max = _mm256_set1_pd(p.r_max);
    const __m256d start = _mm256_set1_pd(p.start);
    const __m256i before = _mm256_set1_epi64x(from - 1);
    const __m256i end = _mm256_set1_epi64x(to);
    const double* home = p.y + a;
    const double* y = p.y;
    const std::int64_t tau = p.tau;
    const std::int32_t kept = p.kept;
    const std::int32_t mmax = p.mmax;
    const std::int64_t group = static_cast<std::int64_t>(kept) * kLanes;
    const bool* counted = sink.counted;
    std::int32_t* __restrict fill = sink.fill;
    // Two groups side by side, so that a walk's end (a branch the
    // processor cannot foresee) comes once per 2 * kLanes candidates.
    std::int64_t steps = 0;
    for (std::int64_t g = from / kLanes * kLanes; g < to; g += 2 * kLanes) {
        make_room(sink);
        double* __restrict values = sink.values;
        Lanes first = lanes(p, g, group, before, end, start);
        Lanes second = lanes(p, g + kLanes, group, before, end, start);
        std::int32_t walked = mmax;
        for (std::int32_t m = 1; m <= mmax; ++m) {
            const std::int64_t offset = static_cast<std::int64_t>(m - 1) * tau;
            const __m256d u = _mm256_broadcast_sd(home + offset);
            const int mask_first = step(first, m, kept, y, offset, u, r_max);
            const int mask_second = step(second, m, kept, y, offset, u, r_max);
            if (counted[m - 1]) {
                double* at = values + static_cast<std::int64_t>(m - 1) * sink.room;
                std::int32_t f = fill[m - 1];
                f += keep(at + f, first.D, mask_first);
                f += keep(at + f, second.D, mask_second);
                fill[m - 1] = f;
            }
            if ((mask_first | mask_second) == 0) {
                walked = m;
                break;
            }
        }
        steps += walked;
    }
    return steps * 2 * kLanes;
}

__attribute__((target("avx2"))) void count_bytes_avx2(const std::uint8_t* bytes,
                                                      std::int32_t n, std::int32_t nf,
                                                      std::int64_t* near) {
    // Four radii per pass over the bytes; byte counters take at most 255
    // chunks before they are summed.
    constexpr std::int32_t kRadii = 4;
    constexpr std::int32_t kStretch = 255 * 32;
    for (std::int32_t q0 = 0; q0 < nf; q0 += kRadii) {
        // e <= q exactly when q + 1 > e (signed bytes, all below 128); a
        // radius past nf counts nothing that is kept.
        __m256i above[kRadii];
        __m256i total[kRadii];
        for (std::int32_t k = 0; k < kRadii; ++k) {
            above[k] = _mm256_set1_epi8(static_cast<char>(q0 + k + 1));
            total[k] = _mm256_setzero_si256();
        }
        for (std::int32_t i0 = 0; i0 < n; i0 += kStretch) {
            const std::int32_t i1 = n - i0 < kStretch ? n : i0 + kStretch;
            __m256i count[kRadii];
            for (std::int32_t k = 0; k < kRadii; ++k) count[k] = _mm256_setzero_si256();
            for (std::int32_t i = i0; i < i1; i += 32) {
                const __m256i e = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + i));
                for (std::int32_t k = 0; k < kRadii; ++k)
                    count[k] = _mm256_sub_epi8(count[k], _mm256_cmpgt_epi8(above[k], e));
            }
            for (std::int32_t k = 0; k < kRadii; ++k)
                total[k] = _mm256_add_epi64(total[k], _mm256_sad_epu8(count[k], _mm256_setzero_si256()));
        }
        for (std::int32_t k = 0; k < kRadii && q0 + k < nf; ++k) {
            alignas(32) std::int64_t lanes[4];
            _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), total[k]);
            near[q0 + k] += lanes[0] + lanes[1] + lanes[2] + lanes[3];
        }
    }
}

}  // namespace phasekit::boxes

#else

namespace phasekit::boxes {

bool follow_avx2_available() { return false; }
std::int64_t follow_avx2(const PlaneView&, std::int64_t, std::int64_t, std::int64_t, NearSink&) {
    return 0;
}
void count_bytes_avx2(const std::uint8_t*, std::int32_t, std::int32_t, std::int64_t*) {}

}  // namespace phasekit::boxes

#endif
