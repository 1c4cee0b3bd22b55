// A deterministic irregular series for tests: the logistic map at r = 3.9
// from 0.3, each value rounded once per step as written.
#pragma once

#include <vector>

namespace phasekit::testing {

inline std::vector<double> logistic(int n) {
    std::vector<double> x(n);
    double v = 0.3;
    for (int i = 0; i < n; ++i) x[i] = v = 3.9 * v * (1.0 - v);
    return x;
}

}  // namespace phasekit::testing
