// DEFBUMP, BUMPI and the fit protocol BUMP over BUMP_TABLE and BUMP_FIT_STATE (see orbit_bumps.h).
// A steerer is a steering kick (parameter 5 the kick, rad) or a dipole steered through the
// pole-face element in front of it (the extra bend of D_KWIN/D_KRAD, rad).
#include "diagnostics/orbit_bumps.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "common/numbers.h"
#include "interp/output_path.h"
#include "model/constants.h"
#include "model/element_queries.h"
#include "model/element_stretches.h"
#include "model/element_walk.h"
#include "model/preparation_pass.h"
#include "optics/calc_control.h"
#include "ring/fit_iteration.h"
#include "optics/fit_sets.h"
#include "ring/fit_table.h"
#include "optics/matrix_engine.h"
#include "ring/quadrupole_fit.h"
#include "program/program.h"
#include "ring/ring_services.h"

namespace tarvo {

namespace {

constexpr int MASK = 753;
constexpr int TEXT_BUMP_NOT_REACHABLE = 1808;
constexpr int TEXT_BUMP_OFF = 1810;        // switched off, its kicks taken off its steerers
constexpr int TEXT_BUMP_ON = 1811;         // switched on again, its kicks back on its steerers
constexpr int TEXT_BUMP_UNDEFINED = 1812;  // no bump of that number is defined
constexpr std::string_view COMPENSATING = "(' --- kompensierender Bump mode=',I3,'; sp\xE4ter ---')";
constexpr std::string_view BUMP_LINE[] = {
    "(I3,') Ort=',A8,' Mode=',I2,' Steerer:',4(1X,A8),' x=',F7.3,' mm')",
    "(I3,') Ort=',A8,' Mode=',I2,' Steerer:',4(1X,A8),14X,'x''=',F7.3,' mrad')",
    "(I3,') Ort=',A8,' Mode=',I2,' Steerer:',4(1X,A8),' x=',F7.3,' mm  x''=',F7.3,' mrad')",
};

int truncated(double v) { return typed_int_or(v, 0); }
double argument(const Program& p, int k) { return p.ARG_RECORD.ARG_VALUE[static_cast<std::size_t>(k)]; }
BumpRecord& bump(Program& p, int n) { return p.BUMP_TABLE.bumps[static_cast<std::size_t>(n)]; }

bool is_dipole(const Program& p, int e) {
  const int t = p.ELEMENT_TABLE.type(e);
  return t == 5 || t == 6;
}

// Calls f for the steerer e and every further element of its label.
template <typename F>
void for_twins(const Program& p, int e, F f) {
  for (int s = e; s > 0; s = LAB_TWIN(p, s)) f(s);
}

// The extra bend of a dipole steerer (rad).
double extra_bend(const Program& p, int dipole) {
  double dphi = 0.0;
  D_KWIN(p, dipole, dphi);
  return dphi;
}

// A steerer without contribution: the dipole's pole face at its own radius, the kick 0.
void neutralise(Program& p, int s) {
  ElementTable& t = p.ELEMENT_TABLE;
  if (is_dipole(p, s)) {
    if (s > 2 && t.type(s - 1) == t.type(s) + 2) t.param(s - 1, 5) = t.param(s, 5);
  } else {
    t.param(s, 5) = 0.0;
  }
}

void rebuild_steerer_list(Program& p) {
  BumpTable& bt = p.BUMP_TABLE;
  bt.steerer_count = 0;
  for (const BumpRecord& r : bt.bumps) {
    if (r.BMODE == 0) continue;
    for (int s : r.STEERER) {
      const auto end = bt.BUMP_STEERERS.begin() + bt.steerer_count;
      if (s == 1 || std::find(bt.BUMP_STEERERS.begin(), end, s) != end) continue;
      if (bt.steerer_count < BUMP_STEERER_MAX) bt.BUMP_STEERERS[static_cast<std::size_t>(bt.steerer_count++)] = s;
    }
  }
}

void list_bumps(Program& p) {
  const ElementTable& t = p.ELEMENT_TABLE;
  for (int n = 1; n <= BUMP_COUNT; ++n) {
    const BumpRecord& r = bump(p, n);
    if (r.BMODE < 1 || r.BMODE > 3) continue;
    // Labels take eight columns, as the steerers' do, so that a line of mode 3 keeps to 100 columns.
    std::vector<fio::OutItem> items{n, t.label(r.ORT).view().substr(0, 8), r.BMODE};
    for (int s : r.STEERER) items.emplace_back(t.label(s).view().substr(0, 8));
    if (r.BMODE != 2) items.emplace_back(r.XORT);
    if (r.BMODE != 1) items.emplace_back(1000.0 * r.XWIN);
    show_formatted(p, BUMP_LINE[r.BMODE - 1], items, 1);
  }
}

// One line per bump steerer; with its strength (the pole face's radius for a dipole) when asked.
void list_steerers(Program& p, bool with_strength) {
  const ElementTable& t = p.ELEMENT_TABLE;
  const BumpTable& bt = p.BUMP_TABLE;
  for (int m = 1; m <= bt.steerer_count; ++m) {
    const int s = bt.BUMP_STEERERS[static_cast<std::size_t>(m - 1)];
    if (!with_strength) {
      show_formatted(p, "(I3,') ',I6,1X,A)", {m, s, t.label(s).view()}, 0);
      continue;
    }
    const double strength = is_dipole(p, s) ? t.param(s - 1, 5) : t.param(s, 5);
    show_formatted(p, "(I3,') ',I6,1X,A,F16.10)", {m, s, t.label(s).view(), strength}, 1);
  }
}

void closed_orbit(Program& p) {
  int status = 0;
  CLORB(p, status);
}

// Fits bump n alone and keeps each steerer's share in DWERT. Registers the steerers its mode
// needs (a fourth steerer of a bump of modes 1 and 2 takes no part). Returns false, the record
// and the steerers as they were, when the bump cannot be made.
bool fit_one(Program& p, int n) {
  BumpRecord& r = bump(p, n);
  ElementTable& t = p.ELEMENT_TABLE;
  BUMP(p, 0, r.ORT - 1, r.BMODE);
  int position = 0;
  for (int s : r.STEERER)
    if (s > 1 && position < 4) position = BUMP(p, is_dipole(p, s) ? s - 1 : s, 0.0, 0.0);
  if (position < 4) {
    show_message(p, TEXT_BUMP_NOT_REACHABLE, {}, 0);
    return false;
  }
  if (BUMP(p, -1, r.XORT, r.XWIN) == BUMP_REFUSED) return false;
  for (int i = 0; i < 4; ++i) {
    const int s = r.STEERER[static_cast<std::size_t>(i)];
    if (s <= 1) continue;
    for_twins(p, s, [&](int e) {
      if (is_dipole(p, e)) {
        r.DWERT[static_cast<std::size_t>(i)] = extra_bend(p, e);
      } else {
        r.DWERT[static_cast<std::size_t>(i)] = t.param(e, 5);
      }
      neutralise(p, e);
    });
  }
  return true;
}

// Puts every bump of modes 1 to 3 on its steerers.
void superpose(Program& p) {
  ElementTable& t = p.ELEMENT_TABLE;
  for (int n = 1; n <= BUMP_COUNT; ++n) {
    const BumpRecord& r = bump(p, n);
    if (r.BMODE >= 4) show_formatted(p, COMPENSATING, {r.BMODE}, 0);
    if (r.BMODE < 1 || r.BMODE > 3) continue;
    for (int i = 0; i < 4; ++i) {
      const int s = r.STEERER[static_cast<std::size_t>(i)];
      if (s <= 1) continue;
      const double share = r.DWERT[static_cast<std::size_t>(i)];
      for_twins(p, s, [&](int e) {
        if (is_dipole(p, e))
          D_KRAD(p, e, extra_bend(p, e) + share);
        else
          t.param(e, 5) += share;
      });
    }
  }
}

// Adds (sign +1) or takes off (sign -1) bump r's fitted shares on its steerers, so that the
// steerers always hold the sum of the bumps that are on.
void apply_shares(Program& p, const BumpRecord& r, double sign) {
  ElementTable& t = p.ELEMENT_TABLE;
  for (int i = 0; i < 4; ++i) {
    const int s = r.STEERER[static_cast<std::size_t>(i)];
    const double share = sign * r.DWERT[static_cast<std::size_t>(i)];
    if (s <= 1 || share == 0.0) continue;
    for_twins(p, s, [&](int e) {
      if (is_dipole(p, e))
        D_KRAD(p, e, extra_bend(p, e) + share);
      else
        t.param(e, 5) += share;
    });
  }
  mark_for_recalculation(p.CALC_CONTROL);
}

bool is_on(const BumpRecord& r) { return r.BMODE >= 1 && r.BMODE <= 3; }

// The index that element e has in the ring turned to begin with the first steerer.
int rotated_index(const Program& p, int e) {
  const BumpFitState& s = p.BUMP_FIT_STATE;
  return e >= s.k0 ? e - s.k0 + s.start : p.ELEMENT_TABLE.count - s.k0 + 1 + e;
}

// Steerer positions from..to become fit variables of their own numbers (on the pole face of a dipole).
void mark_variables(Program& p, int from, int to) {
  ElementTable& t = p.ELEMENT_TABLE;
  const BumpFitState& s = p.BUMP_FIT_STATE;
  for (int pos = from; pos <= to; ++pos) {
    const int e = s.rotated[static_cast<std::size_t>(pos)];
    if (e < 2 || e > t.count) continue;
    for_twins(p, e, [&](int twin) { t.coupling(is_dipole(p, twin) ? twin - 1 : twin) = 10 * pos + 1; });
  }
  VARUS(p);
}

void clear_variables(Program& p) {
  int found = 0;
  VSTD(p, 10000, 0, 3, 0, 0, found);
}

// The element whose parameter a steerer's fit varies: the pole face in front of a dipole.
int varied_element(const Program& p, int e) { return is_dipole(p, e) ? e - 1 : e; }

// A steerer's deflection as the bump sets it: a dipole's extra bend (rad), a kick's parameter 5.
double steerer_value(const Program& p, int e) { return is_dipole(p, e) ? extra_bend(p, e) : p.ELEMENT_TABLE.param(e, 5); }

void set_steerer(Program& p, int e, double v) {
  for_twins(p, e, [&](int twin) {
    if (is_dipole(p, twin))
      D_KRAD(p, twin, v);
    else
      p.ELEMENT_TABLE.param(twin, 5) = v;
  });
  mark_for_recalculation(p.CALC_CONTROL);
}

// The steerers of the fit positions first..4 that were registered, in position order.
std::vector<int> fit_steerers(const Program& p, int first) {
  const BumpFitState& s = p.BUMP_FIT_STATE;
  std::vector<int> steerers;
  for (int pos = first; pos <= 4; ++pos) {
    const int e = s.rotated[static_cast<std::size_t>(pos)];
    if (e >= 2 && e <= p.ELEMENT_TABLE.count) steerers.push_back(e);
  }
  return steerers;
}

// Whether the fit in two steps is exact: every amplitude steerer acts at the bump point (exit of
// element np) and no closing steerer does, so that closing the bump leaves its amplitude alone.
bool point_between_amplitude_and_closure(const Program& p, int first, int np) {
  const BumpFitState& s = p.BUMP_FIT_STATE;
  for (int pos = first; pos <= 4; ++pos) {
    const int e = s.rotated[static_cast<std::size_t>(pos)];
    if (e < 2 || e > p.ELEMENT_TABLE.count) continue;
    const bool acts = varied_element(p, e) <= np;
    if (acts != (pos <= 2)) return false;
  }
  return true;
}

// The number of coordinates a bump fixes: its amplitude (one or both) and the closure (two).
std::size_t condition_count(int mode) { return mode == 3 ? 4 : 3; }

// The fitted coordinates of the central ray: at the bump point the position (modes 1, 3) and the
// angle in mrad (modes 2, 3), at `end` position and angle.
std::vector<double> bump_conditions(Program& p, int np, int end) {
  const BumpFitState& s = p.BUMP_FIT_STATE;
  CalcControl& c = p.CALC_CONTROL;
  const auto& X = p.BEAM_STATE.running_trajectory;
  const auto x = static_cast<std::size_t>(2 * s.plane - 2);
  std::vector<double> values;
  c.END_ELEMENT = np;
  MATRIX(p);
  if (s.mode != 2) values.push_back(X[x]);
  if (s.mode != 1) values.push_back(1000.0 * X[x + 1]);
  c.END_ELEMENT = end;
  MATRIX(p);
  values.push_back(X[x]);
  values.push_back(1000.0 * X[x + 1]);
  return values;
}

// What the bump asks: the amplitude at the point (a target not given keeps the value `now` has)
// and a closed orbit at `end`.
std::vector<double> bump_targets(const Program& p, std::vector<double> now, double a, double b_mrad) {
  const int mode = p.BUMP_FIT_STATE.mode;
  const std::size_t at_point = now.size() - 2;
  if (mode != 2 && a != NO_VALUE) now[0] = a;
  if (mode != 1 && b_mrad != NO_VALUE) now[at_point - 1] = b_mrad;
  now[at_point] = now[at_point + 1] = 0.0;
  return now;
}

// Solves J·d = r in place by elimination with row pivots on the scaled system; false when J is
// singular (its rows do not fix every steerer).
bool solve(std::vector<std::vector<double>> J, std::vector<double> r, std::vector<double>& d) {
  const std::size_t n = r.size();
  std::vector<double> scale(n, 0.0);
  for (std::size_t k = 0; k < n; ++k) {
    for (std::size_t i = 0; i < n; ++i) scale[k] = std::max(scale[k], std::fabs(J[i][k]));
    if (!(scale[k] > 0.0)) return false;
    for (std::size_t i = 0; i < n; ++i) J[i][k] /= scale[k];
  }
  for (std::size_t col = 0; col < n; ++col) {
    std::size_t pivot = col;
    for (std::size_t i = col + 1; i < n; ++i)
      if (std::fabs(J[i][col]) > std::fabs(J[pivot][col])) pivot = i;
    if (!(std::fabs(J[pivot][col]) > 1e-9)) return false;
    std::swap(J[pivot], J[col]);
    std::swap(r[pivot], r[col]);
    for (std::size_t i = col + 1; i < n; ++i) {
      const double f = J[i][col] / J[col][col];
      for (std::size_t k = col; k < n; ++k) J[i][k] -= f * J[col][k];
      r[i] -= f * r[col];
    }
  }
  d.assign(n, 0.0);
  for (std::size_t i = n; i-- > 0;) {
    double v = r[i];
    for (std::size_t k = i + 1; k < n; ++k) v -= J[i][k] * d[k];
    d[i] = v / J[i][i];
  }
  for (std::size_t k = 0; k < n; ++k) d[k] /= scale[k];
  return std::all_of(d.begin(), d.end(), [](double v) { return std::isfinite(v); });
}

// The change of the bump's coordinates per unit deflection of each steerer (one column each), by
// a trial step from the deflections v; F holds the coordinates at v.
std::vector<std::vector<double>> bump_response(Program& p, const std::vector<int>& steerers, const std::vector<double>& v,
                                               const std::vector<double>& F, int np, int end) {
  constexpr double STEP = 1e-6;  // rad: the trial deflection of the derivatives
  const std::size_t n = steerers.size();
  std::vector<std::vector<double>> J(F.size(), std::vector<double>(n, 0.0));
  for (std::size_t k = 0; k < n; ++k) {
    set_steerer(p, steerers[k], v[k] + STEP);
    const std::vector<double> G = bump_conditions(p, np, end);
    set_steerer(p, steerers[k], v[k]);
    for (std::size_t i = 0; i < F.size(); ++i) J[i][k] = (G[i] - F[i]) / STEP;
  }
  return J;
}

// Two steerers that are one magnet: the same element, or parts that share a label (they are
// always set together).
bool same_magnet(const Program& p, int a, int b) {
  if (a == b) return true;
  const ElementTable& t = p.ELEMENT_TABLE;
  return t.label(a) == t.label(b) && (LAB_TWIN(p, a) != 0 || LAB_TWIN(p, -a) != 0);
}

// Whether the steerers fix the bump: as many steerers as coordinates, no magnet named twice, and
// equations that are not singular (each steerer moves the amplitude or the closure in its own way).
bool steerers_fix_the_bump(Program& p, const std::vector<int>& steerers, int np, int end) {
  if (steerers.size() != condition_count(p.BUMP_FIT_STATE.mode)) return false;
  for (std::size_t i = 0; i < steerers.size(); ++i)
    for (std::size_t k = i + 1; k < steerers.size(); ++k)
      if (same_magnet(p, steerers[i], steerers[k])) return false;
  std::vector<double> v;
  for (int e : steerers) v.push_back(steerer_value(p, e));
  const std::vector<double> F = bump_conditions(p, np, end);
  std::vector<double> d;
  return solve(bump_response(p, steerers, v, F, np, end), F, d);
}

// Whether the central ray now has the bump's amplitude at the point and is closed at `end`.
bool bump_reached(Program& p, int np, int end, double a, double b_mrad) {
  constexpr double TOLERANCE = 1e-3;  // mm, mrad
  const std::vector<double> F = bump_conditions(p, np, end);
  const std::vector<double> target = bump_targets(p, F, a, b_mrad);
  for (std::size_t i = 0; i < F.size(); ++i)
    if (!(std::fabs(F[i] - target[i]) < TOLERANCE)) return false;
  return true;
}

// The bump whose point does not lie between its amplitude and its closing steerers: every steerer
// fitted at once to the amplitude at the point and to the closure at `end` (Newton steps on the
// engine's central ray). False when the steps do not get there.
bool fit_together(Program& p, const std::vector<int>& steerers, int np, int end, double a, double b_mrad) {
  std::vector<double> v;
  for (int e : steerers) v.push_back(steerer_value(p, e));
  const std::vector<double> target = bump_targets(p, bump_conditions(p, np, end), a, b_mrad);
  const std::size_t n = steerers.size();
  constexpr double TOLERANCE = 1e-9;  // mm, mrad
  for (int iteration = 0; iteration < 8; ++iteration) {
    const std::vector<double> F = bump_conditions(p, np, end);
    std::vector<double> r(n);
    double worst = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
      r[i] = target[i] - F[i];
      worst = std::max(worst, std::fabs(r[i]));
    }
    if (worst < TOLERANCE) return true;
    std::vector<double> d;
    if (!solve(bump_response(p, steerers, v, F, np, end), r, d)) return false;
    for (std::size_t k = 0; k < n; ++k) set_steerer(p, steerers[k], v[k] += d[k]);
  }
  return true;
}

// The fit of the registered steerers in the ring turned to begin with the first of them. A bump
// that the steerers cannot make (too few, one named twice, singular equations) or that the fit
// does not reach is refused with a message and the steerers keep their deflections. Returns
// whether the bump was made.
bool run_fit(Program& p, double a, double b) {
  BumpFitState& s = p.BUMP_FIT_STATE;
  CalcControl& c = p.CALC_CONTROL;
  const int nel = p.ELEMENT_TABLE.count;
  const std::int32_t kept_word = c.MULTIPOLE_ORDER_WORD;
  const std::int16_t kept_order = c.CALC_ORDER;
  c.MULTIPOLE_ORDER_WORD = 2;
  c.CALC_ORDER = 2;
  FITN_SAVE(p);
  clear_variables(p);
  const bool turn = s.k0 > s.start;  // a ring that begins with the first steerer stays as it is
  if (turn) ZYKL(p, s.k0, 0.0);
  VARUS(p);
  MATRIX(p);
  closed_orbit(p);
  const int first = 2 - (s.mode - 1) / 2;
  const int np = rotated_index(p, s.N);
  const int end = std::min(nel, 10000);
  // The fit compares slopes in mrad.
  const double b_mrad = b == NO_VALUE ? NO_VALUE : 1000.0 * b;
  const std::vector<int> steerers = fit_steerers(p, first);
  std::vector<double> kept;
  for (int e : steerers) kept.push_back(steerer_value(p, e));
  bool made = steerers_fix_the_bump(p, steerers, np, end);
  if (made && point_between_amplitude_and_closure(p, first, np)) {
    mark_variables(p, first, 2);
    // A negative end element: QFIT keeps the caller's fit definition and variables.
    int status = 0;
    const int x = 2 * s.plane - 1;
    if (s.mode == 1) QFIT(p, s.plane + 1, -1, -np, 101, a, x, 0.0, status);
    if (s.mode == 2) QFIT(p, s.plane + 1, -1, -np, 101, b_mrad, x + 1, 0.0, status);
    if (s.mode == 3) QFIT(p, s.plane + 3, -1, -np, 101, a, x, b_mrad, status);
    clear_variables(p);
    mark_variables(p, 3, 4);
    c.END_ELEMENT = nel;
    VARUS(p);
    QFIT(p, s.plane + 3, -1, -10000, 101, 0.0, x, 0.0, status);
  } else if (made) {
    // A closing steerer acts at the point, or an amplitude steerer does not: fitting the amplitude
    // first and closing afterwards would move the amplitude again.
    made = fit_together(p, steerers, np, end, a, b_mrad);
  }
  made = made && bump_reached(p, np, end, a, b_mrad);
  if (!made) {
    for (std::size_t k = 0; k < steerers.size(); ++k) set_steerer(p, steerers[k], kept[k]);
    show_message(p, TEXT_BUMP_NOT_REACHABLE, {}, 0);
  }
  c.END_ELEMENT = nel;
  VARUS(p);
  if (turn) ZYKL(p, nel + s.start - s.k0 + 1, 0.0);
  VARUS(p);
  MATRIX(p);
  c.MULTIPOLE_ORDER_WORD = kept_word;
  c.CALC_ORDER = kept_order;
  FITN_RESTORE(p);
  closed_orbit(p);
  VARUS(p);
  MATRIX(p);
  return made;
}

}  // namespace

