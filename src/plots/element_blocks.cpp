// The per-element drawing of the beam-line aperture diagram: the dispatch on the element type, the
// merging of like elements into one block, the band-clipped block KLOTZPLOT, the aperture outline
// SAGITTARIUS and the misalignment correction YJKORR of the outlines.
#include <algorithm>
#include <array>
#include <cmath>

#include "model/apertures.h"
#include "model/element_queries.h"
#include "plots/aperture_diagram.h"
#include "plots/display_list.h"
#include "program/program.h"

namespace tarvo {

namespace {

// Turns each element of an aperture walk into filled outlines on the display list.
// draw_aperture_element picks a drawing attribute by element type and decides through flush_after
// whether the element closes the current block. Lengths of merged thick elements collect in
// LEN_SUM until a flush, when SAGITTARIUS draws the whole block and moves S_POS on. Drifts and
// slits draw band-clipped wall blocks through KLOTZPLOT. Element types 19 and 20 arm a shared
// OutlineCorrection, which YJKORR applies to every outline height in the matching plane until its
// count runs out.
constexpr float BIG = 1.0e10f;

float single(double v) { return static_cast<float>(v); }

}  // namespace

// When a correction is armed for plane n, y is shifted by the offset and tilted by the slope from
// s0, then clamped to [lo, hi]; for example offset 2, slope 0.1, s0 10, s 20 and y 5 give 5 − 2 −
// 1 = 2.
float YJKORR(Program& p, float s, float y, int n) {
  const OutlineCorrection& k = p.OUTLINE_CORRECTION;
  float v = y;
  if (k.count > 0 && n == k.plane) v = (y - k.offset) - (s - k.s0) * k.slope;
  if (v < k.lo) v = k.lo;
  if (v > k.hi) v = k.hi;
  return v;
}

// Only a negative count arms the correction, for −c elements; a count of zero or more leaves the
// previous settings in place.
void YJKORR_SET(Program& p, double slope, double offset, float s, int c, int n) {
  if (c >= 0) return;
  OutlineCorrection& k = p.OUTLINE_CORRECTION;
  k.slope = single(slope);
  k.offset = single(offset);
  k.s0 = s;
  k.count = -c;
  k.plane = n;
}

// Sets the clamp to ±BIG, so that YJKORR clamps nothing until other limits are set.
void YJKORR_LIMITS(Program& p) {
  OutlineCorrection& k = p.OUTLINE_CORRECTION;
  k.lo = -BIG;
  k.hi = BIG;
  k.count = 0;  // a correction left running by the last walk does not reach into this one
}

void YJKORR_STEP(Program& p) {
  OutlineCorrection& k = p.OUTLINE_CORRECTION;
  if (k.count > 0) --k.count;
}

// Draws the quadrilateral from s1 to s2, with its lower edge running y1→y2 and its upper edge
// y4→y3, cut to the band [ylo, yhi].
void KLOTZPLOT(Program& p, float s1, float s2, float y1, float y2, float y3, float y4, float ylo, float yhi) {
  // Nothing is drawn when the lower edge lies at or above yhi along its whole length, or the upper
  // edge lies at or below ylo.
  if (!(y1 < yhi || y2 < yhi) || !(y3 > ylo || y4 > ylo)) return;
  struct Pt {
    float s = 0, y = 0;
    bool used = false;
  };
  // Ring order runs up the lower edge, up the right side, back along the upper edge and down the
  // left side, so the points that are set always form one closed polygon.
  std::array<Pt, 13> P{};  // P[1..12] in ring order
  const float W = s2 - s1;
  // The position where the lower edge reaches height c, by linear interpolation; with s1 0, s2 10,
  // y1 0 and y2 10, height 5 gives 5.
  const auto bottom = [&](float c) { return s1 + (y1 - c) * W / (y1 - y2); };
  const auto top = [&](float c) { return s1 + (y4 - c) * W / (y4 - y3); };
  const auto set = [&P](int k, float s, float y) { P[static_cast<std::size_t>(k)] = {s, y, true}; };
  if (y1 > yhi) {
    set(2, bottom(yhi), yhi);
    if (y2 < ylo) set(3, bottom(ylo), ylo);
  } else if (y1 < ylo) {
    if (y2 > ylo) {
      set(2, bottom(ylo), ylo);
      if (y2 > yhi) set(3, bottom(yhi), yhi);
    }
  } else if (y2 > yhi) {
    set(2, bottom(yhi), yhi);
  } else if (y2 < ylo) {
    set(2, bottom(ylo), ylo);
  }
  if (y4 > yhi) {
    if (y3 < yhi) {
      set(9, top(yhi), yhi);
      if (y3 < ylo) set(8, top(ylo), ylo);
    }
  } else if (y4 < ylo) {
    set(9, top(ylo), ylo);
    if (y3 > yhi) set(8, top(yhi), yhi);
  } else if (y3 > yhi) {
    set(9, top(yhi), yhi);
  } else if (y3 < ylo) {
    set(9, top(ylo), ylo);
  }
  if (y2 < ylo && ylo < y3) set(5, s2, ylo);
  if (y2 < yhi && yhi < y3) set(6, s2, yhi);
  if (y1 < yhi && yhi < y4) set(11, s1, yhi);
  if (y1 < ylo && ylo < y4) set(12, s1, ylo);
  const auto inside = [&](float y) { return ylo <= y && y <= yhi; };
  if (inside(y1)) set(1, s1, y1);
  if (inside(y2)) set(4, s2, y2);
  if (inside(y3)) set(7, s2, y3);
  if (inside(y4)) set(10, s1, y4);
  SPLOT_ATTR(p, p.APERTURE_WALK.DRAW_ATTR);
  // Pen 3 moves to the first point set, pen 2 draws to each later one, and the last call closes
  // the ring back on the first point.
  int pen = 3;
  const Pt* first = nullptr;
  for (int k = 1; k <= 12; ++k) {
    const Pt& q = P[static_cast<std::size_t>(k)];
    if (!q.used) continue;
    if (first == nullptr) first = &q;
    SPLOT(p, q.s, q.y, pen);
    pen = 2;
  }
  if (first != nullptr) SPLOT(p, first->s, first->y, pen);
  SPLOT_FILL(p, 3);
}

// Draws the block collected in LEN_SUM as an upper wall traced forward and a lower wall traced
// back, each made straight, curved or cosine-scaled. It always ends with S_POS at the block's
// start plus L and LEN_SUM at zero.
void SAGITTARIUS(Program& p) {
  ApertureWalkState& w = p.APERTURE_WALK;
  const ElementTable& t = p.ELEMENT_TABLE;
  const int i = w.CURRENT_ELEMENT;
  const int T = w.ELEMENT_TYPE;
  const int kind = p.CALC_CONTROL.DIAGRAM_KIND;
  // The sagitta flag outranks the laminated flag: 1 selects the curved chamber wall, 2 the
  // cosine-scaled wall and 0 a straight wall.
  const int f = w.SAGITTA_FLAG ? 1 : w.LAMINATED_FLAG ? 2 : 0;
  int mu = 0, ml = 0;
  if (T == 5) {
    mu = kind == 3 ? 0 : f;
    ml = kind == 2 ? f : 0;
  } else if (T == 6) {
    ml = kind == 2 ? 0 : f;
    mu = kind == 3 ? f : 0;
  }
  // The YJKORR planes of the two walls: the upper wall takes plane 2 only for diagram kind 3, and
  // the lower wall takes plane 1 only for kind 2.
  const int pu = kind == 3 ? 2 : 1;
  const int pl = kind == 2 ? 1 : 2;
  const float L = single(w.LEN_SUM);
  int N = 0;
  double ds = 0, dphi = 0, h = 0, R = 0, c0 = 1, sigma = 0, phi = 0;
  if (mu > 0 || ml > 0) {
    // A dipole without a positive step count is drawn in six steps.
    N = t.subtype(i) > 0 ? 6 * t.subtype(i) : 6;
    ds = L / N;
    // The angle is split into N equal steps of ds in s; for example, a subtype of 2 gives 12
    // steps.
    const double theta = p.BEAM_STATE.degree_factor * t.param(i, 4);
    dphi = theta / N;
    h = theta / 2;
    R = t.param(i, 5);
    c0 = std::cos(h);
    // Mode 1 runs phi from 0 to theta and raises the wall by sigma; mode 2 runs phi from −h to h
    // so that the cosine is symmetric about the middle.
    if (mu == 1 || ml == 1) {
      phi = 0;
      sigma = (1 - c0) * R / 2;
    } else {
      phi = -h;
    }
  }
  double u0 = 0, l0 = 0, u1 = 0, l1 = 0;
  ELAPER(p, i, 0, u0, l0, u1, l1);
  const bool fill_mode = w.DISPLAY_MODE == 2;
  // In fill mode, a zero aperture is drawn out to the window extent.
  if (fill_mode) {
    if (u0 == 0) u0 = w.UPPER_EXTENT;
    if (l0 == 0) l0 = w.LOWER_EXTENT;
  }
  SPLOT_ATTR(p, w.DRAW_ATTR);
  const double yu = mu == 1 ? u0 + sigma : u0;
  const double yl = ml == 1 ? sigma - l0 : -l0;
  const float e_up = single(w.UPPER_EXTENT), e_dn = single(w.LOWER_EXTENT);
  float s = w.S_POS;
  const auto Y = [&p](float at, double y, int n) { return YJKORR(p, at, single(y), n); };
  const auto draw = [&p](float x, float y) { SPLOT(p, x, y, 2); };
  const float start_s = s;
  const float start_y = Y(s, 0, pu);
  if (fill_mode)
    SPLOT(p, s, Y(s, e_up, pu), 3);
  else
    SPLOT(p, start_s, start_y, 3);
  // Equals y at both ends, where cos(h − phi) is c0, and dips by (1 − c0)·R at the middle, where
  // phi is h.
  const auto chamber = [&](double y) { return y - (1 - c0 / std::cos(h - phi)) * R; };
  if (mu == 1) {
    draw(s, Y(s, yu, pu));
    for (int k = 0; k < N; ++k) {
      s += single(ds);
      phi += dphi;
      draw(s, Y(s, chamber(yu), pu));
    }
  } else if (mu == 2) {
    draw(s, Y(s, std::cos(phi) * yu, pu));
    for (int k = 0; k < N; ++k) {
      s += single(ds);
      phi += dphi;
      draw(s, Y(s, std::cos(phi) * yu, pu));
    }
  } else {
    draw(s, Y(s, yu, pu));
    s += L;
    draw(s, Y(s, yu, pu));
    // A straight upper wall still advances phi to the far end, so that a stepped lower wall can
    // walk phi back from there.
    phi += N * dphi;
  }
  // The band above the upper wall is filled on its own before the pen moves to the lower band.
  if (fill_mode) {
    draw(s, Y(s, e_up, pu));
    draw(s - L, Y(s - L, e_up, pu));
    SPLOT_FILL(p, 3);
    SPLOT(p, s - L, Y(s - L, yl, pl), 3);
    draw(s - L, Y(s - L, -e_dn, pl));
    draw(s, Y(s, -e_dn, pl));
  }
  if (ml == 1) {
    draw(s, Y(s, yl, pl));
    for (int k = 0; k < N; ++k) {
      s -= single(ds);
      phi -= dphi;
      draw(s, Y(s, chamber(yl), pl));
    }
  } else if (ml == 2) {
    draw(s, Y(s, std::cos(phi) * yl, pl));
    for (int k = 0; k < N; ++k) {
      s -= single(ds);
      phi -= dphi;
      draw(s, Y(s, std::cos(phi) * yl, pl));
    }
  } else {
    draw(s, Y(s, yl, pl));
    draw(s - L, Y(s - L, yl, pl));
  }
  if (w.DISPLAY_MODE == 1) draw(start_s, start_y);
  SPLOT_FILL(p, L == 0 ? 1 : 3);
  // s advances by exactly the block length, whatever the wall modes did.
  w.S_POS = start_s + L;
  w.LEN_SUM = 0.0;
}

namespace {

bool in_range(int v, int lo, int hi) { return v >= lo && v <= hi; }

// The merge rule: the current element ends a block unless the next one continues it.
bool flush_after(const Program& p, int i, int T, int j, int TN) {
  if (j == 0) return true;
  const ElementTable& t = p.ELEMENT_TABLE;
  const bool B = (TN == 21 || TN == 22) && in_range(T, 3, 6);
  const bool C = in_range(TN, 3, 6) && t.param(i, 5) != t.param(j, 5);
  const bool D = TN == 21 && t.subtype(j) == 9;
  return (T != TN && !B) || C || D;
}

// BEYOND_CALC stays set for the rest of the walk once an element lies past END_ELEMENT, and from
// then on forces attribute 13.
void mark_beyond(Program& p) {
  ApertureWalkState& w = p.APERTURE_WALK;
  if (w.CURRENT_ELEMENT > p.CALC_CONTROL.END_ELEMENT) w.BEYOND_CALC = true;
  if (w.BEYOND_CALC) w.DRAW_ATTR = 13;
}

void thick(Program& p) {
  ApertureWalkState& w = p.APERTURE_WALK;
  mark_beyond(p);
  w.LEN_SUM += ELNG(p, w.CURRENT_ELEMENT);
  if (w.FLUSH) SAGITTARIUS(p);
}

// Drifts ignore FLUSH and are drawn at once, as wall blocks from the upper aperture up to BIG and
// from the lower aperture down to −BIG.
void drift(Program& p) {
  ApertureWalkState& w = p.APERTURE_WALK;
  double u0 = 0, l0 = 0, u1 = 0, l1 = 0;
  ELAPER(p, w.CURRENT_ELEMENT, 0, u0, l0, u1, l1);
  w.DRAW_ATTR = 13;
  w.LEN_SUM += ELNG(p, w.CURRENT_ELEMENT);
  const float L = single(w.LEN_SUM);
  w.BLOCK_LEN = L;
  const float s = w.S_POS;
  KLOTZPLOT(p, s, s + L, single(u0), single(u1), BIG, BIG, -BIG, BIG);
  KLOTZPLOT(p, s, s + L, -BIG, -BIG, -single(l1), -single(l0), -BIG, BIG);
  w.S_POS = s + L;
  w.LEN_SUM = 0.0;
}

void slit(Program& p) {
  ApertureWalkState& w = p.APERTURE_WALK;
  w.DRAW_ATTR = 4;
  mark_beyond(p);
  w.LEN_SUM += ELNG(p, w.CURRENT_ELEMENT);
  if (!w.FLUSH) return;
  const float L = single(w.LEN_SUM);
  w.BLOCK_LEN = L;
  double u0 = 0, l0 = 0, u1 = 0, l1 = 0;
  ELAPER(p, w.CURRENT_ELEMENT, 0, u0, l0, u1, l1);
  const int kind = p.CALC_CONTROL.DIAGRAM_KIND;
  float ylo = -BIG, yhi = BIG;
  // Type 17 keeps only the upper half-plane unless the diagram kind is 2, and type 18 only the
  // lower half unless the kind is 3.
  if (w.ELEMENT_TYPE == 17 && kind != 2) ylo = 0;
  if (w.ELEMENT_TYPE == 18 && kind != 3) yhi = 0;
  const float s = w.S_POS;
  // When the jaws overlap, with −l0 at or above u0, a single solid block is drawn between them
  // instead of two walls.
  if (-l0 < u0) {
    KLOTZPLOT(p, s, s + L, single(u0), single(u1), BIG, BIG, ylo, yhi);
    KLOTZPLOT(p, s, s + L, -BIG, -BIG, -single(l1), -single(l0), ylo, yhi);
  } else {
    KLOTZPLOT(p, s, s + L, single(u0), single(u1), -single(l1), -single(l0), ylo, yhi);
  }
  w.S_POS = s + L;
  w.LEN_SUM = 0.0;
}

void thin(Program& p) {
  ApertureWalkState& w = p.APERTURE_WALK;
  mark_beyond(p);
  double u0 = 0, l0 = 0, u1 = 0, l1 = 0;
  ELAPER(p, w.CURRENT_ELEMENT, 0, u0, l0, u1, l1);
  SPLOT_ATTR(p, w.DRAW_ATTR);
  // Types 29 and 30 are drawn as a vertical mark at S_POS, capped at the window extents, and add
  // no length.
  if (w.ELEMENT_TYPE == 29 || w.ELEMENT_TYPE == 30) {
    w.MARK_TOP = single(std::min(w.UPPER_EXTENT, u0));
    w.MARK_BOTTOM = -single(std::min(w.LOWER_EXTENT, l0));
    SPLOT(p, w.S_POS, w.MARK_TOP, 3);
    SPLOT(p, w.S_POS, w.MARK_BOTTOM, 2);
    SPLOT_FILL(p, 1);
    return;
  }
  SAGITTARIUS(p);
}

}  // namespace

// Sets FLUSH before dispatching, because thick and slit consult it. Returns false for drifts,
// types 16, 19, 20 and unknown types, and true for every other type.
bool draw_aperture_element(Program& p) {
  ApertureWalkState& w = p.APERTURE_WALK;
  const ElementTable& t = p.ELEMENT_TABLE;
  const int i = w.CURRENT_ELEMENT;
  const int T = w.ELEMENT_TYPE;
  w.FLUSH = flush_after(p, i, T, w.NEXT_ELEMENT, w.NEXT_TYPE);
  switch (T) {
    case 2: drift(p); return false;
    case 3: case 4: {
      // A reversed line flips the sign of parameter 5: positive gives attribute 2, negative gives
      // 1 and zero gives 13.
      const double q = w.REVERSED ? -t.param(i, 5) : t.param(i, 5);
      w.DRAW_ATTR = q > 0 ? 2 : q < 0 ? 1 : 13;
      thick(p);
      return true;
    }
    case 5: case 6: {
      const AttributeSet& a = p.ATTRIBUTE_SETS.current();
      // A sagitta attribute of 1 or 2, or a straight chamber set earlier by a type 16 element,
      // selects the curved wall.
      w.SAGITTA_FLAG = a[A_sagi] == 1.0f || a[A_sagi] == 2.0f || w.STRAIGHT_CHAMBER;
      w.LAMINATED_FLAG = a[A_lami] == 1.0f;
      w.DRAW_ATTR = 3;
      thick(p);
      return true;
    }
    case 12: case 32: w.DRAW_ATTR = 13; thick(p); return true;
    case 23: w.DRAW_ATTR = 4; thick(p); return true;
    case 24: case 25: case 26: w.DRAW_ATTR = 3; thick(p); return true;  // deflectors drawn as bends
    case 17: case 18: slit(p); return true;
    case 1: case 15: case 33: case 34: case 35: case 36: w.DRAW_ATTR = 0; thin(p); return true;
    case 21: case 22:
      // Types 21 and 22 are drawn only when their subtype is positive.
      if (t.subtype(i) > 0) {
        w.DRAW_ATTR = T == 21 ? 1 : 2;
        thin(p);
      }
      return true;
    case 29: case 30: w.DRAW_ATTR = 5; thin(p); return true;
    case 16:
      if (t.subtype(i) == 7) w.STRAIGHT_CHAMBER = t.param(i, 4) == 1.0;
      return false;
    case 19: case 20:
      // The plane is 1 for type 19 and 2 for type 20, and the correction starts at the current
      // S_POS.
      YJKORR_SET(p, t.param(i, 5), t.param(i, 4), w.S_POS, t.subtype(i), T - 18);
      return false;
    default: return false;
  }
}

}  // namespace tarvo
