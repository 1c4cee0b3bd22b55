// The pieces of the fast C-C sweep (Kim, Eykholt & Salas 1999): the
// dimension and radius tables and the condensing of one delay's sixteen
// statistics into the three curves (its definition forms its own).
#pragma once

#include <cstdint>

namespace phasekit {

struct SweepTables {
    std::int32_t* dims;  // 2, 3, 4, 5
    double* radii;       // h, h*2, h*3, h*4 with h = sigma*0.5
    double* values;      // S of one dimension under the four radii
};

// Obtains the tables from the workspace (dimensions, radii, buffer, in that
// order) and fills them for the population deviation sigma.
SweepTables obtain_sweep_tables(double sigma);
void release_sweep_tables(const SweepTables& tables);

// Condenses S[i*4 + j] (dimension i, radius j) of delay t into element t-1
// of the curves: S_mean = (S(2,r1) + S(2,r2) + ... + S(5,r4)) * 0.0625 in
// that order, dS_mean = sum over dimensions of (max - min over radii) * 0.25,
// S_cor = |S_mean| + dS_mean.
void store_sweep_row(const SweepTables& tables, const double* S, std::int32_t t,
                     double* mean_out, double* spread_out, double* corrected_out);

}  // namespace phasekit
