// The commands that act on the running program rather than on the beam line: PROT (automatic
// listing, paging, echo of the input to the command window, card output to "punch"), TEXT (the
// comment of the run), ZEIT (processor time), MODE (the status line) and PLAK (the job-end plane
// flags from the acceptance definitions).
#include "common/numbers.h"
#include "interp/file_slots.h"
#include "interp/input_protocol.h"
#include "interp/output_path.h"
#include "interp/status_step.h"
#include "interp/version_banner.h"
#include "program/program.h"
#include "session/commands/handlers.h"
#include "session/dispatcher.h"

namespace tarvo::commands {

namespace {

constexpr int LISTING_WIDTH = 80;
constexpr int CARD_WIDTH = 72;
constexpr int PAGER_OFF = 1000000;

int whole(double value) { return typed_int_or(value, 0); }

}  // namespace

int PROT(Program& p) {
  const ArgRecord& a = p.ARG_RECORD;
  const int listing = whole(a.ARG_VALUE[1]);
  p.CALC_CONTROL.INPUT_LISTING_SWITCH = listing == 1;
  int page_length = 0;
  int pick_level = 0;
  JORIO_INF(p, page_length, pick_level);
  ZEILIM_SETPAGE(p, listing == -1 ? PAGER_OFF : page_length, 1);

  const int window = p.UNIT_TABLE[UNIT_COMMAND_WINDOW];
  LOGBUX(p, window, whole(a.ARG_VALUE[2]) == 0 ? 0 : 3, LISTING_WIDTH);

  const int punch = p.UNIT_TABLE[UNIT_OUTPUT_FILE];
  if (whole(a.ARG_VALUE[3]) == 0) {
    LOGBUX(p, punch, 0, CARD_WIDTH);
  } else {
    int state = 0;
    INIT(p, 11, 2, state);
    if (state == 0) {
      show_message(p, 34, {}, 0);
    } else {
      LOGBUX(p, punch, 1, CARD_WIDTH);
    }
  }
  p.RUN_FLAGS.status_refresh = true;
  return END_COMMAND(p);
}

int TEXT(Program& p) {
  ArgRecord& a = p.ARG_RECORD;
  a.LINE_PROMPT = "Text:";
  a.LINE_PROMPT_LEN = 5;
  a.LINE_MAX_LEN = 72;
  return 201;
}

int ZEIT(Program& p) {
  STARTM_ZEIT(p);
  return END_COMMAND(p);
}

int MODE(Program& p) {
  STATZ(p, p.UNIT_TABLE[UNIT_COMMAND_WINDOW]);
  return END_COMMAND(p);
}

int PLAK(Program& p) {
  const PlotRangeSet& r = p.PLOT_RANGE_SET;
  if (!r.ACCEPTANCE_PRESENT) show_message(p, 110, {}, 0);
  p.RUN_FLAGS.JOB_END_PLANE_FLAGS[0] = !r.ACCEPTANCE_DEFINED[0];
  p.RUN_FLAGS.JOB_END_PLANE_FLAGS[1] = !r.ACCEPTANCE_DEFINED[1];
  return END_COMMAND(p);
}

}  // namespace tarvo::commands
