// Fast evaluation of the maximum-likelihood entropy, bit for bit the result
// of ml_entropy_definition, and failing exactly when it fails.
//
// Along the diagonal q - p = k of the pair table (k >= w) call an index i,
// 0 <= i < n - k, far when |y[i] - y[i+k]| > r. The pair (p, p + k) is
// close when no index in [p, p + m - 1] is far; its walk reads the indices
// p + m, p + m + 1, ... up to the first far one, e, and its divergence time
// is e - (p + m - 1). A walk that meets no far index below n - k runs out of
// data. (The walk stops on !(d <= r) rather than on d > r. The two differ
// only for a NaN difference, which needs a non-finite y, and a non-finite y
// makes the mean, and so r, NaN; with r NaN no walk takes a step and
// nothing is counted.)
//
// Let c = n - 1 - bmax - k, so that the usable p are those with
// p <= c - m + 1. A maximal run [a, b] of indices that are not far, with
// a <= c, holds the close pairs p = a ... min(b - m + 1, c - m + 1):
//  - an interior run (b <= c, and b < n - k - 1) of length len >= m gives
//    one pair for each time 1 ... len - m + 1;
//  - the last run of the diagonal may pass c: with lambda = c - a + 1 and
//    beta = b - c it gives, when lambda >= m, the times beta + 1 ...
//    lambda + beta - m + 1, or runs out of data when it reaches the end of
//    the diagonal.
// Neither depends on m except through those bounds, and the diagonals
// k > n - m - bmax, which a dimension m does not use, hold only runs with
// lambda < m. So one pass over the diagonals k = w ... n - 1 - bmax
// collects the lengths of the interior runs and one record per diagonal
// for its last run, and every dimension's histogram follows from them:
//     h[j] = #{interior runs with len >= m + j}
//          + #{last runs with lambda >= m, beta + 1 <= j + 1 <= lambda + beta - m + 1},
// all in exact integers, and the call fails for m when some last run that
// reaches its diagonal's end has lambda >= m (the plain scan, which visits
// every pair unless it fails first, then meets that pair's walk).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "common/poll_pacer.h"
#include "common/workspace.h"
#include "entropy/divergence_histogram.h"
#include "entropy/far_mask.h"
#include "entropy/ml_entropy.h"

