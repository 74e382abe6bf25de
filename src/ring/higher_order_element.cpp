// HIGHMAT: the whole line as one transport matrix element (type 32) of order 1 to 3. The transfer
// data go into two slots of HIGHER_ORDER; the line stays parked behind the element count and comes
// back on the expansion.
#include <algorithm>
#include <array>

#include "ring/compression.h"
#include "model/element_queries.h"
#include "model/element_stretches.h"
#include "model/preparation_pass.h"
#include "ring/higher_order_coefficients.h"
#include "optics/matrix_engine.h"
#include "program/program.h"
#include "ring/ring_services.h"

namespace tarvo {

namespace {

// The map about the reference: the first-order matrix of a run from the zero start ray (a run
// from the user's start ray would linearise the multipoles about that ray, and the second-order
// terms would add their feed-down once more), the Taylor coefficients of second and third order.
void fill_slots(Program& p, int order, int s) {
  HigherOrder& h = p.HIGHER_ORDER;
  const std::array<double, 6> start = p.BEAM_STATE.start_trajectory;
  p.BEAM_STATE.start_trajectory.fill(0.0);
  MATRIX(p);
  p.BEAM_STATE.start_trajectory = start;
  h.FIRST_ORDER[static_cast<std::size_t>(s)] = p.TRANSFER_MATRICES.CUMULATIVE_MATRIX;
  h.FIRST_ORDER[static_cast<std::size_t>(s + 1)] = p.TRANSFER_MATRICES.CUMULATIVE_MATRIX;
  if (order >= 2) {
    for (int i = 1; i <= 5; ++i)
      for (int m = 1; m <= SECOND_ORDER_PAIRS; ++m) {
        const IndexPair& jk = PAIR_TABLE[static_cast<std::size_t>(m - 1)];
        h.T(s, i, m) = h.T(s + 1, i, m) = TIJK(p, i, jk.j, jk.k);
      }
  }
  if (order == 3) {
    // Each triple's monomial once, as the transport of a stored map applies it.
    for (int m = 1; m <= THIRD_ORDER_TRIPLES; ++m) {
      const IndexTriple& jkl = TRIPLE_TABLE[static_cast<std::size_t>(m - 1)];
      const std::array<double, 6> V = third_order_terms(p, jkl.j, jkl.k, jkl.l);
      for (int i = 1; i <= 4; ++i) h.U(s, i, m) = h.U(s + 1, i, m) = V[static_cast<std::size_t>(i - 1)];
    }
  }
  h.SLOT_ORDER[static_cast<std::size_t>(s)] = order;
  h.SLOT_ORDER[static_cast<std::size_t>(s + 1)] = order;
}

void compress(Program& p, int order, int s) {
  ElementTable& t = p.ELEMENT_TABLE;
  CalcControl& c = p.CALC_CONTROL;
  VARUS(p);
  note_uncompressed_tunes(p);
  fill_slots(p, order, s);
  float ax = 0.0f, ay = 0.0f;
  for (int e = 2; e <= c.END_ELEMENT; ++e) {
    const int type = t.type(e);
    if (type != 3 && type != 5 && type != 6 && type != 23 && type != 24) continue;
    if (ax < t.param(e, 6)) ax = static_cast<float>(t.param(e, 6));
    if (ay < t.param(e, 7)) ay = static_cast<float>(t.param(e, 7));
  }
  // The path length of the stretch the element maps: the line up to its end (TEIL), in single
  // precision as the preparation pass keeps the length of the whole line.
  double length = 0.0, bend = 0.0;
  ELLANG(p, 1, c.END_ELEMENT, length, bend);
  length = static_cast<double>(static_cast<float>(length));
  const int user_end = c.END_ELEMENT;
  COPELE(p, t.count - 1, t.count, 1);
  p.COMPRESSION_STORE.highmat_count = t.count;
  p.COMPRESSION_STORE.form_end_before = user_end;
  const int i = 2;
  t.label(i) = "T-Matrix 1";
  t.type(i) = 32;
  t.subtype(i) = 1;
  t.coupling(i) = 0;
  t.param(i, 4) = length;
  t.param(i, 5) = 0.0;
  t.param(i, 6) = ax;
  t.param(i, 7) = ay;
  // No device name, second text or extended labels: a device write must not reach the magnet that
  // the copied element stood for.
  t.param(i, 8) = 0.0;
  t.ELEMENT_NOMEN[i].clear();
  ElementText& text = t.ELEMENT_TEXT[i];
  text.second_text.clear();
  text.xl.clear();
  text.xxl.clear();
  text.xl_length = text.xxl_length = 0;
  t.count = 2;
  c.END_ELEMENT = 2;
  c.RESULTS_STALE = c.MATRICES_STALE = true;
  c.COMPRESSION_STATE = 4;
  c.START_ELEMENT = 1;
  VARUS(p);
}

void expand(Program& p) {
  ElementTable& t = p.ELEMENT_TABLE;
  CalcControl& c = p.CALC_CONTROL;
  t.count = p.COMPRESSION_STORE.highmat_count;
  c.END_ELEMENT = t.count;
  c.COMPRESSION_STATE = 0;
  COPELE_DELETE(p, 2, 3, 0, 0, -1);
  c.END_ELEMENT = form_period_end(p);
  c.RESULTS_STALE = c.MATRICES_STALE = true;
  c.START_ELEMENT = 1;
  VARUS(p);
}

}  // namespace

int highmat_refusal(const Program& p, int order) {
  const int state = p.CALC_CONTROL.COMPRESSION_STATE;
  if (order == 0 || order < 0) return 0;
  if (state != 0) return 165;
  if (order > 3) return 1201;
  if (p.ELEMENT_TABLE.count < 3) return 1200;
  if (p.ELEMENT_TABLE.count + 2 > MAX_ELEMENTS) return 145;
  return 0;
}

void HIGHMAT(Program& p, int order, int slot) {
  if (slot < 1 || slot > HIGHER_ORDER_SLOTS - 1 || order < 0) return;
  if (order == 0) {
    if (p.CALC_CONTROL.COMPRESSION_STATE == 4) expand(p);
    return;
  }
  if (highmat_refusal(p, order) != 0) return;
  compress(p, order, slot);
}

}  // namespace tarvo
