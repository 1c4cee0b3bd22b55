/*
 * Pairs each flow plug-in call with the trajectory that rk4_integrate gives for the same field,
 * start, step and number of points. The call text and the core arguments are written separately,
 * so they must be edited together. The cases also cover the shape and rounding of arguments, an
 * empty trajectory and two refused calls.
 */
#include "flows/rk4_integrate.h"
#include "octave_cases.h"

namespace phasekit::octave_test {
namespace {

template <class Field>
OctaveCase trajectory_case(const std::string& call, const Field& field,
                           std::vector<double> x0, double h, std::int32_t N) {
    // The buffer holds N rows of 3 doubles. x0 is this function's own copy, so whatever the
    // integrator does to it never reaches the caller.
    OctaveCase c;
    c.call = call;
    c.rows = static_cast<std::size_t>(N);
    c.columns = 3;
    c.expected.resize(3 * c.rows);
    rk4_integrate(x0.data(), 3, h, N, c.expected.data(), field);
    return c;
}

}  // namespace

void add_flow_cases(std::vector<OctaveCase>& cases) {
    const double beta = 8.0 / 3.0;
    // The text carries 17 significant digits, so Octave reads back the very double that the core
    // gets; a shorter 2.6667 would start a different trajectory.
    const std::string b = literal(beta);
    cases.push_back(trajectory_case("convection_flow([1 1 1], 0.01, 1001, 10, 28, " + b + ")",
                                    LorenzField{10, 28, beta}, {1, 1, 1}, 0.01, 1001));
    // A column start is expected to act like a row, and 10.9 points to be cut to 10.
    cases.push_back(trajectory_case("convection_flow([1; 1; 1], 0.01, 10.9, 10, 28, " + b + ")",
                                    LorenzField{10, 28, beta}, {1, 1, 1}, 0.01, 10));
    // Zero points give a 0 by 3 result: the buffer is empty, so not even the starting state may be
    // written.
    cases.push_back(trajectory_case("convection_flow([1 1 1], 0.01, 0, 10, 28, " + b + ")",
                                    LorenzField{10, 28, beta}, {1, 1, 1}, 0.01, 0));
    cases.push_back(trajectory_case("dual_convection_flow([-10 0 37], 0.002, 500, 35, 3, 28)",
                                    ChenField{35, 3, 28}, {-10, 0, 37}, 0.002, 500));
    cases.push_back(trajectory_case("spiral_flow([1 1 1], 0.05, 500, 0.2, 0.2, 5.7)",
                                    RosslerField{0.2, 0.2, 5.7}, {1, 1, 1}, 0.05, 500));
    // The two Duffing flows take four parameters after the point count, where the other flows take
    // three.
    cases.push_back(trajectory_case("double_well_flow([0.1 0 0], 0.05, 500, 0.25, 1, 0.3, 1.2)",
                                    DoubleWellDuffingField{0.25, 1, 0.3, 1.2}, {0.1, 0, 0},
                                    0.05, 500));
    cases.push_back(trajectory_case("hard_spring_flow([0.1 0 0], 0.05, 500, 0.1, 1, 5, 1.4)",
                                    HardeningDuffingField{0.1, 1, 5, 1.4}, {0.1, 0, 0}, 0.05,
                                    500));
    OctaveCase short_state;
    // Two state elements where the flow needs three; the remaining arguments are complete, so only
    // the state's length is at fault.
    short_state.call = "convection_flow([1 1], 0.01, 10, 10, 28, 3)";
    short_state.error_identifier = "phasekit:convection_flow:tooFewElements";
    cases.push_back(short_state);
    OctaveCase too_few;
    // The state has its three elements, but only three of the four parameters follow.
    too_few.call = "hard_spring_flow([1 1 1], 0.01, 10, 1, 1, 1)";
    too_few.error_identifier = "phasekit:hard_spring_flow:notEnoughInputs";
    cases.push_back(too_few);
}

}  // namespace phasekit::octave_test
