/*
 * Turns calls of s_stat, s_stat_lagged and window_scan into cases whose expected values mostly
 * come from the matching core functions. Single numbers go through scalar_case, while the three
 * curves of the sweep come from one core run and become one case each. The plug-ins and the core
 * take their arguments in different orders, so a changed parameter has to be changed on both
 * sides.
 */
#include "cc/cc_statistic.h"
#include "octave_cases.h"

namespace phasekit::octave_test {
namespace {

std::vector<double> sample_series() {
    std::vector<double> x(160);
    double v = 0.3;
    for (double& e : x) e = v = 3.9 * v * (1.0 - v);
    return x;
}

OctaveCase scalar_case(const std::string& call, double value) {
    OctaveCase c;
    c.call = call;
    c.rows = c.columns = 1;
    c.expected = {value};
    return c;
}

}  // namespace

void add_cc_cases(std::vector<OctaveCase>& cases) {
    const std::vector<double> ramp = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    const std::string r10 = vector_literal(ramp);
    cases.push_back(scalar_case("s_stat(2, " + r10 + ", 2, 2)",
                                cc_statistic(2, ramp.data(), 10, 2, 2)));
    // The same ten values as a row are expected to give 0.0, a constant written here rather than
    // computed by the core.
    cases.push_back(scalar_case("s_stat(2, " + vector_literal(ramp, false) + ", 2, 2)", 0.0));
    cases.push_back(scalar_case("s_stat_lagged(2, " + r10 + ", 2, 3, 2)",
                                cc_statistic_lagged(ramp.data(), 10, 3, 2, 2, 2)));

    const std::vector<double> x = sample_series();
    const std::string xs = vector_literal(x);
    // Fractional counts are expected to be cut, not rounded: 3.5 becomes 3 and 4.9 becomes 4,
    // while the radius 0.25 stays as it is.
    cases.push_back(scalar_case("s_stat(3.5, " + xs + ", 0.25, 4.9)",
                                cc_statistic(3, x.data(), 160, 0.25, 4)));
    // The plug-in's third argument, 0.25, is the core's fifth, and its fourth, 2, is the core's
    // third.
    cases.push_back(scalar_case("s_stat_lagged(3, " + xs + ", 0.25, 2, 3)",
                                cc_statistic_lagged(x.data(), 160, 2, 3, 0.25, 3)));

    const std::int32_t T = 5;
    std::vector<double> mean(T), spread(T), corrected(T);
    // One run fills all three curves, so each needs room for T values beforehand.
    cc_sweep(mean.data(), spread.data(), corrected.data(), x.data(), 160, T);
    const char* selectors[] = {"1", "2", "3"};
    const std::vector<double>* curves[] = {&mean, &spread, &corrected};
    for (int k = 0; k < 3; ++k) {
        OctaveCase c;
        // nthargout picks a single output of the call, so selectors and curves must stay in the
        // same order as the plug-in's outputs.
        c.call = std::string("nthargout(") + selectors[k] + ", @window_scan, " + xs + ", 5)";
        c.rows = T;
        c.columns = 1;
        c.expected = *curves[k];
        cases.push_back(c);
    }

    OctaveCase refused;
    refused.call = "s_stat(2, " + r10 + ", 2, 0)";
    refused.error_identifier = "phasekit:s_stat:outOfRange";
    cases.push_back(refused);
}

}  // namespace phasekit::octave_test
