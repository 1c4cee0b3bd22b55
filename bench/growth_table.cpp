// How the time and the working memory of each call grow with its
// arguments: every call at a few sizes on a Lorenz x-series, each in a
// process of its own, printing one Markdown row per size with the seconds
// of the call and the growth of the process's peak resident memory during
// it (the peak reset before the call, Linux's VmHWM after it less VmRSS
// before). Not a timed test: a table for the README (`make growth-table`).
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "bench_support.h"

#include "cc/cc_statistic.h"
#include "common/series.h"
#include "common/workspace_libc.h"
#include "corrsum/correlation_grid.h"
#include "entropy/ml_entropy.h"
#include "flows/flow_fields.h"
#include "flows/rk4_integrate.h"
#include "mutual_info/average_mutual_information.h"

namespace {

using phasekit::Series;

// A field of /proc/self/status, in kB.
long status_kilobytes(const char* field) {
    // Reads the kernel's text table line by line and keeps the number after the matching name. The
    // result is -1 when the file can't be opened or no line starts with the field.
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (status == nullptr) return -1;
    char line[256];
    long value = -1;
    const std::size_t length = std::strlen(field);
    while (std::fgets(line, sizeof line, status) != nullptr) {
        // The + 1 steps over the colon after the name; atol then skips the blanks and stops at the
        // unit.
        if (std::strncmp(line, field, length) == 0) value = std::atol(line + length + 1);
    }
    std::fclose(status);
    return value;
}

// Starts the peak resident memory afresh from the present one (Linux 4.0+).
void reset_peak() {
    // Writing 5 to clear_refs makes the kernel set VmHWM back to the current resident size.
    // Without it, memory used while building the series could hide the call's own peak.
    std::FILE* clear = std::fopen("/proc/self/clear_refs", "w");
    if (clear == nullptr) return;
    std::fputs("5", clear);
    std::fclose(clear);
}

// Runs `call` on a series of N samples in a child process and prints a row.
void measure(const char* name, const std::string& arguments, std::int32_t N,
             const std::function<void(const std::vector<double>&)>& call) {
    // fork copies unwritten stdio text too, so pending rows go out first or the child would print
    // them again.
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
        // The series is built before the baseline is read, so its memory and generation time stay
        // out of the row.
        const std::vector<double> x = phasekit::bench::lorenz_x_series(N);
        // The order matters: reset the peak, read the baseline, then start the clock, so that
        // reading /proc is not timed.
        reset_peak();
        const long before = status_kilobytes("VmRSS");
        const auto start = std::chrono::steady_clock::now();
        try {
            call(x);
        } catch (const phasekit::CallFailed&) {
            std::printf("| `%s` | %s | refused | |\n", name, arguments.c_str());
            _exit(0);
        }
        const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
        const long after = status_kilobytes("VmHWM");
        // The status values are in kB, so dividing by 1024 gives MiB. Whatever the callable itself
        // allocates, such as its output vectors, is part of this growth.
        std::printf("| `%s` | %s | %.3g | %.1f |\n", name, arguments.c_str(), seconds.count(),
                    static_cast<double>(after - before) / 1024.0);
        // _exit skips the stdio flush of a normal exit, so the row must be pushed out by hand.
        std::fflush(stdout);
        _exit(0);
    }
    int status = 0;
    // Waiting here runs the measurements one at a time, which keeps the rows in order and stops
    // the calls from competing for the processor.
    waitpid(child, &status, 0);
}

// Patterns must use %ld, as both values are passed as long; a pattern with one conversion ignores
// b. Text past 159 characters is cut off.
std::string format(const char* pattern, long a, long b = 0) {
    char text[160];
    std::snprintf(text, sizeof text, pattern, a, b);
    return text;
}

}  // namespace

