// The estimators' comparison with surrogates: the one-sided rank test, the
// ranking of series without an estimate, the options, and the surrogates'
// estimates the same in any split.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/workspace_libc.h"
#include "estimate/estimate.h"
#include "estimate/estimators.h"
#include "estimate/surrogate_comparison.h"
#include "flows/flow_fields.h"
#include "flows/rk4_integrate.h"
#include "rule_test_support.h"
#include "surrogates/rank_test.h"

namespace phasekit::estimate {
namespace {

using testing::SameBits;

// Stands for "no estimate" among the results and for "option not given" in the tables of options.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// The p-value is (1 + the number of surrogates at or below the data) / (n + 1), and rejection
// needs p <= 0.05. With 18 surrogates the smallest p is 1/19, about 0.053, so even data below all
// of them cannot reject. In the last row one of four surrogates lies below 1.5, which gives (1 +
// 1) / 5 = 0.4.
TEST(RankTestBelow, CountsTiesAgainstRejectionAndNeedsNineteen) {
    const struct {
        double data;
        std::vector<double> surrogates;
        double p;
        bool rejected;
    } cases[] = {
        {1.0, std::vector<double>(19, 2.0), 0.05, true},     // below all 19: 1/20
        {2.0, std::vector<double>(19, 2.0), 1.0, false},     // all tied: 20/20
        {1.0, std::vector<double>(18, 2.0), 1.0 / 19, false},
        {3.0, std::vector<double>(39, 2.0), 1.0, false},     // above all: no side of its own
        {1.5, {1.0, 2.0, 2.0, 2.0}, 0.4, false},
    };
    for (const auto& c : cases) {
        const RankTest t = rank_test_below(c.data, c.surrogates.data(),
                                           static_cast<std::int32_t>(c.surrogates.size()));
        EXPECT_TRUE(SameBits(t.p, c.p)) << c.data << " " << c.surrogates.size();
        EXPECT_EQ(t.rejected, c.rejected);
    }
    // A single NaN makes p NaN here, so a caller has to give missing estimates a rank before it
    // relies on this test.
    const double with_nan[] = {2.0, kNaN};
    EXPECT_TRUE(std::isnan(rank_test_below(1.0, with_nan, 2).p));
}

// A record holding only the data's estimate, compared with `estimates`.
struct Compared {
    // Owns copies of the record's texts, so it stays valid after the record is released.
    double p;
    bool differs;
    std::string verdict;
    std::vector<std::string> codes;
};

// Runs only the comparison: the data's estimate and the surrogates' estimates are handed in, and
// no estimator is run. `estimates` must not be empty, because its first element is checked below.
Compared compared(const char* estimator, double data, const std::vector<double>& estimates) {
    // Halves alike, ends a step apart: no caveat.
    static const std::vector<double> x = {0.0, 1.0, 0.0, 1.0, 0.0, 1.0, 0.0, 1.0};
    EstimateCall call;
    call.entry = estimator_named(estimator);
    call.x = of(x);
    Record record;
    open_record(record);
    record_scalar(record, "estimate", data);
    SurrogateRequest request{static_cast<std::int32_t>(estimates.size()), 0};
    compare_with_surrogates(call, record, request, estimates.data());
    // Points into the record, so the codes have to be copied out before record_release.
    const RecordField* codes = record_find(record, "note_codes");
    Compared c{record_number(record, "surrogate_p"), record_number(record, "differs") == 1.0,
               record_find(record, "surrogate_verdict")->text, {}};
    for (std::int32_t k = 0; k < codes->rows; ++k) c.codes.emplace_back(codes->texts[k]);
    // The record keeps the estimates as they came, NaN included, whatever rank they were given.
    // The comparison is by bits because NaN never equals itself under EXPECT_EQ.
    EXPECT_TRUE(SameBits(record_find(record, "surrogate_estimates")->values[0], estimates[0]));
    record_release(record);
    return c;
}

// A missing estimate ranks above every number and ties with another missing one. For the one-sided
// estimators 2.0 against 19 NaN gives 1/20, while `mixed` has one tie at 2.0 and so gives 2/20 =
// 0.1. For the exponent the smaller tail is doubled: below all 39 gives 2/40 = 0.05, but below all
// 19 gives only 2/20 = 0.1, hence fewSurrogates. A missing exponent lies above 39 numbers and
// therefore rejects on the upper side.
TEST(CompareWithSurrogates, RanksASeriesWithoutEstimateAboveEveryNumber) {
    const std::vector<double> none19(19, kNaN), none39(39, kNaN);
    std::vector<double> mixed(19, 3.0);
    mixed[4] = kNaN;
    mixed[7] = 2.0;  // a tie counts against rejection
    const struct {
        const char* estimator;
        double data;
        std::vector<double> estimates;
        double p;
        bool differs;
        std::vector<std::string> codes;
    } cases[] = {
        {"correlation_dimension", 2.0, none19, 0.05, true,
         {"differsFromSurrogates", "surrogatesWithoutEstimate"}},
        {"correlation_dimension", 2.0, mixed, 0.1, false,
         {"likeSurrogates", "surrogatesWithoutEstimate"}},
        // No estimate of the data ties with every surrogate without one.
        {"kolmogorov_entropy", kNaN, none19, 1.0, false,
         {"likeSurrogates", "surrogatesWithoutEstimate"}},
        {"estimate_dimension", kNaN, std::vector<double>(19, 5.0), 1.0, false, {"likeSurrogates"}},
        // The exponent's test is two-sided: 39 surrogates to reject.
        {"lyapunov_exponent", 0.9, none39, 0.05, true,
         {"differsFromSurrogates", "surrogatesWithoutEstimate"}},
        {"lyapunov_exponent", 0.9, none19, 0.1, false,
         {"likeSurrogates", "surrogatesWithoutEstimate", "fewSurrogates"}},
        {"lyapunov_exponent", kNaN, std::vector<double>(39, 0.2), 0.05, true,
         {"differsFromSurrogates"}},
    };
    for (const auto& c : cases) {
        const Compared got = compared(c.estimator, c.data, c.estimates);
        EXPECT_TRUE(SameBits(got.p, c.p)) << c.estimator << " " << got.verdict;
        EXPECT_EQ(got.differs, c.differs) << got.verdict;
        // Compares the whole list, so the order of the codes matters and an extra note fails the
        // case too.
        EXPECT_EQ(got.codes, c.codes) << got.verdict;
        // rfind with start position 0 can match only at the beginning, which makes this a prefix
        // test.
        EXPECT_EQ(got.verdict.rfind(c.differs ? "differs from linear surrogates: "
                                              : "does not differ from linear surrogates: ",
                                    0),
                  0u)
            << got.verdict;
    }
}

TEST(CompareWithSurrogates, SaysWhenTheSeriesEndsDoNotMatch) {
    // A ramp: its last sample is far from its first, and its halves differ.
    std::vector<double> ramp(64);
    for (std::size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<double>(i);
    EstimateCall call;
    call.entry = estimator_named("correlation_dimension");
    call.x = of(ramp);
    Record record;
    open_record(record);
    // With every surrogate lacking an estimate, the notes on the series are expected behind two
    // other codes, at places 2 and 3.
    const std::vector<double> estimates(19, kNaN);
    compare_with_surrogates(call, record, SurrogateRequest{19, 0}, estimates.data());
    const RecordField* codes = record_find(record, "note_codes");
    // Asserted rather than expected, because the next lines index texts[2] and texts[3].
    ASSERT_EQ(codes->rows, 4);
    EXPECT_STREQ(codes->texts[2], "endMismatch");
    EXPECT_STREQ(codes->texts[3], "surrogatesStationary");
    record_release(record);
}

// x of a Lorenz trajectory (dt 0.01, every fifth step after 1000 steps).
std::vector<double> lorenz(std::int32_t n) {
    // Room for the 1000 steps dropped at the start and five steps per sample kept; the last index
    // read is steps - 5.
    const std::int32_t steps = 1000 + 5 * n;
    std::vector<double> out(3 * static_cast<std::size_t>(steps));
    double state[3] = {1.0, 1.0, 1.0};
    rk4_integrate(state, 3, 0.01, steps, out.data(), LorenzField{10.0, 28.0, 8.0 / 3.0});
    std::vector<double> x(n);
    // The index has no factor 3: `out` holds one variable after another, and its first `steps`
    // entries are x. The samples are 0.05 time units apart.
    for (std::int32_t i = 0; i < n; ++i) x[i] = out[1000 + 5 * static_cast<std::size_t>(i)];
    return x;
}

// The option must be one the estimator has, in its MATLAB spelling: option_index is negative for
// an unknown name, which would index outside the slots. Setting an option again replaces its
// number.
void set(EstimateCall& call, const char* option, double value) {
    OptionSlot& slot = call.options[option_index(*call.entry, Host::matlab, option)];
    slot.given = true;
    slot.number = value;
}

// The call only points at the samples, so `x` must outlive it and must not be a temporary.
EstimateCall call_of(const char* estimator, const std::vector<double>& x) {
    EstimateCall call;
    call.entry = estimator_named(estimator);
    call.x = of(x);
    return call;
}

TEST(SurrogateComparison, ApplyToTheInvariantsOnly) {
    for (const char* name : {"estimate_delay", "estimate_window"}) {
        EXPECT_FALSE(takes_surrogates(*estimator_named(name)));
        // A negative index means that the estimator has no such option.
        EXPECT_LT(option_index(*estimator_named(name), Host::matlab, "Surrogates"), 0);
    }
    for (const char* name : {"estimate_dimension", "correlation_dimension", "kolmogorov_entropy",
                             "lyapunov_exponent"}) {
        EXPECT_TRUE(takes_surrogates(*estimator_named(name)));
        EXPECT_GE(option_index(*estimator_named(name), Host::python, "seed"), 0);
    }
}

// A count has to be a whole number of at least one, and a seed without a count is refused as a bad
// option, not as a bad seed. The seed 2^54 is whole and positive but lies beyond 2^53, up to which
// a double holds every integer exactly.
TEST(SurrogateComparison, RefusesBadCountsAndSeedsBeforeAnyWork) {
    const std::vector<double> x = lorenz(300);
    const struct {
        double surrogates;  // NaN: not given
        double seed;        // NaN: not given
        const char* reason;
    } cases[] = {
        {0, kNaN, "badOption"},    {2.5, kNaN, "badOption"},   {kNaN, 3, "badOption"},
        {5, -1, "badSeed"},        {5, 0.5, "badSeed"},        {5, 0x1p54, "badSeed"},
    };
    for (const auto& c : cases) {
        EstimateCall call = call_of("correlation_dimension", x);
        if (!std::isnan(c.surrogates)) set(call, "Surrogates", c.surrogates);
        if (!std::isnan(c.seed)) set(call, "Seed", c.seed);
        Record record;
        Refusal refusal;
        EXPECT_FALSE(run_estimator(call, record, refusal)) << c.surrogates << " " << c.seed;
        EXPECT_STREQ(refusal.reason, c.reason) << refusal.message;
        // Nothing may have been written to the record by the time the call is refused.
        EXPECT_EQ(record.count, 0);
    }
}

// surrogate_call builds the call that is run on each surrogate. It fills in the delay, Theiler
// window and dimension found for the data, so that all estimates share one embedding, and keeps
// the options the user gave.
TEST(SurrogateComparison, EstimatesEachSurrogateInTheDatasEmbedding) {
    const std::vector<double> x = lorenz(400);
    EstimateCall call = call_of("lyapunov_exponent", x);
    set(call, "Steps", 30);  // given: kept
    set(call, "Surrogates", 4);
    set(call, "Seed", 9);
    // Filled by hand in place of an estimator's result; the three values differ, so a mix-up of
    // the fields would show.
    Record data;
    record_scalar(data, "delay", 3, true);
    record_scalar(data, "theiler", 11, true);
    record_scalar(data, "dimension", 4, true);
    const EstimateCall nested = surrogate_call(call, data);
    const auto number = [&](const char* option) {
        const OptionSlot& slot = nested.options[option_index(*call.entry, Host::matlab, option)];
        return slot.given ? slot.number : kNaN;
    };
    EXPECT_EQ(number("Delay"), 3);
    EXPECT_EQ(number("Theiler"), 11);
    EXPECT_EQ(number("Dimension"), 4);
    EXPECT_EQ(number("Steps"), 30);
    // The comparison's own options are cleared; otherwise the call for a surrogate would ask for
    // surrogates of its own.
    EXPECT_TRUE(std::isnan(number("Surrogates")));
    EXPECT_TRUE(std::isnan(number("Seed")));
    // The entropy checks no bound on a surrogate.
    EstimateCall entropy = call_of("kolmogorov_entropy", x);
    const EstimateCall nested_entropy = surrogate_call(entropy, data);
    const OptionSlot& bound =
        nested_entropy.options[option_index(*entropy.entry, Host::matlab, "Bound")];
    // Given but empty is a state of its own, distinct from a slot that was never set: it switches
    // the bound off.
    EXPECT_TRUE(bound.given && bound.empty);
    record_release(data);
}

// The surrogates' estimates of a whole call, and of the parts [0, 1) and
// [1, 4) and of a call asking for two: surrogate k of a seed is the same.
TEST(SurrogateComparison, GivesEachSurrogatesEstimateWhateverTheSplit) {
    // A sine: its surrogates, noisier, still have a dimension.
    std::vector<double> x(5000);
    for (std::size_t t = 0; t < x.size(); ++t) x[t] = std::sin(0.15 * static_cast<double>(t));
    // The call reads `x` through a pointer, so this copy shows whether a run with surrogates
    // alters the caller's samples.
    const std::vector<double> kept = x;
    EstimateCall call = call_of("correlation_dimension", x);
    Record plain;
    Refusal refusal;
    // Run before 'Surrogates' is set. This record is the baseline for the data's estimate and
    // later supplies the embedding to estimate_surrogates.
    ASSERT_TRUE(run_estimator(call, plain, refusal)) << refusal.message;
    set(call, "Surrogates", 4);
    set(call, "Seed", 7);
    Record whole;
    ASSERT_TRUE(run_estimator(call, whole, refusal)) << refusal.message;
    EXPECT_TRUE(x == kept);
    // The data's estimate is the one without the comparison.
    EXPECT_TRUE(SameBits(record_number(whole, "estimate"), record_number(plain, "estimate")));
    const RecordField* estimates = record_find(whole, "surrogate_estimates");
    ASSERT_EQ(estimates->rows, 4);
    const std::vector<double> all(estimates->values, estimates->values + 4);
    // Surrogates 0 and 1 have a dimension, so that a mixed-up stream shows.
    ASSERT_TRUE(std::isfinite(all[0]) && std::isfinite(all[1]) && all[0] != all[1]);
    std::vector<double> parts(4);
    const SurrogateRequest request{4, 7};
    // The range is half open and the output pointer takes the first surrogate of the range, not
    // surrogate 0. The second call therefore writes from parts.data() + 1 to fill places 1 to 3.
    estimate_surrogates(call, plain, request, 0, 1, parts.data(), {});
    estimate_surrogates(call, plain, request, 1, 4, parts.data() + 1, {});
    EXPECT_TRUE(SameBits(parts, all));
    set(call, "Surrogates", 2);
    Record fewer;
    // The same seed with a smaller count has to reproduce the first two values, so a surrogate may
    // depend on its index and the seed but not on how many are asked for.
    ASSERT_TRUE(run_estimator(call, fewer, refusal));
    const RecordField* two = record_find(fewer, "surrogate_estimates");
    EXPECT_TRUE(SameBits(std::vector<double>(two->values, two->values + 2),
                         std::vector<double>(all.begin(), all.begin() + 2)));
    // Another seed, other surrogates.
    set(call, "Seed", 8);
    Record other;
    ASSERT_TRUE(run_estimator(call, other, refusal));
    const RecordField* others = record_find(other, "surrogate_estimates");
    EXPECT_FALSE(SameBits(std::vector<double>(others->values, others->values + 2),
                          std::vector<double>(all.begin(), all.begin() + 2)));
    // Released last, because `estimates`, `two` and `others` point into these records.
    for (Record* r : {&plain, &whole, &fewer, &other}) record_release(*r);
}

}  // namespace
}  // namespace phasekit::estimate
