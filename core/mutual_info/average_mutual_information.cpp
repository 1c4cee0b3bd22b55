// Fast evaluation of the average mutual information, bit for bit the
// result of average_mutual_information_definition:
//
// - the bin of each value is found once, by a binary search for the first
//   stored edge not below it (the edges never descend, or are all NaN; see
//   histogram_bins.h), and reused for every lag;
// - each lag's pairs are counted in integers. Counts below 2^31 are exact
//   both as integers and as doubles, and so are their sums, so dividing a
//   count by the pair count N - tau gives the same P_ab as dividing the
//   double count by the double sum of the cells;
// - the information sum visits the cells in the same order (a outer,
//   b inner) and skips only cells with a zero count, which the plain sum
//   skips as well (P_ab > 0 fails).
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "common/libm.h"
#include "common/poll_pacer.h"
#include "common/workspace.h"
#include "mutual_info/average_mutual_information.h"
#include "mutual_info/histogram_bins.h"

namespace phasekit {
namespace {

// Smallest k with v <= edges[k], B - 1 when there is none. "v <= e_k" is
// false below some k and true from there on, so bisection finds the same k
// as the scan from e_0.
std::int32_t bin_by_search(double v, const double* edges, std::int32_t B) {
    std::int32_t lo = 0;  // every k < lo has v > e_k (or is unordered)
    std::int32_t hi = B;  // v <= e_hi, or hi == B
    while (lo < hi) {
        const std::int32_t mid = lo + (hi - lo) / 2;
        if (v <= edges[mid]) {
            hi = mid;
        } else {
            lo = mid + 1;
        }
    }
    return lo < B ? lo : B - 1;
}

// Pairs (x_i, x_{i+tau}) counted into the B x B table by cell
// row[i] + column[i + tau], with row[i] = bin of x_i and column[i] = B * bin
// of x_i. Four tables take turns so that runs of the same cell, common in
// smooth series, do not wait on one counter; they are added at the end.
void count_pairs(std::uint32_t* counts, std::uint32_t* spare, std::size_t cells,
                 const std::uint32_t* row, const std::uint32_t* column, std::int64_t pairs,
                 std::int32_t tau) {
    const std::uint32_t* later = column + tau;
    if (spare == nullptr) {
        for (std::int64_t i = 0; i < pairs; ++i) ++counts[row[i] + later[i]];
        return;
    }
    std::uint32_t* t1 = spare;
    std::uint32_t* t2 = spare + cells;
    std::uint32_t* t3 = spare + 2 * cells;
    std::int64_t i = 0;
    for (; i + 4 <= pairs; i += 4) {
        ++counts[row[i] + later[i]];
        ++t1[row[i + 1] + later[i + 1]];
        ++t2[row[i + 2] + later[i + 2]];
        ++t3[row[i + 3] + later[i + 3]];
    }
    for (; i < pairs; ++i) ++counts[row[i] + later[i]];
    for (std::size_t c = 0; c < cells; ++c) counts[c] += t1[c] + t2[c] + t3[c];
}

}  // namespace

void average_mutual_information(double* output, Series series, std::int32_t L,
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
    const std::size_t n = static_cast<std::size_t>(N);

    double* edges = static_cast<double*>(work_calloc(bins, sizeof(double)));
    fill_bin_edges(edges, x, N, B);

    // Units: eight for binning a value; a lag's pairs and twice its cells
    // (cleared, then summed), and one for a lag with no pair.
    const double lags_with_pairs = L < N ? L + 1.0 : static_cast<double>(N);
    PollPacer pacer(8.0 * N +
                    lags_with_pairs * (static_cast<double>(N) + 2.0 * static_cast<double>(cells)) -
                    lags_with_pairs * (lags_with_pairs - 1.0) / 2.0 + (L + 1.0 - lags_with_pairs));
    // Values binned, pairs counted or cells cleared between polls; counts
    // are integers, so counting a lag in pieces changes nothing.
    constexpr std::size_t kBinPiece = std::size_t{1} << 16;
    constexpr std::size_t kPiece = std::size_t{1} << 20;
    constexpr std::int64_t kPairPiece = std::int64_t{1} << 22;

    std::uint32_t* row = static_cast<std::uint32_t*>(work_calloc(n, sizeof(std::uint32_t)));
    std::uint32_t* column =
        static_cast<std::uint32_t*>(work_calloc(n, sizeof(std::uint32_t)));
    std::uint32_t* marginal_count =
        static_cast<std::uint32_t*>(work_calloc(bins, sizeof(std::uint32_t)));
    for (std::size_t i = 0; i < n; ++i) {
        if ((i + 1) % kBinPiece == 0) pacer.advance(8.0 * kBinPiece);
        const std::uint32_t k = static_cast<std::uint32_t>(bin_by_search(x[i], edges, B));
        row[i] = k;
        column[i] = k * static_cast<std::uint32_t>(B);
        ++marginal_count[k];
    }
    pacer.advance(8.0 * static_cast<double>(n % kBinPiece));
    double* marginal = static_cast<double*>(work_calloc(bins, sizeof(double)));
    for (std::size_t k = 0; k < bins; ++k) {
        marginal[k] = static_cast<double>(marginal_count[k]) / static_cast<double>(N);
    }

    // Cell indices row + column stay below B * B < 2^31.
    std::uint32_t* counts =
        static_cast<std::uint32_t*>(work_calloc(cells, sizeof(std::uint32_t)));
    std::uint32_t* spare = nullptr;
    if (cells <= (std::size_t{1} << 14) && n >= 16 * cells) {
        spare = static_cast<std::uint32_t*>(work_calloc(3 * cells, sizeof(std::uint32_t)));
    }

    const double log2 = libm_log(2.0);
    for (std::int32_t tau = 0; tau <= L; ++tau) {
        const std::int64_t pairs = static_cast<std::int64_t>(N) - tau;
        if (pairs <= 0) {
            output[tau] = 0.0;
            pacer.advance(1.0);
            continue;
        }
        for (std::size_t from = 0; from < cells; from += kPiece) {
            const std::size_t piece = cells - from < kPiece ? cells - from : kPiece;
            std::memset(counts + from, 0, piece * sizeof(std::uint32_t));
            pacer.advance(static_cast<double>(piece));
        }
        // A long lag is counted in pieces, each with its spare tables
        // cleared and added; a short one (the common case) at once.
        if (pairs <= kPairPiece) {
            if (spare != nullptr) std::memset(spare, 0, 3 * cells * sizeof(std::uint32_t));
            count_pairs(counts, spare, cells, row, column, pairs, tau);
            pacer.advance(static_cast<double>(pairs));
        }
        for (std::int64_t from = 0; pairs > kPairPiece && from < pairs; from += kPairPiece) {
            const std::int64_t piece = pairs - from < kPairPiece ? pairs - from : kPairPiece;
            if (spare != nullptr) std::memset(spare, 0, 3 * cells * sizeof(std::uint32_t));
            count_pairs(counts, spare, cells, row + from, column + from, piece, tau);
            pacer.advance(static_cast<double>(piece));
        }

        const double pair_total = static_cast<double>(pairs);
        double information = 0.0;
        for (std::size_t a = 0; a < bins; ++a) {
            for (std::size_t b = 0; b < bins; ++b) {
                const std::uint32_t count = counts[a + b * bins];
                if (count == 0) continue;
                const double P = static_cast<double>(count) / pair_total;
                const double independent = marginal[a] * marginal[b];
                if (P > 0.0 && independent != 0.0) {
                    information += (libm_log(P / independent) / log2) * P;
                }
            }
            pacer.advance(static_cast<double>(bins));
        }
        output[tau] = information;
    }
    work_free(spare);
    work_free(counts);
    work_free(marginal);
    work_free(marginal_count);
    work_free(column);
    work_free(row);
    work_free(edges);
}

}  // namespace phasekit
