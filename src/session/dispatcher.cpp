// The dispatcher's state decision, the start of a command (recording into a stored procedure, the
// call of a procedure, the dispatch with its argument preset), the replay of procedures between
// commands, the common ends and the cursor mode of the envelope window.
#include "session/dispatcher.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <string>

#include "common/numbers.h"
#include "interp/command_reader.h"
#include "interp/command_table.h"
#include "interp/file_slots.h"
#include "interp/input_protocol.h"
#include "interp/output_path.h"
#include "interp/protocol_file.h"
#include "interp/status_step.h"
#include "interp/symbols.h"
#include "model/constants.h"
#include "model/element_queries.h"
#include "model/preparation_pass.h"
#include "model/undo_journal.h"
#include "plots/plot_services.h"
#include "plots/status_line.h"
#include "program/program.h"
#include "session/commands/handlers.h"
#include "session/dispatch_table.h"
#include "session/dispatcher_internal.h"
#include "session/batch_services.h"
#include "session/export_writers.h"
#include "session/nested_runner.h"
#include "session/procedure_store.h"
#include "store/library_compress.h"
#include "store/library_file.h"

namespace tarvo {

namespace {

constexpr int FIRST_PROCEDURE_KEYWORD = 180;
constexpr int TEXT_LIBRARY_OF_ANOTHER_PROGRAM = 1050;


bool procedure_running(const Program& p) { return p.RUN_FLAGS.procedure_running; }

// Commands that name a file in their arguments: HCOP, EXPORT, IMPORT, OPEN, SAVOPT, RIVAD, MAKRO.
// A stored procedure keeps the numbers of a command's arguments only; replayed without its name,
// such a command would take a remembered file or ask for one with the file dialog, which reads
// the lines typed after the procedure as its answers.
bool names_a_file(int c) { return c == 113 || c == 117 || c == 118 || c == 124 || c == 130 || c == 136 || c == 161; }

void file_command_refused(Program& p, int c) {
  const std::string_view keyword = current_command_record(p).CMD_KEYWORDS[c].view();
  show_message(p, 2962, {keyword.substr(0, keyword.find_last_not_of(' ') + 1)}, 0);
}

void set_current_keyword(Program& p, int n) {
  const CommandRecord& r = current_command_record(p);
  p.SESSION_LOOP_STATE.CUR_KEYWORD = r.CMD_KEYWORDS[std::clamp(n, 1, KEYWORD_SLOTS)].view();
}

// Ends the replay of every open procedure.
void stop_replay(Program& p) {
  p.SESSION_LOOP_STATE.CALL_DEPTH = 0;
  p.RUN_FLAGS.procedure_running = false;
}

// Opens a call of procedure q; false (after the message) when it would nest more than 20 deep.
bool push_call(Program& p, int q) {
  SessionLoopState& s = p.SESSION_LOOP_STATE;
  if (s.CALL_DEPTH >= PROCEDURE_CALL_DEPTH) {
    show_message(p, 1021, {PROCEDURE_CALL_DEPTH}, 1);
    stop_replay(p);
    return false;
  }
  ++s.CALL_DEPTH;
  s.CALL_STACK[s.CALL_DEPTH] = CallFrame{s.RUN_PROC, s.RUN_POS, s.RUN_VALUE_POS};
  s.RUN_PROC = q;
  s.RUN_POS = 1;
  s.RUN_VALUE_POS = 1;
  p.RUN_FLAGS.procedure_running = true;
  return true;
}

void pop_call(Program& p) {
  SessionLoopState& s = p.SESSION_LOOP_STATE;
  if (s.CALL_DEPTH > 0) {
    const CallFrame& f = s.CALL_STACK[s.CALL_DEPTH];
    s.RUN_PROC = f.proc;
    s.RUN_POS = f.position;
    s.RUN_VALUE_POS = f.value_position;
    --s.CALL_DEPTH;
  }
  p.RUN_FLAGS.procedure_running = s.CALL_DEPTH > 0;
}

// Takes the entries of the running procedure from the one after RUN_POS on: a command is
// dispatched, a call opens the called procedure, the end mark returns to the caller.
int next_procedure_entry(Program& p) {
  SessionLoopState& s = p.SESSION_LOOP_STATE;
  for (;;) {
    if (p.RUN_FLAGS.status_refresh) {
      STATZ(p, 0);
      p.RUN_FLAGS.status_refresh = false;
    }
    if (!procedure_running(p)) return 1;
    for (;;) {
      ++s.RUN_POS;
      const bool valid_proc = s.RUN_PROC >= 1 && s.RUN_PROC <= PROCEDURE_COUNT;
      const int e = valid_proc && s.RUN_POS <= PROCEDURE_ROW_WORDS ? p.PROCEDURE_STORE.PROC_TABLE[s.RUN_PROC][s.RUN_POS] : 0;
      if (e > 0 && e <= LAST_COMMAND && names_a_file(e)) {
        // Recorded before such commands were refused: passed over with its values.
        file_command_refused(p, e);
        s.RUN_VALUE_POS += std::abs(s.ARG_COUNT[e]);
        continue;
      }
      if (e > 0 && e <= LAST_COMMAND) {
        p.ARG_RECORD.command = e;
        return dispatch_command(p, e);
      }
      if (e < 0 && -e <= PROCEDURE_COUNT) {
        if (!push_call(p, -e)) return 1;
        continue;
      }
      // The end mark (or a word that is no entry): back to the caller.
      pop_call(p);
      break;
    }
  }
}

// The recording of entry e (a command number, or −q for a call of procedure q) into the procedure
// being defined; a command with arguments has them read for the recording (state 101).
int record_entry(Program& p, int e) {
  SessionLoopState& s = p.SESSION_LOOP_STATE;
  StatusFlags& f = p.STATUS_FLAGS;
  const int n = s.CUR_ARG_COUNT;
  // Nine entries and thirty values fill a procedure; what would pass them is refused.
  if (s.DEF_FILL >= PROCEDURE_ROW_WORDS - 1 || s.DEF_VALUE_FILL + n > PROCEDURE_VALUES) {
    f.PROC_FULL = true;
    show_message(p, 70, {}, 0);
    return END_COMMAND(p);
  }
  ++s.DEF_FILL;
  p.PROCEDURE_STORE.PROC_TABLE[s.DEF_PROC][s.DEF_FILL] = e;
  p.PROCEDURE_STORE.PROC_ASK[s.DEF_PROC][s.DEF_FILL] = false;
  if (n == 0) return END_COMMAND(p);
  for (int k = 1; k <= n && k <= ARG_SLOTS; ++k) p.ARG_RECORD.ARG_VALUE[k] = NO_VALUE;
  p.ARG_RECORD.ARG_PRESET_COUNT = 1;
  return 101;
}

// A new command or procedure call has been decoded into ARG_RECORD (state 1).
int new_command(Program& p) {
  SessionLoopState& s = p.SESSION_LOOP_STATE;
  StatusFlags& f = p.STATUS_FLAGS;
  const int n = p.ARG_RECORD.command;
  if (n < 1 || n > KEYWORD_SLOTS) return END_COMMAND(p);  // the reader makes no other numbers
  set_current_keyword(p, n);
  if (n > LAST_COMMAND) {
    const int q = n - FIRST_PROCEDURE_KEYWORD;
    if (!f.PROC_RECORDING) {
      if (!push_call(p, q)) return END_COMMAND(p);
      return next_procedure_entry(p);
    }
    if (f.PROC_REFUSED || f.PROC_FULL) return END_COMMAND(p);
    s.CUR_ARG_COUNT = 0;
    return record_entry(p, -q);
  }
  if (!f.PROC_RECORDING) return dispatch_command(p, n);
  if (n == 41) return commands::END(p);  // #END closes the definition, without a protocol line
  if (f.PROC_REFUSED || f.PROC_FULL) return END_COMMAND(p);
  if (names_a_file(n)) {
    file_command_refused(p, n);
    return END_COMMAND(p);
  }
  protocol_record(p, std::string(10, ' ') + "*" + std::string(s.CUR_KEYWORD.view()));
  s.CUR_ARG_COUNT = std::abs(s.ARG_COUNT[n]);
  return record_entry(p, n);
}

// The end of the envelope cursor mode: the protocol line, the redrawn window, the recalculation.
int cursor_mode(Program& p) {
  SessionLoopState& s = p.SESSION_LOOP_STATE;
  const int a = typed_int_or(p.ARG_RECORD.ARG_VALUE[1], 0) + 1;
  const int b = typed_int_or(p.ARG_RECORD.ARG_VALUE[2], 0) + 1;
  s.CURSOR_STATUS = CURS(p, s.CURSOR_STATUS, a, b, 1);
  if (s.CURSOR_STATUS > 0) return 301;
  protocol_formatted(p, "('+',16X,2I6)", {a - 1, b - 1});
  PLAPER(p, 0, 0, 3, s.PENV_OPTION, 0, 0, 1, p.PROGRAM_TITLE.text.view());
  PLENV(p, 3, s.PENV_OPTION, 0, -1, 0);
  return END_RECALC(p);
}

int run_state(Program& p, int state) {
  if (state == 1) return new_command(p);
  if ((state >= 101 && state <= 109) || (state >= 201 && state <= 207)) return resume_command(p, state);
  if (state == 301) return cursor_mode(p);
  if (state == 302) return commands::FIXI_CLICK(p);
  if (state == 303) return commands::PLAYER_CLICK(p);
  return start_up(p);
}

}  // namespace

int dispatch_command(Program& p, int n) {
  SessionLoopState& s = p.SESSION_LOOP_STATE;
  ArgRecord& a = p.ARG_RECORD;
  set_current_keyword(p, n);
  protocol_record(p, std::string(10, ' ') + std::string(s.CUR_KEYWORD.view()));
  s.CUR_ARG_COUNT = s.ARG_COUNT[n];
  s.CUR_NO_ARG_ACTION = s.NO_ARG_ACTION[n];
  if (n == 47) KPRO_RESET(p);  // a new KPRO command starts with the choice of an entry
  // A command whose handler is not built yet says so before any argument is read.
  if (!command_available(n)) {
    if (procedure_running(p)) s.RUN_VALUE_POS += std::abs(s.CUR_ARG_COUNT);
    return command_without_action(p);
  }
  if (s.CUR_ARG_COUNT <= 0) {
    // SKIP and PENV read their arguments themselves; in a procedure they step over the values
    // recorded for them, so that the commands after them take their own.
    if (procedure_running(p)) s.RUN_VALUE_POS -= s.CUR_ARG_COUNT;
    return jump_to_handler(p, n);
  }
  const int count = std::min(s.CUR_ARG_COUNT, ARG_SLOTS);
  switch (dispatch_row(n).prefill) {
    case Prefill::All:
      for (int k = 1; k <= count; ++k) a.ARG_VALUE[k] = NO_VALUE;
      a.ARG_PRESET_COUNT = count;
      break;
    case Prefill::Rest:
      for (int k = 2; k <= count; ++k) a.ARG_VALUE[k] = NO_VALUE;
      a.ARG_PRESET_COUNT = count;
      break;
    case Prefill::None:
      a.ARG_PRESET_COUNT = 0;
      break;
  }
  if (!procedure_running(p)) return 102;
  const int v = s.RUN_VALUE_POS;
  s.RUN_VALUE_POS = v + count;
  const bool ask = p.PROCEDURE_STORE.PROC_ASK[s.RUN_PROC][s.RUN_POS] || v + count - 1 > PROCEDURE_VALUES;
  if (ask) return END_ASK_AGAIN(p);
  // The recorded values count as given, except those recorded as NO_VALUE (not typed then).
  a.ARG_GIVEN_COUNT = count;
  a.ARG_GIVEN_BITS = 0;
  for (int k = 1; k <= count; ++k) {
    a.ARG_VALUE[k] = p.PROCEDURE_STORE.PROC_VALUES[s.RUN_PROC][v + k - 1];
    if (a.ARG_VALUE[k] != NO_VALUE) a.ARG_GIVEN_BITS |= 1 << (k - 1);
  }
  return jump_to_handler(p, n);
}

int jump_to_handler(Program& p, int n) {
  p.RUN_FLAGS.RUN_MODE_WORD = 3;
  if (n < 1 || n > LAST_COMMAND) n = 1;
  const CommandHandler handler = dispatch_row(n).handler;
  if (handler == nullptr) return command_without_action(p);
  return handler(p);
}

int TARVO(Program& p, int state) {
  try {
    return run_state(p, state);
  } catch (const std::exception& e) {
    // A fault inside a command ends that command (and a running procedure); the program goes on.
    stop_replay(p);
    show_formatted(p, "(A,A,A,A)", {std::string_view(" Internal Error: "),
                                    std::string_view(p.SESSION_LOOP_STATE.CUR_KEYWORD.trimmed()),
                                    std::string_view(": "), std::string_view(e.what())},
                   1);
    return 1;
  }
}

void install_dispatcher(Program& p) {
  ReaderHooks& h = p.READER_STATE.hooks;
  h.input_protocol = [](Program& q, std::string_view text, int kind) {
    LOGBUX_ECHO(q, text, static_cast<int>(text.size()), kind);
  };
  h.status_line = [](Program& q, int k) { STATZ(q, k); };
  h.substitute_symbols = [](Program& q, char* text, int n) { SYMSUB(q, text, n); };
  h.label_number = [](Program& q, std::string_view label, int mode) { return LABCON(q, label, mode); };
  h.current_system = [](const Program& q) { return q.SYSTEM_LIBRARY_DIRECTORY.CURRENT_SYSTEM.trimmed(); };
  p.STATUS_STEP.STATUP = [](Program& q, int k) { STATUP(q, k); };
  install_export_writers(p);
  install_batch_services(p);
  p.ENVELOPE_WINDOW_STATE.run_command_line = [](Program& q, int mode, std::string_view text) { return TARVO_CALL(q, mode, text); };
}

int END_COMMAND(Program& p) { return next_procedure_entry(p); }

int END_RECALC(Program& p) {
  VARUS(p);
  mark_for_recalculation(p.CALC_CONTROL);
  p.RUN_FLAGS.status_refresh = true;
  return END_COMMAND(p);
}

int END_MARK_STALE(Program& p) {
  mark_for_recalculation(p.CALC_CONTROL);
  p.RUN_FLAGS.status_refresh = true;
  return END_COMMAND(p);
}

int END_CLOSE_UNDO(Program& p) {
  p.CALC_CONTROL.FIT_RESULT = false;
  p.RUN_FLAGS.stripper_changed = false;
  UNDO_CLOSE(p);
  return END_RECALC(p);
}

int END_LIBRARY_ERROR(Program& p, int status) {
  const std::string keyword(used_part(p.SESSION_LOOP_STATE.CUR_KEYWORD.view()));
  show_message(p, 160, {std::string_view(keyword), status}, 0);
  if (status == 3) show_message(p, 161, {}, 0);
  if (status == 1 && library_used_elsewhere(p)) show_message(p, TEXT_LIBRARY_OF_ANOTHER_PROGRAM, {}, 0);
  if (status < 6) return END_COMMAND(p);
  // Statuses 6 and 7: the data set fits once the library is compressed; then the command runs again.
  std::string name;
  int unit = 0;
  INIT_GETNAME(p, 1, name, unit);
  const std::string shown(used_part(std::string_view(name).substr(0, 79)));
  show_message(p, 162, {std::string_view(shown)}, 0);
  int result = 0;
  RAMCOM(p, status, result);
  if (result != 0) {
    show_message(p, 164, {}, 0);
    return END_COMMAND(p);
  }
  show_message(p, 163, {}, 0);
  return jump_to_handler(p, p.ARG_RECORD.command);
}

int END_ASK_AGAIN(Program& p) {
  if (procedure_running(p)) GETANW_SEEK(p, p.ARG_RECORD.command);
  return 102;
}

}  // namespace tarvo
