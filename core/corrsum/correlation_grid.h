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
// Then out[j + q*n] = correlation_sum(y, N, tau, m_j, radii[q], w), with m_j
// = dims[j] truncated toward zero to 32 bits (NaN gives 0; values beyond the
// 32-bit range are held at its ends). The caller's series is only read.
void correlation_grid(double* out, Series x, std::int32_t tau,
                      const double* dims, std::int32_t n, const double* radii,
                      std::int32_t k, std::int32_t w);

// The same, cell by cell with the plain pair-by-pair correlation sum: the
// definition that correlation_grid is tested against.
void correlation_grid_reference(double* out, Series x, std::int32_t tau,
                                const double* dims, std::int32_t n,
                                const double* radii, std::int32_t k,
                                std::int32_t w);

// A dimension given as a double, truncated toward zero to a 32-bit integer;
// NaN gives 0 and values beyond the 32-bit range give its nearest end.
std::int32_t dimension_from_double(double value);

}  // namespace phasekit
