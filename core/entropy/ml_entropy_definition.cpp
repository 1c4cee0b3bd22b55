// The defining computation of the maximum-likelihood entropy: every pair
// of usable delay vectors is tested, and every close pair is walked forward
// one sample at a time. The fast routine in ml_entropy.cpp is checked
// against this one.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "common/libm.h"
#include "common/workspace.h"
#include "entropy/ml_entropy.h"

namespace phasekit {
namespace {

// The radius r: the mean absolute deviation from the mean, both sums in
// index order and divided by n (its own mean, not common/moments.h's).
double radius_definition(const double* y, std::int32_t n) {
    double total = 0.0;
    for (std::int32_t i = 0; i < n; ++i) total = total + y[i];
    const double mean = total / static_cast<double>(n);
    double deviations = 0.0;
    for (std::int32_t i = 0; i < n; ++i) deviations = deviations + std::fabs(y[i] - mean);
    return deviations / static_cast<double>(n);
}

// K = -(log(1 - 1/b) * fs / tau), b the mean divergence time over the
// histogram (cell j counts time j + 1), its two sums in ascending j.
double entropy_definition(const std::int64_t* h, std::int64_t cells, std::int32_t fs,
                          std::int32_t tau) {
    double pairs = 0.0;
    double times = 0.0;
    for (std::int64_t j = 0; j < cells; ++j) {
        pairs = pairs + static_cast<double>(h[j]);
        times = times + static_cast<double>((j + 1) * h[j]);
    }
    const double b = times / pairs;
    const double t = 1.0 - 1.0 / b;
    return -((libm_log(t) * static_cast<double>(fs)) / static_cast<double>(tau));
}

}  // namespace

double ml_entropy_definition(const double* y, std::int32_t n, std::int32_t fs,
                             std::int32_t tau, std::int32_t m, std::int32_t bmax,
                             std::int32_t w) {
    const double r = radius_definition(y, n);
    if (m < 1 || bmax < 0 || w < 0) return entropy_definition(nullptr, 0, fs, tau);

    // Indices are formed in 64 bits: p + w and q + m - 1 + k may pass 2^31.
    const std::int64_t M = static_cast<std::int64_t>(n) - m + 1;
    const std::int64_t M_cells = M > 0 ? M : 0;
    std::int64_t* h = static_cast<std::int64_t*>(
        work_calloc(static_cast<std::size_t>(M_cells), sizeof(std::int64_t)));
    const std::int64_t L = M - bmax;
    const std::int64_t last = static_cast<std::int64_t>(n) - 1;
    for (std::int64_t p = 0; p < L; ++p) {
        for (std::int64_t q = p + w; q < L; ++q) {
            bool close = true;
            for (std::int64_t l = 0; l < m; ++l) {
                if (std::fabs(y[p + l] - y[q + l]) > r) {
                    close = false;
                    break;
                }
            }
            if (!close) continue;
            double d = 0.0;
            std::int64_t k = 0;
            while (d <= r) {
                ++k;
                if (p + m - 1 + k > last || q + m - 1 + k > last) {
                    work_fail(ml_entropy_reserve_message, Failure::kReserveTooSmall);
                }
                d = std::fabs(y[p + m - 1 + k] - y[q + m - 1 + k]);
            }
            if (k >= 1) h[k - 1] += 1;
        }
    }
    const double K = entropy_definition(h, M_cells, fs, tau);
    work_free(h);
    return K;
}

void ml_entropy_over_dimensions_definition(double* out, const double* s, std::int32_t n_s,
                                           std::int32_t fs, std::int32_t tau,
                                           const std::int32_t* dims, std::int32_t n_m,
                                           std::int32_t bmax, std::int32_t w) {
    // Every tau-th sample from s[0]; none for tau < 1 or an empty series.
    const std::int32_t n = tau < 1 || n_s < 1 ? 0 : n_s / tau;
    double* y = static_cast<double*>(work_calloc(static_cast<std::size_t>(n), sizeof(double)));
    for (std::int32_t i = 0; i < n; ++i) y[i] = s[static_cast<std::int64_t>(i) * tau];
    for (std::int32_t j = 0; j < n_m; ++j)
        out[j] = ml_entropy_definition(y, n, fs, tau, dims[j], bmax, w);
    work_free(y);
}

}  // namespace phasekit
