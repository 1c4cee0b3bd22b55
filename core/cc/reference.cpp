// Plain pair-by-pair correlation sums and C-C statistics: the definitions.
#include "cc/reference.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "cc/cc_statistic.h"
#include "cc/correlation_value.h"
#include "cc/sweep_tables.h"
#include "common/libm.h"
#include "common/workspace.h"

namespace phasekit {

// Counts far pairs rather than near ones. Two delay vectors are far once a single coordinate
// differs by more than r, so a difference of exactly r is still near, and correlation_from_far
// turns the count into the sum.
double correlation_sum_reference(const double* x, std::int32_t N,
                                 std::int32_t tau, std::int32_t m, double r,
                                 std::int32_t w) {
    // A negative delay or window would reach before the series.
    if (tau < 0 || w < 0) return not_a_number();
    const std::int64_t M = delay_vector_count(N, tau, m);
    // Tested before m, so an empty set gives 0 even when there are no coordinates.
    if (correlation_set_empty(M, w)) return 0.0;
    // No coordinate to compare: every pair is near, F = 0, and
    // 1 - (2/P) * 0 is 1 whatever P is; nothing is read.
    if (m <= 0) return 1.0;
    double F = 0.0;
    for (std::int64_t a = 0; a < M; ++a) {
        // Partners start w places after a: w = 0 pairs each vector with itself too, w = 1 takes
        // each unordered pair once. With M = 4 and w = 2 the pairs are (0,2), (0,3) and (1,3).
        for (std::int64_t b = a + w; b < M; ++b) {
            for (std::int32_t k = 0; k < m; ++k) {
                // Widened before the multiplication, since k * tau can exceed 32 bits.
                const std::int64_t offset = static_cast<std::int64_t>(k) * tau;
                const double d = std::fabs(x[a + offset] - x[b + offset]);
                if (d > r) {  // NaN is never greater: it leaves the pair near
                    F += 1.0;
                    // One far coordinate settles the pair; going on would count it more than once.
                    break;
                }
            }
        }
    }
    return correlation_from_far(M, w, F);
}

// Same count over vectors already laid out one after another, m coordinates each, so no delay is
// needed.
double correlation_sum_embedded_reference(const double* vectors,
                                          std::int32_t m, std::int32_t M,
                                          double r, std::int32_t w) {
    if (w < 0) return not_a_number();
    if (correlation_set_empty(M, w)) return 0.0;
    if (m <= 0) return 1.0;
    double F = 0.0;
    for (std::int64_t a = 0; a < M; ++a) {
        const double* va = vectors + a * m;
        for (std::int64_t b = a + w; b < M; ++b) {
            const double* vb = vectors + b * m;
            for (std::int32_t k = 0; k < m; ++k) {
                const double d = std::fabs(va[k] - vb[k]);
                if (d > r) {
                    F += 1.0;
                    break;
                }
            }
        }
    }
    return correlation_from_far(M, w, F);
}

// Splits x into t interleaved subseries and averages Cm - C1^m over them, the power being taken
// inside each subseries.
double cc_statistic_reference(std::int32_t m, const double* x, std::int32_t N,
                              double r, std::int32_t t) {
    if (t < 1) return not_a_number();
    // The division drops the last N % t samples: N = 10, t = 3 gives L = 3, subseries 0 is x[0],
    // x[3], x[6], and x[9] is unused.
    const std::int32_t L = (N < 0 ? 0 : N) / t;
    double* buffer =
        static_cast<double*>(work_malloc(static_cast<std::size_t>(L) * sizeof(double)));
    double sum = 0.0;
    for (std::int32_t s = 0; s < t; ++s) {
        for (std::int32_t j = 0; j < L; ++j)
            buffer[j] = x[s + static_cast<std::int64_t>(j) * t];
        // Delay 1 inside the subseries is delay t in x. The final 1 keeps a vector from being
        // paired with itself.
        const double Cm = correlation_sum_reference(buffer, L, 1, m, r, 1);
        const double C1 = correlation_sum_reference(buffer, L, 1, 1, r, 1);
        // libm_pow keeps the compiler from turning m = 2 into C1 * C1, which can differ in the
        // last bit.
        const double term = Cm - libm_pow(C1, static_cast<double>(m));
        sum = sum + term;
    }
    work_free(buffer);
    return sum / static_cast<double>(t);
}

void cc_sweep_reference(double* mean_out, double* spread_out,
                        double* corrected_out, const double* x, std::int32_t N,
                        std::int32_t T) {
    const SweepTables tables = obtain_sweep_tables(population_std(x, N));
    for (std::int32_t t = 1; t <= T; ++t) {
        // Filled completely before store_sweep_row reads it, dimension first: S[6] is i = 1, j =
        // 2, that is dimension 3 with radius h * 3.
        double S[16];
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                S[i * 4 + j] = cc_statistic_reference(tables.dims[i], x, N, tables.radii[j], t);
        store_sweep_row(tables, S, t, mean_out, spread_out, corrected_out);
    }
    release_sweep_tables(tables);
}

// Averages the correlation sum over t subsets, each made of every t-th vector.
double subset_correlation_sum_reference(const double* vectors, std::int32_t m,
                                        std::int32_t M, double r,
                                        std::int32_t w, std::int32_t t) {
    if (t < 1) return not_a_number();
    if (t == 1) return correlation_sum_embedded_reference(vectors, m, M, r, w);
    const std::int32_t L = (M < 0 ? 0 : M) / t;
    // A negative m becomes 0 here; cast directly, it would turn into a huge size.
    const std::size_t coords = m > 0 ? static_cast<std::size_t>(m) : 0;
    auto* buffer = static_cast<double*>(
        work_malloc(static_cast<std::size_t>(L) * coords * sizeof(double)));
    double sum = 0.0;
    for (std::int32_t s = 0; s < t; ++s) {
        for (std::int32_t e = 0; coords > 0 && e < L; ++e) {
            // With M = 7 and t = 2, L is 3: subset 1 takes vectors 1, 3, 5, and vector 6 is in no
            // subset.
            const double* from =
                vectors + (s + static_cast<std::int64_t>(e) * t) * static_cast<std::int64_t>(coords);
            double* to = buffer + static_cast<std::size_t>(e) * coords;
            for (std::size_t k = 0; k < coords; ++k) to[k] = from[k];
        }
        // w counts places within the subset, so it spans w * t vectors of the full set.
        sum = sum + correlation_sum_embedded_reference(buffer, m, L, r, w);
    }
    work_free(buffer);
    return sum / static_cast<double>(t);
}

// Embeds the whole series at delay tau first and only then splits the vectors into t subsets. The
// power applies to the averaged C1, unlike cc_statistic_reference: subset values 0.2 and 0.4 with
// m = 2 give 0.09 here, 0.1 there.
double cc_statistic_lagged_reference(const double* x, std::int32_t N,
                                     std::int32_t tau, std::int32_t m,
                                     double r, std::int32_t t) {
    if (t < 1 || tau < 0) return not_a_number();
    if (N < 0) N = 0;
    const std::int32_t M = lagged_vector_count(N, tau, m);
    const std::size_t coords = m > 0 ? static_cast<std::size_t>(m) : 0;
    auto* embedding = static_cast<double*>(
        work_malloc(static_cast<std::size_t>(M) * coords * sizeof(double)));
    for (std::int32_t i = 0; coords > 0 && i < M; ++i)
        for (std::size_t k = 0; k < coords; ++k)
            embedding[static_cast<std::size_t>(i) * coords + k] =
                x[i + static_cast<std::int64_t>(k) * tau];
    const double Cm = subset_correlation_sum_reference(embedding, m, M, r, 1, t);
    // The series itself serves as a set of one-coordinate vectors, so C1 draws on N samples, not
    // just the M that start a vector.
    const double C1 = subset_correlation_sum_reference(x, 1, N, r, 1, t);
    const double S = Cm - libm_pow(C1, static_cast<double>(m));
    work_free(embedding);
    return S;
}

}  // namespace phasekit
