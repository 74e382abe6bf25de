// The element symbols of the floor plan: boxes and cross strokes, the quadrupole body, the straight
// and the curved dipole outline, and the circle arcs of the curved sides.
#include <cmath>

#include "model/attribute_sets.h"
#include "plots/display_list.h"
#include "plots/floor_plan_plot.h"
#include "program/program.h"

namespace tarvo {

namespace {

struct V2 {
  float x, y;
};
V2 operator+(V2 a, V2 b) { return {a.x + b.x, a.y + b.y}; }
V2 operator-(V2 a, V2 b) { return {a.x - b.x, a.y - b.y}; }
V2 operator*(float k, V2 a) { return {k * a.x, k * a.y}; }

// Pen code 3 moves without drawing and code 2 draws.
void move(Program& p, V2 a) { SPLOT(p, a.x, a.y, 3); }
void draw(Program& p, V2 a) { SPLOT(p, a.x, a.y, 2); }

V2 pen(const Program& p) { return {p.PLAN_PEN.x, p.PLAN_PEN.y}; }
// Plan abscissa is the exit's index 2 and plan ordinate its index 0, the same as for the pen.
V2 exit_point(const Program& p) {
  return {static_cast<float>(p.ELEMENT_POSITION.exit[2]), static_cast<float>(p.ELEMENT_POSITION.exit[0])};
}

// Only label types 1..48 that are selected in the plan options get a label. Storing the returned
// mode lets a one-shot label switch labels off.
void label_step(Program& p, float left, float right) {
  PlanState& s = p.PLAN_STATE;
  const int t = s.walk_type;
  if (s.label_state <= 0 || t < 1 || t > 48 || !p.PLAN_OPTIONS.label_types[static_cast<std::size_t>(t)]) return;
  s.label_state = LABELLO(p, s.label_text.view(), s.element, left, right);
}

// Loop sum of a closed polygon (twice its signed area, clockwise positive).
float loop_sum(std::initializer_list<V2> q) {
  // For the counter-clockwise triangle (0,0), (1,0), (0,1), the only non-zero term is 0·0 − 1·1,
  // giving −1.
  const V2* v = q.begin();
  const std::size_t n = q.size();
  float sum = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const V2 a = v[i], b = v[(i + 1) % n];
    sum += a.y * b.x - b.y * a.x;
  }
  return sum;
}

// Intersection of the line through a, b with the line through c, d.
V2 intersection(V2 a, V2 b, V2 c, V2 d) {
  // r is the cross product of the two directions, and parallel lines return a. For a(0,0), b(2,0),
  // c(1,−1), d(1,1): r = 4 and t = 2/4, giving (1,0).
  const float r = (b.x - a.x) * (d.y - c.y) - (b.y - a.y) * (d.x - c.x);
  if (r == 0.0f) return a;
  const float t = ((c.x - a.x) * (d.y - c.y) - (c.y - a.y) * (d.x - c.x)) / r;
  return a + t * (b - a);
}

}  // namespace

// Draws the closed path A1, A1+S1, A2+S1, A2+S2, A1+S2, A1, fills it with code `fill`, and leaves
// the pen moved (not drawing) to (x, y).
void KASTEN(Program& p, float x, float ax1, float ax2, float y, float ay1, float ay2, float sx1, float sx2, float sy1,
            float sy2, int fill) {
  const V2 A1{x + ax1, y + ay1}, A2{x + ax2, y + ay2};
  const V2 S1{sx1, sy1}, S2{sx2, sy2};
  move(p, A1);
  draw(p, A1 + S1);
  draw(p, A2 + S1);
  draw(p, A2 + S2);
  draw(p, A1 + S2);
  draw(p, A1);
  SPLOT_FILL(p, fill);
  SPLOT(p, x, y, 3);
}

// A closed triangle with corners (x,y), (x+dx1,y+dy1) and (x+dx2,y+dy2), with the pen left at
// (x,y).
void QUERSTRICH(Program& p, float x, float y, float dx1, float dx2, float dy1, float dy2, int fill) {
  SPLOT(p, x, y, 3);
  SPLOT(p, x + dx1, y + dy1, 2);
  SPLOT(p, x + dx2, y + dy2, 2);
  SPLOT(p, x, y, 2);
  SPLOT_FILL(p, fill);
  SPLOT(p, x, y, 3);
}

