#include "corrsum/reference_counts.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "common/workspace.h"
#include "corrsum/correlation_grid.h"
#include "pairs/pair_counts.h"

namespace phasekit {
namespace {

std::int64_t vectors_of(std::int32_t N, std::int32_t tau, std::int32_t m) {
    return static_cast<std::int64_t>(N) - static_cast<std::int64_t>(m - 1) * tau;
}

// Lags counted per call of the lag counting: the vectors after a run that
// the block reads add about kLagBlock / (2 L) to its pairs, and are
// counted twice (once added, once taken away).
constexpr std::int64_t kLagBlock = 256;

}  // namespace

std::int64_t reference_run_start(std::int64_t g, ReferenceRuns runs, std::int64_t M) {
    return g * M / runs.count;
}

std::int64_t reference_pair_count(std::int32_t N, std::int32_t tau, std::int32_t m,
                                  std::int32_t mmax, std::int32_t w, ReferenceRuns runs) {
    const std::int64_t M = vectors_of(N, tau, mmax);
    const std::int64_t M_m = vectors_of(N, tau, m);
    // Vector a has M_m - w - a partners while that is positive: the sum
    // over a run's first c vectors with some, c (M_m - w - s) - c (c - 1) / 2.
    std::int64_t pairs = 0;
    for (std::int64_t g = 0; g < runs.count; ++g) {
        const std::int64_t s = reference_run_start(g, runs, M);
        const std::int64_t end = s + runs.length < M_m - w ? s + runs.length : M_m - w;
        const std::int64_t c = end > s ? end - s : 0;
        pairs += c * (M_m - w - s) - c * (c - 1) / 2;
    }
    return pairs;
}

bool reference_counts_domain(std::int32_t N, std::int32_t tau, const std::int32_t* dims,
                             std::int32_t n, const double* radii, std::int32_t k,
                             std::int32_t w, ReferenceRuns runs) {
    if (tau < 1 || w < 0 || n < 1 || k < 1 || runs.count < 1 || runs.length < 1) return false;
    for (std::int32_t j = 0; j < n; ++j) {
        if (dims[j] < 1 || (j > 0 && dims[j] <= dims[j - 1])) return false;
    }
    for (std::int32_t q = 1; q < k; ++q) {
        if (radii[q] < radii[q - 1] || (std::isnan(radii[q - 1]) && !std::isnan(radii[q]))) {
            return false;
        }
    }
    const std::int64_t M = vectors_of(N, tau, dims[n - 1]);
    return M >= 1 && static_cast<std::int64_t>(runs.count) * runs.length <= M;
}

void reference_far_counts(std::int64_t* far, const double* y, std::int32_t N, std::int32_t tau,
                          const std::int32_t* dims, std::int32_t n, const double* radii,
                          std::int32_t k, std::int32_t w, ReferenceRuns runs, RunRange part,
                          ProgressSpan progress) {
    const std::int32_t mmax = dims[n - 1];
    const std::int64_t M = vectors_of(N, tau, mmax);
    const std::int64_t reach = static_cast<std::int64_t>(mmax - 1) * tau;
    const std::int64_t L = runs.length;
    const std::int64_t cells = static_cast<std::int64_t>(n) * k;
    // The lag counting's counts, row by row (dimension j at j * k): those
    // of the vectors from each run on, and those from its end on.
    auto* added = static_cast<std::int64_t*>(work_calloc(static_cast<std::size_t>(cells),
                                                         sizeof(std::int64_t)));
    auto* taken = static_cast<std::int64_t*>(work_calloc(static_cast<std::size_t>(cells),
                                                         sizeof(std::int64_t)));
    PairCountScratch scratch;
    const std::int32_t first = part.first < 0 ? 0 : part.first;
    const std::int32_t end = part.end > runs.count ? runs.count : part.end;
    // Units: the pairs of the runs, about L (N - s) each (those of the top
    // dimension; the lower ones add at most (mmax - 1) tau lags).
    double total = 0.0;
    for (std::int64_t g = first; g < end; ++g) {
        total += static_cast<double>(L) * static_cast<double>(N - reference_run_start(g, runs, M));
    }
    PollPacer pacer(total, progress);
    for (std::int64_t g = first; g < end; ++g) {
        const std::int64_t s = reference_run_start(g, runs, M);
        // Lags up to the last vector of the lowest dimension after s.
        const std::int64_t last_lag = vectors_of(N, tau, dims[0]) - 1 - s;
        for (std::int64_t k1 = w; k1 <= last_lag; k1 += kLagBlock) {
            const std::int64_t k2 = k1 + kLagBlock < last_lag + 1 ? k1 + kLagBlock : last_lag + 1;
            // Vectors s ... s + L + k2 - 2 of the top dimension, the samples
            // they reach, within the series.
            std::int64_t samples = L + k2 - 1 + reach;
            if (samples > N - s) samples = N - s;
            const double units = static_cast<double>(L) * static_cast<double>(k2 - k1);
            const ProgressSpan span = pacer.next_span(units);
            const LagRange lags{k1, k2};
            far_pair_counts_in_lags(
                VectorColumns{y + s, tau, 1, static_cast<std::int32_t>(samples), tau}, dims, n,
                radii, k, lags, added, scratch, span);
            if (samples > L) {
                far_pair_counts_in_lags(VectorColumns{y + s + L, tau, 1,
                                                      static_cast<std::int32_t>(samples - L), tau},
                                        dims, n, radii, k, lags, taken, scratch,
                                        ProgressSpan{span.from + span.width, 0.0});
            }
            pacer.advance(units);
        }
    }
    release_pair_count_scratch(scratch);
    for (std::int32_t j = 0; j < n; ++j) {
        for (std::int32_t q = 0; q < k; ++q) {
            const std::int64_t row = static_cast<std::int64_t>(j) * k + q;
            far[j + static_cast<std::int64_t>(q) * n] += added[row] - taken[row];
        }
    }
    work_free(taken);
    work_free(added);
}

void reference_grid_from_far_counts(double* out, const std::int64_t* far, std::int32_t N,
                                    std::int32_t tau, const std::int32_t* dims, std::int32_t n,
                                    std::int32_t k, std::int32_t w, ReferenceRuns runs) {
    const std::int32_t mmax = dims[n - 1];
    for (std::int32_t j = 0; j < n; ++j) {
        const std::int64_t pairs = reference_pair_count(N, tau, dims[j], mmax, w, runs);
        for (std::int32_t q = 0; q < k; ++q) {
            const std::int64_t cell = j + static_cast<std::int64_t>(q) * n;
            out[cell] = static_cast<double>(pairs - far[cell]) / static_cast<double>(pairs);
        }
    }
}

void reference_grid(double* out, Series x, std::int32_t tau, const std::int32_t* dims,
                    std::int32_t n, const double* radii, std::int32_t k, std::int32_t w,
                    ReferenceRuns runs, ProgressSpan progress) {
    const std::int64_t cells = static_cast<std::int64_t>(n) * k;
    auto* far = static_cast<std::int64_t*>(work_calloc(static_cast<std::size_t>(cells),
                                                       sizeof(std::int64_t)));
    double* y = normalised_copy(x);
    reference_far_counts(far, y, x.length, tau, dims, n, radii, k, w, runs,
                         RunRange{0, runs.count}, progress);
    work_free(y);
    reference_grid_from_far_counts(out, far, x.length, tau, dims, n, k, w, runs);
    work_free(far);
}

}  // namespace phasekit
