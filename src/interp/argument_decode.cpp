// The argument decode of GETANW_NEXT: turns the items after a keyword into the arguments of the
// current command, keeps every argument's last value as its default in the command table, prompts
// when no argument follows the keyword, answers "?" items with help and copies the arguments into
// ARG_RECORD. Also the handlers' access to the argument slots, GETANW_ARG.
#include <algorithm>
#include <string>

#include "interp/command_reader.h"
#include "interp/command_table.h"
#include "interp/language.h"
#include "interp/output_path.h"
#include "interp/reader_internal.h"
#include "platform/fio/internal_file.h"
#include "program/program.h"

namespace tarvo {

namespace {

constexpr std::size_t REFUSED_WORD_WIDTH = 40;  // characters of a refused word that its message shows
constexpr int TEXT_YES_NO_WORDS = 2903;         // the words for 1 and 0 of a yes/no answer

int continue_after_first_item(Program& p, int c);

bool ends_argument_list(std::int16_t kind) {
  return kind == KIND_WORD || kind == KIND_HELP_WORD || kind == KIND_MACRO_CALL;
}

int first_slot(Program& p, int c) { return current_command_record(p).ARG_START[c]; }

// Stores the item just scanned in argument slot `slot` and rewrites the slot's kind letter; a
// number-or-text argument also fills long text j.
void store_item(Program& p, int slot, int& j) {
  CommandRecord& r = current_command_record(p);
  const ItemRecord& item = p.READER_STATE.item;
  const bool text = item.ITEM_CLASS == 'C';
  if (text) {
    r.ARG_DEFAULTS[slot].set_text(item.ITEM_TEXT.view());
  } else {
    r.ARG_DEFAULTS[slot].set_number(item.ITEM_VALUE);
  }
  char& kind = r.ARG_KINDS[slot];
  if (kind == 'R' || kind == 'S') {
    kind = text ? 'S' : 'R';
  } else if (kind == 'C' || kind == 'D') {
    kind = text ? 'C' : 'D';
  } else {
    kind = text ? 'X' : 'V';
    if (j <= LONG_TEXTS) {
      // A quoted text from behind its apostrophe; a number as typed, from its first character
      // (its text length counts one more than its characters).
      ArgRecord& a = p.ARG_RECORD;
      const std::size_t from = text ? 1 : 0;
      a.LONG_TEXT[j] = std::string(item.ITEM_FULL.view().substr(from)) + "  ";
      a.LONG_TEXT_UNFOLDED[j] = std::string(item.ITEM_UNFOLDED.view().substr(from)) + "  ";
      a.LONG_TEXT_LENGTH[j] = text ? item.ITEM_TEXT_LENGTH : std::max(item.ITEM_TEXT_LENGTH - 1, 0);
    }
    ++j;
  }
}

// Proposed values of the dispatcher or handler become the defaults of the first arguments.
void apply_presets(Program& p, int c, int n) {
  const int presets = std::min(p.ARG_RECORD.ARG_PRESET_COUNT, n);
  if (n <= 0 || presets <= 0) return;
  CommandRecord& r = current_command_record(p);
  for (int a = 1; a <= presets; ++a) {
    const int slot = first_slot(p, c) + a - 1;
    char& kind = r.ARG_KINDS[slot];
    if (kind == 'D') kind = 'C';
    if (kind == 'S') kind = 'R';
    if (kind == 'R') {
      r.ARG_DEFAULTS[slot].set_number(p.ARG_RECORD.ARG_VALUE[a]);
    } else {
      r.ARG_DEFAULTS[slot].set_text(p.ARG_RECORD.ARG_TEXT[a].view());
    }
  }
}

enum class LoopEnd { Done, Help, Refused };

// Whether the word just scanned is a command keyword, an abbreviation of one or the name of a
// stored procedure (the keyword match is asked without changing the current command).
bool is_keyword(Program& p, int c) {
  ReaderState& s = p.READER_STATE;
  int n = line_in_use(p).item_length;
  const int code = KOMDEC(p, s.item.ITEM_FULL.view(), n);
  s.current_command = c;
  return code == 3;
}

// A word that is no keyword stands where an argument belongs: the statement would run with values
// the user did not give, or ask for them and take the following lines as the answers. It is refused with a message naming the word, and the rest of the
// line is dropped.
void refuse_statement(Program& p) {
  ReaderState& s = p.READER_STATE;
  ReaderLine& line = line_in_use(p);
  const std::string_view full =
      s.item.ITEM_UNFOLDED.view().substr(0, static_cast<std::size_t>(std::max<int>(line.item_length, 0)));
  std::string word(full.substr(0, full.find_last_not_of(' ') + 1));
  if (word.size() > REFUSED_WORD_WIDTH) word = word.substr(0, REFUSED_WORD_WIDTH - 3) + "...";
  clear_prompt_pending(p);
  show_message(p, 1130, {std::string_view(word)}, 0);
  line.scan_position = static_cast<std::int16_t>(line.statement_end + 1);
  s.decoded_arg_count = 0;
  p.ARG_RECORD.ARG_GIVEN_COUNT = 0;
  p.ARG_RECORD.ARGS_REFUSED = true;
}

// A line typed at an argument prompt that begins with a command, a help word or a macro call is
// dropped and the prompt comes again; the user is told so, and how the prompt is left.
void report_dropped_line(Program& p, int c) {
  ReaderState& s = p.READER_STATE;
  const ReaderLine& line = line_in_use(p);
  const std::string_view full =
      s.item.ITEM_UNFOLDED.view().substr(0, static_cast<std::size_t>(std::max<int>(line.item_length, 0)));
  std::string word(full.substr(0, full.find_last_not_of(' ') + 1));
  if (word.size() > REFUSED_WORD_WIDTH) word = word.substr(0, REFUSED_WORD_WIDTH - 3) + "...";
  const std::string_view keyword = current_command_record(p).CMD_KEYWORDS[c].view();
  clear_prompt_pending(p);
  show_message(p, 1024, {std::string_view(word), keyword.substr(0, keyword.find_last_not_of(' ') + 1)}, 0);
}

// A word without apostrophes that is the label of an element of the line, where argument `a`
// takes an element number or its label: taken as that label, as if it stood in apostrophes (a
// prompt such as "element no. or label" asks for just that). Anything else stays a word.
bool taken_as_label(Program& p, int c, int a) {
  ReaderState& s = p.READER_STATE;
  ItemRecord& item = s.item;
  if (item.ITEM_KIND != KIND_WORD || a < 1 || a > current_command_record(p).argument_count(c)) return false;
  const char kind = current_command_record(p).ARG_KINDS[first_slot(p, c) + a - 1];
  if (kind != 'R' && kind != 'S') return false;
  const int length = std::max<int>(line_in_use(p).item_length, 0);
  std::string_view word = item.ITEM_FULL.view().substr(0, static_cast<std::size_t>(length));
  word = word.substr(0, word.find_last_not_of(' ') + 1);
  if (word.empty() || word.size() > item.ITEM_TEXT.size() || label_number(p, word) == 0) return false;
  item.ITEM_KIND = KIND_VALUE;
  item.ITEM_CLASS = 'C';
  item.ITEM_TEXT = word;
  item.ITEM_TEXT_LENGTH = static_cast<std::int32_t>(word.size());
  item.LABEL_OFFSETS[static_cast<std::size_t>(std::clamp(s.label_position, 0, 10))] = 0;
  return true;
}

// The answer to a yes/no question: the word yes or no of the dialog language (text 2903, "JA NEIN"
// or "YES NO") stands for 1 or 0, as if the number had been typed.
bool taken_as_yes_no(Program& p, int c) {
  ItemRecord& item = p.READER_STATE.item;
  if (p.ARG_RECORD.YES_NO_COMMAND != c || item.ITEM_KIND != KIND_WORD) return false;
  const int length = std::max<int>(line_in_use(p).item_length, 0);
  std::string_view word = item.ITEM_FULL.view().substr(0, static_cast<std::size_t>(length));
  word = word.substr(0, word.find_last_not_of(' ') + 1);
  const std::string text = fio::format_record(message_text(p, TEXT_YES_NO_WORDS), {});
  const std::string_view words = text;
  const std::size_t gap = words.find(' ');
  const std::string_view yes = words.substr(0, gap);
  const std::string_view no = gap == std::string_view::npos ? std::string_view() : used_part(words.substr(gap + 1));
  if (word.empty() || (word != yes && word != no)) return false;
  item.ITEM_KIND = KIND_VALUE;
  item.ITEM_CLASS = 'R';
  item.ITEM_VALUE = word == yes ? 1.0 : 0.0;
  item.ITEM_TEXT_LENGTH = static_cast<std::int32_t>(word.size()) + 1;
  return true;
}

// A first item that is neither a number nor a keyword (a mistyped number) refuses the statement,
// on the command line and on an answer line alike: asking for the arguments again would take the
// following lines as the answers, and dropping the line without a word leaves the user guessing.
// The label of an element is no mistyped number: it is taken where an element number may stand.
bool refused_first_word(Program& p, int c) {
  if (p.READER_STATE.item.ITEM_KIND != KIND_WORD || is_keyword(p, c)) return false;
  if (taken_as_yes_no(p, c) || taken_as_label(p, c, 1)) return false;
  refuse_statement(p);
  return true;
}

// The argument loop from argument 1, with the first item already scanned. Tells whether the last
// item handled was a help item, and whether the statement was refused.
LoopEnd argument_loop(Program& p, int c, int n) {
  ReaderState& s = p.READER_STATE;
  int j = 1;
  bool last_was_help = false;
  for (int a = 1; a <= n; ++a) {
    if (a > 1) {
      s.label_position = a;
      TESTST(p);
    }
    if (a > 1 && s.item.ITEM_KIND == KIND_WORD && !is_keyword(p, c)) taken_as_label(p, c, a);
    const std::int16_t kind = s.item.ITEM_KIND;
    if (ends_argument_list(kind)) {
      // A keyword, help word or macro call stays on the line as the next statement.
      if (a > 1 && kind == KIND_WORD && !is_keyword(p, c)) {
        refuse_statement(p);
        return LoopEnd::Refused;
      }
      break;
    }
    if (kind == KIND_VALUE) {
      store_item(p, first_slot(p, c) + a - 1, j);
      p.ARG_RECORD.ARG_GIVEN_BITS |= 1 << (a - 1);
    } else if (kind == KIND_HELP) {
      argument_help(p, c);
    } else if (kind == KIND_CANCEL) {
      s.decoded_arg_count = 0;
    }
    last_was_help = kind == KIND_HELP;
    consume_item(p);
    if (kind == KIND_CANCEL || s.item.ITEM_END == ';') break;
  }
  return last_was_help ? LoopEnd::Help : LoopEnd::Done;
}

// The arguments into ARG_RECORD, by the kind letter of each slot.
int copy_arguments(Program& p, int c) {
  ReaderState& s = p.READER_STATE;
  ArgRecord& a = p.ARG_RECORD;
  CommandRecord& r = current_command_record(p);
  a.ARG_GIVEN_COUNT = s.decoded_arg_count;
  for (int k = 1; k <= s.decoded_arg_count && k <= ARG_SLOTS; ++k) {
    const ArgSlot& slot = r.ARG_DEFAULTS[first_slot(p, c) + k - 1];
    switch (r.ARG_KINDS[first_slot(p, c) + k - 1]) {
      case 'C':
        a.ARG_TEXT[k] = slot.text();
        break;
      case 'R':
        a.ARG_VALUE[k] = slot.number();
        break;
      case 'D':
        a.ARG_TEXT[k].clear();
        break;
      case 'S': {
        const int m = label_number(p, slot.text());
        std::int32_t& offset = s.item.LABEL_OFFSETS[static_cast<std::size_t>(k)];
        if (m == 0) offset = 0;
        a.ARG_VALUE[k] = m + offset;
        break;
      }
      default:
        break;  // "X" and "V": the handler takes the slot or the long text
    }
  }
  clear_prompt_pending(p);
  return READER_DONE;
}

// An answer line with nothing typed on it: the reader comes back without arguments.
bool empty_answer(const ReaderLine& line) { return line.scan_position == 1 && line.statement_end == 1; }

// An empty answer: no argument taken (the dispatcher takes the command's no-argument action). The
// argument record still gets the command's present values, for the handlers that run anyway.
int no_arguments_taken(Program& p, int c) {
  consume_item(p);
  copy_arguments(p, c);
  p.READER_STATE.decoded_arg_count = 0;
  p.ARG_RECORD.ARG_GIVEN_COUNT = 0;
  p.ARG_RECORD.EMPTY_ANSWER = true;
  return READER_DONE;
}

// Shows the command's prompt and asks for the argument line of the current level.
int request_argument_line(Program& p, int c) {
  ReaderState& s = p.READER_STATE;
  const std::string_view prompt = current_command_record(p).prompt_with_colon(c);
  s.arg_prompt_length = std::min<int>(static_cast<int>(prompt.size()), READER_LINE_LENGTH);
  s.ARG_PROMPT = prompt.substr(0, static_cast<std::size_t>(s.arg_prompt_length));
  s.line_offset = 1;
  for (;;) {
    refresh_status_line(p);
    if (s.at_keyboard) {
      HPTEXF(p, 0, 1, s.ARG_PROMPT.view(), s.arg_prompt_length);
      record_dialogue(p, s.ARG_PROMPT.view().substr(0, static_cast<std::size_t>(s.arg_prompt_length)), 2);
    }
    bool parked = false;
    INSTR(p, TOKEN_ARGUMENT_LINE, parked);
    if (parked) return READER_LINE;
    // From a macro file the line is there already. A file that ended leaves the calling level's
    // argument line, which may hold nothing: then the prompt comes again.
    if (line_in_use(p).used_up()) continue;
    s.label_position = 1;
    if (empty_answer(line_in_use(p))) {
      TESTST(p);
      return no_arguments_taken(p, c);
    }
    TESTST(p);
    if (refused_first_word(p, c)) return READER_DONE;
    if (ends_argument_list(s.item.ITEM_KIND)) {  // the line is dropped, the prompt comes again
      report_dropped_line(p, c);
      continue;
    }
    return continue_after_first_item(p, c);
  }
}

// The argument loop with the first item scanned, then the re-reads after help items, then the copy.
int continue_after_first_item(Program& p, int c) {
  ReaderState& s = p.READER_STATE;
  const int n = current_command_record(p).argument_count(c);
  for (;;) {
    const LoopEnd end = argument_loop(p, c, n);
    if (end == LoopEnd::Refused) return READER_DONE;
    if (end == LoopEnd::Done || s.decoded_arg_count == 0) return copy_arguments(p, c);
    // After help the arguments are read again from the first; what was stored is now the default.
    if (line_in_use(p).used_up()) return request_argument_line(p, c);
    s.label_position = 1;
    TESTST(p);
    if (ends_argument_list(s.item.ITEM_KIND)) return request_argument_line(p, c);
  }
}

}  // namespace

int decode_arguments(Program& p) {
  p.ARG_RECORD.ARGS_REFUSED = false;
  p.ARG_RECORD.EMPTY_ANSWER = false;
  if (!reader_initialised(p)) return READER_DONE;
  ReaderState& s = p.READER_STATE;
  const int c = s.current_command;
  if (c < 1 || c > current_command_record(p).slot_count) return READER_DONE;
  const int n = current_command_record(p).argument_count(c);
  p.ARG_RECORD.ARG_GIVEN_BITS = 0;
  s.decoded_arg_count = n;
  apply_presets(p, c, n);
  if (n == 0) return copy_arguments(p, c);
  if (line_in_use(p).used_up()) return request_argument_line(p, c);
  s.label_position = 1;
  TESTST(p);
  if (refused_first_word(p, c)) return READER_DONE;
  if (ends_argument_list(s.item.ITEM_KIND)) return request_argument_line(p, c);
  return continue_after_first_item(p, c);
}

int continue_with_argument_line(Program& p) {
  ReaderState& s = p.READER_STATE;
  const int c = s.current_command;
  if (line_in_use(p).used_up()) return request_argument_line(p, c);
  s.label_position = 1;
  const bool empty = empty_answer(line_in_use(p));
  TESTST(p);
  if (empty) return no_arguments_taken(p, c);
  if (refused_first_word(p, c)) return READER_DONE;
  if (ends_argument_list(s.item.ITEM_KIND)) {
    report_dropped_line(p, c);
    return request_argument_line(p, c);
  }
  return continue_after_first_item(p, c);
}

int GETANW_ARG(Program& p, int n, char want, double& value, FixedText<16>& text, char& type) {
  const ReaderState& s = p.READER_STATE;
  const CommandRecord& r = current_command_record(p);
  // Only the slots of the reader's command: a stored procedure's name (a command without
  // arguments) leaves the count of the command decoded before it standing.
  const int c = s.current_command;
  const int own = c >= 1 && c <= KEYWORD_SLOTS ? r.argument_count(c) : 0;
  if (n < 1 || n > s.decoded_arg_count || n > own || (want != ' ' && want != 'R' && want != 'C')) {
    type = ' ';
    return 0;
  }
  const int slot = r.ARG_START[c] + n - 1;
  const ArgSlot& contents = r.ARG_DEFAULTS[slot];
  const char kind = r.ARG_KINDS[slot];
  if (want == 'R') {
    value = (kind == 'R' || kind == 'D') ? contents.number() : 0.0;
  } else if (want == 'C') {
    text = (kind == 'C' || kind == 'S') ? contents.text() : std::string_view();
  } else {
    value = contents.number();
    text = contents.text();
  }
  type = kind;
  return 0;
}

}  // namespace tarvo
