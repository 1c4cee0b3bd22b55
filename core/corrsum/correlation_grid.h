// Correlation integrals C(m, r) over a grid of embedding dimensions and
// radii (Grassberger & Procaccia 1983), on the series normalised by its
// mean and its range.
#pragma once

#include <cstdint>

#include "common/series.h"

namespace phasekit {

// Normalises x into a working copy, y_i = (x_i - mean) / range, where one
// pass in index order keeps sum, hi and lo, all starting at 0.0 (so the
// range hi - lo is that of the series together with 0), and mean = sum / N.
// Then out[j + q*n] = correlation_sum(y, N, tau, dims[j], radii[q], w). The
// caller's series is only read.
void correlation_grid(double* out, Series x, std::int32_t tau,
                      const std::int32_t* dims, std::int32_t n, const double* radii,
                      std::int32_t k, std::int32_t w);

// The definition (correlation_grid_definition.cpp): the same normalisation,
// then every cell by the pair-by-pair correlation sum.
void correlation_grid_definition(double* out, Series x, std::int32_t tau,
                                 const std::int32_t* dims, std::int32_t n,
                                 const double* radii, std::int32_t k, std::int32_t w);

// The normalised working copy both use (work_malloc; the caller frees it).
double* normalised_copy(Series x);

}  // namespace phasekit
