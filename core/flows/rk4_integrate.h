// Classical fourth-order Runge-Kutta at a fixed step, recording every state.
#pragma once

#include <cstdint>

#include "common/poll_pacer.h"
#include "common/series.h"
#include "common/workspace.h"
#include "flows/flow_fields.h"

namespace phasekit {

// Integrates `field` from `state` with step h and writes the N x 3
// Trajectory `out` (column-major, element (i, m) at i + m N): row 0 the
// initial state, row i the state after i steps. On return `state` holds the
// last row written. Nothing is written when N < 1; n must be 3 (the field's
// dimension), and any other n writes nothing.
//
// One step from s, with slopes k1..k4 and every operation rounded alone:
//   stage states  k1 (h 0.5) + s,  k2 (h 0.5) + s,  k3 h + s
//   acc = s;  acc = (k1 (h 0.5)) / 3 + acc;  acc = (k2 h) / 3 + acc;
//   acc = (k3 h) / 3 + acc;  new state = (h k4) / 6 + acc
// This sequence (not the textbook s + (h/6)(k1 + 2k2 + 2k3 + k4)) defines
// the trajectory; the base of every stage state is read back from the
// previous row of `out`, which holds s bit for bit.
template <class FlowField>
void rk4_integrate(double* state, std::int32_t n, double h, std::int32_t N, double* out,
                   const FlowField& field) {
    if (n != kFlowDimension || N < 1) return;
    double accumulator[kFlowDimension];
    double slope[kFlowDimension];
    const double coef[4] = {h * 0.5, h * 0.5, h, h};

    for (std::int32_t m = 0; m < n; ++m) out[column_major_offset(0, m, N)] = state[m];

    // A step is four evaluations of the field and the stage sums: about
    // kUnitsPerStep units of work, so that the pacer polls about every
    // 4096 steps, well under a millisecond of work.
    constexpr double kUnitsPerStep = 256.0;
    PollPacer pacer(static_cast<double>(N - 1) * kUnitsPerStep);
    for (std::int32_t i = 1; i < N; ++i) {
        pacer.advance(kUnitsPerStep);
        field(state, slope);
        for (std::int32_t m = 0; m < n; ++m) accumulator[m] = state[m];
        for (int j = 0; j < 3; ++j) {
            for (std::int32_t m = 0; m < n; ++m) {
                state[m] = slope[m] * coef[j] + out[column_major_offset(i - 1, m, N)];
                accumulator[m] = (slope[m] * coef[j + 1]) / 3.0 + accumulator[m];
            }
            field(state, slope);
        }
        for (std::int32_t m = 0; m < n; ++m) {
            state[m] = (h * slope[m]) / 6.0 + accumulator[m];
            out[column_major_offset(i, m, N)] = state[m];
        }
    }
}

}  // namespace phasekit
