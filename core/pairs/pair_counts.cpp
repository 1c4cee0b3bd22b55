// far_pair_counts: the choice of a counting path, the caller's scratch, and
// the portable path, which runs on any processor and any columns.
#include "pairs/pair_counts.h"

#include "pairs/box_counts.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "common/workspace.h"
#include "pairs/counting_paths.h"

namespace phasekit {

namespace pairs {

// Hands out slot `which` of the scratch. A block that is large enough comes back as it is, with
// whatever its last user left in it, so callers must fill it before reading. Growing does not
// copy: the old contents are lost, and pointers handed out earlier for the same slot become
// invalid.
void* scratch_block(PairCountScratch& scratch, int which, std::size_t bytes) {
    PairCountScratch::Block& block = scratch.blocks[which];
    if (block.data == nullptr || block.bytes < bytes) {
        work_free(block.data);
        // The block is emptied before the new allocation, so that if that call does not return,
        // the scratch holds no pointer to freed memory that a later release would free again.
        block.data = nullptr;
        block.bytes = 0;
        block.data = work_calloc(bytes == 0 ? 1 : bytes, 1);
        block.bytes = bytes;
    }
    return block.data;
}

// Lag k has count - k - (d - 1) * shrink pairs of dimension d, so the sum
// over k >= w is A (A + 1) / 2.
double lag_pair_units(const VectorColumns& c, const std::int32_t* dims, std::int32_t nd,
                      std::int32_t w, double listed) {
    // For example, count 10, w 1, shrink 2, dims {1, 3} and listed 5: m = 1 has A = 9 and gives 5
    // * 45 = 225; m = 2 is unlisted and runs over the pairs of dimension 3, A = 5, giving 15; m =
    // 3 gives 5 * 15 = 75. The total is 315.
    double total = 0.0;
    std::int32_t next = 0;
    for (std::int32_t m = 1; m <= dims[nd - 1]; ++m) {
        while (dims[next] < m) ++next;
        const double A = static_cast<double>(c.count) - w -
                         static_cast<double>(dims[next] - 1) * static_cast<double>(c.shrink);
        // A cannot grow with m, since the dims ascend and shrink >= 0, so every later dimension is
        // empty too.
        if (A <= 0.0) break;
        total += (dims[next] == m ? listed : 1.0) * (A * (A + 1.0) / 2.0);
    }
    return total;
}

}  // namespace pairs

// Each block is reset after it is freed, so the scratch can be used again as a fresh one. The
// struct has no destructor, so its holder must make this call.
void release_pair_count_scratch(PairCountScratch& scratch) {
    for (PairCountScratch::Block& block : scratch.blocks) {
        work_free(block.data);
        block = PairCountScratch::Block{};
    }
}

namespace {

// Pairs of one lag are handled in blocks of this many consecutive a.
constexpr std::int64_t kBlock = 512;

// One coordinate of a block of pairs: D[i] = max(D[i], |a[i*step] -
// b[i*step]|), where a NaN difference leaves D[i] as it is and, for the
// first coordinate, D[i] starts at -inf; then, when nr > 0,
// far[q] += #{i : D[i] > radii[q]} for q < nr.
void portable_step(double* D, const double* a, const double* b, std::int64_t step,
                   std::int64_t len, bool first, const double* radii, std::int32_t nr,
                   std::int64_t* far) {
    if (first)
        for (std::int64_t i = 0; i < len; ++i) D[i] = -std::numeric_limits<double>::infinity();
    for (std::int64_t i = 0; i < len; ++i) {
        const double d = std::fabs(a[i * step] - b[i * step]);
        // The comparison is false for a NaN d, which keeps D[i]; std::max(d, D[i]) would return
        // the NaN. The difference of two equal infinities is NaN as well and is passed over in the
        // same way.
        D[i] = d > D[i] ? d : D[i];
    }
    for (std::int32_t q = 0; q < nr; ++q) {
        const double r = radii[q];
        std::int64_t n = 0;
        // A NaN radius adds nothing, because no comparison with it is true.
        for (std::int64_t i = 0; i < len; ++i) n += D[i] > r ? 1 : 0;
        far[q] += n;
    }
}

void far_pair_counts_portable(const VectorColumns& c, const std::int32_t* dims,
                              std::int32_t nd, const double* radii, std::int32_t nr,
                              LagRange range, std::int64_t* far, ProgressSpan progress) {
    const std::int32_t mmax = dims[nd - 1];
    const std::int64_t M1 = c.count;
    // The cast loses nothing: the caller has already returned for a first lag below 0 or at or
    // past the count.
    const std::int32_t w = static_cast<std::int32_t>(range.first);
    const std::int64_t lag_end = range.end < M1 ? range.end : M1;
    // Running maxima of one block, shared by all its dimensions: each m builds on what m - 1 left,
    // so the dimensions must be taken in ascending order, and m == 1 starts them afresh.
    double D[kBlock];
    // The units count from the range's first lag (a range ends below them).
    PollPacer pacer(pairs::lag_pair_units(c, dims, nd, w, 1.0 + nr), progress);
    for (std::int64_t k = w; k < lag_end; ++k) {
        const std::int64_t n1 = M1 - k;  // pairs (a, a + k) of first coordinates
        const std::int64_t lag = k * c.row_step;
        for (std::int64_t a0 = 0; a0 < n1; a0 += kBlock) {
            const std::int64_t block = n1 - a0 < kBlock ? n1 - a0 : kBlock;
            std::int32_t next = 0;  // first listed dimension >= m
            for (std::int32_t m = 1; m <= mmax; ++m) {
                while (dims[next] < m) ++next;
                // D_m is needed for the pairs of the smallest listed
                // dimension >= m, the one with the most pairs.
                const std::int64_t pairs =
                    n1 - static_cast<std::int64_t>(dims[next] - 1) * c.shrink - a0;
                if (pairs <= 0) break;
                // The length never grows with m, so D is read only where the previous coordinate
                // updated it. With n1 = 1000, a0 = 512, shrink 100 and dims {1, 3}, m = 1 covers
                // 488 pairs, and m = 2 and m = 3 cover 1000 - 200 - 512 = 288.
                const std::int64_t len = pairs < block ? pairs : block;
                const double* column =
                    c.base + static_cast<std::int64_t>(m - 1) * c.col_step + a0 * c.row_step;
                const bool counted = dims[next] == m;
                // An unlisted dimension passes 0 radii: its coordinate still enters the maximum,
                // but nothing is counted.
                portable_step(D, column, column + lag, c.row_step, len, m == 1, radii,
                              counted ? nr : 0, far + next * nr);
                // These are the same weights as in lag_pair_units, so the advances add up to the
                // pacer's total when the range reaches the last lag.
                pacer.advance(static_cast<double>(len) * (counted ? 1.0 + nr : 1.0));
            }
        }
    }
}

}  // namespace

void order_radii(const double* radii, std::int32_t k, std::int32_t* order) {
    for (std::int32_t q = 0; q < k; ++q) order[q] = q;
    // NaN needs its own rule, since a plain ra < rb would make it equivalent to every number and
    // break the strict weak ordering std::sort requires. Here every number precedes NaN, and NaNs
    // are equivalent to each other. Radii {3, NaN, 1} give the order {2, 0, 1}.
    std::sort(order, order + k, [radii](std::int32_t a, std::int32_t b) {
        const double ra = radii[a];
        const double rb = radii[b];
        return ra == ra && (rb != rb || ra < rb);
    });
}

bool counting_path_available(CountingPath path) {
    switch (path) {
        case CountingPath::portable: return true;
        case CountingPath::avx2:
#ifdef PHASEKIT_X86_DISPATCH
            return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt");
#else
            return false;
#endif
        case CountingPath::avx512:
#ifdef PHASEKIT_AVX512_DISPATCH
            return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
#else
            return false;
#endif
    }
    return false;
}

namespace pairs {

// An empty StreamPieces is the answer for the portable path and for a path this processor or build
// cannot run.
StreamPieces stream_pieces(CountingPath path) {
    if (!counting_path_available(path)) return StreamPieces{};
#ifdef PHASEKIT_X86_DISPATCH
    if (path == CountingPath::avx2) return stream_pieces_avx2();
#endif
#ifdef PHASEKIT_AVX512_DISPATCH
    if (path == CountingPath::avx512) return stream_pieces_avx512();
#endif
    return StreamPieces{};
}

}  // namespace pairs

void far_pair_counts_using(CountingPath path, const VectorColumns& columns,
                           const std::int32_t* dims, std::int32_t nd, const double* radii,
                           std::int32_t nr, LagRange range, std::int64_t* far,
                           PairCountScratch& scratch, ProgressSpan progress) {
    // This must come before any path runs, as they read dims[nd - 1] without a check.
    if (nd <= 0 || nr <= 0 || columns.count <= 0) return;
    if (range.first < 0) range.first = 0;
    // No lag at or past the count holds a pair; below it, lags fit 32 bits.
    if (range.end <= range.first || range.first >= columns.count) return;
#ifdef PHASEKIT_X86_DISPATCH
    const bool contiguous = columns.row_step == 1;
    const bool delay_layout = contiguous && columns.col_step == columns.shrink;
#ifdef PHASEKIT_AVX512_DISPATCH
    if (path == CountingPath::avx512 && delay_layout &&
        counting_path_available(CountingPath::avx512)) {
        pairs::far_pair_counts_stream_avx512(columns, dims, nd, radii, nr, range, far, scratch,
                                             progress);
        return;
    }
#endif
    // A request for avx512 also arrives here when the processor or the column layout rules that
    // path out. Columns with a row step other than 1 go on to the portable loops.
    if (path != CountingPath::portable && contiguous &&
        counting_path_available(CountingPath::avx2)) {
        if (delay_layout)
            pairs::far_pair_counts_stream_avx2(columns, dims, nd, radii, nr, range, far, scratch,
                                               progress);
        else
            pairs::far_pair_counts_bucketed_avx2(columns, dims, nd, radii, nr, range, far,
                                                 scratch, progress);
        return;
    }
#else
    static_cast<void>(path);  // only the portable loops where nothing is dispatched
    static_cast<void>(scratch);
#endif
    far_pair_counts_portable(columns, dims, nd, radii, nr, range, far, progress);
}

void far_pair_counts_using(CountingPath path, const VectorColumns& columns,
                           const std::int32_t* dims, std::int32_t nd, const double* radii,
                           std::int32_t nr, std::int32_t w, std::int64_t* far,
                           PairCountScratch& scratch, ProgressSpan progress) {
    far_pair_counts_using(path, columns, dims, nd, radii, nr, LagRange{w, kEveryLag}, far,
                          scratch, progress);
}

void far_pair_counts(const VectorColumns& columns, const std::int32_t* dims,
                     std::int32_t nd, const double* radii, std::int32_t nr,
                     std::int32_t w, std::int64_t* far, PairCountScratch& scratch,
                     ProgressSpan progress) {
    // Asking for the widest path is enough, because far_pair_counts_using steps down to one that
    // applies.
    far_pair_counts_using(CountingPath::avx512, columns, dims, nd, radii, nr, w, far, scratch,
                          progress);
}

void far_pair_counts_in_lags(const VectorColumns& columns, const std::int32_t* dims,
                             std::int32_t nd, const double* radii, std::int32_t nr,
                             LagRange range, std::int64_t* far, PairCountScratch& scratch,
                             ProgressSpan progress) {
    far_pair_counts_using(CountingPath::avx512, columns, dims, nd, radii, nr, range, far,
                          scratch, progress);
}

SeriesCounting far_pair_counts_of_series(const double* y, std::int32_t N, std::int32_t tau,
                                         const std::int32_t* dims, std::int32_t nd,
                                         const double* radii, std::int32_t nr, std::int32_t w,
                                         LagRange lags, std::int64_t* far) {
    // Raising the first lag must come before the test for `whole` and the calls below: the
    // counting calls restricted to lags are not given w and rely on the range alone to leave out
    // the lags below it.
    if (lags.first < w) lags.first = w;
    const bool whole = lags.first == w && lags.end == kEveryLag;
    if (whole ? boxes_pay_for(y, N, tau, dims, nd, radii, nr, w)
              : boxes_pay_for_lags(y, N, tau, dims, nd, radii, nr, w, lags)) {
        if (whole)
            far_pair_counts_by_boxes(y, N, tau, dims, nd, radii, nr, w, far);
        else
            far_pair_counts_by_boxes_in_lags(y, N, tau, dims, nd, radii, nr, lags, far);
        return SeriesCounting::boxes;
    }
    PairCountScratch scratch;
    // The column step equals the shrink and the row step is 1, so the stream paths apply to a
    // series.
    far_pair_counts_in_lags(VectorColumns{y, tau, 1, N, tau}, dims, nd, radii, nr, lags, far,
                            scratch);
    release_pair_count_scratch(scratch);
    return SeriesCounting::lags;
}

}  // namespace phasekit
