// Pieces every benchmark shares: the Lorenz test series and a reporter that
// keeps each benchmark's time per iteration, for the plain/fast ratios.
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "flows/flow_fields.h"
#include "flows/rk4_integrate.h"

namespace phasekit::bench {

// The x component of `length` rows of the Lorenz flow (sigma 10, rho 28,
// beta 8/3) from (1, 1, 1) with step 0.01.
inline std::vector<double> lorenz_x_series(std::int32_t length) {
    std::vector<double> trajectory(3 * static_cast<std::size_t>(length));
    double state[3] = {1.0, 1.0, 1.0};
    rk4_integrate(state, 3, 0.01, length, trajectory.data(), LorenzField{10.0, 28.0, 8.0 / 3.0});
    return std::vector<double>(trajectory.begin(), trajectory.begin() + length);
}

inline bool same_bits(const std::vector<double>& a, const std::vector<double>& b) {
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
}

// Console output plus the real time per iteration of each benchmark, by
// function name.
class RecordingReporter : public benchmark::ConsoleReporter {
  public:
    std::map<std::string, double> seconds;  // by function name
    std::map<std::string, double> runs;     // by name and arguments, "NAME/ARGS"
    void ReportRuns(const std::vector<Run>& reported) override {
        for (const Run& run : reported) {
            const double each = run.real_accumulated_time / static_cast<double>(run.iterations);
            seconds[run.run_name.function_name] = each;
            runs[run.run_name.function_name + "/" + run.run_name.args] = each;
        }
        ConsoleReporter::ReportRuns(reported);
    }
};

}  // namespace phasekit::bench
