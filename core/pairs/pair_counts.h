// Bulk counting of far pairs of vectors under the max norm, for many
// dimensions and radii in one pass.
//
// Pairs are visited by lag: pair (a, a + k). For each lag the distances of a
// block of consecutive a are built one coordinate at a time as a running
// maximum, D_m(a) = max(D_{m-1}(a), |c_{m-1}[a] - c_{m-1}[a+k]|), where a NaN
// difference leaves the maximum unchanged (it never makes a pair far) and the
// maximum starts at -inf (a pair whose differences are all NaN is near under
// every radius). A pair of dimension m is far for radius r exactly when some
// coordinate difference exceeds r, that is when D_m > r, so counting
// D_m > r over the pairs gives the far count F that the pair-by-pair
// definition accumulates, as an integer. Only comparisons and absolute
// differences are evaluated, so the counts do not depend on the order of
// visiting or on the instruction set.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/poll_pacer.h"

namespace phasekit {

// The coordinate columns of a set of vectors: coordinate j of vector a lies
// at base[j * col_step + a * row_step]. `count` vectors have a first
// coordinate; each further coordinate leaves `shrink` fewer vectors, so
// dimension m has count - (m - 1) * shrink vectors (shrink >= 0, col_step >= 0). A series read as delay
// vectors with delay tau is {x, tau, 1, N, tau}; M vectors of fixed dimension
// laid out row-major are {v, 1, m, M, 0}.
struct VectorColumns {
    const double* base;
    std::int64_t col_step;
    std::int64_t row_step;
    std::int32_t count;
    std::int32_t shrink;
};

// Working memory of far_pair_counts, held by the caller across calls: a
// sequence of counts (every subseries of a sweep) obtains its blocks from
// the workspace once and grows them only when a call needs more. Start
// from PairCountScratch{} and hand it back with release_pair_count_scratch.
struct PairCountScratch {
    struct Block {
        void* data = nullptr;
        std::size_t bytes = 0;
    };
    Block blocks[6];
};
void release_pair_count_scratch(PairCountScratch& scratch);

// A range of lags b - a of the pairs (a, b): first <= b - a < end.
struct LagRange {
    std::int64_t first;
    std::int64_t end;
};
inline constexpr std::int64_t kEveryLag = INT64_MAX;

// For each listed dimension dims[i] (ascending, distinct, >= 1) and radius
// radii[q], adds to far[i * nr + q] the number of pairs (a, b) of vectors of
// that dimension with b - a >= w (w >= 0) and some coordinate difference
// greater than the radius. The radii must be in ascending order, any NaN
// radii last (a NaN radius is exceeded by no difference). Every element a
// vector of a listed dimension reaches must be readable. Working memory,
// linear in the extent of the columns, is taken from `scratch`. The host is
// polled between blocks of the work, which covers `progress` of the call.
void far_pair_counts(const VectorColumns& columns, const std::int32_t* dims,
                     std::int32_t nd, const double* radii, std::int32_t nr,
                     std::int32_t w, std::int64_t* far, PairCountScratch& scratch,
                     ProgressSpan progress = {});

// far_pair_counts over the pairs whose lag lies in `range` (a negative
// first counts from 0). The pairs of any split of the lags into ranges are
// those of the whole, so the counts of the parts add up to the whole
// count: far_pair_counts(..., w, ...) is the sum over a split of
// [w, kEveryLag).
void far_pair_counts_in_lags(const VectorColumns& columns, const std::int32_t* dims,
                             std::int32_t nd, const double* radii, std::int32_t nr,
                             LagRange range, std::int64_t* far, PairCountScratch& scratch,
                             ProgressSpan progress = {});

// The counts of one series' delay vectors, y read as VectorColumns{y, tau,
// 1, N, tau}: adds to far[i * nr + q] what far_pair_counts_in_lags adds
// over the lags of `lags` from w on (w >= 0; tau >= 0), by boxes
// (box_counts.h) where their cost, estimated on a few hundred points, is
// below that of the lag scan, else by the lag scan. Every count of a series
// chooses its path here; both give the same counts. Returns the path taken.
enum class SeriesCounting { boxes, lags };
SeriesCounting far_pair_counts_of_series(const double* y, std::int32_t N, std::int32_t tau,
                                         const std::int32_t* dims, std::int32_t nd,
                                         const double* radii, std::int32_t nr, std::int32_t w,
                                         LagRange lags, std::int64_t* far);

// The ways far_pair_counts can count, from the plainest to the widest:
// portable element-by-element loops (any processor, any columns); 256-bit
// vectors over lags (x86-64 with AVX2, contiguous columns, row_step 1); and
// 512-bit vectors over a stream of lags (x86-64 with AVX-512BW, row_step 1
// and col_step == shrink, the layout of delay vectors read from a series).
// far_pair_counts takes the widest one the processor and the columns allow.
enum class CountingPath { portable, avx2, avx512 };

// True when this processor (and build) can run `path`.
bool counting_path_available(CountingPath path);

// far_pair_counts by `path`, or by the widest narrower path when `path` is
// not available here or does not apply to these columns. All paths give
// the same counts; this entry exists so that each can be checked against
// the others.
void far_pair_counts_using(CountingPath path, const VectorColumns& columns,
                           const std::int32_t* dims, std::int32_t nd,
                           const double* radii, std::int32_t nr,
                           std::int32_t w, std::int64_t* far, PairCountScratch& scratch,
                           ProgressSpan progress = {});
void far_pair_counts_using(CountingPath path, const VectorColumns& columns,
                           const std::int32_t* dims, std::int32_t nd,
                           const double* radii, std::int32_t nr,
                           LagRange range, std::int64_t* far, PairCountScratch& scratch,
                           ProgressSpan progress = {});

// Sorts the indices 0..k-1 of radii into `order` so that
// radii[order[0]], radii[order[1]], ... ascend, NaN radii last.
void order_radii(const double* radii, std::int32_t k, std::int32_t* order);

}  // namespace phasekit
