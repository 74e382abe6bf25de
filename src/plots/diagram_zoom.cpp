// ZOOM: zooms one diagram of the optics window. It sets or toggles the diagram's zoom window,
// redraws that diagram alone from the display list, records the zoom so that later replays show
// the same view, and outlines the zoom window on the diagram's normal view.
#include "plots/diagram_zoom.h"

#include "plotlib/diagram_table.h"
#include "plotlib/pen_plot.h"
#include "plotlib/plot_attributes.h"
#include "plots/display_list.h"
#include "plots/display_list_replay.h"
#include "program/program.h"

namespace tarvo {

void ZOOM(Program& p, int n, float x1, float x2, float y1, float y2, int mode) {
  if (n < 1 || n > 256) return;
  PlotDeviceState& dev = p.PLOT_DEVICE;
  const auto d = static_cast<std::size_t>(n);
  if (mode == 0) {
    SPLOT_ZOOM(p, n, 0);
  } else {
    PLDIAG_ZOOM(p, n, x1, x2, y1, y2, mode);
    dev.CURRENT_SET[d] = 2;
  }
  const int set = dev.CURRENT_SET[d];
  SPLOT_REPLAY(p, 0, p.PLOT_SETTINGS.picture_tag.view(), 1, n);
  SPLOT_ZOOM(p, n, set);
  if (set != 1) return;
  SETGRATTX(p, p.PLOT_SETTINGS.active_attributes[0]);
  const float xa = dev.WINSET_XMIN[d][1], xb = dev.WINSET_XMAX[d][1];
  const float ya = dev.WINSET_YMIN[d][1], yb = dev.WINSET_YMAX[d][1];
  PLOTX(p, xa, ya, 3);
  PLOTX(p, xb, ya, 2);
  PLOTX(p, xb, yb, 2);
  PLOTX(p, xa, yb, 2);
  PLOTX(p, xa, ya, 2);
  FILLAREAX(p, 1);
}

}  // namespace tarvo
