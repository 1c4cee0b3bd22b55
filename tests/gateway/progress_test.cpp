// Progress in the host's command window: an estimator asked for it prints
// a line for each stage, its name as it begins and its time as it ends,
// flushed at once, and gives the same bits as without; without the
// option, or with 'Progress', false, it prints nothing.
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
    // One line a stage, printed in two pieces (and percentages between,
    // in a stage of seconds), each flushed to the window at once.
    const std::vector<std::string> lines = lines_of(shown.printed);
    std::vector<std::string> begun;
    const std::regex line("kolmogorov_entropy: (.+) \\.\\.\\.( [0-9]+%)* [0-9]+\\.[0-9] s");
    for (const std::string& text : lines) {
        std::smatch stage;
        ASSERT_TRUE(std::regex_match(text, stage, line)) << text;
        begun.push_back(stage[1]);
    }
    EXPECT_EQ(begun, stages);
    // Two pieces a line, and a percentage a piece where a stage took seconds
    // (under valgrind).
    const std::size_t pieces =
        2 * lines.size() + static_cast<std::size_t>(std::count(shown.printed.begin(),
                                                               shown.printed.end(), '%'));
    EXPECT_EQ(shown.evaluated, std::vector<std::string>(pieces, "drawnow;"));

    // A text in place of true begins each line.
    const Shown named = estimate("kolmogorov_entropy", x, 20, {text("Progress"), text("  K | ")});
    EXPECT_TRUE(cases::same_outcome(quiet.outcome, named.outcome));
    const std::vector<std::string> named_lines = lines_of(named.printed);
    ASSERT_EQ(named_lines.size(), stages.size());
    for (std::size_t k = 0; k < stages.size(); ++k) {
        EXPECT_EQ(named_lines[k].rfind("  K | " + stages[k] + " ...", 0), 0u) << named_lines[k];
    }

    const Shown off = estimate("kolmogorov_entropy", x, 20, {text("progress"), si::new_array(1, 1, {0})});
    EXPECT_TRUE(cases::same_outcome(quiet.outcome, off.outcome));
    EXPECT_EQ(off.printed, "");
}

// The line of the pair counts of a correlation dimension on `n` samples, and
// the stage's time.
std::string pair_count_line(std::size_t n, double* seconds) {
    const std::vector<double> x = lorenz_x(n);
    Inputs inputs;
    inputs.column(x).add(text("Delay")).scalar(3).add(text("Progress")).scalar(1);
    si::CallOutcome call = si::call_plugin(plugin("correlation_dimension"), 1, inputs.list());
    si::release_outputs(call);
    EXPECT_FALSE(call.raised) << call.message;
    const std::vector<std::string> lines = lines_of(call.printed);
    const auto counts = std::find_if(lines.begin(), lines.end(), [](const std::string& text) {
        return text.rfind("correlation_dimension: pair counts, 10 dimensions x 41 radii ...", 0) == 0;
    });
    if (counts == lines.end()) {
        ADD_FAILURE() << call.printed;
        return "";
    }
    std::smatch time;
    EXPECT_TRUE(std::regex_match(*counts, time, std::regex(".* ([0-9.]+) s"))) << *counts;
    *seconds = time.empty() ? 0.0 : std::stod(time[1]);
    return *counts;
}

TEST(ProgressLines, AStageOfSecondsShowsItsPercentagesAsItGoes) {
    // The pair counts of 5,000 samples (seconds under valgrind), else of
    // 50,000: a stage of several seconds.
    double seconds = 0.0;
    std::string line;
    for (std::size_t n : {5000, 50000}) {
        line = pair_count_line(n, &seconds);
        if (seconds >= PercentLines::kFirstAfterSeconds + 0.5) break;
    }
    if (seconds < PercentLines::kFirstAfterSeconds + 0.5) {
        GTEST_SKIP() << "the stage took " << seconds << " s, too short to show a percentage";
    }
    std::smatch parts;
    ASSERT_TRUE(std::regex_match(line, parts, std::regex(".* \\.\\.\\.((?: [0-9]+%)*) [0-9.]+ s")))
        << line;
    std::vector<int> percentages;
    const std::string shown = parts[1];
    const std::regex percent("([0-9]+)%");
    for (std::sregex_iterator p(shown.begin(), shown.end(), percent), end; p != end; ++p) {
        percentages.push_back(std::stoi((*p)[1]));
    }
    ASSERT_FALSE(percentages.empty()) << line;
    EXPECT_TRUE(std::is_sorted(percentages.begin(), percentages.end()));
    EXPECT_EQ(std::adjacent_find(percentages.begin(), percentages.end()), percentages.end());
    EXPECT_LE(percentages.back(), 100);
}