void MASKI(Program& p, int i) {
  ElementTable& t = p.ELEMENT_TABLE;
  if ((t.type(i) == 21 || t.type(i) == 22) && t.subtype(i) == 1) t.type(i) += MASK;
}

void DEMASK(Program& p, int i) {
  ElementTable& t = p.ELEMENT_TABLE;
  if ((t.type(i) - MASK == 21 || t.type(i) - MASK == 22) && t.subtype(i) == 1) t.type(i) -= MASK;
}

void DIPOL_EXAKT_AUS(Program& p, bool& saved) {
  saved = p.RUN_FLAGS.EXACT_DIPOLE;
  p.RUN_FLAGS.EXACT_DIPOLE = false;
  ElementTable& t = p.ELEMENT_TABLE;
  NEXTEL_START(p, 2, p.CALC_CONTROL.END_ELEMENT, 1, 2);
  for (int e = NEXTEL(p); e != 0; e = NEXTEL(p))
    if (t.type(e) == 16 && t.subtype(e) == 8) t.type(e) += MASK;
}

void DIPOL_EXAKT_EIN(Program& p, bool saved) {
  p.RUN_FLAGS.EXACT_DIPOLE = saved;
  ElementTable& t = p.ELEMENT_TABLE;
  NEXTEL_START(p, 2, p.CALC_CONTROL.END_ELEMENT, 1, 2);
  for (int e = NEXTEL(p); e != 0; e = NEXTEL(p))
    if (t.type(e) == 16 + MASK && t.subtype(e) == 8) t.type(e) -= MASK;
}

