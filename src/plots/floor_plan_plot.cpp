// STRAPL: the floor plan of the beam line. The walk advances the element-position record over
// every element and draws its symbol from the record's points; a plan drawn over an existing
// frame of the same size is a segment of its own; a ring is drawn period after period.
#include "plots/floor_plan_plot.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string>

#include "model/attribute_sets.h"
#include "model/element_walk.h"
#include "platform/fio/internal_file.h"
#include "plotlib/diagram_table.h"
#include "plotlib/screen_driver.h"
#include "plots/display_list.h"
#include "model/floor_plan.h"
#include "plots/status_line.h"
#include "program/program.h"

namespace tarvo {

namespace {

// Which point of an element type is recorded for picking: 1 the centre, 2 the exit, 0 none.
int pick_kind(int type) {
  // Callers pass only types 1..39; any type not listed here, type 2 among them, records no pick
  // point, so STRAPL calls pick only for the listed types.
  switch (type) {
    case 1: case 3: case 4: case 5: case 6: case 12: case 16: case 17: case 18: case 21: case 22:
    case 23: case 24: case 25: case 26: case 29: case 30: case 32: case 33: case 34:
      return 1;
    case 37: return 2;
    default: return 0;
  }
}

// A typed length as the plot's single precision holds it, beyond its range the largest float.
float fl(double v) { return static_cast<float>(std::clamp<double>(v, -FLT_MAX, FLT_MAX)); }

// The pen takes the record's exit point, with floor coordinate 2 as plot x and coordinate 0 as
// plot y, and the negated exit azimuth as its angle. Sine and cosine are cached so that width
// vectors and box corners reuse them.
void take_pen(Program& p) {
  const ElementPosition& e = p.ELEMENT_POSITION;
  PlanPen& pp = p.PLAN_PEN;
  pp.x = fl(e.exit[2]);
  pp.y = fl(e.exit[0]);
  pp.angle = fl(-e.exit_azimuth);
  pp.sin = std::sin(pp.angle);
  pp.cos = std::cos(pp.angle);
}

// Each half width becomes an offset vector perpendicular to the pen: (cos, sin) turned by a
// quarter turn is (−sin, cos), scaled by the width. At pen angle 0 a left width of 5 gives (0, 5).
void set_widths(float left, float right, float& l, float& r, std::array<float, 2>& lv, std::array<float, 2>& rv,
                const PlanPen& pp) {
  l = left;
  r = right;
  lv = {-pp.sin * left, pp.cos * left};
  rv = {-pp.sin * right, pp.cos * right};
}

// On an empty or all-blank string find_last_not_of returns npos, and npos + 1 wraps to 0, so the
// result is empty.
std::string trimmed(std::string s) { return s.substr(0, s.find_last_not_of(' ') + 1); }

// Writes v with the Fortran edit descriptor F16.6 into a 16-character field, then strips blanks on
// both sides; 2.5 becomes "2.500000". An all-blank field yields an empty string.
std::string squeeze_f16_6(Program& p, float v) {
  FixedText<16> field;
  fio::write_internal(fio::internal_file(field), "(F16.6)", {v}, nullptr, &p.units.format_cache());
  std::string s(field.view());
  const std::size_t a = s.find_first_not_of(' ');
  return a == std::string::npos ? std::string() : trimmed(s.substr(a));
}

// The header text is "psur" followed by the seven plan values, each after a comma. In side view
// x_max is stored negated, so the sign carries the choice as STRAPL's xmax argument does. Seven
// values of 0 give 4 + 7·9 = 67 characters and a count of 68; longer text is cut to 80 and the
// count is capped at 80.
void picture_header(Program& p) {
  const PlanOptions& o = p.PLAN_OPTIONS;
  PlotCommandText& h = p.PLOT_COMMAND_TEXT;
  const float values[7] = {fl(o.start_x), fl(o.start_y), fl(o.start_angle), fl(o.side_view ? -o.x_max : o.x_max),
                           fl(o.y_max), fl(o.r_quad), fl(o.r_pipe)};
  std::string text = "psur";
  h.values = {};
  for (int k = 0; k < 7; ++k) {
    h.values[static_cast<std::size_t>(k)] = values[k];
    text += "," + squeeze_f16_6(p, values[k]);
  }
  if (text.size() > 80) text.resize(80);
  h.text = text;
  h.count = std::min(static_cast<int>(text.size()) + 1, 80);
}

// Joins head, the current system name in double quotes, and tail, then drops trailing blanks.
std::string system_comment(const Program& p, std::string_view head, std::string_view tail) {
  return trimmed(std::string(head) + "\"" + std::string(p.SYSTEM_LIBRARY_DIRECTORY.CURRENT_SYSTEM.view()) + "\"" +
                 std::string(tail));
}

// Step 4: the frame width, and the start offsets of a frame fitted to the line. The extent is
// taken in the pose the drawing gives the line: without a reference point the walk starts turned
// by the start angle, after a reference point the line lies turned back by its angle and the start
// angle. With a y range left to the frame's proportions (y-max 0) the width also makes the line's
// height fit, the line centred both ways.
double frame_width(Program& p) {
  const PlanOptions& o = p.PLAN_OPTIONS;
  PlanState& s = p.PLAN_STATE;
  // A fixed width needs no centring: the start offsets are zeroed and x_max is the frame width.
  if (o.x_max != 0.0) {
    s.start_dx = s.start_dy = 0.0;
    return o.x_max;
  }
  const ElementTable& t = p.ELEMENT_TABLE;
  const double deg = p.BEAM_STATE.degree_factor;
  // The angles are in the user's unit and are turned into radians with the degree factor. Every
  // type-16 subtype-4 element adds its parameter 6, and the last such element becomes ref, where
  // the extent is measured from.
  double sum = o.start_angle * deg;
  int ref = 1;
  bool reference = false;
  NEXTEL_START(p, 1, t.count, 1, 1);
  for (int i = NEXTEL(p); i != 0; i = NEXTEL(p)) {
    if (t.type(i) != 16 || t.subtype(i) != 4) continue;
    sum += t.param(i, 6) * deg;
    ref = i;
    reference = true;
  }
  ELBOBO(p, ref, t.count, reference ? -sum : sum, s.x_lo, s.x_hi, s.y_lo, s.y_hi);
  double sx = 0.0, sy = 0.0;
  // Only a reference element after element 1 contributes an offset: its parameters 4 and 5 turned
  // by the summed angle.
  if (ref > 1) {
    const double p4 = t.param(ref, 4), p5 = t.param(ref, 5);
    sx = p4 * std::cos(sum) - p5 * std::sin(sum);
    sy = p4 * std::sin(sum) + p5 * std::cos(sum);
  }
  const double length = s.x_hi - s.x_lo;
  // The width is the line's length with the start_x margin on both sides. For example, length
  // 1000, start_x 50 and a 20×10 frame give W = 1100; a height of 400 needs (400+100)·2 = 1000, so
  // W stays 1100, but a height of 700 needs 1600 and widens W to 1600.
  double W = length + 2 * o.start_x;
  float x0 = 0.0f, xlen = 0.0f, y0 = 0.0f, ylen = 0.0f;
  PLDIAG_GET_FRAME(p, 4, x0, xlen, y0, ylen);
  if (o.y_max <= 0.0 && xlen > 0.0f && ylen > 0.0f)
    W = std::max(W, ((s.y_hi - s.y_lo) + 2 * o.start_x) * static_cast<double>(xlen) / static_cast<double>(ylen));
  // The walk later starts at start_x + start_dx, which puts x_lo at (W − length)/2. With W 1600,
  // length 1000, start_x 50, x_lo −20 and sx 0, start_dx = 20 + 300 − 50 = 270.
  s.start_dx = sx - s.x_lo + (W - length) / 2 - o.start_x;
  s.start_dy = sy - (s.y_lo + s.y_hi) / 2;
  return W;
}

void new_frame(Program& p, std::string_view title) {
  PlanOptions& o = p.PLAN_OPTIONS;
  PlanState& s = p.PLAN_STATE;
  PlotSettings& ps = p.PLOT_SETTINGS;
  // These values let STRAPL tell whether a later plan fits this frame. Clearing the reference
  // makes the next reference element anchor the walk again.
  o.frame_x_max = o.x_max;
  o.frame_y_max = o.y_max;
  o.frame_side_view = o.side_view;
  s.ref_pending = true;
  s.ref_x = s.ref_y = s.ref_angle = 0.0;
  // A window still in use is cleared before the floor picture claims it.
  if (ps.picture_flag[WINDOW_IN_USE]) LOESCH(p, 0);
  ps.picture_flag[FLOOR_PICTURE] = true;
  ps.picture_flag[WINDOW_IN_USE] = true;
  const int report = p.RUN_FLAGS.REPORT_WORD;
  // Only report word 0 begins a new picture; report word 2 stops after the comment, before any
  // diagram is made.
  if (report == 0) {
    SPLOT_BEGIN(p, ps.picture_tag.view(), 103, title);
    ps.PICTURE_NAME = "psur";
    p.DISPLAY_LIST.frame_flag.fill(false);
    SPLOT_ATTR(p, 0);
  }
  const double W = frame_width(p);
  const float y_lo = o.y_max > 0 ? fl(-o.y_max) : 0.001f;
  const float y_hi = o.y_max > 0 ? fl(o.y_max) : 0.001f;
  SPLOT_COMMENT(p, system_comment(p, "% ----- ", " psur " + std::string(38, '-')));
  if (report == 2) return;
  // Diagram 4 spans x from 0 to the computed width W. It is marked as drawn and made the current
  // set before the first segment and header are written.
  SPLOT_DIAGRAM(p, 4, 0.0f, fl(W), 0, "Survey-Plot [mm]", 16, 0, y_lo, y_hi, 0, "    ", 1, 0);
  p.DISPLAY_LIST.frame_flag[4] = true;
  p.PLOT_DEVICE.CURRENT_SET[4] = 1;
  SPLOT_SEGMENT(p);
  picture_header(p);
  STATUP(p, 0);
  SPLOT_SELECT(p, 4, 1);
}

// The pick record's position and length fields carry the x and y of the picked point.
void pick(Program& p, double x, double y) {
  PlanState& s = p.PLAN_STATE;
  s.pick_record.REC_POSITION = x;
  s.pick_record.REC_LENGTH = y;
  SPLOT_POSITION(p, s.pick_record);
}

// Step 12: reference and position elements.
void position_element(Program& p, int i, int block_level, bool marker_mode) {
  const ElementTable& t = p.ELEMENT_TABLE;
  PlanState& s = p.PLAN_STATE;
  const PlanOptions& o = p.PLAN_OPTIONS;
  const ElementPosition& e = p.ELEMENT_POSITION;
  // C holds inside a block (level above 0) or for an element whose coupling is not −1; only then
  // does a reference point move the walk.
  const bool C = block_level > 0 || t.coupling(i) != -1;
  const int sub = t.subtype(i);
  const double deg = p.BEAM_STATE.degree_factor;
  if (sub == 4 && C) {
    const double X = t.param(i, 4), Y = t.param(i, 5), A = t.param(i, 6);
    // The first reference anchors the walk: its point (X, Y) moves to the start position plus the
    // centring offsets, and the frame turns by −(A + start angle).
    if (s.ref_pending) {
      s.ref_pending = false;
      s.ref_x = X;
      s.ref_y = Y;
      s.ref_angle = A;
      ELPIS_WALK(p, o.start_y + s.start_dy - Y, 0, o.start_x + s.start_dx - X, -(A + o.start_angle) * deg, 0, 0);
    } else {
      // Later references are placed relative to the first. With m = cos − 1, the shift equals
      // start + offsets − X + R·(X − ref), where R is the turn by th; so a later reference stays
      // where the turned first one puts it.
      const double th = (s.ref_angle + o.start_angle) * deg;
      const double sn = std::sin(th), m = std::cos(th) - 1, dX = X - s.ref_x, dY = Y - s.ref_y;
      ELPIS_WALK(p, o.start_y + s.start_dy - s.ref_y + sn * dX + m * dY, 0,
                 o.start_x + s.start_dx - s.ref_x + m * dX - sn * dY, -th, 0, 0);
    }
    // The graphics origin follows the new exit point, so later graphics elements are drawn
    // relative to it.
    p.PLAN_OPTIONS.graphics_origin = {fl(e.exit[2]), fl(e.exit[0])};
    GPLOT_ORIGIN(p, fl(e.exit[2]), fl(e.exit[0]));
    take_pen(p);
  } else if (sub == -4 || sub == -14) {
    take_pen(p);
  } else if (sub == 7) {
    s.straight_chamber = t.param(i, 4) == 1.0;
  }
  // In marker mode the element gets a point at the pen and a pick record at its centre.
  if (marker_mode) {
    SPLOT(p, p.PLAN_PEN.x, p.PLAN_PEN.y, 1);
    pick(p, e.centre[2], e.centre[0]);
  } else {
    SPLOT(p, p.PLAN_PEN.x, p.PLAN_PEN.y, 3);
  }
}

// Step 13: a thin element's symbol (the pen does not move).
void thin_symbol(Program& p) {
  const PlanState& s = p.PLAN_STATE;
  // Thin elements of one group draw a single symbol, on the group's last element.
  if (!s.group_end) return;
  const AttributeSet& a = p.ATTRIBUTE_SETS.current();
  const float xl = a[A_xal0], xr = a[A_xar0];
  const PlanPen& pp = p.PLAN_PEN;
  // The lv and lh boxes are drawn only when positive. A core half length h ≤ 0 is drawn as a cross
  // stroke; otherwise it is a box reaching h on each side of the pen.
  const float c = pp.cos, sn = pp.sin, h = s.lcore / 2, x = pp.x, y = pp.y;
  if (s.lv > 0) KASTEN(p, x, c * h, -c * (h + s.lv), y, sn * h, -sn * (h + s.lv), -sn * xl, sn * xr, c * xl, -c * xr, 1);
  if (s.lh > 0) KASTEN(p, x, c * (h + s.lh), -c * h, y, sn * (h + s.lh), -sn * h, -sn * xl, sn * xr, c * xl, -c * xr, 1);
  if (h <= 0)
    QUERSTRICH(p, x, y, -sn * xl, sn * xr, c * xl, -c * xr, 1);
  else
    KASTEN(p, x, c * h, -c * h, y, sn * h, -sn * h, -sn * xl, sn * xr, c * xl, -c * xr, 1);
}

// Step 14: the pipe from where the run began to the exit of its last element.
void pipe_piece(Program& p) {
  const PlanState& s = p.PLAN_STATE;
  if (!s.group_end) return;
  const AttributeSet& a = p.ATTRIBUTE_SETS.current();
  const float xl = a[A_xal0], xr = a[A_xar0];
  PlanPen& pp = p.PLAN_PEN;
  const float c = pp.cos, sn = pp.sin;
  const float xe = fl(p.ELEMENT_POSITION.exit[2]), ye = fl(p.ELEMENT_POSITION.exit[0]);
  // With a pipe, two side lines run from the exit back to the pen, offset by the left and right
  // vectors; without one, a single line runs to the exit.
  if (!s.no_pipe) {
    SPLOT(p, xe + s.pipe_left_vec[0], ye + s.pipe_left_vec[1], 3);
    SPLOT(p, pp.x + s.pipe_left_vec[0], pp.y + s.pipe_left_vec[1], 2);
    SPLOT(p, pp.x - s.pipe_right_vec[0], pp.y - s.pipe_right_vec[1], 3);
    SPLOT(p, xe - s.pipe_right_vec[0], ye - s.pipe_right_vec[1], 2);
  } else {
    SPLOT(p, xe, ye, 2);
  }
  // The lv and core boxes are placed from the run's start. The pen then moves to the exit, so the
  // lh box starts there.
  if (s.lv > 0) KASTEN(p, pp.x, 0, -c * s.lv, pp.y, 0, -sn * s.lv, -sn * xl, sn * xr, c * xl, -c * xr, 1);
  if (s.lcore > 0) KASTEN(p, pp.x, c * s.lcore, 0, pp.y, sn * s.lcore, 0, -sn * xl, sn * xr, c * xl, -c * xr, 1);
  pp.x = xe;
  pp.y = ye;
  if (s.lh > 0) KASTEN(p, pp.x, c * s.lh, 0, pp.y, sn * s.lh, 0, -sn * xl, sn * xr, c * xl, -c * xr, 1);
  SPLOT_FILL(p, 1);
  SPLOT(p, pp.x, pp.y, 3);
}

void label_step(Program& p) {
  PlanState& s = p.PLAN_STATE;
  const int t = s.walk_type;
  // A label is tried only while label_state is positive and the type, within 1..48, is enabled in
  // label_types; LABELLO returns the next state.
  if (s.label_state > 0 && t >= 1 && t <= 48 && p.PLAN_OPTIONS.label_types[static_cast<std::size_t>(t)])
    s.label_state = LABELLO(p, s.label_text.view(), s.element, s.pipe_left, s.pipe_right);
}

bool in_range(int v, int lo, int hi) { return v >= lo && v <= hi; }

void widths(Program& p, int i) {
  const ElementTable& t = p.ELEMENT_TABLE;
  PlanState& s = p.PLAN_STATE;
  const PlanPen& pp = p.PLAN_PEN;
  const AttributeSet& a = p.ATTRIBUTE_SETS.current();
  const bool side = p.PLAN_OPTIONS.side_view;
  // Side view swaps the horizontal and vertical attribute pairs, so the plotted widths belong to
  // the other plane.
  const float hl = side ? a[A_yao0] : a[A_xal0], hr = side ? a[A_yau0] : a[A_xar0];
  const float vl = side ? a[A_xal0] : a[A_yao0], vr = side ? a[A_xar0] : a[A_yau0];
  const int T = s.walk_type;
  const bool matrix = T == 12 || T == 32;
  const double p4 = t.param(i, 4), p5 = t.param(i, 5);
  // Quadrupole-like types, and matrix types whose parameter 5 is 0, set the quad widths. Matrix
  // types with a positive parameter 4 bend in the first plane; any other matrix type bends in the
  // second.
  if (T == 3 || T == 4 || T == 23 || T == 24 || (matrix && p5 == 0.0)) {
    set_widths(hl, hr, s.quad_left, s.quad_right, s.quad_left_vec, s.quad_right_vec, pp);
  } else if (T == 5 || T == 25 || (matrix && p4 > 0.0)) {
    set_widths(hl, hr, s.dipole_left, s.dipole_right, s.dipole_left_vec, s.dipole_right_vec, pp);
  } else if (T == 6 || T == 26 || matrix) {
    set_widths(vl, vr, s.dipole_left, s.dipole_right, s.dipole_left_vec, s.dipole_right_vec, pp);
  } else {
    s.pipe_left = hl;
    s.pipe_right = hr;
    // With both widths 0 the element draws no pipe, and the pipe vectors keep the values they had
    // before.
    s.no_pipe = hl == 0 && hr == 0;
    if (!s.no_pipe) set_widths(hl, hr, s.pipe_left, s.pipe_right, s.pipe_left_vec, s.pipe_right_vec, pp);
  }
  s.lv = a[A_lv];
  s.lcore = a[A_lcore];
  s.lh = a[A_lh];
}

void draw_element(Program& p, int i, bool reversed) {
  const ElementTable& t = p.ELEMENT_TABLE;
  PlanState& s = p.PLAN_STATE;
  const bool side = p.PLAN_OPTIONS.side_view;
  const double p4 = t.param(i, 4), p5 = t.param(i, 5);
  const int T = s.walk_type;
  // A pole face serves the next dipole only: any other element clears a pending entrance angle.
  const bool pole_face = T == 7 || T == 8 || T == 27 || T == 28;
  const bool bend = T == 5 || T == 6 || T == 25 || T == 26 || ((T == 12 || T == 32) && p5 != 0.0);
  if (!pole_face && !bend && T != 16 && T != 37 && T != 21 && T != 22) s.edge_in = 0.0f;
  switch (T) {
    case 1: case 11: case 15: case 21: case 22: case 29: case 30: case 33: case 34: case 35: case 36:
      thin_symbol(p);
      label_step(p);
      return;
    case 2: case 17: case 18:
      pipe_piece(p);
      label_step(p);
      return;
    case 3: case 4: {
      // A reversed element flips the sign of parameter 5. The symbol is then kind 1 when the
      // result is negative, kind 2 when positive, and kind 13 when zero.
      const double q = reversed ? -p5 : p5;
      QUADRUPOL(p, q < 0 ? 1 : q > 0 ? 2 : 13);
      return;
    }
    case 23: QUADRUPOL(p, 4); return;
    case 24: QUADRUPOL(p, 3); return;
    case 5: case 25:
      if (side) V_DIPOL_PLOT(p, 3); else H_DIPOL_PLOT(p, 3, p4, p5);
      return;
    case 6: case 26:
      if (side) H_DIPOL_PLOT(p, 3, p4, p5); else V_DIPOL_PLOT(p, 3);
      return;
    case 7: case 27:
      if (!side) s.edge_in = fl(p4);
      return;
    case 8: case 28:
      if (side) s.edge_in = fl(p4);
      return;
    // For matrix elements, a zero parameter 5 draws a quadrupole symbol. Otherwise the sign of
    // parameter 4 chooses the dipole plane, inverted in side view. The horizontal plot gets |p4|
    // carrying the sign of p5.
    case 12: case 32:
      if (p5 == 0.0)
        QUADRUPOL(p, 13);
      else if (side ? p4 <= 0.0 : p4 > 0.0)
        H_DIPOL_PLOT(p, 13, std::copysign(std::fabs(p4), p5), p5);
      else
        V_DIPOL_PLOT(p, 13);
      return;
    case 37: graphics_element_step(p); return;
    default: return;
  }
}

}  // namespace

void STRAPL_TYPES(Program& p, int mode) {
  OneBased<bool, 48>& f = p.PLAN_OPTIONS.label_types;
  // Any mode other than 1 or 2 enables labels for every type. Mode 1 enables only types 21, 22, 29
  // and 30; mode 2 enables only 3, 5 and 6.
  if (mode != 1 && mode != 2) {
    f.fill(true);
    return;
  }
  static constexpr int MULTIPOLES_AND_MONITORS[] = {21, 22, 29, 30};
  static constexpr int QUADRUPOLES_AND_DIPOLES[] = {3, 5, 6};
  f.fill(false);
  if (mode == 1)
    for (int k : MULTIPOLES_AND_MONITORS) f[static_cast<std::size_t>(k)] = true;
  else
    for (int k : QUADRUPOLES_AND_DIPOLES) f[static_cast<std::size_t>(k)] = true;
}

void STRAPL(Program& p, double x, double y, double phi, double xmax, double ymax, double rqua, double rpip,
            std::string_view title) {
  PlanOptions& o = p.PLAN_OPTIONS;
  PlanState& s = p.PLAN_STATE;
  PlanPen& pp = p.PLAN_PEN;
  const ElementTable& t = p.ELEMENT_TABLE;
  const ElementPosition& e = p.ELEMENT_POSITION;
  // PLAN_NO_VALUE as x keeps every stored option, so a repeated plan uses the previous settings.
  if (x != PLAN_NO_VALUE) {
    o.start_x = x;
    o.start_y = y;
    o.start_angle = phi;
    // A negative xmax selects side view; its magnitude is the frame width.
    o.x_max = std::fabs(xmax);
    o.side_view = xmax < 0;
    o.y_max = ymax;
    o.r_quad = rqua;
    o.r_pipe = rpip;
  }
  ATTR_STRAPL(p, o.r_quad, o.r_pipe);
  s.quad_left = s.quad_right = fl(o.r_quad);
  // These are starting widths: 1.5 times the quad radius for dipoles. Each element's attributes
  // replace them through widths().
  s.dipole_left = fl(1.5 * o.r_quad);
  s.dipole_right = 1.5f * fl(o.r_quad);
  s.pipe_left = s.pipe_right = fl(o.r_pipe);
  s.no_pipe = o.r_pipe == 0.0;
  s.label_state = 0;
  // A negative quad radius gives marker mode, in which only points and pick marks are drawn.
  const bool marker_mode = o.r_quad < 0;
  if (marker_mode) SPLOT_ATTR(p, 11);

  // A plan with the same side view, x_max and y_max as the existing floor frame is drawn as a new
  // segment on it rather than on a new frame.
  if (p.PLOT_SETTINGS.picture_flag[FLOOR_PICTURE] && o.frame_side_view == o.side_view && o.frame_x_max == o.x_max &&
      o.frame_y_max == o.y_max) {
    SPLOT_SEGMENT(p);
    SPLOT_SELECT(p, 4, 1);
  } else {
    new_frame(p, title);
  }
  SPLOT_COMMENT(p, system_comment(p, "% ----- Draufsicht von ", " " + std::string(40, '-')));

  s.bend_sum = 0.0;
  s.edge_in = s.edge_out = 0.0f;
  s.straight_chamber = false;
  s.graphics_text_pos = 1;
  int periods = std::max<int>(1, p.CALC_CONTROL.PERIOD_COUNT);
  const double deg = p.BEAM_STATE.degree_factor;
  // Element 0 lies outside the element range, so ELPIS resets the walk; the next step moves it to
  // the centred start point and turns it by the start angle.
  ELPIS(p, 0);
  ELPIS_WALK(p, o.start_y + s.start_dy, 0, o.start_x + s.start_dx, o.start_angle * deg, 0, 0);
  take_pen(p);
  o.graphics_origin = {pp.x, pp.y};
  GPLOT_ORIGIN(p, pp.x, pp.y);
  SPLOT(p, pp.x, pp.y, 3);
  NEXTEL_START(p, 1, t.count, 1, 1);
  s.next_element = NEXTEL(p);
  for (;;) {
    s.element = s.next_element;
    const ElementWalk& w = p.ELEMENT_WALK;
    s.walk_type = w.WALK_TYPE;
    // The walk's label is used unless it is blank for a real element, in which case the table's
    // label is used.
    s.label_text = w.WALK_LABEL.view().find_first_not_of(' ') != std::string_view::npos || s.element <= 0
                       ? w.WALK_LABEL
                       : t.label(s.element);
    s.pick_record = w.WALK_RECORD;
    const int level = w.WALK_REF_LEVEL;
    const bool reversed = w.WALK_RECORD.REC_REVERSED;
    // An element number ≤ 0 ends one pass over the line. Another pass is started until the period
    // count, at least 1, is used up.
    if (s.element <= 0) {
      if (--periods <= 0) break;
      NEXTEL_START(p, 1, t.count, 1, 1);
      s.next_element = NEXTEL(p);
      continue;
    }
    s.next_element = NEXTEL(p);
    int type = t.type(s.element);
    // In side view dipole types 5 and 6 swap (11 − 5 = 6), so bends are walked in the other plane.
    if (o.side_view && (type == 5 || type == 6)) type = 11 - type;
    ELPIS_AS(p, s.element, type, level > 0 ? 0 : t.coupling(s.element), level);
    const int T = s.walk_type;
    if (marker_mode) {
      if (T == 16)
        position_element(p, s.element, level, true);
      else if (T != 2 && T != 37)
        for (const std::array<double, 3>& q : {e.entry, e.exit, e.centre}) SPLOT(p, fl(q[2]), fl(q[0]), 1);
      continue;
    }
    const int k = T >= 1 && T <= 39 ? pick_kind(T) : 0;
    if (k == 1) pick(p, e.centre[2], e.centre[0]);
    if (k == 2) pick(p, e.exit[2], e.exit[0]);
    // A group ends at the last element, or where the next element's type differs. Types 21 and 22
    // next to types 3..6, in either order, stay in one group: type 3 followed by 21 does not end
    // the group.
    if (s.next_element == 0) {
      s.group_end = true;
    } else {
      const int u = t.type(s.next_element);
      s.group_end = T != u && !((T == 21 || T == 22) && in_range(u, 3, 6)) && !((u == 21 || u == 22) && in_range(T, 3, 6));
    }
    // The element's attribute set is loaded before widths() reads the current attributes.
    GET_ATTR(p, p.ELEMENT_AUX.ATTRIBUTE_HANDLE[static_cast<std::size_t>(s.element)]);
    widths(p, s.element);
    if (T == 16)
      position_element(p, s.element, level, false);
    else
      draw_element(p, s.element, reversed);
  }
  if (marker_mode) SPLOT_ATTR(p, 0);
  PLOTS_FOCUS_TEXT(p, 1);
}

}  // namespace tarvo
