// Measures the worst error of this build's cos, pow, log and exp against
// libquadmath and fails when any exceeds one ulp.
//   win64_libm_accuracy [DIVISOR]
// DIVISOR > 1 measures 1/DIVISOR of the sample (libm_accuracy.h); the
// default, 1, is the full sample.
#include <cstdio>
#include <cstdlib>

#include "libm_accuracy.h"

using namespace phasekit::accuracy;

int main(int argc, char** argv) {
    int divisor = 1;
    if (argc > 2 || (argc == 2 && (divisor = std::atoi(argv[1])) < 1)) {
        std::fprintf(stderr, "usage: %s [DIVISOR], DIVISOR a positive integer\n", argv[0]);
        return 2;
    }
    const Worst results[] = {cos_worst(divisor), pow_worst(divisor), log_worst(divisor),
                             exp_worst(divisor)};
    const char* names[] = {"cos", "pow", "log", "exp"};
    bool within = true;
    for (int k = 0; k < 4; ++k) {
        std::printf("%s\n", describe(names[k], results[k], k == 1).c_str());
        if (!(results[k].ulps <= 1.0)) within = false;
    }
    std::printf(within ? "cos, pow, log and exp: all within 1 ulp\n"
                       : "FAILED: an error exceeds 1 ulp\n");
    return within ? 0 : 1;
}
