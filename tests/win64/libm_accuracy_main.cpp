// Measures the worst error of this build's cos, pow and log against
// libquadmath and fails when any exceeds one ulp.
#include <cstdio>

#include "libm_accuracy.h"

using namespace phasekit::accuracy;

int main() {
    const Worst results[] = {cos_worst(), pow_worst(), log_worst()};
    const char* names[] = {"cos", "pow", "log"};
    bool within = true;
    for (int k = 0; k < 3; ++k) {
        std::printf("%s\n", describe(names[k], results[k], k == 1).c_str());
        if (!(results[k].ulps <= 1.0)) within = false;
    }
    std::printf(within ? "cos, pow and log: all within 1 ulp\n"
                       : "FAILED: an error exceeds 1 ulp\n");
    return within ? 0 : 1;
}
