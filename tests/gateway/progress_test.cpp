// Progress in the host's command window: an estimator asked for it prints
// a line as each stage begins and as it ends, with its time, each flushed
// at once, and gives the same bits as without; without the option, or
// with 'Progress', false, it prints nothing.
#include <algorithm>
#include <cmath>
#include <regex>
#include <string>
#include <vector>

#include "common/progress_lines.h"
#include "plugin_harness.h"

namespace phasekit::testing {
namespace {

using phasekit::PercentLines;

mxArray* text(const std::string& chars) {
    return si::new_array(1, chars.size(), std::vector<double>(chars.begin(), chars.end()),
                         si::ArrayClass::Char);
}

// x of a Lorenz trajectory, every fifth step after the first 5000.
std::vector<double> lorenz_x(std::size_t n) {
    Inputs flow;
    flow.row({1, 1, 1}).scalar(0.01).scalar(5000.0 + 5.0 * n).scalar(10).scalar(28).scalar(8.0 / 3);
    const Result T = call("convection_flow", flow);
    std::vector<double> x(n);
    for (std::size_t k = 0; k < n; ++k) x[k] = T.values[0][5000 + 5 * k];
    return x;
}

struct Shown {
    cases::Outcome outcome;  // the estimate and INFO
    std::string printed;
    std::vector<std::string> evaluated;
};

Shown estimate(const std::string& name, const std::vector<double>& x, double fs,
               const std::vector<mxArray*>& options) {
    Inputs inputs;
    inputs.column(x).scalar(fs);
    for (mxArray* option : options) inputs.add(option);
    const std::size_t blocks_before = si::live_blocks();
    const std::size_t arrays_before = si::live_arrays();
    si::CallOutcome call = si::call_plugin(plugin(name), 2, inputs.list());
    Shown shown;
    shown.outcome.raised = call.raised;
    shown.outcome.identifier = call.identifier;
    shown.outcome.message = call.message;
    for (mxArray* out : call.outputs) shown.outcome.outputs.push_back(cases::matrix_of(out));
    shown.printed = call.printed;
    shown.evaluated = call.evaluated;
    si::release_outputs(call);
    EXPECT_EQ(cases::host_problems(call, blocks_before, arrays_before), "") << name;
    return shown;
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        lines.push_back(text.substr(start, end - start));
    }
    EXPECT_EQ(start, text.size()) << "text after the last line end";
    return lines;
}

TEST(ProgressLines, EachStageOfAnEstimatorShowsALineAsItBeginsAndAsItEndsWithItsTime) {
    const std::vector<double> x = lorenz_x(3000);
    const Shown quiet = estimate("kolmogorov_entropy", x, 20, {});
    const Shown shown = estimate("kolmogorov_entropy", x, 20, {text("Progress"), si::new_array(1, 1, {1}, si::ArrayClass::Logical)});
    ASSERT_FALSE(shown.outcome.raised) << shown.outcome.message;
    EXPECT_TRUE(cases::same_outcome(quiet.outcome, shown.outcome));
    EXPECT_EQ(quiet.printed, "");
    EXPECT_TRUE(quiet.evaluated.empty());

    // The entropy's own stages, and those of the estimators it calls for its
    // delay and its bound, under the name of the call made; the bound's
    // exponent takes the entropy's delay, found once.
    const std::vector<std::string> stages = {
        "mutual information, lags 0-100",
        "maximum-likelihood entropy, 20 dimensions",
        "false nearest neighbours, dimensions 1-10",  // the bound's dimension and exponent
        "mean divergence, dimension 4, 360 steps",
    };
    const std::vector<std::string> lines = lines_of(shown.printed);
    ASSERT_EQ(lines.size() % 2, 0u) << shown.printed;
    std::vector<std::string> begun;
    const std::regex begins("kolmogorov_entropy: (.+) \\.\\.\\.");
    for (std::size_t k = 0; k < lines.size(); k += 2) {
        std::smatch stage;
        ASSERT_TRUE(std::regex_match(lines[k], stage, begins)) << lines[k];
        begun.push_back(stage[1]);
        EXPECT_TRUE(std::regex_match(lines[k + 1],
                                     std::regex("kolmogorov_entropy: " +
                                                std::regex_replace(stage[1].str(),
                                                                   std::regex("[.()+-]"), "\\$&") +
                                                ": [0-9]+\\.[0-9] s")))
            << lines[k + 1];
    }
    EXPECT_EQ(begun, stages);
    // Each line flushed to the window as it is printed.
    EXPECT_EQ(shown.evaluated, std::vector<std::string>(lines.size(), "drawnow;"));

    const Shown off = estimate("kolmogorov_entropy", x, 20, {text("progress"), si::new_array(1, 1, {0})});
    EXPECT_TRUE(cases::same_outcome(quiet.outcome, off.outcome));
    EXPECT_EQ(off.printed, "");
}

TEST(ProgressLines, AStageOfSecondsShowsItsPercentagesAsItGoes) {
    // The pair counts of 50,000 samples: a stage of several seconds.
    const std::vector<double> x = lorenz_x(50000);
    Inputs inputs;
    inputs.column(x).add(text("Delay")).scalar(3).add(text("Progress")).scalar(1);
    si::CallOutcome call = si::call_plugin(plugin("correlation_dimension"), 1, inputs.list());
    si::release_outputs(call);
    ASSERT_FALSE(call.raised) << call.message;
    const std::vector<std::string> lines = lines_of(call.printed);
    const auto begun = std::find(lines.begin(), lines.end(),
                                 "correlation_dimension: pair counts, 10 dimensions x 41 radii ...");
    ASSERT_NE(begun, lines.end()) << call.printed;
    auto ended = begun + 1;
    while (ended != lines.end() && ended->find("pair counts") == std::string::npos) ++ended;
    ASSERT_NE(ended, lines.end()) << call.printed;
    std::smatch taken;
    ASSERT_TRUE(std::regex_match(*ended, taken, std::regex(".*: ([0-9.]+) s")));
    if (std::stod(taken[1]) < PercentLines::kFirstAfterSeconds + 0.5) {
        GTEST_SKIP() << "the stage took " << taken[1] << " s, too short to show a percentage";
    }
    int last = -1;
    std::size_t shown = 0;
    for (auto line = begun + 1; line != ended; ++line) {
        std::smatch percent;
        ASSERT_TRUE(std::regex_match(*line, percent, std::regex(" +([0-9]+)% after [0-9]+ s")))
            << *line;
        EXPECT_GT(std::stoi(percent[1]), last);
        last = std::stoi(percent[1]);
        ++shown;
    }
    EXPECT_GE(shown, 1u) << call.printed;
    EXPECT_LE(last, 100);
}

TEST(ProgressLines, ProgressIsTrueOrFalse) {
    const std::vector<double> x = lorenz_x(300);
    const std::vector<mxArray*> values[] = {
        {text("Progress"), text("yes")},
        {text("Progress"), si::new_array(0, 0)},
        {text("Progress"), si::new_array(1, 2, {1, 1})},
        {text("Progress"), si::new_array(1, 1, {std::nan("")})},
    };
    for (const auto& options : values) {
        const Shown refused = estimate("lyapunov_exponent", x, 20, options);
        EXPECT_EQ(refused.outcome.identifier, "phasekit:lyapunov_exponent:badOption");
        EXPECT_EQ(refused.outcome.message, "'Progress' is true or false.");
        EXPECT_EQ(refused.printed, "");
    }
    const Shown unknown = estimate("lyapunov_exponent", x, 20, {text("Progres"), si::new_array(1, 1, {1})});
    EXPECT_EQ(unknown.outcome.message,
              "no option 'Progres'; the options are Delay, Dimension, "
              "Theiler, Steps, Tolerance, MinRise, MinHeadroom, Progress.");
}

}  // namespace
}  // namespace phasekit::testing
