// Tool 12. The error form shares the error of each magnet equally between its partners: a thin
// normal multipole of the order asked for, reached from the magnet over zero-length elements only.
// A partner gets coupling code 101, its systematic field in parameter 7 and the half-width of its
// random field in parameter 6; the preparation pass draws its strength from them.
#include "batch/field_error_tools.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "batch/test_tools.h"
#include "interp/output_path.h"
#include "model/element_queries.h"
#include "model/field_values.h"
#include "optics/calc_control.h"
#include "program/program.h"
#include "ring/kicker_weights.h"

namespace tarvo {

namespace {

constexpr int RANDOM_ERROR_COUPLING = 101;
constexpr int TEXT_ZERO_RADIUS = 2611;

// The partner of magnet i in direction `step` (−1 upstream, +1 downstream), 0 when none.
int partner(const Program& p, int i, int step, int order) {
  const ElementTable& t = p.ELEMENT_TABLE;
  for (int k = i + step; k >= 2 && k <= t.count; k += step) {
    if (ELNG(p, k) != 0.0) return 0;
    if (t.type(k) == 21 && t.subtype(k) == order) return k;
  }
  return 0;
}

}  // namespace

bool multipole_field_errors(Program& p, const ToolArgs& x) {
  ElementTable& t = p.ELEMENT_TABLE;
  const int T = x.integer_or(1, 0);
  const auto position = [&](int k) { return std::min(t.count, std::max(2, x.integer_or(k, 0) + 1)); };
  const int i1 = position(2), i2 = position(3);
  if (T == 21 || T == 22) {
    const double f = x.value(4).value_or(1.0);
    for (int i = i1; i <= i2; ++i)
      if (t.type(i) == T && t.subtype(i) == 3) t.param(i, 5) *= f;
    return false;
  }
  const double F = x.value(4).value_or(0.0), D = x.value(5).value_or(0.0), R = x.value(6).value_or(0.0);
  const int n = x.integer_or(7, 0);
  if (p.RUN_FLAGS.trace_level > 0)
    tool_line(p, "(A,I2,A,I5,A,I5,A,F12.6,A,F12.6,A,F7.1,A,I2)",
              {std::string_view(" Typ="), T, std::string_view(" von"), i1 - 1, std::string_view(" bis"), i2 - 1,
               std::string_view(" Fehler="), F, std::string_view(" (+/- "), D, std::string_view(") Radius="), R,
               std::string_view(" mm Multipolordnung"), n});
  if ((T != 3 && T != 5 && T != 6) || n < 2 || n > 6) return false;
  // The radius enters every order but a quadrupole's order 2: a radius of 0 there is refused.
  const int radius_power = T == 3 ? n - 2 : n - 1;
  if (radius_power > 0 && R == 0.0) {
    show_message(p, TEXT_ZERO_RADIUS, {}, 0);
    return false;
  }
  const double order_factor = static_cast<double>(std::pow(0.001f, static_cast<float>(n - 1)));
  const double radius_factor = std::pow(0.001 * R, radius_power);
  for (int i = i1; i <= i2; ++i) {
    if (t.type(i) != T) continue;
    std::vector<int> partners;
    for (const int step : {-1, 1})
      if (const int m = partner(p, i, step, n); m != 0) partners.push_back(m);
    if (partners.empty()) continue;
    const double p4 = t.param(i, 4), p5 = t.param(i, 5);
    const double s = T == 3 ? p5 * p5 * p4 * 1000.0 * order_factor / radius_factor
                            : p.BEAM_STATE.degree_factor * p4 * order_factor / radius_factor;
    const double w = partners.size() == 1 ? 1.0 : 0.5;
    for (const int m : partners) {
      t.coupling(m) = RANDOM_ERROR_COUPLING;
      t.param(m, 5) = w * F * s;
      t.param(m, 7) = ELTES(p, m, 0.0);
      t.param(m, 5) = w * D * s;
      t.param(m, 6) = ELTES(p, m, 0.0);
    }
  }
  mark_for_recalculation(p.CALC_CONTROL);
  if (p.RUN_FLAGS.trace_level > 0) tool_line(p, "(A)", {std::string_view(" ~~~ 8 ~~~")});
  return true;
}

void kicker_weights(Program& p, const ToolArgs& x) {
  std::array<double, 2>& w = p.BATCH_STATE.tools.kicker_weights;
  const ElementTable& t = p.ELEMENT_TABLE;
  const auto position = [&](int k) { return x.integer_or(k, -1) + 1; };
  const int i = position(1), j = position(2), k = position(3);
  // TRAFEEKO itself refuses a combination outside the table and keeps A and B then.
  TRAFEEKO(p, i, j, k, w[0], w[1]);
  const auto label = [&](int e) {
    return e >= 1 && e <= t.count ? std::string(t.label(e).view().substr(0, 8)) : std::string(8, ' ');
  };
  const std::string labels = label(i) + label(j) + label(k);
  show_formatted(p, "(3A,2F10.5)", {std::string_view(" TraFeeKo: "), std::string_view(labels), std::string_view(" A,B="), w[0], w[1]},
                 1);
}

}  // namespace tarvo