int DEFBUMP(Program& p) {
  const int n = truncated(argument(p, 1));
  const ElementTable& t = p.ELEMENT_TABLE;
  if (n >= 1 && n <= BUMP_COUNT) {
    const int mode = truncated(argument(p, 3));
    if (mode < 1 || mode > 6) return 0;
    BumpRecord& r = bump(p, n);
    // A new definition replaces the bump: what the old one put on its steerers comes off.
    if (is_on(r)) apply_shares(p, r, -1.0);
    r.ORT = std::clamp(truncated(argument(p, 2)) + 1, 1, MAX_ELEMENTS);
    r.BMODE = mode;
    for (int i = 0; i < 4; ++i) {
      const int s = std::clamp(truncated(argument(p, 4 + i)) + 1, 1, MAX_ELEMENTS);
      r.STEERER[static_cast<std::size_t>(i)] = s;
      const int kind = (t.type_or_none(s) + 1) / 2;
      if (s > 1 && kind != 3 && kind != 11) {
        r.BMODE = 0;
        rebuild_steerer_list(p);
        return 0;
      }
      r.DWERT[static_cast<std::size_t>(i)] = 0.0;
    }
    r.XORT = r.XWIN = 0.0;
    rebuild_steerer_list(p);
    return n;
  }
  if (n <= -1 && n >= -BUMP_COUNT) {
    // The deleted bump's shares come off its steerers; the other bumps keep theirs.
    if (is_on(bump(p, -n))) apply_shares(p, bump(p, -n), -1.0);
    bump(p, -n).BMODE = 0;
    // The list follows the deletion at once, so that later BUMP commands leave these steerers alone.
    rebuild_steerer_list(p);
    return n;
  }
  if (n == 0) {
    list_bumps(p);
    list_steerers(p, false);
  }
  return 0;
}

