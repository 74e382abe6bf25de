// The random stripper position of the particle-cloud transport.
#include "optics/stripper_position.h"

#include <array>
#include <string_view>

#include "interp/small_utilities.h"
#include "model/element_queries.h"
#include "optics/matrix_cache.h"
#include "optics/matrix_engine.h"
#include "program/program.h"

namespace tarvo {

namespace {

// Stores the stripper index, its stretch length (parameter 4) and z0, the summed lengths of
// elements 2..n−1. It then passes the seed of CALC_CONTROL to RANDOM_ before any particle draws.
void prepare(Program& p, int n) {
  ModelState& s = p.MODEL_STATE;
  s.stripper = n;
  s.stripper_width = p.ELEMENT_TABLE.param(n, 4);
  double z0 = 0.0;
  for (int k = 2; k <= n - 1; ++k) z0 += ELNG(p, k);
  s.stripper_position = z0;
  RANDOM_(p, p.CALC_CONTROL.RANDOM_SEED);
  show_list(p, {std::string_view(" Stripper: #"), n - 1, std::string_view(" l="), s.stripper_width,
                std::string_view(" bis dahin:"), z0},
            0);
}

}  // namespace

int STRI_POS(Program& p, int n) {
  ElementTable& t = p.ELEMENT_TABLE;
  CalcControl& c = p.CALC_CONTROL;
  if (n > 0) {
    if (n > t.count) return 2;
    prepare(p, n);
    return 0;
  }
  const ModelState& s = p.MODEL_STATE;
  const int S = s.stripper;
  if (S < 1 || S > t.count) return 2;
  // The stripper carries type −33 through the first part and is put back to 33 before it runs
  // alone.
  t.type(S) = -33;
  // For example, position 1200, width 50 and a draw of 0.4 give a target of 1220.
  const double target = s.stripper_position + static_cast<double>(RANDOM_(p, 0)) * s.stripper_width;
  const int saved_end = c.END_ELEMENT;
  double z = s.stripper_position;
  int j = S + 1;
  // Finds the first element behind the stripper whose end passes the target.
  for (; j <= t.count; ++j) {
    z += ELNG(p, j);
    if (z > target) break;
  }
  // No element reaches the target, so there is one unsplit run.
  if (j > t.count) {
    const int status = MATRIX(p);
    t.type(S) = 33;
    return status == 0 ? 0 : 1;
  }
  const double l = ELNG(p, j);
  const double P = t.param(j, 4);
  // With z = 1225, target 1220 and l = 20, f = 0.25. The first part gets 0.75·P and the second
  // part 0.25·P.
  const double f = (z - target) / l;
  int status = 0;
  // First part: up to the stripping point, with the element behind masked.
  t.param(j, 4) = (1.0 - f) * P;
  const int after = j + 1 <= t.count ? t.type(j + 1) : 0;
  if (j + 1 <= t.count) t.type(j + 1) = 0;
  const int type_j = t.type(j);
  // Starting at j − 1 keeps the type 7 or 8 element in front of j inside the first part.
  const bool behind_face = (type_j == 5 && t.type_or_none(j - 1) == 7) || (type_j == 6 && t.type_or_none(j - 1) == 8);
  c.START_ELEMENT = behind_face ? j - 1 : j;
  std::array<double, 6> ray{};
  // Moves the start ray to the end of the element before the start. Any nonzero status here or
  // later skips the remaining runs.
  status |= MATROSE_TRANS(p, c.START_ELEMENT - 1, p.BEAM_STATE.start_trajectory, ray);
  if (status == 0) {
    p.BEAM_STATE.start_trajectory = ray;
    // Stops the first part after element j.
    c.RUN_LIMIT = j;
    status |= MATRIX(p);
  }
  if (j + 1 <= t.count) t.type(j + 1) = after;
  t.type(S) = 33;
  // The stripper alone, then the second part from the stripping point on.
  if (status == 0) status |= MATRIX_RUN(p, S, 1);
  // Mode 1 set the end element to 20000, so the saved one is restored.
  c.END_ELEMENT = saved_end;
  t.param(j, 4) = f * P;
  const int before = t.type(j - 1);
  t.type(j - 1) = 0;
  // Mode 3 has no run limit, so the second part runs from j to the end element.
  if (status == 0) status |= MATRIX_RUN(p, j, 3);
  t.type(j - 1) = before;
  t.param(j, 4) = P;
  c.START_ELEMENT = 1;
  return status == 0 ? 0 : 1;
}

}  // namespace tarvo
