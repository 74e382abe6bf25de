// Fetching input lines for the reader: the keyboard line or the next line of the macro file being
// run, with symbol substitution, the directives "$on", "$off" and "$skip", the replay log, case
// folding outside apostrophes and macro names, and the turning of a line into a statement line
// (comment cut off, end mark ";" written).
#include <algorithm>
#include <cstring>
#include <string>

#include "interp/macro_files.h"
#include "interp/path_names.h"
#include "interp/reader_internal.h"
#include "program/program.h"

namespace tarvo {

namespace {

constexpr int REPLAY_LOG_UNIT = 64;
constexpr std::size_t REPLAY_LOG_WIDTH = 120;

int level_of_unit(int unit) { return 2 * unit - 99; }

bool starts_with(std::string_view line, std::string_view prefix) { return line.substr(0, prefix.size()) == prefix; }

void write_replay_log(Program& p, std::string_view line) {
  if (!p.RUN_FLAGS.command_log_on()) return;
  const std::string_view used = used_part(line);
  // An all-blank line is written as an empty record.
  p.units.write_record(REPLAY_LOG_UNIT, used.substr(0, std::min(used.size(), REPLAY_LOG_WIDTH)));
}

// Closes the innermost macro file: back to the calling level.
void close_innermost(Program& p) {
  ReaderState& s = p.READER_STATE;
  WJ_CLOSE(p, s.input_unit);
  --s.input_unit;
  if (p.RUN_FLAGS.command_log_on()) p.units.write_record(REPLAY_LOG_UNIT, "");
  s.level = level_of_unit(s.input_unit);
  if (s.input_unit == KEYBOARD_UNIT) BOX_MAKRO(p, 2, " ");
}

// The macro file has ended (end of file, read error or "$skip"): back to the calling level.
void end_of_source(Program& p, char* buf, int n) {
  close_innermost(p);
  std::memset(buf, ' ', static_cast<std::size_t>(n));
}

// Upper case outside apostrophes and outside a macro name (from "@" to the next "," or ";").
void fold_statement_line(char* buf, int n) {
  int last = n;
  while (last > 0 && buf[last - 1] == ' ') --last;
  bool quoted = false;
  bool raw = false;
  for (int i = 0; i < last; ++i) {
    const char c = buf[i];
    if (c == '\'') {
      quoted = !quoted;
    } else if (c == '@') {
      raw = true;
    } else if (c == ',' || c == ';') {
      raw = false;
    } else if (!raw && !quoted) {
      buf[i] = upper_ascii(c);
    }
  }
}

}  // namespace

void HPTINFC(Program& p, char* buf, int n, int mode) {
  ReaderState& s = p.READER_STATE;
  s.skip_switch = false;
  if (s.input_unit == KEYBOARD_UNIT && !s.pending_line.empty()) {
    // The line typed as the keyword question's answer: the replay log has it already.
    assign_text(buf, static_cast<std::size_t>(n), s.pending_line);
    s.pending_line.clear();
    if (mode != 1) return;
    s.unfolded = std::string_view(buf, static_cast<std::size_t>(n));
    fold_statement_line(buf, n);
    return;
  }
  if (s.input_unit == KEYBOARD_UNIT) {
    assign_text(buf, static_cast<std::size_t>(n), p.INPUT_LINE.view());
    // A line typed at the keyboard starts a new count of macro calls; lines that program code
    // feeds belong to the command line that runs it.
    if (!s.code_fed) s.macro_calls = 0;
  } else {
    for (;;) {
      std::string record;
      const int status = p.units.read_record(s.input_unit, record);
      assign_text(buf, static_cast<std::size_t>(n), record);
      // Up to two passes while the line holds a "<"; the earlier build makes exactly one pass.
      if (p.earlier_build()) {
        if (s.hooks.substitute_symbols) s.hooks.substitute_symbols(p, buf, n);
      } else {
        for (int pass = 0; pass < 2 && std::memchr(buf, '<', static_cast<std::size_t>(n)); ++pass) {
          if (s.hooks.substitute_symbols) s.hooks.substitute_symbols(p, buf, n);
        }
      }
      const std::string_view line(buf, static_cast<std::size_t>(n));
      if (status != 0 || starts_with(line, "$skip")) {
        end_of_source(p, buf, n);
        return;
      }
      if (starts_with(line, "$on")) {
        s.skip_switch = false;
        continue;
      }
      if (starts_with(line, "$off")) s.skip_switch = true;
      if (!s.skip_switch) break;
    }
  }
  write_replay_log(p, std::string_view(buf, static_cast<std::size_t>(n)));
  if (mode != 1) return;
  s.unfolded = std::string_view(buf, static_cast<std::size_t>(n));
  fold_statement_line(buf, n);
}

void HPTINFC_PUSH(Program& p, std::string_view name) {
  ReaderState& s = p.READER_STATE;
  ++s.input_unit;
  if (WJ_OPEN(p, s.input_unit, name) == 0) {
    s.level = level_of_unit(s.input_unit);
    // A file run earlier on this level may have ended in the middle of a line; its rest must not
    // run as part of the new file.
    for (int buffer : {s.level, s.level + 1}) {
      s.lines[buffer].statement_end = 0;
      s.lines[buffer].scan_position = 1;
    }
    return;
  }
  --s.input_unit;
}

void end_macro_chain(Program& p) {
  while (p.READER_STATE.input_unit > KEYBOARD_UNIT) close_innermost(p);
}

int INSTR(Program& p, int k, bool& parked) {
  ReaderState& s = p.READER_STATE;
  parked = false;
  ReaderLine* line = &line_in_use(p);
  if (k > 0) {
    line->text.clear();
    if (s.at_keyboard && s.pending_line.empty()) {
      s.resume_token = k;
      parked = true;
      return 0;
    }
  }
  const int token = s.resume_token;
  const int level = s.level;
  HPTINFC(p, line->text.data(), READER_LINE_LENGTH, 1);
  s.at_keyboard = s.level == 1;
  // A macro file that ended leaves the buffers as they are: the reader goes on with the rest of the
  // calling level's line.
  if (s.level < level) return token;

  line = &line_in_use(p);
  line->scan_position = 1;
  char* text = line->text.data();
  int last = READER_LINE_LENGTH - 1;  // position 255 is not looked at
  while (last > 0 && text[last - 1] == ' ') --last;

  int end = 1;  // position of the end mark
  if (last > 0) {
    bool quoted = false;
    end = last + 1;
    for (int i = 1; i <= last; ++i) {
      if (text[i - 1] == '\'') quoted = !quoted;
      if (!quoted && text[i - 1] == '!') {
        end = i;
        break;
      }
    }
    if (end == 1) {  // the whole line is a comment
      record_dialogue(p, std::string_view(text, static_cast<std::size_t>(last)), 4);
      line->statement_end = 0;
      return token;
    }
  }
  record_dialogue(p, std::string_view(text, static_cast<std::size_t>(last)), 1);
  line->statement_end = static_cast<std::int16_t>(end);
  std::memset(text + end - 1, ' ', static_cast<std::size_t>(READER_LINE_LENGTH - end + 1));
  text[end - 1] = ';';
  return token;
}

}  // namespace tarvo
