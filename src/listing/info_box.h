// The info window (unit 4): the text panel with what the element information or a plot handed
// over, the bar of six buttons below it that act on the element shown, and the element-type
// warning shown in it. The buttons' mouse callback is in session/info_buttons.h.
#pragma once

#include <string_view>

#include "platform/frame/frame.h"
#include "shell/shell_records.h"

namespace tarvo {

class Program;

inline constexpr int INFO_WINDOW_UNIT = 4;
inline constexpr std::string_view INFO_WINDOW_FONT = "t'Lucida Console'h12b";  // chosen at start
// The font of a button label that is wider than its button in the window's font.
inline constexpr std::string_view INFO_BUTTON_NARROW_FONT = "t'Lucida Console'h10b";

// Makes the info window the active window, clears it, paints the panel with the record's lines
// (at most 640 characters) and the six buttons in their states. The first argument is not used.
// Returns 0.
int INFOUT(Program& p, int k, const InfoBoxState& box);
// Draws record k (0 the panel, 1..6 the buttons) in its state; nothing for a state of 0 or less.
// Returns k.
int MAL_BUTT(Program& p, int k);
// The button among records from..to that contains pixel (x, y), bounds included; the first record
// that contains it decides: its number when it is active, else 0.
int WELCHER_BUTT(const Program& p, int from, int to, int x, int y);

// Shows in the info window that routine `name` (its first n characters) has no treatment for
// element type `type`. Nothing goes to the command window, the run log or the protocol.
void TYPFEL(Program& p, int type, std::string_view name, int n);

}  // namespace tarvo