// Each loop varies one argument and holds the others, so neighbouring rows show growth in that
// argument alone. The label and the callable state the arguments separately and must be changed
// together.
int main() {
    std::printf("| Call | Arguments | Seconds | Working memory (MiB) |\n|---|---|---|---|\n");
    for (std::int32_t N : {250000, 500000, 1000000}) {
        // The flow needs no input series, so a single sample is requested and ignored. The
        // trajectory counts as working memory: for N = 1000000 it is 3 * 8 * 1000000 bytes, about
        // 22.9 MiB.
        measure("convection_flow", format("N = %ld", N), 1, [N](const std::vector<double>&) {
            std::vector<double> trajectory(3 * static_cast<std::size_t>(N));
            double state[3] = {1.0, 1.0, 1.0};
            phasekit::rk4_integrate(state, 3, 0.01, N, trajectory.data(),
                                    phasekit::LorenzField{10.0, 28.0, 8.0 / 3.0});
        });
    }
    for (std::int32_t N : {250000, 500000, 1000000}) {
        measure("lag_information", format("N = %ld, L = 100, B = 64", N), N,
                [](const std::vector<double>& x) {
                    std::vector<double> I(101);
                    phasekit::average_mutual_information(
                        I.data(), Series{x.data(), static_cast<std::int32_t>(x.size())}, 100, 64);
                });
    }
    for (std::int32_t B : {64, 1000, 10000, 46340}) {
        measure("lag_information", format("N = 1000000, L = 10, B = %ld", B), 1000000,
                [B](const std::vector<double>& x) {
                    std::vector<double> I(11);
                    phasekit::average_mutual_information(
                        I.data(), Series{x.data(), static_cast<std::int32_t>(x.size())}, 10, B);
                });
    }
    // Repeats the two largest B of the loop above with L = 100 instead of 10, to show how their
    // cost changes with L.
    for (std::int32_t B : {10000, 46340}) {
        measure("lag_information", format("N = 1000000, L = 100, B = %ld", B), 1000000,
                [B](const std::vector<double>& x) {
                    std::vector<double> I(101);
                    phasekit::average_mutual_information(
                        I.data(), Series{x.data(), static_cast<std::int32_t>(x.size())}, 100, B);
                });
    }
    const std::vector<std::int32_t> dims = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    std::vector<double> radii;
    for (int q = 1; q <= 10; ++q) radii.push_back(0.05 * q);
    for (std::int32_t N : {10000, 20000, 40000, 80000}) {
        // Capturing dims and radii by reference works because measure runs the callable before it
        // returns. C holds 10 dimensions times 10 radii.
        measure("pair_count_grid", format("N = %ld, tau = 10, m = 1..10, 10 radii, w = 50", N),
                N, [&](const std::vector<double>& x) {
                    std::vector<double> C(100);
                    phasekit::correlation_grid(
                        C.data(), Series{x.data(), static_cast<std::int32_t>(x.size())}, 10,
                        dims.data(), 10, radii.data(), 10, 50);
                });
    }
    for (std::int32_t N : {2000, 4000, 8000}) {
        // The one vector holds three outputs of T = 100 values each, starting at 0, 100 and 200.
        measure("window_scan", format("N = %ld, T = 100", N), N, [](const std::vector<double>& x) {
            std::vector<double> out(300);
            phasekit::cc_sweep(out.data(), out.data() + 100, out.data() + 200, x.data(),
                               static_cast<std::int32_t>(x.size()), 100);
        });
    }
    // For each t the sweep compares about N * N / (2t) pairs per dimension, so the work follows
    // the sum of 1/t: about 3.8, 4.5 and 5.2 for T = 25, 50 and 100. Doubling T adds far less than
    // doubling N, which roughly quadruples the pairs.
    for (std::int32_t T : {25, 50, 100}) {
        measure("window_scan", format("N = 4000, T = %ld", T), 4000,
                [T](const std::vector<double>& x) {
                    std::vector<double> out(3 * static_cast<std::size_t>(T));
                    phasekit::cc_sweep(out.data(), out.data() + T, out.data() + 2 * T, x.data(),
                                       static_cast<std::int32_t>(x.size()), T);
                });
    }
    for (std::int32_t N : {25000, 50000, 100000}) {
        // With t = 1 the whole series is one subseries, and dimensions 1 and 3 are counted in the
        // same pass.
        measure("s_stat", format("N = %ld, m = 3, t = 1", N), N, [](const std::vector<double>& x) {
            phasekit::cc_statistic(3, x.data(), static_cast<std::int32_t>(x.size()), 2.0, 1);
        });
    }
    for (std::int32_t N : {25000, 50000, 100000}) {
        // Unlike s_stat, this counts dimension 3 and dimension 1 in two separate passes. The delay
        // leaves N - 20 vectors for the first, 24980 for N = 25000.
        measure("s_stat_lagged", format("N = %ld, m = 3, tau = 10, t = 1", N), N,
                [](const std::vector<double>& x) {
                    phasekit::cc_statistic_lagged(x.data(), static_cast<std::int32_t>(x.size()),
                                                  10, 3, 2.0, 1);
                });
    }
    for (std::int32_t N : {20000, 40000, 80000}) {
        measure("divergence_entropy", format("N = %ld, tau = 2, m = 2..6, bmax = 500", N), N,
                [](const std::vector<double>& x) {
                    const std::int32_t entropy_dims[] = {2, 3, 4, 5, 6};
                    double K[5];
                    phasekit::ml_entropy_over_dimensions(
                        K, x.data(), static_cast<std::int32_t>(x.size()), 100, 2, entropy_dims, 5,
                        500, 10);
                });
    }
    return 0;
}