int BUMPI(Program& p) {
  const int n = truncated(argument(p, 1));
  if (n <= -1 && n >= -BUMP_COUNT) {
    // Switching off takes the bump's shares off its steerers, switching on puts them back.
    BumpRecord& r = bump(p, -n);
    if (is_on(r)) apply_shares(p, r, -1.0);
    r.BMODE = -r.BMODE;
    if (is_on(r)) apply_shares(p, r, 1.0);
    show_message(p, r.BMODE == 0 ? TEXT_BUMP_UNDEFINED : r.BMODE > 0 ? TEXT_BUMP_ON : TEXT_BUMP_OFF, {-n}, 0);
    return 0;
  }
  const std::array<double, 6> kept_ray = p.BEAM_STATE.start_trajectory;
  const int nel = p.ELEMENT_TABLE.count;
  for (int e = 2; e <= nel; ++e) MASKI(p, e);
  const BumpTable& bt = p.BUMP_TABLE;
  for (int m = 0; m < bt.steerer_count; ++m)
    for_twins(p, bt.BUMP_STEERERS[static_cast<std::size_t>(m)], [&](int e) {
      DEMASK(p, e);
      neutralise(p, e);
    });
  if (n >= 1 && n <= BUMP_COUNT) {
    BumpRecord& r = bump(p, n);
    // A bump that cannot be made stays as it was: its amplitude, its shares and the listing.
    const BumpRecord before = r;
    const double x = argument(p, 2), xp = argument(p, 3);
    switch (r.BMODE) {
      case 3: r.XORT = x, r.XWIN = xp; break;
      case 2: r.XORT = 0.0, r.XWIN = xp; break;
      case 1: r.XORT = x, r.XWIN = 0.0; break;
      case 0: show_message(p, TEXT_BUMP_UNDEFINED, {n}, 0); break;
      default: show_formatted(p, COMPENSATING, {r.BMODE}, 0);
    }
    if (r.BMODE >= 1 && r.BMODE <= 3 && !fit_one(p, n)) r = before;
  }
  superpose(p);
  closed_orbit(p);
  VARUS(p);
  MATRIX(p);
  p.ARG_RECORD.ARG_VALUE[1] = 0.0;
  list_bumps(p);
  list_steerers(p, true);
  for (int e = 2; e <= nel; ++e) DEMASK(p, e);
  p.BEAM_STATE.start_trajectory = kept_ray;
  return 0;
}

