// PLOTX and its clipper: world → device, clipping against the selected diagram's clip window with
// the pen kept on the window boundary while the stroke is outside, corners inserted where the path
// leaves over one edge and returns over the neighbouring one, and paths that began outside closed
// back to their first entry point. Single precision throughout, as the device block holds it.
#include "plotlib/pen_plot.h"

#include <cstdlib>

#include "plotlib/eps_drawing.h"
#include "plotlib/plot_device.h"
#include "plotlib/screen_driver.h"
#include "program/program.h"

namespace tarvo {

namespace {

struct Crossing {
  float x = 0.0f;
  float y = 0.0f;
  int edge = 0;
};

// Sends one device point to the PostScript writer, then to the screen driver.
void send(Program& p, float x, float y, int pen) {
  const PlotDeviceState& d = p.PLOT_DEVICE;
  if (d.PS_ON) EPS_PLOT(p, x, y, pen);
  if (d.SCREEN_ON) PLOTS_PEN(p, x, y, pen);
}

bool outside(const PlotDeviceBlock& d, float x, float y) {
  return x < d.CLIP_XMIN || y < d.CLIP_YMIN || x > d.CLIP_XMAX || y > d.CLIP_YMAX;
}

bool beyond_same_edge(const PlotDeviceBlock& d, float ax, float ay, float bx, float by) {
  return (ay > d.CLIP_YMAX && by > d.CLIP_YMAX) || (ay < d.CLIP_YMIN && by < d.CLIP_YMIN) ||
         (ax < d.CLIP_XMIN && bx < d.CLIP_XMIN) || (ax > d.CLIP_XMAX && bx > d.CLIP_XMAX);
}

bool within(float v, float lo, float hi) { return lo <= v && v <= hi; }

// Where the segment A → P crosses the window boundary (at most one end outside, or A on it).
Crossing crossing(const PlotDeviceBlock& d, float ax, float ay, float px, float py) {
  if (ax == px) {
    if (ay < d.CLIP_YMIN || py <= d.CLIP_YMIN) return {px, d.CLIP_YMIN, 1};
    return {px, d.CLIP_YMAX, 3};
  }
  const float m = (py - ay) / (px - ax);
  const float c = ax * m;
  if (ax < d.CLIP_XMIN || px < d.CLIP_XMIN) {
    const float y = (ay - c) + d.CLIP_XMIN * m;
    if (within(y, d.CLIP_YMIN, d.CLIP_YMAX)) return {d.CLIP_XMIN, y, 4};
  }
  if (ax > d.CLIP_XMAX || px > d.CLIP_XMAX) {
    const float y = (ay - c) + d.CLIP_XMAX * m;
    if (within(y, d.CLIP_YMIN, d.CLIP_YMAX)) return {d.CLIP_XMAX, y, 2};
  }
  const float r = 1.0f / m;
  const float cr = ay * r;
  if (ay < d.CLIP_YMIN || py < d.CLIP_YMIN) {
    const float x = (ax - cr) + d.CLIP_YMIN * r;
    if (within(x, d.CLIP_XMIN, d.CLIP_XMAX)) return {x, d.CLIP_YMIN, 1};
  }
  return {(ax - cr) + d.CLIP_YMAX * r, d.CLIP_YMAX, 3};
}

// Where the segment L → P (both ends outside) enters the window on L's side; edge 0 when it
// passes the window by.
Crossing entry(const PlotDeviceBlock& d, float lx, float ly, float px, float py) {
  if (lx == px) return ly < d.CLIP_YMIN ? Crossing{lx, d.CLIP_YMIN, 1} : Crossing{lx, d.CLIP_YMAX, 3};
  const float m = (py - ly) / (px - lx);
  const float c = lx * m;
  if (lx < d.CLIP_XMIN) {
    const float y = (ly - c) + d.CLIP_XMIN * m;
    if (within(y, d.CLIP_YMIN, d.CLIP_YMAX)) return {d.CLIP_XMIN, y, 4};
  }
  if (lx > d.CLIP_XMAX) {
    const float y = (ly - c) + d.CLIP_XMAX * m;
    if (within(y, d.CLIP_YMIN, d.CLIP_YMAX)) return {d.CLIP_XMAX, y, 2};
  }
  const float r = 1.0f / m;
  const float cr = ly * r;
  if (ly < d.CLIP_YMIN) {
    const float x = (lx - cr) + d.CLIP_YMIN * r;
    if (within(x, d.CLIP_XMIN, d.CLIP_XMAX)) return {x, d.CLIP_YMIN, 1};
  }
  if (ly > d.CLIP_YMAX) {
    const float x = (lx - cr) + d.CLIP_YMAX * r;
    if (within(x, d.CLIP_XMIN, d.CLIP_XMAX)) return {x, d.CLIP_YMAX, 3};
  }
  return {};
}

// A path that started outside records its first entry; later entries route around the corner.
void note_entry(Program& p, const Crossing& q) {
  PenPlotState& s = p.PEN_PLOT;
  if (s.started_outside && !s.entry_pending) {
    s.first_entry_x = q.x;
    s.first_entry_y = q.y;
    s.first_entry_edge = q.edge;
    s.entry_pending = true;
    return;
  }
  s.entry_edge = q.edge;
  ECKBALL(p, s.DRAW_PEN, 1);
}

// The visible part of the stroke from the last point to P with pen w (steps a to d).
[[gnu::always_inline]] inline void clip_and_send(Program& p, float px, float py, bool p_out, int w) {
  const PlotDeviceState& d = p.PLOT_DEVICE;
  PenPlotState& s = p.PEN_PLOT;
  const float lx = s.last_x;
  const float ly = s.last_y;
  if (!p_out && !s.last_outside) {
    send(p, px, py, w);
    return;
  }
  if (!p_out) {  // entering
    if (w != 3) {
      const int pen = s.path_pen;
      const Crossing q = crossing(d, lx, ly, px, py);
      if (pen != 1) note_entry(p, q);
      send(p, q.x, q.y, pen);
    }
    send(p, px, py, w);
    return;
  }
  if (!s.last_outside) {  // leaving
    s.path_pen = w;
    if (w == 3) return;
    const Crossing q = crossing(d, lx, ly, px, py);
    if (w == 1) return;
    s.exit_edge = q.edge;
    send(p, q.x, q.y, w);
    return;
  }
  // Both outside: the stroke may cross the window.
  if (w == 3 || beyond_same_edge(d, lx, ly, px, py)) return;
  const Crossing in = entry(d, lx, ly, px, py);
  if (in.edge == 0) return;
  note_entry(p, in);
  // The entry point goes with the path pen, as for an entering stroke: after a move the visible
  // part starts at the boundary with the pen up.
  send(p, in.x, in.y, s.path_pen);
  const Crossing q = crossing(d, in.x, in.y, px, py);
  if (w == 1) return;
  s.exit_edge = q.edge;
  s.path_pen = w;
  send(p, q.x, q.y, w);
}

}  // namespace

void PLOTX(Program& p, float x, float y, int ipen) {
  PlotDeviceState& d = p.PLOT_DEVICE;
  PenPlotState& s = p.PEN_PLOT;
  int w = std::abs(ipen);
  if (w == 753 || w == 466) return;
  if (w > 200) {
    s.DRAW_PEN = w - 200;
    return;
  }
  if (w > 100) w -= 100;
  if (w == 2) w = s.DRAW_PEN;
  const float px = d.SCALE_X * x + d.ORIGIN_X + d.OFFSET_X;
  const float py = d.SCALE_Y * y + d.ORIGIN_Y + d.OFFSET_Y;
  const bool p_out = outside(d, px, py);
  if (w == 3) {
    s.path_pen = 3;
    if (s.entry_pending) {
      ECKBALL(p, s.DRAW_PEN, 2);
      s.entry_pending = false;
    }
    s.started_outside = p_out;
    s.entry_edge = 0;
    s.exit_edge = 0;
  }
  if (d.PAGE_OPEN) clip_and_send(p, px, py, p_out, w);
  s.last_x = px;
  s.last_y = py;
  s.last_outside = p_out;
  if (ipen < 0) {
    const std::size_t n = static_cast<std::size_t>(d.CURRENT_DIAGRAM);
    d.PEN_ORIGIN_X[n] += px;
    d.PEN_ORIGIN_Y[n] += py;
    d.OFFSET_X = px - d.ORIGIN_X;
    d.OFFSET_Y = py - d.ORIGIN_Y;
  }
}

void PLOTX_DRAW(Program& p, const float* x, const float* y, std::size_t n) {
  const PlotDeviceState& d = p.PLOT_DEVICE;
  PenPlotState& s = p.PEN_PLOT;
  if (s.DRAW_PEN != 2 || !d.PAGE_OPEN || d.PS_ON || !d.SCREEN_ON) {
    for (std::size_t k = 0; k < n; ++k) PLOTX(p, x[k], y[k], 2);
    return;
  }
  // Points inside the clip window that follow a point inside go to the screen driver together;
  // any other point goes through PLOTX on its own, after those before it.
  constexpr std::size_t RUN = 256;
  float run_x[RUN], run_y[RUN];
  std::size_t m = 0;
  for (std::size_t k = 0; k < n; ++k) {
    const float px = d.SCALE_X * x[k] + d.ORIGIN_X + d.OFFSET_X;
    const float py = d.SCALE_Y * y[k] + d.ORIGIN_Y + d.OFFSET_Y;
    if (outside(d, px, py) || s.last_outside) {
      PLOTS_PEN_DRAW(p, run_x, run_y, m);
      m = 0;
      PLOTX(p, x[k], y[k], 2);
      continue;
    }
    run_x[m] = px;
    run_y[m] = py;
    if (++m == RUN) {
      PLOTS_PEN_DRAW(p, run_x, run_y, m);
      m = 0;
    }
    s.last_x = px;
    s.last_y = py;
  }
  PLOTS_PEN_DRAW(p, run_x, run_y, m);
}

void ECKBALL(Program& p, int pen, int mode) {
  const PlotDeviceState& d = p.PLOT_DEVICE;
  PenPlotState& s = p.PEN_PLOT;
  if (mode == 2) s.entry_edge = s.first_entry_edge;
  const int in = s.entry_edge;
  const int out = s.exit_edge;
  if (out != in && in >= 1 && in <= 4) {
    if (out == 0 || std::abs(out - in) == 2) return;
    // Corners: 1|2 (xmax, ymin), 2|3 (xmax, ymax), 3|4 (xmin, ymax), 4|1 (xmin, ymin).
    const int lo = std::min(in, out);
    const int hi = std::max(in, out);
    const bool right = (lo == 1 && hi == 2) || (lo == 2 && hi == 3);
    const bool top = (lo == 2 && hi == 3) || (lo == 3 && hi == 4);
    send(p, right ? d.CLIP_XMAX : d.CLIP_XMIN, top ? d.CLIP_YMAX : d.CLIP_YMIN, pen);
  }
  if (mode == 2) send(p, s.first_entry_x, s.first_entry_y, pen);
}

}  // namespace tarvo
