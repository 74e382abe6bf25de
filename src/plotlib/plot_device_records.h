// The records and constants that plotlib/plot_device.h works on, apart from its routines so that
// `Program` can hold them. The plot device selection and the diagram lookup of a graphics click, as
// far as the main loop and the close-down use them.
#pragma once

#include <string_view>

#include "platform/text/fixed_text.h"

namespace tarvo {

class Program;

// The device selection of the plot library.
struct PlotDeviceState {
  FixedText<4> device = "    ";  // tag of the current plot device; blank: none
  int diagram = 0;                // the diagram selected
};

}  // namespace tarvo
