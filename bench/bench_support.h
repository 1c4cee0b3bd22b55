// Pieces every benchmark shares: the Lorenz test series, the results kept
// for the bit comparison, the runs on each wide counting path, and the main
// that runs the benchmarks, keeps each run's time per iteration for the
// plain/fast ratios and writes the results file.
#pragma once

#include <sys/stat.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "flows/flow_fields.h"
#include "flows/rk4_integrate.h"
#include "pairs/pair_counts.h"

namespace phasekit::bench {

// The x component of `length` rows of the Lorenz flow (sigma 10, rho 28,
// beta 8/3) from (1, 1, 1) with step 0.01.
inline std::vector<double> lorenz_x_series(std::int32_t length) {
    std::vector<double> trajectory(3 * static_cast<std::size_t>(length));
    double state[3] = {1.0, 1.0, 1.0};
    rk4_integrate(state, 3, 0.01, length, trajectory.data(), LorenzField{10.0, 28.0, 8.0 / 3.0});
    return std::vector<double>(trajectory.begin(), trajectory.begin() + length);
}

// lorenz_x_series(length), computed once for each length and kept while
// the program runs, so that the benchmarks of one series share it and no
// run times its making.
inline const std::vector<double>& kept_lorenz_x(std::int32_t length) {
    static std::map<std::int32_t, std::vector<double>> kept;
    auto found = kept.find(length);
    if (found == kept.end()) found = kept.emplace(length, lorenz_x_series(length)).first;
    return found->second;
}

inline bool same_bits(const std::vector<double>& a, const std::vector<double>& b) {
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
}

// The results of a program's runs by name ("plain", "fast"), kept by the
// runs so that the summary compares their bits without computing them again.
inline std::map<std::string, std::vector<double>>& kept_results() {
    static std::map<std::string, std::vector<double>> kept;
    return kept;
}

// printf into a string.
__attribute__((format(printf, 1, 2))) inline std::string formatted(const char* format, ...) {
    char text[200];
    std::va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    return text;
}

// Skips the run, saying why, where this processor lacks `path`; true then.
inline bool skipped_without(benchmark::State& state, CountingPath path) {
    if (counting_path_available(path)) return false;
    state.SkipWithError("path not available on this processor");
    return true;
}

// A benchmark's runs on each wide counting path, the path its argument:
// BENCHMARK(BM_Counts)->Apply(on_each_wide_path).
inline void on_each_wide_path(benchmark::internal::Benchmark* b) {
    b->Arg(static_cast<int>(CountingPath::avx2))->Arg(static_cast<int>(CountingPath::avx512));
}

// Console output plus the real time per iteration of each run, by function
// name and arguments ("BM_Counts/1"), so that the runs of one benchmark with
// different arguments each keep their own time. Runs that were skipped or
// failed are not kept.
class RecordingReporter : public benchmark::ConsoleReporter {
  public:
    std::map<std::string, double> seconds;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred || run.iterations == 0 || run.run_type != Run::RT_Iteration) {
                continue;
            }
            std::string name = run.run_name.function_name;
            if (!run.run_name.args.empty()) name += "/" + run.run_name.args;
            seconds[name] = run.real_accumulated_time / static_cast<double>(run.iterations);
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

// The results file of one run of a benchmark program: results/PROGRAM.json
// beside the program, the run's arguments in the name
// (PROGRAM_--benchmark_filter=Fast.json), so that runs with different
// arguments keep separate files; a long list of arguments is named by its
// hash.
inline std::string results_file(int argc, char** argv) {
    std::string program = argv[0];
    const std::size_t slash = program.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : program.substr(0, slash);
    const std::string name = slash == std::string::npos ? program : program.substr(slash + 1);
    std::string arguments;
    std::uint64_t hash = 0xcbf29ce484222325ull;  // FNV-1a
    for (int k = 1; k < argc; ++k) {
        for (const char* c = argv[k]; *c != '\0'; ++c) {
            const bool plain = (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') ||
                               (*c >= '0' && *c <= '9') || *c == '-' || *c == '_' ||
                               *c == '=' || *c == '.';
            arguments += plain ? *c : '_';
            hash = (hash ^ static_cast<unsigned char>(*c)) * 0x100000001b3ull;
        }
        arguments += ' ';
        hash = (hash ^ static_cast<unsigned char>(' ')) * 0x100000001b3ull;
    }
    std::string tag;
    if (arguments.size() > 100) {
        char hex[24];
        std::snprintf(hex, sizeof hex, "_%016llx", static_cast<unsigned long long>(hash));
        tag = hex;
    } else {
        for (char c : arguments) tag += c == ' ' ? '_' : c;
        if (!tag.empty()) tag = "_" + tag.substr(0, tag.size() - 1);
    }
    std::string results = folder + "/results";
    mkdir(results.c_str(), 0777);
    if (char* absolute = realpath(results.c_str(), nullptr)) {
        results = absolute;
        std::free(absolute);
    }
    return results + "/" + name + tag + ".json";
}

// "DESCRIPTION: plain / fast = R, same bits: yes" once both runs are kept;
// `agree` (which may recompute the results) is asked only then.
inline void print_plain_over_fast(const std::map<std::string, double>& seconds, const char* plain,
                                  const char* fast, const std::string& description,
                                  const std::function<bool()>& agree) {
    const auto p = seconds.find(plain), f = seconds.find(fast);
    if (p == seconds.end() || f == seconds.end() || !(p->second > 0.0 && f->second > 0.0)) return;
    std::printf("%s: plain / fast = %.1f, same bits: %s\n", description.c_str(),
                p->second / f->second, agree() ? "yes" : "NO");
}

// The times of the runs of `benchmark` with each argument, one line:
// "label: arg1 0.123 s, arg2 0.456 s" (the runs kept in `seconds`).
inline void print_runs_by_argument(const std::map<std::string, double>& seconds,
                                   const std::string& benchmark, const char* label,
                                   const std::map<int, const char*>& argument_names) {
    std::string line;
    for (const auto& [argument, name] : argument_names) {
        const auto run = seconds.find(benchmark + "/" + std::to_string(argument));
        if (run == seconds.end()) continue;
        char text[80];
        std::snprintf(text, sizeof text, "%s%s %.4f s", line.empty() ? "" : ", ", name,
                      run->second);
        line += text;
    }
    if (!line.empty()) std::printf("%s: %s\n", label, line.c_str());
}

// print_runs_by_argument for the runs of on_each_wide_path, named by path.
inline void print_runs_by_wide_path(const std::map<std::string, double>& seconds,
                                    const std::string& benchmark, const char* label) {
    print_runs_by_argument(seconds, benchmark, label,
                           {{static_cast<int>(CountingPath::avx2), "avx2"},
                            {static_cast<int>(CountingPath::avx512), "avx512"}});
}

// print_plain_over_fast for runs that keep their results (kept_results)
// under "plain" and "fast".
inline void print_kept_plain_over_fast(const std::map<std::string, double>& seconds,
                                       const char* plain, const char* fast,
                                       const std::string& description) {
    print_plain_over_fast(seconds, plain, fast, description, [] {
        return same_bits(kept_results()["plain"], kept_results()["fast"]);
    });
}

// The main of every benchmark program: runs the benchmarks the arguments
// select, writes their results as JSON (results_file, unless the arguments
// name a file with --benchmark_out), then calls `summary` with the time per
// iteration of each run (RecordingReporter).
inline int run_benchmarks(int argc, char** argv,
                          const std::function<void(std::map<std::string, double>&)>& summary) {
    std::vector<char*> arguments(argv, argv + argc);
    std::string out;
    bool named = false;
    for (int k = 1; k < argc; ++k) {
        if (std::strncmp(argv[k], "--benchmark_out=", 16) == 0) named = true;
    }
    if (!named) {
        out = "--benchmark_out=" + results_file(argc, argv);
        arguments.push_back(out.data());
    }
    int count = static_cast<int>(arguments.size());
    arguments.push_back(nullptr);
    benchmark::Initialize(&count, arguments.data());
    if (benchmark::ReportUnrecognizedArguments(count, arguments.data())) return 1;
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    summary(reporter.seconds);
    if (!named) std::printf("results: %s\n", out.c_str() + 16);
    benchmark::Shutdown();
    return 0;
}

}  // namespace phasekit::bench
