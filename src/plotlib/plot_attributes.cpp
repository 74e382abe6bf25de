// Attributes, colours, fills, clearing and graphic input, on the PostScript writer first and the
// screen driver second, each while its switch is on.
#include "plotlib/plot_attributes.h"

#include <cmath>

#include "plotlib/diagram_table.h"
#include "plotlib/eps_drawing.h"
#include "plotlib/plot_device.h"
#include "plotlib/screen_driver.h"
#include "program/program.h"

namespace tarvo {

// Colour goes to PostScript first and then to the screen, each only while its switch is on; with
// both switches off nothing happens.
void COLOURX(Program& p, int icol) {
  if (p.PLOT_DEVICE.PS_ON) EPS_SET_COLOUR(p, icol);
  if (p.PLOT_DEVICE.SCREEN_ON) PLOTS_SET_COLOUR(p, icol);
}

void FILLAREAX(Program& p, int mode) {
  PlotDeviceState& d = p.PLOT_DEVICE;
  // Modes −1..−3 only store the default and paint nothing; e.g. FILLAREAX(p, −2) makes a later
  // FILLAREAX(p, 0) fill.
  if (mode >= -3 && mode <= -1) {
    d.default_fill_mode = -mode;
    return;
  }
  if (mode == 0) mode = d.default_fill_mode;
  // Modes still outside 1..3 after the default is put in, such as 4 or −4, are ignored.
  if (mode < 1 || mode > 3) return;
  if (d.PS_ON) EPS_FILL(p, mode);
  if (d.SCREEN_ON) PLOTS_FILL(p, mode);
}

void SETGRATTX(Program& p, PlotAttributes iattr) {
  if (iattr.empty()) return;
  const int n = iattr[0];
  // Elements past the array's end read as −1, meaning they are left as they were.
  const auto entry = [&](int k) { return k < static_cast<int>(iattr.size()) ? iattr[static_cast<std::size_t>(k)] : -1; };
  // Element 8 is applied before element 7 changes the default, so this call paints with mode 8 and
  // later mode-0 calls use 7; each needs a count n that reaches it.
  if (n >= 8 && entry(8) != -1) FILLAREAX(p, entry(8));
  if (n >= 7 && entry(7) != -1) FILLAREAX(p, -entry(7));
  if (p.PLOT_DEVICE.PS_ON) EPS_SET_ATTRIBUTES(p, iattr);
  if (p.PLOT_DEVICE.SCREEN_ON) {
    // The screen gets its own array of count 6 and elements 1..6, so it never sees the fill modes.
    int screen[7] = {6, -1, -1, -1, -1, -1, -1};
    for (int k = 1; k <= 6; ++k) screen[k] = entry(k);
    PLOTS_SET_ATTRIBUTES(p, screen);
  }
}

void CLEARX(Program& p) {
  if (p.PLOT_DEVICE.SCREEN_ON) PLOTS_CLEAR(p);
}

void CURSORY(Program& p, int& idiag, float& x, float& y, float& xscale, float& yscale, int key) {
  // Diagrams 1..256 are scanned in order; the first active one whose world window holds the
  // converted point wins, and diagrams with a zero scale are skipped.
  idiag = 0;
  if (key == 42) return;
  const PlotDeviceState& d = p.PLOT_DEVICE;
  for (int n = 1; n < DIAGRAM_COUNT; ++n) {
    if (!d.DIAGRAM_ACTIVE[static_cast<std::size_t>(n)]) continue;
    float xw = x, yw = y, sx = 0.0f, sy = 0.0f;
    float xmin = 0.0f, xmax = 0.0f, ymin = 0.0f, ymax = 0.0f;
    PLDIAG_PIXEL_TO_WORLD(p, n, x, y, xw, yw, sx, sy);
    PLDIAG_GET_WINDOW(p, n, xmin, xmax, ymin, ymax);
    if (sx == 0.0f || sy == 0.0f) continue;
    if (xmin <= xw && xw <= xmax && ymin <= yw && yw <= ymax) {
      idiag = n;
      x = xw;
      y = yw;
      // The device-unit tolerance is divided by the scale. y uses |sy| because the screen's y
      // scale is negative.
      xscale = static_cast<float>(d.PICK_TOLERANCE_X) / sx;
      yscale = static_cast<float>(d.PICK_TOLERANCE_Y) / std::fabs(sy);
      return;
    }
  }
}

}  // namespace tarvo
