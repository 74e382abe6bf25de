// Closing the plot device and the diagram lookup of a click.
#include "plotlib/plot_device.h"

#include "interp/small_utilities.h"
#include "program/program.h"

namespace tarvo {

void HPBOX(Program& p, std::string_view device, int /*kind*/, std::string_view /*title*/) {
  if (FixedText<4>(device).is_blank()) {
    // No device can be open yet, so there is nothing to finish or to switch off.
    p.PLOT_DEVICE.diagram = 0;
    p.PLOT_DEVICE.device = "    ";
    return;
  }
  report_not_available(p, "HPBOX");
}

void CURSORY(Program& p) {
  p.ARG_RECORD.click_diagram = 0;
  report_not_available(p, "CURSORY");
}

}  // namespace tarvo
