// ELSA, ELSA_TWISS, ELSA_DISP, KOPPTEST, MKTEST and ELFIT.
#include "optics/ellipse_helpers.h"

#include <array>
#include <cmath>
#include <string>
#include <string_view>

#include "interp/output_path.h"
#include "model/engine_messages.h"
#include "optics/matrix_algebra.h"
#include "model/start_beam.h"
#include "platform/fio/internal_file.h"
#include "program/program.h"

namespace tarvo {

namespace {

// S(k, 7) := e_k: the entered ellipse values.
void entered(BeamState& b, int k, double value) { b.S(k, 7) = value; }

}  // namespace

// With s11x > 0 the present BEAM_MATRIX is copied to kept_beam before all 49 entries are zeroed,
// so no term of the old beam, the seventh row and column included, survives the install. A call
// with s11x ≤ 0 copies back whatever the last install kept: all zeros if none has been made.
void ELSA(Program& p, double s11x, double s12x, double ex, double s11y, double s12y, double ey) {
  BeamState& b = p.BEAM_STATE;
  EllipseHelperState& h = p.ELLIPSE_HELPERS;
  if (s11x > 0.0) {
    h.kept_beam = b.BEAM_MATRIX;
    b.BEAM_MATRIX.fill(0.0);
    b.S(1, 1) = s11x;
    b.S(1, 2) = b.S(2, 1) = s12x;
    // S22 follows from ε² = S11·S22 − S12². For example, s11 = 4, s12 = 1 and ε = 3 give S22 = (9
    // + 1)/4 = 2.5, and 4·2.5 − 1 = 9.
    b.S(2, 2) = (ex * ex + s12x * s12x) / s11x;
    // The vertical plane is filled only for s11y ≠ 0. Otherwise it stays zero from the fill above.
    if (s11y != 0.0) {
      b.S(3, 3) = s11y;
      b.S(3, 4) = b.S(4, 3) = s12y;
      b.S(4, 4) = (ey * ey + s12y * s12y) / s11y;
    }
  } else {
    b.BEAM_MATRIX = h.kept_beam;
  }
  // Both branches end here, so EKEL_START sees either the installed matrix or the restored one.
  EKEL_START(p);
}

void ELSA_TWISS(Program& p, const std::array<double, 4>& f, int dox, int doy) {
  BeamState& b = p.BEAM_STATE;
  const auto& D = b.start_dispersion;
  if (dox != 0) {
    // Each entered value is the plane's emittance times its optical function, times 0.001. For
    // example, an emittance of 10 and f[0] = 2 give e1 = 0.02.
    entered(b, 1, b.horizontal_emittance * f[0] * 0.001);
    entered(b, 2, b.horizontal_emittance * f[1] * 0.001);
    // D[0..3] are the start dispersion of coordinates 1..4. The seventh row takes S(7, 6) times
    // them.
    b.S(7, 1) = b.S(7, 6) * D[0];
    b.S(7, 2) = b.S(7, 6) * D[1];
  }
  if (doy != 0) {
    entered(b, 3, b.vertical_emittance * f[2] * 0.001);
    entered(b, 4, b.vertical_emittance * f[3] * 0.001);
    b.S(7, 3) = b.S(7, 6) * D[2];
    b.S(7, 4) = b.S(7, 6) * D[3];
  }
  // The loop below adds the dispersive part to the matrix that EKEL leaves, so it must run after
  // EKEL.
  EKEL(p);
  // The dispersive part of each plane asked for: S(6, u) = S66·D, added to the betatron block.
  for (int plane = 0; plane < 2; ++plane) {
    if ((plane == 0 ? dox : doy) == 0) continue;
    // u is 1 for x and 3 for y. D[u − 1] and D[u] are that plane's D and D'.
    const int u = 2 * plane + 1;
    const double d = D[static_cast<std::size_t>(u - 1)], dp = D[static_cast<std::size_t>(u)];
    b.S(6, u) = b.S(6, 6) * d;
    b.S(6, u + 1) = b.S(6, 6) * dp;
    // This is the T·S·Tᵀ sum for a beam without earlier dp/p correlation. For example, S66 = 4 and
    // d = 0.5 give S(6, u) = 2, and S(u, u) gains 1.
    b.S(u, u) += b.S(6, u) * d;
    b.S(u + 1, u + 1) += b.S(6, u + 1) * dp;
    // The off-diagonal sum is written once and then mirrored, so both halves hold the same value.
    b.S(u + 1, u) = b.S(u, u + 1) + b.S(6, u) * dp;
    b.S(u, u + 1) = b.S(u + 1, u);
    b.S(u, 6) = b.S(6, u);
    b.S(u + 1, 6) = b.S(6, u + 1);
  }
  EKEL_START(p);
}

void ELSA_DISP(Program& p, Matrix6& sb) {
  BeamState& b = p.BEAM_STATE;
  Matrix6 T = Matrix6::identity();
  // T is the identity with the dispersion in column 6, rows 1 to 4.
  for (int k = 1; k <= 4; ++k) T(k, 6) = b.start_dispersion[static_cast<std::size_t>(k - 1)];
  // This writes into the caller's sb, so the caller sees the changed (6, 6) entry after the call.
  sb(6, 6) = b.S(6, 6);
  Matrix6 Tt, W, S;
  MATTRN(Tt, T, 6, 6);
  MATMAL(W, sb, Tt, 6, 6, 6);
  MATMAL(S, T, W, 6, 6, 6);
  // Only the 6×6 block is replaced. Row 7 is set on the next line.
  for (int j = 1; j <= 6; ++j)
    for (int i = 1; i <= 6; ++i) b.S(i, j) = S(i, j);
  for (int k = 1; k <= 4; ++k) b.S(7, k) = b.S(7, 6) * b.start_dispersion[static_cast<std::size_t>(k - 1)];
  // The entered values are read back from the transformed matrix, so they agree with what
  // EKEL_START loads.
  entered(b, 1, b.S(1, 1));
  entered(b, 2, b.S(1, 2));
  entered(b, 3, b.S(3, 3));
  entered(b, 4, b.S(3, 4));
  EKEL_START(p);
}

bool KOPPTEST(const Program& p) {
  const BeamState& b = p.BEAM_STATE;
  // Only exact zeros count as uncoupled: a rounding residue in any tested entry reports coupling.
  if (b.S(3, 1) != 0.0 || b.S(4, 1) != 0.0 || b.S(3, 2) != 0.0 || b.S(4, 2) != 0.0) return true;
  for (int k = 1; k <= 5; ++k)
    if (b.S(6, k) != 0.0) return true;
  return false;
}

// Mode 1 acts only when the last mode-0 call found the structure, so mode 0 must first see the
// same matrix before it is inverted. Any other mode changes nothing.
int MKTEST(Program& p, Matrix6& C, int mode) {
  bool& structure = p.ELLIPSE_HELPERS.structure;
  if (mode == 0) {
    bool s = C(6, 5) == 0.0;
    for (int i = 1; i <= 2; ++i)
      for (int j = 3; j <= 4; ++j) s = s && C(j, i) == 0.0 && C(i, j) == 0.0;
    for (int i = 1; i <= 4; ++i) s = s && C(6, i) == 0.0 && C(i, 5) == 0.0;
    structure = s;
  } else if (mode == 1 && structure) {
    // Mode 1 zeroes exactly the entries that mode 0 tested, which clears what the inversion left
    // there by rounding.
    C(6, 5) = 0.0;
    for (int i = 1; i <= 2; ++i)
      for (int j = 3; j <= 4; ++j) C(j, i) = C(i, j) = 0.0;
    for (int i = 1; i <= 4; ++i) C(6, i) = C(i, 5) = 0.0;
  }
  return mode;
}

bool ELFIT(Program& p, double xc, double yc, std::span<const double> xs, std::span<const double> ys, int n, double& r1,
           double& r2, double& r3) {
  // With fewer than four points the function reports success and leaves r1, r2 and r3 as the
  // caller had them.
  if (n < 4) return true;
  const auto x = [&](int k) { return xs[static_cast<std::size_t>(k - 1)]; };
  const auto y = [&](int k) { return ys[static_cast<std::size_t>(k - 1)]; };
  if (n == 4) {
    if (xs.size() < 4 || ys.size() < 4) return false;
    for (int k = 1; k <= 4; ++k)
      p.LINE_BUFFER.set_line(k, fio::format_record("(I3,A,2F10.5)", {k, std::string_view(": "), x(k) - xc, y(k) - yc}));
    ZEISIG(p, 4, 0);
    // The midpoints of points 1–2 and 2–3 are taken relative to the centre. For example, midpoints
    // (2, 0) and (0, 1) give r2 = 4 and r3 = 1, the same values the least-squares branch returns
    // for that ellipse.
    const double a1 = (x(1) + x(2)) / 2.0 - xc, b1 = (y(1) + y(2)) / 2.0 - yc;
    const double a2 = (x(2) + x(3)) / 2.0 - xc, b2 = (y(2) + y(3)) / 2.0 - yc;
    r1 = 0.0;
    r2 = a1 * a1 + a2 * a2;
    r3 = b1 * b1 + b2 * b2;
    return true;
  }
  // Midpoint k reads points k and k + 1, so each span needs n + 1 entries.
  if (xs.size() < static_cast<std::size_t>(n) + 1 || ys.size() < static_cast<std::size_t>(n) + 1) return false;
  // S[1..8] are the sums S1..S8 named below, and S[0] stays 0.
  double S[9] = {};
  for (int k = 1; k <= n; ++k) {
    const double u = (x(k) + x(k + 1)) / 2.0 - xc, v = (y(k) + y(k + 1)) / 2.0 - yc;
    S[1] += u * u;
    S[2] += u * v;
    S[3] += v * v;
    S[4] += u * u * u * u;
    S[5] += u * u * u * v;
    S[6] += u * u * v * v;
    S[7] += u * v * v * v;
    S[8] += v * v * v * v;
  }
  // The least-squares conditions of r3·u² − 2·r1·u·v + r2·v² = 1 over the midpoints:
  //   S4·r3 − 2S5·r1 + S6·r2 = S1,  S5·r3 − 2S6·r1 + S7·r2 = S2,  S6·r3 − 2S7·r1 + S8·r2 = S3,
  // solved as one system (an elimination through S5 fails for an upright ellipse, where S5 = 0).
  std::array<double, 9> M = {S[4], S[5], S[6], -2.0 * S[5], -2.0 * S[6], -2.0 * S[7], S[6], S[7], S[8]};
  double det = 0.0;
  std::array<int, 3> L{}, N{};
  // Afterwards M is read as the inverse, with entry (i, j) at M[i + 3j], the same column-wise
  // layout as the coefficients above.
  DMINV(M, 3, det, L, N);
  // A zero determinant results when, for example, all midpoints lie on one line through the
  // centre, because the three equations then become proportional.
  if (det == 0.0 || !std::isfinite(det)) {
    engine_message(p, EngineText::EllipseFitDegenerate);
    return false;
  }
  const std::array<double, 3> rhs = {S[1], S[2], S[3]};
  std::array<double, 3> solution{};  // r3, r1, r2
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t j = 0; j < 3; ++j) solution[i] += M[i + 3 * j] * rhs[j];
  const double c3 = solution[0], c1 = solution[1], c2 = solution[2];
  // The results are the coefficients divided by E = c2·c3 − c1². The fit is refused when E is 0 or
  // any quotient is not finite.
  const double E = c2 * c3 - c1 * c1;
  if (E == 0.0 || !std::isfinite(c1 / E) || !std::isfinite(c2 / E) || !std::isfinite(c3 / E)) {
    engine_message(p, EngineText::EllipseFitDegenerate);
    return false;
  }
  r1 = c1 / E;
  r2 = c2 / E;
  r3 = c3 / E;
  return true;
}

}  // namespace tarvo
