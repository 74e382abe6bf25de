// The sinusoidal multipole pattern of the preparation pass (marker element of type 16, subtype 9)
// and the sextupole harmonics of the test tools.
#include "model/sextupole_patterns.h"

#include <algorithm>
#include <bitset>
#include <cmath>
#include <string_view>

#include "interp/small_utilities.h"
#include "model/element_queries.h"
#include "model/element_walk.h"
#include "model/field_values.h"
#include "model/preparation_pass_steps.h"
#include "program/program.h"

namespace tarvo {

namespace {

constexpr double pattern_pi = 3.1415926536;

int periods_of(double value) {
  if (!std::isfinite(value) || value < 1.0) return 1;
  return value > 1e9 ? 1000000000 : static_cast<int>(value);
}

}  // namespace

void apply_sinusoidal_pattern(Program& p) {
  ElementTable& t = p.ELEMENT_TABLE;
  const int E = p.CALC_CONTROL.MARKER_ELEMENT;
  const double A = t.param(E, 4);
  const double phi = t.param(E, 5) * p.BEAM_STATE.degree_factor;
  const double B = t.param(E, 6);
  const int n = periods_of(t.param(E, 7));

  double s = 0.0;
  double s_E = 0.0;
  NEXTEL_START(p, 2, t.count, 1, 1);
  for (int e = NEXTEL(p); e != 0; e = NEXTEL(p)) {
    s += ELNG(p, e);
    if (e == E) s_E = s;
  }
  const double L = s;
  if (L <= 0.0) {
    p.ELEMENT_RECORD2[E].third = 0.0;
    return;
  }
  const double k = n * 2.0 * pattern_pi / L;
  p.ELEMENT_RECORD2[E].third = k;
  s = phi / k - s_E;
  int previous = E;
  p.ELEMENT_RECORD2[E].component_first = 0;
  // A sextupole in a block called more than once is set at every visit (the last setting stays)
  // but chained once, so that the chain from the marker reaches every driven sextupole.
  std::bitset<MAX_ELEMENTS + 1> chained;
  NEXTEL_START(p, 2, t.count, 1, 1);
  for (int e = NEXTEL(p); e != 0; e = NEXTEL(p)) {
    s += ELNG(p, e);
    if (t.type(e) != 21 || t.subtype(e) != 3) continue;
    p.ELEMENT_RECORD2[e].third = s;
    if (!chained.test(static_cast<std::size_t>(e))) {
      chained.set(static_cast<std::size_t>(e));
      p.ELEMENT_RECORD2[previous].component_first = e;
      previous = e;
      p.ELEMENT_RECORD2[e].component_first = 0;
    }
    ELTESS(p, e, 0.0, A * std::sin(k * s) + B);
  }
}

void SEXPHAM(Program& p, double A, double phi, double A0, double phi0, int n, int ieb, int azharm) {
  const ElementTable& t = p.ELEMENT_TABLE;
  const double degree = p.BEAM_STATE.degree_factor;
  show_list(p, {std::string_view(" sexpham")}, 0);
  ieb = std::clamp(ieb, 1, 2);
  azharm = std::max(azharm, 1);
  show_list(p, {std::string_view(" A,phi,A0, phi0,n, ieb,azharm="), A, phi / degree, A0, phi0 / degree, n, ieb, azharm},
            0);
  double z = 0.0;
  double z_ref = 0.0;
  NEXTEL_START(p, 2, t.count, 1, 1);
  for (int i = NEXTEL(p); i != 0; i = NEXTEL(p)) {
    z += ELNG(p, i);
    if (i == n + 1) z_ref = z;
  }
  const double total = z;
  if (total <= 0.0) return;
  const double w = azharm * 2.0 * pattern_pi / total;
  z = (phi + phi0) / w - z_ref;
  const int kind = 20 + ieb;
  NEXTEL_START(p, 2, t.count, 1, 1);
  for (int i = NEXTEL(p); i != 0; i = NEXTEL(p)) {
    z += ELNG(p, i);
    if (t.type(i) != kind || t.subtype(i) != 3) continue;
    const double am = A * std::sin(w * z) + A0;
    ELTESS(p, i, 0.0, am);
    // The earlier build lists the parameters only, not each sextupole it sets.
    if (p.earlier_build()) continue;
    show_list(p, {std::string_view(" n,am,phi,el(1,i)= "), i - 1, am, w * z / degree, t.param(i, 5)}, 0);
  }
}

}  // namespace tarvo
