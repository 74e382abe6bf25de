// Help requests in the command reader: "?" as a statement explains the command performed last or
// opens the help tutorial; a keyword followed by "?" explains that command; "?" among the
// arguments explains the input data and the purpose in turn. The texts come from the help file.
#include <optional>
#include <string>

#include "common/numbers.h"
#include "interp/command_table.h"
#include "interp/language.h"
#include "interp/output_path.h"
#include "interp/reader_internal.h"
#include "program/program.h"

namespace tarvo {

namespace {

constexpr int MISSING_HELP_FILE = 26;
constexpr int LAST_TOPIC = 1000;

std::string_view short_keyword(Program& p, int c) {
  return current_command_record(p).CMD_KEYWORDS[c].view().substr(0, 4);
}

// Reads and answers one tutorial answer; true when the tutorial ends.
bool tutorial_step(Program& p) {
  ReaderState& s = p.READER_STATE;
  HPTINFC(p, s.word.data(), READER_LINE_LENGTH, 1);
  s.at_keyboard = s.level == 1;
  if (s.word[0] == '*') return true;

  int n = 4;
  const int code = KOMDEC(p, s.word.view(), n);
  if (code == 3) {
    const int c = s.current_command;
    call_help(p, c, 1, 0);
    if (current_command_record(p).argument_count(c) > 0) {
      show_message(p, 24, {}, 0);
      call_help(p, 0, 0, 1);
      call_help(p, c, 2, 1);
    }
    return false;
  }
  // A topic number; an empty answer is topic 0.
  std::string_view field = used_part(s.word.view().substr(0, 4));
  if (field.empty()) field = "0";
  double value = 0.0;
  if (!read_number_field(field, value)) return false;
  const std::optional<std::int32_t> topic = trunc_to_int(value);
  if (!topic) return false;
  call_help(p, s.slot_count, *topic + 4, 0);
  return *topic == LAST_TOPIC;
}

// Shows the tutorial's prompt and takes answers until it waits at the keyboard (2) or ends (0).
int tutorial_loop(Program& p) {
  ReaderState& s = p.READER_STATE;
  for (;;) {
    HPTEXF(p, 0, 1, message_text(p, 23), s.explanation_prompt_length);
    if (s.at_keyboard) return READER_TUTORIAL;
    if (tutorial_step(p)) return READER_DONE;
  }
}

}  // namespace

void call_help(Program& p, int icmd, int ipart, int mode) {
  ReaderState& s = p.READER_STATE;
  if (s.hooks.help) {
    s.hooks.help(p, icmd, ipart, mode);
    return;
  }
  // No help file: reported once, then silence until the next language selection.
  if (s.help_missing_reported) return;
  s.help_missing_reported = true;
  show_message(p, MISSING_HELP_FILE, {}, 1);
}

int help_item(Program& p) {
  ReaderState& s = p.READER_STATE;
  clear_prompt_pending(p);
  if (s.last_command > 0) {
    show_message(p, 22, {short_keyword(p, s.last_command)}, 0);
    call_help(p, s.last_command, 1, 0);
    s.last_command = 0;
    return READER_DONE;
  }
  call_help(p, s.slot_count, 3, 0);
  call_help(p, s.slot_count, 4, 1);
  return tutorial_loop(p);
}

int tutorial_answer(Program& p) {
  if (tutorial_step(p)) return READER_DONE;
  return tutorial_loop(p);
}

void help_word(Program& p) {
  ReaderState& s = p.READER_STATE;
  clear_prompt_pending(p);
  const int c = s.current_command;
  call_help(p, c, 1, 0);
  const CommandRecord& r = current_command_record(p);
  if (r.argument_count(c) <= 0) return;
  // Listing lines begin with a blank: the window shows a line from its second character on.
  std::string line(1, ' ');
  line += r.prompt_with_colon(c);
  p.LINE_BUFFER.set_line(1, line);
  ZEISIG(p, 1, 0);
  call_help(p, 0, 0, 1);
  call_help(p, c, 2, 1);
}

void argument_help(Program& p, int c) {
  ReaderState& s = p.READER_STATE;
  clear_prompt_pending(p);
  if (s.help_toggle == 1) {
    call_help(p, c, 2, 0);
    s.help_toggle = 2;
    return;
  }
  show_message(p, 25, {short_keyword(p, c)}, 0);
  call_help(p, c, 1, 0);
  s.help_toggle = 1;
}

}  // namespace tarvo
