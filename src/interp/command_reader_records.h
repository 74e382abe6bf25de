// The records and constants that interp/command_reader.h works on, apart from its routines so that
// `Program` can hold them. The command reader GETANW: turns typed lines, macro files and lines fed
// by program code into decoded commands.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "common/one_based.h"
#include "platform/text/fixed_text.h"

namespace tarvo {

class Program;

inline constexpr int READER_LINES = 16;         // line buffers: two per input level
inline constexpr int READER_LINE_LENGTH = 255;  // characters of a line buffer
inline constexpr int KEYBOARD_UNIT = 50;        // the input unit that stands for the keyboard
inline constexpr int DEEPEST_LEVEL = 15;        // input level of the seventh nested macro file
inline constexpr int MACRO_CALLS_PER_LINE = 10000;  // macro calls that one command line may start, nested ones included
inline constexpr int TOKEN_STATEMENT_LINE = 120;  // a statement line is awaited at the keyboard
inline constexpr int TOKEN_ARGUMENT_LINE = 1050;  // an argument line is awaited at the keyboard
inline constexpr int QUESTION_WIDTH = 77;       // width of the keyword question and of text 20

// Results of the reader entries.
enum ReaderResult : int {
  READER_DONE = 0,
  READER_QUESTION = 1,  // the answer to the keyword question is awaited
  READER_TUTORIAL = 2,  // the answer to the help tutorial's prompt is awaited
  READER_RAW_LINE = 3,  // the raw line of GETANW_LINE is awaited
  READER_LINE = 4,      // a statement line or an argument line is awaited
};

// Kinds of the items that the item scanner cuts out of a line (ITEM_KIND).
enum ItemKind : std::int16_t {
  KIND_EMPTY = 0,       // nothing but blanks before the separator
  KIND_VALUE = 1,       // a number, or a text in apostrophes
  KIND_WORD = 2,        // content that is neither
  KIND_CANCEL = 3,      // only "*" characters
  KIND_HELP = 4,        // holds "?"; the rest is empty, a number or a quoted text
  KIND_HELP_WORD = 5,   // holds "?"; the rest is a word
  KIND_MACRO_CALL = 6,  // holds "@"
};

// Results of the last item scan.
struct ItemRecord {
  std::int16_t ITEM_KIND = KIND_EMPTY;  // kind of the item, ItemKind
  char ITEM_CLASS = ' ';           // "C" quoted text, "R" anything else with content
  double ITEM_VALUE = 0.0;         // the converted number (class "R")
  FixedText<16> ITEM_TEXT;         // the quoted text without its apostrophes, cut to 16 (class "C")
  std::int32_t ITEM_TEXT_LENGTH = 0;  // class "C": characters between the apostrophes; "R": item length + 1
  char ITEM_END = ' ';             // the separator that ended the item: "," or ";"
  // The item with "*", "?" and "@" blanked, the leading "/" of a reciprocal blanked, and for a quoted
  // text everything from the closing apostrophe on blanked.
  FixedText<READER_LINE_LENGTH> ITEM_FULL;
  FixedText<READER_LINE_LENGTH> ITEM_UNFOLDED;  // the same positions of the last line read, unfolded
  // Whole number written after the closing apostrophe of a quoted item, per argument position
  // 0..10 ('QD1'2 gives 2); position 0 belongs to the keyword.
  std::array<std::int32_t, 11> LABEL_OFFSETS{};
};

// One line buffer of the reader with its scan state.
struct ReaderLine {
  FixedText<READER_LINE_LENGTH> text;
  std::int16_t item_length = 0;      // length of the item last scanned
  std::int16_t statement_end = 0;    // position of the closing ";"; 0: the buffer holds no statement text
  std::int16_t statement_start = 0;  // scan position at which the current statement began
  std::int16_t scan_position = 1;    // next position to scan, 1..256

