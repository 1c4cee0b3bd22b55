// The defining computation of the average mutual information: every step
// as the estimator states it, with no shortcut. The fast routine in
// average_mutual_information.cpp is checked against this one.
#include <cstddef>
#include <cstdint>

#include "common/libm.h"
#include "common/workspace.h"
#include "mutual_info/average_mutual_information.h"

namespace phasekit {
namespace {

// e_k = (k + 1) * ((max - min) / B) + min, min and max from x[0] on, each
// replaced only by a strictly smaller (larger) sample.
void bin_edges_definition(double* edges, const double* x, std::int32_t N, std::int32_t B) {
    double smallest = x[0];
    double largest = x[0];
    for (std::int32_t i = 1; i < N; ++i) {
        if (x[i] < smallest) smallest = x[i];
        if (x[i] > largest) largest = x[i];
    }
    const double width = (largest - smallest) / static_cast<double>(B);
    for (std::int32_t k = 0; k < B; ++k)
        edges[k] = static_cast<double>(k + 1) * width + smallest;
}

// Smallest k with v <= e_k, scanning from e_0; B - 1 when there is none.
std::int32_t bin_by_scan(double v, const double* edges, std::int32_t B) {
    for (std::int32_t k = 0; k < B; ++k) {
        // The <= puts a value equal to an edge in the lower bin: with edges 1, 2, 3, 4 the value 2
        // stops at k = 1.
        if (v <= edges[k]) return k;
    }
    return B - 1;
}

}  // namespace

void average_mutual_information_definition(double* output, Series series, std::int32_t L,
                                           std::int32_t B) {
    const double* x = series.data;
    const std::int32_t N = series.length;
    if (L < 0) return;
    if (B < 1 || N < 1) {
        for (std::int32_t tau = 0; tau <= L; ++tau) output[tau] = 0.0;
        return;
    }
    const std::size_t bins = static_cast<std::size_t>(B);
    const std::size_t cells = bins * bins;

    double* edges = static_cast<double*>(work_calloc(bins, sizeof(double)));
    bin_edges_definition(edges, x, N, B);

    double* marginal = static_cast<double*>(work_calloc(bins, sizeof(double)));
    for (std::int32_t i = 0; i < N; ++i) marginal[bin_by_scan(x[i], edges, B)] += 1.0;
    double marginal_total = 0.0;
    for (std::size_t k = 0; k < bins; ++k) marginal_total += marginal[k];
    for (std::size_t k = 0; k < bins; ++k) marginal[k] = marginal[k] / marginal_total;

    const double log2 = libm_log(2.0);
    for (std::int32_t tau = 0; tau <= L; ++tau) {
        double* joint = static_cast<double*>(work_calloc(cells, sizeof(double)));
        const std::int64_t pairs = static_cast<std::int64_t>(N) - tau;
        for (std::int64_t i = 0; i < pairs; ++i) {
            const std::size_t a = static_cast<std::size_t>(bin_by_scan(x[i], edges, B));
            const std::size_t b =
                static_cast<std::size_t>(bin_by_scan(x[i + tau], edges, B));
            joint[a + b * bins] += 1.0;
        }
        if (pairs > 0) {
            double joint_total = 0.0;
            for (std::size_t c = 0; c < cells; ++c) joint_total += joint[c];
            for (std::size_t c = 0; c < cells; ++c) joint[c] = joint[c] / joint_total;
        }
        double information = 0.0;
        for (std::size_t a = 0; a < bins; ++a) {
            for (std::size_t b = 0; b < bins; ++b) {
                const double P = joint[a + b * bins];
                const double independent = marginal[a] * marginal[b];
                if (P > 0.0 && independent != 0.0) {
                    information += (libm_log(P / independent) / log2) * P;
                }
            }
        }
        output[tau] = information;
        work_free(joint);
    }
    work_free(marginal);
    work_free(edges);
}

}  // namespace phasekit
