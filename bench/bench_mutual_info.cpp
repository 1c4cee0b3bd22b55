// Average mutual information of a Lorenz x-series, N = 10^6, L = 100,
// B = 64: the plain estimator against the fast one, same run, same data.
// Prints the ratio of the two times and whether the results agree bit for
// bit.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "common/series.h"
#include "flows/flow_fields.h"
#include "flows/rk4_integrate.h"
#include "mutual_info/average_mutual_information.h"

namespace {

constexpr std::int32_t kLength = 1000000;
constexpr std::int32_t kLargestLag = 100;
constexpr std::int32_t kBins = 64;

// x component of the Lorenz flow (sigma 10, rho 28, beta 8/3) from
// (1, 1, 1), step 0.01.
const std::vector<double>& lorenz_x() {
    static const std::vector<double> x = [] {
        std::vector<double> trajectory(3 * static_cast<std::size_t>(kLength));
        double state[3] = {1.0, 1.0, 1.0};
        phasekit::rk4_integrate(state, 3, 0.01, kLength, trajectory.data(),
                                phasekit::LorenzField{10.0, 28.0, 8.0 / 3.0});
        return std::vector<double>(trajectory.begin(), trajectory.begin() + kLength);
    }();
    return x;
}

std::vector<double> run(void (*routine)(double*, phasekit::Series, std::int32_t,
                                        std::int32_t)) {
    const std::vector<double>& x = lorenz_x();
    std::vector<double> out(kLargestLag + 1);
    routine(out.data(), phasekit::Series{x.data(), kLength}, kLargestLag, kBins);
    return out;
}

void BM_MutualInformationPlain(benchmark::State& state) {
    lorenz_x();
    for (auto _ : state) benchmark::DoNotOptimize(run(&phasekit::average_mutual_information_plain));
}
BENCHMARK(BM_MutualInformationPlain)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_MutualInformationFast(benchmark::State& state) {
    lorenz_x();
    for (auto _ : state) benchmark::DoNotOptimize(run(&phasekit::average_mutual_information));
}
BENCHMARK(BM_MutualInformationFast)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// Console output plus the real time per iteration of each benchmark.
class RecordingReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> seconds;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            seconds[run.run_name.function_name] =
                run.real_accumulated_time / static_cast<double>(run.iterations);
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double plain = reporter.seconds["BM_MutualInformationPlain"];
    const double fast = reporter.seconds["BM_MutualInformationFast"];
    if (plain > 0.0 && fast > 0.0) {
        const std::vector<double> a = run(&phasekit::average_mutual_information_plain);
        const std::vector<double> b = run(&phasekit::average_mutual_information);
        const bool same = std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
        std::printf("mutual information, N = %d, L = %d, B = %d: plain / fast = %.1f, "
                    "same bits: %s\n",
                    kLength, kLargestLag, kBins, plain / fast, same ? "yes" : "NO");
    }
    benchmark::Shutdown();
    return 0;
}
