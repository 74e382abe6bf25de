// Symbolic variables of the command language: DEFINE gives a name a text value (DEFIX), DSYM
// deletes a range of them, SYMBIX looks a name up, and SYMSUB replaces the references "<name/>"
// in a line read from a macro file (or a macro-menu entry) by the values.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/one_based.h"
#include "interp/symbols_records.h"
#include "platform/text/fixed_text.h"

namespace tarvo {

class Program;

// Defines `name` (its first name_length characters, at most 32) with `value` (its first
// value_length characters, at most 128; a doubled apostrophe stands for one, a double quote is
// stored as an apostrophe). A new symbol is confirmed by a line in the protocol file. Returns the
// entry number, or 0 after the message of a full table (then nothing changes).
int DEFIX(Program& p, std::string_view name, int name_length, std::string_view value, int value_length);
// Deletes entries max(1, from)..min(count, to) and closes the gap; an empty range changes nothing.
void DSYM(Program& p, int from, int to);
// The value of the symbol named by `name` (trailing blanks are not part of it) into `out` (cut or
// blank-filled to its width). Returns the value length; 0 when no symbol has the name (`out` then
// stays as it was).
int SYMBIX(const Program& p, std::string_view name, char* out, int out_length);

// Replaces every reference "<" name "/>" in the first n characters of `line`, in place, by the
// symbol's value; an undefined name or an empty value removes the reference. Nothing after a "!"
// is replaced. The text after a reference moves with it; a value that does not fit ends the line.
void SYMSUB(Program& p, char* line, int n);

// One line of the symbol listing layout (the confirmation line of DEFIX): a blank, the entry
// number in four columns, ") ", the name and the value in double quotes joined by "->".
std::string symbol_line(const SymbolEntry& e, int number);

}  // namespace tarvo
