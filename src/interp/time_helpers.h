// The current time and date as fixed-format texts (UHRDAT), and the warning in the info window
// that a routine has no proper treatment for an element type (TYPFEL).
#pragma once

#include <string>
#include <string_view>

#include "platform/text/fixed_text.h"

namespace tarvo {

class Program;

inline constexpr int TYPFEL_LINE = 25;   // characters per line of the warning
inline constexpr int TYPFEL_LINES = 5;

// The element-type warning as the info window last showed it: five lines of 25 characters, in
// German only. Lines 2 and 3 are rewritten by every call.
struct TypfelState {
  // The lines as the program starts with them (Latin-1: "ü" and "ä" are one byte each).
  FixedText<TYPFEL_LINE * TYPFEL_LINES> warning{std::string_view(
      " +++ Warnung: f\xFCr den    "
      "  Elementtyp nn ist in   "
      "     xxxxx               "
      "  keine anst\xE4ndige       "
      "  Behandlung vorgesehen. ")};
};

// time := "hh:mm:ss", date := "dd.mm.yyyy" of the program's clock, with leading zeros.
void UHRDAT(Program& p, std::string& time, std::string& date);

// Shows in the info window that routine `name` (its first n characters) has no treatment for
// element type `type`. Nothing goes to the command window, the run log or the protocol.
void TYPFEL(Program& p, int type, std::string_view name, int n);

}  // namespace tarvo
