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
// - the information sum visits the occupied cells in the order of the
//   definition (a outer, b inner) and skips only cells with a zero count,
//   which the definition skips as well (P_ab > 0 fails).
//
// The cells of a lag are found one of two ways. Where the B x B table is
// small beside the series, the pairs are counted into it and the whole
// table is read. Otherwise only the occupied cells are visited: the pairs
// are put in cell order by two stable counting sorts (by b, which the
// bin-sorted index list gives for every lag at once, then by a), and each
// run of one cell is one count. Time and memory then grow with N and L,
// never with B * B.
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

// Values binned, cells cleared or pairs placed between polls; counts are
// integers, so counting a lag in pieces changes nothing.
constexpr std::size_t kBinPiece = std::size_t{1} << 16;
constexpr std::size_t kPiece = std::size_t{1} << 20;
constexpr std::int64_t kPairPiece = std::int64_t{1} << 22;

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

// What every lag reads: the bin of each value, the marginals, and the
// indices 0..N-1 sorted by bin (stably), group k at
// by_bin[group_start[k] .. group_start[k + 1]).
struct Binned {
    std::int32_t N;
    std::int32_t B;
    std::uint32_t* bin;
    std::uint32_t* marginal_count;
    double* marginal;
    std::uint32_t* by_bin;        // sparse cells only
    std::uint32_t* group_start;   // sparse cells only, B + 1 entries
};

// The dense table costs B * B per lag to clear and read; the sorts cost a
// few passes over the N - tau pairs. Measured (bench_mutual_info, N = 10^6):
// the table is faster up to about as many cells as values, slower from
// twice as many.
bool dense_table_pays(std::int32_t N, std::int32_t B) {
    const std::int64_t cells = static_cast<std::int64_t>(B) * B;
    return cells <= static_cast<std::int64_t>(N);
}

Binned bin_series(const double* x, std::int32_t N, std::int32_t B, bool sorted,
                  PollPacer& pacer) {
    const std::size_t bins = static_cast<std::size_t>(B);
    const std::size_t n = static_cast<std::size_t>(N);
    Binned binned{N, B, nullptr, nullptr, nullptr, nullptr, nullptr};
    double* edges = static_cast<double*>(work_calloc(bins, sizeof(double)));
    fill_bin_edges(edges, x, N, B);
    binned.bin = static_cast<std::uint32_t*>(work_calloc(n, sizeof(std::uint32_t)));
    binned.marginal_count =
        static_cast<std::uint32_t*>(work_calloc(bins, sizeof(std::uint32_t)));
    for (std::size_t i = 0; i < n; ++i) {
        if ((i + 1) % kBinPiece == 0) pacer.advance(8.0 * kBinPiece);
        const std::uint32_t k = static_cast<std::uint32_t>(bin_by_search(x[i], edges, B));
        binned.bin[i] = k;
        ++binned.marginal_count[k];
    }
    pacer.advance(8.0 * static_cast<double>(n % kBinPiece));
    work_free(edges);
    binned.marginal = static_cast<double*>(work_calloc(bins, sizeof(double)));
    for (std::size_t k = 0; k < bins; ++k) {
        binned.marginal[k] =
            static_cast<double>(binned.marginal_count[k]) / static_cast<double>(N);
    }
    if (sorted) {
        binned.group_start =
            static_cast<std::uint32_t*>(work_calloc(bins + 1, sizeof(std::uint32_t)));
        for (std::size_t k = 0; k < bins; ++k) {
            binned.group_start[k + 1] = binned.group_start[k] + binned.marginal_count[k];
        }
        std::uint32_t* next = static_cast<std::uint32_t*>(work_calloc(bins, sizeof(std::uint32_t)));
        std::memcpy(next, binned.group_start, bins * sizeof(std::uint32_t));
        binned.by_bin = static_cast<std::uint32_t*>(work_calloc(n, sizeof(std::uint32_t)));
        for (std::size_t i = 0; i < n; ++i) {
            binned.by_bin[next[binned.bin[i]]++] = static_cast<std::uint32_t>(i);
        }
        work_free(next);
    }
    return binned;
}

