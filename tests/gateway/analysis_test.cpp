// The six analysis plug-ins through the stand-in host: results are the
// host-free core's, bit for bit, after the shared decoding rules.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "cc/cc_statistic.h"
#include "common/workspace_libc.h"
#include "corrsum/correlation_grid.h"
#include "entropy/ml_entropy.h"
#include "exact.h"
#include "mutual_info/average_mutual_information.h"
#include "plugin_harness.h"

namespace phasekit::testing {
namespace {

// Expected value for a missing result as well as a bad argument: single_value returns it when a
// slot holds no element.
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// The values 0, 1, ..., n-1. n must not be negative, since it becomes the vector's unsigned size.
std::vector<double> ramp(int n) {
    std::vector<double> x(n);
    for (int i = 0; i < n; ++i) x[i] = i;
    return x;
}

// A deterministic irregular series (logistic map at r = 3.9).
std::vector<double> logistic(int n) {
    std::vector<double> x(n);
    double v = 0.3;
    // The new state is stored, not the old one: the start value 0.3 never appears, and x begins
    // 0.819, 0.578. Both the plug-in and the core are given this same vector, so the exact
    // rounding of the series does not matter to the comparisons.
    for (int i = 0; i < n; ++i) x[i] = v = 3.9 * v * (1.0 - v);
    return x;
}

// Takes the one number out of a call that must succeed. The checks are EXPECT, not ASSERT, because
// ASSERT cannot be used in a function that returns a value; a failed check therefore runs on. An
// empty slot gives NaN instead of a read past the end, and a missing slot makes at(0) throw.
double single_value(const Result& r) {
    EXPECT_FALSE(r.outcome.raised) << r.outcome.message;
    EXPECT_EQ(r.values.at(0).size(), 1u);
    return r.values.at(0).empty() ? kNaN : r.values[0][0];
}

TEST(CcPlugins, StatisticsAreTheCoreValues) {
    const std::vector<double> x = logistic(300);
    const struct {
        // The fourth row tests truncation: the plug-in gets 2.9 and 3.99 as they are, while the
        // core gets 2 and 3. Rounding to nearest would hand over 3 and 4 and give another
        // statistic.
        double m, r, t;
    } cases[] = {{2, 0.2, 1}, {3, 0.35, 4}, {5, 0.1, 7}, {2.9, 0.2, 3.99}, {1, 0.3, 2}};
    for (const auto& c : cases) {
        Inputs in;
        in.scalar(c.m).column(x).scalar(c.r).scalar(c.t);
        EXPECT_TRUE(SameBits(single_value(call("s_stat", in)),
                             cc_statistic(static_cast<int>(c.m), x.data(), 300, c.r,
                                          static_cast<int>(c.t))));
        Inputs lagged;
        // The plug-in takes m, series, r, t + 1, t, but the core takes t + 1 ahead of m and r.
        // Keeping t + 1 and t different lets a swap of the two show up. For t = 3.99 they decode
        // to 4 and 3.
        lagged.scalar(c.m).column(x).scalar(c.r).scalar(c.t + 1).scalar(c.t);
        EXPECT_TRUE(SameBits(single_value(call("s_stat_lagged", lagged)),
                             cc_statistic_lagged(x.data(), 300, static_cast<int>(c.t + 1),
                                                 static_cast<int>(c.m), c.r,
                                                 static_cast<int>(c.t))));
    }
}

TEST(CcPlugins, SeriesLengthIsTheRowCount) {
    // x = 0..9 as a column: S ~ 0.34; as a row it is one sample and S = 0.
    Inputs column, row, wide;
    column.scalar(2).column(ramp(10)).scalar(2).scalar(2);
    row.scalar(2).row(ramp(10)).scalar(2).scalar(2);
    // Storage is column by column, so the ten ramp values fill the first column and the ten values
    // of 100 the second. Reading all 20 elements as one series would bring the 100s in.
    std::vector<double> matrix = ramp(10);
    matrix.insert(matrix.end(), 10, 100.0);  // a second column that must be ignored
    wide.scalar(2).add(standin::new_array(10, 2, matrix)).scalar(2).scalar(2);
    const double S = single_value(call("s_stat", column));
    EXPECT_NEAR(S, 0.34, 1e-12);
    EXPECT_TRUE(SameBits(single_value(call("s_stat", row)), 0.0));
    // Exact equality with the plain column, not nearness, shows that the second column had no
    // influence.
    EXPECT_TRUE(SameBits(single_value(call("s_stat", wide)), S));
    Inputs empty_row;  // 1 x 0 has no sample at all
    empty_row.scalar(2).add(standin::new_array(1, 0)).scalar(2).scalar(2);
    // The row count here is 1, so a reader going by rows alone would take a sample from an array
    // without elements. The call is still accepted and gives 0.
    EXPECT_TRUE(SameBits(single_value(call("s_stat", empty_row)), 0.0));
}

TEST(CcPlugins, WindowScanGivesThreeCurvesAndStoresOnlyWhatIsAsked) {
    const std::vector<double> x = logistic(120);
    std::vector<double> mean(6), spread(6), corrected(6);
    cc_sweep(mean.data(), spread.data(), corrected.data(), x.data(), 120, 6);
    Inputs in;
    // 6.7 decodes to 6, which is why the core's buffers above hold six values each.
    in.column(x).scalar(6.7);
    const Result all = call("window_scan", in, 3);
    ASSERT_EQ(all.values.size(), 3u);
    EXPECT_TRUE(SameBits(all.values[0], mean));
    EXPECT_TRUE(SameBits(all.values[1], spread));
    EXPECT_TRUE(SameBits(all.values[2], corrected));
    EXPECT_EQ(all.rows[2], 6u);
    EXPECT_EQ(all.columns[2], 1u);
    // With nlhs 0 the host still offers one slot, the unassigned answer, so the first curve must
    // be stored there too. For 0, 1 and 2 the slot counts are 1, 1 and 2.
    for (int nlhs : {0, 1, 2}) {
        const Result some = call("window_scan", in, nlhs);
        ASSERT_EQ(some.values.size(), static_cast<std::size_t>(nlhs < 1 ? 1 : nlhs));
        EXPECT_TRUE(SameBits(some.values[0], mean));
        if (nlhs == 2) {
            EXPECT_TRUE(SameBits(some.values[1], spread));
        }
    }
    Inputs none;
    none.column(x).scalar(0);
    // A count of 0 is accepted and gives curves without rows, whereas -1 is refused as outOfRange
    // in the refusal table below.
    EXPECT_EQ(call("window_scan", none, 3).rows[1], 0u);
}

TEST(CcPlugins, CountsFarBeyondTheSeriesGiveZerosWithoutWalkingEmptySubsets) {
    Inputs lagged;
    // The last argument is the largest 32-bit integer, against a series of only 40 samples.
    // Nothing here measures time: walking all those subsets would show only as a very long run.
    lagged.scalar(3).column(ramp(40)).scalar(2).scalar(1).scalar(2147483647.0);
    EXPECT_TRUE(SameBits(single_value(call("s_stat_lagged", lagged)), 0.0));
    Inputs sweep;
    sweep.column(ramp(10)).scalar(200000);
    const Result r = call("window_scan", sweep, 3);
    ASSERT_EQ(r.values.at(0).size(), 200000u);
    for (int k = 0; k < 3; ++k) {
        // Only rows from the sixth on are compared with zero, since ten samples cannot fill six or
        // more subsets with two samples each. The first five rows may hold other values and are
        // left unchecked.
        EXPECT_TRUE(SameBits(std::vector<double>(r.values[k].begin() + 5, r.values[k].end()),
                             std::vector<double>(200000 - 5, 0.0)));
    }
}

TEST(AnalysisPlugins, LagInformationIsTheCoreValue) {
    const std::vector<double> x = logistic(500);
    // One more than the decoded 12, because the result has a row for the upper limit plus one. The
    // 16.9 below likewise decodes to 16.
    std::vector<double> expected(13);
    average_mutual_information(expected.data(), Series{x.data(), 500}, 12, 16);
    Inputs in;
    in.column(x).scalar(12.5).scalar(16.9);
    const Result r = call("lag_information", in);
    EXPECT_TRUE(SameBits(r.values[0], expected));
    EXPECT_EQ(r.rows[0], 13u);
    Inputs none;
    none.column(x).scalar(-1).scalar(4);
    // The smallest limit accepted: -1 + 1 gives 0 rows. A limit of -2 is refused in the table
    // below.
    EXPECT_EQ(call("lag_information", none).rows[0], 0u);
}

TEST(AnalysisPlugins, PairCountGridReadsVectorsByTheirLongerSide) {
    const std::vector<double> x = logistic(200);
    const std::vector<double> dims = {1, 2, 3.7};
    const std::vector<std::int32_t> dims_decoded = {1, 2, 3};
    const std::vector<double> radii = {0.05, 0.1, 0.3, 1.0};
    // Three dimensions by four radii. The core's buffer is compared with the 3 x 4 result element
    // by element, so both must use the same storage order.
    std::vector<double> expected(12);
    correlation_grid(expected.data(), Series{x.data(), 200}, 2, dims_decoded.data(), 3,
                     radii.data(), 4, 5);
    Inputs as_columns, as_rows;
    as_columns.column(x).scalar(2).column(dims).column(radii).scalar(5);
    // Every vector is turned on its side and 5 becomes 5.5. The result must be the same to the
    // bit, so neither the orientation nor the fraction may count.
    as_rows.row(x).scalar(2).row(dims).row(radii).scalar(5.5);
    const Result c = call("pair_count_grid", as_columns);
    EXPECT_EQ(c.rows[0], 3u);
    EXPECT_EQ(c.columns[0], 4u);
    EXPECT_TRUE(SameBits(c.values[0], expected));
    EXPECT_TRUE(SameBits(call("pair_count_grid", as_rows).values[0], expected));

    Inputs no_radii;  // a 1 x 0 list has no entry, not one
    // The longer side of 1 x 0 is 1, so the longer-side rule alone would read one radius that does
    // not exist. The result must be 3 x 0.
    no_radii.column(x).scalar(2).column(dims).add(standin::new_array(1, 0)).scalar(5);
    const Result empty = call("pair_count_grid", no_radii);
    EXPECT_EQ(empty.rows[0], 3u);
    EXPECT_EQ(empty.columns[0], 0u);
}

TEST(AnalysisPlugins, DivergenceEntropyThinsAndReadsTheOptionalWindow) {
    const std::vector<double> s = logistic(3000);
    const std::vector<double> dims = {2, 3, 4.9};
    const std::vector<std::int32_t> dims_decoded = {2, 3, 4};
    std::vector<double> w1(3), w7(3);
    ml_entropy_over_dimensions(w1.data(), s.data(), 3000, 50, 3, dims_decoded.data(), 3, 20, 1);
    ml_entropy_over_dimensions(w7.data(), s.data(), 3000, 50, 3, dims_decoded.data(), 3, 20, 7);
    // The five-argument call must equal the core with a window of 1, the value used when the sixth
    // is left out. The six-argument call passes 7.2, which decodes to 7.
    Inputs five, six;
    five.row(s).scalar(50.9).scalar(3).row(dims).scalar(20);
    six.column(s).scalar(50).scalar(3.5).column(dims).scalar(20).scalar(7.2);
    const Result r5 = call("divergence_entropy", five);
    EXPECT_EQ(r5.rows[0], 1u);
    EXPECT_EQ(r5.columns[0], 3u);
    EXPECT_TRUE(SameBits(r5.values[0], w1));
    EXPECT_TRUE(SameBits(call("divergence_entropy", six).values[0], w7));
    Inputs no_dims;
    no_dims.column(s).scalar(50).scalar(3).add(standin::new_array(0, 0)).scalar(20);
    EXPECT_EQ(call("divergence_entropy", no_dims).columns[0], 0u);
}

TEST(AnalysisPlugins, EntropyReserveErrorReachesTheHostAsItsExactBytes) {
    // A constant series: every pair is close and never separates.
    Inputs in;
    in.column(std::vector<double>(50, 1.5)).scalar(10).scalar(1).scalar(2).scalar(3);
    const Result r = call("divergence_entropy", in);
    ASSERT_TRUE(r.outcome.raised);
    EXPECT_EQ(r.outcome.identifier, "");
    const unsigned char bytes[] = {0x0A, 0xB4, 0xED, 0xCE, 0xF3, 0x3A, 0x20, 0x62,
                                   0x6D, 0x61, 0x78, 0x20, 0xC8, 0xA1, 0xD6, 0xB5,
                                   0xCC, 0xAB, 0xD0, 0xA1, 0x21, 0x0A};
    // The array has no terminating zero, so the length of 22 is given. Comparing bytes keeps the
    // check independent of the encoding of the source file.
    EXPECT_EQ(r.outcome.message, std::string(reinterpret_cast<const char*>(bytes), 22));
    EXPECT_GT(r.outcome.blocks_obtained, 0u);  // raised mid-computation, unlike a refusal
    // The host reclaimed everything (checked by call()); the next call works.
    Inputs good;
    good.column(logistic(400)).scalar(10).scalar(1).scalar(2).scalar(60);
    EXPECT_FALSE(call("divergence_entropy", good).outcome.raised);
}

struct Refusal {
    const char* plugin;
    std::vector<std::vector<double>> arguments;  // each a column; {} is []
    const char* reason;
};

TEST(AnalysisPlugins, RefuseCallsOutsideTheirDomain) {
    const std::vector<double> x = ramp(20);
    // NaN, infinity and 4e9, which is past the 32-bit range, are all reported as notInteger;
    // outOfRange is for integers that decode but lie outside the domain. 46341 is the first
    // integer whose square passes 2147483647: 46341 * 46341 = 2147488281, while 46340 * 46340 =
    // 2147395600 still fits.
    const Refusal cases[] = {
        {"s_stat", {{2}, x, {1}}, "notEnoughInputs"},
        {"s_stat", {{2}, x, {1}, {0}}, "outOfRange"},
        {"s_stat", {{2}, x, {1}, {-3}}, "outOfRange"},
        {"s_stat", {{2}, x, {1}, {kNaN}}, "notInteger"},
        {"s_stat", {{kInf}, x, {1}, {2}}, "notInteger"},
        {"s_stat", {{2}, x, {}, {2}}, "emptyInput"},
        {"window_scan", {x}, "notEnoughInputs"},
        {"window_scan", {x, {-1}}, "outOfRange"},
        {"window_scan", {x, {4e9}}, "notInteger"},
        {"s_stat_lagged", {{2}, x, {1}, {-1}, {1}}, "outOfRange"},
        {"s_stat_lagged", {{2}, x, {1}, {1}, {0}}, "outOfRange"},
        {"lag_information", {x, {3}, {0}}, "outOfRange"},
        {"lag_information", {x, {3}, {46341}}, "outOfRange"},
        {"lag_information", {x, {-2}, {4}}, "outOfRange"},
        {"lag_information", {x, {3}}, "notEnoughInputs"},
        {"pair_count_grid", {x, {-1}, {1}, {0.1}, {1}}, "outOfRange"},
        {"pair_count_grid", {x, {1}, {1}, {0.1}, {-1}}, "outOfRange"},
        {"pair_count_grid", {x, {1}, {1, kNaN}, {0.1}, {1}}, "notInteger"},
        {"pair_count_grid", {x, {1}, {1}, {0.1}}, "notEnoughInputs"},
        {"divergence_entropy", {x, {10}, {0}, {2}, {1}}, "outOfRange"},
        {"divergence_entropy", {x, {10}, {1}, {0}, {1}}, "outOfRange"},
        {"divergence_entropy", {x, {10}, {2}, {11}, {1}}, "outOfRange"},
        {"divergence_entropy", {x, {10}, {1}, {2}, {-1}}, "outOfRange"},
        {"divergence_entropy", {x, {10}, {1}, {2}, {1}, {-1}}, "outOfRange"},
        {"divergence_entropy", {x, {10}, {1}, {2}}, "notEnoughInputs"},
    };
    for (const Refusal& c : cases) {
        Inputs in;
        for (const std::vector<double>& a : c.arguments) {
            in.add(a.empty() ? standin::new_array(0, 0) : standin::new_array(a.size(), 1, a));
        }
        expect_refused(c.plugin, in, std::string("phasekit:") + c.plugin + ":" + c.reason);
    }
}

TEST(AnalysisPlugins, RefuseDataThatIsNotAFullDoubleArray) {
    const char* plugins[] = {"s_stat", "window_scan", "lag_information", "pair_count_grid"};
    for (const char* plugin : plugins) {
        // s_stat takes its series second, so a scalar goes in front to put the bad array in the
        // series position.
        const bool series_first = std::string(plugin) != "s_stat";
        for (standin::ArrayClass cls : {standin::ArrayClass::Single, standin::ArrayClass::Cell,
                                        standin::ArrayClass::Char}) {
            Inputs in;
            if (!series_first) in.scalar(2);
            in.add(standin::new_array(10, 1, ramp(10), cls));
            // Four scalars after the series reach the five arguments pair_count_grid needs, so the
            // refusal cannot be notEnoughInputs. The other plug-ins get more than they need and
            // must still answer notDouble.
            for (int k = 0; k < 4; ++k) in.scalar(1);
            expect_refused(plugin, in, std::string("phasekit:") + plugin + ":notDouble");
        }
        // A sparse array has class double, so a check of the class alone would let it through.
        Inputs sparse;
        if (!series_first) sparse.scalar(2);
        sparse.add(standin::new_sparse_array(10, 1, ramp(10)));
        for (int k = 0; k < 4; ++k) sparse.scalar(1);
        expect_refused(plugin, sparse, std::string("phasekit:") + plugin + ":notDouble");
    }
    // Scalars read through the host's scalar accessor may be any numeric class.
    Inputs integer_t;
    integer_t.scalar(2).column(ramp(10)).scalar(2).add(
        standin::new_array(1, 1, {2}, standin::ArrayClass::Int32));
    EXPECT_FALSE(call("s_stat", integer_t).outcome.raised);
    Inputs char_t;
    char_t.scalar(2).column(ramp(10)).scalar(2).add(
        standin::new_array(1, 1, {2}, standin::ArrayClass::Char));
    // Char is refused although it holds a number, and so is the sparse 1 x 1 below. The reason is
    // notNumeric here, as the argument is a scalar; a bad series gives notDouble.
    expect_refused("s_stat", char_t, "phasekit:s_stat:notNumeric");
    Inputs sparse_t;
    sparse_t.scalar(2).column(ramp(10)).scalar(2).add(standin::new_sparse_array(1, 1, {2}));
    expect_refused("s_stat", sparse_t, "phasekit:s_stat:notNumeric");
}

}  // namespace
}  // namespace phasekit::testing
