// Correlation integrals C(m, r) over a grid of embedding dimensions and
// radii (Grassberger & Procaccia 1983), on the series normalised by its
// mean and its range.
#pragma once

#include <cstdint>

#include "common/poll_pacer.h"
#include "common/series.h"
#include "pairs/pair_counts.h"

namespace phasekit {

// Normalises x into a working copy, y_i = (x_i - mean) / range, where mean
// is mean_in_order(x, N) (common/moments.h: the sum from 0.0 in index order
// over N) and hi and lo start at 0.0 (so the range hi - lo is that of the
// series together with 0).
// Then out[j + q*n] = correlation_sum(y, N, tau, dims[j], radii[q], w). The
// caller's series is only read.
void correlation_grid(double* out, Series x, std::int32_t tau,
                      const std::int32_t* dims, std::int32_t n, const double* radii,
                      std::int32_t k, std::int32_t w);

// The grid in parts. A part counts, for every cell (j, q), the far pairs
// (some coordinate difference above radii[q]) of dimension dims[j] whose
// lag b - a lies in `lags` (and is at least w), into far[j + q*n]; a cell
// whose value the sizes fix alone gets 0. The counts of parts over any
// split of the lags add up, as integers, to those of the whole range
// [0, kEveryLag), and correlation_grid_from_far_counts turns those into the
// grid: out[j + q*n] = 1 - (2.0 / P) * F in the order correlation_grid
// uses, so that the parts give its bits. N is the series' length.
void correlation_grid_far_counts(std::int64_t* far, Series x, std::int32_t tau,
                                 const std::int32_t* dims, std::int32_t n,
                                 const double* radii, std::int32_t k, std::int32_t w,
                                 LagRange lags);
void correlation_grid_from_far_counts(double* out, const std::int64_t* far, std::int32_t N,
                                      std::int32_t tau, const std::int32_t* dims,
                                      std::int32_t n, std::int32_t k, std::int32_t w);

// The grid's count by boxes, shared among workers (box_counts.h): where the
// whole grid would count by boxes, correlation_grid_box_bytes gives the
// length of the block of its boxes (else 0: count in parts of the lags
// then), correlation_grid_build_boxes builds them into a block of that
// length, and each of the shares s = 0 ... S - 1 counts its part into
// far[j + q*n] as a part does (a share alone may hold negative counts);
// the shares add up to the counts of the whole range, which
// correlation_grid_from_far_counts finishes. correlation_grid_boxes_match
// tells whether a block is one the shares of these arguments can read.
std::int64_t correlation_grid_box_bytes(Series x, std::int32_t tau, const std::int32_t* dims,
                                        std::int32_t n, const double* radii, std::int32_t k,
                                        std::int32_t w);
void correlation_grid_build_boxes(void* block, Series x, std::int32_t tau,
                                  const std::int32_t* dims, std::int32_t n, const double* radii,
                                  std::int32_t k, std::int32_t w);
bool correlation_grid_boxes_match(const void* block, std::int64_t bytes, Series x,
                                  std::int32_t tau, const std::int32_t* dims, std::int32_t n,
                                  const double* radii, std::int32_t k, std::int32_t w);
void correlation_grid_far_counts_of_share(std::int64_t* far, const void* block, Series x,
                                          std::int32_t tau, const std::int32_t* dims,
                                          std::int32_t n, const double* radii, std::int32_t k,
                                          std::int32_t w, std::int32_t share,
                                          std::int32_t shares, ProgressSpan progress = {});
// Shares first ... end - 1 of `shares` at once (0 <= first < end <= shares).
void correlation_grid_far_counts_of_shares(std::int64_t* far, const void* block, Series x,
                                           std::int32_t tau, const std::int32_t* dims,
                                           std::int32_t n, const double* radii, std::int32_t k,
                                           std::int32_t w, std::int32_t first, std::int32_t end,
                                           std::int32_t shares, ProgressSpan progress = {});

// The definition (correlation_grid_definition.cpp): the same normalisation,
// written there on its own (normalised_series_definition, which the
// reference subset's definition shares), then every cell by the pair-by-pair
// correlation sum.
void correlation_grid_definition(double* out, Series x, std::int32_t tau,
                                 const std::int32_t* dims, std::int32_t n,
                                 const double* radii, std::int32_t k, std::int32_t w);
double* normalised_series_definition(Series x);  // work_malloc; the caller frees it

// The fast path's normalised working copy (work_malloc; the caller frees it).
double* normalised_copy(Series x);

}  // namespace phasekit
