// Writing the info text (private to the listing library): each line is one formatted write into
// its own 32-character slot of INFO_TEXT, blank-filled behind what it writes; longer records are
// written into a run of several slots. The type blocks of the element information live beside it.
#pragma once

#include <initializer_list>
#include <span>
#include <string_view>

#include "platform/fio/items.h"

namespace tarvo {

class Program;

// Writes line k (1..20) of INFO_TEXT with `format`.
void info_line(Program& p, int k, std::string_view format, std::initializer_list<fio::OutItem> items);
// Writes `text` as line k (cut to 32 characters, blank-filled).
void info_text_line(Program& p, int k, std::string_view text);
// Writes one record into lines first..first + count − 1 taken as one run of characters.
void info_run(Program& p, int first, int count, std::string_view format, std::span<const fio::OutItem> items);

// The type block of the element information for element i of type `type` in mode a (1 along the
// line, 2 or 3 floor plan). Returns false for the types that have no information text.
bool info_type_block(Program& p, int i, int type, int a);

// The rigidity line "  B*rho: ... Tm" on line k.
void rigidity_line(Program& p, int k, double rigidity);

}  // namespace tarvo
