// The diagram table: transforms from world to device units, page rectangles, normal and zoom
// windows, zooming, and the inverse transform for graphic input.
#include "plotlib/diagram_table.h"

#include <algorithm>
#include <cmath>

#include "interp/output_path.h"
#include "plotlib/eps_drawing.h"
#include "plotlib/plot_device.h"
#include "plotlib/plot_text.h"
#include "plotlib/screen_driver.h"
#include "program/program.h"

namespace tarvo {

namespace {

constexpr int TEXT_ZERO_SPAN = 1300;  // " +++ Achtung: YETI = 0 für Diagramm", I4

bool in_table(int n) { return n >= 0 && n < DIAGRAM_COUNT; }
// SET and GET calls need an open page and a diagram from 1; the INIT calls also take diagram 0 and
// need no page.
bool settable(const PlotDeviceState& d, int n) { return d.PAGE_OPEN && n >= 1 && n < DIAGRAM_COUNT; }
std::size_t at(int n) { return static_cast<std::size_t>(n); }

// Half width and span of one axis: a degenerate axis takes the scale of the other axis, centred on
// its value. `other_span` is the other axis's window extent, `len`/`other_len` the frame sizes.
struct Span {
  float half = 0.0f;
  float span = 0.0f;
};
// Example: x window 5..5, y window 0..10, frame 4 cm wide and 8 cm high: half = 10·4/8/2 = 2.5, so
// x spans 2.5..7.5 at the y axis's 1.25 per cm.
Span axis_span(float lo, float hi, float other_span, float len, float other_len) {
  if (lo != hi) return {0.0f, hi - lo};
  // Without the other frame size the span is 0, which transform reports.
  if (other_len == 0.0f) return {};
  const float half = other_span * len / other_len / 2.0f;
  return {half, 2.0f * half};
}
Span x_span(const PlotDeviceBlock& d, std::size_t k) {
  return axis_span(d.WIN_XMIN[k], d.WIN_XMAX[k], d.WIN_YMAX[k] - d.WIN_YMIN[k], d.FRAME_XLEN[k], d.FRAME_YLEN[k]);
}
Span y_span(const PlotDeviceBlock& d, std::size_t k) {
  return axis_span(d.WIN_YMIN[k], d.WIN_YMAX[k], d.WIN_XMAX[k] - d.WIN_XMIN[k], d.FRAME_YLEN[k], d.FRAME_XLEN[k]);
}

float clamp_to(float v, float top) { return std::min(std::max(v, 0.0f), top); }

// The transform and clip window of diagram k. A zero span on either axis leaves them unchanged
// and is reported.
void transform(Program& p, int k) {
  PlotDeviceState& d = p.PLOT_DEVICE;
  PLOTS_FOCUS_TEXT(p, 0);
  const std::size_t i = at(k);
  const float fx = d.UNITS_PER_CM_X;
  const float fy = d.UNITS_PER_CM_Y;
  const Span x = x_span(d, i);
  const Span y = y_span(d, i);
  // A span of 0 keeps the previous scale, origin and clip window and leaves DIAGRAM_ACTIVE
  // unchanged.
  if (x.span == 0.0f || y.span == 0.0f) {
    show_message(p, TEXT_ZERO_SPAN, {k});
    return;
  }
  // The scale is device units per world unit and the origin the device position of world 0, so
  // WIN_XMIN − half lands on the frame's left edge at fx·FRAME_X0.
  d.SCALE_X = fx * d.FRAME_XLEN[i] / x.span;
  d.ORIGIN_X = fx * d.FRAME_X0[i] - (d.WIN_XMIN[i] - x.half) * d.SCALE_X;
  // The clip window is the frame clamped to the page, widened by 0.1 device units each way.
  d.CLIP_XMIN = clamp_to(d.FRAME_X0[i], d.PAGE_WIDTH) * fx - 0.1f;
  d.CLIP_XMAX = clamp_to(d.FRAME_X0[i] + d.FRAME_XLEN[i], d.PAGE_WIDTH) * fx + 0.1f;
  float lower = 0.0f;
  float upper = 0.0f;
  if (d.Y_DIRECTION == 1) {
    d.SCALE_Y = fy * d.FRAME_YLEN[i] / y.span;
    d.ORIGIN_Y = fy * d.FRAME_Y0[i] - (d.WIN_YMIN[i] - y.half) * d.SCALE_Y;
    lower = clamp_to(d.FRAME_Y0[i], d.PAGE_HEIGHT);
    upper = clamp_to(d.FRAME_Y0[i] + d.FRAME_YLEN[i], d.PAGE_HEIGHT);
  } else {
    // With y counted from the page top the scale is negated and the frame's lower edge lies at
    // PAGE_HEIGHT − FRAME_Y0, so larger world y still moves up the page.
    d.SCALE_Y = -(fy * d.FRAME_YLEN[i] / y.span);
    d.ORIGIN_Y = (d.PAGE_HEIGHT - d.FRAME_Y0[i]) * fy - (d.WIN_YMIN[i] - y.half) * d.SCALE_Y;
    lower = clamp_to(d.PAGE_HEIGHT - (d.FRAME_Y0[i] + d.FRAME_YLEN[i]), d.PAGE_HEIGHT);
    upper = clamp_to(d.PAGE_HEIGHT - d.FRAME_Y0[i], d.PAGE_HEIGHT);
  }
  d.CLIP_YMAX = upper * fy + 0.1f;
  d.CLIP_YMIN = lower * fy - 0.1f;
  d.DIAGRAM_ACTIVE[i] = true;
  if (d.PS_ON) EPS_SET_CLIP(p, d.CLIP_XMIN, d.CLIP_YMIN, d.CLIP_XMAX, d.CLIP_YMAX);
  if (d.SCREEN_ON) SETCLIP(p, d.CLIP_XMIN, d.CLIP_YMIN, d.CLIP_XMAX, d.CLIP_YMAX);
}

void store_normal_set(PlotDeviceBlock& d, std::size_t i) {
  d.WINSET_XMIN[i][0] = d.WIN_XMIN[i];
  d.WINSET_XMAX[i][0] = d.WIN_XMAX[i];
  d.WINSET_YMIN[i][0] = d.WIN_YMIN[i];
  d.WINSET_YMAX[i][0] = d.WIN_YMAX[i];
  // Slot 0 holds the normal window, slot 1 the zoom window; CURRENT_SET 1 or 2 names the set in
  // force, 0 none yet.
  d.CURRENT_SET[i] = 1;
}

void store_window(PlotDeviceBlock& d, int n, float xmin, float xmax, float ymin, float ymax) {
  const std::size_t i = at(n);
  // An axis given as 0, 0 keeps its old limits: (0, 0, 1, 5) changes only y.
  if (!(xmin == 0.0f && xmax == 0.0f)) {
    d.WIN_XMIN[i] = xmin;
    d.WIN_XMAX[i] = xmax;
  }
  if (!(ymin == 0.0f && ymax == 0.0f)) {
    d.WIN_YMIN[i] = ymin;
    d.WIN_YMAX[i] = ymax;
  }
  store_normal_set(d, i);
}

// New limits of one axis for a zoom in (mode 1) or out (mode −1) with the ordered rectangle lo..hi.
void zoom_axis(float& min, float& max, float lo, float hi, int mode) {
  // An empty window collapses to the rectangle's centre; an empty rectangle leaves the axis alone.
  if (min == max) {
    min = max = (lo + hi) / 2.0f;
    return;
  }
  if (lo == hi) return;
  if (mode == 1) {
    min = lo;
    max = hi;
    return;
  }
  // Zoom out maps the old window onto the rectangle: window 0..10 with rectangle 2..4 gives q =
  // 0.2 and the window −10..40, in which 0..10 takes the place 2..4 had.
  const float q = std::fabs(hi - lo) / (max - min);
  const float old_min = min;
  const float old_max = max;
  min = old_min + (old_min - lo) / q;
  max = old_max + (old_max - hi) / q;
}

}  // namespace

void PLDIAG(Program& p, int n) {
  PlotDeviceState& d = p.PLOT_DEVICE;
  if (!d.PAGE_OPEN || n >= DIAGRAM_COUNT) return;
  if (n < 0) {
    // A negative n marks every diagram inactive and keeps the selection.
    d.DIAGRAM_ACTIVE.fill(false);
    return;
  }
  // The live pen offset is saved in the slot of the diagram left, and the chosen diagram's is
  // restored, before its transform is rebuilt.
  d.PEN_ORIGIN_X[at(d.CURRENT_DIAGRAM)] = d.OFFSET_X;
  d.PEN_ORIGIN_Y[at(d.CURRENT_DIAGRAM)] = d.OFFSET_Y;
  d.CURRENT_DIAGRAM = n;
  d.OFFSET_X = d.PEN_ORIGIN_X[at(n)];
  d.OFFSET_Y = d.PEN_ORIGIN_Y[at(n)];
  transform(p, n);
}

void PLDIAG_INIT_FRAME(Program& p, int n, float x0, float xlen, float y0, float ylen) {
  if (!in_table(n)) return;
  PlotDeviceState& d = p.PLOT_DEVICE;
  d.FRAME_X0[at(n)] = x0;
  d.FRAME_XLEN[at(n)] = xlen;
  d.FRAME_Y0[at(n)] = y0;
  d.FRAME_YLEN[at(n)] = ylen;
}

void PLDIAG_SET_FRAME(Program& p, int n, float x0, float xlen, float y0, float ylen) {
  if (settable(p.PLOT_DEVICE, n)) PLDIAG_INIT_FRAME(p, n, x0, xlen, y0, ylen);
}

void PLDIAG_GET_FRAME(Program& p, int n, float& x0, float& xlen, float& y0, float& ylen) {
  const PlotDeviceState& d = p.PLOT_DEVICE;
  if (!settable(d, n)) return;
  x0 = d.FRAME_X0[at(n)];
  xlen = d.FRAME_XLEN[at(n)];
  y0 = d.FRAME_Y0[at(n)];
  ylen = d.FRAME_YLEN[at(n)];
}

void PLDIAG_SKIP_WINDOW(Program& p) { p.PLOT_DEVICE.skip_window = true; }

void PLDIAG_SET_WINDOW(Program& p, int n, float xmin, float xmax, float ymin, float ymax) {
  PlotDeviceState& d = p.PLOT_DEVICE;
  // A skip request swallows exactly the next call, whatever its arguments; PLDIAG_INIT_WINDOW does
  // not see it.
  if (d.skip_window) {
    d.skip_window = false;
    return;
  }
  // Only a window with both axes empty is refused; one empty axis is stored and widened later by
  // axis_span.
  if (!settable(d, n) || (xmin == xmax && ymin == ymax)) return;
  store_window(d, n, xmin, xmax, ymin, ymax);
}

void PLDIAG_INIT_WINDOW(Program& p, int n, float xmin, float xmax, float ymin, float ymax) {
  if (!in_table(n) || (xmin == xmax && ymin == ymax)) return;
  store_window(p.PLOT_DEVICE, n, xmin, xmax, ymin, ymax);
}

void PLDIAG_GET_WINDOW(Program& p, int n, float& xmin, float& xmax, float& ymin, float& ymax) {
  const PlotDeviceState& d = p.PLOT_DEVICE;
  if (!settable(d, n)) return;
  const std::size_t i = at(n);
  const float xhalf = x_span(d, i).half;
  const float yhalf = y_span(d, i).half;
  // The limits returned include the widening of an empty axis, so they span what the frame shows.
  xmin = d.WIN_XMIN[i] - xhalf;
  xmax = d.WIN_XMAX[i] + xhalf;
  ymin = d.WIN_YMIN[i] - yhalf;
  ymax = d.WIN_YMAX[i] + yhalf;
}

void PLDIAG_ZOOM(Program& p, int n, float x1, float x2, float y1, float y2, int mode) {
  PlotDeviceState& d = p.PLOT_DEVICE;
  if (!settable(d, n) || (x1 == x2 && y1 == y2)) return;
  const std::size_t i = at(n);
  ZoomRectangle r{x1, x2, y1, y2};
  TAUSCH(r);
  // Modes 1 and −1 zoom in or out to the rectangle, mode 2 keeps the window's size and centres it
  // on x = x1, y = x2; the result, for any mode, becomes the zoom set in force.
  if (mode == 1 || mode == -1) {
    zoom_axis(d.WIN_XMIN[i], d.WIN_XMAX[i], r.xlo, r.xhi, mode);
    zoom_axis(d.WIN_YMIN[i], d.WIN_YMAX[i], r.ylo, r.yhi, mode);
  } else if (mode == 2) {
    const float xhalf = (d.WIN_XMAX[i] - d.WIN_XMIN[i]) / 2.0f;
    const float yhalf = (d.WIN_YMAX[i] - d.WIN_YMIN[i]) / 2.0f;
    d.WIN_XMIN[i] = x1 - xhalf;
    d.WIN_XMAX[i] = x1 + xhalf;
    d.WIN_YMIN[i] = x2 - yhalf;
    d.WIN_YMAX[i] = x2 + yhalf;
  }
  d.WINSET_XMIN[i][1] = d.WIN_XMIN[i];
  d.WINSET_XMAX[i][1] = d.WIN_XMAX[i];
  d.WINSET_YMIN[i][1] = d.WIN_YMIN[i];
  d.WINSET_YMAX[i][1] = d.WIN_YMAX[i];
  d.CURRENT_SET[i] = 2;
  transform(p, n);
}

void PLDIAG_PIXEL_TO_WORLD(Program& p, int n, float px, float py, float& xw, float& yw, float& xscale,
                           float& yscale) {
  const PlotDeviceState& d = p.PLOT_DEVICE;
  if (!in_table(n)) return;
  const std::size_t i = at(n);
  const Span x = x_span(d, i);
  const Span y = y_span(d, i);
  // With a zero span the outputs stay as they were.
  if (x.span == 0.0f || y.span == 0.0f) return;
  const float fx = d.UNITS_PER_CM_X;
  const float fy = d.UNITS_PER_CM_Y;
  // The pen-origin shift in force: the live offset for the selected diagram, else its kept slot.
  const bool selected = n == d.CURRENT_DIAGRAM;
  const float shift_x = selected ? d.OFFSET_X : d.PEN_ORIGIN_X[i];
  const float shift_y = selected ? d.OFFSET_Y : d.PEN_ORIGIN_Y[i];
  xscale = fx * d.FRAME_XLEN[i] / x.span;
  // The transform inverted: the device offset from the frame edge, less the pen-origin shift,
  // divided by the scale and added to the window's lower end.
  xw = ((d.WIN_XMIN[i] - x.half) * xscale + (px - fx * d.FRAME_X0[i]) - shift_x) / xscale;
  if (d.Y_DIRECTION == 1) {
    yscale = fy * d.FRAME_YLEN[i] / y.span;
    yw = ((d.WIN_YMIN[i] - y.half) * yscale + (py - fy * d.FRAME_Y0[i]) - shift_y) / yscale;
  } else {
    yscale = -(fy * d.FRAME_YLEN[i] / y.span);
    yw = ((d.WIN_YMIN[i] - y.half) * yscale + (py - (d.PAGE_HEIGHT - d.FRAME_Y0[i]) * fy) - shift_y) / yscale;
  }
}

int SET_ZOOM(Program& p, int n, int mode) {
  PlotDeviceState& d = p.PLOT_DEVICE;
  if (!settable(d, n)) return 0;
  const std::size_t i = at(n);
  int& current = d.CURRENT_SET[i];
  if (mode == 0 && current == 0) return 0;  // no window yet: there is nothing to toggle
  // Mode 1 or 2 chooses that set, mode 0 toggles between them (3 − current), any other mode keeps
  // the current one.
  const int s = (mode == 1 || mode == 2) ? mode : mode == 0 ? 3 - current : current;
  // An empty zoom set takes a copy of the normal set, so toggling before any zoom shows the normal
  // window.
  if (d.WINSET_XMIN[i][1] == 0.0f && d.WINSET_XMAX[i][1] == 0.0f && d.WINSET_YMIN[i][1] == 0.0f &&
      d.WINSET_YMAX[i][1] == 0.0f) {
    d.WINSET_XMIN[i][1] = d.WINSET_XMIN[i][0];
    d.WINSET_XMAX[i][1] = d.WINSET_XMAX[i][0];
    d.WINSET_YMIN[i][1] = d.WINSET_YMIN[i][0];
    d.WINSET_YMAX[i][1] = d.WINSET_YMAX[i][0];
  }
  // Only the window limits are switched here; the transform follows at the next call that runs it,
  // such as PLDIAG.
  if (s != current && s >= 1) {
    const std::size_t k = static_cast<std::size_t>(s - 1);
    d.WIN_XMIN[i] = d.WINSET_XMIN[i][k];
    d.WIN_XMAX[i] = d.WINSET_XMAX[i][k];
    d.WIN_YMIN[i] = d.WINSET_YMIN[i][k];
    d.WIN_YMAX[i] = d.WINSET_YMAX[i][k];
    current = s;
  }
  return s;
}

}  // namespace tarvo
