// Beginning and ending pictures.
#include "plotlib/picture_layouts.h"

#include "interp/small_utilities.h"
#include "plotlib/diagram_table.h"
#include "plotlib/plot_device.h"
#include "program/program.h"

namespace tarvo {

void HPBOX(Program& p, std::string_view tag, int kind, std::string_view /*title*/) {
  HpboxState& h = p.HPBOX_STATE;
  h.PICTURE_KIND = kind;
  PLDIAG(p, 0);
  if (FixedText<4>(tag).is_blank()) {
    GRAPH_CLOSE(p, h.LAST_TAG.view());
    h.LAST_TAG = "    ";
    return;
  }
  report_not_available(p, "HPBOX");
}

}  // namespace tarvo
