// The element walk (NEXTEL_START, NEXTEL) and the widening of a range to whole blocks (VOBIS).
// The walk relies on the preparation pass having paired the block brackets. Brackets that are not
// so paired (before the first pass, or after an edit) are walked in line, and a closing bracket met
// in the walking direction without an open level (a walk that starts inside a block) is passed
// over: the walk always terminates.
#include "model/element_walk.h"

#include <algorithm>
#include <limits>

#include "program/program.h"

namespace tarvo {

namespace {

constexpr int BLOCK_DEFINITION = 13;
constexpr int REFERENCE = 14;
constexpr int TOOL_BOX = 31;

bool is_tilde_label(const FixedText<16>& label) { return label == "~"; }

// A block bracket at `k` whose partner is a block bracket linking back to it.
bool paired(const ElementTable& t, int k) {
  const int partner = t.link(k);
  if (partner < 1 || partner > t.count || partner == k) return false;
  const int partner_type = t.type(partner) < 0 ? -t.type(partner) : t.type(partner);
  return partner_type == BLOCK_DEFINITION && t.link(partner) == k;
}

// A block may be entered at `k` when walking in direction `step`: forward at its opening bracket,
// backward at its closing bracket.
bool enterable(const ElementTable& t, int k, int step) {
  if (!paired(t, k)) return false;
  const int partner = t.link(k);
  if (step > 0) return t.subtype(k) != 0 && partner > k;
  return t.subtype(k) == 0 && partner < k;
}

int end_walk(Program& p) {
  ElementWalk& w = p.ELEMENT_WALK;
  w.current = 0;
  w.end_flag = true;
  p.CALC_CONTROL.CALL_REVERSED = false;
  return 0;
}

// Block definition met at w.current. Changes the walk's position and levels; delivers nothing.
void block_bracket(Program& p) {
  ElementWalk& w = p.ELEMENT_WALK;
  const ElementTable& t = p.ELEMENT_TABLE;
  const int d = w.WALK_DEPTH;
  if (d >= 1 && w.WALK_LEVEL_END[d] == w.current) {
    const int passes = w.WALK_PASSES[d];
    if (passes > 0) {
      w.current = t.link(w.current);
      w.WALK_PASSES[d] = passes - 1;
      w.end_flag = false;
    } else if (passes == -2) {
      w.WALK_LEVEL_END[d] = t.link(w.current);
      w.WALK_STEP = -1;
      w.WALK_PASSES[d] = -1;
      if (w.end_flag) {
        w.WALK_RETURN[d] = -1;
        w.end_flag = false;
      }
    } else {
      if (passes == -1) w.WALK_STEP = w.WALK_SAVED_STEP[d];
      w.current = w.WALK_RETURN[d];
      if (w.current < 0) w.end_flag = true;
      w.WALK_RETURN[d] = 0;
      if (w.WALK_REF_LEVEL == d) w.WALK_REF_LEVEL = 0;
      w.WALK_DEPTH = d - 1;
      // A reversed call ends with its block: what follows is walked as before the call.
      p.CALC_CONTROL.CALL_REVERSED = w.WALK_SAVED_REVERSED[d];
    }
    return;
  }
  if (d >= WALK_LEVELS) return;  // walked once, in line
  if (!enterable(t, w.current, w.WALK_STEP)) {
    w.WALK_RETURN[d + 1] = 0;  // an unpaired bracket is walked in line
    return;
  }
  w.WALK_DEPTH = d + 1;
  // A block met in line keeps the reversal in force (a call saved it when it set its own).
  if (w.WALK_RETURN[d + 1] == 0) w.WALK_SAVED_REVERSED[d + 1] = p.CALC_CONTROL.CALL_REVERSED;
  if (w.WALK_RETURN[d + 1] == 0) w.WALK_RETURN[d + 1] = t.link(w.current);
  // A mirrored block met from its closing end is entered at its opening, so that it runs forward first.
  if (w.WALK_STEP < 0 && t.subtype(t.link(w.current)) == -1) w.current = t.link(w.current);
  w.WALK_LEVEL_END[d + 1] = t.link(w.current);
  int passes = t.subtype(w.current) - 1;
  if (passes == -1 && t.link(w.current) > 0) passes = t.subtype(t.link(w.current)) - 1;
  // Only a count of passes (0 and up) or −2 (mirrored) is meaningful at the entry.
  if (passes == -1 || passes < -2) passes = 0;
  w.WALK_PASSES[d + 1] = passes;
  if (passes == -2) {
    w.WALK_SAVED_STEP[d + 1] = w.WALK_STEP;
    w.WALK_STEP = 1;
  }
}

// A reference the walk may follow into a block: the opening bracket of a paired block that lies
// behind it in the table.
bool callable_block(const ElementTable& t, int target) {
  if (t.subtype(target) == 0 || t.link(target) == 0) return false;
  if (!paired(t, target)) return false;
  const int closing = t.link(target);
  return closing > target && t.subtype(closing) == 0;
}

// The block whose opening bracket is `target` is open on one of the walk's levels: a call of it
// from inside would repeat the block within itself up to the nesting limit, multiplying the walk.
bool block_open(const ElementWalk& w, const ElementTable& t, int target) {
  const int closing = t.link(target);
  for (int d = 1; d <= w.WALK_DEPTH; ++d)
    if (w.WALK_LEVEL_END[d] == target || w.WALK_LEVEL_END[d] == closing) return true;
  return false;
}

// Reference met at w.current. Changes the walk's position and levels; delivers nothing.
void reference(Program& p) {
  ElementWalk& w = p.ELEMENT_WALK;
  const ElementTable& t = p.ELEMENT_TABLE;
  const int d = w.WALK_DEPTH;
  w.reference_label = t.label(w.current);
  w.reference_number = w.current;
  const int target = t.link(w.current);
  if (target <= 0) return;
  if (d >= 1 && w.WALK_LEVEL_END[d] == w.current) {
    // The called single element has been walked: the level closes.
    w.WALK_STEP = w.WALK_SAVED_STEP[d];
    if (w.WALK_REF_LEVEL == d) w.WALK_REF_LEVEL = 0;
    w.end_flag = (w.current == w.end && w.WALK_REF_LEVEL == 0);
    w.WALK_DEPTH = d - 1;
    if (w.WALK_DEPTH == 0) w.WALK_LABEL.clear();
    p.CALC_CONTROL.CALL_REVERSED = w.WALK_SAVED_REVERSED[d];
    return;
  }
  if (d >= WALK_LEVELS) return;
  if (target > t.count || target == w.current) return;
  const bool block_call = t.type(target) == BLOCK_DEFINITION;
  if (block_call && (!callable_block(t, target) || block_open(w, t, target))) return;

  if (w.WALK_REF_LEVEL == 0) w.WALK_REF_LEVEL = d + 1;
  if (w.WALK_LABEL.is_blank()) w.WALK_LABEL = t.label(w.current);
  // The call's own reversal holds inside it; the one in force comes back when its level closes.
  w.WALK_SAVED_REVERSED[d + 1] = p.CALC_CONTROL.CALL_REVERSED;
  p.CALC_CONTROL.CALL_REVERSED = (t.coupling(w.current) == -1);

  if (!block_call) {
    w.end_flag = false;
    w.WALK_DEPTH = d + 1;
    w.WALK_LEVEL_END[d + 1] = w.current;
    w.WALK_SAVED_STEP[d + 1] = w.WALK_STEP;
    w.WALK_STEP = w.current - target;
    w.current = target - w.WALK_STEP;
    return;
  }
  if (w.end_flag) {
    w.WALK_RETURN[d + 1] = -1;
    w.end_flag = false;
  } else {
    w.WALK_RETURN[d + 1] = w.current;
  }
  if (w.WALK_STEP > 0)
    w.current = target - w.WALK_STEP;
  else
    w.current = t.link(target) - w.WALK_STEP;
}

void tool_box(Program& p) {
  ElementWalk& w = p.ELEMENT_WALK;
  const ElementTable& t = p.ELEMENT_TABLE;
  const int partner = t.link(w.current);
  if (partner >= 1 && partner <= t.count) {
    if ((w.WALK_STEP > 0 && partner > w.current) || (w.WALK_STEP < 0 && partner < w.current)) w.current = partner;
  }
  w.end_flag = (w.current == w.end);
}

}  // namespace

void NEXTEL_START(Program& p, int from, int to, int level, int mode) {
  ElementWalk& w = p.ELEMENT_WALK;
  const int nel = p.ELEMENT_TABLE.count;
  w.start = std::max(from, 1);
  w.skip_bound = -from;
  if (to > 0) {
    w.end = std::min(to, nel);
    w.count_limit = std::numeric_limits<std::int32_t>::max();
  } else {
    w.end = nel;
    w.count_limit = -to;
  }
  w.end_flag = w.end < w.start;
  w.level = std::max(level, 1);
  w.mode = mode;
  w.WALK_STEP = 1;
  w.current = w.start - 1;
  w.WALK_RECORD.REC_COUNT = 0;
  for (int d = 1; d <= WALK_LEVELS; ++d) w.WALK_RETURN[d] = 0;
  w.WALK_DEPTH = 0;
  w.WALK_REF_LEVEL = 0;
  w.reference_label.clear();
  w.reference_number = 0;
  w.WALK_RECORD.REC_REVERSED = false;
  p.CALC_CONTROL.CALL_REVERSED = false;
}

int NEXTEL(Program& p) {
  ElementWalk& w = p.ELEMENT_WALK;
  const ElementTable& t = p.ELEMENT_TABLE;
  for (;;) {
    if (w.end_flag) return end_walk(p);
    const int next = w.current + w.WALK_STEP;
    if (w.WALK_STEP == 0 || next <= 0 || next > t.count) return end_walk(p);
    w.current = next;
    if (w.current == w.end && w.WALK_REF_LEVEL == 0) w.end_flag = true;

    const int code = t.type(w.current);
    int kind = code;
    if (w.mode == 2 && code >= 754 && code <= 790) kind = code - 753;
    if (kind == BLOCK_DEFINITION) {
      block_bracket(p);
      continue;
    }
    if (kind == REFERENCE) {
      reference(p);
      continue;
    }
    if (kind == TOOL_BOX) {
      tool_box(p);
      continue;
    }
    if (kind < 1 || kind > 37) continue;  // attribute and generator elements, switched off, masked
    if (w.current < w.skip_bound) {
      w.WALK_RECORD.REC_COUNT += 1;
      continue;
    }
    w.WALK_TYPE = code;
    w.WALK_LABEL = t.label(w.current);
    int number = w.current;
    if (is_tilde_label(w.WALK_LABEL) && w.WALK_REF_LEVEL > 0) {
      w.WALK_LABEL = w.reference_label;
      number = w.reference_number;
    }
    WalkRecord& r = w.WALK_RECORD;
    r.REC_LABEL = w.WALK_LABEL;
    r.REC_ELEMENT = number;
    r.REC_TYPE = w.WALK_TYPE;
    r.REC_INDEX = w.current;
    r.REC_COUNT += 1;
    r.REC_REVERSED = p.CALC_CONTROL.CALL_REVERSED;
    if (r.REC_COUNT == w.count_limit) w.end_flag = true;
    return w.current;
  }
}

void VOBIS(Program& p, int& from, int& to) {
  const ElementTable& t = p.ELEMENT_TABLE;
  const int nel = t.count;
  auto is_bracket = [&](int k) {
    return t.type(k) == TOOL_BOX || (t.type(k) == BLOCK_DEFINITION && t.link(k) != 0);
  };
  if (from > 1 && from <= nel) {
    int k = std::max(p.ELEMENT_WALK.WALK_FIRST_BLOCK, 1);
    while (k < from) {
      if (is_bracket(k)) {
        const int partner = t.link(k);
        if (partner >= from) {
          from = k;
          break;
        }
        k = std::max(partner, k) + 1;  // a bracket is jumped over, never walked back to
      } else {
        ++k;
      }
    }
  }
  if (to > 0 && to < nel) {
    int k = std::max(from, 1);
    while (k <= to && k <= nel) k = is_bracket(k) ? std::max(t.link(k), k) + 1 : k + 1;
    to = std::min(k - 1, nel);
  }
}

}  // namespace tarvo
