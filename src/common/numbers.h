// Conversions of real values to integers. A plain cast of NaN, of the "no value" mark 3.33e33 or
// of any value outside the integer range is undefined behaviour; these helpers give nullopt
// instead, and the caller decides what the command does with it.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

namespace tarvo {

// Truncation toward zero, as the system's INT does.
inline std::optional<std::int32_t> trunc_to_int(double value) {
  if (!std::isfinite(value)) return std::nullopt;
  const double t = std::trunc(value);
  if (t < static_cast<double>(std::numeric_limits<std::int32_t>::min()) ||
      t > static_cast<double>(std::numeric_limits<std::int32_t>::max()))
    return std::nullopt;
  return static_cast<std::int32_t>(t);
}

// Rounding to the nearest integer, halves away from zero, as the system's NINT does.
inline std::optional<std::int32_t> round_to_int(double value) {
  if (!std::isfinite(value)) return std::nullopt;
  return trunc_to_int(std::round(value));
}

}  // namespace tarvo
