// The output path: LINE_BUFFER lines to the command window, the run log, the protocol file and the
// further copies of the time-stamped modes, and the pager for long listings.
#include "interp/output_path.h"

#include <algorithm>

#include "platform/fio/internal_file.h"
#include "platform/system/clock.h"
#include "program/program.h"
#include "interp/language.h"

namespace tarvo {

namespace {

std::string_view trim_right(std::string_view s) {
  const std::size_t last = s.find_last_not_of(' ');
  return last == std::string_view::npos ? s.substr(0, 0) : s.substr(0, last + 1);
}

// The run log is written line by line; a prompt leaves its line open until the next line ends it.
void log_text(Program& p, std::string_view text, bool end_line) {
  OutputPathState& s = p.OUTPUT_PATH;
  s.log_open_line += text;
  if (!end_line) {
    s.log_line_open = true;
    return;
  }
  p.units.write_record(RUN_LOG_UNIT, s.log_open_line);
  s.log_open_line.clear();
  s.log_line_open = false;
}

void end_open_log_line(Program& p) {
  if (p.OUTPUT_PATH.log_line_open) log_text(p, "", true);
}

// The command window is the frame's, unless the batch run has redirected its unit to a file.
void window_text(Program& p, std::string_view text, bool end_line) {
  const int unit = p.UNIT_TABLE[UNIT_COMMAND_WINDOW];
  if (unit == COMMAND_WINDOW_UNIT) {
    p.frame.write_text(COMMAND_WINDOW_UNIT, text, end_line);
    return;
  }
  p.units.write_record(unit, text);
}

// One blank, the text, and a trailing blank when asked (a prompt's shown form).
std::string with_leading_blank(std::string_view text, bool trailing_blank = false) {
  std::string line;
  line.reserve(text.size() + 2);
  line.push_back(' ');
  line.append(text);
  if (trailing_blank) line.push_back(' ');
  return line;
}

void take_time_stamp(Program& p) {
  const sys::LocalDateTime now = p.clock.local();
  p.OUTPUT_PATH.stamp_time = sys::time_text(now);
  p.OUTPUT_PATH.stamp_date = sys::date_text(now);
}

}  // namespace

void HPTEXF(Program& p, int /*k1*/, int reserve, std::string_view text, int nmax, char /*cc*/) {
  if (reserve < 0) return;
  const int n = std::min({COMMAND_WINDOW_COLUMNS - reserve, nmax, static_cast<int>(text.size())});
  if (n <= 0) return;
  OutputPathState& s = p.OUTPUT_PATH;
  const std::string_view shown = text.substr(0, n);
  if (shown[n - 1] == ':') {
    s.PROMPT_PENDING = 1;
    s.prompt_answered = false;
    s.OUTPUT_LINE = shown;
    const std::string line = with_leading_blank(shown, true);
    window_text(p, line, false);
    log_text(p, line, false);
    return;
  }
  if (s.PROMPT_PENDING == 1) {
    if (p.UNIT_TABLE[UNIT_COMMAND_WINDOW] == COMMAND_WINDOW_UNIT) p.frame.end_open_line(COMMAND_WINDOW_UNIT);
    end_open_log_line(p);
    s.PROMPT_PENDING = 0;
  }
  window_text(p, with_leading_blank(shown), true);
  end_open_log_line(p);
  log_text(p, with_leading_blank(trim_right(text)), true);
}

void HPTEXF_FLUSH(Program& p) {
  OutputPathState& s = p.OUTPUT_PATH;
  // A prompt that has had its line waits no more: shown again while the command it asked for runs,
  // it would stand as a stray line, and before the next prompt as a doubled one.
  if (s.PROMPT_PENDING != 0 || s.prompt_answered) return;
  const std::string_view prompt = trim_right(s.OUTPUT_LINE.view());
  const std::string line = with_leading_blank(prompt, true);
  p.frame.write_text(COMMAND_WINDOW_UNIT, line, false);
  end_open_log_line(p);
  log_text(p, line, false);
  s.PROMPT_PENDING = 1;
}

void show_waiting_prompt_again(Program& p, std::string_view prompt) {
  OutputPathState& s = p.OUTPUT_PATH;
  s.OUTPUT_LINE = prompt;
  s.prompt_answered = false;
  HPTEXF_FLUSH(p);
}

bool HPTINF(Program& p, int /*a*/, int /*b*/, char* text, std::size_t length) {
  auto line = p.frame.read_line(COMMAND_WINDOW_UNIT, length);
  if (!line) {
    p.OUTPUT_PATH.input_ended = true;
    assign_text(text, length, "");
  } else {
    assign_text(text, length, *line);
  }
  if (line) p.OUTPUT_PATH.prompt_answered = true;
  // The typed line continues the open prompt's line in the log.
  log_text(p, trim_right(std::string_view(text, length)), true);
  return line.has_value();
}

namespace {
constexpr std::size_t EARLIER_LINE_WIDTH = 100;
}  // namespace

int ZEISIG(Program& p, int n, int mode) {
  OutputPathState& s = p.OUTPUT_PATH;
  ++s.shown_calls;
  s.zeisig_mode = mode < 0 ? -mode : mode;
  if (n <= 0) return 0;
  n = std::min(n, LINE_BUFFER_LINES);
  const int m = s.zeisig_mode;
  // The earlier build's buffer lines have 100 characters.
  const std::size_t width = p.earlier_build() ? EARLIER_LINE_WIDTH : LINE_BUFFER_WIDTH;
  for (int i = 1; i <= n; ++i) {
    const std::string_view line = p.LINE_BUFFER.line(i).substr(0, width);
    if (mode == 6) {
      take_time_stamp(p);
      const std::string stamped = s.stamp_date + " " + s.stamp_time + "> " + std::string(line.substr(1));
      HPTEXF(p, 0, 1, stamped, 104, ' ');
    } else if (mode >= 0) {
      HPTEXF(p, 0, 1, line.substr(1), 104, ' ');
    }
    if (!p.RUN_FLAGS.protocol_on()) continue;
    if (mode <= -6 || mode == 6) continue;

    const int protocol = p.UNIT_TABLE[UNIT_PROTOCOL];
    const std::string blanks20(20, ' ');
    if (m == 1) {
      p.units.write_record(protocol, line);
    } else if (m >= 2 && m <= 5) {
      if (i == 1) take_time_stamp(p);
      const std::string prefix = i == 1 ? " " + s.stamp_date + " " + s.stamp_time : blanks20;
      p.units.write_record(protocol, prefix + std::string(line));
    }
    if (m == 3 && p.RUN_FLAGS.command_log_on()) {
      // The command log replays input; output goes there only as comment lines.
      const std::string prefix = i == 1 ? "! " + s.stamp_date + " " + s.stamp_time : "!" + blanks20;
      p.units.write_record(64, prefix + std::string(line));
    } else if (m == 4) {
      const std::string prefix = i == 1 ? " " + s.stamp_date + " " + s.stamp_time : blanks20;
      p.units.write_record(65, prefix + std::string(line));
    } else if (m == 5) {
      p.units.write_record(65, blanks20 + std::string(line));
    }
  }
  s.IO_STATUS = 0;
  return 0;
}

int show_formatted(Program& p, std::string_view format, std::initializer_list<fio::OutItem> items, int mode) {
  return show_formatted(p, format, std::span<const fio::OutItem>(items.begin(), items.size()), mode);
}

int show_formatted(Program& p, std::string_view format, std::span<const fio::OutItem> items, int mode) {
  int written = 0;
  fio::InternalFile buffer{p.LINE_BUFFER.chars.data(), LINE_BUFFER_WIDTH, LINE_BUFFER_LINES};
  p.OUTPUT_PATH.IO_STATUS = fio::write_internal(buffer, format, items, &written, &p.units.format_cache());
  ZEISIG(p, written, mode);
  return written;
}

int show_message(Program& p, int k, std::initializer_list<fio::OutItem> items, int mode) {
  return show_formatted(p, message_text(p, k), items, mode);
}

int ERRMESS(Program& p, int k) {
  if (k <= 0) return k;
  int written = 0;
  fio::InternalFile buffer{p.LINE_BUFFER.chars.data(), LINE_BUFFER_WIDTH, LINE_BUFFER_LINES};
  p.OUTPUT_PATH.IO_STATUS = fio::write_internal(buffer, message_text(p, k), std::span<const fio::OutItem>(), &written,
                                                &p.units.format_cache());
  ZEISIG(p, 1, 1);
  return k;
}

int ZEILIM(Program& p, int n) {
  OutputPathState& s = p.OUTPUT_PATH;
  if (static_cast<long long>(n) + s.page_counter > s.page_length) {
    HPTEXF(p, 0, 0, " --- <return> to continue ---", 29, ' ');
    auto answer = p.frame.read_line(COMMAND_WINDOW_UNIT, INPUT_LINE_LENGTH);
    if (!answer) p.OUTPUT_PATH.input_ended = true;
    // The pager's answer is not logged; a failed read keeps the last answer.
    if (answer) s.last_answer = answer->empty() ? ' ' : (*answer)[0];
    if (s.last_answer == '*') return -1;
    s.page_counter = 2;
    return 2;
  }
  s.page_counter += n;
  return s.page_counter;
}

int ZEILIM_SETPAGE(Program& p, int new_length, int new_count) {
  OutputPathState& s = p.OUTPUT_PATH;
  const int previous = s.page_length;
  if (new_length > 0) s.page_length = new_length;
  s.page_counter = new_count;
  return previous;
}

}  // namespace tarvo
