// The C-C sweep by its definition: the sixteen statistics of every delay
// taken one by one by the definition of S.
#include <cstdint>

#include "cc/cc_statistic.h"
#include "cc/sweep_tables.h"

namespace phasekit {

void cc_sweep_definition(double* mean_out, double* spread_out, double* corrected_out,
                         const double* x, std::int32_t N, std::int32_t T) {
    const SweepTables tables = obtain_sweep_tables(population_std(x, N));
    for (std::int32_t t = 1; t <= T; ++t) {
        double S[16];
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                S[i * 4 + j] = cc_statistic_definition(tables.dims[i], x, N, tables.radii[j], t);
        store_sweep_row(tables, S, t, mean_out, spread_out, corrected_out);
    }
    release_sweep_tables(tables);
}

}  // namespace phasekit
