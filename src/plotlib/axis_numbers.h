// Axis ranges and axis numbers: MAMIRA rounds an axis range outward to 3..20 units of a power of
// ten; ILOG gives a decimal exponent, RFORM chooses format codes for both ends of an axis, RKONV
// writes a value by such a code (10·w + d: positive fixed point, zero or negative exponent form).
#pragma once

#include <cmath>
#include <string>

namespace tarvo {

// The largest magnitude a value typed for an axis may have: the axis spans up to twice it, and the
// span rounded outward to a whole decade must still be a float, or the axis cannot be labelled.
inline constexpr double LARGEST_AXIS_VALUE = 1e37;
inline bool labelled_axis_value(double v) { return std::isfinite(v) && std::fabs(v) <= LARGEST_AXIS_VALUE; }

// Rounds xmin, xmax in place outward to round numbers; a range that cannot be rounded stays.
void MAMIRA(float& xmin, float& xmax, float dmin);
// Decimal exponent e with 10^e ≤ |x| < 10^(e+1); 0 for 0.
int ILOG(float x);
// Format codes ifa, ifb of the axis ends a, b with n (0..6) extra digits.
void RFORM(float a, float b, int& ifa, int& ifb, int n);
// x written by `code` into a 32-character text, the field at its start.
std::string RKONV(float x, int code);

}  // namespace tarvo
