#include "mutual_info/average_mutual_information.h"

namespace phasekit {

void average_mutual_information(double* output, Series series, std::int32_t L,
                                std::int32_t B) {
    average_mutual_information_plain(output, series, L, B);
}

}  // namespace phasekit