  bool used_up() const { return scan_position > statement_end; }
};

// Services of other parts of the program that the reader calls. An empty hook means the service
// is not there (yet); the reader then goes on as described at each hook.
struct ReaderHooks {
  // Input protocol: one line of the dialogue (kind 1 input, 2 prompt, 3 message, 4 comment).
  // Empty: no protocol unit is registered, nothing is echoed.
  std::function<void(Program&, std::string_view text, int kind)> input_protocol;
  // Status line: −1 refreshes it before a prompt. Empty: there is no status line to refresh.
  std::function<void(Program&, int k)> status_line;
  // Gives the input focus back to the command window. Empty: the focus is left as it is.
  std::function<void(Program&)> focus_command_window;
  // Symbol substitution of one macro line in place. Empty: no symbols, the line stays as read.
  std::function<void(Program&, char* text, int n)> substitute_symbols;
  // Help text of the help file: section 2·icmd + ipart − 2 (HELPMI). Empty: the help file is not
  // there; the reader reports that once (text 26) until the next language selection.
  std::function<void(Program&, int icmd, int ipart, int mode)> help;
  // Element number of a label (LABCON with mode 2). Empty: no label is known, the answer is 0.
  std::function<int(Program&, std::string_view label, int mode)> label_number;
  // The current system's name, put in place of "&" in macro file names. Empty: a blank name.
  std::function<std::string(const Program&)> current_system;
};

// The static state of the command reader, for the whole run; written only by the reader.
struct ReaderState {
  // --- input levels ---
  std::int32_t level = 1;        // 1 keyboard, 3, 5, .., 15 macro files (level = 2·unit − 99)
  std::int32_t line_offset = 0;  // 0: the level's statement line is in use, 1: its argument line
  bool at_keyboard = true;       // level = 1
  std::int32_t resume_token = 0;  // 120 statement line, 1050 argument line awaited; 0 before the first
  OneBased<ReaderLine, READER_LINES> lines;  // buffer level + line offset is in use
  std::int32_t input_unit = KEYBOARD_UNIT;   // 50 keyboard, 51..57 the open macro files (innermost highest)
  std::int32_t macro_calls = 0;  // macro calls since the last line typed at the keyboard
  bool code_fed = false;         // lines come from program code (TARVO_CALL), not from the keyboard

  // --- commands ---
  std::int32_t current_command = 0;  // command of the last keyword match or of GETANW_SEEK
  std::int32_t last_command = 0;     // command of the last accepted keyword; 0 after "?" explained it
  std::int16_t help_toggle = 1;      // 1 after every keyword: the next "?" among the arguments explains the input
  std::int32_t decoded_arg_count = 0;  // argument count of the last decode (0 after a cancel item)

  // --- buffers ---
  FixedText<80> answer;                       // keyword question and its answer
  std::string questioned_word;                // the word the keyword question asks about
  // A line typed as the answer to the keyword question that is no answer: it is read as the next
  // command line, before the keyboard is asked for another.
  std::string pending_line;
  std::string raw_prompt;                     // prompt of the raw-line request
  FixedText<READER_LINE_LENGTH> raw_line;     // the raw line read
  std::int32_t raw_line_length = 0;           // characters of the raw line for the input protocol
  FixedText<READER_LINE_LENGTH> word;         // the answer of the help tutorial
  FixedText<READER_LINE_LENGTH> ARG_PROMPT;   // prompt of the command whose arguments are asked for
  std::int32_t arg_prompt_length = 0;

  // --- item scanner ---
  ItemRecord item;
  int label_position = 0;  // argument position the scanned item belongs to (0: the keyword)

  // --- line fetch ---
  bool skip_switch = false;  // between a "$off" line and the next "$on" line
  FixedText<READER_LINE_LENGTH> unfolded;  // the last line fetched in statement mode, as read

  // --- reader constants, taken from the current language by KONSTINI ---
  bool initialised = false;
  char initialised_letter = ' ';       // language the constants belong to
  std::int32_t slot_count = 0;         // keyword slots: the bound of every keyword search
  std::int32_t statement_prompt_length = 0;   // text 15 before its "~"
  std::int32_t question_literal_length = 0;   // text 16 before its "~", less 14
  std::int32_t no_keyword_literal_length = 0; // text 20 before its "~", less 9
  std::int32_t ambiguous_literal_length = 0;  // text 21 before its "~", less 9
  std::int32_t explanation_prompt_length = 0; // text 23 before its "~"

  bool help_missing_reported = false;  // the missing help file has been reported

  ReaderHooks hooks;
};

}  // namespace tarvo