TEST(ProgressLines, ProgressIsTrueOrFalse) {
    const std::vector<double> x = lorenz_x(300);
    const std::vector<mxArray*> values[] = {
        {text("Progress"), text(std::string(64, 'x'))},
        {text("Progress"), si::new_array(0, 0)},
        {text("Progress"), si::new_array(1, 2, {1, 1})},
        {text("Progress"), si::new_array(1, 1, {std::nan("")})},
    };
    for (const auto& options : values) {
        const Shown refused = estimate("lyapunov_exponent", x, 20, options);
        EXPECT_EQ(refused.outcome.identifier, "phasekit:lyapunov_exponent:badOption");
        EXPECT_EQ(refused.outcome.message,
                  "'Progress' is true, false or the text its lines begin with.");
        EXPECT_EQ(refused.printed, "");
    }
    const Shown unknown = estimate("lyapunov_exponent", x, 20, {text("Progres"), si::new_array(1, 1, {1})});
    EXPECT_EQ(unknown.outcome.message,
              "no option 'Progres'; the options are Delay, Dimension, "
              "Theiler, Steps, Tolerance, MinRise, MinHeadroom, Surrogates, Seed, Progress.");
}

// The surrogates of a call, made with the options given after its first
// arguments (x, 3, 'iaaft', 5).
Result surrogates_with(const std::vector<double>& x, const std::vector<mxArray*>& rest) {
    Inputs inputs;
    inputs.column(x).scalar(3).add(text("iaaft")).scalar(5);
    for (mxArray* argument : rest) inputs.add(argument);
    return call("surrogates", inputs, 2);
}

TEST(ProgressLines, SurrogatesShowOneLineWithTheirTimeAndGiveTheSameBits) {
    const std::vector<double> x = lorenz_x(2000);
    const Result quiet = surrogates_with(x, {});
    ASSERT_FALSE(quiet.outcome.raised) << quiet.outcome.message;
    EXPECT_EQ(quiet.outcome.printed, "");
    const std::regex line(
        "surrogates: iaaft surrogates 1-3 of 2000 samples \\.\\.\\.( [0-9]+%)* [0-9]+\\.[0-9] s\n");
    const Result shown = surrogates_with(x, {text("Progress"), si::new_array(1, 1, {1}, si::ArrayClass::Logical)});
    EXPECT_EQ(shown.values, quiet.values);
    EXPECT_TRUE(std::regex_match(shown.outcome.printed, line)) << shown.outcome.printed;
    EXPECT_EQ(shown.outcome.evaluated.size(), 2u);  // each piece flushed

    // After the cap, and with a text that begins the line in place of the name.
    const Result capped = surrogates_with(x, {si::new_array(1, 1, {1000}), text("progress"), text("  S | ")});
    EXPECT_EQ(capped.values, quiet.values);
    EXPECT_EQ(capped.outcome.printed.rfind("  S | iaaft surrogates 1-3 of 2000 samples ...", 0), 0u)
        << capped.outcome.printed;

    const Result off = surrogates_with(x, {text("Progress"), si::new_array(1, 1, {0})});
    EXPECT_EQ(off.values, quiet.values);
    EXPECT_EQ(off.outcome.printed, "");
}

TEST(ProgressLines, SurrogatesTakeProgressAloneAsAnOption) {
    const std::vector<double> x = lorenz_x(300);
    const struct {
        std::vector<mxArray*> rest;
        const char* identifier;
        const char* message;
    } refused[] = {
        {{text("Progress")}, "phasekit:surrogates:badOption",
         "options come as name-value pairs, e.g. 'Progress', true."},
        {{si::new_array(1, 1, {20}), text("Progress")}, "phasekit:surrogates:badOption",
         "options come as name-value pairs, e.g. 'Progress', true."},
        {{text("Progres"), si::new_array(1, 1, {1})}, "phasekit:surrogates:unknownOption",
         "input 5 is not an option; the option is 'Progress'."},
        {{si::new_array(1, 1, {20}), si::new_array(1, 1, {1}), si::new_array(1, 1, {1})},
         "phasekit:surrogates:unknownOption", "input 6 is not an option; the option is 'Progress'."},
        {{text("Progress"), si::new_array(1, 2, {1, 1})}, "phasekit:surrogates:badOption",
         "'Progress' is true, false or the text its lines begin with."},
        {{text("Progress"), text(std::string(64, 'x'))}, "phasekit:surrogates:badOption",
         "'Progress' is true, false or the text its lines begin with."},
    };
    for (const auto& c : refused) {
        const Result r = surrogates_with(x, c.rest);
        EXPECT_EQ(r.outcome.identifier, c.identifier) << c.message;
        EXPECT_EQ(r.outcome.message, c.message);
        EXPECT_EQ(r.outcome.printed, "");
    }
}

}  // namespace
}  // namespace phasekit::testing
