// SCANBER: the end displacement that one steering multipole causes.
#include "optics/steering_response.h"

#include <cstdlib>

#include "optics/matrix_engine.h"
#include "program/program.h"

namespace tarvo {

int SCANBER(Program& p, int element, int j, double& value) {
  value = 0.0;
  CalcControl& c = p.CALC_CONTROL;
  const ElementTable& t = p.ELEMENT_TABLE;
  // Only an element after the first and before the end element has a stretch behind it to track;
  // otherwise the result is 0 with value 0.
  if (element <= 1 || element >= c.END_ELEMENT || element > t.count) return 0;
  const int type = t.type(element);
  const bool horizontal = (j == 1 || j == 2) && type == 21;
  const bool vertical = (j == 3 || j == 4) && type == 22;
  if (!horizontal && !vertical) return 0;
  // The caller's calculation order is kept and put back right after the run.
  const std::int16_t kept_order = c.CALC_ORDER;
  c.CALC_ORDER = 0;
  MATRVB(p, element + 1, c.END_ELEMENT, 0, 4, 2);
  c.CALC_ORDER = kept_order;
  const Matrix6& R = p.TRANSFER_MATRICES.CUMULATIVE_MATRIX;
  // The end effect of a unit slope kick times the strength. For example, R(1,2) = 3 and a strength
  // of 0.002 give 0.006.
  value = R(j, horizontal ? 2 : 4) * t.param(element, 5);
  return j;
}

}  // namespace tarvo
