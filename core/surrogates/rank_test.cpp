/*
 * Turns a statistic and its surrogate values into a p-value, a decision and a verdict text, and
 * measures features of the series that could mislead the test. The one-sided test reuses the
 * counts and the NaN handling of the two-sided one and replaces only p, the decision and the
 * verdict. The caveats are computed separately from the samples, and the text routines put the
 * flagged ones into words.
 */
#include "surrogates/rank_test.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "common/moments.h"

namespace phasekit {

RankTest rank_test(double data_statistic, const double* surrogate_statistics, std::int32_t n) {
    // Starts out as the undefined result, which is returned with its counts filled in if a NaN
    // turns up.
    RankTest t{0, 0, std::numeric_limits<double>::quiet_NaN(), false, kVerdictUndefined};
    bool undefined = std::isnan(data_statistic);
    for (std::int32_t k = 0; k < n; ++k) {
        const double s = surrogate_statistics[k];
        if (std::isnan(s)) undefined = true;
        // A tie raises both counts, so it can only make the data look less extreme. A NaN fails
        // both comparisons and raises neither.
        if (s <= data_statistic) ++t.at_most;
        if (s >= data_statistic) ++t.at_least;
    }
    if (undefined) return t;
    const std::int64_t extreme = (t.at_most < t.at_least ? t.at_most : t.at_least) + 1;
    const double p = 2.0 * static_cast<double>(extreme) / (static_cast<double>(n) + 1.0);
    // Ties can push the doubled fraction above 1: with 39 surrogates all equal to the data, 2 * 40
    // / 40 = 2, cut to 1.
    t.p = p < 1.0 ? p : 1.0;
    // Decided in integers so that rounding cannot tip the boundary: with n = 39 and extreme = 1,
    // 40 <= 40 rejects, while n = 38 gives 40 <= 39 and does not.
    t.rejected = 40 * extreme <= static_cast<std::int64_t>(n) + 1;
    t.verdict = t.rejected ? kVerdictRejected : kVerdictNotRejected;
    return t;
}

RankTest rank_test_below(double data_statistic, const double* surrogate_statistics,
                         std::int32_t n) {
    RankTest t = rank_test(data_statistic, surrogate_statistics, n);
    // Keeps the undefined verdict, which the lines below would overwrite.
    if (std::isnan(t.p)) return t;
    const std::int64_t extreme = static_cast<std::int64_t>(t.at_most) + 1;
    t.p = static_cast<double>(extreme) / (static_cast<double>(n) + 1.0);
    // With n = 19 and no surrogate at or below the data, 20 <= 20 rejects at p = 1/20.
    t.rejected = 20 * extreme <= static_cast<std::int64_t>(n) + 1;
    t.verdict = t.rejected ? kVerdictRejected : kVerdictNotRejected;
    return t;
}

SurrogateCaveats surrogate_caveats(const double* x, std::int32_t n) {
    SurrogateCaveats c{};
    const double sigma = population_deviation(x, n);
    double steps = 0.0;
    for (std::int32_t i = 1; i < n; ++i) {
        const double d = x[i] - x[i - 1];
        steps += d * d;
    }
    // There are n - 1 increments between n samples; the jump from last to first is left out, being
    // what is measured against them.
    const double step = std::sqrt(steps / (n - 1));
    const double jump = std::fabs(x[n - 1] - x[0]);
    c.jump_in_sigma = jump / sigma;
    c.jump_in_steps = step > 0.0 ? jump / step : 0.0;
    c.end_mismatch = c.jump_in_sigma > 0.5 && c.jump_in_steps > 3.0;
    const std::int32_t half = n / 2;
    const Moments first = population_moments(x, half);
    // An odd n leaves the middle sample out of both halves: n = 5 compares samples 0-1 with 3-4.
    const Moments second = population_moments(x + (n - half), half);
    c.halves_mean_gap_in_sigma = std::fabs(first.mean - second.mean) / sigma;
    const double larger = first.variance > second.variance ? first.variance : second.variance;
    const double smaller = first.variance > second.variance ? second.variance : first.variance;
    c.halves_variance_ratio =
        smaller > 0.0 ? larger / smaller : std::numeric_limits<double>::infinity();
    c.non_stationary = c.halves_mean_gap_in_sigma > 0.5 || c.halves_variance_ratio > 2.0;
    return c;
}

bool end_mismatch_text(const SurrogateCaveats& c, char* text, std::int32_t size) {
    if (!c.end_mismatch) return false;
    std::snprintf(text, static_cast<std::size_t>(size),
                  "end mismatch: the last sample is %.2g standard deviations (%.3g typical "
                  "steps) from the first; the Fourier transform sees that jump as a step of "
                  "the periodic series, which can look like nonlinearity: trim the series so "
                  "that its ends match",
                  c.jump_in_sigma, c.jump_in_steps);
    return true;
}

bool non_stationarity_text(const SurrogateCaveats& c, char* text, std::int32_t size) {
    if (!c.non_stationary) return false;
    std::snprintf(text, static_cast<std::size_t>(size),
                  "non-stationarity: the halves of the series differ in mean by %.2g standard "
                  "deviations and in variance by a factor %.3g; the surrogates are stationary, "
                  "so a rejection may reflect the drift rather than nonlinearity",
                  c.halves_mean_gap_in_sigma, c.halves_variance_ratio);
    return true;
}

}  // namespace phasekit
