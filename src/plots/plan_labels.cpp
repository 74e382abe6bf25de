// The element labels of the plan view (LABELLO with its style and size settings) and the plan's
// pen with a movable origin (GPLOT).
#include <algorithm>
#include <cmath>

#include "plots/display_list.h"
#include "plots/floor_plan_plot.h"
#include "program/program.h"

namespace tarvo {

namespace {

constexpr float HALF_PI = 1.570796f, PI_F = 3.1415927f, TWO_PI = 6.2831855f, DEG_PER_RAD = 57.29608f;

// Counts up to the last non-blank character, so "QF1   " gives 3, while an empty or all-blank text
// gives 0.
int used_length(std::string_view text) {
  const std::size_t last = text.find_last_not_of(' ');
  return last == std::string_view::npos ? 0 : static_cast<int>(last) + 1;
}

}  // namespace

// Returns the label mode, which the caller keeps. A mode of 0 or less draws nothing, and mode 1
// draws one label and then drops to 0. The label hangs off the element's chord midpoint in plan
// coordinates: abscissa from index 2 and ordinate from index 0 of the entry and exit points.
int LABELLO(Program& p, std::string_view text, int /*element*/, float dl, float dr) {
  LabelState& L = p.LABEL_STATE;
  if (L.mode <= 0) return L.mode;
  L.previous = L.current;
  L.current = text;
  // A blank name is still recorded as current, so the next element compares against it, but
  // nothing is drawn.
  if (text.empty() || text[0] == ' ') return L.mode;
  if (L.mode == 1) L.mode = 0;
  const ElementPosition& e = p.ELEMENT_POSITION;
  const float Mx = static_cast<float>((e.entry[2] + e.exit[2]) / 2), My = static_cast<float>((e.entry[0] + e.exit[0]) / 2);
  const float d = std::hypot(Mx - L.mx, My - L.my);
  // The same name at the same midpoint as the last label would draw a duplicate, so it is skipped.
  if (L.current == L.previous && d == 0.0f) return L.mode;
  L.mx = Mx;
  L.my = My;
  const float phi_in = static_cast<float>(e.entry_azimuth), phi_out = static_cast<float>(e.exit_azimuth);
  float psi = 0, q = 0;
  // For a bend, q is the arc's sagitta: with chord 2 and half-angle π/2 (a semicircle of radius
  // 1), q = 2·(1−0)/(2·1) = 1.
  if (phi_out == phi_in) {
    psi = -phi_out;
  } else {
    psi = -(phi_in + phi_out) / 2;
    const float alpha = (phi_out - phi_in) / 2;
    const float chord = static_cast<float>(std::hypot(e.exit[2] - e.entry[2], e.exit[0] - e.entry[0]));
    q = chord * (1 - std::cos(alpha)) / (2 * std::sin(alpha));
  }
  // The sentinel set by LABELLO_STYLE means there is no earlier anchor, so no shift is applied.
  if (L.ax == 3.33e33f) {
    L.sx = L.sy = 0;
  } else {
    float dist = std::hypot(Mx - L.ax, My - L.ay);
    // If the last shift is longer than the move d, the distance is negated, so the shift below
    // grows to spacing plus that distance. For example, spacing 5 and distance 2 give a shift of 3
    // along psi.
    if (std::hypot(L.sx, L.sy) > d) dist = -dist;
    if (dist < L.spacing) {
      const float g = L.spacing - dist;
      L.sx = g * std::cos(psi);
      L.sy = g * std::sin(psi);
    } else {
      L.sx = L.sy = 0;
    }
  }
  L.ax = Mx + L.sx;
  L.ay = My + L.sy;
  // The leader starts on the left side at q + dl for a leader length ≥ 0, and otherwise on the
  // right side at q − dr.
  const float r = L.leader_length >= 0 ? q + dl : q - dr;
  const float th = psi + HALF_PI;
  const float P1x = Mx + r * std::cos(th), P1y = My + r * std::sin(th);
  SPLOT(p, P1x, P1y, 3);
  const float th2 = L.leader_angle + HALF_PI + psi;
  const float P2x = P1x + L.sx + L.leader_length * std::cos(th2), P2y = P1y + L.sy + L.leader_length * std::sin(th2);
  SPLOT(p, P2x, P2y, 2);
  SPLOT(p, P2x, P2y, 3);
  float th3 = L.text_angle + HALF_PI + psi;
  // Wraps the text direction into −π..π, so that the comparison with the reading angle below
  // works.
  th3 = th3 <= 0 ? std::fmod(th3 - PI_F, TWO_PI) + PI_F : std::fmod(th3 + PI_F, TWO_PI) - PI_F;
  // A perpendicular offset of 0.4 text heights, applied on the side that depends on which way the
  // text is drawn.
  const float ox = -std::sin(th3) * 0.4f * L.height, oy = std::cos(th3) * 0.4f * L.height;
  const int n = used_length(text.substr(0, std::min<std::size_t>(16, text.size())));
  // Text pointing more than 90° away from the reading angle is turned by 180° and drawn with its
  // count negated and the offset reversed.
  if (th3 <= L.reading_angle - HALF_PI || th3 > L.reading_angle + HALF_PI)
    SPLOT_TEXT(p, P2x + ox, P2y + oy, -L.height, text, th3 * DEG_PER_RAD + 180.0f, -n);
  else
    SPLOT_TEXT(p, P2x - ox, P2y - oy, -L.height, text, th3 * DEG_PER_RAD, n);
  // Puts the pen back at the plan pen, so that the element walk continues from there.
  SPLOT(p, p.PLAN_PEN.x, p.PLAN_PEN.y, 3);
  return L.mode;
}

// Turns labels on for every element. The floor of 0.001 on |cos| keeps a 90° text angle from
// dividing by zero, giving a spacing of 1000 × size instead.
void LABELLO_SET(Program& p, double size, double, double, double) {
  LabelState& L = p.LABEL_STATE;
  L.mode = 2;
  L.size = static_cast<float>(std::fabs(size));
  if (L.size > 0) L.spacing = L.size / std::max(std::fabs(std::cos(L.text_angle)), 0.001f);
}

// An element out of range, or one whose parameter 8 is 0, only sets the mode. Otherwise the angles
// are read in the element's units times the degree factor. A size from LABELLO_SET takes
// precedence over the element's height, and resetting ax starts a new overlap chain.
int LABELLO_STYLE(Program& p, int element, int mode) {
  LabelState& L = p.LABEL_STATE;
  L.mode = std::clamp(mode, 0, 2);
  const ElementTable& t = p.ELEMENT_TABLE;
  if (element < 1 || element > t.count || t.param(element, 8) == 0.0) return L.mode;
  const double deg = p.BEAM_STATE.degree_factor;
  L.leader_angle = static_cast<float>(-t.param(element, 4) * deg);
  L.text_angle = static_cast<float>(-t.param(element, 5) * deg);
  L.reading_angle = static_cast<float>(t.param(element, 6) * deg);
  L.leader_length = static_cast<float>(t.param(element, 7));
  L.element_height = static_cast<float>(std::fabs(t.param(element, 8)));
  L.height = L.size > 0 ? L.size : L.element_height;
  L.ax = 3.33e33f;
  L.spacing = L.height / std::max(std::fabs(std::cos(L.text_angle)), 0.001f);
  return L.mode;
}

void GPLOT(Program& p, float x, float y, int ipen) {
  SPLOT(p, x + p.LABEL_STATE.origin_x, y + p.LABEL_STATE.origin_y, ipen);
}

void GPLOT_ORIGIN(Program& p, float x0, float y0) {
  p.LABEL_STATE.origin_x = x0;
  p.LABEL_STATE.origin_y = y0;
}

}  // namespace tarvo
