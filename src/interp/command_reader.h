// The command reader GETANW: turns typed lines, macro files and lines fed by program code into
// decoded commands. It never waits for the keyboard itself: whenever it needs a typed line it
// shows its prompt, parks its place and returns a resume code; the caller puts the next line into
// INPUT_LINE and calls the same entry again with that code. Lines of macro files are read at once.
//
// Entries (all take the caller's resume variable k and return the new one):
//   GETANW(k)       fetch the next statement and decode its keyword into ARG_RECORD.command;
//                   k = −2 does the same without showing the statement prompt
//   GETANW_NEXT(k)  decode the arguments of the current command into ARG_RECORD
//   GETANW_LINE(k)  deliver one raw line into INPUT_LINE as ARG_RECORD.LINE_PROMPT* asks
// Results: 0 done; 1 the keyword question waits for its answer; 2 the help tutorial waits for an
// answer; 3 the raw-line prompt waits; 4 a statement line or an argument line is awaited. With
// 1..4 the caller blanks INPUT_LINE, reads one line (HPTINF) and calls the same entry with that
// result; any entry called with 1..4 goes on where the reader parked.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "common/one_based.h"
#include "interp/command_reader_records.h"
#include "platform/text/fixed_text.h"

namespace tarvo {

class Program;

int GETANW(Program& p, int k);
int GETANW_NEXT(Program& p, int k);
int GETANW_LINE(Program& p, int k);

// Makes command n (clipped to the keyword slots) the reader's current command, so that the next
// argument decode prompts, reads and remembers with command n's definitions; n ≤ 0 only makes sure
// the reader is initialised.
void GETANW_SEEK(Program& p, int n);

// Argument n of the current command as the last decode left it, with its kind letter. want "R"
// gives the number (R or D slots, else 0.0), "C" the text (C or S slots, else blanks), " " both
// forms of the raw slot. An argument number outside the last decode's count or another want gives
// type blank and leaves value and text untouched. Always returns 0.
int GETANW_ARG(Program& p, int n, char want, double& value, FixedText<16>& text, char& type);

// Takes the reader constants from the current language (run by the entries when needed).
void KONSTINI(Program& p);
// Forgets the reader constants, so that they are taken afresh before the next statement; the
// language selection calls it, and it lets the help file be looked for again.
void reader_forget_language(Program& p);

}  // namespace tarvo
