// Axis range rounding and axis number formats.
#include "plotlib/axis_numbers.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <utility>

#include "common/numbers.h"
#include "platform/fio/internal_file.h"

namespace tarvo {

namespace {

// 10^e by repeated multiplication (0.1 in single precision for negative e), rounded to 32 bits.
float power_of_ten(int e) {
  double p = 1.0;
  // For negative e the factor is the single-precision 0.1 widened to double, so its rounding error
  // enters at every step before the final rounding to float.
  const double factor = e >= 0 ? 10.0 : static_cast<double>(0.1f);
  for (int i = 0; i < std::abs(e); ++i) p *= factor;
  return static_cast<float>(p);
}

int nint(float v) { return round_to_int(v).value_or(0); }

}  // namespace

// Example, xmin 0.13, xmax 0.87: e = 0 counts 0 − 0 + 1 − 0 = 1 unit, so e becomes 1; p = 10
// counts 8 − 1 + 1 = 8 units, which is accepted; the ends become trunc(1.3·1.0001)/10 = 0.1 and (1
// + trunc(8.7·0.9999))/10 = 0.9.
void MAMIRA(float& xmin, float& xmax, float dmin) {
  double a = xmin;
  double b = xmax;
  if (a > b) std::swap(a, b);
  if (b - a < dmin) return;
  // The factors keep an end that already lies on a whole unit from moving a further unit: a lower
  // end of −2.0 units gives trunc(−1.9998) − 1 = −2, while −1.3 units goes out to −2.
  const float fa = a < 0.0 ? 0.9999f : 1.0001f;
  const int ia = a < 0.0 ? -1 : 0;
  const float fb = b <= 0.0 ? 1.0001f : 0.9999f;
  const int ib = b <= 0.0 ? 0 : 1;
  int e = 0;
  std::int64_t n = 0;
  bool found = false;
  for (int tries = 0; tries < 35; ++tries) {
    const double p = power_of_ten(e);
    const std::optional<std::int32_t> tb = trunc_to_int(b * p);
    const std::optional<std::int32_t> ta = trunc_to_int(a * p);
    // A product too large for 32 bits leaves the range as it was.
    if (!tb || !ta) return;
    n = static_cast<std::int64_t>(*tb) - *ta + ib - ia;
    if (n <= 2) {
      ++e;
    } else if (n > 20) {
      --e;
    } else {
      found = true;
      break;
    }
  }
  if (!found) return;
  // With 11..20 units the ends are rounded to a unit ten times larger.
  const double p = n > 10 ? power_of_ten(e - 1) : power_of_ten(e);
  const float s_min = static_cast<float>(p * xmin);
  float new_min = static_cast<float>((ia + std::trunc(static_cast<double>(s_min) * fa)) / p);
  if (nint(new_min) > nint(xmin)) new_min = static_cast<float>((ia + std::trunc(static_cast<double>(s_min))) / p);
  const float s_max = static_cast<float>(p * xmax);
  float new_max = static_cast<float>((ib + std::trunc(static_cast<double>(s_max) * fb)) / p);
  if (nint(new_max) < nint(xmax)) new_max = static_cast<float>((ib + std::trunc(static_cast<double>(s_max))) / p);
  xmin = new_min;
  xmax = new_max;
}

// The factor 1.00001 keeps an exact power such as 1000 at exponent 3; below 1 the truncation runs
// toward zero, hence the −1: 0.05 gives trunc(−1.30) − 1 = −2.
int ILOG(float x) {
  if (x == 0.0f || std::isnan(x)) return 0;
  // An axis whose range overflowed single precision has the exponent of the largest float.
  const double ax = std::fmin(std::fabs(static_cast<double>(x)), static_cast<double>(std::numeric_limits<float>::max()));
  int n = static_cast<int>(std::trunc(std::log10(ax * static_cast<double>(1.00001f))));
  if (ax < 1.0) n -= 1;
  return n;
}

// Example a 0.5, b 0.52, n 0: ld = ILOG(0.02) = −2, la = lb = −1, fixed widths 4 against exponent
// widths 8, so both codes are 10·4 + 2 = 42; the exponent codes are −(10e + e − 6), width e with e
// − 6 decimals, one wider for a negative end.
void RFORM(float a, float b, int& ifa, int& ifb, int n) {
  const float d = std::fabs(b - a);
  const int extra = std::clamp(n, 0, 6);
  const int ld = ILOG(d) - extra;
  const int la = ILOG(a);
  const int lb = ILOG(b);
  const int wa = std::max(la, 0) - std::min(ld, 0) + 2;
  const int wb = std::max(lb, 0) - std::min(ld, 0) + 2;
  const int ea = std::min(std::max(la - ld, 2) + 6, 12);
  const int eb = std::min(std::max(lb - ld, 2) + 6, 12);
  if (std::max(wa, wb) > std::max(ea, eb)) {
    const int e = std::max(ea, eb);
    ifa = 6 - 11 * e - (a < 0.0f ? 10 : 0);
    ifb = 6 - 11 * e - (b < 0.0f ? 10 : 0);
  } else {
    ifa = 10 * wa - std::min(ld, 0) + (a < 0.0f ? 10 : 0);
    ifb = 10 * wb - std::min(ld, 0) + (b < 0.0f ? 10 : 0);
  }
  if (a == 0.0f) ifa = 20;
  if (b == 0.0f) ifb = 20;
}

std::string RKONV(float x, int code) {
  const char form = code > 0 ? 'F' : 'E';
  int w = std::abs(code) / 10;
  int d = std::abs(code) % 10;
  // Codes of 130 and more keep width 12 and take their decimals from code − 120.
  if (w > 12) {
    w = 12;
    d = std::abs(code) - 120;
  }
  std::string field;
  // A write that reports a status is tried once more one character wider; the field is then padded
  // or cut to 32 characters.
  for (int attempt = 0; attempt < 2; ++attempt, ++w) {
    int status = 0;
    field = fio::format_record("(" + std::string(1, form) + std::to_string(w) + "." + std::to_string(d) + ")", {x}, &status);
    if (status == 0) break;
  }
  field.resize(32, ' ');
  return field;
}

}  // namespace tarvo
