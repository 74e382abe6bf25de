// ELPIS and its helpers: the element-position record advanced element by element over the floor.
// The frame (axes x, y, w and the origin) is turned by rotations in the plane of two axes, so it
// stays orthonormal; the angles of the record are read from it.
#include <cmath>

#include "model/floor_plan.h"
#include "program/program.h"

namespace tarvo {

namespace {

// 2π, used to keep the entry and exit azimuths on one continuous branch.
constexpr double FULL_TURN = 6.2831853072;
// The columns of each row are the x, y and w axes and then the origin. The rows are floor
// coordinates.
enum Axis { AX = 0, AY = 1, AW = 2, ORIGIN = 3 };

using FloorFrame = std::array<std::array<double, 4>, 3>;

double comp(const FloorFrame& f, int axis, int row) { return f[static_cast<std::size_t>(row)][static_cast<std::size_t>(axis)]; }

// a := cos φ·a + sin φ·b and b := −sin φ·a + cos φ·b, both from the old axes.
void rotate(FloorFrame& f, int a, int b, double phi) {
  // Both new axes are built from the old values. For φ = 90°, a becomes the old b and b becomes
  // minus the old a.
  const double c = std::cos(phi), s = std::sin(phi);
  for (auto& row : f) {
    const double va = row[static_cast<std::size_t>(a)], vb = row[static_cast<std::size_t>(b)];
    row[static_cast<std::size_t>(a)] = c * va + s * vb;
    row[static_cast<std::size_t>(b)] = -s * va + c * vb;
  }
}

void advance(FloorFrame& f, double l) {
  for (auto& row : f) row[ORIGIN] += l * row[AW];
}

std::array<double, 3> origin(const FloorFrame& f) { return {f[0][ORIGIN], f[1][ORIGIN], f[2][ORIGIN]}; }

// For axes from build_axes(a, e, ro) with cos e > 0, these return a, e and −ro.
double azimuth(const FloorFrame& f) { return std::atan2(-comp(f, AW, 0), comp(f, AW, 2)); }
double elevation(const FloorFrame& f) { return std::atan2(comp(f, AW, 1), std::hypot(comp(f, AW, 0), comp(f, AW, 2))); }
double roll(const FloorFrame& f) { return std::atan2(-comp(f, AX, 1), comp(f, AY, 1)); }

// The azimuth is left alone here; PHEBER sets it.
void exit_angles(ElementPosition& r) {
  r.exit_elevation = elevation(r.FRAME);
  r.exit_roll = roll(r.FRAME);
}

void midpoint(ElementPosition& r) {
  for (int k = 0; k < 3; ++k) r.centre[static_cast<std::size_t>(k)] = 0.5 * (r.entry[static_cast<std::size_t>(k)] + r.exit[static_cast<std::size_t>(k)]);
}

// The axes from azimuth a, elevation e and roll ro.
void build_axes(FloorFrame& f, double a, double e, double ro) {
  const double c1 = std::cos(a), s1 = std::sin(a), c2 = std::cos(e), s2 = std::sin(e), c3 = std::cos(ro), s3 = std::sin(ro);
  const double x[3] = {c3 * c1 + s2 * s1 * s3, s3 * c2, c3 * s1 - s2 * c1 * s3};
  const double y[3] = {-s3 * c1 + s2 * s1 * c3, c3 * c2, -s3 * s1 - s2 * c1 * c3};
  const double w[3] = {-c2 * s1, s2, c2 * c1};
  for (int k = 0; k < 3; ++k) {
    f[static_cast<std::size_t>(k)][AX] = x[k];
    f[static_cast<std::size_t>(k)][AY] = y[k];
    f[static_cast<std::size_t>(k)][AW] = w[k];
  }
}

void reset(ElementPosition& r) {
  r.FRAME = {};
  r.FRAME[0][AX] = r.FRAME[1][AY] = r.FRAME[2][AW] = 1.0;
  r.exit = {r.start[0], r.start[1], r.start[2]};
  r.exit_azimuth = r.start[3];
  r.exit_elevation = r.start[4];
  r.exit_roll = r.start[5];
}

// A first value of 0 selects the horizontal bend; any other value selects the vertical bend.
void bend(Program& p, int first, double phi, double rho) {
  if (first == 0)
    H_DIPOL(p, phi, rho);
  else
    V_DIPOL(p, phi, rho);
}

void position_element(Program& p, int i, int code, bool in_block) {
  ElementPosition& r = p.ELEMENT_POSITION;
  FloorFrame& f = r.FRAME;
  const ElementTable& t = p.ELEMENT_TABLE;
  const double deg = p.BEAM_STATE.degree_factor;
  const int subtype = t.subtype(i);
  const double p4 = t.param(i, 4), p5 = t.param(i, 5), p6 = t.param(i, 6);
  // Outside called blocks, a subtype 4 mark with coupling −1 or −2 is a readback mark that ISTPOS
  // fills, and here the frame passes it unchanged. Subtype 5 passes only with −1.
  if (subtype == 4 && (in_block || (code != -1 && code != -2))) {
    const double a = p6 * deg;
    build_axes(f, a, r.exit_elevation, r.exit_roll);
    // Parameter 5 sets floor x and parameter 4 sets floor z; floor y keeps its value. The axes are
    // rebuilt from the azimuth in parameter 6.
    f[0][ORIGIN] = p5;
    f[2][ORIGIN] = p4;
    r.exit = origin(f);
    PHEBER(p, a);
    r.exit_elevation = 0.0;
    r.exit_roll = 0.0;
  } else if (subtype == 5 && (in_block || code != -1)) {
    r.exit_elevation = p5 * deg;
    r.exit_roll = -p6 * deg;
    build_axes(f, r.exit_azimuth, r.exit_elevation, r.exit_roll);
    f[1][ORIGIN] = p4;
    r.exit = origin(f);
  } else if (subtype == -4 || subtype == -14) {
    std::array<double, 3> D{};
    // The shift uses the x and w axes from before the turn, so the offset is measured in the entry
    // frame.
    for (int k = 0; k < 3; ++k) D[static_cast<std::size_t>(k)] = p5 * comp(f, AX, k) + p4 * comp(f, AW, k);
    const double a = p6 * deg;
    rotate(f, AX, AW, a);
    for (int k = 0; k < 3; ++k) f[static_cast<std::size_t>(k)][ORIGIN] += D[static_cast<std::size_t>(k)];
    r.exit = origin(f);
    PHEBER(p, a);
    exit_angles(r);
  } else if (subtype == -5 || subtype == -15) {
    std::array<double, 3> D{};
    for (int k = 0; k < 3; ++k) D[static_cast<std::size_t>(k)] = p4 * comp(f, AY, k);
    // First comes the elevation turn, then the shift along the y axis taken before that turn, then
    // the roll.
    rotate(f, AY, AW, -p5 * deg);
    for (int k = 0; k < 3; ++k) f[static_cast<std::size_t>(k)][ORIGIN] += D[static_cast<std::size_t>(k)];
    rotate(f, AX, AY, -p6 * deg);
    r.exit = origin(f);
    // No horizontal turn of its own: the azimuth change, wrapped into (−π, π], decides the shift.
    double change = azimuth(f) - r.entry_azimuth;
    // Example: a change of 350° in radians becomes −10°.
    change -= FULL_TURN * std::round(change / FULL_TURN);
    PHEBER(p, change);
    exit_angles(r);
  }
  // Every mark counts as a point: its centre is its exit.
  r.centre = r.exit;
}

void graphics_element(Program& p, int i) {
  ElementPosition& r = p.ELEMENT_POSITION;
  FloorFrame& f = r.FRAME;
  const ElementTable& t = p.ELEMENT_TABLE;
  const double p4 = t.param(i, 4), p5 = t.param(i, 5);
  // Parameter 5 over 100 picks the rule: 1 sets absolute x and z, 2 shifts x and z, 3 places polar
  // coordinates about the floor origin, and 4 turns and then goes straight by p4. Any other value
  // changes nothing, not even exit or centre.
  switch (t.subtype(i) / 100) {
    case 1:
      f[0][ORIGIN] = p5;
      f[2][ORIGIN] = p4;
      break;
    case 2:
      f[0][ORIGIN] += p5;
      f[2][ORIGIN] += p4;
      break;
    case 3: {
      const double a = p5 * p.BEAM_STATE.degree_factor;
      f[0][ORIGIN] = p4 * std::sin(a);
      f[2][ORIGIN] = p4 * std::cos(a);
      break;
    }
    case 4: {
      const double a = p5 * p.BEAM_STATE.degree_factor;
      rotate(f, AX, AW, a);
      PHEBER(p, a);
      exit_angles(r);
      advance(f, p4);
      break;
    }
    default: return;
  }
  r.exit = origin(f);
  midpoint(r);
}

}  // namespace

void GERADES_DING(Program& p, double l) {
  ElementPosition& r = p.ELEMENT_POSITION;
  // A negative l moves backwards along w.
  advance(r.FRAME, l);
  r.exit = origin(r.FRAME);
  midpoint(r);
}

void H_DIPOL(Program& p, double phi, double rho) {
  ElementPosition& r = p.ELEMENT_POSITION;
  // Two tangent legs of length ρ·tan(φ/2) meet at the vertex, which is stored as the centre
  // (MAMITT averages these) and ends at the arc's end point. For φ = 90° and ρ = 1000 each leg is
  // 1000.
  const double T = rho * std::tan(phi / 2.0);
  advance(r.FRAME, T);
  r.centre = origin(r.FRAME);
  rotate(r.FRAME, AX, AW, phi);
  advance(r.FRAME, T);
  r.exit = origin(r.FRAME);
  PHEBER(p, phi);
  exit_angles(r);
}

void V_DIPOL(Program& p, double phi, double rho) {
  ElementPosition& r = p.ELEMENT_POSITION;
  FloorFrame& f = r.FRAME;
  const double T = rho * std::tan(phi / 2.0);
  advance(f, T);
  r.centre = origin(f);
  rotate(f, AY, AW, phi);
  advance(f, T);
  r.exit = origin(f);
  constexpr double tiny = 1e-6;
  // Each angle is re-read only when its atan2 arguments are not both near zero, so a beam that
  // ends up pointing straight up keeps its last azimuth.
  if (std::fabs(comp(f, AW, 0)) > tiny || std::fabs(comp(f, AW, 2)) > tiny) PHEBER(p, phi);
  if (std::fabs(comp(f, AW, 1)) > tiny || std::hypot(comp(f, AW, 0), comp(f, AW, 2)) > tiny) r.exit_elevation = elevation(f);
  if (std::fabs(comp(f, AX, 1)) > tiny || std::fabs(comp(f, AY, 1)) > tiny) r.exit_roll = roll(f);
}

void PHEBER(Program& p, double phi) {
  ElementPosition& r = p.ELEMENT_POSITION;
  r.exit_azimuth = azimuth(r.FRAME);
  // Keeps exit minus entry in the sense of φ by moving the entry azimuth. Example: entry 3.0 and φ
  // = 0.5 give an exit of about −2.78, so the entry becomes about −3.28 and the difference is 0.5.
  if (phi > 0.0 && r.exit_azimuth < r.entry_azimuth)
    r.entry_azimuth -= FULL_TURN;
  else if (phi < 0.0 && r.exit_azimuth > r.entry_azimuth)
    r.entry_azimuth += FULL_TURN;
}

void ELPIS(Program& p, int i) {
  const ElementTable& t = p.ELEMENT_TABLE;
  // 0 or any other number outside 1..count resets the record.
  if (i < 1 || i > t.count) {
    reset(p.ELEMENT_POSITION);
    return;
  }
  ELPIS_AS(p, i, t.type(i), t.coupling(i), p.ELEMENT_WALK.WALK_REF_LEVEL);
}

void ELPIS_AS(Program& p, int i, int type, int coupling, int block_level) {
  ElementPosition& r = p.ELEMENT_POSITION;
  const ElementTable& t = p.ELEMENT_TABLE;
  if (i < 1 || i > t.count) {
    reset(r);
    return;
  }
  // The entry pose is the previous exit, so the calls must follow the order of the line.
  r.entry = r.exit;
  r.entry_azimuth = r.exit_azimuth;
  r.entry_elevation = r.exit_elevation;
  r.entry_roll = r.exit_roll;
  const double deg = p.BEAM_STATE.degree_factor;
  const double p4 = t.param(i, 4), p5 = t.param(i, 5);
  switch (type) {
    case 2: case 3: case 4: case 13: case 14: case 17: case 18: case 23: case 24:
      GERADES_DING(p, p4);
      return;
    case 5: case 25:
      // Parameter 4 is the bend angle, converted by degree_factor, and parameter 5 is the radius.
      H_DIPOL(p, p4 * deg, p5);
      return;
    case 6: case 26:
      V_DIPOL(p, p4 * deg, p5);
      return;
    case 12: case 32:
      // p5 = 0 means a straight piece. A positive p4 gives a horizontal bend whose sign follows
      // p5. Otherwise the bend is vertical. Example: p4 = 10 and p5 = −500 give a horizontal bend
      // of −10° with ρ = −500.
      if (p5 == 0.0)
        GERADES_DING(p, p4);
      else if (p4 > 0.0)
        bend(p, 0, (p5 > 0.0 ? p4 : -p4) * deg, p5);
      else
        bend(p, 1, (p5 > 0.0 ? -p4 : p4) * deg, p5);
      return;
    case 11: {
      // A roll about w by −p5. Position and azimuth stay as they are.
      rotate(r.FRAME, AX, AY, -p5 * deg);
      r.exit_roll = roll(r.FRAME);
      r.centre = r.exit;
      return;
    }
    case 16:
      position_element(p, i, coupling, block_level > 0);
      return;
    case 37:
      graphics_element(p, i);
      return;
    case 1: case 7: case 8: case 9: case 10: case 15: case 19: case 20: case 21: case 22:
    case 27: case 28: case 29: case 30: case 31: case 33: case 34: case 35: case 36:
      // Types without length leave the pose as it is; entry and exit are equal.
      r.centre = r.exit;
      return;
    default: return;  // switched off, attribute, generator, unknown: nothing moves
  }
}

void ELPIS_WALK(Program& p, double dx, double dy, double dz, double dazimuth, double delevation, double droll) {
  ElementPosition& r = p.ELEMENT_POSITION;
  FloorFrame& f = r.FRAME;
  // Applied in this order: roll, then elevation, then azimuth, each about the current axes. The
  // entry pose is not copied, so PHEBER compares against the entry from the last ELPIS.
  if (droll != 0.0) {
    rotate(f, AX, AY, droll);
    r.exit_roll = roll(f);
  }
  if (delevation != 0.0) {
    rotate(f, AY, AW, delevation);
    r.exit_elevation = elevation(f);
  }
  if (dazimuth != 0.0) {
    rotate(f, AX, AW, dazimuth);
    PHEBER(p, dazimuth);
  }
  f[0][ORIGIN] += dx;
  f[1][ORIGIN] += dy;
  f[2][ORIGIN] += dz;
  r.exit = origin(f);
}

}  // namespace tarvo
