// The domain of every count the calls check once it is decoded, in one
// place for every binding (the MEX gateways and the Python module read it).
// A value outside its range is refused with the reason "outOfRange" and the
// message outside_range_message writes.
#pragma once

#include <cstdint>
#include <cstdio>
#include <limits>

namespace phasekit::domains {

inline constexpr std::int32_t kNoLowest = std::numeric_limits<std::int32_t>::min();
inline constexpr std::int32_t kNoHighest = std::numeric_limits<std::int32_t>::max();

struct Range {
    std::int32_t lowest;
    std::int32_t highest;
};

// Generators: N rows, N >= 0.
inline constexpr Range kTrajectoryRows{0, kNoHighest};
// s_stat, s_stat_lagged: t >= 1 subsets; s_stat_lagged: tau >= 0.
inline constexpr Range kSubsetCount{1, kNoHighest};
inline constexpr Range kStatisticDelay{0, kNoHighest};
// window_scan: T >= 0 delays.
inline constexpr Range kLargestDelay{0, kNoHighest};
// lag_information: L = -1 gives no lag; L + 1 results must be a 32-bit
// count. B * B cells must fit 32 bits.
inline constexpr Range kLargestLag{-1, kNoHighest - 1};
inline constexpr Range kBins{1, 46340};
// pair_count_grid: tau >= 0, w >= 0; each dimension any 32-bit integer.
inline constexpr Range kGridDelay{0, kNoHighest};
inline constexpr Range kGridWindow{0, kNoHighest};
inline constexpr Range kGridDimension{kNoLowest, kNoHighest};
// divergence_entropy: tau >= 1, bmax >= 0, w >= 0, and each dimension in
// [1, thinned length of the series].
inline constexpr Range kThinning{1, kNoHighest};
inline constexpr Range kReserve{0, kNoHighest};
inline constexpr Range kEntropyWindow{0, kNoHighest};
inline constexpr Range entropy_dimension(std::int32_t thinned_length) {
    return Range{1, thinned_length};
}

// false_neighbour_scan: tau >= 1, mmax >= 1, w >= 1.
// lyapunov_divergence: tau >= 1, m >= 1, w >= 1, K >= 0 with K + 1 results
// a 32-bit count. Their series must be finite.
inline constexpr Range kNeighbourDelay{1, kNoHighest};
inline constexpr Range kNeighbourDimension{1, kNoHighest};
inline constexpr Range kNeighbourWindow{1, kNoHighest};
inline constexpr Range kDivergenceSteps{0, kNoHighest - 1};

// surrogates: n >= 1 surrogates, an iteration cap >= 1.
// time_reversal_asymmetry: tau >= 1. prediction_error: tau, m, h >= 1,
// w >= 0. correlation_sum_at: tau, m >= 1, w >= 0.
// surrogate_rank_test: at least one surrogate statistic.
inline constexpr Range kSurrogateCount{1, kNoHighest};
inline constexpr Range kIterationCap{1, kNoHighest};
inline constexpr Range kStatisticLag{1, kNoHighest};
inline constexpr Range kStatisticDimension{1, kNoHighest};
inline constexpr Range kStatisticWindow{0, kNoHighest};
inline constexpr Range kPredictionHorizon{1, kNoHighest};

// Whether `value` lies in `range`; when it does not, writes the refusal's
// message, the words the gateways use, into `message`.
inline bool outside_range_message(Range range, std::int32_t value, const char* name,
                                  char* message, std::size_t size) {
    if (value < range.lowest) {
        std::snprintf(message, size, "%s must be at least %d; got %d.", name,
                      static_cast<int>(range.lowest), static_cast<int>(value));
        return true;
    }
    if (value > range.highest) {
        std::snprintf(message, size, "%s must be at most %d; got %d.", name,
                      static_cast<int>(range.highest), static_cast<int>(value));
        return true;
    }
    return false;
}

}  // namespace phasekit::domains
