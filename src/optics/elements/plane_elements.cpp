// The small elements of one plane: the plane matrix (types 9, 10) applies the 2x2 block of
// parameters 4 to 7 once; the monitor (types 29, 30) writes the trajectory's position into its
// parameter 4; the electric deflecting field (types 25, 26) is an electrostatic bend over its arc.
#include "optics/elements/element_handlers.h"
#include "program/program.h"

namespace tarvo {

double electric_bend_slice(Matrix6& R, int bp, int q, double n, double beta, double rho, double theta, double L,
                           double g, bool six) {
  // Focusing: x'' + (3 − n − β²)/ρ²·x = (2 − β²)·δ/ρ in the bending plane, y'' + (n − 1)/ρ²·y = 0.
  const double Kp = 3.0 - n - beta * beta, Kq = n - 1.0;
  const double path = bend_slice(R, bp, q, Kp, Kq, rho, theta, L, g, six);
  if (!six) return 0.0;
  // A particle at x meets the potential energy p0·v0·x/ρ: its momentum there is p0·(1 + δ − x/ρ),
  // and its electric rigidity p·v changes by Kc = 2 − β² times that. So the field drives the
  // bending plane by Kc·δ/ρ (bend_slice solved x'' + Kp/ρ²·x = δ/ρ), and the particle, slower
  // outside, falls behind by Kc·x/ρ per unit length (bend_slice: x/ρ): the dispersion and the
  // path row scale by Kc, the path term by Kc².
  const double Kc = 2.0 - beta * beta;
  R(bp, 6) *= Kc;
  R(bp + 1, 6) *= Kc;
  R(5, bp) *= Kc;
  R(5, bp + 1) *= Kc;
  const double sub = Kc * Kc * path;
  R(5, 6) = g * L - sub;
  return sub;
}

HandlerExit plane_matrix_handler(Program& p) {
  const EngineRunState& e = p.ENGINE_RUN_STATE;
  const ElementTable& t = p.ELEMENT_TABLE;
  const int i = e.current_element;
  const int k = e.first_plane;
  Matrix6& R = p.TRANSFER_MATRICES.SLICE_MATRIX;
  R(k, k) = t.param(i, 4);
  R(k + 1, k) = e.strength;
  R(k, k + 1) = t.param(i, 6);
  R(k + 1, k + 1) = t.param(i, 7);
  return HandlerExit::CommonZeroSlices;
}

HandlerExit monitor_handler(Program& p) {
  const EngineRunState& e = p.ENGINE_RUN_STATE;
  p.ELEMENT_TABLE.param(e.current_element, 4) =
      p.BEAM_STATE.running_trajectory[static_cast<std::size_t>(e.first_plane - 1)];
  return HandlerExit::CommonZeroLength;
}

HandlerExit electric_deflector_handler(Program& p) {
  const EngineRunState& e = p.ENGINE_RUN_STATE;
  BeamState& b = p.BEAM_STATE;
  const int i = e.current_element;
  const double angle = p.ELEMENT_TABLE.param(i, 4) * b.degree_factor / e.slice_count;
  const double rho = e.strength;
  if (angle != 0.0 && rho == 0.0) return refuse_element(p, EngineText::ZeroRadius, i);
  b.slice_length = angle * rho;
  b.slice_flight_time = slice_time(p, b.slice_length);
  if (angle == 0.0) return HandlerExit::Common;
  // The field index n: 1 (cylindrical), or parameter 6 while the field-index mode is on.
  const double n = p.CALC_CONTROL.FIELD_INDEX_MODE ? p.ELEMENT_TABLE.param(i, 6) : 1.0;
  electric_bend_slice(p.TRANSFER_MATRICES.SLICE_MATRIX, e.first_plane, e.second_plane, n, b.velocity / 100.0, rho,
                      angle, b.slice_length, e.inv_gamma_sq, p.CALC_CONTROL.CALC_DIMENSION != 4);
  return HandlerExit::Common;
}

}  // namespace tarvo
