// The one path by which listings, messages and prompts reach the user: producers write lines into
// LINE_BUFFER and call ZEISIG; HPTEXF shows a line in the command window and copies it into the run
// log; HPTINF reads a typed line; ZEILIM pages long listings.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "interp/output_path_records.h"
#include "platform/fio/items.h"
#include "platform/text/fixed_text.h"

namespace tarvo {

class Program;

// Prints lines 1..n of LINE_BUFFER in the output mode `mode`; always returns 0.
int ZEISIG(Program& p, int n, int mode);
// Prints text k of the current language (a format with literals only) as one line in mode 1.
int ERRMESS(Program& p, int k);
// Writes `items` with format text k of the current language into LINE_BUFFER from line 1 and
// prints the records written with ZEISIG(records, mode). Returns the number of records printed.
int show_message(Program& p, int k, std::initializer_list<fio::OutItem> items, int mode = 0);
// The same with a format given as text.
int show_formatted(Program& p, std::string_view format, std::initializer_list<fio::OutItem> items, int mode = 0);
// The same with items whose number is known at run time only.
int show_formatted(Program& p, std::string_view format, std::span<const fio::OutItem> items, int mode = 0);

// Counts `n` lines about to be printed; at a page end asks " --- <return> to continue ---".
// Returns the counter, 2 after a page break, −1 when the user stops the listing with "*".
int ZEILIM(Program& p, int n);
int ZEILIM_SETPAGE(Program& p, int new_length, int new_count);

// One line to the command window and the run log. A text whose shown last character is ":" is a
// prompt and its line stays open.
void HPTEXF(Program& p, int k1, int reserve, std::string_view text, int nmax, char cc = ' ');
// Shows the last prompt again when other output has been written after it while it still waits
// for its line (a menu or mouse action during the wait); after its line was typed, nothing.
void HPTEXF_FLUSH(Program& p);
// After a menu action (a macro slot, a nested run) taken while the program waits for the line of
// `prompt`: shows that prompt again when the action wrote to the command window, whatever prompts
// it showed itself.
void show_waiting_prompt_again(Program& p, std::string_view prompt);
// Reads one typed line into `text` (blank-padded to its width; all blanks when the read fails).
// Returns false when the input has ended.
bool HPTINF(Program& p, int a, int b, char* text, std::size_t length);

// Routines of the command-window module that have nothing to do on this platform.
inline void HPCDWN() {}
inline void HPCLRF(int, int, int) {}
inline void HPCURF(int, int) {}
inline void HPESCF(int, int, int) {}
inline void HPGRAF(int, int) {}
inline void HPMONF(int) {}

}  // namespace tarvo
