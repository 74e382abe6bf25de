// The records and constants that interp/time_helpers.h works on, apart from its routines so that
// `Program` can hold them. The current time and date as fixed-format texts (UHRDAT), and the
// warning in the info window that a routine has no proper treatment for an element type (TYPFEL).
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

}  // namespace tarvo
