// The decoded current command and the lines it came from and goes to: ARG_RECORD, filled by the
// command reader and read by every command handler; INPUT_LINE, the line typed or read; and
// LINE_BUFFER, into which every listing is written before the output path shows it.
#pragma once

#include <array>
#include <cstdint>

#include "common/one_based.h"
#include "platform/text/fixed_text.h"

namespace tarvo {

inline constexpr int ARG_SLOTS = 10;
inline constexpr int LONG_TEXTS = 4;
inline constexpr int INPUT_LINE_LENGTH = 256;
inline constexpr int LINE_BUFFER_LINES = 400;
inline constexpr int LINE_BUFFER_WIDTH = 260;

// What the command reader hands to the command handlers, and what a handler hands back before it
// asks for arguments or for a line. One name per field; the comment says what it holds.
struct ArgRecord {
  std::int32_t command = 0;  // command number of the last accepted keyword: 1..180, 181..200 stored procedures
  OneBased<double, ARG_SLOTS> ARG_VALUE;        // numeric value of argument k
  OneBased<FixedText<16>, ARG_SLOTS> ARG_TEXT;  // text of argument k (the first 16 characters of a quoted text)
  // Set by the dispatcher or a handler before it asks for arguments (the carry count): entries
  // 1..ARG_PRESET_COUNT of ARG_VALUE/ARG_TEXT become the command's defaults first (0 = none), so that
  // a value left out arrives as the value the slot held (NO_VALUE after the dispatcher's reset, or
  // the proposal of a handler that asks again). The reader never changes it.
  std::int32_t ARG_PRESET_COUNT = 0;
  // Number of argument entries the last decode delivered (the arguments taken): the command's
  // argument count, 0 after a cancel item "*" or for a command without arguments. A replayed stored
  // procedure sets it to the number of values it hands over.
  std::int32_t ARG_GIVEN_COUNT = 0;
  // Bit k−1 set when argument k was given by a value item in the statement (the typed-item mask);
  // cleared at the start of every argument decode, left alone by the raw-line request. A replayed
  // stored procedure sets the bit of every value that was recorded as a number (not NO_VALUE), so
  // handlers never read the mask of another statement.
  std::int32_t ARG_GIVEN_BITS = 0;
  // Set by the argument decode when it refused its statement: an item after the first argument
  // that is neither a value nor a command keyword ended the arguments. Nothing was taken
  // (ARG_GIVEN_COUNT 0) and the command is not to run.
  bool ARGS_REFUSED = false;
  // Set by the argument decode when the answer line held nothing at all (ARG_GIVEN_COUNT 0): the
  // question of an undefined system takes it as the answer that makes the system new.
  bool EMPTY_ANSWER = false;
  // Set by a handler that asks a yes/no question through its arguments (RECH's reset question):
  // the command number whose first argument also takes the words yes and no of the dialog
  // language (text 2903) for 1 and 0. 0: no such question is open. The handler clears it.
  std::int32_t YES_NO_COMMAND = 0;
  // Long texts of number-or-text arguments, numbered in the order the statement gives them: the
  // item from its second character on (for a quoted text, the text), blank-padded.
  OneBased<FixedText<256>, LONG_TEXTS> LONG_TEXT;
  OneBased<FixedText<256>, LONG_TEXTS> LONG_TEXT_UNFOLDED;  // the same before case folding
  OneBased<std::int32_t, LONG_TEXTS> LONG_TEXT_LENGTH;      // characters of the text (the item's text length)
  // Set by a handler before it asks for one raw line (a state from 200 to 299); the answer comes
  // back in INPUT_LINE.
  FixedText<256> LINE_PROMPT;         // the prompt to show
  std::int32_t LINE_PROMPT_LEN = 0;   // characters of LINE_PROMPT to show, taken as 1..255
  std::int32_t LINE_MAX_LEN = 0;      // characters of the answer recorded in the input protocol, taken as 1..255
};

// The command input line.
using InputLine = FixedText<INPUT_LINE_LENGTH>;

// Lines of a listing. Column 1 of each line is a control column that the command window does
// not show. Producers write from line 1 with one formatted write into the buffer as an internal
// file of LINE_BUFFER_LINES records of LINE_BUFFER_WIDTH characters.
struct LineBuffer {
  std::array<char, LINE_BUFFER_LINES * LINE_BUFFER_WIDTH> chars;
  LineBuffer() { chars.fill(' '); }
  // Line k (1..LINE_BUFFER_LINES) as a view of its LINE_BUFFER_WIDTH characters.
  std::string_view line(int k) const { return {chars.data() + (k - 1) * LINE_BUFFER_WIDTH, LINE_BUFFER_WIDTH}; }
  char* line_data(int k) { return chars.data() + (k - 1) * LINE_BUFFER_WIDTH; }
  void set_line(int k, std::string_view text) { assign_text(line_data(k), LINE_BUFFER_WIDTH, text); }
};

}  // namespace tarvo
