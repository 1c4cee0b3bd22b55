/*
 * Decides whether a series can carry an invariant at all, and withdraws `converged` from a result
 * it cannot support. judge_support screens the series once and takes the findings in turn:
 * straight line or drift, outliers or heavy tails, coarse values, and last independence. Findings
 * go as notes into the shared record while a local flag gathers the verdict, which is written once
 * at the end. The estimate itself is left as it was.
 */
#include "estimate/data_support.h"

#include <cstdio>
#include <cstring>

#include "estimate/delay_choice.h"
#include "estimate/record.h"
#include "mutual_info/average_mutual_information.h"

namespace phasekit::estimate {

// The information and its floor are read with the same bin count: the floor grows with the
// occupied bins, so the two compare only on equal bins.
bool looks_independent(Series x, const SeriesScreen& screen) {
    if (x.length < 2 || screen.straight_line) return false;
    const std::int32_t bins = default_delay_bins(x.length);
    double information[2];
    average_mutual_information(information, x, 1, bins);
    const InformationFloor floor = information_floor(x, bins);
    // For 1000 samples filling all 32 bins the chi-square level is 961 / 1386.3 = 0.693 bits and
    // the spread 0.032, so lag 1 must read below about 0.788.
    return information[1] < floor.level + kFloorSpreads * floor.spread;
}

namespace {

bool judges_an_invariant(const char* name) {
    return std::strcmp(name, "correlation_dimension") == 0 ||
           std::strcmp(name, "kolmogorov_entropy") == 0 ||
           std::strcmp(name, "lyapunov_exponent") == 0 ||
           std::strcmp(name, "estimate_dimension") == 0;
}

// "12, 408, 409" for MATLAB (1-based) or "11, 407, 408" for Python.
void sample_list(char* out, std::size_t capacity, const SeriesScreen& screen, Host host) {
    const std::int32_t named = screen.outlier_count < kOutliersNamed ? screen.outlier_count
                                                                     : kOutliersNamed;
    std::size_t used = 0;
    out[0] = '\0';
    // snprintf returns the length it wanted, so `used` can pass the capacity once a number is cut;
    // the test then ends the loop before capacity - used wraps around.
    for (std::int32_t k = 0; k < named && used < capacity; ++k) {
        used += std::snprintf(out + used, capacity - used, "%s%d", k == 0 ? "" : ", ",
                              screen.first_outliers[k] + (host == Host::matlab ? 1 : 0));
    }
}

}  // namespace

void judge_support(Context& context) {
    const EstimateCall& call = context.call;
    // Returns before the screening, so the other estimators do not pay for it.
    if (!judges_an_invariant(call.entry->name)) return;
    Record& record = context.record;
    const Series x = call.x;
    const SeriesScreen screen = screen_series(x);
    bool supported = true;
    if (screen.straight_line) {
        // Its own estimator says so for the dimension; a line drifts too.
        if (std::strcmp(call.entry->name, "estimate_dimension") != 0) {
            note(record, "trivial",
                 "the series is a straight line: it has no attractor, so no invariant to "
                 "estimate");
        }
        supported = false;
    } else if (screen.drifting) {
        note(record, "nonStationary",
             "the series is not stationary: the means of its %d segments vary by %.2f of its "
             "variance (above %.2f), as for a random walk or a trend; difference it, remove "
             "the trend, or analyse a stationary stretch",
             kDriftSegments, screen.drift_index, kDriftLimit);
        supported = false;
    }
    // Outliers withdraw support, while a heavy tail only earns a note and leaves the verdict to
    // the other tests.
    if (screen.outlying) {
        char samples[96];
        sample_list(samples, sizeof samples, screen, call.host);
        note(record, "outliers",
             "%d sample%s lie%s more than %g robust units (%g median absolute deviations) from "
             "the median, up to %.0f units (sample%s %s%s): remove or correct %s and estimate "
             "again",
             screen.outlier_count, screen.outlier_count == 1 ? "" : "s",
             screen.outlier_count == 1 ? "s" : "", kOutlierLimit, kRobustUnit,
             screen.farthest_outlier, screen.outlier_count == 1 ? "" : "s", samples,
             screen.outlier_count > kOutliersNamed ? ", ..." : "",
             screen.outlier_count == 1 ? "it" : "them");
        supported = false;
    } else if (screen.heavy_tailed) {
        note(record, "heavyTails",
             "%d samples lie more than %g robust units from the median: a heavy-tailed "
             "distribution, whose distances are read from its bulk",
             screen.outlier_count, kOutlierLimit);
    }
    if (screen.coarse && !screen.straight_line && screen.levels > 1.0) {
        note(record, "quantised",
             "the values lie on at most %.0f levels %g apart (%d distinct values): too coarse "
             "for the small distances an invariant is read from; use data of a finer "
             "resolution",
             screen.levels, screen.quantum, screen.distinct_values);
        supported = false;
    }
    // Comes last because it bins the series and runs the scrambled pairings; a series already
    // rejected skips that work.
    if (supported && looks_independent(x, screen)) {
        note(record, "independent",
             "the samples look independent at every lag (the mutual information at lag 1 is "
             "within its noise floor), as for white noise: there are no dynamics to measure");
        supported = false;
    }
    // Only false is ever written: a series that passes keeps whatever the estimator decided,
    // including its own false.
    if (!supported) record_flag(record, "converged", false);
}

}  // namespace phasekit::estimate
