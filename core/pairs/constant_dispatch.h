// Run-time counts turned into template arguments, so that a kernel can keep
// a small number of radii or thresholds in registers.
#pragma once

#include <type_traits>

namespace phasekit::pairs {

// Calls body(std::integral_constant<int, value>{}) when 1 <= value <= Max,
// and body(std::integral_constant<int, 0>{}) otherwise: 0 stands for the
// kernel that reads its count at run time.
template <int Max, class Body>
inline void with_constant(int value, Body&& body) {
    if constexpr (Max <= 0) {
        body(std::integral_constant<int, 0>{});
    } else {
        if (value == Max)
            body(std::integral_constant<int, Max>{});
        else
            with_constant<Max - 1>(value, body);
    }
}

}  // namespace phasekit::pairs
