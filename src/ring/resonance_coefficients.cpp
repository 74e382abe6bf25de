// RESKOF. The beta functions and phase advances at the multipoles come from the cumulative
// matrices of the line after every element (MATROSE), carried with the matched start ellipse.
#include "ring/resonance_coefficients.h"

#include <cmath>
#include <cstdlib>
#include <numbers>

#include "interp/small_utilities.h"
#include "model/element_queries.h"
#include "optics/ellipse_helpers.h"
#include "optics/matrix_cache.h"
#include "optics/matrix_engine.h"
#include "program/program.h"
#include "ring/ring_services.h"

namespace tarvo {

namespace {

constexpr int NO_PERIODIC_SOLUTION = 1507;  // " +++ error: no periodic solution; no resonance coefficient"
constexpr double TWO_PI = 6.2831853072;
constexpr double MILLI = static_cast<double>(0.001f);
constexpr double F[11] = {0, 1, 1, 2, 6, 24, 120, 720, 5040, 40320, 362880};  // F(k) = (k − 1)!

// The optics at the exit of one element of a periodic beam: β (m) per plane, phase (degrees).
struct Optics {
  double beta_h = 0.0, beta_v = 0.0, mu_h = 0.0, mu_v = 0.0;
};

// Phase advance (rad) of one plane from the start to the exit through R, started with β0 and the
// program's alpha a0: tan μ = R12 / (β0·R11 + a0·R12).
double phase(const std::array<double, 42>& R, int u, double beta0, double a0) {
  const double r11 = R[static_cast<std::size_t>((u - 1) + 6 * (u - 1))];
  const double r12 = R[static_cast<std::size_t>((u - 1) + 6 * u)];
  return std::atan2(r12, beta0 * r11 + a0 * r12);
}

double beta_at(const std::array<double, 42>& R, int u, double beta0, double a0) {
  const double r11 = R[static_cast<std::size_t>((u - 1) + 6 * (u - 1))];
  const double r12 = R[static_cast<std::size_t>((u - 1) + 6 * u)];
  const double gamma0 = (1.0 + a0 * a0) / beta0;
  // σ11 of the carried ellipse per unit emittance: R11²β0 + 2R11R12·a0 + R12²γ0 (a0 = σ12/ε).
  return r11 * r11 * beta0 + 2.0 * r11 * r12 * a0 + r12 * r12 * gamma0;
}

}  // namespace

int RESKOF(Program& p, int M, int N, int P, std::array<double, 2>& K, double& dele, int trace) {
  const int aM = std::abs(M), aN = std::abs(N);
  if (aM > 6 || aN > 6) return 0;
  CalcControl& c = p.CALC_CONTROL;
  BeamState& b = p.BEAM_STATE;
  const int kind = aN % 2 == 0 ? 21 : 22;
  const double s = (1 - 2 * ((aN / 2) % 2)) * (2 * (aN % 2) - 1);

  const int mode = c.CALCULATION_MODE;
  const std::int16_t order = c.CALC_ORDER, dimension = c.CALC_DIMENSION;
  c.CALCULATION_MODE = 0;
  c.CALC_ORDER = 0;
  mark_for_recalculation(c);
  auto restore = [&] {
    c.CALC_ORDER = order;
    c.CALC_DIMENSION = dimension;
    c.REQUEST_MODE = 0;
    c.CALCULATION_MODE = mode;
    mark_for_recalculation(c);
  };

  std::array<double, 20> w{};
  int count = 0, fx = 0, fy = 0;
  COSM(p, "S", w, count, fx, fy, static_cast<int>(w.size()));
  if (fx != 1 || fy != 1) {
    restore();
    EKEL_START(p);
    return NO_PERIODIC_SOLUTION;
  }
  const double eh = b.horizontal_emittance, ev = b.vertical_emittance;
  const double bh = w[12], ah = w[13], bv = w[14], av = w[15];  // mm; program alpha
  ELSA(p, eh * bh * 0.001, eh * ah * 0.001, eh * 0.001, ev * bv * 0.001, ev * av * 0.001, ev * 0.001);
  const double delta = M * b.TUNE_COUNTS[0] + N * b.TUNE_COUNTS[1] - P;
  const double NP = std::max<int>(c.SUPERPERIODS, 1);
  const double R = NP * static_cast<double>(p.TIME_STATE.LINE_LENGTH_SP) * 0.001 / TWO_PI;  // m
  c.CALC_DIMENSION = 4;
  K = {0.0, 0.0};

  const ElementTable& t = p.ELEMENT_TABLE;
  const int last = std::min(c.END_ELEMENT, t.count);
  if (MATROSE(p) == 0) {
    const auto& records = p.MATRIX_CACHE.records;
    double z = 0.0, mu_h = 0.0, mu_v = 0.0, last_h = 0.0, last_v = 0.0;
    for (int j = 2; j <= last && static_cast<std::size_t>(j) <= records.size(); ++j) {
      const auto& Rj = records[static_cast<std::size_t>(j - 1)];
      z += ELNG(p, j);
      // Continuous phases: each element advances them by less than π.
      const double ph = phase(Rj, 1, bh, ah), pv = phase(Rj, 3, bv, av);
      mu_h += std::remainder(ph - last_h, TWO_PI);
      mu_v += std::remainder(pv - last_v, TWO_PI);
      last_h = ph;
      last_v = pv;
      if (t.type(j) != kind) continue;
      const int o = t.subtype(j) % 10;
      if (o < 1 || o > 9) continue;  // no order: no term
      const double k = t.param(j, 5);
      double fakt = F[o] * std::pow(10.0, 3 * o - 3) * s * k * R / std::pow(2.0 * R, o / 2.0);
      const double beta_h = beta_at(Rj, 1, bh, ah) * 0.001, beta_v = beta_at(Rj, 3, bv, av) * 0.001;  // σ11/εh in m
      if (M != 0) fakt *= std::pow(beta_h, aM / 2.0);
      if (N != 0) fakt *= std::pow(beta_v, aN / 2.0);
      const double mh = mu_h * 180.0 / std::numbers::pi, mv = mu_v * 180.0 / std::numbers::pi;
      const double argu = (M * mh - N * mv) * std::numbers::pi / 180.0 - (delta / R) * MILLI * z;
      K[0] += fakt * std::cos(argu);
      K[1] += fakt * std::sin(argu);
      if (trace > 1) {
        trace_list(p, {std::string_view(" NR"), j - 1, std::string_view(": FAKT="), fakt, std::string_view(" ARGU="), argu,
                       std::string_view(" KAPPA="), K[0], K[1]});
        trace_list(p, {std::string_view("   BH,BV,MYH,MYV,Z="), beta_h, beta_v, mh, mv, z});
      }
    }
  }
  restore();
  MATRIX(p);

  const double cn = NP / (F[aM + 1] * F[aN + 1] * TWO_PI);
  K = {cn * K[0], cn * K[1]};
  double a = std::hypot(K[0], K[1]);
  const int radius_power = (aM + aN - 2) / 2;
  if (radius_power != 0) a *= std::pow(R / TWO_PI, radius_power);
  if (aM != 2) a *= std::pow(eh * std::numbers::pi * 1e-6, (aM - 2) / 2);
  if (aN != 2) a *= std::pow(ev * std::numbers::pi * 1e-6, (aN - 2) / 2);
  if (M * N < 0)
    dele = a * std::numbers::pi * 1e-6 * (aN * eh + aM * ev);
  else
    dele = a * std::numbers::pi * 1e-6 * (N * N * eh + M * M * ev);
  ELSA(p, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0);
  // The engine holds the run with the matched beam, not with the start beam just put back.
  mark_for_recalculation(c);
  return 0;
}

}  // namespace tarvo
