// The two nearest-neighbour plug-ins through the stand-in host: results are
// the host-free core's, bit for bit, and bad arguments are refused before
// anything is obtained.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "exact.h"
#include "neighbours/false_neighbour_scan.h"
#include "neighbours/lyapunov_divergence.h"
#include "plugin_harness.h"

namespace phasekit::testing {
namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// A deterministic irregular series with repeated values (logistic map at
// r = 3.9, rounded to 1/64).
std::vector<double> logistic(int n) {
    // The rounding touches only the stored sample, while v keeps full precision. The first step
    // gives 0.819, and 0.819 * 64 = 52.416 is stored as 52/64 = 0.8125. Since v stays at or below
    // 0.975, at most 63 distinct values occur, so 600 samples must repeat and give tied distances.
    std::vector<double> x(n);
    double v = 0.3;
    for (int i = 0; i < n; ++i) {
        v = 3.9 * v * (1.0 - v);
        x[i] = std::round(v * 64.0) / 64.0;
    }
    return x;
}

TEST(NeighbourPlugins, HandWorkedSeriesGiveTheirBitsInEitherOrientation) {
    for (bool as_row : {false, true}) {
        // Either branch returns the same Inputs, so the scalars for tau, mmax and w are appended
        // to whichever orientation was chosen.
        Inputs scan;
        (as_row ? scan.row({0, 1, 3, 6, 10}) : scan.column({0, 1, 3, 6, 10}))
            .scalar(1).scalar(1).scalar(1);
        const Result e = call("false_neighbour_scan", scan, 2);
        ASSERT_FALSE(e.outcome.raised) << e.outcome.message;
        // The value is 104/123. In one dimension 0, 1, 3, 6 have neighbour distances 1, 1, 2, 3,
        // which become 2, 2, 3, 4 one sample on: the mean ratio is 41/24. In two dimensions the
        // distances 2, 2, 3 become 3, 3, 4, with mean ratio 13/9. The result is 13/9 divided by
        // 41/24. Adjacent samples serve as neighbours here, so w = 1 excludes only the point
        // itself.
        EXPECT_TRUE(SameBits(e.values[0], {0x1.b0e91b0e91b0fp-1}));
        // The value is 40/33, the quotient of the mean distances one sample on: (3 + 3 + 4) / 3
        // over (2 + 2 + 3 + 4) / 4.
        EXPECT_TRUE(SameBits(e.values[1], {0x1.364d9364d9365p+0}));

        Inputs divergence;
        (as_row ? divergence.row({0, 1, 3, 6, 10, 15}) : divergence.column({0, 1, 3, 6, 10, 15}))
            .scalar(1).scalar(1).scalar(1).scalar(1);
        const Result y = call("lyapunov_divergence", divergence, 2);
        ASSERT_FALSE(y.outcome.raised) << y.outcome.message;
        // Means of logarithms over five points. The neighbour distances 1, 1, 2, 3, 4 give ln(24)
        // / 5, about 0.636, and one step later 2, 2, 3, 4, 5 give ln(240) / 5, about 1.096. The
        // sample 15 has no successor, so it is not a starting point and both counts are 5.
        EXPECT_TRUE(SameBits(y.values[0], {0x1.456ec63a823fap-1, 0x1.189bd49b63406p+0}));
        EXPECT_TRUE(SameBits(y.values[1], {5, 5}));
        EXPECT_EQ(y.rows[0], 2u);
        EXPECT_EQ(y.columns[0], 1u);
    }
}

TEST(NeighbourPlugins, ResultsAreTheCoreValuesAfterTruncation) {
    const std::vector<double> x = logistic(600);
    // The second case needs truncation: 2.7, 4.2 and 10.9 become 2, 4 and 10. In the third, w =
    // 700 exceeds every index distance within 600 samples, and in the last, K = 600 reaches past
    // the end of the series.
    const struct {
        double tau, dims, w, K;  // dims: mmax for the scan, m for the divergence
    } cases[] = {{1, 6, 1, 12}, {2.7, 4.2, 10.9, 30}, {3, 1, 700, 0}, {1, 12, 5, 600}};
    for (const auto& c : cases) {
        // The casts drop the fraction just as the plug-ins are expected to, so the core runs with
        // the integers the plug-in should have decoded.
        const auto tau = static_cast<std::int32_t>(c.tau);
        const auto dims = static_cast<std::int32_t>(c.dims);
        const auto w = static_cast<std::int32_t>(c.w);
        const auto K = static_cast<std::int32_t>(c.K);
        for (int nlhs : {0, 1, 2}) {
            Inputs scan;
            scan.column(x).scalar(c.tau).scalar(c.dims).scalar(c.w);
            const Result e = call("false_neighbour_scan", scan, nlhs);
            ASSERT_FALSE(e.outcome.raised) << e.outcome.message;
            std::vector<double> E1(dims), E2(dims);
            false_neighbour_scan(E1.data(), E2.data(), x.data(), 600, tau, dims, w);
            EXPECT_TRUE(SameBits(e.values.at(0), E1));
            if (nlhs == 2) {
                EXPECT_TRUE(SameBits(e.values.at(1), E2));
            }
            // Asking for no output still yields one slot, so 0 and 1 both give a size of 1.
            EXPECT_EQ(e.values.size(), nlhs < 1 ? 1u : static_cast<std::size_t>(nlhs));

            Inputs divergence;
            divergence.row(x).scalar(c.tau).scalar(c.dims).scalar(c.w).scalar(c.K);
            const Result y = call("lyapunov_divergence", divergence, nlhs);
            ASSERT_FALSE(y.outcome.raised) << y.outcome.message;
            // Steps 0 to K inclusive are reported, so K = 12 needs 13 elements and K = 0 still
            // needs one.
            std::vector<double> mean(K + 1), count(K + 1);
            lyapunov_divergence(mean.data(), count.data(), x.data(), 600, tau, dims, w, K);
            EXPECT_TRUE(SameBits(y.values.at(0), mean));
            if (nlhs == 2) {
                EXPECT_TRUE(SameBits(y.values.at(1), count));
            }
        }
    }
}

TEST(NeighbourPlugins, BadArgumentsAreRefusedWithTheirReasons) {
    namespace si = phasekit::standin;
    const std::vector<double> x = logistic(40);
    struct Case {
        const char* what;
        const char* plugin;
        std::vector<mxArray*> arguments;  // owned by the Inputs below
        const char* identifier;
    };
    auto col = [](const std::vector<double>& v) { return si::new_array(v.size(), 1, v); };
    auto one = [](double v) { return si::new_array(1, 1, {v}); };
    // The largest 32-bit integer: it decodes as K, but the K + 1 rows of the result no longer fit,
    // hence outOfRange and not notInteger.
    const double too_many_steps = 2147483647.0;
    // Each row spoils one argument or leaves out the last one, so the identifier can be tied to a
    // single cause. A tau of 0.9 counts as 0, because truncation precedes the range check.
    std::vector<Case> cases = {
        {"three inputs", "false_neighbour_scan", {col(x), one(1), one(3)}, "notEnoughInputs"},
        {"four inputs", "lyapunov_divergence", {col(x), one(1), one(3), one(1)}, "notEnoughInputs"},
        {"a matrix", "false_neighbour_scan",
         {si::new_array(20, 2, x), one(1), one(3), one(1)}, "notVector"},
        {"a matrix", "lyapunov_divergence",
         {si::new_array(2, 20, x), one(1), one(3), one(1), one(5)}, "notVector"},
        {"a single series", "false_neighbour_scan",
         {si::new_array(40, 1, x, si::ArrayClass::Single), one(1), one(3), one(1)}, "notDouble"},
        {"tau 0", "false_neighbour_scan", {col(x), one(0.9), one(3), one(1)}, "outOfRange"},
        {"mmax 0", "false_neighbour_scan", {col(x), one(1), one(0), one(1)}, "outOfRange"},
        {"w 0", "false_neighbour_scan", {col(x), one(1), one(3), one(0)}, "outOfRange"},
        {"tau NaN", "false_neighbour_scan", {col(x), one(kNaN), one(3), one(1)}, "notInteger"},
        {"empty mmax", "false_neighbour_scan", {col(x), one(1), col({}), one(1)}, "emptyInput"},
        {"char w", "false_neighbour_scan",
         {col(x), one(1), one(3), si::new_array(1, 1, {49}, si::ArrayClass::Char)}, "notNumeric"},
        {"tau -1", "lyapunov_divergence", {col(x), one(-1), one(3), one(1), one(5)}, "outOfRange"},
        {"m 0", "lyapunov_divergence", {col(x), one(1), one(0), one(1), one(5)}, "outOfRange"},
        {"w 0", "lyapunov_divergence", {col(x), one(1), one(3), one(0), one(5)}, "outOfRange"},
        {"K -1", "lyapunov_divergence", {col(x), one(1), one(3), one(1), one(-1)}, "outOfRange"},
        {"K + 1 past 32 bits", "lyapunov_divergence",
         {col(x), one(1), one(3), one(1), one(too_many_steps)}, "outOfRange"},
        {"K Inf", "lyapunov_divergence", {col(x), one(1), one(3), one(1), one(kInf)}, "notInteger"},
    };
    for (Case& c : cases) {
        Inputs in;
        // Ownership passes to the Inputs here, which destroys the arrays at the end of the
        // iteration; the pointers left in the table must not be used again.
        for (mxArray* a : c.arguments) in.add(a);
        expect_refused(c.plugin, in, std::string("phasekit:") + c.plugin + ":" + c.identifier);
    }
}

TEST(NeighbourPlugins, TheFirstSampleThatIsNotFiniteIsNamed) {
    // Elements are counted from 1, and the first offender is named even when a different kind
    // follows: NaN at 3 wins over Inf at 4. The last series has its only bad value at the very
    // end, so a scan that stops early would miss it.
    const struct {
        std::vector<double> x;
        const char* named;
    } cases[] = {
        {{1, 2, kNaN, kInf}, "element 3 is NaN"},
        {{-kInf, 2, kNaN}, "element 1 is -Inf"},
        {{0, 1, 2, 3, 4, 5, 6, kInf}, "element 8 is Inf"},
    };
    for (const auto& c : cases) {
        Inputs scan;
        scan.row(c.x).scalar(1).scalar(2).scalar(1);
        const std::string message =
            expect_refused("false_neighbour_scan", scan, "phasekit:false_neighbour_scan:notFinite");
        EXPECT_NE(message.find(c.named), std::string::npos) << message;
        Inputs divergence;
        // K = 0 keeps the remaining arguments valid, so the sample is the only reason left to
        // refuse.
        divergence.column(c.x).scalar(1).scalar(2).scalar(1).scalar(0);
        const std::string again = expect_refused("lyapunov_divergence", divergence,
                                                 "phasekit:lyapunov_divergence:notFinite");
        EXPECT_NE(again.find(c.named), std::string::npos) << again;
    }
}

}  // namespace
}  // namespace phasekit::testing
