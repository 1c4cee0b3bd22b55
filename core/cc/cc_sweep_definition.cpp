// The C-C sweep by its definition: the sixteen statistics of every delay
// taken one by one by the definition of S, under radii and a condensing
// into the three curves formed here, apart from the fast path's tables.
#include <cmath>
#include <cstdint>

#include "cc/cc_statistic.h"

namespace phasekit {
namespace {

// sigma = sqrt(sum (x_i - mean)^2 / N), both sums in index order; formed
// here, not by common/moments.h, so that a fault there shows against it.
double deviation_definition(const double* x, std::int32_t N) {
    double total = 0.0;
    for (std::int32_t i = 0; i < N; ++i) total = total + x[i];
    const double mean = total / static_cast<double>(N);
    double squares = 0.0;
    for (std::int32_t i = 0; i < N; ++i) squares = squares + (x[i] - mean) * (x[i] - mean);
    return std::sqrt(squares / static_cast<double>(N));
}

}  // namespace

void cc_sweep_definition(double* mean_out, double* spread_out, double* corrected_out,
                         const double* x, std::int32_t N, std::int32_t T) {
    const double h = deviation_definition(x, N) * 0.5;
    const double radii[4] = {h, h * 2.0, h * 3.0, h * 4.0};
    for (std::int32_t t = 1; t <= T; ++t) {
        // S(m, r_j) for m = 2 ... 5; the mean of all sixteen in that order,
        // and the mean over m of the spread (largest - smallest) over r_j,
        // each held value replaced only by a strictly larger (smaller) one.
        double total = 0.0;
        double spreads = 0.0;
        for (std::int32_t m = 2; m <= 5; ++m) {
            double largest = 0.0;
            double smallest = 0.0;
            for (int j = 0; j < 4; ++j) {
                const double S = cc_statistic_definition(m, x, N, radii[j], t);
                total = total + S;
                if (j == 0 || S > largest) largest = S;
                if (j == 0 || S < smallest) smallest = S;
            }
            spreads = spreads + (largest - smallest);
        }
        const double mean = total * 0.0625;
        const double spread = spreads * 0.25;
        mean_out[t - 1] = mean;
        spread_out[t - 1] = spread;
        corrected_out[t - 1] = std::fabs(mean) + spread;
    }
}

}  // namespace phasekit
