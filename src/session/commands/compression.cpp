// The normal period of a ring (NPER) and the compressed forms of the line: KOMP folds a turn into
// matrices and kicks, DRAHT makes the wire, MKOMP one higher-order element, EXPA undoes any of them.
#include <algorithm>
#include <optional>
#include <string>

#include "interp/output_path.h"
#include "interp/protocol_file.h"
#include "ring/compression.h"
#include "model/constants.h"
#include "model/preparation_pass.h"
#include "model/undo_journal.h"
#include "model/phase_display.h"
#include "program/program.h"
#include "session/commands/compression_refusals.h"
#include "session/commands/handler_support.h"
#include "session/commands/handlers.h"
#include "session/dispatcher.h"

namespace tarvo::commands {

namespace {

constexpr int TEXT_TOO_MANY_TURNS = 1203;  // the turns of KOMP are a 16-bit count
constexpr int MAX_TURNS = 32767;

}  // namespace

bool refused_when_parked(Program& p) { return line_parked(p) && refuse_compressed(p); }

bool refused_beyond_period_end(Program& p, int last) {
  if (p.CALC_CONTROL.COMPRESSION_STATE == 0 || last <= p.CALC_CONTROL.END_ELEMENT) return false;
  return refuse_compressed(p);
}

int NPER(Program& p) {
  const ArgRecord& a = p.ARG_RECORD;
  if (a.ARG_GIVEN_COUNT <= 0) return END_COMMAND(p);
  CalcControl& c = p.CALC_CONTROL;
  const int count = p.ELEMENT_TABLE.count;
  // The typed element number as a table position, 0 (no period) .. the element count.
  auto position = [count](double value) { return std::clamp(whole(value), -1, count - 1) + 1; };
  if (a.ARG_VALUE[1] != NO_VALUE) c.PERIOD_FIRST = position(a.ARG_VALUE[1]);
  if (a.ARG_VALUE[2] != NO_VALUE) c.PERIOD_LAST = position(a.ARG_VALUE[2]);
  p.RUN_FLAGS.normal_period = c.PERIOD_FIRST > 0;
  protocol_formatted(p, "('+',16X,2I6)", {c.PERIOD_FIRST - 1, c.PERIOD_LAST - 1});
  VARUS(p);
  return END_COMMAND(p);
}

int KOMP(Program& p) {
  const ArgRecord& a = p.ARG_RECORD;
  if (a.ARG_GIVEN_COUNT <= 0) return END_COMMAND(p);
  const int turns = whole(a.ARG_VALUE[1]);
  const int planes = whole(a.ARG_VALUE[2]);
  if (turns > MAX_TURNS) {
    show_message(p, TEXT_TOO_MANY_TURNS, {turns}, 0);
    return END_COMMAND(p);
  }
  protocol_formatted(p, "('+',16X,2I6)", {turns, planes});
  RPMOD_PLANES(p, planes / 100, (planes / 10) % 10, planes % 10);
  int status = 0;
  {
    // Compressing, expanding or changing the turns is one undo step (KOMP acts in no other form).
    const int state = p.CALC_CONTROL.COMPRESSION_STATE;
    std::optional<UndoTableStep> step;
    if (state == 1 || (state == 0 && turns >= 1)) step.emplace(p, 2, TableStepKind::LineForm);
    tarvo::KOMP(p, turns, status);
  }
  switch (status) {
    case KOMP_NO_MATRIX_ROOM: show_message(p, 144, {}, 0); return END_COMMAND(p);
    case KOMP_TABLE_FULL: show_message(p, 145, {}, 0); return END_COMMAND(p);
    case KOMP_ENGINE_FAILED: return END_COMMAND(p);  // the engine has said why
    default: break;
  }
  p.RUN_FLAGS.STRUCTURE_OUTPUT_PENDING = true;
  return END_RECALC(p);
}

int EXPA(Program& p) {
  tarvo::EXPA(p);
  return END_COMMAND(p);
}

int DRAHT(Program& p) {
  int refusal = 0;
  {
    std::optional<UndoTableStep> step;  // building the wire is one undo step
    if (p.CALC_CONTROL.COMPRESSION_STATE == 0) step.emplace(p, 2, TableStepKind::LineForm);
    refusal = tarvo::DRAHT(p, 1);
  }
  if (refusal != 0) show_message(p, 145, {}, 0);
  p.RUN_FLAGS.status_refresh = true;
  return END_COMMAND(p);
}

int MKOMP(Program& p) {
  const int order = whole(p.ARG_RECORD.ARG_VALUE[1]);
  const int refusal = highmat_refusal(p, order);
  if (refusal == 165) {
    refused_when_compressed(p);
    return END_COMMAND(p);
  }
  if (refusal != 0) {
    show_message(p, refusal, {}, 0);
    return END_COMMAND(p);
  }
  HIGHMAT(p, order, 1);
  return END_MARK_STALE(p);
}

}  // namespace tarvo::commands
