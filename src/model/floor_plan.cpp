// The queries along the line that walk the element-position record: the extent of the line in a
// turned frame (ELBOBO, DREH), the centring of a ring (MAMITT), the position readback of the
// position marks (ISTPOS) and the floor pose of one element (LOCUS).
#include "model/floor_plan.h"

#include <algorithm>
#include <cmath>

#include "model/element_walk.h"
#include "program/program.h"

namespace tarvo {

namespace {

bool is_mark(const ElementTable& t, int j, std::initializer_list<int> subtypes) {
  if (t.type(j) != 16) return false;
  return std::find(subtypes.begin(), subtypes.end(), t.subtype(j)) != subtypes.end();
}

// A PERIOD_COUNT of 0 or below still gives one pass.
int period_passes(const Program& p) { return std::max<int>(1, p.CALC_CONTROL.PERIOD_COUNT); }

}  // namespace

void DREH(Program& p, double z, double x, double& h, double& v) {
  const LineExtentState& s = p.LINE_EXTENT;
  // Turns (z, x) about (z0, x0) using c and s stored by ELBOBO. For an angle of 90°, c = 0 and s =
  // 1, so h = z0 + (x − x0) and v = x0 − (z − z0).
  h = s.z0 + (z - s.z0) * s.c + (x - s.x0) * s.s;
  v = s.x0 - (z - s.z0) * s.s + (x - s.x0) * s.c;
}

bool ELBOBO(Program& p, int from, int to, double angle, double& hmin, double& hmax, double& vmin, double& vmax) {
  from = std::max(from, 1);
  to = std::min(to, p.ELEMENT_TABLE.count);
  if (from > to) return false;
  LineExtentState& s = p.LINE_EXTENT;
  const ElementPosition& r = p.ELEMENT_POSITION;
  // The walk starts at element 1, so the record reaches `from` with its true pose. Elements before
  // `from` are advanced over but not counted.
  NEXTEL_START(p, 1, to, 1, 1);
  ELPIS(p, 0);
  s.c = std::cos(angle);
  s.s = std::sin(angle);
  for (;;) {
    const int i = NEXTEL(p);
    // The final ELPIS(p, 0) when the walk ends resets the position record.
    ELPIS(p, i);
    if (i == 0) break;
    if (i < from) continue;
    double h = 0.0, v = 0.0;
    // The turning centre is the entry of `from`, and the bounds are seeded from its exit, so their
    // incoming values never matter and the entry point itself is not included.
    if (i == from) {
      s.z0 = r.entry[2];
      s.x0 = r.entry[0];
      DREH(p, r.exit[2], r.exit[0], h, v);
      hmin = hmax = h;
      vmin = vmax = v;
    }
    DREH(p, r.exit[2], r.exit[0], h, v);
    hmin = std::min(hmin, h);
    hmax = std::max(hmax, h);
    vmin = std::min(vmin, v);
    vmax = std::max(vmax, v);
  }
  return true;
}

int MAMITT(Program& p, int i) {
  ElementTable& t = p.ELEMENT_TABLE;
  const ElementPosition& r = p.ELEMENT_POSITION;
  int count = 0;
  double sum_x = 0.0, sum_z = 0.0, bend_sum = 0.0;
  bool started = false, positive = true, stopped = false;
  // Each later pass goes on where the last one ended, so the vertices follow the ring around.
  ELPIS(p, 0);
  for (int pass = 0; pass < period_passes(p) && !stopped; ++pass) {
    NEXTEL_START(p, 1, t.count, 1, 1);
    for (int j = NEXTEL(p); j != 0 && !stopped; j = NEXTEL(p)) {
      // Counting begins at element i and stays on once it has started.
      started = started || j == i;
      if (!started) continue;
      // Absolute marks, and relative marks with coupling 0, are not walked, so the record passes
      // through them unmoved.
      const bool fixed_mark = is_mark(t, j, {4, 5}) || (is_mark(t, j, {-4, -5, -14, -15}) && t.coupling(j) == 0);
      if (!fixed_mark) ELPIS(p, j);
      if (t.type(j) != 5) continue;
      // The sign of the first counted dipole's radius sets the turning direction.
      if (count == 0) positive = t.param(j, 5) > 0.0;
      bend_sum += t.param(j, 4);
      // The dipole that trips the stop is not counted. Four 90° dipoles sum to exactly 360 and are
      // all counted; a fifth makes 450 and stops.
      stopped = positive ? (bend_sum > 360.0 || t.param(j, 4) < 0.0) : (bend_sum < -360.0 || t.param(j, 4) > 0.0);
      if (stopped) break;
      ++count;
      sum_x += r.centre[0];
      sum_z += r.centre[2];
    }
  }
  if (count == 0) return 0;
  // The mean x goes to parameter 5 and the mean z to parameter 4, the same places where a position
  // mark keeps x and z.
  t.param(i, 5) -= sum_x / count;
  t.param(i, 4) -= sum_z / count;
  return 1;
}

int ISTPOS(Program& p) {
  ElementTable& t = p.ELEMENT_TABLE;
  const ElementPosition& r = p.ELEMENT_POSITION;
  const double deg = p.BEAM_STATE.degree_factor;
  bool written = false;
  for (int pass = 0; pass < period_passes(p); ++pass) {
    NEXTEL_START(p, 1, t.count, 1, 1);
    // Reset on every pass, unlike in MAMITT.
    ELPIS(p, 0);
    for (int j = NEXTEL(p); j != 0; j = NEXTEL(p)) {
      ELPIS(p, j);
      if (p.ELEMENT_WALK.WALK_REF_LEVEL != 0) continue;
      if (t.coupling(j) != -1 && t.coupling(j) != -2) continue;
      if (is_mark(t, j, {4})) {
        t.param(j, 5) = r.exit[0];
        t.param(j, 4) = r.exit[2];
        t.param(j, 6) = r.exit_azimuth / deg;
      } else if (is_mark(t, j, {5})) {
        t.param(j, 5) = r.exit_elevation / deg;
        t.param(j, 4) = r.exit[1];
        t.param(j, 6) = r.exit_roll / deg;
      } else {
        continue;
      }
      written = true;
      // After a −2 mark is written its code is 0, so later passes skip it. A −1 mark is rewritten
      // on every pass, and the last pass wins.
      if (t.coupling(j) == -2) t.coupling(j) = 0;
    }
  }
  return written ? 1 : 0;
}

int LOCUS(Program& p, int iel, int imode, std::array<double, 6>& r) {
  LocusState& s = p.LOCUS_STATE;
  const ElementPosition& e = p.ELEMENT_POSITION;
  // With iel = 0 the walk is skipped and s.type keeps the type from the previous walk.
  s.point = imode % 10;
  if (iel != 0) {
    ELPIS(p, 0);
    NEXTEL_START(p, 1, iel, 1, 1);
    for (int i = NEXTEL(p); i != 0; i = NEXTEL(p)) {
      ELPIS(p, i);
      // After the loop this holds the type of the last walked element.
      s.type = p.ELEMENT_WALK.WALK_TYPE;
    }
  }
  const auto pose = [&r](const std::array<double, 3>& point, double azimuth, double elevation, double roll) {
    r = {point[2], point[0], point[1], azimuth, elevation, roll};
  };
  // A type-16 element gives its exit pose whatever the point selector says. Selectors other than 1
  // to 3 return 1 and leave r unchanged.
  if (s.point == 1 || s.type == 16)
    pose(e.exit, e.exit_azimuth, e.exit_elevation, e.exit_roll);
  else if (s.point == 2)
    pose(e.centre, e.entry_azimuth, e.entry_elevation, e.entry_roll);
  else if (s.point == 3)
    pose(e.entry, e.entry_azimuth, e.entry_elevation, e.entry_roll);
  else
    return 1;
  return 0;
}

}  // namespace tarvo
