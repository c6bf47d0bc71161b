#pragma once

#include "exact_decimal.h"

#include <cstdint>
#include <optional>

namespace velkor {

// The nearest integer, a half going to the even neighbour (2.5 gives 2, 3.5
// gives 4, -2.5 gives -2), the way stored window positions are read.
ExactDecimal roundHalfEven(const ExactDecimal &value);

// The same as a 32-bit integer; nothing when the rounded value does not fit.
std::optional<std::int32_t> roundHalfEvenToInt32(const ExactDecimal &value);

} // namespace velkor
