// The reader's entries and its statement fetch: the input levels, the statement prompt, the
// reaction to the keyword match with the keyword question, the raw-line request and the resume
// codes by which the caller's read loop brings the lines the reader asked for.
#include "interp/command_reader.h"

#include <algorithm>

#include "interp/command_table.h"
#include "interp/language.h"
#include "interp/output_path.h"
#include "interp/reader_internal.h"
#include "platform/fio/internal_file.h"
#include "platform/text/fixed_text.h"
#include "program/program.h"

namespace tarvo {

namespace {

constexpr int TEXT_HOW_TO_ASK_FOR_HELP = 2908;
constexpr int TEXT_YES_NO_WORDS = 2903;      // the words for 1 and 0 of a yes/no answer
constexpr int TEXT_NOT_CARRIED_OUT = 1045;   // the word asked about, after a line that is no answer
constexpr int TEXT_NO_COMMAND_MEANT = 1046;  // a word refused with the keyword it may mean

std::string_view message(Program& p, int k) { return message_text(p, k); }

// Text k used as the format of one record written into `record` (blank-padded).
template <std::size_t N>
void compose(Program& p, FixedText<N>& record, int k, std::initializer_list<fio::OutItem> items) {
  std::string_view format = message(p, k);
  const std::size_t tilde = format.find('~');
  if (tilde != std::string_view::npos) format = format.substr(0, tilde);
  record.clear();
  fio::write_internal(fio::internal_file(record), format, items, nullptr, &p.units.format_cache());
}

// Length of a keyword up to its first blank; 8 when it fills all places.
int keyword_length(const Keyword& keyword) {
  const std::size_t blank = keyword.view().find(' ');
  return blank == std::string_view::npos ? 8 : static_cast<int>(blank);
}

// The word of a message: whole when it fits `room`, else its first room − 3 characters and "...".
std::string fitted_word(std::string_view word, int room, bool& cut) {
  cut = static_cast<int>(word.size()) > room;
  if (!cut) return std::string(word);
  const int keep = std::max(0, room - 3);
  return std::string(word.substr(0, static_cast<std::size_t>(keep))) + "...";
}

// Shows a prompt at the keyboard and records it.
void show_prompt(Program& p, std::string_view text, int length) {
  HPTEXF(p, 0, 1, text, length);
  record_dialogue(p, text.substr(0, static_cast<std::size_t>(std::min<int>(length, text.size()))), 2);
}

// Accepts the current command as the command of the statement.
void accept_keyword(Program& p) {
  ReaderState& s = p.READER_STATE;
  p.ARG_RECORD.command = s.current_command;
  s.last_command = s.current_command;
  s.help_toggle = 1;
}

// The reaction to a keyword match once it is decided (codes 3, 0 and 2).
void react_to_match(Program& p, int code, std::string_view word) {
  ReaderState& s = p.READER_STATE;
  if (code == 3) {
    if (s.item.ITEM_KIND == KIND_HELP_WORD) {
      help_word(p);
    } else {
      accept_keyword(p);
    }
    return;
  }
  if (code == 0) {
    bool cut = false;
    const std::string shown = fitted_word(word, QUESTION_WIDTH - s.no_keyword_literal_length, cut);
    FixedText<80> line;
    compose(p, line, 20, {std::string_view(shown)});
    const int length = cut ? QUESTION_WIDTH : static_cast<int>(word.size()) + s.no_keyword_literal_length;
    HPTEXF(p, 0, 0, line.view(), length);
    record_dialogue(p, line.view().substr(0, static_cast<std::size_t>(std::min(length, 80))), 2);
    // Who asks the program for help by that word is told how help is asked for.
    if (used_part(word) == "HELP" || used_part(word) == "HILFE") show_message(p, TEXT_HOW_TO_ASK_FOR_HELP, {}, 0);
    s.item.ITEM_KIND = KIND_EMPTY;
    return;
  }
  if (code == 2) {
    FixedText<80> line;
    compose(p, line, 21, {word});
    const int length = static_cast<int>(word.size()) + s.ambiguous_literal_length;
    HPTEXF(p, 0, 0, line.view(), length);
    record_dialogue(p, line.view().substr(0, static_cast<std::size_t>(std::clamp(length, 0, 80))), 3);
    s.item.ITEM_KIND = KIND_EMPTY;
  }
}

enum class Answer { Yes, No, Other };

// What a line typed after the keyword question says: 1 or the word yes of the dialog language
// (text 2903) confirms, 0, the word no or an empty line declines; anything else is no answer.
Answer answer_of(Program& p, std::string_view line) {
  std::string typed(used_part(line));
  typed.erase(0, std::min(typed.size(), typed.find_first_not_of(' ')));
  for (char& c : typed) c = upper_ascii(c);
  const std::string words = fio::format_record(message(p, TEXT_YES_NO_WORDS), {});
  const std::size_t gap = words.find(' ');
  const std::string yes = words.substr(0, gap);
  const std::string no = gap == std::string::npos ? std::string() : std::string(used_part(words.substr(gap + 1)));
  if (typed == "1" || typed == yes) return Answer::Yes;
  if (typed.empty() || typed == "0" || typed == no) return Answer::No;
  return Answer::Other;
}

// Reads the answer to the keyword question and reacts to it (resume 1). A line that is no answer
// is not swallowed: the word asked about is not carried out, and the line is the next command line.
void answer_question(Program& p) {
  ReaderState& s = p.READER_STATE;
  HPTINFC(p, s.answer.data(), static_cast<int>(s.answer.size()), 0);
  s.at_keyboard = s.level == 1;
  const std::string typed(used_part(p.INPUT_LINE.view()));
  const Answer answer = answer_of(p, typed);
  if (answer != Answer::Other) record_dialogue(p, s.answer.view().substr(0, 1), 1);
  clear_prompt_pending(p);
  if (answer == Answer::Yes) {
    react_to_match(p, 3, {});
    return;
  }
  s.item.ITEM_KIND = KIND_EMPTY;
  if (answer == Answer::No) return;
  show_message(p, TEXT_NOT_CARRIED_OUT, {std::string_view(s.questioned_word)}, 0);
  s.pending_line = typed.empty() ? std::string(" ") : typed;
}

// Asks whether the word means keyword `current command`. Returns 1 when the question waits for the
// person at the keyboard. Lines from a macro file, a pipe or program code have nobody to answer:
// the word is refused with the keyword it may mean, and the reader goes on with the next statement.
int ask_keyword_question(Program& p, std::string_view word) {
  ReaderState& s = p.READER_STATE;
  const Keyword& keyword = current_command_record(p).CMD_KEYWORDS[s.current_command];
  const int kw_length = keyword_length(keyword);
  const std::string_view meant = keyword.view().substr(0, static_cast<std::size_t>(kw_length));
  if (!s.at_keyboard || s.code_fed || !p.frame.input_typed()) {
    clear_prompt_pending(p);
    show_message(p, TEXT_NO_COMMAND_MEANT, {word, meant}, 0);
    s.item.ITEM_KIND = KIND_EMPTY;
    return READER_DONE;
  }
  s.questioned_word = std::string(word);
  bool cut = false;
  const std::string shown = fitted_word(word, QUESTION_WIDTH - s.question_literal_length - kw_length, cut);
  compose(p, s.answer, 16, {std::string_view(shown), keyword.view().substr(0, static_cast<std::size_t>(kw_length))});
  const int length =
      cut ? QUESTION_WIDTH : static_cast<int>(word.size()) + kw_length + s.question_literal_length;
  show_prompt(p, s.answer.view(), std::min(length, 80));
  return READER_QUESTION;
}

// Keyword match of the item just scanned. Returns 1 when the keyword question waits at the keyboard.
int keyword_match(Program& p) {
  ReaderState& s = p.READER_STATE;
  int n = line_in_use(p).item_length;
  const int code = KOMDEC(p, s.item.ITEM_FULL.view(), n);
  const std::string word(s.item.ITEM_FULL.view().substr(0, static_cast<std::size_t>(n)));
  if (code == 1) return ask_keyword_question(p, word);
  clear_prompt_pending(p);
  react_to_match(p, code, word);
  return READER_DONE;
}

// The statement fetch from its first step: next statement of the current line, or a new line.
// `prompt` false leaves out the statement prompt once (GETANW(−2)).
int statement_fetch(Program& p, bool prompt) {
  ReaderState& s = p.READER_STATE;
  for (;;) {
    s.at_keyboard = s.level == 1;  // a macro call may have raised the level
    ReaderLine& line = s.lines[s.level];
    if (line.used_up()) {
      // The line typed as the keyword question's answer comes without a prompt of its own.
      if (s.at_keyboard && !s.code_fed && s.pending_line.empty()) {
        refresh_status_line(p);
        const std::string_view text15 = message(p, 15);
        if (prompt) {
          HPTEXF(p, 0, 1, text15, s.statement_prompt_length);
          if (s.hooks.focus_command_window) s.hooks.focus_command_window(p);
        }
        record_dialogue(p, text15.substr(0, std::min<std::size_t>(s.statement_prompt_length, text15.size())), 2);
      }
      prompt = true;
      bool parked = false;
      INSTR(p, TOKEN_STATEMENT_LINE, parked);
      if (parked) return READER_LINE;
      continue;
    }
    s.label_position = 0;
    TESTST(p);
    line.statement_start = line.scan_position;
    consume_item(p);
    switch (s.item.ITEM_KIND) {
      case KIND_WORD:
      case KIND_HELP_WORD:
        if (keyword_match(p) == READER_QUESTION) return READER_QUESTION;
        break;
      case KIND_HELP:
        if (help_item(p) == READER_TUTORIAL) return READER_TUTORIAL;
        break;
      case KIND_MACRO_CALL:
        macro_call(p);
        break;
      default:
        break;  // empty items, values and cancel items in the keyword position are passed over
    }
    if (s.item.ITEM_KIND == KIND_WORD) return READER_DONE;
  }
}

// Resume 3: the raw line has been typed, or comes from the macro file.
int deliver_raw_line(Program& p) {
  ReaderState& s = p.READER_STATE;
  HPTINFC(p, s.raw_line.data(), READER_LINE_LENGTH, 0);
  s.at_keyboard = s.level == 1;
  if (s.raw_line[0] != '?') {
    p.INPUT_LINE = s.raw_line.view();
    record_dialogue(p, s.raw_line.view().substr(0, static_cast<std::size_t>(s.raw_line_length)), 1);
  }
  clear_prompt_pending(p);
  return READER_DONE;
}

// The raw-line request of GETANW_LINE.
int request_raw_line(Program& p) {
  ReaderState& s = p.READER_STATE;
  ArgRecord& a = p.ARG_RECORD;
  s.raw_line_length = std::clamp(a.LINE_MAX_LEN, 1, READER_LINE_LENGTH);
  const int prompt_length = std::clamp(a.LINE_PROMPT_LEN, 1, READER_LINE_LENGTH);
  if (!s.at_keyboard) return deliver_raw_line(p);
  s.raw_prompt = std::string(a.LINE_PROMPT.view().substr(0, static_cast<std::size_t>(prompt_length)));
  refresh_status_line(p);
  // The prompt stays pending until its line comes: a menu action run meanwhile that shows the prompt
  // again afterwards must find it still standing, or it writes it a second time behind itself.
  show_prompt(p, s.raw_prompt, prompt_length);
  return READER_RAW_LINE;
}

int resume(Program& p, int k) {
  ReaderState& s = p.READER_STATE;
  switch (k) {
    case READER_QUESTION:
      answer_question(p);
      if (s.item.ITEM_KIND == KIND_WORD) return READER_DONE;
      return statement_fetch(p, true);
    case READER_TUTORIAL:
      if (tutorial_answer(p) == READER_TUTORIAL) return READER_TUTORIAL;
      return statement_fetch(p, true);
    case READER_RAW_LINE:
      return deliver_raw_line(p);
    default: {
      bool parked = false;
      const int token = INSTR(p, 0, parked);
      if (token == TOKEN_ARGUMENT_LINE) return continue_with_argument_line(p);
      return statement_fetch(p, true);
    }
  }
}

bool is_resume(int k) { return k >= READER_QUESTION && k <= READER_LINE; }

}  // namespace

// --- helpers shared by the reader's files ---

ReaderLine& line_in_use(Program& p) {
  ReaderState& s = p.READER_STATE;
  return s.lines[s.level + s.line_offset];
}

void record_dialogue(Program& p, std::string_view text, int kind) {
  if (p.READER_STATE.hooks.input_protocol) p.READER_STATE.hooks.input_protocol(p, text, kind);
}

void refresh_status_line(Program& p) {
  if (p.READER_STATE.hooks.status_line) p.READER_STATE.hooks.status_line(p, -1);
}

void clear_prompt_pending(Program& p) {
  if (!p.READER_STATE.code_fed) p.OUTPUT_PATH.PROMPT_PENDING = 0;
}

bool reader_initialised(const Program& p) {
  const ReaderState& s = p.READER_STATE;
  return s.initialised && s.initialised_letter == p.MESSAGE_TABLE.letter;
}

int label_number(Program& p, std::string_view label) {
  if (!p.READER_STATE.hooks.label_number) return 0;
  return p.READER_STATE.hooks.label_number(p, label, 2);
}

// --- entries ---

void KONSTINI(Program& p) {
  ReaderState& s = p.READER_STATE;
  // A new language also has its own help file: look for it again.
  if (s.initialised_letter != p.MESSAGE_TABLE.letter) s.help_missing_reported = false;
  s.initialised = true;
  s.initialised_letter = p.MESSAGE_TABLE.letter;
  s.slot_count = current_command_record(p).slot_count;
  s.statement_prompt_length = LSTR(message(p, 15));
  s.question_literal_length = LSTR(message(p, 16)) - 14;
  s.no_keyword_literal_length = LSTR(message(p, 20)) - 9;
  s.ambiguous_literal_length = LSTR(message(p, 21)) - 9;
  s.explanation_prompt_length = LSTR(message(p, 23));
}

void reader_forget_language(Program& p) {
  p.READER_STATE.initialised = false;
  p.READER_STATE.help_missing_reported = false;
}

int GETANW(Program& p, int k) {
  ReaderState& s = p.READER_STATE;
  const bool prompt = k != -2;
  if (!prompt) k = 0;
  if (!reader_initialised(p)) KONSTINI(p);
  s.at_keyboard = s.level == 1;
  if (is_resume(k)) return resume(p, k);
  s.line_offset = 0;
  s.item.ITEM_KIND = KIND_EMPTY;
  return statement_fetch(p, prompt);
}

int GETANW_NEXT(Program& p, int k) {
  p.READER_STATE.at_keyboard = p.READER_STATE.level == 1;
  if (is_resume(k)) return resume(p, k);
  return decode_arguments(p);
}

int GETANW_LINE(Program& p, int k) {
  p.READER_STATE.at_keyboard = p.READER_STATE.level == 1;
  if (is_resume(k)) return resume(p, k);
  return request_raw_line(p);
}

void GETANW_SEEK(Program& p, int n) {
  if (!reader_initialised(p)) KONSTINI(p);
  if (n <= 0) return;
  ReaderState& s = p.READER_STATE;
  const int c = std::clamp(n, 1, s.slot_count);
  s.current_command = c;
  // The command performed last, which "?" explains, stays the one the user gave: a command whose
  // argument definitions a handler borrows (or the loading of a system) was not typed.
  s.help_toggle = 1;
  s.line_offset = 0;
}

}  // namespace tarvo