int BUMP(Program& p, int k, double a, double b) {
  BumpFitState& s = p.BUMP_FIT_STATE;
  const ElementTable& t = p.ELEMENT_TABLE;
  if (k == 0) {
    s.N = round_to_int(a).value_or(0);
    s.mode = round_to_int(b).value_or(0);
    s.position = 2 - (s.mode - 1) / 2 - 1;
    s.start = t.count >= 2 && t.type(2) == 31 && t.link(2) > 2 && t.link(2) < t.count ? t.link(2) + 1 : 2;
    s.rotated = {};
    s.stage = 1;
    return 0;
  }
  if (s.stage == 0) return 0;
  DIPOL_EXAKT_AUS(p, s.saved_exact_dipole);
  RECH_LIMIT(p, 0.001);
  int result = 0;
  if (s.stage == 1) {
    s.k0 = k;
    const int type = t.type(k);
    if (type == 5 || type == 7 || type == 21) s.plane = 1;
    if (type == 6 || type == 8 || type == 22) s.plane = 2;
    s.stage = 2;
  }
  if (s.stage == 2) {
    s.position += 1;
    const bool pole_face = t.type(k) == 7 || t.type(k) == 8;
    if (s.position >= 1 && s.position <= 4) s.rotated[static_cast<std::size_t>(s.position)] = rotated_index(p, k) + (pole_face ? 1 : 0);
    if (s.position >= 4) s.stage = 3;
    result = s.position;
  } else if (!run_fit(p, a, b)) {
    result = BUMP_REFUSED;
  }
  DIPOL_EXAKT_EIN(p, s.saved_exact_dipole);
  RECH_LIMIT(p, 0.0);
  return result;
}

}  // namespace tarvo