namespace phasekit {
namespace {

// What the pass over the diagonals collects, in one block laid out as the
// counts of a part (see ml_entropy.h): the number of interior runs of each
// length x = 0 ... n + 1, then for each diagonal k the lambda of its last
// run (0 when it has none that counts) and its beta (-1 when the run
// reaches the end of the diagonal, which runs out of data).
struct DivergenceRuns {
    std::int64_t n;
    std::int64_t* length_count;
    std::int64_t* lambda;
    std::int64_t* beta;
};

// The runs laid over a block of run counts; none over no block (nothing
// was collected, and nothing is read).
DivergenceRuns runs_over(std::int64_t* counts, std::int64_t n) {
    if (counts == nullptr) return DivergenceRuns{n, nullptr, nullptr, nullptr};
    return DivergenceRuns{n, counts, counts + n + 2, counts + 2 * n + 2};
}

// Number of set bits, branch-free and without the POPCNT instruction, which
// the x86-64 baseline lacks (the compiler's builtin then calls a library
// routine).
inline int bit_count(std::uint64_t v) {
    v = v - ((v >> 1) & 0x5555555555555555u);
    v = (v & 0x3333333333333333u) + ((v >> 2) & 0x3333333333333333u);
    v = (v + (v >> 4)) & 0x0f0f0f0f0f0f0f0fu;
    return static_cast<int>((v * 0x0101010101010101u) >> 56);
}

// Writes the positions base + i of the set bits i of `bits`, ascending, to
// out[count ...] and advances count. Up to 8 slots past the new count may be
// written (the caller leaves that room).
inline void append_positions(std::uint64_t bits, std::int64_t base, std::int32_t* out,
                             std::int64_t& count) {
    const int total = bit_count(bits);
    std::int32_t* slot = out + count;
    // OR-ing bit 63 keeps the lowest set bit and makes ctz defined on 0;
    // the slots past `total` it fills are scratch.
    for (int i = 0; i < 8; ++i) {
        slot[i] = static_cast<std::int32_t>(base + __builtin_ctzll(bits | (std::uint64_t{1} << 63)));
        bits &= bits - 1;
    }
    for (int i = 8; i < total; ++i) {
        slot[i] = static_cast<std::int32_t>(base + __builtin_ctzll(bits));
        bits &= bits - 1;
    }
    count += total;
}

// First far index >= from on a diagonal of `length` indices; `length` when
// there is none. The mask's padding bits are set (far).
std::int64_t next_far(const std::uint64_t* mask, std::int64_t length, std::int64_t from) {
    const std::int64_t words = (length + 63) / 64;
    std::int64_t word = from >> 6;
    if (word >= words) return length;
    std::uint64_t bits = mask[word] & (~std::uint64_t{0} << (from & 63));
    while (bits == 0) {
        if (++word >= words) return length;
        bits = mask[word];
    }
    const std::int64_t index = (word << 6) + __builtin_ctzll(bits);
    return index < length ? index : length;
}

// Units of pacing of the pass over the diagonals: the indices of every
// diagonal k = w ... n - 1 - bmax, n - k each, masked and then scanned.
double diagonal_units(std::int32_t n, std::int32_t bmax, std::int32_t w) {
    const double longest = static_cast<double>(n) - w;
    const double shortest = bmax + 1.0;
    if (longest < shortest) return 0.0;
    return 2.0 * (longest * (longest + 1.0) / 2.0 - bmax * shortest / 2.0);
}

// Indices of a diagonal masked, or words of its mask scanned, between polls.
constexpr std::int64_t kMaskPiece = std::int64_t{1} << 20;
constexpr std::int64_t kScanPiece = kMaskPiece / 64;

// The pass over the diagonals k = w ... n - 1 - bmax that lie in
// `diagonals`, adding to the zero-filled runs and advancing `pacer` by
// (at most) diagonal_units. Requires n >= 1, bmax >= 0, w >= 0 and r not
// NaN.
void collect_runs(const DivergenceRuns& runs, const double* y, std::int32_t n, double r,
                  std::int32_t bmax, std::int32_t w, LagRange diagonals, PollPacer& pacer) {
    const std::int64_t N = n;
    const std::int64_t first = diagonals.first > w ? diagonals.first : w;
    const std::int64_t end = diagonals.end < N - bmax ? diagonals.end : N - bmax;

    const std::int64_t mask_words = (N + 63) / 64;
    std::uint64_t* mask = static_cast<std::uint64_t*>(
        work_calloc(static_cast<std::size_t>(mask_words + 1), sizeof(std::uint64_t)));
    // Run starts and ends up to c: at most one per two indices, plus room
    // for append_positions.
    const std::size_t slots = static_cast<std::size_t>(N / 2 + 2 + 72);
    std::int32_t* starts = static_cast<std::int32_t*>(work_calloc(slots, sizeof(std::int32_t)));
    std::int32_t* ends = static_cast<std::int32_t*>(work_calloc(slots, sizeof(std::int32_t)));
    std::int64_t* length_count = runs.length_count;

    for (std::int64_t k = first; k < end; ++k) {
        const std::int64_t length = N - k;
        const std::int64_t c = length - 1 - bmax;
        // A long diagonal is masked in pieces of whole words, which give
        // the bits the whole would.
        for (std::int64_t from = 0; from < length; from += kMaskPiece) {
            const std::int64_t piece = length - from < kMaskPiece ? length - from : kMaskPiece;
            far_mask(mask + from / 64, y + from, y + k + from, piece, r);
            pacer.advance(static_cast<double>(piece));
        }
        const std::int64_t words = (length + 63) / 64;
        mask[words] = ~std::uint64_t{0};  // beyond the diagonal: far

        // Starts: not far, previous index far (or none). Ends: not far,
        // next index far (or beyond the diagonal). Only positions <= c.
        const std::int64_t last_word = c >> 6;
        std::int64_t n_starts = 0;
        std::int64_t n_ends = 0;
        std::uint64_t previous_close_top = 0;
        for (std::int64_t j = 0; j <= last_word; ++j) {
            if ((j + 1) % kScanPiece == 0) pacer.advance(64.0 * kScanPiece);
            const std::uint64_t close = ~mask[j];
            const std::uint64_t next_close = ~mask[j + 1];
            std::uint64_t start_bits = close & ~((close << 1) | previous_close_top);
            std::uint64_t end_bits = close & ~((close >> 1) | (next_close << 63));
            previous_close_top = close >> 63;
            if (j == last_word) {
                const int top = static_cast<int>(c & 63);
                const std::uint64_t keep =
                    top == 63 ? ~std::uint64_t{0} : (std::uint64_t{1} << (top + 1)) - 1;
                start_bits &= keep;
                end_bits &= keep;
            }
            const std::int64_t base = j << 6;
            append_positions(start_bits, base, starts, n_starts);
            append_positions(end_bits, base, ends, n_ends);
        }

        pacer.advance(64.0 * ((last_word + 1) % kScanPiece));
        // Every run but the last ends before the next start, so at or below
        // c and before the end of the diagonal.
        std::int64_t interior = n_ends;
        std::int64_t last_b = -1;
        if (n_starts > n_ends) {
            last_b = next_far(mask, length, c + 1) - 1;
        } else if (n_ends > 0 && ends[n_ends - 1] == length - 1) {
            last_b = length - 1;  // c = length - 1 when bmax = 0
            interior = n_ends - 1;
        }
        for (std::int64_t i = 0; i < interior; ++i) {
            ++length_count[ends[i] - starts[i] + 1];
        }
        if (last_b >= 0) {
            runs.lambda[k] = c - starts[n_starts - 1] + 1;
            runs.beta[k] = last_b == length - 1 ? -1 : last_b - c;
        }
    }
    work_free(ends);
    work_free(starts);
    work_free(mask);
}

// Counts of interior runs of length at least x, x = 0 ... n + 1 (a block of
// n + 2 the caller frees).
std::int64_t* runs_at_least(const DivergenceRuns& runs) {
    std::int64_t* at_least = static_cast<std::int64_t*>(
        work_calloc(static_cast<std::size_t>(runs.n + 2), sizeof(std::int64_t)));
    std::int64_t suffix = 0;
    for (std::int64_t x = runs.n + 1; x >= 0; --x) {
        suffix += runs.length_count[x];
        at_least[x] = suffix;
    }
    return at_least;
}

// K for dimension m (1 <= m, usable pairs present) from the collected runs.
double entropy_for_dimension(const DivergenceRuns& runs, const std::int64_t* at_least,
                             std::int32_t fs, std::int32_t tau, std::int32_t m) {
    // A last run of this dimension that reaches its diagonal's end: the
    // scan meets that pair's walk, which runs out of data.
    for (std::int64_t k = 0; k < runs.n; ++k) {
        if (runs.beta[k] < 0 && runs.lambda[k] >= m) {
            work_fail(ml_entropy_reserve_message, Failure::kReserveTooSmall);
        }
    }
    const std::int64_t M = runs.n - m + 1;
    std::int64_t* h = static_cast<std::int64_t*>(
        work_calloc(static_cast<std::size_t>(M + 1), sizeof(std::int64_t)));
    // The last runs' ranges as differences: +1 at the first cell, -1 past
    // the last (the last cell lies below M - 1 + 1).
    for (std::int64_t k = 0; k < runs.n; ++k) {
        const std::int64_t lambda = runs.lambda[k];
        const std::int64_t beta = runs.beta[k];
        if (lambda < m || beta < 0) continue;
        h[beta] += 1;
        h[lambda + beta - m + 1] -= 1;
    }
    std::int64_t running = 0;
    for (std::int64_t j = 0; j < M; ++j) {
        running += h[j];
        h[j] = running + at_least[m + j];
    }
    const double K = entropy_from_histogram(h, M, fs, tau);
    work_free(h);
    return K;
}

// Whether dimension m examines any pair: inside the domain and L > w.
// Requires bmax >= 0 and w >= 0.
bool has_pairs(std::int32_t n, std::int32_t m, std::int32_t bmax, std::int32_t w) {
    if (m < 1) return false;
    const std::int64_t L = static_cast<std::int64_t>(n) - m + 1 - bmax;
    return L > w;
}


// The run counts of a series of n values: 3n + 2 of them.
std::int64_t run_count_length(std::int32_t n) {
    return 3 * static_cast<std::int64_t>(n < 0 ? 0 : n) + 2;
}

std::int64_t* obtain_run_counts(std::int32_t n) {
    return static_cast<std::int64_t*>(
        work_calloc(static_cast<std::size_t>(run_count_length(n)), sizeof(std::int64_t)));
}

// The entries of the list in order from the counts of every diagonal, as
// one evaluation per entry would go: a failure leaves the entries before it
// written. `walks`: inside the domain with r a number.
void entropy_over_dimensions(double* out, const DivergenceRuns& runs, bool walks,
                             std::int32_t fs, std::int32_t tau, const std::int32_t* dims,
                             std::int32_t n_m, std::int32_t bmax, std::int32_t w,
                             PollPacer& pacer) {
    const std::int32_t n = static_cast<std::int32_t>(runs.n);
    std::int64_t* at_least = nullptr;
    for (std::int32_t j = 0; j < n_m; ++j) {
        pacer.advance(n + 1.0);
        const std::int32_t m = dims[j];
        if (!walks || !has_pairs(n, m, bmax, w)) {
            out[j] = entropy_from_histogram(nullptr, 0, fs, tau);
            continue;
        }
        if (at_least == nullptr) at_least = runs_at_least(runs);
        out[j] = entropy_for_dimension(runs, at_least, fs, tau, m);
    }
    work_free(at_least);
}

// The thinned copy of s (work_calloc; the caller frees it) and its radius.
double* thinned_copy(const double* s, std::int32_t n_s, std::int32_t tau, std::int32_t* n,
                     double* r) {
    *n = thinned_length(n_s, tau);
    double* y = static_cast<double*>(work_calloc(static_cast<std::size_t>(*n), sizeof(double)));
    thin_series(y, s, n_s, tau);
    *r = mean_absolute_deviation(y, *n);
    return y;
}

}  // namespace

double ml_entropy(const double* y, std::int32_t n, std::int32_t fs, std::int32_t tau,
                  std::int32_t m, std::int32_t bmax, std::int32_t w) {
    const double r = mean_absolute_deviation(y, n);
    // Outside the domain, no usable pair, or r NaN (no walk takes a step):
    // the histogram stays empty.
    if (bmax < 0 || w < 0 || !has_pairs(n, m, bmax, w) || !(r >= 0.0)) {
        return entropy_from_histogram(nullptr, 0, fs, tau);
    }
    std::int64_t* counts = obtain_run_counts(n);
    const DivergenceRuns runs = runs_over(counts, n);
    PollPacer pacer(diagonal_units(n, bmax, w));
    collect_runs(runs, y, n, r, bmax, w, LagRange{0, kEveryLag}, pacer);
    std::int64_t* at_least = runs_at_least(runs);
    const double K = entropy_for_dimension(runs, at_least, fs, tau, m);
    work_free(at_least);
    work_free(counts);
    return K;
}

void ml_entropy_over_dimensions(double* out, const double* s, std::int32_t n_s,
                                std::int32_t fs, std::int32_t tau, const std::int32_t* dims,
                                std::int32_t n_m, std::int32_t bmax, std::int32_t w) {
    std::int32_t n = 0;
    double r = 0.0;
    double* y = thinned_copy(s, n_s, tau, &n, &r);
    const bool walks = bmax >= 0 && w >= 0 && r >= 0.0;
    // The pass over the diagonals is made only when some entry has pairs.
    bool any = false;
    for (std::int32_t j = 0; j < n_m; ++j) any = any || has_pairs(n, dims[j], bmax, w);
    // Units: the pass over the diagonals, and up to n + 1 per entry.
    PollPacer pacer(diagonal_units(n, bmax, w) + (n + 1.0) * (n_m < 0 ? 0 : n_m));
    std::int64_t* counts = nullptr;
    if (walks && any) {
        counts = obtain_run_counts(n);
        collect_runs(runs_over(counts, n), y, n, r, bmax, w, LagRange{0, kEveryLag}, pacer);
    }
    work_free(y);
    entropy_over_dimensions(out, runs_over(counts, n), walks && any, fs, tau, dims, n_m, bmax,
                            w, pacer);
    work_free(counts);
}

namespace {

// ml_entropy_per_step's result from the counts of every diagonal: false
// where some walk would run out of data, every dimension checked first.
bool per_step_from_runs(double* out, const DivergenceRuns& runs, const std::int32_t* dims,
                        std::int32_t n_m, std::int32_t bmax, std::int32_t w, PollPacer& pacer) {
    const std::int32_t n = static_cast<std::int32_t>(runs.n);
    bool complete = true;
    for (std::int32_t j = 0; j < n_m && complete; ++j) {
        if (!has_pairs(n, dims[j], bmax, w)) continue;
        for (std::int64_t k = 0; k < runs.n; ++k) {
            if (runs.beta[k] < 0 && runs.lambda[k] >= dims[j]) complete = false;
        }
    }
    if (complete) entropy_over_dimensions(out, runs, true, 1, 1, dims, n_m, bmax, w, pacer);
    return complete;
}

bool per_step_walks(std::int32_t n, double r, const std::int32_t* dims, std::int32_t n_m,
                    std::int32_t bmax, std::int32_t w) {
    bool any = false;
    for (std::int32_t j = 0; j < n_m; ++j) any = any || has_pairs(n, dims[j], bmax, w);
    return bmax >= 0 && w >= 0 && r >= 0.0 && n >= 1 && any;
}

}  // namespace

bool ml_entropy_per_step(double* out, const double* y, std::int32_t n, double r,
                         const std::int32_t* dims, std::int32_t n_m, std::int32_t bmax,
                         std::int32_t w, ProgressSpan span) {
    PollPacer pacer(diagonal_units(n, bmax, w) + (n + 1.0) * (n_m < 0 ? 0 : n_m), span);
    if (!per_step_walks(n, r, dims, n_m, bmax, w)) {
        for (std::int32_t j = 0; j < n_m; ++j) out[j] = entropy_from_histogram(nullptr, 0, 1, 1);
        return true;
    }
    std::int64_t* counts = obtain_run_counts(n);
    const DivergenceRuns runs = runs_over(counts, n);
    collect_runs(runs, y, n, r, bmax, w, LagRange{0, kEveryLag}, pacer);
    const bool complete = per_step_from_runs(out, runs, dims, n_m, bmax, w, pacer);
    work_free(counts);
    return complete;
}

std::int64_t ml_entropy_per_step_count_length(std::int32_t n) { return run_count_length(n); }

void ml_entropy_per_step_run_counts(std::int64_t* counts, const double* y, std::int32_t n,
                                    double r, std::int32_t bmax, std::int32_t w,
                                    LagRange diagonals, ProgressSpan span) {
    const std::int64_t length = run_count_length(n);
    for (std::int64_t i = 0; i < length; ++i) counts[i] = 0;
    if (bmax >= 0 && w >= 0 && r >= 0.0 && n >= 1) {
        PollPacer pacer(diagonal_units(n, bmax, w), span);
        collect_runs(runs_over(counts, n), y, n, r, bmax, w, diagonals, pacer);
    }
}

bool ml_entropy_per_step_from_run_counts(double* out, const std::int64_t* counts,
                                         std::int32_t n, double r, const std::int32_t* dims,
                                         std::int32_t n_m, std::int32_t bmax, std::int32_t w) {
    PollPacer pacer((n + 1.0) * (n_m < 0 ? 0 : n_m));
    if (!per_step_walks(n, r, dims, n_m, bmax, w)) {
        for (std::int32_t j = 0; j < n_m; ++j) out[j] = entropy_from_histogram(nullptr, 0, 1, 1);
        return true;
    }
    // Only read: the runs of the counts are never written here.
    const DivergenceRuns runs = runs_over(const_cast<std::int64_t*>(counts), n);
    return per_step_from_runs(out, runs, dims, n_m, bmax, w, pacer);
}

std::int64_t ml_entropy_count_length(std::int32_t n_s, std::int32_t tau) {
    return run_count_length(thinned_length(n_s, tau));
}

void ml_entropy_run_counts(std::int64_t* counts, const double* s, std::int32_t n_s,
                           std::int32_t tau, std::int32_t bmax, std::int32_t w,
                           LagRange diagonals) {
    std::int32_t n = 0;
    double r = 0.0;
    double* y = thinned_copy(s, n_s, tau, &n, &r);
    const std::int64_t length = run_count_length(n);
    for (std::int64_t i = 0; i < length; ++i) counts[i] = 0;
    if (bmax >= 0 && w >= 0 && r >= 0.0 && n >= 1) {
        // The units of every diagonal: a part's progress ends below 1.
        PollPacer pacer(diagonal_units(n, bmax, w));
        collect_runs(runs_over(counts, n), y, n, r, bmax, w, diagonals, pacer);
    }
    work_free(y);
}

bool ml_entropy_run_counts_readable(const std::int64_t* counts, std::int32_t n_s,
                                    std::int32_t tau) {
    const std::int64_t n = thinned_length(n_s, tau);
    const DivergenceRuns runs = runs_over(const_cast<std::int64_t*>(counts), n);
    for (std::int64_t k = 0; k < n; ++k) {
        const std::int64_t lambda = runs.lambda[k];
        const std::int64_t beta = runs.beta[k];
        if (lambda >= 1 && beta >= 0 && (lambda > n || beta > n - lambda)) return false;
    }
    return true;
}

void ml_entropy_from_run_counts(double* out, const std::int64_t* counts, const double* s,
                                std::int32_t n_s, std::int32_t fs, std::int32_t tau,
                                const std::int32_t* dims, std::int32_t n_m, std::int32_t bmax,
                                std::int32_t w) {
    std::int32_t n = 0;
    double r = 0.0;
    double* y = thinned_copy(s, n_s, tau, &n, &r);
    work_free(y);
    const bool walks = bmax >= 0 && w >= 0 && r >= 0.0;
    // Only read: the runs of the counts are never written here.
    const DivergenceRuns runs = runs_over(const_cast<std::int64_t*>(counts), n);
    PollPacer pacer((n + 1.0) * (n_m < 0 ? 0 : n_m));
    entropy_over_dimensions(out, runs, walks, fs, tau, dims, n_m, bmax, w, pacer);
}

}  // namespace phasekit
