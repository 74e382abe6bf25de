// The read-and-dispatch loop of nested command runs, and single commands by number.
#include "session/nested_runner.h"

#include <optional>
#include <string>

#include "interp/command_reader.h"
#include "interp/output_path.h"
#include "program/program.h"
#include "session/main_program.h"

namespace tarvo {

namespace {

// One run of mode 1: its texts and where its loop stands.
struct RunFrame {
  std::vector<QueuedText> texts;
  std::size_t next_entry = 0;  // index of the text to feed next
  int loop_state = 1;
  std::int32_t main_status = 0;
  std::int32_t next_status = 0;
  std::int32_t line_status = 0;
};

// What a run started while the main loop waits for input must give back: the reader parked on
// the main loop's line, and the command under way with its arguments.
struct WaitingInput {
  ReaderState reader;
  ArgRecord arguments;
  InputLine input_line;
  FixedText<16> keyword;        // the dispatcher's command under way
  std::int32_t arg_count = 0;
  std::int32_t no_arg_action = 0;
  FixedText<COMMAND_WINDOW_COLUMNS> prompt;  // the prompt that waits, shown again after the run's output
  bool for_line = false;                     // the wait is for a typed line
};

// The refusals of the nested runner: too many nested runs, too many queued texts.
enum class Refusal { TooDeep, QueueFull };

void refuse(Program& p, Refusal why, std::string_view text) {
  const std::string_view shown = used_part(text.substr(0, 60));
  if (why == Refusal::TooDeep)
    show_message(p, 1022, {shown}, 0);
  else
    show_message(p, 1023, {shown}, 0);
}

using Reader = int (*)(Program&, int);

// Calls the reader, feeding it the run's next text whenever it asks for a line. False when it asks
// and no text is left: the run ends.
bool feed(Program& p, RunFrame& f, Reader reader, std::int32_t& status) {
  for (;;) {
    status = reader(p, status);
    if (status <= 0) return true;
    if (f.next_entry >= f.texts.size()) return false;
    p.INPUT_LINE = f.texts[f.next_entry].str() + " ";
    ++f.next_entry;
  }
}

void run(Program& p, RunFrame& f) {
  for (;;) {
    bool ready = true;
    if (f.loop_state == 1) {
      ready = feed(p, f, GETANW, f.main_status);
    } else if (f.loop_state < 200) {
      ready = feed(p, f, GETANW_NEXT, f.next_status);
    } else if (f.loop_state < 300) {
      ready = feed(p, f, GETANW_LINE, f.line_status);
    }
    // A command that waits for graphics input goes on at once, without a click.
    if (!ready) return;
    f.loop_state = run_dispatcher(p, f.loop_state);
  }
}

int run_queued(Program& p) {
  MacroQueue& q = p.MACRO_QUEUE;
  RunFrame frame;
  frame.texts.swap(q.queued);

  std::optional<WaitingInput> waiting;
  const SessionLoopState& d = p.SESSION_LOOP_STATE;
  if (p.MAIN_PROGRAM.waiting_for_input)
    waiting = WaitingInput{p.READER_STATE,   p.ARG_RECORD,           p.INPUT_LINE,
                           d.CUR_KEYWORD,    d.CUR_ARG_COUNT,        d.CUR_NO_ARG_ACTION,
                           p.OUTPUT_PATH.OUTPUT_LINE, p.MAIN_PROGRAM.waiting_for_line};
  p.MAIN_PROGRAM.waiting_for_input = false;
  p.MAIN_PROGRAM.waiting_for_line = false;
  // A run started while the main loop waits is a command line of its own for the count of macro calls.
  if (waiting) p.READER_STATE.macro_calls = 0;
  const bool code_fed_before = p.READER_STATE.code_fed;
  p.READER_STATE.code_fed = true;
  ++q.runs;

  run(p, frame);

  --q.runs;
  q.queued.clear();
  p.READER_STATE.code_fed = code_fed_before;
  if (waiting) {
    p.READER_STATE = waiting->reader;
    p.ARG_RECORD = waiting->arguments;
    p.INPUT_LINE = waiting->input_line;
    p.SESSION_LOOP_STATE.CUR_KEYWORD = waiting->keyword;
    p.SESSION_LOOP_STATE.CUR_ARG_COUNT = waiting->arg_count;
    p.SESSION_LOOP_STATE.CUR_NO_ARG_ACTION = waiting->no_arg_action;
    p.MAIN_PROGRAM.waiting_for_input = true;
    p.MAIN_PROGRAM.waiting_for_line = waiting->for_line;
    // The command window ends again with the prompt that waits for input (not one the run showed).
    if (waiting->for_line) show_waiting_prompt_again(p, waiting->prompt.view());
  }
  return 0;
}

}  // namespace

int TARVO_CALL(Program& p, int mode, std::string_view text) {
  MacroQueue& q = p.MACRO_QUEUE;
  const int level = static_cast<int>(q.queued.size());
  switch (mode) {
    case 1:
      if (q.runs >= QUEUE_LEVELS) {
        refuse(p, Refusal::TooDeep, text);
        return -1;
      }
      q.queued.emplace_back(text);
      return run_queued(p);
    case 0:
      if (level >= QUEUE_LEVELS - 1) {
        refuse(p, Refusal::QueueFull, text);
        return -level;
      }
      q.queued.emplace_back(text);
      return level + 1 < QUEUE_LEVELS - 1 ? level + 1 : -(level + 1);
    case -1:
      if (!q.queued.empty()) q.queued.pop_back();
      return static_cast<int>(q.queued.size());
    case -2:
      q.queued.clear();
      return 0;
    default:
      return 0;
  }
}

void TARVO_ANW(Program& p, int command, std::initializer_list<std::optional<double>> values) {
  p.ARG_RECORD.command = command;
  int state = run_dispatcher(p, 1);
  int k = 1;
  for (const std::optional<double>& v : values) {
    if (k > 5) break;
    if (v) p.ARG_RECORD.ARG_VALUE[k] = *v;
    ++k;
  }
  if (state == 102) run_dispatcher(p, 102);
}

}  // namespace tarvo
