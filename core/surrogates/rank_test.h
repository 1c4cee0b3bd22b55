// The rank test of a null hypothesis by surrogate data (Theiler et al.
// 1992; Schreiber & Schmitz 2000, section 3): the statistic of the data
// against those of n surrogates made under the null, n fixed in advance.
#pragma once

#include <cstdint>

namespace phasekit {

// Two-sided at the 5 % level: the data are rejected when their statistic
// is the smallest or the largest of the n + 1, or more extreme still in a
// longer list; 39 surrogates are the fewest that can reject.
inline constexpr std::int32_t kFewestSurrogatesAtFivePercent = 39;

inline constexpr const char* kVerdictRejected = "nonlinear structure detected at the 5 % level";
inline constexpr const char* kVerdictNotRejected =
    "consistent with a linear Gaussian process, possibly measured through a static monotone "
    "function";
inline constexpr const char* kVerdictUndefined =
    "no verdict: the statistic is not defined (NaN) on the data or on a surrogate";

struct RankTest {
    // Surrogates whose statistic is at most (at least) the data's.
    std::int32_t at_most;
    std::int32_t at_least;
    // p = min(1, 2 (min(at_most, at_least) + 1) / (n + 1)): ties count
    // against rejection. NaN when a statistic is NaN.
    double p;
    // 40 (min(at_most, at_least) + 1) <= n + 1, in integers (p <= 0.05).
    bool rejected;
    const char* verdict;  // one of the kVerdict texts
};

// n >= 1 surrogate statistics.
RankTest rank_test(double data_statistic, const double* surrogate_statistics, std::int32_t n);

// One-sided at the 5 % level, for a statistic the alternative can only
// lower: p = (at_most + 1) / (n + 1), ties counting against rejection;
// rejected when 20 (at_most + 1) <= n + 1, so 19 surrogates are the fewest
// that can reject. at_least and the verdict as for rank_test.
inline constexpr std::int32_t kFewestSurrogatesOneSided = 19;
RankTest rank_test_below(double data_statistic, const double* surrogate_statistics,
                         std::int32_t n);

// The caveats a surrogate test of this series carries, each a flag and its
// measure. End mismatch: the jump from the last sample to the first, which
// the Fourier transform sees as a step of the periodic series, in units of
// the population standard deviation sigma and of the root mean square of
// the one-step increments; flagged when it exceeds both 0.5 sigma and 3
// typical steps. Non-stationarity: the halves' means apart by more than
// 0.5 sigma, or their variances by more than a factor 2.
struct SurrogateCaveats {
    double jump_in_sigma;
    double jump_in_steps;
    bool end_mismatch;
    double halves_mean_gap_in_sigma;
    double halves_variance_ratio;  // the larger over the smaller
    bool non_stationary;
};
// x: n >= 4 samples, not all equal.
SurrogateCaveats surrogate_caveats(const double* x, std::int32_t n);

// The caveat's text, for the front ends, into `text` (size bytes, NUL
// ended); returns false, writing nothing, when the caveat is not flagged.
bool end_mismatch_text(const SurrogateCaveats& caveats, char* text, std::int32_t size);
bool non_stationarity_text(const SurrogateCaveats& caveats, char* text, std::int32_t size);

}  // namespace phasekit
