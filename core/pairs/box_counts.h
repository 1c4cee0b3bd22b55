// Far-pair counts of the delay vectors of one series for radius lists whose
// largest radius is small against the spread of the series.
//
// A pair whose difference in some coordinate exceeds the largest finite
// radius r_max is far under every finite radius and in every dimension that
// contains that coordinate. So the far count of dimension m and radius r is
// the number of pairs P_m less the pairs that are near, and only pairs near
// in the leading coordinates need to be visited:
//   - dimension 1: the near pairs of each radius are counted on the sorted
//     values (the differences of a sorted list grow away from each element,
//     so the near partners of an element form one run), less the near pairs
//     inside the window (lag below w), plus the self-pairs when w = 0;
//   - dimensions >= 2: the points (y_a, y_{a+tau}) are put in boxes whose
//     sides exceed r_max / 2, and only pairs in boxes at most two apart on
//     each axis are visited, coordinate by coordinate, until the pair is far
//     under the largest radius (box_follow.h).
// A NaN difference never makes a pair far, and an infinite sample differs
// by NaN from an equal one, so points with a non-finite leading coordinate
// are paired with every point. The counts are integers: they equal those of
// far_pair_counts for the same vectors whatever path counts them.
#pragma once

#include <cstdint>

#include "pairs/pair_counts.h"

namespace phasekit {

// Adds to far[i * nr + q] the far count of dimension dims[i] and radius
// radii[q] of the delay vectors of y (length N, delay tau >= 1) with window
// w >= 0, exactly as far_pair_counts does for VectorColumns{y, tau, 1, N,
// tau}, by boxes whatever they cost (the largest finite radius must not be
// +inf; far_pair_counts_of_series chooses between the boxes and the lag
// scan). dims ascending and distinct, each >= 1; radii ascending with any
// NaN last. A listed dimension whose pair set is empty or defined as empty
// (M_m <= 1 or M_m <= w) gets nothing added. The candidates are followed by
// `path` or the widest narrower path this processor has (portable, or
// 256-bit vectors); every path gives the same counts.
void far_pair_counts_by_boxes(const double* y, std::int32_t N, std::int32_t tau,
                              const std::int32_t* dims, std::int32_t nd, const double* radii,
                              std::int32_t nr, std::int32_t w, std::int64_t* far,
                              CountingPath path = CountingPath::avx512);

// far_pair_counts_by_boxes in shares of about equal work, for workers that
// share one count: the boxes, the sorted samples of dimension one and the
// pairs tested from each box are built once into a block the caller holds
// (box_block_bytes long, 8-byte aligned, for the same arguments and
// series), which every share only reads, so that any number of shares can
// count at once. Share s of S (0 <= s < S) counts the candidates of the
// boxed points holding its part of the pairs tested (a crowded box may be
// shared), its part of the sorted samples and of the window's pairs; the counts of shares 0 ... S - 1 add
// up, as integers, to those of far_pair_counts_by_boxes. One share alone
// may hold negative counts: share 0 adds every pair, each share takes away
// the near pairs it finds. box_block_matches tells whether a block is one
// that the shares of these arguments can read without reading outside it
// or the series (a block from elsewhere must be checked before a share
// reads it). The largest finite radius must not be +inf.
std::int64_t box_block_bytes(const double* y, std::int32_t N, std::int32_t tau,
                             const std::int32_t* dims, std::int32_t nd, const double* radii,
                             std::int32_t nr, std::int32_t w);
void build_box_block(void* block, const double* y, std::int32_t N, std::int32_t tau,
                     const std::int32_t* dims, std::int32_t nd, const double* radii,
                     std::int32_t nr, std::int32_t w);
bool box_block_matches(const void* block, std::int64_t bytes, const double* y, std::int32_t N,
                       std::int32_t tau, const std::int32_t* dims, std::int32_t nd,
                       const double* radii, std::int32_t nr, std::int32_t w);
void far_pair_counts_of_box_share(const void* block, const double* y, std::int32_t N,
                                  std::int32_t tau, const std::int32_t* dims, std::int32_t nd,
                                  const double* radii, std::int32_t nr, std::int32_t w,
                                  std::int32_t share, std::int32_t shares, std::int64_t* far,
                                  ProgressSpan progress = {},
                                  CountingPath path = CountingPath::avx512);
// Shares first ... end - 1 of `shares` (0 <= first < end <= shares) in one
// count, as their far_pair_counts_of_box_share counts add up: workers can
// take pieces of any sizes, large ones first and small ones last.
void far_pair_counts_of_box_shares(const void* block, const double* y, std::int32_t N,
                                   std::int32_t tau, const std::int32_t* dims, std::int32_t nd,
                                   const double* radii, std::int32_t nr, std::int32_t w,
                                   std::int32_t first, std::int32_t end, std::int32_t shares,
                                   std::int64_t* far, ProgressSpan progress = {},
                                   CountingPath path = CountingPath::avx512);

// Whether counting the whole call by boxes costs less than the bulk lag
// scan (false for a largest finite radius of +inf).
bool boxes_pay_for(const double* y, std::int32_t N, std::int32_t tau, const std::int32_t* dims,
                   std::int32_t nd, const double* radii, std::int32_t nr, std::int32_t w);

// The far counts of the pairs whose lag b - a lies in `lags` (a negative
// first counts from 0), as far_pair_counts_in_lags gives them for the same
// vectors, by boxes whatever they cost: counts over any split of the lags
// add up to the whole. Dimension one is counted by boxes over the values
// alone (its sorted values know no lags).
void far_pair_counts_by_boxes_in_lags(const double* y, std::int32_t N, std::int32_t tau,
                                      const std::int32_t* dims, std::int32_t nd,
                                      const double* radii, std::int32_t nr, LagRange lags,
                                      std::int64_t* far, CountingPath path = CountingPath::avx512);

// Whether counting the pairs whose lag lies in `lags` (from w on) by boxes
// costs less than the lag scan over them (false for a largest finite
// radius of +inf).
bool boxes_pay_for_lags(const double* y, std::int32_t N, std::int32_t tau,
                        const std::int32_t* dims, std::int32_t nd, const double* radii,
                        std::int32_t nr, std::int32_t w, LagRange lags);

}  // namespace phasekit
