// The info window (unit 4): the record it shows, the routines that draw it and take its clicks, and
// the element-type warning shown in it.
// The button bar and the reaction to clicks come with the application shell; until then the window shows
// the record's text lines and its mouse callback takes no action.
#pragma once

#include <string_view>

#include "platform/frame/frame.h"
#include "shell/shell_records.h"

namespace tarvo {

class Program;

inline constexpr int INFO_WINDOW_UNIT = 4;

// Makes the info window the active window, clears it and writes the record's lines one below the
// other. The first argument is not used.
void INFOUT(Program& p, int k, const InfoBoxState& box);

// The info window's mouse callback (registered by the main program with the event mask 71).
void INFO_MAUS(Program& p, const MouseEvent& event);

// Shows in the info window that routine `name` (its first n characters) has no treatment for
// element type `type`. Nothing goes to the command window, the run log or the protocol.
void TYPFEL(Program& p, int type, std::string_view name, int n);

}  // namespace tarvo
