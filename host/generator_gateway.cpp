/*
 * Decodes a generator call's inputs into one GeneratorArguments, which generate_trajectory needs
 * before it sizes the result and integrates.
 */
#include "generator_gateway.h"

namespace phasekit::host {

GeneratorArguments decode_generator(const Call& call, calls::Checked rows, int parameter_count,
                                    const char* const parameter_names[]) {
    require_inputs(call, IN_FIRST_PARAMETER + parameter_count);
    // Zeroed, so the fourth parameter is 0 when three are passed.
    GeneratorArguments in{};
    const double* x0 =
        leading_elements(call, IN_INITIAL_STATE, kFlowDimension, "x0");
    for (int m = 0; m < kFlowDimension; ++m) in.state[m] = x0[m];
    in.step = scalar(call, IN_STEP, "h");
    in.rows = truncated_scalar(call, IN_ROWS, "N");
    require_within(call, in.rows, rows);
    for (int p = 0; p < parameter_count; ++p) {
        in.parameter[p] = scalar(call, IN_FIRST_PARAMETER + p, parameter_names[p]);
    }
    return in;
}

}  // namespace phasekit::host