void release_binned(const Binned& binned) {
    work_free(binned.group_start);
    work_free(binned.by_bin);
    work_free(binned.marginal);
    work_free(binned.marginal_count);
    work_free(binned.bin);
}

// The term of one occupied cell, in the definition's order of operations.
inline double cell_term(std::uint32_t count, double pair_total, double marginal_a,
                        double marginal_b, double log2) {
    const double P = static_cast<double>(count) / pair_total;
    const double independent = marginal_a * marginal_b;
    if (P > 0.0 && independent != 0.0) return (libm_log(P / independent) / log2) * P;
    return 0.0;
}

// Lags counted into the whole table, cell (a, b) at a + b * B. Obtained
// and released by hand, as every block of the core: a binding that ends
// the call reclaims them itself.
struct DenseLags {
    const Binned* binned;
    std::size_t cells;
    std::uint32_t* column;
    std::uint32_t* counts;
    std::uint32_t* spare;
};

DenseLags obtain_dense_lags(const Binned& binned) {
    const std::size_t bins = static_cast<std::size_t>(binned.B);
    const std::size_t n = static_cast<std::size_t>(binned.N);
    DenseLags lags{&binned, bins * bins, nullptr, nullptr, nullptr};
    lags.column = static_cast<std::uint32_t*>(work_calloc(n, sizeof(std::uint32_t)));
    for (std::size_t i = 0; i < n; ++i) {
        lags.column[i] = binned.bin[i] * static_cast<std::uint32_t>(binned.B);
    }
    lags.counts = static_cast<std::uint32_t*>(work_calloc(lags.cells, sizeof(std::uint32_t)));
    // Four tables take turns so that runs of the same cell, common in
    // smooth series, do not wait on one counter.
    if (lags.cells <= (std::size_t{1} << 14) && n >= 16 * lags.cells) {
        lags.spare =
            static_cast<std::uint32_t*>(work_calloc(3 * lags.cells, sizeof(std::uint32_t)));
    }
    return lags;
}

void release_lags(const DenseLags& lags) {
    work_free(lags.spare);
    work_free(lags.counts);
    work_free(lags.column);
}

// Pairs from ... from + pairs - 1 of lag tau counted into the table.
void count_pairs(const DenseLags& lags, std::int64_t from, std::int64_t pairs, std::int32_t tau) {
    const std::uint32_t* row = lags.binned->bin + from;
    const std::uint32_t* later = lags.column + tau + from;
    std::uint32_t* counts = lags.counts;
    if (lags.spare == nullptr) {
        for (std::int64_t i = 0; i < pairs; ++i) ++counts[row[i] + later[i]];
        return;
    }
    std::uint32_t* t1 = lags.spare;
    std::uint32_t* t2 = lags.spare + lags.cells;
    std::uint32_t* t3 = lags.spare + 2 * lags.cells;
    std::int64_t i = 0;
    for (; i + 4 <= pairs; i += 4) {
        ++counts[row[i] + later[i]];
        ++t1[row[i + 1] + later[i + 1]];
        ++t2[row[i + 2] + later[i + 2]];
        ++t3[row[i + 3] + later[i + 3]];
    }
    for (; i < pairs; ++i) ++counts[row[i] + later[i]];
    for (std::size_t c = 0; c < lags.cells; ++c) counts[c] += t1[c] + t2[c] + t3[c];
}

