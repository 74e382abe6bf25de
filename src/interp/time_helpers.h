// The current time and date as fixed-format texts (UHRDAT), and the warning in the info window
// that a routine has no proper treatment for an element type (TYPFEL).
#pragma once

#include <string>
#include <string_view>

#include "interp/time_helpers_records.h"
#include "platform/text/fixed_text.h"

namespace tarvo {

class Program;

// time := "hh:mm:ss", date := "dd.mm.yyyy" of the program's clock, with leading zeros.
void UHRDAT(Program& p, std::string& time, std::string& date);

// Shows in the info window that routine `name` (its first n characters) has no treatment for
// element type `type`. Nothing goes to the command window, the run log or the protocol.
void TYPFEL(Program& p, int type, std::string_view name, int n);

}  // namespace tarvo
