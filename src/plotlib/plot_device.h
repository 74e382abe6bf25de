// The plot library's device state: the device block in force (page, the selected diagram's
// transform and clip window, the table of 257 diagrams, the device switches), the saved screen
// block, and the device selection GRAPH_OPEN / GRAPH_CLOSE / GRAPH_STATUS with the plot page
// PLOTSX. Every drawing operation of the library reads this state.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "plotlib/plot_device_records.h"

namespace tarvo {

class Program;

// The block in force, as one unit (for saving and restoring).
inline PlotDeviceBlock& device_block(PlotDeviceState& s) { return s; }

// Device words: one beginning with "PS" names the PostScript writer; a blank one ends the picture.
bool postscript_word(std::string_view device);
bool blank_word(std::string_view device);

// Selects the device named by the 4-character word: "PS.." PostScript, anything else the screen.
void GRAPH_OPEN(Program& p, std::string_view device);
// Ends the picture on the device named by the word; four blanks end PostScript and the screen.
void GRAPH_CLOSE(Program& p, std::string_view device);
// Open status of the device in force: 1 the screen is open, 4 a PostScript file is open, else 0.
void GRAPH_STATUS(Program& p, int& istat);
// Opens a plot page of width × height cm on the device in force.
void PLOTSX(Program& p, float width, float height);

}  // namespace tarvo