// The body is drawn only at the end of a group, from the pen to the exit point, using the
// quadrupole's side vectors. The label step runs for every element.
void QUADRUPOL(Program& p, int attr) {
  PlanState& s = p.PLAN_STATE;
  PlanPen& pp = p.PLAN_PEN;
  if (s.group_end) {
    const AttributeSet& a = p.ATTRIBUTE_SETS.current();
    const float lv = a[A_lv], lh = a[A_lh], xl = a[A_xal0], xr = a[A_xar0];
    const float c = pp.cos, sn = pp.sin;
    const V2 P = pen(p), E = exit_point(p);
    if (lv > 0) {
      SPLOT_ATTR(p, 0);
      // The upstream extension reaches lv back along the pen direction (c, sn), with widths xl and
      // xr across it, drawn under attribute 0 and fill 1.
      KASTEN(p, P.x, 0, -lv * c, P.y, 0, -lv * sn, -xl * sn, xr * sn, xl * c, -xr * c, 1);
    }
    SPLOT_ATTR(p, attr);
    KASTEN(p, P.x, 0, E.x - P.x, P.y, 0, E.y - P.y, s.quad_left_vec[0], -s.quad_right_vec[0], s.quad_left_vec[1],
           -s.quad_right_vec[1], 3);
    // The pen jumps to the exit point, so that the downstream extension and the next element start
    // there.
    pp.x = E.x;
    pp.y = E.y;
    if (lh > 0) {
      SPLOT_ATTR(p, 0);
      KASTEN(p, E.x, lh * c, 0, E.y, lh * sn, 0, -xl * sn, xr * sn, xl * c, -xr * c, 1);
    }
    move(p, E);
    SPLOT_ATTR(p, 0);
  }
  label_step(p, s.quad_left, s.quad_right);
}

// The same body as QUADRUPOL uses, built from the dipole side vectors and without extensions.
void V_DIPOL_PLOT(Program& p, int attr) {
  PlanState& s = p.PLAN_STATE;
  if (s.group_end) {
    const V2 P = pen(p), E = exit_point(p);
    SPLOT_ATTR(p, attr);
    KASTEN(p, P.x, 0, E.x - P.x, P.y, 0, E.y - P.y, s.dipole_left_vec[0], -s.dipole_right_vec[0], s.dipole_left_vec[1],
           -s.dipole_right_vec[1], 3);
    p.PLAN_PEN.x = E.x;
    p.PLAN_PEN.y = E.y;
    move(p, E);
    SPLOT_ATTR(p, 0);
  }
  label_step(p, s.dipole_left, s.dipole_right);
}

