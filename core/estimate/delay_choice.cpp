#include "estimate/delay_choice.h"

#include <cmath>
#include <limits>

#include "common/workspace.h"
#include "mutual_info/histogram_bins.h"

namespace phasekit::estimate {

namespace {
constexpr double kLn2 = 0x1.62e42fefa39efp-1;
constexpr double kInverseE = 0x1.78b56362cef38p-2;  // 1/e, rounded once
}  // namespace

std::int32_t default_delay_bins(std::int32_t N) {
    return N < kFewBinsBelow ? kShortSeriesDelayBins : kDelayBins;
}

InformationFloor information_floor(Series x, std::int32_t B) {
    InformationFloor floor{0.0, 0.0, 0};
    if (x.length < 1 || B < 1) return floor;
    double* edges = static_cast<double*>(work_malloc(sizeof(double) * static_cast<std::size_t>(B)));
    bool* occupied = static_cast<bool*>(work_calloc(static_cast<std::size_t>(B), sizeof(bool)));
    fill_bin_edges(edges, x.data, x.length, B);
    for (std::int32_t i = 0; i < x.length; ++i) {
        // The smallest k with v <= e_k, B - 1 when none (as the estimate bins).
        std::int32_t lo = 0;
        std::int32_t hi = B - 1;
        while (lo < hi) {
            const std::int32_t mid = lo + (hi - lo) / 2;
            if (x.data[i] <= edges[mid]) {
                hi = mid;
            } else {
                lo = mid + 1;
            }
        }
        occupied[lo] = true;
    }
    for (std::int32_t k = 0; k < B; ++k) floor.occupied_bins += occupied[k] ? 1 : 0;
    work_free(occupied);
    work_free(edges);
    const double freedom = static_cast<double>(floor.occupied_bins - 1);
    const double scale = 2.0 * static_cast<double>(x.length) * kLn2;
    floor.level = freedom * freedom / scale;
    floor.spread = std::sqrt(2.0) * freedom / scale;
    return floor;
}

std::int32_t autocorrelation_fall_lag(Series x, std::int32_t L, ProgressSpan span) {
    const std::int32_t N = x.length;
    if (N < 2) return 0;
    double sum = 0.0;
    for (std::int32_t i = 0; i < N; ++i) sum += x.data[i];
    const double mean = sum / static_cast<double>(N);
    double total = 0.0;
    for (std::int32_t i = 0; i < N; ++i) {
        const double d = x.data[i] - mean;
        total += d * d;
    }
    if (!(total > 0.0)) return 0;
        const std::int32_t last = L < N - 1 ? L : N - 1;
    PollPacer pacer(static_cast<double>(N) * static_cast<double>(last > 0 ? last : 1), span);
    for (std::int32_t k = 1; k <= last; ++k) {
        double lagged = 0.0;
        for (std::int32_t i = 0; i + k < N; ++i) {
            lagged += (x.data[i] - mean) * (x.data[i + k] - mean);
        }
        if (lagged / total <= kInverseE) return k;
        pacer.advance(static_cast<double>(N - k));
    }
    return 0;
}

DelayChoice choose_delay(const double* information, std::int32_t L, InformationFloor floor,
                         std::int32_t autocorrelation_lag) {
    const double margin = kFloorSpreads * floor.spread;
    for (std::int32_t k = 1; k < L; ++k) {
        if (!(information[k] < information[k - 1] && information[k] <= information[k + 1])) {
            continue;
        }
        double highest_after = information[k + 1];
        for (std::int32_t j = k + 2; j <= L; ++j) {
            if (information[j] > highest_after) highest_after = information[j];
        }
        if (highest_after - information[k] >= margin && information[k] >= floor.level + margin) {
            return {static_cast<double>(k), DelayBasis::minimum};
        }
    }
    if (L >= 1 && information[1] < floor.level + margin) return {1.0, DelayBasis::independent};
    if (autocorrelation_lag > 0) {
        return {static_cast<double>(autocorrelation_lag), DelayBasis::autocorrelation};
    }
    return {std::numeric_limits<double>::quiet_NaN(), DelayBasis::none};
}

}  // namespace phasekit::estimate
