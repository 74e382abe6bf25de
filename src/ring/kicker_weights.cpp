// TRAFEEKO from two full ellipse runs, kicker to each monitor.
#include "ring/kicker_weights.h"

#include "optics/matrix_engine.h"
#include "program/program.h"

namespace tarvo {

// Monitor type 29 gives u = 1 (R12, R22 of the horizontal plane), type 30 gives u = 3 (R34, R44).
int TRAFEEKO(Program& p, int i, int j, int k, double& c1, double& c2) {
  constexpr int WRONG_COMBINATION = 302;
  if (!(i < j && j < k)) return WRONG_COMBINATION;
  const ElementTable& t = p.ELEMENT_TABLE;
  if (i < 1 || k > t.count) return WRONG_COMBINATION;
  const int type = t.type(i);
  if (type != 21 && type != 22) return WRONG_COMBINATION;
  const int monitor = type + 8;
  if (t.type(j) != monitor || t.type(k) != monitor) return WRONG_COMBINATION;
  const int u = 2 * monitor - 57;
  const Matrix6& R = p.TRANSFER_MATRICES.CUMULATIVE_MATRIX;
  MATRVB(p, i, j, 0, 6, 1);
  // R refers to the cumulative matrix, which the second run overwrites, so the responses to j must
  // be read before it.
  const double a = R(u, u + 1), b = R(u + 1, u + 1);
  MATRVB(p, i, k, 0, 6, 1);
  const double c = R(u, u + 1), d = R(u + 1, u + 1);
  // Cramer's rule: D = (b·c − d·a)/1000, so c1·a + c2·c = (d·a − b·c)/D = −1000 and c1·b + c2·d =
  // 0.
  const double D = (b * c - d * a) / 1000.0;
  if (D == 0.0) return WRONG_COMBINATION;
  c1 = d / D;
  c2 = -b / D;
  return 0;
}

}  // namespace tarvo
