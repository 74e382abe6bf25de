// Thin lens (type 1), zero-length quadrupole and thick quadrupole (types 3, 4). The thick lens
// focuses in the first plane of its pair (cos/sin) and defocuses in the second (cosh/sinh); with
// a calculation order of 3 or more it also computes the exact end ray and the second-order
// lengthening of the path.
#include <array>
#include <cmath>
#include <limits>

#include "optics/elements/element_handlers.h"
#include "optics/elements/exact_end_rays.h"
#include "program/program.h"

namespace tarvo {

namespace {

// A thin kick x' += kx·x, y' += ky·y. In a bare run on the reference ray it goes into the
// cumulative matrix directly (rows 2 and 4 take kx and ky times rows 1 and 3).
HandlerExit thin_kick(Program& p, double kx, double ky) {
  EngineRunState& e = p.ENGINE_RUN_STATE;
  const CalcControl& c = p.CALC_CONTROL;
  const int n = c.CALC_DIMENSION == 4 ? 4 : 6;
  if (e.on_axis && c.BARE_RUN && c.UNCOUPLED) {
    Matrix6& C = p.TRANSFER_MATRICES.CUMULATIVE_MATRIX;
    for (int j = 1; j <= n; ++j) {
      C(2, j) += kx * C(1, j);
      C(4, j) += ky * C(3, j);
    }
    return HandlerExit::AfterElement;
  }
  e.slice_count = 1;
  Matrix6& R = p.TRANSFER_MATRICES.SLICE_MATRIX;
  R(2, 1) = kx;
  R(4, 3) = ky;
  return HandlerExit::CommonZeroLength;
}

bool exact_run(const Program& p) { return !p.ENGINE_RUN_STATE.linear_only && p.CALC_CONTROL.CALC_ORDER >= 3; }

// Exact end ray over the whole length L0 and the path lengthening ∫(x'² + y'²)/2 ds.
void exact_end_ray(Program& p, double k, double L0) {
  EngineRunState& e = p.ENGINE_RUN_STATE;
  const auto& X = p.BEAM_STATE.running_trajectory;
  const int i = e.current_element;
  double dL = 0.0;
  e.exact_mask.fill(false);
  if (k == 0.0) {
    e.exact_end_ray[0] = X[0] + L0 * X[1];
    e.exact_end_ray[2] = X[2] + L0 * X[3];
    dL = straight_lengthening(L0, X[1], X[3]);
    e.exact_mask[0] = e.exact_mask[2] = e.exact_mask[4] = true;
  } else {
    const auto fp = static_cast<std::size_t>(e.first_plane), q = static_cast<std::size_t>(e.second_plane);
    const QuadrupoleEndRay map(k, L0);
    map.apply(X[fp - 1], X[fp], X[q - 1], X[q], lengthening_limit(p, i), e.exact_end_ray[fp - 1],
              e.exact_end_ray[fp], e.exact_end_ray[q - 1], e.exact_end_ray[q], dL);
    for (int m = 0; m < 5; ++m) e.exact_mask[static_cast<std::size_t>(m)] = true;
  }
  if (p.CALC_CONTROL.CALC_DIMENSION != 4) e.exact_end_ray[4] = quadrupole_end_z(X[4], e.velocity_lag, L0, dL);
  e.path_lengthening = dL;
}

// cos φ, sin φ, cosh φ, sinh φ.
void quadrupole_functions(double phi, std::array<double, 4>& f) {
  f = {std::cos(phi), std::sin(phi), std::cosh(phi), std::sinh(phi)};
}

// The slice's blocks from the functions of φ = k·l.
void quadrupole_blocks(Matrix6& R, int fp, int q, double k, const std::array<double, 4>& f) {
  const double cs = f[0], sn = f[1], ch = f[2], sh = f[3];
  R(fp, fp) = R(fp + 1, fp + 1) = cs;
  R(fp, fp + 1) = sn / k;
  R(fp + 1, fp) = -k * sn;
  R(q, q) = R(q + 1, q + 1) = ch;
  R(q, q + 1) = sh / k;
  R(q + 1, q) = k * sh;
}

HandlerExit thick_quadrupole(Program& p) {
  EngineRunState& e = p.ENGINE_RUN_STATE;
  const CalcControl& c = p.CALC_CONTROL;
  BeamState& b = p.BEAM_STATE;
  const int i = e.current_element;
  const double L0 = length_parameter(p, i);
  double k = e.strength;
  if (e.chromatic_scaling) k *= e.chromatic_factor;
  if (exact_run(p)) exact_end_ray(p, k, L0);
  if (c.REQUEST_MODE == 4 && e.slice_count < 2) e.slice_count = 2;
  const int n = e.slice_count;
  // z and the flight time follow the lengthened path; the first-order matrix is that of the
  // geometric length (the lengthening is of second order and already in the exact end ray).
  b.slice_length = (L0 + e.path_lengthening) / n;
  b.slice_flight_time = slice_time(p, b.slice_length);
  const double l = L0 / n;
  Matrix6& R = p.TRANSFER_MATRICES.SLICE_MATRIX;
  if (k == 0.0) {
    thick_quadrupole_slice(R, e.first_plane, e.second_plane, k, l);
  } else {
    // The functions of k·l through the run's recent values: a line repeats its quadrupoles.
    const double phi = k * l;
    const auto& f = recall(e.quadrupole_values, {phi}, [&](std::array<double, 4>& v) { quadrupole_functions(phi, v); });
    quadrupole_blocks(R, e.first_plane, e.second_plane, k, f);
  }
  if (c.CALC_DIMENSION != 4) R(5, 6) = e.inv_gamma_sq * l;
  e.slice_apart = true;
  return HandlerExit::Common;
}

}  // namespace

void thick_quadrupole_slice(Matrix6& R, int fp, int q, double k, double l) {
  if (k == 0.0) {
    R(1, 2) = l;
    R(3, 4) = l;
    return;
  }
  std::array<double, 4> f;
  quadrupole_functions(k * l, f);
  quadrupole_blocks(R, fp, q, k, f);
}

HandlerExit thin_lens_handler(Program& p) {
  const double S = p.ELEMENT_TABLE.param(p.ENGINE_RUN_STATE.current_element, 5);
  return thin_kick(p, S, S);
}

HandlerExit quadrupole_handler(Program& p) {
  EngineRunState& e = p.ENGINE_RUN_STATE;
  const ElementTable& t = p.ELEMENT_TABLE;
  const int i = e.current_element;
  if (t.param(i, 4) == 0.0) {
    // In a reversed call the strength acts negated, as for a thick quadrupole.
    double kx = p.CALC_CONTROL.CALL_REVERSED ? -t.param(i, 5) : t.param(i, 5);
    if (e.chromatic_scaling) kx *= e.chromatic_factor * e.chromatic_factor;
    return thin_kick(p, kx, -kx);
  }
  // Only type-3 quadrupoles get attached multipoles from the preparation pass; the earlier build
  // never cuts a magnet into pieces.
  if (std::abs(t.type(i)) == 3 && p.ELEMENT_RECORD2[i].component_first > 0 && !p.earlier_build()) {
    HandlerExit exit = HandlerExit::LoopHead;
    if (cut_into_pieces(p, exit)) return exit;
  }
  // The earlier build takes a quadrupole without strength as a drift of its length.
  if (p.earlier_build() && t.param(i, 5) == 0.0) return drift_slices(p, t.param(i, 4));
  return thick_quadrupole(p);
}

double lengthening_limit(const Program& p, int i) {
  // The earlier build does not bound the lengthening by the aperture value.
  if (p.earlier_build()) return std::numeric_limits<double>::infinity();
  return p.ELEMENT_TABLE.param(i, 6);
}

}  // namespace tarvo