// I(tau) for 0 <= tau < N.
double lag_information(const DenseLags& lags, std::int32_t tau, double log2, PollPacer& pacer) {
    const Binned& binned = *lags.binned;
    const std::int64_t pairs = static_cast<std::int64_t>(binned.N) - tau;
    for (std::size_t from = 0; from < lags.cells; from += kPiece) {
        const std::size_t piece = lags.cells - from < kPiece ? lags.cells - from : kPiece;
        std::memset(lags.counts + from, 0, piece * sizeof(std::uint32_t));
        pacer.advance(static_cast<double>(piece));
    }
    // A long lag is counted in pieces, each with its spare tables cleared
    // and added.
    for (std::int64_t from = 0; from < pairs; from += kPairPiece) {
        const std::int64_t piece = pairs - from < kPairPiece ? pairs - from : kPairPiece;
        if (lags.spare != nullptr)
            std::memset(lags.spare, 0, 3 * lags.cells * sizeof(std::uint32_t));
        count_pairs(lags, from, piece, tau);
        pacer.advance(static_cast<double>(piece));
    }
    const double pair_total = static_cast<double>(pairs);
    const std::size_t bins = static_cast<std::size_t>(binned.B);
    const double* marginal = binned.marginal;
    double information = 0.0;
    for (std::size_t a = 0; a < bins; ++a) {
        for (std::size_t b = 0; b < bins; ++b) {
            const std::uint32_t count = lags.counts[a + b * bins];
            if (count == 0) continue;
            information += cell_term(count, pair_total, marginal[a], marginal[b], log2);
        }
        pacer.advance(static_cast<double>(bins));
    }
    return information;
}

// Lags whose occupied cells are found by sorting the pairs into cell order.
struct SparseLags {
    const Binned* binned;
    std::uint32_t* sorted;     // the b of each pair, by row a, b ascending in a row
    std::uint32_t* row_start;  // B + 1 entries
    std::uint32_t* next;       // B entries
};

SparseLags obtain_sparse_lags(const Binned& binned) {
    const std::size_t bins = static_cast<std::size_t>(binned.B);
    const std::size_t n = static_cast<std::size_t>(binned.N);
    SparseLags lags{&binned, nullptr, nullptr, nullptr};
    lags.sorted = static_cast<std::uint32_t*>(work_calloc(n, sizeof(std::uint32_t)));
    lags.row_start = static_cast<std::uint32_t*>(work_calloc(bins + 1, sizeof(std::uint32_t)));
    lags.next = static_cast<std::uint32_t*>(work_calloc(bins, sizeof(std::uint32_t)));
    return lags;
}

void release_lags(const SparseLags& lags) {
    work_free(lags.next);
    work_free(lags.row_start);
    work_free(lags.sorted);
}

double lag_information(const SparseLags& lags, std::int32_t tau, double log2,
                       PollPacer& pacer) {
    const Binned& binned = *lags.binned;
    const std::int32_t N = binned.N;
    const std::int32_t B = binned.B;
    const std::uint32_t* bin = binned.bin;
    std::uint32_t* next = lags.next;
    std::uint32_t* row_start = lags.row_start;
    std::uint32_t* sorted = lags.sorted;
    // Rows of the pairs i < N - tau: the marginal counts less the last tau
    // values.
    std::memcpy(next, binned.marginal_count, static_cast<std::size_t>(B) * sizeof(std::uint32_t));
    for (std::int32_t i = N - tau; i < N; ++i) --next[bin[i]];
    row_start[0] = 0;
    for (std::int32_t a = 0; a < B; ++a) {
        row_start[a + 1] = row_start[a] + next[a];
        next[a] = row_start[a];
    }
    // Pair i = j - tau for each j in ascending bin b of x_j: the pairs in
    // ascending b, placed stably into their rows a = bin of x_i.
    const std::uint32_t lag = static_cast<std::uint32_t>(tau);
    for (std::int32_t b = 0; b < B; ++b) {
        const std::uint32_t end = binned.group_start[b + 1];
        for (std::uint32_t g = binned.group_start[b]; g < end; ++g) {
            if ((g + 1) % kBinPiece == 0) pacer.advance(static_cast<double>(kBinPiece));
            const std::uint32_t j = binned.by_bin[g];
            if (j < lag) continue;
            sorted[next[bin[j - lag]]++] = static_cast<std::uint32_t>(b);
        }
    }
    const double pair_total = static_cast<double>(static_cast<std::int64_t>(N) - tau);
    const double* marginal = binned.marginal;
    double information = 0.0;
    for (std::int32_t a = 0; a < B; ++a) {
        std::uint32_t p = row_start[a];
        const std::uint32_t end = row_start[a + 1];
        while (p < end) {
            const std::uint32_t b = sorted[p];
            std::uint32_t q = p + 1;
            while (q < end && sorted[q] == b) ++q;
            information += cell_term(q - p, pair_total, marginal[a], marginal[b], log2);
            p = q;
        }
        pacer.advance(1.0 + (end - row_start[a]));
    }
    pacer.advance(static_cast<double>(static_cast<std::uint32_t>(N) % kBinPiece));
    return information;
}

