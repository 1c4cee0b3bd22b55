/*
 * Sets up the dimensions and radii of a sweep and reduces the sixteen statistics of each delay to
 * one point on three curves. The tables are obtained once, used for each delay's row, then
 * released by the caller.
 */
#include "cc/sweep_tables.h"

#include <cmath>

#include "cc/cc_statistic.h"
#include "common/workspace.h"

namespace phasekit {

SweepTables obtain_sweep_tables(double sigma) {
    SweepTables tables;
    tables.dims = static_cast<std::int32_t*>(work_malloc(4 * sizeof(std::int32_t)));
    tables.radii = static_cast<double*>(work_malloc(4 * sizeof(double)));
    tables.values = static_cast<double*>(work_malloc(4 * sizeof(double)));
    for (int i = 0; i < 4; ++i) tables.dims[i] = 2 + i;
    // With sigma = 2, h is 1 and the radii are 1, 2, 3, 4.
    const double h = sigma * 0.5;
    tables.radii[0] = h;
    tables.radii[1] = h * 2.0;
    tables.radii[2] = h * 3.0;
    tables.radii[3] = h * 4.0;
    return tables;
}

void release_sweep_tables(const SweepTables& tables) {
    work_free(tables.dims);
    work_free(tables.radii);
    work_free(tables.values);
}

void store_sweep_row(const SweepTables& tables, const double* S, std::int32_t t,
                     double* mean_out, double* spread_out, double* corrected_out) {
    double sumS = 0.0;
    double sumD = 0.0;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            // Scratch shared by all rows and overwritten for each dimension, so concurrent calls
            // need separate tables.
            tables.values[j] = S[i * 4 + j];
            sumS = sumS + S[i * 4 + j];
        }
        sumD = sumD + (max_of(tables.values, 4) - min_of(tables.values, 4));
    }
    const double mean = sumS * 0.0625;
    const double spread = sumD * 0.25;
    // Delays count from 1; t = 0 would write before the arrays.
    mean_out[t - 1] = mean;
    spread_out[t - 1] = spread;
    corrected_out[t - 1] = std::fabs(mean) + spread;
}

}  // namespace phasekit
