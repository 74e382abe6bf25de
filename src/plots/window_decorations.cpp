// The envelope window's frame and decorations. Everything the window keeps lives in
// ENVELOPE_WINDOW_STATE; the per-kind y ranges are WINDOW_SCALES of the plot settings.
#include "plots/window_decorations.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "interp/output_path.h"
#include "model/element_queries.h"
#include "platform/fio/internal_file.h"
#include "plotlib/diagram_frames.h"
#include "plotlib/diagram_table.h"
#include "plotlib/pen_plot.h"
#include "plotlib/plot_attributes.h"
#include "plotlib/plot_text.h"
#include "plotlib/screen_driver.h"
#include "plots/aperture_diagram.h"
#include "plots/display_list.h"
#include "plots/icon_bar.h"
#include "plots/status_line.h"
#include "program/program.h"

namespace tarvo {

namespace {

// The highest element number APER_MAL passes to PLAPER; a larger last_element in the window state
// is cut down to it.
constexpr int LAST_WINDOW_ELEMENT = 20000;

// At most the first 48 characters of the program title, given to both PLAPER calls of APER_MAL.
std::string program_title(const Program& p) { return std::string(p.PROGRAM_TITLE.text.view().substr(0, 48)); }

// A closed bar from (xa, base) up to base + height, across to xb and down again.
void bar(Program& p, float xa, float xb, float base, float height) {
  // Pen code 3 starts a stroke at the point and each 2 draws on to the next. Four points give
  // three sides, so the edge along the base is not stroked here.
  SPLOT(p, xa, base, 3);
  SPLOT(p, xa, base + height, 2);
  SPLOT(p, xb, base + height, 2);
  SPLOT(p, xb, base, 2);
}

// Five points, the last repeating the first, close all four sides: rectangle(0, 0, 2, 1) visits
// (0,0), (0,1), (2,1), (2,0), (0,0).
void rectangle(Program& p, float xa, float ya, float xb, float yb) {
  SPLOT(p, xa, ya, 3);
  SPLOT(p, xa, yb, 2);
  SPLOT(p, xb, yb, 2);
  SPLOT(p, xb, ya, 2);
  SPLOT(p, xa, ya, 2);
}

// A handle: the square and the arrows up and down.
void handle(Program& p, float x, float y, float sw, float sh, float al, float ah) {
  QUADRAT(p, x, y, sw, sh);
  // Negating both the length and the head height mirrors the second arrow, so both heads point
  // away from the square.
  PFEIL(p, x, y, al, sw, ah);
  PFEIL(p, x, y, -al, sw, -ah);
}

// Truncates toward zero: 12.9 gives 12 and -0.5 gives 0.
int pixel(float v) { return static_cast<int>(std::trunc(v)); }

}  // namespace

void APER_MAL(Program& p) {
  EnvelopeWindowState& w = p.ENVELOPE_WINDOW_STATE;
  const std::string title = program_title(p);
  // The element range is clamped to 1 .. LAST_WINDOW_ELEMENT; a first_element of 0 becomes 1.
  const int first = std::max(1, w.first_element);
  const int last = std::min(LAST_WINDOW_ELEMENT, w.last_element);
  PLAPER(p, first, last, ENVELOPE_DIAGRAM, w.beamline_variant, 1, 0, w.view_flag, title);
  float x1 = 0.0f, x2 = 0.0f, y1 = 0.0f, y2 = 0.0f;
  // With view_flag 1 the x window of this first drawing becomes full_min .. full_max, the range
  // that the overview strip's base line spans; the y values read here are overwritten below.
  if (w.view_flag == 1) PLDIAG_GET_WINDOW(p, ENVELOPE_DIAGRAM, w.full_min, w.full_max, y1, y2);
  w.full_redraw = false;
  SPLOT_ATTR(p, 0);
  ICONLEISTE(p);
  SPLOT_ATTR(p, 0);
  PLAPER(p, first, last, -OVERVIEW_DIAGRAM, 1, 2, 0, 1, title);
  // Read after the overview strip is drawn; x1 .. x2 is the shown range that the outline below
  // marks in the strip.
  PLDIAG_GET_WINDOW(p, ENVELOPE_DIAGRAM, x1, x2, y1, y2);
  w.window = {x1, x2, y1, y2};
  EnvelopeSlider& s = w.slider;
  s.offset_value = 0.0f;
  s.reference_offset = 0.0f;
  // The slider restarts at its reference. Base line and scale bar height are each a sixth of the y
  // window, so y 0 .. 60 gives base 10 and height 10. reference_scale equal to scale_value makes
  // FLUG_TEXTE's factor 1.
  s.base_line = y1 + (y2 - y1) / 6.0f;
  s.scale_value = (y2 - y1) / 6.0f;
  s.reference_scale = s.scale_value;
  // Must follow the slider reset, since SLIDERBOX draws from those values.
  SLIDERBOX(p, SLIDER_DIAGRAM);
  SPLOT_ATTR(p, 0);
  SPLOT_SELECT(p, OVERVIEW_DIAGRAM, 1);
  // A base line at y 0 from full_min to x1, a box around the shown window x1 .. x2, y1 .. y2, then
  // on along y 0 to full_max.
  SPLOT(p, w.full_min, 0.0f, 3);
  SPLOT(p, x1, 0.0f, 2);
  SPLOT(p, x1, y2, 2);
  SPLOT(p, x2, y2, 2);
  SPLOT(p, x2, y1, 2);
  SPLOT(p, x1, y1, 2);
  SPLOT(p, x1, 0.0f, 2);
  SPLOT(p, w.full_max, 0.0f, 2);
  SPLOT_FILL(p, 1);
  PLENV(p, ENVELOPE_DIAGRAM, w.envelope_variant, 0, -1, 0);
  // One picture per drawn envelope: each kept cloud in calculation mode 2, otherwise one.
  w.picture_count += p.CALC_CONTROL.CALCULATION_MODE == 2 ? p.CLOUD_STORE.count : 1;
  if (w.second_curve == 1) {
    PLENV(p, ENVELOPE_DIAGRAM, w.envelope_variant, 0, 1, 0);
    ++w.picture_count;
  }
  // Leaves the envelope diagram selected for the drawing that follows.
  SPLOT_SELECT(p, ENVELOPE_DIAGRAM, 1);
}

void SLIDERBOX(Program& p, int d) {
  const EnvelopeSlider& s = p.ENVELOPE_WINDOW_STATE.slider;
  STATUP(p, 0);
  float x1 = 0.0f, x2 = 0.0f, y1 = 0.0f, y2 = 0.0f;
  PLDIAG_GET_WINDOW(p, ENVELOPE_DIAGRAM, x1, x2, y1, y2);
  // Diagram d gets world x 0 .. 1 and the envelope diagram's y window, so slider heights are in
  // the envelope plot's y units.
  HPBOX_DIAGRAM(p, d, 0.0f, 1.0f, 0, " ", 0, 0, y1, y2, 0, " ", 0, 0);
  SPLOT_SELECT(p, d, 1);
  PLDIAG(p, d);
  LOESCH(p, d);
  float fx0 = 0.0f, fxlen = 0.0f, fy0 = 0.0f, fylen = 0.0f;
  PLDIAG_GET_FRAME(p, d, fx0, fxlen, fy0, fylen);
  // Width over height of d's frame on the page, or 1 when the height is 0.
  const float aspect = fylen > 0.0f ? fxlen / fylen : 1.0f;
  PLDIAG_GET_WINDOW(p, d, x1, x2, y1, y2);
  const float w = x2 - x1, h = y2 - y1;
  // On the page sh is 0.08·h·(fxlen/fylen)·(fylen/h) = 0.08·fxlen, the same as sw, so the handle
  // squares come out square; the arrow sizes scale the same way.
  const float sw = 0.08f * w, sh = 0.08f * h * aspect, ah = 0.25f * h * aspect, al = 0.6f * h * aspect;
  SPLOT_ATTR(p, 6);
  // The reference bar, from 5/8 to 7/8 of the width, is drawn and filled first so that the current
  // scale bar drawn later lies over it.
  bar(p, x1 + 5.0f * w / 8.0f, x1 + 7.0f * w / 8.0f, s.base_line, s.reference_scale);
  SPLOT_FILL(p, 3);
  SPLOT_ATTR(p, 0);
  QUADRAT(p, x1 + w / 2.0f, y1 + h / 2.0f, w / 2.0f, h / 2.0f);
  // The offset is kept inside the y window so its handle stays in the box; min and max also cover
  // y2 lying below y1.
  const float pv = std::clamp(s.offset_value, std::min(y1, y2), std::max(y1, y2));
  // The left half shows the offset; the right half shows the base line that the scale bar stands
  // on.
  SPLOT(p, x1, pv, 3);
  SPLOT(p, x1 + w / 2.0f, pv, 2);
  SPLOT(p, x1 + w / 2.0f, s.base_line, 3);
  SPLOT(p, x2, s.base_line, 2);
  bar(p, x1 + 5.0f * w / 8.0f, x1 + 7.0f * w / 8.0f, s.base_line, s.scale_value);
  // The scale handle sits on top of the scale bar at 3/4 of the width, and the offset handle at
  // 1/4.
  handle(p, x1 + 3.0f * w / 4.0f, s.base_line + s.scale_value, sw, sh, al, ah);
  handle(p, x1 + w / 4.0f, pv, sw, sh, al, ah);
  SPLOT_FILL(p, 1);
}

void SLIDER(Program& p, int diagram, float x, float y, float w, float h, float fraction, int k) {
  const auto& attributes = p.PLOT_SETTINGS.active_attributes;
  PLDIAG(p, diagram);
  // Attribute record 0 outlines the whole box and fills it with code 3. Record k, clamped to 0 ..
  // 18, then fills the first `fraction` of it with code 2.
  SETGRATTX(p, attributes[0]);
  auto box = [&](float width) {
    PLOTX(p, x, y, 3);
    PLOTX(p, x + width, y, 2);
    PLOTX(p, x + width, y + h, 2);
    PLOTX(p, x, y + h, 2);
    PLOTX(p, x, y, 2);
  };
  box(w);
  PLOTS_FILL(p, 3);
  SETGRATTX(p, attributes[static_cast<std::size_t>(std::clamp(k, 0, 18))]);
  // With w 4 and fraction 0.25 the filled part ends at x + 1.
  box(fraction * w);
  PLOTS_FILL(p, 2);
}

void FLUG_TEXTE(Program& p) {
  const EnvelopeSlider& s = p.ENVELOPE_WINDOW_STATE.slider;
  float x0 = 0.0f, xlen = 0.0f, y0 = 0.0f, ylen = 0.0f;
  PLDIAG_GET_FRAME(p, ENVELOPE_DIAGRAM, x0, xlen, y0, ylen);
  const int kind = std::clamp<int>(p.CALC_CONTROL.DIAGRAM_KIND, 1, 8);
  const auto& r = p.PLOT_SETTINGS.WINDOW_SCALES[static_cast<std::size_t>(kind)];
  // shift is the offset change since the reference and moves both labels. f = reference_scale /
  // scale_value (1 for a zero scale) stretches the kind's limits. With limits 10 and 10, scale 5
  // against reference 10 and no shift, top is 20 and bottom is -20.
  const float shift = s.offset_value - s.reference_offset;
  const float f = s.scale_value != 0.0f ? s.reference_scale / s.scale_value : 1.0f;
  const float top = f * r[0] - shift;
  const float bottom = -(f * r[1] + shift);
  // Device units per centimetre, falling back to SCREEN_UNITS_PER_CM when the value is not
  // positive.
  const float ppc = p.PLOT_DEVICE.UNITS_PER_CM_X > 0.0f ? p.PLOT_DEVICE.UNITS_PER_CM_X : SCREEN_UNITS_PER_CM;
  // Both labels are 60 units wide and end 5 units inside the frame's right edge.
  const int X2 = pixel((x0 + xlen) * ppc - 5.0f), X1 = X2 - 60;
  auto label = [&](int Y1, int Y2, float value) {
    // Converted back to centimetres, since PLDIAG(p, 0) draws in page coordinates.
    const float xa = static_cast<float>(X1) / ppc, xb = static_cast<float>(X2) / ppc;
    const float ya = static_cast<float>(Y1) / ppc, yb = static_cast<float>(Y2) / ppc;
    PLDIAG(p, 0);
    SPLOT_ATTR(p, 6);
    rectangle(p, xa, ya, xb, yb);
    SPLOT_FILL(p, 3);
    // One decimal in 10 positions: 20 gives "      20.0", which fills the 10 characters SYMBLX is
    // told of.
    const std::string text = fio::format_record("(F10.1)", {static_cast<double>(value)});
    SYMBLX(p, xa + 0.15f, ya - 0.05f, 0.4f, text, 0.0f, 10);
  };
  // The upper label is 15 units tall and ends 5 units below the frame top; the lower one starts 5
  // units above the frame bottom.
  const int upper_y2 = pixel((y0 + ylen) * ppc - 5.0f);
  label(upper_y2 - 15, upper_y2, top);
  const int lower_y1 = pixel(y0 * ppc + 5.0f);
  label(lower_y1, lower_y1 + 15, bottom);
  SPLOT_ATTR(p, 0);
}

void QUADRAT(Program& p, float x, float y, float dx, float dy) { rectangle(p, x - dx, y - dy, x + dx, y + dy); }

void PFEIL(Program& p, float x, float y, float len, float w, float h) {
  // The shaft runs from (x, y) to the tip at y + len. The head then goes to its two base corners,
  // at half width w and h back from the tip, and returns to the tip. A negative len and h give a
  // downward arrow.
  SPLOT(p, x, y, 3);
  SPLOT(p, x, y + len, 2);
  SPLOT(p, x - w, y + len - h, 2);
  SPLOT(p, x + w, y + len - h, 2);
  SPLOT(p, x, y + len, 2);
}

std::string LABEFF(const Program& p, int el) {
  const ElementTable& t = p.ELEMENT_TABLE;
  // An element number outside 1 .. count gives 8 blanks.
  if (el < 1 || el > t.count) return std::string(8, ' ');
  int source = el;
  // A blank label falls back to the label of the element that ELPART(el, -2, 2) gives.
  if (t.label(el).trimmed().empty()) source = ELPART(p, el, -2, 2);
  return std::string(t.label(source).view().substr(0, 8));
}

float YFAKTOR(const Program& p, int kind) {
  // Every kind but 5 and 8 gives 1.
  if (kind != 5 && kind != 8) return 1.0f;
  const auto& scales = p.PLOT_SETTINGS.WINDOW_SCALES;
  // With an upper limit of 20 and kind 8's own limit of 5, the factor is 4.
  const float own = scales[static_cast<std::size_t>(kind)][0];
  // A kind without a plot limit keeps the clicked height as it is.
  return own != 0.0f ? scales[1][0] / own : 1.0f;
}

void GERADE_IDENT(Program& p) {
  float x1 = 0.0f, x2 = 0.0f, y1 = 0.0f, y2 = 0.0f;
  PLDIAG_GET_WINDOW(p, ENVELOPE_DIAGRAM, x1, x2, y1, y2);
  show_formatted(p, "(A,I3,4F12.4)", {std::string_view(" get_window="), ENVELOPE_DIAGRAM, x1, x2, y1, y2}, 1);
  float x0 = 0.0f, xlen = 0.0f, y0 = 0.0f, ylen = 0.0f;
  PLDIAG_GET_FRAME(p, ENVELOPE_DIAGRAM, x0, xlen, y0, ylen);
  show_formatted(p, "(A,I3,4F12.4)", {std::string_view("  get_frame="), ENVELOPE_DIAGRAM, x0, xlen, y0, ylen}, 1);
  const float hsym = GET_HSYM(p, 0.4f);
  show_formatted(p, "(A,F10.4,A,F10.4)", {std::string_view(" hsch="), 0.4f, std::string_view(" hsym="), hsym}, 1);
  PLDIAG(p, 0);
  // Writes 0.6 below the frame's lower-left corner on the page; 23 is the length of the text.
  SYMBLX(p, x0, y0 - 0.6f, 0.4f, "gerade_ident aufgerufen", 0.0f, 23);
  show_formatted(p, "(A)", {std::string_view(" gerade_ident aufgerufen")}, 1);
}

}  // namespace tarvo
