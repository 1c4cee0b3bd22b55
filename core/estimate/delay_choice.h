// The embedding delay from the average mutual information I(k), read so
// that a fluctuation of the estimate's noise floor is never taken for a
// minimum (Fraser & Swinney 1986 for the first minimum; the floor is the
// chi-square law of the plug-in estimate for independent samples, Roulston
// 1999, Physica D 125, 285).
#pragma once

#include <cstdint>

#include "common/poll_pacer.h"
#include "common/series.h"
#include "estimate/series_screen.h"

namespace phasekit::estimate {

// A minimum, and I(1), must stand this many spreads of the floor clear.
inline constexpr double kFloorSpreads = 3.0;

// The histogram bins used when the caller names none: 32, and 8 for a
// series shorter than kFewBinsBelow samples, whose 32-bin estimate is
// dominated by its floor.
inline constexpr std::int32_t kDelayBins = 32;
inline constexpr std::int32_t kShortSeriesDelayBins = 8;
inline constexpr std::int32_t kFewBinsBelow = 1000;
std::int32_t default_delay_bins(std::int32_t N);

// What the information estimate of N independent samples reads by chance.
// With b occupied bins of the marginal histogram (the bins of
// average_mutual_information), 2 N ln2 I is chi-square with (b - 1)^2
// degrees of freedom for large counts: mean (b - 1)^2 / (2 N ln 2) bits,
// spread sqrt(2) (b - 1) / (2 N ln 2) bits. Where the joint cells are
// sparse and the marginal uneven (a map's spiky density), the mean is
// higher than that; so the level is the larger of the chi-square mean and
// the estimate itself over kFloorPairings pairings of x with a scrambled
// copy of itself, x_i against x_{(a i + c) mod N} (a coprime to N, near
// 0.618 N and 0.414 N in turn): the same marginal, no order in time.
inline constexpr std::int32_t kFloorPairings = 4;
struct InformationFloor {
    double level;
    double spread;
    std::int32_t occupied_bins;
};
InformationFloor information_floor(Series x, std::int32_t B);

// The first lag k in 1 ... L at which the autocorrelation
//     r(k) = sum_{i < N-k} (x_i - m)(x_{i+k} - m) / sum_i (x_i - m)^2,
// m the mean, each sum in index order, is 1/e or below (a negative r
// counts: a map's r(1) may be); 0 when none is, or x is constant. The lags
// are taken four at a time, so the work ends within three lags of the one
// found.
std::int32_t autocorrelation_fall_lag(Series x, std::int32_t L, ProgressSpan span = {});

enum class DelayBasis : std::int32_t {
    minimum,          // a significant first minimum of I
    independent,      // I(1) within the floor: the samples look independent
    autocorrelation,  // no significant minimum: where r falls to 1/e
    none,             // neither: r stays above 1/e (a trend, a random walk)
};

struct DelayChoice {
    double delay;  // in samples; NaN for DelayBasis::none
    DelayBasis basis;
};

// information[0 ... L] is I(k). The delay is the first k in 1 ... L-1 with
// I(k) < I(k-1), I(k) <= I(k+1), max_{j>k} I(j) - I(k) >= 3 spreads (the
// curve rises again by more than the floor's fluctuation) and
// I(k) >= level + 3 spreads (the minimum is not inside the floor). Without
// one: delay 1 when I(1) < level + 3 spreads; else `autocorrelation_lag`
// when it is positive; else NaN.
DelayChoice choose_delay(const double* information, std::int32_t L, InformationFloor floor,
                         std::int32_t autocorrelation_lag);

struct DelayReading {
    DelayChoice choice;
    InformationFloor floor;
    std::int32_t bins;
    std::int32_t autocorrelation_lag;
    bool outliers_held;  // I was read with the outliers held at the bulk
};

// The whole rule on x: I(0 ... L) into information[0 ... L] with `bins`
// bins (default_delay_bins(N) when bins <= 0), on x itself or, when the
// screen found a few outliers, on x with them held at the bulk
// (hold_outliers_at_bulk), whose floor and autocorrelation are read too.
DelayReading read_delay(double* information, Series x, std::int32_t L, std::int32_t bins,
                        const OutlierScreen& screen);

}  // namespace phasekit::estimate