template <class Lags>
void fill_lags(double* output, const Lags& lags, std::int32_t lag_first,
               std::int32_t lag_end, PollPacer& pacer) {
    const double log2 = libm_log(2.0);
    for (std::int32_t tau = lag_first; tau < lag_end; ++tau) {
        if (tau < lags.binned->N) {
            output[tau - lag_first] = lag_information(lags, tau, log2, pacer);
        } else {
            output[tau - lag_first] = 0.0;
            pacer.advance(1.0);
        }
    }
}

}  // namespace

void average_mutual_information_lags_using(JointCells cells, double* output, Series series,
                                           std::int32_t lag_first, std::int32_t lag_end,
                                           std::int32_t B) {
    const double* x = series.data;
    const std::int32_t N = series.length;
    if (lag_first < 0) lag_first = 0;
    if (lag_end <= lag_first) return;
    if (B < 1 || N < 1 || lag_first >= N) {
        for (std::int32_t tau = lag_first; tau < lag_end; ++tau) output[tau - lag_first] = 0.0;
        return;
    }
    const bool dense = cells == JointCells::dense_table ||
                       (cells == JointCells::fastest && dense_table_pays(N, B));
    // Units: eight for binning a value; for each lag with pairs, its pairs
    // and twice its cells (the table) or its pairs and rows (the sort); one
    // for a lag without pairs.
    const double last_with_pairs = lag_end < N ? lag_end : N;
    const double lags_with_pairs = last_with_pairs - lag_first;
    const double pairs_of_lags =
        lags_with_pairs * N - (lag_first + last_with_pairs - 1.0) * lags_with_pairs / 2.0;
    const double per_lag = dense ? 2.0 * static_cast<double>(B) * B : 2.0 * B;
    PollPacer pacer(8.0 * N + (dense ? 1.0 : 2.0) * pairs_of_lags + per_lag * lags_with_pairs +
                    (lag_end - lag_first - lags_with_pairs));
    const Binned binned = bin_series(x, N, B, !dense, pacer);
    if (dense) {
        const DenseLags lags = obtain_dense_lags(binned);
        fill_lags(output, lags, lag_first, lag_end, pacer);
        release_lags(lags);
    } else {
        const SparseLags lags = obtain_sparse_lags(binned);
        fill_lags(output, lags, lag_first, lag_end, pacer);
        release_lags(lags);
    }
    release_binned(binned);
}

void average_mutual_information_lags(double* output, Series series, std::int32_t lag_first,
                                     std::int32_t lag_end, std::int32_t B) {
    average_mutual_information_lags_using(JointCells::fastest, output, series, lag_first,
                                          lag_end, B);
}

void average_mutual_information(double* output, Series series, std::int32_t L,
                                std::int32_t B) {
    if (L < 0) return;
    // Lag 2^31 - 1 is past the end of every series: its I is 0.
    const std::int32_t last = L < 2147483647 ? L : 2147483646;
    average_mutual_information_lags(output, series, 0, last + 1, B);
    if (last < L) output[L] = 0.0;
}

}  // namespace phasekit
