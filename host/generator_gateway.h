// Decoding shared by the five trajectory generators:
//   T = NAME(x0, h, N, p1, p2, p3 [, p4])
// x0 is data (a full double array); h, N and the parameters are scalars of
// any numeric class, and N is truncated toward zero. The initial state is copied, so the caller's array is never
// touched by the integration.
#pragma once

#include <cstdint>

#include "arguments.h"
#include "flows/flow_fields.h"
#include "flows/rk4_integrate.h"
#include "flows/rk4_integrate_bytes.h"

namespace phasekit::host {

enum { IN_INITIAL_STATE, IN_STEP, IN_ROWS, IN_FIRST_PARAMETER };
enum { OUT_TRAJECTORY };

struct GeneratorArguments {
    double state[kFlowDimension];  // the gateway's own copy of x0
    double step;
    std::int32_t rows;
    double parameter[4];
};

// Reads x0, h, N (within `rows`, the call's entry in call_domains.h) and
// `parameter_count` field parameters (3 or 4), refusing missing or
// undecodable arguments.
GeneratorArguments decode_generator(const Call& call, calls::Checked rows, int parameter_count,
                                    const char* const parameter_names[]);

}  // namespace phasekit::host

namespace phasekit::host {

// The whole generator gateway: decode, create the N x 3 result, integrate.
template <class FlowField, int kParameterCount>
void generate_trajectory(const Call& call, calls::Checked rows, mxArray* plhs[],
                         const char* const (&parameter_names)[kParameterCount]) {
    static_assert(kParameterCount == 3 || kParameterCount == 4);
    GeneratorArguments in = decode_generator(call, rows, kParameterCount, parameter_names);
    const double* p = in.parameter;
    FlowField field;
    if constexpr (kParameterCount == 3) {
        field = FlowField{p[0], p[1], p[2]};
    } else {
        field = FlowField{p[0], p[1], p[2], p[3]};
    }
    require_memory(call, rk4_trajectory_bytes(kFlowDimension, in.rows));
    double* trajectory = create_result(call, plhs, OUT_TRAJECTORY, in.rows, kFlowDimension);
    rk4_integrate(in.state, kFlowDimension, in.step, in.rows, trajectory, field);
}

}  // namespace phasekit::host