void H_DIPOL_PLOT(Program& p, int attr, double angle, double radius) {
  PlanState& s = p.PLAN_STATE;
  PlanPen& pp = p.PLAN_PEN;
  const ElementPosition& e = p.ELEMENT_POSITION;
  const AttributeSet& a = p.ATTRIBUTE_SETS.current();
  const bool straight = a[A_sagi] == 1.0f || a[A_sagi] == 2.0f || s.straight_chamber;
  // Bend angles add up across a group. The outline is drawn at the group end only if the net bend
  // is not zero, and a zero net bend takes the pipe widths for the label.
  s.bend_sum += angle;
  if (s.bend_sum != 0.0)
    label_step(p, s.dipole_left, s.dipole_right);
  else
    label_step(p, s.pipe_left, s.pipe_right);
  if (!s.group_end || s.bend_sum == 0.0) return;
  SPLOT_ATTR(p, attr);
  const float lv = a[A_lv], lh = a[A_lh];
  const double deg = p.BEAM_STATE.degree_factor;
  const float delta = static_cast<float>(e.exit_azimuth - e.entry_azimuth);
  // k is the ratio of the summed angle in radians to the azimuth change recorded for the element;
  // an unchanged azimuth gives 1.
  const double k = delta == 0.0f ? 1.0 : (deg * angle) / delta;
  const V2 P0 = pen(p);
  const float th0 = pp.angle;
  // The centre lies radius·k to the right of the pen heading, because (sin, −cos) is the heading
  // turned by −90°.
  const V2 C = P0 + static_cast<float>(radius * k) * V2{std::sin(th0), -std::cos(th0)};
  // The entry face is turned by 90° − edge_in from the heading, so an edge of 0 gives a face at
  // right angles to it.
  const float phi1 = th0 + static_cast<float>((90.0 - s.edge_in) * deg);
  const V2 e1{std::cos(phi1), std::sin(phi1)};
  const V2 E1L = P0 + s.dipole_left * e1, E1R = P0 - s.dipole_right * e1;
  const V2 d0{std::cos(th0), std::sin(th0)};
  if (lv > 0) {
    SPLOT_ATTR(p, 0);
    move(p, E1L);
    draw(p, E1L - lv * d0);
    draw(p, E1R - lv * d0);
    draw(p, E1R);
    SPLOT_FILL(p, 1);
    move(p, P0);
    SPLOT_ATTR(p, attr);
  }
  const float T = static_cast<float>(s.bend_sum * deg / k);
  const V2 r0 = P0 - C;
  // Rotating P0 about C by −T gives the exit point P1, and the heading drops by T.
  const V2 P1{std::cos(T) * r0.x + std::sin(T) * r0.y + C.x, -std::sin(T) * r0.x + std::cos(T) * r0.y + C.y};
  const float th1 = th0 - T;
  pp.x = P1.x;
  pp.y = P1.y;
  pp.angle = th1;
  pp.sin = std::sin(th1);
  pp.cos = std::cos(th1);
  const int next = s.next_element;
  const ElementTable& t = p.ELEMENT_TABLE;
  // With no next element the exit edge is 0. A next element of type 7 (8 in side view) supplies
  // its parameter 4. Any other next element keeps the edge already set.
  if (next <= 0)
    s.edge_out = 0;
  else if (next <= t.count && t.type(next) == (p.PLAN_OPTIONS.side_view ? 8 : 7))
    s.edge_out = static_cast<float>(t.param(next, 4));
  const float phi2 = th1 + static_cast<float>((90.0 + s.edge_out) * deg);
  const V2 e2{std::cos(phi2), std::sin(phi2)};
  const V2 E2L = P1 + s.dipole_left * e2, E2R = P1 - s.dipole_right * e2;
  const V2 d1{std::cos(th1), std::sin(th1)};
  if (lh > 0) {
    SPLOT_ATTR(p, 0);
    move(p, E2L);
    draw(p, E2L + lh * d1);
    draw(p, E2R + lh * d1);
    draw(p, E2R);
    SPLOT_FILL(p, 1);
    move(p, P1);
    SPLOT_ATTR(p, attr);
  }
  int crossing = 0;
  V2 I{};
  if (std::fabs(loop_sum({E1L, E2L, E1R, E2R})) > std::fabs(loop_sum({E1L, E2L, E2R, E1R}))) {
    I = intersection(E1L, E1R, E2L, E2R);
    crossing = loop_sum({I, P0, P1}) > 0 ? 1 : 2;
  }
  const float h = 2.0f * std::tan(T / 2.0f);
  // The arcs turn with the bend itself: clockwise on the right side for a positive swept angle.
  const int right_dir = T > 0 ? 1 : -1;
  // The centre of the arc over chord A→B with swept angle T lies at the chord midpoint plus the
  // turned chord divided by 2·tan(T/2). For T = π/2 that is half the turned chord.
  const auto centre = [h](V2 A, V2 B) { return 0.5f * (A + B) + (1.0f / h) * V2{B.y - A.y, -(B.x - A.x)}; };
  // The outline runs P0, right side, P1, left side backwards, P0, and is then filled with code 3.
  move(p, P0);
  if (crossing == 1) {
    draw(p, I);
  } else if (straight || h == 0.0f) {
    draw(p, E1R);
    draw(p, E2R);
  } else {
    const V2 c = centre(E1R, E2R);
    KRSEKT(p, E1R.x, E1R.y, c.x, c.y, E2R.x, E2R.y, 0.0f, right_dir);
  }
  draw(p, P1);
  if (crossing == 2) {
    draw(p, I);
  } else if (straight || h == 0.0f) {
    draw(p, E2L);
    draw(p, E1L);
  } else {
    const V2 c = centre(E1L, E2L);
    KRSEKT(p, E2L.x, E2L.y, c.x, c.y, E1L.x, E1L.y, 0.0f, -right_dir);
  }
  draw(p, P0);
  SPLOT_FILL(p, 3);
  move(p, P1);
  SPLOT_ATTR(p, 0);
  const V2 E = exit_point(p);
  // The pen ends at the recorded exit point, and the bend sum and edge angles are cleared for the
  // next group.
  pp.x = E.x;
  pp.y = E.y;
  s.bend_sum = 0.0;
  s.edge_in = 0.0f;
  s.edge_out = 0.0f;
}

void KRSEKT(Program& p, float x1, float y1, float xc, float yc, float x2, float y2, float angle, int dir) {
  float sweep = angle;
  // With angle 0 the sweep comes from the endpoints. dir 1 makes it ≥ 0 (clockwise), dir −1 makes
  // it ≤ 0, and any other dir keeps the raw difference.
  if (angle == 0.0f) {
    float a1 = std::atan2(y1 - yc, x1 - xc), a2 = std::atan2(y2 - yc, x2 - xc);
    if (dir == 1 && a1 < a2) a1 += 6.283186f;
    if (dir == -1 && a2 < a1) a2 += 6.283186f;
    sweep = a1 - a2;
  }
  // Points beyond the float range (a radius typed as 1e300) leave no arc to draw.
  if (!std::isfinite(sweep)) return;
  // Uses steps of at most 2.5° (0.0436 rad) and always at least one; a sweep of π/2 gives 37
  // steps.
  const int n = static_cast<int>(std::fabs(sweep) / 0.04363323f + 1.0f);
  const float step = sweep / static_cast<float>(n);
  const float c = std::cos(step), s = std::sin(step);
  float dx = x1 - xc, dy = y1 - yc;
  // The first point is drawn with the pen down, joining the arc to the path before it.
  SPLOT(p, x1, y1, 2);
  for (int k = 0; k < n; ++k) {
    // Each step turns the radius vector by −step, so a positive sweep runs clockwise.
    const float nx = c * dx + s * dy;
    const float ny = c * dy - s * dx;
    dx = nx;
    dy = ny;
    SPLOT(p, xc + dx, yc + dy, 2);
  }
}

}  // namespace tarvo
