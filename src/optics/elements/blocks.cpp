// Block definitions (type 13) and references (type 14): the walk through repeated and mirrored
// blocks and the calls of a block or of a single element from a reference. Both handlers only
// move the walk (current element, step, the block stack of ELEMENT_WALK shared with NEXTEL) and go
// back to the loop head; the loop head adds the step, so a handler that wants element k next
// sets the current element to k − step.
#include <algorithm>

#include "optics/elements/element_handlers.h"
#include "program/program.h"

namespace tarvo {

namespace {

constexpr int BLOCK_DEFINITION = 13;

bool in_line(const ElementTable& t, int k) { return k >= 1 && k <= t.count; }

// A bracket at k whose partner is a block bracket linking back to it (the preparation pass pairs
// them; an unpaired bracket links to itself).
bool paired(const ElementTable& t, int k) {
  const int partner = t.link(k);
  if (!in_line(t, partner) || partner == k) return false;
  return std::abs(t.type(partner)) == BLOCK_DEFINITION && t.link(partner) == k;
}

// A block may be entered at k walking in direction `step`: forward at its opening bracket,
// backward at its closing bracket.
bool enterable(const ElementTable& t, int k, int step) {
  if (!paired(t, k)) return false;
  if (step > 0) return t.subtype(k) != 0 && t.link(k) > k;
  return t.subtype(k) == 0 && t.link(k) < k;
}

// The block opened at `opening` is already open on a level of the stack: calling it from inside
// itself would repeat it within itself.
bool block_open(const ElementWalk& w, const ElementTable& t, int opening) {
  const int closing = t.link(opening);
  for (int d = 1; d <= w.WALK_DEPTH; ++d)
    if (w.WALK_LEVEL_END[static_cast<std::size_t>(d)] == opening || w.WALK_LEVEL_END[static_cast<std::size_t>(d)] == closing)
      return true;
  return false;
}

}  // namespace

HandlerExit block_definition_handler(Program& p) {
  EngineRunState& e = p.ENGINE_RUN_STATE;
  ElementWalk& w = p.ELEMENT_WALK;
  const ElementTable& t = p.ELEMENT_TABLE;
  const int i = e.current_element;
  const int n = w.WALK_DEPTH;
  if (n >= 1 && w.WALK_LEVEL_END[static_cast<std::size_t>(n)] == i) {
    const int r = w.WALK_PASSES[static_cast<std::size_t>(n)];
    if (r >= 1) {
      e.current_element = t.link(i);
      w.WALK_PASSES[static_cast<std::size_t>(n)] = r - 1;
      e.end_reached = false;
    } else if (r == -2) {
      // End of the forward half of a mirrored block: the walk turns back to the other bracket.
      w.WALK_LEVEL_END[static_cast<std::size_t>(n)] = t.link(i);
      e.step = -1;
      w.WALK_PASSES[static_cast<std::size_t>(n)] = -1;
      if (e.end_reached) {
        w.WALK_RETURN[static_cast<std::size_t>(n)] = -1;
        e.end_reached = false;
      }
    } else {
      // The level closes (a count below −2 cannot arise: the entry keeps only −2 and counts).
      e.current_element = w.WALK_RETURN[static_cast<std::size_t>(n)];
      if (e.current_element < 0) e.end_reached = true;
      w.WALK_RETURN[static_cast<std::size_t>(n)] = 0;
      if (w.WALK_MATRIX_REF_LEVEL == n) w.WALK_MATRIX_REF_LEVEL = 0;
      if (r == -1) e.step = w.WALK_SAVED_STEP[static_cast<std::size_t>(n)];
      w.WALK_DEPTH = n - 1;
      // A reversed call ends with its block: what follows is computed as before the call.
      p.CALC_CONTROL.CALL_REVERSED = w.WALK_SAVED_REVERSED[static_cast<std::size_t>(n)];
    }
    return HandlerExit::LoopHead;
  }
  if (n >= WALK_LEVELS) return HandlerExit::LoopHead;  // walked once, in line
  if (!enterable(t, i, e.step)) {
    w.WALK_RETURN[static_cast<std::size_t>(n + 1)] = 0;  // an unpaired bracket is walked in line
    return HandlerExit::LoopHead;
  }
  const int level = n + 1;
  w.WALK_DEPTH = level;
  // A block met in line keeps the reversal in force (a call saved it when it set its own).
  if (w.WALK_RETURN[static_cast<std::size_t>(level)] == 0) {
    w.WALK_SAVED_REVERSED[static_cast<std::size_t>(level)] = p.CALC_CONTROL.CALL_REVERSED;
    w.WALK_RETURN[static_cast<std::size_t>(level)] = t.link(i);
  }
  // A mirrored block met from its closing bracket is entered at its opening one, so that it runs
  // forward first.
  if (e.step < 0 && t.subtype(t.link(i)) == -1) e.current_element = t.link(i);
  const int k = e.current_element;
  w.WALK_LEVEL_END[static_cast<std::size_t>(level)] = t.link(k);
  int r = t.subtype(k) - 1;
  if (r == -1) r = t.subtype(t.link(k)) - 1;
  if (r == -1 || r < -2) r = 0;
  w.WALK_PASSES[static_cast<std::size_t>(level)] = r;
  if (r == -2) {
    w.WALK_SAVED_STEP[static_cast<std::size_t>(level)] = e.step;
    e.step = 1;
  }
  return HandlerExit::LoopHead;
}

HandlerExit reference_handler(Program& p) {
  EngineRunState& e = p.ENGINE_RUN_STATE;
  ElementWalk& w = p.ELEMENT_WALK;
  CalcControl& c = p.CALC_CONTROL;
  const ElementTable& t = p.ELEMENT_TABLE;
  const int i = e.current_element;
  const int n = w.WALK_DEPTH;
  e.reference_label = t.label(i);
  const int target = t.link(i);
  if (target <= 0) return HandlerExit::LoopHead;
  int& marker = w.WALK_MATRIX_REF_LEVEL;
  if (n >= 1 && w.WALK_LEVEL_END[static_cast<std::size_t>(n)] == i) {
    // Back from a single-element call.
    e.step = w.WALK_SAVED_STEP[static_cast<std::size_t>(n)];
    if (marker == n) marker = 0;
    e.end_reached = marker == 0 && i >= c.END_ELEMENT;
    w.WALK_DEPTH = n - 1;
    c.CALL_REVERSED = w.WALK_SAVED_REVERSED[static_cast<std::size_t>(n)];
    return HandlerExit::LoopHead;
  }
  if (n >= WALK_LEVELS || !in_line(t, target) || target == i) return HandlerExit::LoopHead;
  const bool block_call = std::abs(t.type(target)) == BLOCK_DEFINITION;
  if (block_call) {
    // Only an opening bracket with a partner is called; an unpaired block would open a level that
    // no element closes, and a block open on the stack would call itself.
    const bool callable = t.subtype(target) != 0 && paired(t, target) && t.link(target) > target &&
                          t.subtype(t.link(target)) == 0 && !block_open(w, t, target);
    if (!callable) return HandlerExit::LoopHead;
  }
  const int first = c.LISTING_FIRST <= 2 ? 1 : c.LISTING_FIRST;
  e.listing_not_begun = e.listing_not_begun && (marker > 0 || i < first);
  if (marker == 0) marker = n + 1;
  // The call's own reversal holds inside it; the one in force comes back when its level closes.
  w.WALK_SAVED_REVERSED[static_cast<std::size_t>(n + 1)] = c.CALL_REVERSED;
  c.CALL_REVERSED = t.coupling(i) == -1;
  if (block_call) {
    if (e.end_reached) {
      w.WALK_RETURN[static_cast<std::size_t>(n + 1)] = -1;
      e.end_reached = false;
    } else {
      w.WALK_RETURN[static_cast<std::size_t>(n + 1)] = i;
    }
    e.current_element = (e.step > 0 ? target : t.link(target)) - e.step;
    return HandlerExit::LoopHead;
  }
  e.end_reached = false;
  e.single_element_call = true;
  w.WALK_DEPTH = n + 1;
  w.WALK_LEVEL_END[static_cast<std::size_t>(n + 1)] = i;
  w.WALK_SAVED_STEP[static_cast<std::size_t>(n + 1)] = e.step;
  e.step = i - target;
  e.current_element = target - e.step;
  return HandlerExit::LoopHead;
}

}  // namespace tarvo
