// COMMAND_TABLE: for each dialog language the keyword slots with their shortest accepted
// abbreviations, the argument prompts of all commands and the argument slots that hold every
// argument's current default. The delivered contents live in command_table_data.cpp; the table is
// loaded on first use and then changed by the reader (remembered arguments, stored-procedure names).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/one_based.h"
#include "interp/command_table_records.h"
#include "platform/text/fixed_text.h"

namespace tarvo {

class Program;

// The delivered table, both records, as the program starts with it.
std::vector<CommandRecord> delivered_command_records();

// The record of the current dialog language (German before any language is selected). Loads the
// table on first use and converts the record's prompt backquotes into apostrophes when it first
// becomes current.
CommandRecord& current_command_record(Program& p);
// The record of language `letter` ('D' or 'E'); nullptr when there is none.
CommandRecord* command_record(Program& p, char letter);

// Keyword match of `word` (its first n characters) against the current record: n becomes the
// word's length without trailing blanks, the reader's current command the slot at which the search
// stopped (slot count + 1 when none matched). Result: 3 a match, 1 a guess (the word agrees with the
// keyword's shortest abbreviation but goes on differently), 2 an abbreviation too short to be
// unique, 0 no keyword.
int KOMDEC(Program& p, std::string_view word, int& n);

// Enters the name of a stored procedure as a keyword of the current record. Result −k: the name
// already is keyword k; 0: no free slot; k > 0: the name now is keyword k.
int GETANW_ADDKEY(Program& p, std::string_view name);
// Removes a keyword and lowers the abbreviations that needed a longer prefix because of it.
void GETANW_DELKEY(Program& p, std::string_view name);

}  // namespace tarvo
