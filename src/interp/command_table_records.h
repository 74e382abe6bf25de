// The records and constants that interp/command_table.h works on, apart from its routines so that
// `Program` can hold them. COMMAND_TABLE: for each dialog language the keyword slots with their
// shortest accepted abbreviations, the argument prompts of all commands and the argument slots that
// hold every argument's current default.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/one_based.h"
#include "platform/text/fixed_text.h"

namespace tarvo {

class Program;

inline constexpr int KEYWORD_SLOTS = 200;        // keyword slots of each language record
inline constexpr int LAST_COMMAND_SLOT = 180;    // slots 1..180 are commands (180 is STOP)
inline constexpr int FIRST_PROCEDURE_SLOT = 181; // slots 181..200 name stored procedures at run time
inline constexpr int ARG_SLOTS_USED = 308;       // argument slots of all commands together
inline constexpr int ARG_KIND_CAPACITY = 320;    // room for kind letters (blank beyond slot 308)

using Keyword = FixedText<8>;

// One argument slot: 16 bytes that hold either a double in their first 8 bytes (a delivered number
// has blanks in the other 8) or a 16-character text.
struct ArgSlot {
  std::array<char, 16> bytes;

  ArgSlot() { bytes.fill(' '); }
  double number() const;
  void set_number(double value);  // the other 8 bytes become blanks
  std::string_view text() const { return {bytes.data(), bytes.size()}; }
  void set_text(std::string_view value);
};

// One language record of the table.
struct CommandRecord {
  char letter = ' ';            // language of the record: 'D' German, 'E' English
  std::int32_t slot_count = KEYWORD_SLOTS;
  std::int32_t prompt_capacity = 0;  // characters of CMD_PROMPTS (3520 German, 3600 English)
  // Keyword of slot k, blank-padded; slots 165..179 hold " #165".." #179", 181..200 start blank.
  OneBased<Keyword, KEYWORD_SLOTS> CMD_KEYWORDS;
  // All argument prompts one after the other, each followed by ":", blank-filled to prompt_capacity.
  std::string CMD_PROMPTS;
  // Argument slot s: the current default of one argument (delivered value, then the value last given).
  OneBased<ArgSlot, ARG_SLOTS_USED> ARG_DEFAULTS;
  // Kind letter of slot s: declared "R" number, "C" text, "X" number or text; after a value is
  // stored it tells the kind of the value too: "R"/"S" (number/label text in a numeric argument),
  // "C"/"D" (text/number in a text argument), "X"/"V" (text/number in a number-or-text argument).
  OneBased<char, ARG_KIND_CAPACITY> ARG_KINDS;
  // Shortest accepted abbreviation of slot k: the leading characters of its keyword that a word must
  // match; 0 for a free slot. Entries 201 and 202 are 0.
  OneBased<std::int32_t, KEYWORD_SLOTS + 2> CMD_ABBREV;
  // Position in CMD_PROMPTS (from 1) of command k's prompt; its ":" stands at PROMPT_START(k+1) − 1.
  // Equal starts: no prompt. Entry 201 closes slot 200; entry 202 is 0.
  OneBased<std::int32_t, KEYWORD_SLOTS + 2> PROMPT_START;
  // First argument slot of command k; its count is ARG_START(k+1) − ARG_START(k). Entry 201 is 309,
  // entry 202 is 0.
  OneBased<std::int32_t, KEYWORD_SLOTS + 2> ARG_START;
  bool quotes_converted = false;  // the backquotes of the prompts have been turned into apostrophes

  int argument_count(int k) const { return ARG_START[k + 1] - ARG_START[k]; }
  // Command k's prompt without its ":" (empty for a command without arguments).
  std::string_view prompt(int k) const;
  // The same followed by its ":".
  std::string_view prompt_with_colon(int k) const;
};

struct CommandTable {
  std::vector<CommandRecord> records;  // German first, then English; empty until first use
};

}  // namespace tarvo
