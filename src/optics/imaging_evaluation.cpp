// ATYP, ATYP_PRINT and AUFL: what the end of the line does with the beam.
#include "optics/imaging_evaluation.h"

#include <array>
#include <cmath>

#include "interp/language.h"
#include "interp/output_path.h"
#include "optics/matrix_engine.h"
#include "model/start_beam.h"
#include "program/program.h"

namespace tarvo {

namespace {

// print_sizes selects the BTYP comparison; false selects ATYP's. The emittance switch is set
// before the single-particle return.
void evaluate_end_drift(Program& p, bool print_sizes) {
  p.RUN_FLAGS.emittance_switch = print_sizes;
  CalcControl& c = p.CALC_CONTROL;
  if (c.CALCULATION_MODE == 1) return;
  const ElementTable& t = p.ELEMENT_TABLE;
  // Walk back over the final drift section: thin lenses, drifts and pole-face rotations (class 1
  // for types 1 and 2, class 4 for types 7 and 8; a switched-off element has no class).
  double L = 0.0;
  int last = 0;
  int element_class = 0;
  // (type + 1)/2 maps types 1 and 2 to class 1 and types 7 and 8 to class 4. The sum of parameter
  // 4 is L. `last` stops at the first other element, or at element 1 if every element is in the
  // drift.
  for (int i = c.END_ELEMENT; i >= 1; --i) {
    last = i;
    element_class = (t.type(i) + 1) / 2;
    if (element_class != 1 && element_class != 4) break;
    L += t.param(i, 4);
  }
  if (L == 0.0) {
    show_message(p, 136, {}, 0);
    return;
  }
  // Only class 2 (types 3 and 4) gets F or D, from the sign of parameter 5. A line made only of
  // drift elements gets "*".
  const std::string_view letter = element_class != 2 ? "*" : t.param(last, 5) < 0.0 ? "F" : "D";
  if (c.RESULTS_STALE) MATRIX(p);
  const Matrix6& B = p.TRANSFER_MATRICES.CURRENT_BEAM;
  double a, b, a2, b2;
  std::int32_t fx, fy;
  // fx is 1 when L²·σ22 exceeds σ11.
  if (print_sizes) {
    a = B(1, 1);
    b = L * L * B(2, 2);
    a2 = B(3, 3);
    b2 = L * L * B(4, 4);
    fx = b > a ? 1 : 0;
    fy = b2 > a2 ? 1 : 0;
  } else {
    // a > b is the same as σ12 > σ11/L. Example: σ11 = 4, L = 2, σ12 = 3 gives b = 1, so fx = 1.
    a = B(1, 2);
    b = 2.0 * B(1, 1) / L - B(1, 2);
    a2 = B(3, 4);
    b2 = 2.0 * B(3, 3) / L - B(3, 4);
    fx = a > b ? 1 : 0;
    fy = a2 > b2 ? 1 : 0;
  }
  show_message(p, print_sizes ? 137 : 135, {letter, fx, fy, a, b, a2, b2}, 0);
}

}  // namespace

void ATYP(Program& p) { evaluate_end_drift(p, false); }

void ATYP_PRINT(Program& p) { evaluate_end_drift(p, true); }

void AUFL(Program& p) {
  CalcControl& c = p.CALC_CONTROL;
  BeamState& beam = p.BEAM_STATE;
  const std::int16_t dimension = c.CALC_DIMENSION;
  const std::int32_t mode = c.CALCULATION_MODE;
  // Any other mode or dimension is switched to a four-dimensional ellipse run first. The original
  // values are put back further down.
  const bool as_is = mode == 0 && dimension == 4;
  p.RUN_FLAGS.emittance_switch = as_is;

  // The end beam of a four-dimensional ellipse run.
  if (as_is) {
    if (c.RESULTS_STALE) MATRIX(p);
  } else {
    c.CALC_DIMENSION = 4;
    c.CALCULATION_MODE = 0;
    EKEL_START(p);
    MATRIX(p);
  }
  const Matrix6& B = p.TRANSFER_MATRICES.CURRENT_BEAM;
  // B refers to CURRENT_BEAM, which the test-ray run overwrites, so the ellipse entries are copied
  // first.
  const double s11 = B(1, 1), s12 = B(1, 2), s22 = B(2, 2);
  const double s33 = B(3, 3), s34 = B(3, 4), s44 = B(4, 4);

  // The test ray of dp/p = 0.001 through the line; the start ray of BEAM_MATRIX stays as it was.
  c.CALC_DIMENSION = 6;
  c.CALCULATION_MODE = 1;
  c.SPACE_CHARGE = false;
  std::array<double, 6> kept{};
  // Row 7 is the start ray. It is saved, set to dp/p = 0.001 only while EKEL_START reads it, and
  // then put back.
  for (int k = 1; k <= 6; ++k) kept[static_cast<std::size_t>(k - 1)] = beam.S(7, k);
  for (int k = 1; k <= 6; ++k) beam.S(7, k) = k == 6 ? 0.001 : 0.0;
  EKEL_START(p);
  for (int k = 1; k <= 6; ++k) beam.S(7, k) = kept[static_cast<std::size_t>(k - 1)];
  MATRIX(p);
  // Column 1 of the test-ray run's matrix, halved.
  const double hx = B(1, 1) / 2.0, hx1 = B(2, 1) / 2.0;
  const double hy = B(3, 1) / 2.0, hy1 = B(4, 1) / 2.0;

  c.CALC_DIMENSION = dimension;
  c.CALCULATION_MODE = mode;
  // SPACE_CHARGE is not restored from a saved value but derived again: on only in mode 0 with a
  // non-zero current.
  c.SPACE_CHARGE = mode == 0 && beam.BEAM_CURRENT != 0.0;
  EKEL_START(p);

  if (hx == 0.0 && hy == 0.0) {
    show_message(p, 140, {}, 0);
    return;
  }
  // The horizontal plane wins whenever it has a non-zero term.
  const bool horizontal = hx != 0.0;
  const double h = horizontal ? hx : hy;
  const double h1 = horizontal ? hx1 : hy1;
  const double a11 = horizontal ? s11 : s33;
  const double a12 = horizontal ? s12 : s34;
  const double a22 = horizontal ? s22 : s44;
  // Example: a11 = 1, a12 = 0, a22 = 1, h = 0.002, h1 = 0 give d = 0, w = 1, q = 1, resolution =
  // 2, efficiency = 100 and effective ≈ 2.
  const double d = -h1 / h;
  const double w = a22 + 2.0 * d * a12 + d * d * a11;
  const double q = (a11 * a22 - a12 * a12) / w;
  const double resolution = std::fabs(h) / (std::sqrt(q) * 0.001);
  const double efficiency = std::sqrt(q / a11) * 100.0;
  // The factor is the single-precision 0.01 widened, which is not exactly the double 0.01.
  const double effective = resolution * static_cast<double>(0.01f) * efficiency;
  show_message(p, horizontal ? 138 : 139, {resolution, efficiency, effective}, 0);
}

}  // namespace tarvo
