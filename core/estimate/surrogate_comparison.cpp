/*
 * Judges an estimate by running the same estimator on surrogates of the series and ranking the
 * data's number among theirs. The request is checked first, then the estimates are filled slice by
 * slice, and the comparison needs all of them. The options of the nested calls come from the
 * data's finished record, so that record must exist before any surrogate is estimated. The p
 * value, the verdict in words and the notes are added to the same record.
 */
#include "estimate/surrogate_comparison.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "common/workspace.h"
#include "estimate/stage_lines.h"
#include "random/counter_random.h"
#include "surrogates/rank_test.h"
#include "surrogates/surrogates.h"

namespace phasekit::estimate {
namespace {

// How each estimator's number can differ from linear noise's. A
// correlation dimension, an embedding dimension and an entropy of
// deterministic data are below those of a linear process with the same
// spectrum (which fills every dimension and makes new information at every
// step), so the test is one-sided: below. The largest exponent of linear
// noise has no such side (its divergence curve jumps or creeps), so that
// test is two-sided.
struct Comparison {
    const char* estimator;
    // Selects the one-sided rank test, and with it the smaller number of surrogates that test
    // needs.
    bool below;
    const char* scaling;  // what a NaN says the rule did not find
};

// A row here is what makes an estimator take surrogates. Its entry must then have the options
// Surrogates and Seed, because the check of the request uses their indices without testing for a
// missing one.
constexpr Comparison kComparisons[] = {
    {"correlation_dimension", true, "plateau of the local slopes"},
    {"estimate_dimension", true, "dimension where the false neighbours end"},
    {"kolmogorov_entropy", true, "converging entropy"},
    {"lyapunov_exponent", false, "linear range of the divergence"},
};

// Null for an estimator without a row. The comparison itself does not test for this, so it may be
// called only for estimators that take surrogates.
const Comparison* comparison_of(const char* name) {
    for (const Comparison& c : kComparisons) {
        if (std::strcmp(c.estimator, name) == 0) return &c;
    }
    return nullptr;
}

// Fixed to the data's value in each surrogate's call, where not given.
void fix_option(EstimateCall& call, const Record& data, const char* option, const char* field) {
    // The options are looked up by their MATLAB spelling whichever host made the call; a negative
    // index means that this estimator has no such option.
    const std::int32_t k = option_index(*call.entry, Host::matlab, option);
    const double value = record_number(data, field);
    // A value the user gave stays, and a field absent from the record reads as NaN and fixes
    // nothing. A delay of 17 found on the data is thus used for every surrogate instead of being
    // searched for again.
    if (k < 0 || call.options[k].given || std::isnan(value)) return;
    call.options[k].given = true;
    call.options[k].number = value;
}

void clear_option(EstimateCall& call, const char* option) {
    const std::int32_t k = option_index(*call.entry, Host::matlab, option);
    if (k >= 0) call.options[k] = OptionSlot{};
}

}  // namespace

bool takes_surrogates(const EstimatorEntry& entry) { return comparison_of(entry.name) != nullptr; }

bool check_surrogate_request(const Context& context, SurrogateRequest* request) {
    *request = SurrogateRequest{};
    const EstimatorEntry& entry = *context.call.entry;
    // Leaves before the lookups below, which hold only for estimators in the table.
    if (!takes_surrogates(entry)) return true;
    const std::int32_t count_option_index = option_index(entry, Host::matlab, "Surrogates");
    const std::int32_t seed_option_index = option_index(entry, Host::matlab, "Seed");
    const OptionSlot& seed = context.call.options[seed_option_index];
    if (!context.call.options[count_option_index].given) {
        // A seed alone would have no effect, so it is refused rather than silently ignored.
        if (seed.given) {
            refuse(context.refusal, "badOption",
                   "%s fixes the surrogates of a comparison; pass %s too, e.g. %s.",
                   option_label(context, seed_option_index).text,
                   option_label(context, count_option_index).text,
                   context.call.host == Host::matlab ? "'Surrogates', 19" : "surrogates=19");
            return false;
        }
        return true;
    }
    if (!count_option(context, count_option_index, 1, 0, &request->count)) return false;
    if (seed.given) {
        // The negated range turns away NaN as well as values outside it. Up to 2^53 every whole
        // number has a double of its own, so the conversion below is exact; 0.5 fails the
        // comparison with its floor.
        if (seed.invalid ||
            !(seed.number >= 0.0 && seed.number <= static_cast<double>(kLargestSeed)) ||
            seed.number != std::floor(seed.number)) {
            refuse(context.refusal, "badSeed", "%s must be a whole number from 0 to 2^53.",
                   option_label(context, seed_option_index).text);
            return false;
        }
        request->seed = static_cast<std::uint64_t>(seed.number);
    }
    return true;
}

EstimateCall surrogate_call(const EstimateCall& call, const Record& data) {
    EstimateCall nested = call;
    // With these left in place, the estimate of a surrogate would itself carry a request for
    // surrogates.
    clear_option(nested, "Surrogates");
    clear_option(nested, "Seed");
    // The surrogates must be measured with the data's own settings; otherwise a difference could
    // come from another delay or dimension and not from the series.
    fix_option(nested, data, "Delay", "delay");
    fix_option(nested, data, "Theiler", "theiler");
    fix_option(nested, data, "Dimension", "dimension");
    // The entropy's bound check changes no estimate: not made again.
    const std::int32_t bound = option_index(*nested.entry, Host::matlab, "Bound");
    if (bound >= 0) {
        // The slot is reset first so that no earlier number remains, then marked as given but
        // empty, which differs from not being given at all.
        nested.options[bound] = OptionSlot{};
        nested.options[bound].given = true;
        nested.options[bound].empty = true;
    }
    nested.routines.surrogate_estimates = nullptr;
    return nested;
}

// Handles surrogates first to end - 1 and writes them from estimates[0] on, so the caller passes
// the part of its array that belongs to the slice.
void estimate_surrogates(const EstimateCall& call, const Record& data,
                         const SurrogateRequest& request, std::int32_t first, std::int32_t end,
                         double* estimates, ProgressSpan span) {
    const std::int32_t n = call.x.length;
    double* series = static_cast<double*>(work_malloc(sizeof(double) * static_cast<std::size_t>(n)));
    EstimateCall nested = surrogate_call(call, data);
    // The nested call reads this one buffer, which is overwritten for each surrogate and freed at
    // the end.
    nested.x = Series{series, n};
    // The surrogates' estimates are one stage of the progress, not theirs each.
    nested.show_progress = false;
    const StageLine stage = begin_stage(call, "estimates of IAAFT surrogates %d-%d", first + 1, end);
    // The divisor is kept at 1 for an empty slice. For a span from 0 of width 1 and four
    // surrogates, each gets 0.25: the second is made from 0.25 to 0.3125 and estimated from there
    // to 0.5.
    const double share = span.width / (end > first ? end - first : 1);
    for (std::int32_t k = first; k < end; ++k) {
        const double from = span.from + share * (k - first);
        std::int32_t iterations = 0;
        // The surrogate is asked for by its own number k, not by its place in the slice.
        make_surrogates(series, &iterations, call.x.data, n, SurrogateKind::iaaft, request.seed,
                        k, k + 1, kDefaultIterationCap, ProgressSpan{from, share * 0.25});
        nested.span = ProgressSpan{from + share * 0.25, share * 0.75};
        Record found;
        Refusal refusal;
        // A refusal on a surrogate does not end the comparison: it becomes NaN and is counted
        // later as a series without an estimate.
        estimates[k - first] = estimate_once(nested, found, refusal)
                                   ? record_number(found, "estimate")
                                   : std::numeric_limits<double>::quiet_NaN();
        // Released after a refusal too, since fields may have been added before it.
        record_release(found);
    }
    end_stage(stage);
    work_free(series);
}

// Expects request.count estimates and a record that already holds the data's estimate; a missing
// one reads as NaN and is ranked like a surrogate without a number.
void compare_with_surrogates(const EstimateCall& call, Record& record,
                             const SurrogateRequest& request, const double* estimates) {
    const Comparison& comparison = *comparison_of(call.entry->name);
    const std::int32_t n = request.count;
    const double data = record_number(record, "estimate");
    // A series on which the rule finds no number (the data or a surrogate)
    // is ranked above every number, ties among them: the data and the
    // surrogates are still judged by one statistic, so the test keeps its
    // level under the null.
    double* ranked = static_cast<double*>(work_malloc(sizeof(double) * static_cast<std::size_t>(n)));
    double* column = record_matrix(record, "surrogate_estimates", n, 1);
    std::int32_t missing = 0;
    for (std::int32_t k = 0; k < n; ++k) {
        // The record keeps the NaN for the user to see; the infinity goes into the ranked copy
        // alone.
        column[k] = estimates[k];
        const bool none = std::isnan(estimates[k]);
        missing += none ? 1 : 0;
        ranked[k] = none ? std::numeric_limits<double>::infinity() : estimates[k];
    }
    record_scalar(record, "surrogate_seed", static_cast<double>(request.seed), true);
    const char* sides = comparison.below ? "one-sided: below" : "two-sided";
    // With n surrogates the least p of a one-sided rank test is 1 / (n + 1), so 19 reach 1/20 =
    // 0.05; a two-sided test doubles it and needs more.
    const std::int32_t fewest =
        comparison.below ? kFewestSurrogatesOneSided : kFewestSurrogatesAtFivePercent;
    const bool data_missing = std::isnan(data);
    // At infinity the data lie below no surrogate and tie with those that also gave no estimate.
    const double ranked_data = data_missing ? std::numeric_limits<double>::infinity() : data;
    const RankTest test = comparison.below ? rank_test_below(ranked_data, ranked, n)
                                           : rank_test(ranked_data, ranked, n);
    work_free(ranked);
    record_scalar(record, "surrogate_p", test.p);
    record_flag(record, "differs", test.rejected);
    // How the data stand among the surrogates, in words.
    char standing[200];
    if (data_missing) {
        std::snprintf(standing, sizeof standing,
                      "the data give no estimate; %d of %d IAAFT surrogates give one",
                      n - missing, n);
    } else {
        // A surrogate equal to the data belongs to both counts, so they can add up to more than n.
        // Those without an estimate are in the second, as they rank at infinity.
        std::snprintf(standing, sizeof standing,
                      "of %d IAAFT surrogates, %d give an estimate at or below the data's %.4g "
                      "and %d one at or above it or none",
                      n, test.at_most, data, test.at_least);
    }
    if (test.rejected) {
        record_text(record, "surrogate_verdict",
                    "differs from linear surrogates: %s (p = %.3g, %s, 5 %% level); a linear "
                    "Gaussian process with the data's values and spectrum does not give this "
                    "result",
                    standing, test.p, sides);
        // The verdict is passed as an argument and not as the format, because its text contains a
        // percent sign. The lookup finds the field just added above.
        note(record, "differsFromSurrogates", "%s",
             record_find(record, "surrogate_verdict")->text);
    } else {
        record_text(record, "surrogate_verdict",
                    "does not differ from linear surrogates: %s (p = %.3g, %s); a linear "
                    "Gaussian process with the data's values and spectrum gives a result like "
                    "it, so it is no evidence of nonlinear determinism",
                    standing, test.p, sides);
        note(record, "likeSurrogates", "%s", record_find(record, "surrogate_verdict")->text);
    }
    // Counts the surrogates alone; a missing estimate of the data is told in the verdict.
    if (missing > 0) {
        note(record, "surrogatesWithoutEstimate",
             "%d of %d surrogates give no estimate (NaN: the rule finds no %s on them); a "
             "series without an estimate is ranked above every estimate, ties among them, so "
             "that one statistic judges the data and every surrogate",
             missing, n, comparison.scaling);
    }
    // What weakens any surrogate test of this series.
    if (call.x.length >= 4) {
        // Measured on the data, not on the surrogates. Both texts share one buffer, so the first
        // note is made before the second text is written.
        const SurrogateCaveats caveats = surrogate_caveats(call.x.data, call.x.length);
        char text[400];
        if (end_mismatch_text(caveats, text, sizeof text)) note(record, "endMismatch", "%s", text);
        if (non_stationarity_text(caveats, text, sizeof text)) {
            note(record, "surrogatesStationary", "%s", text);
        }
    }
    // A note and not a refusal: the p value and the verdict stay in the record, but with so few
    // surrogates the test cannot reject.
    if (n < fewest) {
        note(record, "fewSurrogates",
             "%d surrogates cannot show a difference at the 5 %% level (%s): at least %d are "
             "needed",
             n, sides, fewest);
    }
}

}  // namespace phasekit::estimate
