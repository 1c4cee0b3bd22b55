// The host binding every gateway shares, through the stand-in host: which
// classes each kind of argument accepts, what a refusal says, and how much
// working memory a long call obtains.
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "exact.h"
#include "logistic.h"
#include "plugin_harness.h"

namespace phasekit::testing {
namespace {

using standin::ArrayClass;


// One call as column vectors (a scalar is a 1 x 1 column), with argument
// `index` given in class `cls` instead of double.
Result call_with_class(const std::string& plugin, const std::vector<std::vector<double>>& args,
                       int index, ArrayClass cls) {
    Inputs in;
    for (int k = 0; k < static_cast<int>(args.size()); ++k) {
        const ArrayClass c = k == index ? cls : ArrayClass::Double;
        in.add(standin::new_array(args[k].size(), 1, args[k], c));
    }
    return call(plugin, in);
}

// Scalars, counts and dimension lists of every numeric class (and logical,
// where the values are 0 and 1) read as the double they hold: the result
// has the bits of the all-double call.
TEST(ArgumentClasses, ScalarsCountsAndDimensionListsOfEveryNumericClass) {
    const std::vector<double> x = logistic(300);
    struct Case {
        const char* plugin;
        std::vector<std::vector<double>> args;
        std::vector<int> numeric;  // arguments that accept any numeric class
    };
    const Case cases[] = {
        {"s_stat", {{2}, x, {0.25}, {3}}, {0, 2, 3}},
        {"s_stat_lagged", {{3}, x, {0.25}, {2}, {2}}, {0, 2, 3, 4}},
        {"window_scan", {x, {5}}, {1}},
        {"lag_information", {x, {12}, {16}}, {1, 2}},
        {"pair_count_grid", {x, {2}, {1, 2, 4}, {0.05, 0.25}, {5}}, {1, 2, 4}},
        {"pair_count_grid", {x, {1}, {1}, {0.125}, {0}}, {1, 2, 4}},
        {"divergence_entropy", {x, {10}, {1}, {2, 3}, {40}, {1}}, {1, 2, 3, 4, 5}},
        {"convection_flow", {{1, 1, 1}, {0.125}, {20}, {10}, {28}, {2}}, {1, 2, 3, 4, 5}},
        {"hard_spring_flow", {{1, 0, 0}, {0.125}, {12}, {1}, {1}, {0}, {2}}, {1, 2, 3, 4, 5, 6}},
    };
    const ArrayClass classes[] = {ArrayClass::Single, ArrayClass::Int8,   ArrayClass::UInt8,
                                  ArrayClass::Int16,  ArrayClass::UInt16, ArrayClass::Int32,
                                  ArrayClass::UInt32, ArrayClass::Int64,  ArrayClass::UInt64,
                                  ArrayClass::Logical};
    int compared = 0;
    for (const Case& c : cases) {
        const Result expected = call_with_class(c.plugin, c.args, -1, ArrayClass::Double);
        ASSERT_FALSE(expected.outcome.raised) << c.plugin << ": " << expected.outcome.message;
        for (int index : c.numeric) {
            for (ArrayClass cls : classes) {
                const bool fraction = c.args[index][0] != std::floor(c.args[index][0]);
                bool binary = true;
                for (double v : c.args[index]) binary = binary && (v == 0.0 || v == 1.0);
                if ((fraction && cls != ArrayClass::Single) || (cls == ArrayClass::Logical && !binary))
                    continue;  // the class cannot hold the value
                const Result r = call_with_class(c.plugin, c.args, index, cls);
                ASSERT_FALSE(r.outcome.raised)
                    << c.plugin << " argument " << index + 1 << " of class "
                    << static_cast<int>(cls) << ": " << r.outcome.message;
                EXPECT_TRUE(SameBits(r.values.at(0), expected.values.at(0)))
                    << c.plugin << " argument " << index + 1 << " of class "
                    << static_cast<int>(cls);
                ++compared;
            }
        }
    }
    EXPECT_GT(compared, 200);
}

// A single scalar is the double of its own value, 0.01f, not 0.01.
TEST(ArgumentClasses, ASingleScalarIsItsOwnValueWidened) {
    const double widened = static_cast<double>(0.01f);
    auto lorenz = [](double h, ArrayClass cls) {
        return call_with_class("convection_flow", {{1, 1, 1}, {h}, {5}, {10}, {28}, {2}}, 1, cls)
            .values.at(0);
    };
    EXPECT_TRUE(SameBits(lorenz(0.01, ArrayClass::Single), lorenz(widened, ArrayClass::Double)));
    EXPECT_FALSE(SameBits(lorenz(0.01, ArrayClass::Single), lorenz(0.01, ArrayClass::Double)));
}

// Data must be full double arrays; the message names the class and says
// how to convert it. A dimension list of a non-numeric class is refused as
// a scalar is. Nothing is obtained before a refusal.
TEST(ArgumentClasses, RefusalsSayWhatToDo) {
    const std::vector<double> x = logistic(50);
    struct Case {
        const char* plugin;
        std::vector<mxArray*> args;
        const char* identifier;
        const char* message;
    };
    auto column = [](const std::vector<double>& v, ArrayClass cls = ArrayClass::Double) {
        return standin::new_array(v.size(), 1, v, cls);
    };
    const Case cases[] = {
        {"window_scan", {column(x, ArrayClass::Int16), column({3})}, "notDouble",
         "Input 1 (x) must be a double array, not int16; convert it with double(x)."},
        {"window_scan", {column(x, ArrayClass::Single), column({3})}, "notDouble",
         "Input 1 (x) must be a double array, not single; convert it with double(x)."},
        {"pair_count_grid",
         {column(x), column({1}), column({1}), column({0.5}, ArrayClass::Logical), column({0})},
         "notDouble", "Input 4 (radii) must be a double array, not logical; convert it with "
                      "double(radii)."},
        {"window_scan", {standin::new_sparse_array(50, 1, x), column({3})}, "notDouble",
         "Input 1 (x) must be a full double array, not a sparse one; convert it with full(x)."},
        {"convection_flow",
         {standin::new_array(1, 3, {}, ArrayClass::Cell), column({0.01}), column({2}),
          column({10}), column({28}), column({2})},
         "notDouble", "Input 1 (x0) must be a double array, not a cell."},
        {"pair_count_grid",
         {column(x), column({1}), standin::new_array(1, 2, {1, 2}, ArrayClass::Char),
          column({0.5}), column({0})},
         "notNumeric", "Input 3 (dims) must be a full numeric vector (not sparse, char, cell, "
                       "struct or function handle)."},
        {"divergence_entropy",
         {column(x), column({10}), column({1}), column({2, NAN}, ArrayClass::Single),
          column({5})},
         "notInteger", "dims(2) must be finite and within the 32-bit integer range; got nan."},
        {"pair_count_grid",
         {column(x), column({1}), column({3, 1e10}), column({0.5}), column({0})}, "notInteger",
         "dims(2) must be finite and within the 32-bit integer range; got 10000000000."},
    };
    for (const Case& c : cases) {
        Inputs in;
        for (mxArray* a : c.args) in.add(a);
        const std::string message =
            expect_refused(c.plugin, in, std::string("phasekit:") + c.plugin + ":" + c.identifier);
        EXPECT_EQ(message, c.message);
    }
}

// The C-C sweep counts every subseries of every delay with one scratch: a
// sweep over 100 delays obtains a handful of blocks, not a few per
// subseries (about 30,000 when each count obtained its own).
TEST(WorkingMemory, ASweepObtainsItsScratchOnce) {
    Inputs in;
    in.column(logistic(2000)).scalar(100);
    const Result r = call("window_scan", in, 3);
    ASSERT_FALSE(r.outcome.raised) << r.outcome.message;
    EXPECT_LT(r.outcome.blocks_obtained, 20u);
}

}  // namespace
}  // namespace phasekit::testing
