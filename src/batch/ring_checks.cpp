// MADEIRA and EMIL. EMIL's shear factor divides by a diagonal element; a zero there gives no shear.
#include "batch/ring_checks.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

#include "interp/language.h"
#include "optics/ellipse_helpers.h"
#include "optics/matrix_algebra.h"
#include "optics/matrix_engine.h"
#include "model/start_beam.h"
#include "program/program.h"
#include "ring/ring_services.h"

namespace tarvo {

namespace {

constexpr int RUN_END = 1000000000;  // the run-limit word at the end of the line
// Length of the table that COSM fills here; entries 16 to 21 are the six-vector carried through
// the element rows.
constexpr int MADEIRA_TABLE = 22;

// The other coordinate of the same plane: partner(3) = 4, partner(4) = 3.
int partner(int k) { return k % 2 == 1 ? k + 1 : k - 1; }

double ratio(double a, double b) { return b != 0.0 ? a / b : 0.0; }

// The element rows of the table, one engine step per element.
void element_rows(Program& p, int unit, const std::array<double, MADEIRA_TABLE>& table) {
  CalcControl& c = p.CALC_CONTROL;
  const ElementTable& t = p.ELEMENT_TABLE;
  const BeamState& b = p.BEAM_STATE;
  const std::string_view short_names = message_text(p, 45);
  std::array<double, 25> A{};  // A(1..24)
  for (int steps = 0; steps <= 2 * MAX_ELEMENTS; ++steps) {
    // RUN_LIMIT is cleared before each MATRIX call and read back as the element reached; the step
    // bound ends the walk even without the end word.
    c.RUN_LIMIT = 0;
    const int status = MATRIX(p);
    const int e = c.RUN_LIMIT;
    if (status != 0 || e <= 0 || e > MAX_ELEMENTS || e == RUN_END) break;
    const int type = t.type(e);
    if (type <= 0) continue;
    const Matrix6& R = p.TRANSFER_MATRICES.CUMULATIVE_MATRIX;
    std::array<double, 7> v{};
    // v is the cumulative matrix applied to table entries 16 to 21; its first component is scaled
    // by 0.001, its second is used as it is.
    for (int i = 1; i <= 6; ++i)
      for (int k = 1; k <= 6; ++k) v[static_cast<std::size_t>(i)] += R(i, k) * table[static_cast<std::size_t>(16 + k - 1)];
    const Matrix6& S = p.TRANSFER_MATRICES.CURRENT_BEAM;
    const double s = b.path_position / 1000.0;
    // Uses the previous row's position before A[24] is overwritten: positions 1.2 then 3.0 give
    // 1.8, and the first row gives s, as A starts at zero. Columns not set here print 0.
    A[1] = s - A[24];
    A[10] = -ratio(S(1, 2), b.horizontal_emittance);
    A[11] = ratio(S(1, 1), b.horizontal_emittance);
    A[13] = v[1] * 0.001;
    A[14] = v[2];
    A[15] = -ratio(S(3, 4), b.vertical_emittance);
    A[16] = ratio(S(3, 3), b.vertical_emittance);
    A[24] = s;
    // Each type has an 8-character slot in message text 45; the type is clamped to 1..40, and a
    // slot past the text gives an empty name.
    const auto at = static_cast<std::size_t>(8 * std::clamp(type, 1, 40) - 8);
    const std::string_view name = at < short_names.size() ? short_names.substr(at, 8) : std::string_view();
    std::vector<fio::OutItem> items{name, t.label(e).view().substr(0, 8)};
    for (int k = 1; k <= 24; ++k) items.emplace_back(A[static_cast<std::size_t>(k)]);
    p.units.write(unit, "(A8,1X,A8,3X,F12.5,3F18.10,4(/5F18.10))", items);
  }
}

}  // namespace

int MADEIRA(Program& p, int unit) {
  CalcControl& c = p.CALC_CONTROL;
  // The three settings are kept, the run forced to 6 dimensions and mode 0, and all are restored
  // after the table is written.
  const int dimension = c.CALC_DIMENSION, request = c.REQUEST_MODE, mode = c.CALCULATION_MODE;
  c.CALC_DIMENSION = 6;
  if (mode != 0) {
    c.CALCULATION_MODE = 0;
    EKEL_START(p);
  }
  int status = 0;
  CLORB(p, status);
  if (status > 0) return status;
  std::array<double, MADEIRA_TABLE> table{};
  int count = 0, sx = 0, sy = 0;
  COSM(p, " ", table, count, sx, sy, MADEIRA_TABLE);
  // Example: only x unstable (sx 0, sy 1) gives 12; both unstable give 10.
  if (sx != 1 || sy != 1) return 10 + sx + 2 * sy;
  ELSA_TWISS(p, {table[12], table[13], table[14], table[15]}, 1, 1);
  c.REQUEST_MODE = 3;
  element_rows(p, unit, table);
  c.CALC_DIMENSION = dimension;
  // The matrices were just built in 6 dimensions, so they are marked stale unless the kept
  // dimension is also 6.
  c.MATRICES_STALE = dimension != 6;
  c.REQUEST_MODE = request;
  if (mode != 0) {
    c.CALCULATION_MODE = mode;
    EKEL_START(p);
  }
  return 0;
}

void EMIL(Program& p, Matrix6& a, int n, int mode) {
  TestToolState& s = p.BATCH_STATE.tools;
  Matrix6& T = s.decoupling_transform;
  n = std::clamp(n, 1, 6);
  if (mode != 1) {
    Matrix6 B, C;
    MATTRN(B, T, 6, 6);
    MATMALU(C, a, B, 6, 6, 6);
    MATMALU(a, T, C, 6, 6, 6);
    return;
  }
  Matrix6& W = s.decoupling_work;
  W = a;
  T = Matrix6{};
  MATIDN(T, n);
  // Twelve fixed sweeps; each picks the pair with the largest W(c,r)²/(W(c,c)·W(r,r)). With >= a
  // tie goes to the later pair, and a zero diagonal product counts as 1 when W(c,r) is nonzero.
  for (int sweep = 0; sweep < 12; ++sweep) {
    int r = 0, c = 0;
    double best = -1.0;
    for (int cc = 2; cc <= 6; ++cc) {
      for (int rr = 1; rr < cc; ++rr) {
        if (rr % 2 == 1 && cc == rr + 1) continue;  // (1, 2), (3, 4), (5, 6)
        const double d = W(cc, cc) * W(rr, rr);
        const double q = d != 0.0 ? W(cc, rr) * W(cc, rr) / d : (W(cc, rr) == 0.0 ? 0.0 : 1.0);
        if (q >= best) {
          best = q;
          r = rr;
          c = cc;
        }
      }
    }
    const int r2 = partner(r), c2 = partner(c);
    // Row c takes −h times row r, and partner row r2 takes h times row c2, with the sign of h
    // flipped when r and c differ in parity; the columns get the same steps.
    const double h = W(r, r) != 0.0 ? W(r, c) / W(r, r) : 0.0;
    const bool same_parity = r % 2 == c % 2;
    const double f = same_parity ? h : -h;
    const double g = -h;
    for (int k = 1; k <= n; ++k) {
      W(r2, k) += f * W(c2, k);
      W(c, k) += g * W(r, k);
    }
    for (int k = 1; k <= n; ++k) {
      W(k, r2) += f * W(k, c2);
      W(k, c) += g * W(k, r);
    }
    // T takes each step with the opposite sign, over the leading n rows only.
    for (int k = 1; k <= n; ++k) {
      T(k, c2) -= f * T(k, r2);
      T(k, r) -= g * T(k, c);
    }
  }
  a = W;
}

}  // namespace tarvo
