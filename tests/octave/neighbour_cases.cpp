/*
 * Runs the false neighbour scan and the divergence curve on a series full of tied distances, where
 * the choice among equally near neighbours can show in the result. The core fills the expected
 * values from the same samples that are written into the call, and a last case expects a matrix to
 * be refused.
 */
#include "neighbours/false_neighbour_scan.h"
#include "neighbours/lyapunov_divergence.h"
#include "octave_cases.h"

namespace phasekit::octave_test {
namespace {

// The logistic map at r = 3.9, rounded to 1/32 so that distances tie.
std::vector<double> rounded_series(int n) {
    std::vector<double> x(n);
    double v = 0.3;
    for (double& e : x) {
        v = 3.9 * v * (1.0 - v);
        // Adding 0.5 before the cast rounds to the nearest step, as v is positive: 0.819 * 32 +
        // 0.5 = 26.708 becomes 26, stored as 0.8125. The unrounded v carries on, so the map itself
        // is not disturbed.
        e = static_cast<double>(static_cast<int>(v * 32.0 + 0.5)) / 32.0;
    }
    return x;
}

}  // namespace

void add_neighbour_cases(std::vector<OctaveCase>& cases) {
    const std::vector<double> x = rounded_series(500);

    OctaveCase scan;
    scan.call = "false_neighbour_scan(" + vector_literal(x, false) + ", 2, 6, 7)";
    scan.rows = 6;
    scan.columns = 1;
    scan.expected.resize(6);
    // The core needs this second buffer, but its contents are not put into the case.
    std::vector<double> E2(6);
    false_neighbour_scan(scan.expected.data(), E2.data(), x.data(), 500, 2, 6, 7);
    cases.push_back(scan);

    OctaveCase divergence;
    divergence.call = "lyapunov_divergence(" + vector_literal(x) + ", 1, 3, 5, 20)";
    // The last argument, 20, gives 21 rows, since step 0 counts too.
    divergence.rows = 21;
    divergence.columns = 1;
    divergence.expected.resize(21);
    std::vector<double> count(21);
    lyapunov_divergence(divergence.expected.data(), count.data(), x.data(), 500, 1, 3, 5, 20);
    cases.push_back(divergence);

    OctaveCase matrix;
    matrix.call = "lyapunov_divergence(ones(3, 2), 1, 1, 1, 0)";
    matrix.error_identifier = "phasekit:lyapunov_divergence:notVector";
    cases.push_back(matrix);
}

}  // namespace phasekit::octave_test
