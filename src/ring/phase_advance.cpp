// MYTEIL: the betatron phase advances over a range of the line, from the matched periodic ellipse.
#include <cmath>

#include "optics/ellipse_helpers.h"
#include "optics/matrix_engine.h"
#include "program/program.h"
#include "ring/ring_services.h"

namespace tarvo {

int MYTEIL(Program& p, int first, int last, double& mu_h, double& mu_v) {
  mu_h = mu_v = 0.0;
  CalcControl& c = p.CALC_CONTROL;
  if (c.MATRICES_STALE || c.RESULTS_STALE) {
    int status = 0;
    MATRIX_TRACK(p, 0, status);
  }
  const Matrix6& R = p.TRANSFER_MATRICES.CUMULATIVE_MATRIX;
  // β and a of each plane, kept from the last stable evaluation.
  auto& twiss = p.RING_STATE.period_twiss;
  bool stable[2] = {false, false};
  for (int plane = 0; plane < 2; ++plane) {
    const int u = 2 * plane + 1;
    const double cs = (R(u, u) + R(u + 1, u + 1)) / 2.0;
    if (!(std::fabs(cs) < 1.0)) continue;
    const double s = std::sqrt(1.0 - cs * cs);
    double beta = R(u, u + 1) / s, a = (cs - R(u, u)) / s;
    if (beta <= 0.0) {
      beta = -beta;
      a = -a;
    }
    twiss[static_cast<std::size_t>(2 * plane)] = beta;
    twiss[static_cast<std::size_t>(2 * plane + 1)] = a;
    stable[plane] = true;
  }
  if (!stable[0] && !stable[1]) return 0;
  // An unstable plane gets a unit ellipse: the start beam needs σ11 > 0 in both planes.
  auto ellipse = [&](int plane, std::size_t k) {
    if (!stable[plane]) return k % 2 == 0 ? 1.0 : 0.0;
    return twiss[k];
  };
  ELSA(p, ellipse(0, 0), ellipse(0, 1), 1.0, ellipse(1, 2), ellipse(1, 3), 1.0);
  MATRVB(p, 1, first - 1, 0, 4, 1);
  const Matrix6 S = p.TRANSFER_MATRICES.CURRENT_BEAM;
  MATRVB(p, first, last, 0, 4, 2);
  double* mu[2] = {&mu_h, &mu_v};
  for (int plane = 0; plane < 2; ++plane) {
    if (!stable[plane]) continue;
    const int u = 2 * plane + 1;
    double m = std::atan2(R(u, u + 1), S(u, u) * R(u, u) + S(u, u + 1) * R(u, u + 1));
    if (m < 0.0) m += 6.2831853072;
    *mu[plane] = m;
  }
  ELSA(p, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0);
  return 0;
}

}  // namespace tarvo
