// The commands that change the structure of the beam line: copying, moving, overwriting, deleting
// and reversing stretches (COPY, MOVE, OVER, DELE, TAUS), turning a ring (ZYKL), the extent of the
// calculated system (TEIL, GANZ), the removal of switched-off elements (KILL), the element input
// (INPU) and the copy of a stretch of another system (LINK). The editing routines of the element
// table do the work and its common tail; the handlers take the arguments and end the command.
#include <algorithm>
#include <string>

#include "common/numbers.h"
#include "interp/output_path.h"
#include "interp/protocol_file.h"
#include "listing/element_list.h"
#include "model/constants.h"
#include "model/element_answer.h"
#include "model/element_commands.h"
#include "model/element_definition.h"
#include "store/linking.h"
#include "model/undo_journal.h"
#include "program/program.h"
#include "session/commands/compression_refusals.h"
#include "session/commands/handler_support.h"
#include "session/commands/handlers.h"
#include "session/dispatcher.h"

namespace tarvo::commands {

namespace {

constexpr int TEXT_ELEMENTS_DELETED = 2907;
constexpr int TEXT_MULTIPOLE_OFF = 1142;  // a multipole typed that the highest multipole order leaves off

// A multipole just typed that the highest multipole order leaves off is named at once.
void name_multipole_off(Program& p, int row) {
  int needed = 0;
  const int order = multipole_order_off(p, row, needed);
  if (order == 0) return;
  show_message(p, TEXT_MULTIPOLE_OFF, {used_part(p.ELEMENT_TABLE.label(row).view()), order, needed,
                                        static_cast<int>(p.CALC_CONTROL.CALC_ORDER)}, 1);
}

}  // namespace

int COPY(Program& p) {
  if (refused_unknown_label(p, {1, 2, 3})) return END_COMMAND(p);
  const ArgRecord& a = p.ARG_RECORD;
  copy_command(p, a.ARG_VALUE[1], a.ARG_VALUE[2], a.ARG_VALUE[3]);
  return END_COMMAND(p);
}

int MOVE(Program& p) {
  if (refused_unknown_label(p, {1, 2, 3})) return END_COMMAND(p);
  const ArgRecord& a = p.ARG_RECORD;
  // Through and after that the statement did not type take the routine's defaults (a replayed
  // number counts as typed when it was recorded as a number).
  move_command(p, a.ARG_VALUE[1], typed(p, 2) ? a.ARG_VALUE[2] : NO_VALUE, typed(p, 3) ? a.ARG_VALUE[3] : NO_VALUE);
  return END_COMMAND(p);
}

int OVER(Program& p) {
  if (refused_unknown_label(p, {1, 2, 3})) return END_COMMAND(p);
  const ArgRecord& a = p.ARG_RECORD;
  const std::int64_t stretch = std::max<std::int64_t>(0, std::int64_t{whole(a.ARG_VALUE[2])} - whole(a.ARG_VALUE[1]));
  const int reach = saturate_to_int(table_position(a.ARG_VALUE[3]) + stretch);
  if (refused_beyond_period_end(p, std::max(reach, table_position(a.ARG_VALUE[2])))) return END_COMMAND(p);
  overwrite_command(p, a.ARG_VALUE[1], a.ARG_VALUE[2], a.ARG_VALUE[3]);
  return END_COMMAND(p);
}

int DELE(Program& p) {
  if (refused_unknown_label(p, {1, 2})) return END_COMMAND(p);
  const ArgRecord& a = p.ARG_RECORD;
  const int before = p.ELEMENT_TABLE.count;
  // One line says how many elements went (none, for a stretch beyond the line) and how many stay.
  if (delete_command(p, a.ARG_VALUE[1], a.ARG_VALUE[2]) == 0)
    show_message(p, TEXT_ELEMENTS_DELETED, {before - p.ELEMENT_TABLE.count, p.ELEMENT_TABLE.count - 1}, 0);
  return END_COMMAND(p);
}

int TAUS(Program& p) {
  if (refused_unknown_label(p, {1, 2})) return END_COMMAND(p);
  const ArgRecord& a = p.ARG_RECORD;
  if (refused_beyond_period_end(p, std::max(table_position(a.ARG_VALUE[1]), table_position(a.ARG_VALUE[2]))))
    return END_COMMAND(p);
  taus_command(p, a.ARG_VALUE[1], a.ARG_VALUE[2]);
  return END_COMMAND(p);
}

int ZYKL(Program& p) {
  // Turning the ring moves its head behind its end, where a compressed line keeps its parked elements.
  if (refused_when_compressed(p) || refused_unknown_label(p, {1})) return END_COMMAND(p);
  const ArgRecord& a = p.ARG_RECORD;
  zykl_command(p, a.ARG_VALUE[1], a.ARG_VALUE[2]);
  return END_COMMAND(p);
}

int TEIL(Program& p) {
  if (refused_when_compressed(p) || refused_unknown_label(p, {1})) return END_COMMAND(p);
  CalcControl& c = p.CALC_CONTROL;
  const int n = std::clamp(table_position(p.ARG_RECORD.ARG_VALUE[1]), 1, std::max(p.ELEMENT_TABLE.count, 1));
  p.RUN_FLAGS.JOB_END_PLANE_FLAGS[0] = true;
  p.RUN_FLAGS.JOB_END_PLANE_FLAGS[1] = true;
  protocol_formatted(p, "('+',16X,'(',I3,')')", {n});
  if (c.END_ELEMENT == n) return END_COMMAND(p);
  c.FIT_RESULT = false;
  c.END_ELEMENT = n;
  return END_RECALC(p);
}

int GANZ(Program& p) {
  if (refused_when_compressed(p)) return END_COMMAND(p);
  CalcControl& c = p.CALC_CONTROL;
  p.RUN_FLAGS.JOB_END_PLANE_FLAGS[0] = !p.PLOT_RANGE_SET.ACCEPTANCE_DEFINED[0];
  p.RUN_FLAGS.JOB_END_PLANE_FLAGS[1] = !p.PLOT_RANGE_SET.ACCEPTANCE_DEFINED[1];
  if (p.ELEMENT_TABLE.count == c.END_ELEMENT) return END_COMMAND(p);
  c.END_ELEMENT = p.ELEMENT_TABLE.count;
  c.FIT_RESULT = false;
  return END_RECALC(p);
}

int KILL(Program& p) {
  if (refused_when_compressed(p)) return END_COMMAND(p);
  ElementTable& t = p.ELEMENT_TABLE;
  CalcControl& c = p.CALC_CONTROL;
  const int count_before = t.count;
  const int end = std::min(c.END_ELEMENT, t.count);
  int first_off = 0;
  for (int i = 1; i <= end && first_off == 0; ++i)
    if (t.type(i) < 0) first_off = i;
  if (first_off != 0) {
    // One upward pass: the elements that are switched on close the gaps, in their order.
    int w = first_off;
    for (int i = first_off; i <= end; ++i) {
      if (t.type(i) < 0) continue;
      if (i != w) t.copy_element(i, w);
      ++w;
    }
    c.END_ELEMENT = w - 1;
  }
  if (c.END_ELEMENT != count_before) p.RUN_FLAGS.STRUCTURE_UNCHANGED = false;
  t.count = c.END_ELEMENT;
  UNDO_REDO(p);
  return END_RECALC(p);
}

int INPU(Program& p) {
  if (refused_when_compressed(p)) return END_COMMAND(p);
  ArgRecord& a = p.ARG_RECORD;
  SessionLoopState& s = p.SESSION_LOOP_STATE;
  auto& T = s.ELEMENT_INPUT_TEMPLATE;
  // The last row before this line: the batch's, or the table's when this line opens the batch.
  const int row_before = p.MODEL_STATE.batch_last_row > 0 ? p.MODEL_STATE.batch_last_row : p.ELEMENT_TABLE.count;
  int count = a.ARG_GIVEN_COUNT;
  if (count > 0) {
    // A line that begins with a number has no label; its first number is the coupling code.
    const StatementItem first = statement_item(p, 1);
    int offset = 1;
    if (first.kind == 'D') {
      s.INPUT_LABEL.clear();
      offset = 0;
      a.ARG_VALUE[1] = first.value;
    } else {
      s.INPUT_LABEL = a.ARG_TEXT[1];
    }
    const StatementItem subtype = statement_item(p, offset + 3);
    count = decode_element_answer(p, offset, subtype.kind == 'S', subtype.text, s.INPUT_LABEL, T, count);
  } else {
    INPELE(p, count, s.INPUT_LABEL.view(), NewElement{T[1], T[2], T[3], T[4], T[5], T[6], T[7], T[8]});
  }
  const int row = p.MODEL_STATE.batch_last_row;
  if (row > row_before) name_multipole_off(p, row);
  const NewElement values{T[1], T[2], T[3], T[4], T[5], T[6], T[7], T[8]};
  if (count != 0)
    protocol_formatted(p, "(16X,A,A16,A,3F7.0,5F14.6,I3)",
                       {std::string_view("'"), s.INPUT_LABEL.view(), std::string_view("' "), T[1], T[2], T[3], T[4],
                        T[5], T[6], T[7], T[8], count});
  if (a.ARG_GIVEN_COUNT != count) show_message(p, 116, {}, 0);
  if (p.RUN_FLAGS.procedure_running) {
    // A stored procedure appends exactly one element per INPU entry.
    count = 0;
    INPELE(p, count, s.INPUT_LABEL.view(), values);
    return END_RECALC(p);
  }
  if (count > 0) return END_ASK_AGAIN(p);
  return END_RECALC(p);
}

int LINK(Program& p) {
  if (refused_when_parked(p)) return END_COMMAND(p);
  ArgRecord& a = p.ARG_RECORD;
  LinkArguments args;
  for (int i = 1; i <= 3; ++i) {
    const StatementItem item = statement_item(p, i);
    const std::size_t k = static_cast<std::size_t>(i - 1);
    // A label or name keeps its text; a number its value (a label in a number place arrives as the
    // element number the reader found for it, which LINK does not use).
    args.value[k] = item.kind == 'D' || item.kind == 'R' ? item.value : a.ARG_VALUE[i];
    args.text[k] = item.text;
    args.is_text[k] = item.kind == 'C' || item.kind == 'S';
    a.ARG_TEXT[i] = item.text;
    a.ARG_VALUE[3 + i] = args.is_text[k] ? 1.0 : 0.0;
  }
  link_command(p, args);
  return END_COMMAND(p);
}

}  // namespace tarvo::commands
