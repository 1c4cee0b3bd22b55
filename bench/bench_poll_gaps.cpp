// How often the long calls poll: each call runs with a poll handler that
// notes the time of every poll and ends the call after kBudget seconds.
// Prints, per call, the polls seen, the longest stretch without one (from
// the start of the call to its end, the polls between) and whether the
// call finished within the budget. The number and progress of the poll
// that ends the longest gap show where it lies (poll 1: the gap is the
// preparation before the first poll; progress 2: the gap runs to the end
// of the call).
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <random>
#include <vector>

#include "bench_support.h"

#include "cc/cc_statistic.h"
#include "common/workspace_libc.h"
#include "corrsum/correlation_grid.h"
#include "entropy/ml_entropy.h"
#include "mutual_info/average_mutual_information.h"
#include "neighbours/false_neighbour_scan.h"
#include "neighbours/lyapunov_divergence.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kBudget = 1.5;

struct Gaps {
    Clock::time_point start;
    Clock::time_point last;
    double longest = 0.0;
    double progress_after_longest = 0.0;  // the progress of the poll ending it
    std::int64_t poll_after_longest = 0;  // and its number, 1 for the first
    std::int64_t polls = 0;

    void note(Clock::time_point t, double progress) {
        const double gap = std::chrono::duration<double>(t - last).count();
        if (gap > longest) {
            longest = gap;
            progress_after_longest = progress;
            poll_after_longest = polls + 1;
        }
        last = t;
    }
    static bool handle(void* context, double progress) {
        auto* gaps = static_cast<Gaps*>(context);
        const Clock::time_point t = Clock::now();
        gaps->note(t, progress);
        ++gaps->polls;
        return std::chrono::duration<double>(t - gaps->start).count() > kBudget;
    }
};

void measure(const char* name, const std::function<void()>& call) {
    Gaps gaps;
    gaps.start = gaps.last = Clock::now();
    phasekit::set_poll_handler(&Gaps::handle, &gaps);
    bool finished = true;
    try {
        call();
    } catch (const phasekit::CallInterrupted&) {
        finished = false;
    }
    phasekit::set_poll_handler(nullptr, nullptr);
    gaps.note(Clock::now(), 2.0);
    std::printf("%-58s %7lld polls, longest gap %7.3f ms (until poll %lld, progress %5.3f), %s\n",
                name, static_cast<long long>(gaps.polls), gaps.longest * 1e3,
                static_cast<long long>(gaps.poll_after_longest), gaps.progress_after_longest,
                finished ? "finished" : "ended by the poll");
}

std::vector<std::int32_t> dimensions(int from, int to) {
    std::vector<std::int32_t> d;
    for (int m = from; m <= to; ++m) d.push_back(m);
    return d;
}

}  // namespace

int main() {
    using namespace phasekit;
    const std::vector<double> x = bench::lorenz_x_series(1000000);
    const std::vector<double> long_x = bench::lorenz_x_series(20000000);
    std::vector<double> out(60000000);
    double* o = out.data();

    measure("convection_flow, N = 2e7", [&] {
        double state[3] = {1, 1, 1};
        rk4_integrate(state, 3, 0.01, 20000000, o, LorenzField{10, 28, 8.0 / 3.0});
    });
    measure("s_stat, N = 30000, m = 5, t = 1", [&] { cc_statistic(5, x.data(), 30000, 0.5, 1); });
    measure("window_scan, N = 5000, T = 200", [&] { cc_sweep(o, o + 200, o + 400, x.data(), 5000, 200); });
    measure("s_stat_lagged, N = 30000, tau = 10, m = 5, t = 1",
            [&] { cc_statistic_lagged(x.data(), 30000, 10, 5, 0.5, 1); });
    measure("s_stat_lagged, N = 30000, tau = 10, m = 5, t = 4",
            [&] { cc_statistic_lagged(x.data(), 30000, 10, 5, 0.5, 4); });
    measure("lag_information, N = 1e6, L = 100, B = 64",
            [&] { average_mutual_information(o, Series{x.data(), 1000000}, 100, 64); });
    measure("lag_information, N = 1e5, L = 20, B = 4000",
            [&] { average_mutual_information(o, Series{x.data(), 100000}, 20, 4000); });
    const std::vector<std::int32_t> few = dimensions(1, 10);
    const std::vector<std::int32_t> many = dimensions(1, 10000);
    const double radii[] = {0.01, 0.02, 0.05, 0.1, 0.2};
    measure("pair_count_grid, N = 30000, dims 1:10, 5 radii", [&] {
        correlation_grid(o, Series{x.data(), 30000}, 5, few.data(), 10, radii, 5, 10);
    });
    measure("pair_count_grid, N = 1e6, dims 1:10000, 2 radii", [&] {
        correlation_grid(o, Series{x.data(), 1000000}, 1, many.data(), 10000, radii, 2, 0);
    });
    const double small[] = {1e-4, 2e-4, 5e-4};
    measure("pair_count_grid, N = 1e6, dims 1:10, 3 small radii (boxes)", [&] {
        correlation_grid(o, Series{x.data(), 1000000}, 5, few.data(), 10, small, 3, 10);
    });
    std::vector<double> wide(300);
    for (std::size_t q = 0; q < wide.size(); ++q) wide[q] = 0.001 * static_cast<double>(q + 1);
    measure("pair_count_grid, N = 30000, dims 1:10, 300 radii", [&] {
        correlation_grid(o, Series{x.data(), 30000}, 5, few.data(), 10, wide.data(), 300, 10);
    });
    const std::vector<std::int32_t> entropy_dims = dimensions(1, 5);
    measure("divergence_entropy, N = 1e6, tau = 10, dims 1:5", [&] {
        ml_entropy_over_dimensions(o, x.data(), 1000000, 100, 10, entropy_dims.data(), 5, 100, 20);
    });
    measure("divergence_entropy, N = 2e7, tau = 1, dims 1:5", [&] {
        ml_entropy_over_dimensions(o, long_x.data(), 20000000, 100, 1, entropy_dims.data(), 5, 10, 1);
    });
    // The neighbour search on a flow and on noise in many dimensions, where
    // each query visits a large share of the candidates.
    measure("false_neighbour_scan, N = 1e6, tau = 10, mmax = 10",
            [&] { false_neighbour_scan(o, o + 10, x.data(), 1000000, 10, 10, 20); });
    std::vector<double> noise(200000);
    std::mt19937_64 rng(7);
    for (double& v : noise) v = std::uniform_real_distribution<double>(0.0, 1.0)(rng);
    measure("lyapunov_divergence, noise N = 2e5, m = 12, K = 20",
            [&] { lyapunov_divergence(o, o + 21, noise.data(), 200000, 1, 12, 10, 20); });
    return 0;
}
