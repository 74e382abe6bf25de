// Steps of the command reader that its files share: the line fetch, the item scanner, the keyword
// match, the argument decode, macro calls and help requests. Not for use outside the reader.
#pragma once

#include <string_view>

#include "interp/command_reader.h"

namespace tarvo {

// --- line fetch (line_fetch.cpp) ---

// Reads the next line of the current input source into `buf` (n characters): the keyboard line in
// INPUT_LINE, or the next line of the macro file being run (with symbol substitution and the
// directives "$on", "$off", "$skip"). Mode 1 (statement mode) folds the line to upper case outside
// apostrophes and macro names; mode 0 delivers it raw. The end of a macro file closes it, lowers
// the level and delivers a blank line.
void HPTINFC(Program& p, char* buf, int n, int mode);
// Opens a macro file as the next input level; nothing changes when it cannot be opened.
void HPTINFC_PUSH(Program& p, std::string_view name);
// Closes every open macro file: the reader goes on with the rest of the keyboard line.
void end_macro_chain(Program& p);
// k > 0: a line is needed for token k. At the keyboard the reader parks the token (the caller
// returns 4) and `parked` is set; elsewhere the line is read at once. k = 0: reads the line that
// the keyboard or the macro file gives into the line buffer in use and returns the parked token.
int INSTR(Program& p, int k, bool& parked);

// --- item scanner (item_scanner.cpp) ---

// Cuts the next item out of the line in use and fills the item record; does not step over it.
void TESTST(Program& p);
// Steps over the item last scanned, just past its separator.
void consume_item(Program& p);
// Reads a number field as the item scanner does; false when it is no number.
bool read_number_field(std::string_view field, double& value);

// --- shared helpers (command_reader.cpp) ---

ReaderLine& line_in_use(Program& p);
void record_dialogue(Program& p, std::string_view text, int kind);
void refresh_status_line(Program& p);
void clear_prompt_pending(Program& p);
bool reader_initialised(const Program& p);

// --- argument decode (argument_decode.cpp) ---

int decode_arguments(Program& p);
// Goes on with a freshly read argument line (resume 4 with token 1050).
int continue_with_argument_line(Program& p);

// --- macro calls (macro_calls.cpp) ---

void macro_call(Program& p);

// --- help requests (help_requests.cpp) ---

void call_help(Program& p, int icmd, int ipart, int mode);
// A help item "?" as a statement; returns 2 when the tutorial waits for an answer, else 0.
int help_item(Program& p);
// The tutorial with an answer typed (resume 2); returns 2 while it waits again, else 0.
int tutorial_answer(Program& p);
// A help word whose keyword matched: explains that command.
void help_word(Program& p);
// Help for an argument "?": the input data or the purpose of command c, in turn.
void argument_help(Program& p, int c);

// --- labels ---

int label_number(Program& p, std::string_view label);

}  // namespace tarvo
