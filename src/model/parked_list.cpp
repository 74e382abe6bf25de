// SPARTA: a short, flat working list in place of the user's line. The walk expands the blocks,
// drops what has no effect and merges equal neighbours; the compact list is written into the free
// top of the table, and a reflection of the table about its middle (position p with 20002 − p)
// exchanges the two lists. The same reflection brings the user's list back.
#include <algorithm>

#include "model/parked_list.h"
#include "model/element_walk.h"
#include "model/preparation_pass.h"
#include "program/program.h"

namespace tarvo {

namespace {

constexpr int MIRROR = MAX_ELEMENTS + 2;  // position p pairs with MIRROR − p
constexpr int MAX_PAIRS = (MAX_ELEMENTS - 2) / 2;

void reflect(Program& p, int pairs) {
  ElementTable& t = p.ELEMENT_TABLE;
  for (int j = 1; j <= std::min(pairs, MAX_PAIRS); ++j) t.swap_elements(j + 1, MIRROR - (j + 1));
}

void finish(Program& p, int count, int state) {
  CalcControl& c = p.CALC_CONTROL;
  p.ELEMENT_TABLE.count = count;
  c.END_ELEMENT = count;
  c.COMPRESSION_STATE = static_cast<std::int16_t>(state);
  mark_for_recalculation(c);
  c.START_ELEMENT = 1;
  VARUS(p);
}

// What decides whether two neighbours merge: the kind (0 never), the strength value and, for
// dipoles and deflectors, parameter 6.
struct Run {
  int kind = 0;
  double value = 0.0;
  double p6 = 0.0;
};

// The merging kind of a delivered element, or −1 when it is dropped. Elements whose map is not a
// function of their length alone (kicks, rotations, matrices, thin lenses) never merge.
int merge_kind(const ElementTable& t, int i, double& value, bool reversed) {
  const int type = t.type(i);
  const double p4 = t.param(i, 4);
  value = t.param(i, 5);
  switch (type) {
    case 1: case 11: case 15: case 21: case 22:
      if (value == 0.0) return -1;
      if (reversed) value = -value;
      return 0;
    case 3: case 4: case 23: case 24:
      if (reversed) value = -value;
      return value == 0.0 ? 2 : type;
    case 2:
      return p4 == 0.0 ? -1 : 2;
    case 5: case 6: case 25: case 26:
      return p4 == 0.0 ? -1 : type;
    case 29: case 30: case 38: case 39:
      return -1;
    default:
      return 0;  // 7..10, 12, 16..20, 27, 28, 31..37: kept, never merged
  }
}

void park(Program& p, int margin) {
  ElementTable& t = p.ELEMENT_TABLE;
  const int N = t.count;
  int w = MAX_ELEMENTS + 1;
  Run previous;
  NEXTEL_START(p, 1, N, 1, 1);
  NEXTEL(p);  // element 1 keeps its place
  for (int i = NEXTEL(p); i != 0; i = NEXTEL(p)) {
    double value = 0.0;
    const int kind = merge_kind(t, i, value, p.CALC_CONTROL.CALL_REVERSED);
    if (kind < 0) continue;
    const Run run{kind, value, t.param(i, 6)};
    const bool bend = kind == 5 || kind == 6 || kind == 25 || kind == 26;
    if (kind > 0 && run.kind == previous.kind && run.value == previous.value && (!bend || run.p6 == previous.p6)) {
      t.param(w, 4) += t.param(i, 4);
      continue;
    }
    --w;
    if (w <= margin + N) return;  // no room: nothing is parked
    const int label_element = p.ELEMENT_WALK.WALK_RECORD.REC_ELEMENT;
    t.clear_element(w);
    t.ELEMENT_CODES[w] = t.ELEMENT_CODES[i];
    t.ELEMENT_PARAMS[w] = t.ELEMENT_PARAMS[i];
    t.param(w, 5) = value;
    t.ELEMENT_TEXT[w] = t.ELEMENT_TEXT[label_element >= 1 ? label_element : i];
    previous = run;
  }
  const int n = MAX_ELEMENTS + 1 - w;
  reflect(p, std::max(n, N - 1));
  p.COMPRESSION_STORE.parked_count = N;
  finish(p, n + 1, 3);
}

}  // namespace

void SPARTA(Program& p, int mode, int margin) {
  CalcControl& c = p.CALC_CONTROL;
  const int state = c.COMPRESSION_STATE;
  if (mode >= 1 && state == 0) {
    c.END_ELEMENT = p.ELEMENT_TABLE.count;
    if (p.ELEMENT_TABLE.count < MAX_ELEMENTS) park(p, std::max(margin, 0));
    return;
  }
  if (mode == 0 && state == 3) {
    const int N = p.COMPRESSION_STORE.parked_count;
    reflect(p, N - 1);
    finish(p, N, 0);
  }
  // Any other call does nothing: another kind's compression keeps its period end.
}

}  // namespace tarvo
