// TIJK, UIJKL and IL2: numerical higher-order coefficients, the Taylor coefficients of the line's
// map about the reference. They are differences of rays tracked through the engine from start rays
// offset by steps that depend on nothing but the coordinate (not on the beam), in two sizes whose
// results are combined by Richardson's rule, so that what the map does at larger offsets does not
// enter. The linear part subtracted from the offset runs comes from a base run with the multipole
// order 0 and the exact dipole trajectory off; the offset runs use the user's settings. Every
// routine puts the start ray and the two switches back and ends with a run from the user's start ray.
#include "ring/higher_order_coefficients.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

#include "interp/file_slots.h"
#include "model/engine_messages.h"
#include "optics/higher_order.h"
#include "optics/matrix_engine.h"
#include "program/program.h"
#include "ring/ring_services.h"

namespace tarvo {

namespace {

bool tracing(const Program& p) { return p.RUN_FLAGS.trace_level == 1; }

void trace(Program& p, std::string_view text) {
  if (tracing(p)) p.units.write(COMMAND_WINDOW_UNIT, "(A)", {text});
}

// The user's start ray, multipole order and exact-dipole switch, put back when the object ends.
class KeptSettings {
public:
  explicit KeptSettings(Program& p)
      : p_(p), ray_(p.BEAM_STATE.start_trajectory), order_(p.CALC_CONTROL.CALC_ORDER), exact_(p.RUN_FLAGS.EXACT_DIPOLE) {}
  ~KeptSettings() { restore_all(); }
  KeptSettings(const KeptSettings&) = delete;
  KeptSettings& operator=(const KeptSettings&) = delete;
  void linear() {
    p_.CALC_CONTROL.CALC_ORDER = 0;
    p_.RUN_FLAGS.EXACT_DIPOLE = false;
  }
  void restore_switches() {
    p_.CALC_CONTROL.CALC_ORDER = order_;
    p_.RUN_FLAGS.EXACT_DIPOLE = exact_;
  }
  // The user's settings and start ray back, and one run from them.
  void restore_all() {
    if (done_) return;
    done_ = true;
    restore_switches();
    p_.BEAM_STATE.start_trajectory = ray_;
    MATRIX(p_);
  }

private:
  Program& p_;
  std::array<double, 6> ray_;
  std::int16_t order_;
  bool exact_;
  bool done_ = false;
};

double& start(Program& p, int k) { return p.BEAM_STATE.start_trajectory[static_cast<std::size_t>(k - 1)]; }
double end_ray(const Program& p, int i) { return p.BEAM_STATE.running_trajectory[static_cast<std::size_t>(i - 1)]; }
double R(const Program& p, int i, int j) { return p.TRANSFER_MATRICES.CUMULATIVE_MATRIX(i, j); }

// The steps of the differences per coordinate (x mm, x' rad, y mm, y' rad, l mm, dp/p): small
// against the offsets over which a beam line's map turns (millimetres, milliradians, per mille),
// large against the rounding of the end coordinates, which the differences divide by the square
// (third order: the cube) of the step. The step of dp/p is no round fraction of the positions'
// step: a ray offset by δ·ρ in x and by δ in dp/p runs on a circle concentric with the reference's
// in an exact dipole of radius ρ, where the construction of its exit has no direction to go by, and
// the round radii of most lines would meet that case with a round ratio of the steps.
constexpr std::array<double, 6> SECOND_ORDER_STEP = {0.3, 3e-4, 0.3, 3e-4, 0.3, 3.3e-4};
constexpr std::array<double, 6> THIRD_ORDER_STEP = {1.0, 1e-3, 1.0, 1e-3, 1.0, 1.1e-3};

// Richardson's rule: a central difference D(h) = D + c·h² + O(h⁴) of the steps h and h/2 gives D
// to O(h⁴) as (4·D(h/2) − D(h))/3.
double richardson(double at_step, double at_half_step) { return (4.0 * at_half_step - at_step) / 3.0; }

// Step of coordinate m: the coordinate's own step times its step factor; 0 (after an error line)
// when the factor leaves none.
double offset(Program& p, int m, const std::array<double, 6>& steps) {
  const double d = steps[static_cast<std::size_t>(m - 1)] *
                   p.BEAM_STATE.derivative_step_factors[static_cast<std::size_t>(m - 1)];
  if (d == 0.0 || !std::isfinite(d)) engine_message(p, EngineText::ZeroStep, {}, m);
  return d;
}

bool closed_orbit(Program& p) {
  trace(p, " --- clorb --- ");
  int status = 0;
  CLORB(p, status);
  return status <= 0;
}

void set_failed(bool* ok) {
  if (ok != nullptr) *ok = false;
}

}  // namespace

int IL2(int a, int b) {
  for (int n = 1; n <= SECOND_ORDER_PAIRS; ++n) {
    const IndexPair pr = PAIR_TABLE[static_cast<std::size_t>(n - 1)];
    if (pr.j == a && pr.k == b) return n;
  }
  return 0;
}

double TIJK(Program& p, int i, int j, int k, bool* ok) {
  if (ok != nullptr) *ok = true;
  if (i < 1 || i > 6 || j < 1 || j > 7 || k < 1 || k > 7) return 0.0;
  bool orbit = false;
  if (j == 7) j = 6, orbit = true;
  if (k == 7) k = 6, orbit = true;
  if (tracing(p))
    p.units.write(COMMAND_WINDOW_UNIT, "(A,3I2)", {std::string_view(" Tijk: i,j,k="), i, j, k});
  KeptSettings kept(p);
  p.BEAM_STATE.start_trajectory.fill(0.0);
  kept.linear();
  const double dj = offset(p, j, SECOND_ORDER_STEP);
  const double dk = offset(p, k, SECOND_ORDER_STEP);
  if (dj == 0.0 || dk == 0.0) {
    set_failed(ok);
    return 0.0;
  }
  trace(p, " --- a ---");
  MATRIX(p);
  trace(p, " --- b ---");
  const double Rj = R(p, i, j), Rk = R(p, i, k);
  kept.restore_switches();
  // The end ray of the unoffset start with the user's settings: a line whose end orbit is not 0
  // (misalignments, offsets, kicks) would otherwise add X0/δ² to T_ijj.
  double X0 = 0.0;
  if (j == k) {
    MATRIX(p);
    X0 = end_ray(p, i);
  }
  // The central difference over the four sign cases of the offsets h·dj and h·dk.
  auto difference = [&](double h, double& T) {
    double sum = 0.0;
    constexpr int SIGNS[4][2] = {{1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
    for (int n = 1; n <= 4; ++n) {
      const double delta_j = SIGNS[n - 1][0] * h * dj, delta_k = SIGNS[n - 1][1] * h * dk;
      if (tracing(p))
        p.units.write(COMMAND_WINDOW_UNIT, "(A,I1,A)", {std::string_view(" --- c --- (iv="), n, std::string_view(")")});
      if (orbit && (j == 6 || k == 6)) {
        start(p, k) = delta_k;
        start(p, j) = delta_j;
        if (!closed_orbit(p)) return false;
      }
      trace(p, " --- d ---");
      start(p, k) = 0.0;
      start(p, j) = delta_j;
      MATRIX(p);
      const double a1 = end_ray(p, i) - delta_j * Rj;
      if (j == k) {
        sum += (a1 - X0) / (delta_j * delta_j);
        continue;
      }
      start(p, j) = 0.0;
      start(p, k) = delta_k;
      MATRIX(p);
      const double a2 = end_ray(p, i) - delta_k * Rk;
      start(p, j) = delta_j;
      MATRIX(p);
      const double a12 = end_ray(p, i) - delta_j * Rj - delta_k * Rk - a1 - a2;
      sum += a12 / (2.0 * delta_j * delta_k);
    }
    T = sum / 4.0;
    return true;
  };
  double T_step = 0.0, T_half = 0.0;
  if (!difference(1.0, T_step) || !difference(0.5, T_half)) {
    set_failed(ok);
    return 0.0;
  }
  trace(p, " --- f ---");
  kept.restore_all();
  trace(p, " --- g ---");
  return richardson(T_step, T_half);
}

double UIJKL(Program& p, int i, int j, int k, int l, int slot, bool* ok) {
  if (ok != nullptr) *ok = true;
  if (tracing(p))
    p.units.write(COMMAND_WINDOW_UNIT, "(A,4I1,A)",
                  {std::string_view(" --- T"), i, j, k, l, std::string_view(" soll berechnet werden")});
  if (slot < 0 || i < 1 || i > 6) return 0.0;
  for (int m : {j, k, l})
    if (m < 1 || m > 7) return 0.0;
  if (j != k || j != l) return 0.0;
  // The second-order coefficient T_ijj that the offset runs subtract.
  double Tjj = 0.0;
  if (slot == 0) {
    trace(p, " --- 1 ---");
    bool t_ok = true;
    Tjj = TIJK(p, i, j, j, &t_ok);
    if (!t_ok) {
      set_failed(ok);
      return 0.0;
    }
    p.units.write(COMMAND_WINDOW_UNIT, "(A,4I1,A,E12.6)", {std::string_view(" --- T"), i, j, k, l, std::string_view(" Tijj="), Tjj});
  } else {
    // A stored slot holds rows 1..5 and the pairs of coordinates 1..6 only.
    const int pair = IL2(j, j);
    if (slot <= HIGHER_ORDER_SLOTS && i <= 5 && pair > 0) Tjj = p.HIGHER_ORDER.T(slot, i, pair);
  }
  bool orbit = false;
  if (j == 7) j = k = l = 6, orbit = true;
  KeptSettings kept(p);
  p.BEAM_STATE.start_trajectory.fill(0.0);
  kept.linear();
  const double d = offset(p, j, THIRD_ORDER_STEP);
  if (d == 0.0) {
    set_failed(ok);
    return 0.0;
  }
  MATRIX(p);
  trace(p, " --- 5 ---");
  const double Rj = R(p, i, j);
  p.units.write(COMMAND_WINDOW_UNIT, "(A,3I1,A,3E12.6)",
                {std::string_view(" jkl="), j, k, l, std::string_view(" - rij,..k,..l="), Rj, Rj, Rj});
  kept.restore_switches();
  // (X(+δ) − X(−δ) − 2δ·Rj)/(2δ³) at δ = h·d: the terms of even order cancel between the two.
  auto difference = [&](double h, double& U) {
    double sum = 0.0;
    for (const double sign : {1.0, -1.0}) {
      const double delta = sign * h * d;
      if (orbit) {
        start(p, j) = delta;
        if (!closed_orbit(p)) return false;
      }
      start(p, j) = delta;
      MATRIX(p);
      sum += (end_ray(p, i) - delta * Rj + delta * delta * Tjj) / (delta * delta * delta);
    }
    U = sum / 2.0;
    return true;
  };
  double U_step = 0.0, U_half = 0.0;
  if (!difference(1.0, U_step) || !difference(0.5, U_half)) {
    set_failed(ok);
    return 0.0;
  }
  kept.restore_all();
  return richardson(U_step, U_half);
}

std::array<double, 6> third_order_terms(Program& p, int j, int k, int l, bool* ok) {
  if (ok != nullptr) *ok = true;
  std::array<double, 6> V{};
  for (int m : {j, k, l})
    if (m < 1 || m > 6) return V;
  std::array<int, 3> c = {j, k, l};
  std::sort(c.begin(), c.end());
  KeptSettings kept(p);
  double d[3];
  for (int n = 0; n < 3; ++n) {
    d[n] = offset(p, c[static_cast<std::size_t>(n)], THIRD_ORDER_STEP);
    if (d[n] == 0.0) {
      set_failed(ok);
      return V;
    }
  }
  // The end ray of the start ray with the offsets a, b, e on the coordinates of the triple.
  auto end_at = [&](int a, double va, int b, double vb, int e, double ve) {
    auto& X = p.BEAM_STATE.start_trajectory;
    X.fill(0.0);
    X[static_cast<std::size_t>(a - 1)] += va;
    X[static_cast<std::size_t>(b - 1)] += vb;
    X[static_cast<std::size_t>(e - 1)] += ve;
    MATRIX(p);
    return p.BEAM_STATE.running_trajectory;
  };
  // The coefficient of the monomial for every end coordinate by central differences at the steps
  // h·d; each is the third derivative over the number of orders of the triple's indices.
  auto difference = [&](double h) {
    std::array<double, 6> D{};
    const double a = h * d[0], b = h * d[1], e = h * d[2];
    if (c[0] == c[2]) {
      // u³: (f(2a) − 2f(a) + 2f(−a) − f(−2a))/(2a³) over 3!.
      const auto p2 = end_at(c[0], 2.0 * a, c[0], 0.0, c[0], 0.0), p1 = end_at(c[0], a, c[0], 0.0, c[0], 0.0);
      const auto m1 = end_at(c[0], -a, c[0], 0.0, c[0], 0.0), m2 = end_at(c[0], -2.0 * a, c[0], 0.0, c[0], 0.0);
      for (std::size_t i = 0; i < 6; ++i) D[i] = ((p2[i] - 2.0 * p1[i]) + (2.0 * m1[i] - m2[i])) / (2.0 * a * a * a) / 6.0;
      return D;
    }
    if (c[0] == c[1] || c[1] == c[2]) {
      // u²·v: the second difference in u, differenced in v, over 2!.
      const int u = c[1], v = c[0] == c[1] ? c[2] : c[0];
      const double du = c[0] == c[1] ? a : e, dv = c[0] == c[1] ? e : a;
      for (const double sv : {1.0, -1.0}) {
        const auto up = end_at(u, du, v, sv * dv, v, 0.0), mid = end_at(u, 0.0, v, sv * dv, v, 0.0);
        const auto um = end_at(u, -du, v, sv * dv, v, 0.0);
        for (std::size_t i = 0; i < 6; ++i) D[i] += sv * ((up[i] - 2.0 * mid[i]) + um[i]);
      }
      for (double& x : D) x = x / (2.0 * du * du * dv) / 2.0;
      return D;
    }
    // u·v·w: the mixed difference over the eight sign cases.
    for (const double sa : {1.0, -1.0})
      for (const double sb : {1.0, -1.0})
        for (const double se : {1.0, -1.0}) {
          const auto f = end_at(c[0], sa * a, c[1], sb * b, c[2], se * e);
          for (std::size_t i = 0; i < 6; ++i) D[i] += sa * sb * se * f[i];
        }
    for (double& x : D) x = x / (8.0 * a * b * e);
    return D;
  };
  const std::array<double, 6> at_step = difference(1.0), at_half = difference(0.5);
  for (std::size_t i = 0; i < 6; ++i) V[i] = richardson(at_step[i], at_half[i]);
  kept.restore_all();
  return V;
}

}  // namespace tarvo
