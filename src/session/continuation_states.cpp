// The continuation states: a command under way resumes here when the reader has read the further
// arguments (101..109) or the text line (201..207) it asked for, and the step that follows every
// system selection.
#include <algorithm>
#include <string>
#include <vector>

#include "common/numbers.h"
#include "interp/command_reader.h"
#include "interp/language.h"
#include "interp/output_path.h"
#include "interp/protocol_file.h"
#include "interp/small_utilities.h"
#include "model/system_definition.h"
#include "operator/expert_console.h"
#include "optics/fit_and_defaults.h"
#include "plotlib/eps_file.h"
#include "plotlib/screen_driver.h"
#include "plots/display_list.h"
#include "plots/plot_services.h"
#include "plots/plot_settings.h"
#include "platform/fio/internal_file.h"
#include "program/program.h"
#include "reports/report_sheet.h"
#include "interp/report_texts.h"
#include "plots/hardcopy.h"
#include "session/commands/handler_support.h"
#include "session/dispatch_table.h"
#include "session/dispatcher.h"
#include "session/dispatcher_internal.h"
#include "session/procedure_store.h"
#include "shell/window_services.h"
#include "store/job_results.h"
#include "store/system_selection.h"

namespace tarvo {

namespace {

constexpr int TEXT_ANSWER_YES_OR_NO = 2902;
constexpr int TEXT_COMMENT_PROMPT = 2909;

// The text of argument slot 1 that SKIP presets: a tab and 15 blanks, which no typed name gives.
const FixedText<16> NO_NAME_MARKER{"\t"};

int element_number(double value) { return typed_int_or(value, 0) + 1; }
int whole(double value) { return typed_int_or(value, 0); }

// 101: the arguments of a command being recorded are stored as the procedure's values.
int store_recorded_values(Program& p) {
  SessionLoopState& s = p.SESSION_LOOP_STATE;
  ProcedureStore& store = p.PROCEDURE_STORE;
  const ArgRecord& a = p.ARG_RECORD;
  const int n = std::min(s.CUR_ARG_COUNT, ARG_SLOTS);
  auto& values = store.PROC_VALUES[s.DEF_PROC];
  std::vector<fio::OutItem> items;
  for (int j = 1; j <= n; ++j) {
    values[s.DEF_VALUE_FILL + j] = a.ARG_VALUE[j];
    items.emplace_back(a.ARG_VALUE[j]);
  }
  if (a.ARG_GIVEN_COUNT <= 0) {
    // Recorded without arguments: the replay asks for them.
    values[s.DEF_VALUE_FILL + 1] = 0.0;
    store.PROC_ASK[s.DEF_PROC][s.DEF_FILL] = true;
  } else if (protocol_open(p)) {
    p.units.write(p.UNIT_TABLE[UNIT_PROTOCOL], message_text(p, 69), items);
  }
  s.DEF_VALUE_FILL += n;
  return END_COMMAND(p);
}

// 102 with a statement the reader refused: the command does not run. KELE closes the undo step of
// the groups it took before; INPU runs once more without arguments, which ends its input run with
// the lines taken before.
int refused_statement(Program& p, int n) {
  if (p.SESSION_LOOP_STATE.CUR_NO_ARG_ACTION == 3) return END_CLOSE_UNDO(p);
  if (n == 57) return jump_to_handler(p, n);
  if (n == 47) KPRO_RESET(p);
  return END_COMMAND(p);
}

// 102: the arguments of the command under way have been read.
int run_with_arguments(Program& p) {
  const int n = p.ARG_RECORD.command;
  if (p.ARG_RECORD.ARGS_REFUSED) return refused_statement(p, n);
  if (p.ARG_RECORD.ARG_GIVEN_COUNT > 0) return jump_to_handler(p, n);
  switch (p.SESSION_LOOP_STATE.CUR_NO_ARG_ACTION) {
    case 1:
      if (n == 47) KPRO_RESET(p);  // an empty answer leaves no pending KPRO phase behind
      return END_COMMAND(p);
    case 2: {
      const CommandHandler vstd = dispatch_row(31).handler;
      return vstd ? vstd(p) : command_without_action(p);
    }
    case 3:
      return END_CLOSE_UNDO(p);
    default:
      return jump_to_handler(p, n);
  }
}

// 103: the element range of the interactive envelope window.
int envelope_cursor(Program& p) {
  SessionLoopState& s = p.SESSION_LOOP_STATE;
  const ArgRecord& a = p.ARG_RECORD;
  if (a.ARG_GIVEN_COUNT <= 0) return END_COMMAND(p);
  if (commands::refused_unknown_label(p, {1, 2})) return END_COMMAND(p);  // a range by a label no element carries
  s.CURSOR_STATUS = CURS(p, 0, element_number(a.ARG_VALUE[1]), element_number(a.ARG_VALUE[2]), 1);
  if (MAUSESPECK(p, 1) <= 0) return 301;
  return END_COMMAND(p);
}

// 104: the answer whether the fit is to be taken back: 1 takes it back, 0 (or no answer) keeps it.
// Any other answer, or one the reader refused, leaves the fit as it is and asks again.
int after_fit(Program& p) {
  ArgRecord& a = p.ARG_RECORD;
  const double answer = a.ARG_VALUE[1];
  if (a.ARGS_REFUSED || (a.ARG_GIVEN_COUNT > 0 && answer != 0.0 && answer != 1.0)) {
    show_message(p, TEXT_ANSWER_YES_OR_NO, {}, 0);
    a.ARG_VALUE[1] = 0.0;
    a.ARG_PRESET_COUNT = 1;
    return 104;
  }
  a.YES_NO_COMMAND = 0;
  if (answer != 0.0) FITN_UNDO(p);
  AVAR(p, 2);
  return END_COMMAND(p);
}

// 105: the name of the system to switch to.
int switch_system(Program& p) {
  SystemLibraryDirectory& d = p.SYSTEM_LIBRARY_DIRECTORY;
  if (p.ARG_RECORD.ARG_TEXT[1] == NO_NAME_MARKER) {
    d.JOB_NAME = d.STORED_NAME;
  } else {
    warn_cut_system_name(p, p.ARG_RECORD.ARG_TEXT[1].view());
    d.JOB_NAME = p.ARG_RECORD.ARG_TEXT[1].view().substr(0, 4);
  }
  p.SESSION_LOOP_STATE.SELECT_RESULT = 0;
  p.SESSION_LOOP_STATE.SELECT_RESULT = SMALTA_SKIP(p, 0);
  return SYSTEM_SELECT_OUTCOME(p);
}

// 107: the next step of the system definition dialogue.
int define_system(Program& p) {
  if (SYSDEF(p) == 2) return END_RECALC(p);
  return 107;
}

// 108: the range and option of the envelope plot.
int envelope_plot(Program& p) {
  SessionLoopState& s = p.SESSION_LOOP_STATE;
  const ArgRecord& a = p.ARG_RECORD;
  if (a.ARG_GIVEN_COUNT <= 0) return END_COMMAND(p);
  if (commands::refused_unknown_label(p, {1, 2})) return END_COMMAND(p);  // a range by a label no element carries
  s.PENV_OPTION = whole(a.ARG_VALUE[3]);
  // The apertures filled to the diagram edges (options 2 and 3) are a picture of their own, not the
  // envelope window, whose refresh would draw over them: they take the clicks of the aperture plot.
  const bool filled = s.PENV_OPTION == 2 || s.PENV_OPTION == 3;
  MAUSESPECK(p, filled ? PLOT_MOUSE_FLOOR_PLAN : PLOT_MOUSE_ENVELOPE);
  protocol_formatted(p, "('+',16X,3I6)", {whole(a.ARG_VALUE[1]), whole(a.ARG_VALUE[2]), whole(a.ARG_VALUE[3])});
  const int first = element_number(a.ARG_VALUE[1]);
  const int last = element_number(a.ARG_VALUE[2]);
  // A picture of another element range is not drawn over: the new range gets a picture of its own.
  PlotSettings& ps = p.PLOT_SETTINGS;
  if (ps.picture_flag[APERTURE_PICTURE] &&
      ((first > 0 && first != ps.requested_first) || (last > 0 && last != ps.requested_last)))
    LOESCH(p, 0);
  PLAPER(p, first, last, 3, s.PENV_OPTION, 1, 0, 1, p.PROGRAM_TITLE.text.view());
  CURS_TAKE_RANGE(p, ps.requested_first, ps.requested_last);
  if (p.CALC_CONTROL.CALCULATION_MODE != 2) PLENV(p, 3, s.PENV_OPTION, 0, -1, 0);
  PLOTS_FOCUS_TEXT(p, 0);
  return END_COMMAND(p);
}

// 109: the new loop value of the running procedure; it starts again from its first entry.
int loop_again(Program& p) {
  SessionLoopState& s = p.SESSION_LOOP_STATE;
  if (p.ARG_RECORD.ARG_GIVEN_COUNT <= 0 || !p.RUN_FLAGS.procedure_running) return END_COMMAND(p);
  const int position = p.PROCEDURE_STORE.PROC_LOOP_POS[s.RUN_PROC];
  if (position >= 1 && position <= PROCEDURE_VALUES) {
    p.PROCEDURE_STORE.PROC_VALUES[s.RUN_PROC][position] = p.ARG_RECORD.ARG_VALUE[1];
    s.RUN_POS = 1;
    s.RUN_VALUE_POS = 1;
  }
  return END_COMMAND(p);
}

// 201: the comment of the run.
int run_comment(Program& p) {
  FixedText<72>& comment = p.SYSTEM_TITLE.RUN_COMMENT;
  comment = p.INPUT_LINE.view().substr(0, 72);
  protocol_record(p, "+" + std::string(50, ' ') + comment.str());
  return END_COMMAND(p);
}

// 204: the new title of a renamed system.
int rename_system(Program& p) {
  const int result = NJOB(p, 1);
  protocol_record(p, "+" + std::string(16, ' ') + "->" + p.SYSTEM_LIBRARY_DIRECTORY.CURRENT_SYSTEM.str() + " - " +
                         p.SYSTEM_TITLE.title.str());
  if (result == 2) return END_ASK_AGAIN(p);
  return END_COMMAND(p);
}

// 205: the hardcopy, with the comment just read.
int hardcopy(Program& p) {
  ArgRecord& a = p.ARG_RECORD;
  if ((a.ARG_GIVEN_BITS & 1) == 0) {
    a.LONG_TEXT[1].clear();
    a.LONG_TEXT_UNFOLDED[1].clear();
  }
  // The file name keeps its case.
  const std::string_view file =
      a.LONG_TEXT_UNFOLDED[1].view().substr(0, static_cast<std::size_t>(std::clamp(a.LONG_TEXT_LENGTH[1], 0, 256)));
  HCOP(p, file.empty() ? std::string_view(" ") : file, p.SESSION_LOOP_STATE.hcop_mode,
       p.SESSION_LOOP_STATE.hcop_comment_flag);
  return END_COMMAND(p);
}

// The line question of REPORT and QOXEXP: text 329 up to its colon.
}  // namespace

int ask_command_line(Program& p, int state) {
  ArgRecord& a = p.ARG_RECORD;
  const std::string_view prompt = message_text(p, 329);
  a.LINE_PROMPT = prompt;
  const std::size_t colon = prompt.find(':');
  a.LINE_PROMPT_LEN = colon == std::string_view::npos ? LSTR(prompt) : static_cast<int>(colon) + 1;
  a.LINE_MAX_LEN = 256;
  return state;
}

int ask_comment_line(Program& p, int state) {
  ArgRecord& a = p.ARG_RECORD;
  const std::string prompt = fio::format_record(message_text(p, TEXT_COMMENT_PROMPT), {});
  a.LINE_PROMPT = prompt;
  a.LINE_PROMPT_LEN = LSTR(prompt);
  a.LINE_MAX_LEN = 72;
  return state;
}

namespace {

// 206: the report's option line.
int report(Program& p) {
  const int result = REPORT(p);
  if (result == 1) return END_COMMAND(p);
  if (result == 2) {
    const std::string file = EPS_GET_FILE_NAME(p);
    const std::string name(used_part(file));
    show_message(p, 330, {std::string_view(name)}, 1);
    return END_COMMAND(p);
  }
  if (result == 3) {
    show_message(p, REPORTS_REPORT_NOTHING_WRITTEN, {}, 1);
    return END_COMMAND(p);
  }
  return ask_command_line(p, 206);
}

// 207: the expert console's command line.
int expert_console(Program& p) {
  const int result = QOXEXP(p);
  if (result == 1 || result == 2) return END_COMMAND(p);
  return ask_command_line(p, 207);
}

}  // namespace

int SYSTEM_SELECT_OUTCOME(Program& p) {
  const int r = p.SESSION_LOOP_STATE.SELECT_RESULT;
  if (r == 0) {
    switch (p.RUN_FLAGS.RUN_MODE_WORD) {
      case 1:
        return END_COMMAND(p);
      case 3:
        return close_down_declined(p);
      default:
        return define_system(p);
    }
  }
  if (r == 2) return 203;
  return 106;
}

int resume_command(Program& p, int state) {
  SessionLoopState& s = p.SESSION_LOOP_STATE;
  switch (state) {
    case 101: return store_recorded_values(p);
    case 102: return run_with_arguments(p);
    case 103: return envelope_cursor(p);
    case 104: return after_fit(p);
    case 105: return switch_system(p);
    case 106:
    case 203:
      s.SELECT_RESULT = SMALTA_SKIP(p, s.SELECT_RESULT);
      return SYSTEM_SELECT_OUTCOME(p);
    case 107: return define_system(p);
    case 108: return envelope_plot(p);
    case 109: return loop_again(p);
    case 201: return run_comment(p);
    case 202:
      FINI(p);
      return END_COMMAND(p);
    case 204: return rename_system(p);
    case 205: return hardcopy(p);
    case 206: return report(p);
    case 207: return expert_console(p);
    default: return END_COMMAND(p);
  }
}

}  // namespace tarvo
