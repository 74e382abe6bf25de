// The plot device selection and the diagram lookup of a graphics click, as far as the main loop
// and the close-down use them. The plot library issue builds the devices and diagrams; until then
// only closing the (never opened) device is possible.
#pragma once

#include <string_view>

#include "platform/text/fixed_text.h"
#include "plotlib/plot_device_records.h"

namespace tarvo {

class Program;

// With the blank tag "    ": selects diagram 0, closes the current plot device and makes the blank
// tag current. Other devices are not available yet; they are reported and nothing changes.
void HPBOX(Program& p, std::string_view device, int kind, std::string_view title);

// Finds the diagram under the last graphics click and turns the click's pixel position into that
// diagram's coordinates. Not available yet: reported, and the click stays in pixels in diagram 0.
void CURSORY(Program& p);

}  // namespace tarvo
