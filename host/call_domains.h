// The domain of every count each call checks, and the default of an optional
// count, by call and argument: written from the descriptor of the calls
// (mex/calls.txt) by tests/descriptor/calls.py (`cmake --build build --target
// call_domains`); do not edit. The gateways and the Python binding check each
// argument through its entry here, and a test compares this file with the
// descriptor.
#pragma once

#include <cstdint>

#include "domains.h"

namespace phasekit::calls {

// An argument as its refusal names it, and the range it must lie in.
struct Checked {
    const char* name;
    domains::Range range;
};

namespace convection_flow {
inline constexpr Checked N{"N", domains::kTrajectoryRows};
}  // namespace convection_flow

namespace dual_convection_flow {
inline constexpr Checked N{"N", domains::kTrajectoryRows};
}  // namespace dual_convection_flow

namespace spiral_flow {
inline constexpr Checked N{"N", domains::kTrajectoryRows};
}  // namespace spiral_flow

namespace double_well_flow {
inline constexpr Checked N{"N", domains::kTrajectoryRows};
}  // namespace double_well_flow

namespace hard_spring_flow {
inline constexpr Checked N{"N", domains::kTrajectoryRows};
}  // namespace hard_spring_flow

namespace s_stat {
inline constexpr Checked t{"t", domains::kSubsetCount};
}  // namespace s_stat

namespace window_scan {
inline constexpr Checked T{"T", domains::kLargestDelay};
}  // namespace window_scan

namespace s_stat_lagged {
inline constexpr Checked tau{"tau", domains::kStatisticDelay};
inline constexpr Checked t{"t", domains::kSubsetCount};
}  // namespace s_stat_lagged

namespace lag_information {
inline constexpr Checked L{"L", domains::kLargestLag};
inline constexpr Checked B{"B", domains::kBins};
}  // namespace lag_information

namespace pair_count_grid {
inline constexpr Checked tau{"tau", domains::kGridDelay};
inline constexpr Checked dims{"dims", domains::kGridDimension};
inline constexpr Checked w{"w", domains::kGridWindow};
}  // namespace pair_count_grid

namespace divergence_entropy {
inline constexpr Checked tau{"tau", domains::kThinning};
constexpr Checked dims(std::int32_t thinned_length) {
    return {"dims", domains::entropy_dimension(thinned_length)};
}
inline constexpr Checked bmax{"bmax", domains::kReserve};
inline constexpr Checked w{"w", domains::kEntropyWindow};
inline constexpr std::int32_t w_default = 1;
}  // namespace divergence_entropy

namespace false_neighbour_scan {
inline constexpr Checked tau{"tau", domains::kNeighbourDelay};
inline constexpr Checked mmax{"mmax", domains::kNeighbourDimension};
inline constexpr Checked w{"w", domains::kNeighbourWindow};
}  // namespace false_neighbour_scan

namespace lyapunov_divergence {
inline constexpr Checked tau{"tau", domains::kNeighbourDelay};
inline constexpr Checked m{"m", domains::kNeighbourDimension};
inline constexpr Checked w{"w", domains::kNeighbourWindow};
inline constexpr Checked K{"K", domains::kDivergenceSteps};
}  // namespace lyapunov_divergence

namespace surrogates {
inline constexpr Checked n{"n", domains::kSurrogateCount};
inline constexpr Checked cap{"cap", domains::kIterationCap};
}  // namespace surrogates

namespace time_reversal_asymmetry {
inline constexpr Checked tau{"tau", domains::kStatisticLag};
}  // namespace time_reversal_asymmetry

namespace prediction_error {
inline constexpr Checked tau{"tau", domains::kStatisticLag};
inline constexpr Checked m{"m", domains::kStatisticDimension};
inline constexpr Checked w{"w", domains::kStatisticWindow};
inline constexpr Checked h{"h", domains::kPredictionHorizon};
inline constexpr std::int32_t h_default = 1;
}  // namespace prediction_error

namespace correlation_sum_at {
inline constexpr Checked tau{"tau", domains::kStatisticLag};
inline constexpr Checked m{"m", domains::kStatisticDimension};
inline constexpr Checked w{"w", domains::kStatisticWindow};
}  // namespace correlation_sum_at

namespace surrogate_rank_test {
inline constexpr Checked ts_count{"numel(ts)", domains::kSurrogateCount};
}  // namespace surrogate_rank_test

}  // namespace phasekit::calls
