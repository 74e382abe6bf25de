// The screen driver's state and the operations of it that the main program uses: the colour
// palette, the graphics window's configuration, the wait for a click in the graphics window and
// the printout of a window configuration record. The drawing operations come with the plot
// library issue.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "platform/frame/frame.h"
#include "platform/text/fixed_text.h"
#include "plotlib/screen_driver_records.h"

namespace tarvo {

class Program;

// SCREEN_PALETTE(c) := colours[c] for c = first..last (colour numbers 0..223).
void PLOTS_SET_PALETTE(Program& p, int first, int last, const std::array<RgbColour, SCREEN_COLOURS>& colours);

// Takes the graphics window's configuration; the driver initialises itself from it again at its
// next drawing call.
void PLOTS_SET_CONFIG(Program& p, const WindowConfig& config);

// Waits for a left-button press in the graphics window: x and y in pixels; key := 1 when only the
// left button was held, 3 when only the right one, else unchanged. Returns false when no click
// can come any more (the input has ended).
bool PLOTS_WAIT_MOUSE(Program& p, float& x, float& y, int& key);

// Prints `caption` and the fields of a window configuration record to `unit` (0: the command
// window, followed by a wait for the Return key).
void WC_TEST(Program& p, std::string_view caption, const WindowConfig& config, int unit);

}  // namespace tarvo
