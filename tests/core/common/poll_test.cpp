// The poll service: every long loop of every plug-in's path polls the host
// as it works, with a progress that only grows, and a poll that ends the
// call leaves no block behind and no trace in the next call.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <functional>
#include <random>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "cc/cc_statistic.h"
#include "common/poll_pacer.h"
#include "common/workspace.h"
#include "common/workspace_libc.h"
#include "pairs/box_counts.h"
#include "corrsum/correlation_grid.h"
#include "corrsum/reference_counts.h"
#include "entropy/ml_entropy.h"
#include "flows/flow_fields.h"
#include "flows/rk4_integrate.h"
#include "logistic.h"
#include "mutual_info/average_mutual_information.h"
#include "neighbours/false_neighbour_scan.h"
#include "neighbours/lyapunov_divergence.h"
#include "neighbours/nearest_neighbour.h"
#include "pairs/pair_counts.h"
#include "surrogates/surrogates.h"

namespace {

using namespace phasekit;

// Records every poll; answers true (end the call) at poll number `end_at`.
struct PollLog {
    std::vector<double> progress;
    std::size_t end_at = 0;  // 0: never

    static bool handle(void* context, double progress) {
        auto* log = static_cast<PollLog*>(context);
        log->progress.push_back(progress);
        return log->progress.size() == log->end_at;
    }
};

// Sets a handler for the scope of one call.
struct HandlerScope {
    explicit HandlerScope(PollLog* log) { set_poll_handler(&PollLog::handle, log); }
    ~HandlerScope() { set_poll_handler(nullptr, nullptr); }
};

// Chaotic, so pairs keep separating.
std::vector<double> chaotic_series(std::int32_t n) { return phasekit::testing::logistic(n); }

// A call on inputs whose work grows with `scale`; its results go to `out`.
using LongCall = std::function<void(int scale, std::vector<double>& out)>;

struct Case {
    const char* name;
    LongCall call;
    CountingPath needs = CountingPath::portable;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// Counts of one layout of columns by one counting path, as doubles.
LongCall counting(CountingPath path, bool delay_vectors) {
    return [path, delay_vectors](int scale, std::vector<double>& out) {
        const std::int32_t M = 3000 * scale;
        const std::vector<double> x = chaotic_series(M + 8);
        // Delay vectors (tau 2) take the stream; a fixed set of columns
        // (col_step 4, no shrink) the lag-by-lag loops.
        const VectorColumns columns = delay_vectors ? VectorColumns{x.data(), 2, 1, M, 2}
                                                    : VectorColumns{x.data(), 4, 1, M, 0};
        const std::int32_t dims[3] = {1, 2, 3};
        const double radii[2] = {0.05, 0.2};
        std::int64_t far[6] = {};
        PairCountScratch scratch;
        far_pair_counts_using(path, columns, dims, 3, radii, 2, 1, far, scratch);
        release_pair_count_scratch(scratch);
        out.assign(far, far + 6);
    };
}

std::vector<Case> long_calls() {
    return {
        {"trajectory",
         [](int scale, std::vector<double>& out) {
             double state[3] = {1.0, 1.0, 1.0};
             const std::int32_t N = 20000 * scale;
             out.assign(static_cast<std::size_t>(N) * 3, 0.0);
             rk4_integrate(state, 3, 0.01, N, out.data(), LorenzField{10.0, 28.0, 8.0 / 3.0});
         }},
        {"cc_statistic",
         [](int scale, std::vector<double>& out) {
             const std::vector<double> x = chaotic_series(4000 * scale);
             out = {cc_statistic(3, x.data(), 4000 * scale, 0.1, 2)};
         }},
        {"cc_sweep",
         [](int scale, std::vector<double>& out) {
             const std::vector<double> x = chaotic_series(1500 * scale);
             const std::int32_t T = 8;
             out.assign(3 * T, 0.0);
             cc_sweep(out.data(), out.data() + T, out.data() + 2 * T, x.data(), 1500 * scale, T);
         }},
        {"cc_statistic_lagged, all vectors",
         [](int scale, std::vector<double>& out) {
             const std::vector<double> x = chaotic_series(3000 * scale);
             out = {cc_statistic_lagged(x.data(), 3000 * scale, 2, 3, 0.1, 1)};
         }},
        {"cc_statistic_lagged, subsets",
         [](int scale, std::vector<double>& out) {
             const std::vector<double> x = chaotic_series(4000 * scale);
             out = {cc_statistic_lagged(x.data(), 4000 * scale, 2, 3, 0.1, 3)};
         }},
        {"average_mutual_information",
         [](int scale, std::vector<double>& out) {
             const std::vector<double> x = chaotic_series(20000);
             const std::int32_t L = 200 * scale;
             out.assign(L + 1, 0.0);
             average_mutual_information(out.data(), Series{x.data(), 20000}, L, 16);
         }},
        {"correlation_grid",
         [](int scale, std::vector<double>& out) {
             const std::vector<double> x = chaotic_series(3000 * scale);
             const std::int32_t dims[3] = {1, 3, 5};
             const double radii[3] = {0.3, 0.05, 0.1};
             out.assign(9, 0.0);
             correlation_grid(out.data(), Series{x.data(), 3000 * scale}, 2, dims, 3, radii, 3, 1);
         }},
        {"correlation_grid, small radii",
         [](int scale, std::vector<double>& out) {
             const std::vector<double> x = chaotic_series(20000 * scale);
             const std::int32_t dims[3] = {1, 2, 3};
             const double radii[2] = {0.002, 0.001};
             out.assign(6, 0.0);
             correlation_grid(out.data(), Series{x.data(), 20000 * scale}, 1, dims, 3, radii, 2, 1);
         }},
        {"reference_grid",
         [](int scale, std::vector<double>& out) {
             const std::vector<double> x = chaotic_series(6000 * scale);
             const std::int32_t dims[3] = {1, 2, 3};
             const double radii[2] = {0.05, 0.2};
             out.assign(6, 0.0);
             reference_grid(out.data(), Series{x.data(), 6000 * scale}, 2, dims, 3, radii, 2, 1,
                            ReferenceRuns{4, 200});
         }},
        {"counting, boxes",
         [](int scale, std::vector<double>& out) {
             const std::vector<double> x = chaotic_series(20000 * scale);
             const std::int32_t dims[3] = {1, 2, 3};
             const double radii[2] = {0.001, 0.002};
             std::int64_t far[6] = {};
             far_pair_counts_by_boxes(x.data(), 20000 * scale, 1, dims, 3, radii, 2, 30, far);
             out.assign(far, far + 6);
         }},
        {"ml_entropy_over_dimensions",
         [](int scale, std::vector<double>& out) {
             const std::vector<double> x = chaotic_series(3000 * scale);
             const std::int32_t dims[3] = {1, 2, 4};
             out.assign(3, 0.0);
             ml_entropy_over_dimensions(out.data(), x.data(), 3000 * scale, 100, 1, dims, 3, 60, 1);
         }},
        {"nearest_neighbours",
         [](int scale, std::vector<double>& out) {
             // Noise in eight dimensions: each query visits many candidates.
             std::mt19937_64 random(5);
             std::uniform_real_distribution<double> uniform(0.0, 1.0);
             const std::int32_t points = 3000 * scale;
             std::vector<double> x(static_cast<std::size_t>(points) + 7);
             for (double& v : x) v = uniform(random);
             std::vector<std::int32_t> neighbour(static_cast<std::size_t>(points));
             nearest_neighbours(neighbour.data(), x.data(), points, 1, 8, 1);
             out.assign(neighbour.begin(), neighbour.end());
         }},
        // The finishes the neighbour calls' parts run, over given lists:
        // each point's neighbour 50 points on.
        {"false_neighbour_scan_dimensions",
         [](int scale, std::vector<double>& out) {
             const std::int32_t n = 100000 * scale, mmax = 4;
             const std::vector<double> x = chaotic_series(n);
             std::vector<std::int32_t> lists(false_neighbour_list_length(n, 1, mmax));
             for (std::int32_t d = 1; d <= mmax + 1; ++d) {
                 const std::int32_t M = n - d;
                 std::int32_t* list = lists.data() + false_neighbour_list_offset(n, 1, d);
                 for (std::int32_t i = 0; i < M; ++i) list[i] = (i + 50) % M;
             }
             out.assign(2 * mmax, 0.0);
             false_neighbour_scan_dimensions(out.data(), out.data() + mmax, lists.data(),
                                             x.data(), n, 1, mmax, 0, mmax);
         }},
        {"lyapunov_divergence_steps",
         [](int scale, std::vector<double>& out) {
             const std::int32_t n = 20000 * scale, m = 3, K = 20;
             const std::vector<double> x = chaotic_series(n);
             const std::int32_t P = lyapunov_divergence_list_length(n, 1, m, K);
             std::vector<std::int32_t> neighbour(P);
             for (std::int32_t i = 0; i < P; ++i) neighbour[i] = (i + 50) % P;
             out.assign(2 * (K + 1), 0.0);
             lyapunov_divergence_steps(out.data(), out.data() + K + 1, neighbour.data(), x.data(),
                                       n, 1, m, K, 0, K + 1);
         }},
        {"make_surrogates, iaaft",
         [](int scale, std::vector<double>& out) {
             const std::int32_t n = 20000, count = 3 * scale;
             const std::vector<double> x = chaotic_series(n);
             out.assign(static_cast<std::size_t>(n) * count, 0.0);
             std::vector<std::int32_t> iterations(count);
             make_surrogates(out.data(), iterations.data(), x.data(), n, SurrogateKind::iaaft, 1, 0,
                             count);
         }},
        {"counting, portable loops", counting(CountingPath::portable, true)},
        {"counting, 256-bit lags", counting(CountingPath::avx2, false), CountingPath::avx2},
        {"counting, 256-bit stream", counting(CountingPath::avx2, true), CountingPath::avx2},
        {"counting, 512-bit stream", counting(CountingPath::avx512, true), CountingPath::avx512},
    };
}

class LongCalls : public ::testing::TestWithParam<Case> {};

// Without an interrupt: polls come while the call works, more of them for
// more work, with a progress in [0, 1] that never goes back; the result is
// that of a call without a handler.
TEST_P(LongCalls, PollAsTheyWorkWithGrowingProgress) {
    const Case& c = GetParam();
    if (!counting_path_available(c.needs)) GTEST_SKIP() << "this processor lacks the path";
    std::vector<double> plain;
    c.call(1, plain);

    std::size_t polls[2];
    for (int scale = 1; scale <= 2; ++scale) {
        PollLog log;
        std::vector<double> out;
        {
            HandlerScope scope(&log);
            c.call(scale, out);
        }
        polls[scale - 1] = log.progress.size();
        if (scale == 1) {
            EXPECT_EQ(out, plain);
        }
        double previous = 0.0;
        for (double p : log.progress) {
            EXPECT_GE(p, previous) << c.name;
            EXPECT_LE(p, 1.0) << c.name;
            previous = p;
        }
    }
    EXPECT_GE(polls[0], 2u) << c.name;
    EXPECT_GT(polls[1], polls[0]) << c.name;
}

// The progress is the fraction of the work done: early polls report a
// small part, the last ones most of it.
TEST_P(LongCalls, ReportTheFractionDone) {
    const Case& c = GetParam();
    if (!counting_path_available(c.needs)) GTEST_SKIP() << "this processor lacks the path";
    PollLog log;
    std::vector<double> out;
    {
        HandlerScope scope(&log);
        c.call(2, out);
    }
    ASSERT_GE(log.progress.size(), 2u) << c.name;
    EXPECT_LT(log.progress.front(), 0.5) << c.name;
    EXPECT_GT(log.progress.back(), 0.75) << c.name;
}

// Ending the call at its second poll: CallInterrupted, no further poll, no
// block left; the next call, without a handler, gives the plain result.
TEST_P(LongCalls, EndAtThePollThatAsksWithNothingLeft) {
    const Case& c = GetParam();
    if (!counting_path_available(c.needs)) GTEST_SKIP() << "this processor lacks the path";
    std::vector<double> plain;
    c.call(1, plain);

    PollLog log;
    log.end_at = 2;
    std::vector<double> out;
    {
        HandlerScope scope(&log);
        EXPECT_THROW(c.call(1, out), CallInterrupted) << c.name;
    }
    EXPECT_EQ(log.progress.size(), 2u) << c.name;
    EXPECT_EQ(work_blocks_outstanding(), 0u) << c.name;

    c.call(1, out);
    EXPECT_EQ(out, plain) << c.name;
}

INSTANTIATE_TEST_SUITE_P(EveryPluginPath, LongCalls, ::testing::ValuesIn(long_calls()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             std::string name;
                             for (const char* p = info.param.name; *p != '\0'; ++p)
                                 if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
                             return name;
                         });

// A pacer over steps of unforeseen cost polls by the units done and
// reports the steps done: 4 steps in the span [0.5, 1].
TEST(PollPacer, StepsOfUnforeseenCostReportTheStepsDone) {
    PollLog log;
    {
        HandlerScope scope(&log);
        PollPacer pacer(4.0, {0.5, 0.5});
        pacer.advance_steps(PollPacer::kUnitsPerPoll - 1.0, 1.0);  // no poll yet
        pacer.advance_steps(1.0, 2.0);                              // 0.5 + 0.5 * (2/4)
        pacer.advance_steps(10.0, 3.0);                             // none: the next is 2^21
        pacer.advance_steps(3.0 * PollPacer::kUnitsPerPoll, 4.0);  // 0.5 + 0.5 * 1
    }
    EXPECT_EQ(log.progress, (std::vector<double>{0.75, 1.0}));
}

// A handler belongs to the thread that set it: a call on another thread
// is not polled by it, and clearing it stops the polls.
TEST(PollHandler, BelongsToItsThreadAndClears) {
    PollLog log;
    log.end_at = 1;
    set_poll_handler(&PollLog::handle, &log);
    std::vector<double> out;
    std::thread other([&out] { long_calls()[0].call(1, out); });
    other.join();
    EXPECT_TRUE(log.progress.empty());
    EXPECT_EQ(out.size(), 60000u);

    set_poll_handler(nullptr, &log);
    long_calls()[0].call(1, out);
    EXPECT_TRUE(log.progress.empty());
    work_poll(0.5);  // no handler: returns
}

// The interrupt ends a call as the error exit does, blocks held deep in the
// call included; a failure is still reported as a failure.
TEST(PollHandler, InterruptReleasesEveryBlockAndFailuresStayFailures) {
    PollLog log;
    log.end_at = 1;
    {
        HandlerScope scope(&log);
        void* held = work_malloc(1 << 20);
        void* more = work_calloc(1000, 8);
        static_cast<void>(held);
        static_cast<void>(more);
        EXPECT_EQ(work_blocks_outstanding(), 2u);
        EXPECT_THROW(work_poll(-1.0), CallInterrupted);
        EXPECT_EQ(work_blocks_outstanding(), 0u);
        EXPECT_THROW(work_fail("stop"), CallFailed);
    }
    ASSERT_EQ(log.progress.size(), 1u);
    EXPECT_EQ(log.progress[0], -1.0);
}

}  // namespace
