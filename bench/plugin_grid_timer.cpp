// Times one built pair_count_grid plug-in through the stand-in host, so that
// the Linux and the Windows plug-ins (under wine) can be set side by side:
// Lorenz x (h = 0.01 from (1, 1, 1)), tau = 10, m = 1..10, w = 50, N
// positions, `count` radii evenly from 0.5 / count to 0.5 of the range.
// Prints the best of `repeats` calls in seconds and an FNV-1a hash of the
// result's bits (the same bits give the same hash on every build).
// usage: plugin_grid_timer PLUGIN_FILE N COUNT REPEATS
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "flows/flow_fields.h"
#include "flows/rk4_integrate.h"
#include "standin.h"

namespace si = phasekit::standin;

namespace {

std::vector<double> lorenz_x(int length) {
    std::vector<double> trajectory(3 * static_cast<std::size_t>(length));
    double state[3] = {1.0, 1.0, 1.0};
    phasekit::rk4_integrate(state, 3, 0.01, length, trajectory.data(),
                            phasekit::LorenzField{10.0, 28.0, 8.0 / 3.0});
    return std::vector<double>(trajectory.begin(), trajectory.begin() + length);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: plugin_grid_timer PLUGIN_FILE N COUNT REPEATS\n");
        return 2;
    }
    const int N = std::atoi(argv[2]);
    const int count = std::atoi(argv[3]);
    const int repeats = std::atoi(argv[4]);
    if (N < 2 || count < 2 || repeats < 1) {
        std::fprintf(stderr, "plugin_grid_timer: N >= 2, COUNT >= 2 and REPEATS >= 1\n");
        return 2;
    }
    std::string error;
    si::Plugin plugin = si::load_plugin(argv[1], &error);
    if (plugin.entry == nullptr) {
        std::fprintf(stderr, "plugin_grid_timer: %s\n", error.c_str());
        return 1;
    }
    std::vector<double> dims, radii;
    for (int m = 1; m <= 10; ++m) dims.push_back(m);
    const double lo = 0.5 / count;
    for (int q = 0; q < count; ++q) radii.push_back(lo + (0.5 - lo) * q / (count - 1.0));
    std::vector<mxArray*> in = {si::new_array(N, 1, lorenz_x(N)),
                                si::new_array(1, 1, {10.0}), si::new_array(1, dims.size(), dims),
                                si::new_array(1, radii.size(), radii),
                                si::new_array(1, 1, {50.0})};
    double best = 0.0;
    std::uint64_t hash = 14695981039346656037ull;
    for (int r = 0; r < repeats; ++r) {
        const auto start = std::chrono::steady_clock::now();
        si::CallOutcome o = si::call_plugin(plugin.entry, 1, {in[0], in[1], in[2], in[3], in[4]});
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (o.raised) {
            std::fprintf(stderr, "plugin_grid_timer: %s %s\n", o.identifier.c_str(),
                         o.message.c_str());
            return 1;
        }
        if (r == 0) {
            for (double v : si::values_of(o.outputs[0])) {
                std::uint64_t bits;
                std::memcpy(&bits, &v, sizeof bits);
                for (int b = 0; b < 8; ++b) hash = (hash ^ ((bits >> (8 * b)) & 0xFF)) * 1099511628211ull;
            }
        }
        si::release_outputs(o);
        if (r == 0 || seconds < best) best = seconds;
    }
    std::printf("%.4f %016" PRIx64 "\n", best, hash);
    for (mxArray* a : in) si::destroy_array(a);
    si::unload_plugin(plugin);
    return 0;
}
