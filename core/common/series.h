// Shared data types of the numerical core.
#pragma once

#include <cstdint>

namespace phasekit {

// A contiguous run of doubles with its length, as the data of a vector.
struct Series {
    const double* data;
    std::int32_t length;
};

// Offset of element (row, column) of a column-major matrix with `rows`
// rows, formed in 64 bits so that row + column * rows may pass 2^31.
inline std::int64_t column_major_offset(std::int32_t row, std::int32_t column,
                                        std::int32_t rows) {
    return static_cast<std::int64_t>(row) +
           static_cast<std::int64_t>(column) * static_cast<std::int64_t>(rows);
}

}  // namespace phasekit
