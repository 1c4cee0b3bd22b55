// Bit masks of the far indices along one diagonal of the pair table.
#pragma once

#include <cstdint>

namespace phasekit {

// Bit i % 64 of word i / 64 is set when |a[i] - b[i]| > r, for
// i = 0 ... count - 1 (NaN differences are not far); the bits from count up
// to the end of the last word are set. Every variant gives the same bits:
// subtraction, absolute value and the ordered comparison are exact in each.
void far_mask(std::uint64_t* mask, const double* a, const double* b, std::int64_t count,
              double r);

// The same without the instruction sets chosen at run time (SSE2 on
// x86-64, plain C++ elsewhere).
void far_mask_baseline(std::uint64_t* mask, const double* a, const double* b,
                       std::int64_t count, double r);

}  // namespace phasekit
