// A quadrupole or dipole with attached multipoles is computed in n equal pieces with the kicks of
// its multipoles between them. The loop visits the magnet n + 1 times (the step is 0 meanwhile);
// the piece length or angle lives in the engine state, never in the element table.
#include <algorithm>

#include "optics/elements/element_handlers.h"
#include "optics/matrix_algebra.h"
#include "program/program.h"

namespace tarvo {

bool cut_into_pieces(Program& p, HandlerExit& exit) {
  EngineRunState& e = p.ENGINE_RUN_STATE;
  const CalcControl& c = p.CALC_CONTROL;
  const ElementTable& t = p.ELEMENT_TABLE;
  PieceState& s = e.piece;
  const int i = e.current_element;
  if (s.counter == 0 || s.element != i) {
    s = PieceState{};
    s.element = i;
    s.saved_step = e.step;
    e.step = 0;
    s.count = std::max(t.subtype(i), 2);
    s.piece_value = t.param(i, 4) / s.count;
    s.slices_per_piece = (c.SPACE_CHARGE || c.REQUEST_MODE == 3) ? 6 : 1;
    e.slice_count = s.slices_per_piece;
    s.counter = 1;
    s.hide_before = false;
    s.hide_after = true;
    return false;
  }
  if (s.counter == s.count) {
    e.step = s.saved_step;
    s = PieceState{};
    exit = HandlerExit::LoopHead;
    return true;
  }
  const int first = p.ELEMENT_RECORD2[i].component_first;
  const int last = std::min(p.ELEMENT_RECORD2[i].component_last, t.count);
  for (int j = std::max(first, 1); j <= last; ++j) {
    const int type = t.type(j);
    if ((type != 21 && type != 22) || t.subtype(j) > 0) continue;
    MULTIPOL(p, j, -(t.subtype(j) % 10), t.param(j, 5) / (s.count - 1));
  }
  MATIDN(p.TRANSFER_MATRICES.SLICE_MATRIX, c.CALC_DIMENSION == 4 ? 4 : 6);
  e.slice_count = s.slices_per_piece;
  s.counter += 1;
  s.hide_before = true;
  s.hide_after = s.counter != s.count;
  return false;
}

}  // namespace tarvo
