#include "entropy/ml_entropy.h"

namespace phasekit {

double ml_entropy(const double* y, std::int32_t n, std::int32_t fs, std::int32_t tau,
                  std::int32_t m, std::int32_t bmax, std::int32_t w) {
    return ml_entropy_plain(y, n, fs, tau, m, bmax, w);
}

}  // namespace phasekit
