// Conversions of real values to integers, and of a number to its shortest text. A plain cast of
// NaN, of the "no value" mark 3.33e33 or of any value outside the integer range is undefined
// behaviour; these helpers give nullopt instead, and the caller decides what the command does with it.
#pragma once

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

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

// A typed number as an integer: truncated toward zero and held within ±TYPED_INT_LIMIT, so that
// the small sums and products the commands form of such integers stay in range; not a number
// gives `if_nan`.
inline constexpr std::int32_t TYPED_INT_LIMIT = 1'000'000'000;
inline std::int32_t saturate_to_int(double value, std::int32_t if_nan = 0) {
  if (std::isnan(value)) return if_nan;
  const double limit = TYPED_INT_LIMIT;
  return static_cast<std::int32_t>(std::trunc(value < -limit ? -limit : value > limit ? limit : value));
}

// A typed number as an integer, held within ±TYPED_INT_LIMIT as saturate_to_int holds it; NaN and
// a value beyond the 32-bit range (the "no value" mark 3.33e33 among them) stand for an argument not
// given and give `if_none`.
inline std::int32_t typed_int_or(double value, std::int32_t if_none) {
  return trunc_to_int(value) ? saturate_to_int(value) : if_none;
}

// A wide integer result held to the range of a 32-bit integer.
inline std::int32_t saturate_to_int(std::int64_t value) {
  constexpr std::int64_t lo = std::numeric_limits<std::int32_t>::min(), hi = std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(value < lo ? lo : value > hi ? hi : value);
}

// A number as short as it can be written and still read back the same ("200", "0.003", "1e+30"),
// for a message that repeats what was typed.
inline std::string shortest_text(double value) {
  char buffer[32];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
  return std::string(buffer, end);
}

}  // namespace tarvo
