// VAZIZA, TRAHAM, FIXPU, SEPARATRIXFLECHE, JUMPER, MULTAUS and the fixed-point values ISOFIX_AUSG.
#include "ring/fixed_points.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "interp/file_slots.h"
#include "interp/output_path.h"
#include "interp/small_utilities.h"
#include "model/element_walk.h"
#include "model/field_values.h"
#include "model/phase_display.h"
#include "optics/compressed_tracking.h"
#include "ring/compression.h"
#include "program/program.h"
#include "ring/eigen_analysis.h"
#include "ring/particle_sets.h"
#include "ring/ring_services.h"
#include "ring/particle_set_area.h"

namespace tarvo {

namespace {

// File slot of the fixed-point log; fixed_point_log_unit opens it through INIT only when its unit
// is not open.
constexpr int FIXI_SLOT = 18;

const PhaseDisplay& display(const Program& p) { return p.PLOT_SETTINGS.PHASE_DISPLAY; }

// The period count borrowed for the duration of a tracking call.
struct BorrowedPeriods {
  // Takes the user's period count before replacing it; the destructor writes it back on every exit
  // from the scope, including a break out of a tracking loop.
  CalcControl& c;
  std::int16_t kept;
  BorrowedPeriods(Program& p, int n) : c(p.CALC_CONTROL), kept(p.CALC_CONTROL.PERIOD_COUNT) {
    // Clamped to 0..32767 to fit the 16-bit field; a negative n borrows 0 periods.
    c.PERIOD_COUNT = static_cast<std::int16_t>(std::clamp(n, 0, 32767));
  }
  ~BorrowedPeriods() { c.PERIOD_COUNT = kept; }
};

// Only x, x', y and y' are tested, each against five times its plot scale: with a scale of 10, |x|
// = 60 is beyond. The negated test also counts a NaN coordinate as beyond.
bool beyond_range(const Program& p, const std::array<double, 6>& X) {
  for (int m = 1; m <= 4; ++m) {
    const double range = 5.0 * static_cast<double>(p.PLOT_SETTINGS.PLOT_SCALE_VALUES[static_cast<std::size_t>(m)]);
    if (!(std::fabs(X[static_cast<std::size_t>(m - 1)]) <= range)) return true;
  }
  return false;
}

// v^T·Σ^-1·v of one plane (components a, b) against the 2×2 block of the start beam at u.
double plane_invariant(const BeamState& b, int u, double va, double vb) {
  // The block's inverse is [[s22, −s12], [−s21, s11]]/det, with 2·s12 as the cross term. Example:
  // s11 = 4, s22 = 1, s12 = 0, v = (2, 0) gives 4·1/4 = 1.
  const double s11 = b.S(u, u), s12 = b.S(u, u + 1), s21 = b.S(u + 1, u), s22 = b.S(u + 1, u + 1);
  const double det = s11 * s22 - s12 * s21;
  if (det == 0.0) return 0.0;
  return (vb * vb * s11 + va * va * s22 - 2.0 * s12 * va * vb) / det;
}

}  // namespace

int fixed_point_log_unit(Program& p) {
  std::string name;
  int unit = 0;
  // The unit is read again after INIT so that the one returned belongs to the slot just opened.
  INIT_GETNAME(p, FIXI_SLOT, name, unit);
  if (!p.units.inquire(unit).opened) {
    int state = 0;
    INIT(p, FIXI_SLOT, 0, state);
    INIT_GETNAME(p, FIXI_SLOT, name, unit);
  }
  return unit;
}

void VAZIZA(Program& p, int first, int nturns, int nper) {
  ParticleSetState& st = p.RING_STATE.sets;
  ParticleSetArea area(p.RESULT_BUFFER);
  CalcControl& c = p.CALC_CONTROL;
  BeamState& b = p.BEAM_STATE;
  const PhaseDisplay& d = display(p);
  const int w5 = std::max<int>(d.shown_count, 1);
  // A set is four header slots followed by n·w5 values; write_position is where the next set
  // starts.
  if (first == 0) st.write_position = 1;
  const int S = st.write_position;
  area.set_current(S);
  // Steps are limited by the room behind this set's header and by nturns (negative counts as 0).
  // Example: S = 1, w5 = 4 and three stored steps fill slots 5..16 and leave write_position at 17.
  const int Nmax = std::min((PARTICLE_SLOTS - (S + 3)) / w5, std::max(nturns, 0));
  const int m = nper >= 1 ? nper : c.PERIOD_COUNT;
  int n = 0;
  if (Nmax >= 1) {
    st.saved_periods = c.PERIOD_COUNT;
    st.periods_per_step = m;
    // The user's count returns when this block ends, so set_period below records the user's count,
    // not m.
    BorrowedPeriods borrowed(p, m);
    for (int k = 1; k <= Nmax; ++k) {
      int status = 0;
      MATRIK(p, status);
      // A failed or out-of-range step is not stored, so n counts only good points.
      if (status != 0 || beyond_range(p, b.running_trajectory)) break;
      // The end ray becomes the next start: points are successive steps of m periods, and the
      // start ray ends at the last stored one.
      b.start_trajectory = b.running_trajectory;
      const int slot = S + 4 + n * w5;
      for (int pos = 1; pos <= w5; ++pos) {
        const int coordinate = d.shown_coord[static_cast<std::size_t>(pos)];
        const double v = coordinate >= 1 && coordinate <= 6 ? b.start_trajectory[static_cast<std::size_t>(coordinate - 1)] : 0.0;
        area.set_value(slot + pos - 1, static_cast<float>(v));
      }
      ++n;
    }
  }
  st.write_position = S + 4 + n * w5;
  area.set_tag();
  area.set_fill(st.write_position);
  // All eight header fields: point count, periods per step, kind 1, values per point and the
  // displayed plane code.
  HEADER_SET(p, "11111111", {n, m, 1, 0, w5, displayed_plane_code(p), 0, 0});
  area.set_period(c.PERIOD_COUNT);
}

void TRAHAM(Program& p, int nper) {
  ParticleSetArea area(p.RESULT_BUFFER);
  if (area.fill() <= 0) return;
  CalcControl& c = p.CALC_CONTROL;
  BeamState& b = p.BEAM_STATE;
  const PhaseDisplay& d = display(p);
  const int m = nper >= 1 ? nper : c.PERIOD_COUNT;
  BorrowedPeriods borrowed(p, m);
  const int kept = area.current();
  // The walk jumps from header to header by 4 + n·w5, the layout VAZIZA writes; a negative count
  // or zero width ends it.
  for (int S = 1; S < area.fill() && S <= PARTICLE_SLOTS - 3;) {
    area.set_current(S);
    const std::array<int, 8> h = area.header(S);
    const int n = h[0], w5 = h[4];
    if (n < 0 || w5 <= 0) break;
    // Kinds 6, 8 and 10 hold point pairs; only the second point of each pair is carried on.
    const bool pairs = h[2] == 6 || h[2] == 8 || h[2] == 10;
    for (int i = pairs ? 2 : 1; i <= n; i += pairs ? 2 : 1) {
      const int slot = S + 4 + (i - 1) * w5;
      // At most four displayed coordinates are loaded and written back; coordinates not displayed
      // keep what the start ray held before.
      for (int pos = 1; pos <= std::min(w5, 4); ++pos) {
        const int coordinate = d.shown_coord[static_cast<std::size_t>(pos)];
        if (coordinate >= 1 && coordinate <= 6) b.start_trajectory[static_cast<std::size_t>(coordinate - 1)] = area.value(slot + pos - 1);
      }
      if (d.z_plane_absent) b.start_trajectory[4] = 0.0;
      int status = 0;
      MATRIK(p, status);
      for (int pos = 1; pos <= std::min(w5, 4); ++pos) {
        const int coordinate = d.shown_coord[static_cast<std::size_t>(pos)];
        if (coordinate >= 1 && coordinate <= 6)
          area.set_value(slot + pos - 1, static_cast<float>(b.running_trajectory[static_cast<std::size_t>(coordinate - 1)]));
      }
    }
    // Only header field 4, the periods per step, changes, in the set made current above.
    HEADER_SET(p, "00010000", {0, 0, 0, m, 0, 0, 0, 0});
    S += 4 + n * w5;
  }
  area.set_current(kept);
}

void FIXPU(Program& p, int nplus, int nminus, int& status) {
  CalcControl& c = p.CALC_CONTROL;
  BeamState& b = p.BEAM_STATE;
  // No closed orbit: status 2 before anything is tracked or stored.
  CLORB(p, status);
  if (status > 0) {
    status = 2;
    return;
  }
  // Amplitude scale of the arm offsets: the root of the orbit invariants' sum, 0 when the sum is
  // negative.
  const double A = std::sqrt(std::max(b.orbit_invariants[0] + b.orbit_invariants[1], 0.0));
  ComplexVector4 lambda{};
  ComplexMatrix4 V{};
  Matrix6 work;
  MATAN(p.TRANSFER_MATRICES.CUMULATIVE_MATRIX, b.horizontal_emittance, b.vertical_emittance, lambda, V, work);
  int real_count = 0;
  for (const auto& l : lambda)
    if (l.imag() == 0.0) ++real_count;
  const int u = real_count / 2;
  const int P = std::max<int>(c.PERIOD_COUNT, 1);
  const int w5 = std::max<int>(display(p).shown_count, 1);
  int mplus = 1, mminus = 1;
  if (u > 0) {
    // Arms are capped to fit the store: w5 = 2, P = 3, u = 1 allow at most PARTICLE_SLOTS/12 turns
    // each; nplus or nminus below 1 count as 1.
    const int L = PARTICLE_SLOTS / (w5 * P * u * 2);
    mplus = std::min(std::max(nplus, 1), L);
    mminus = std::min(std::max(nminus, 1), L);
  }
  const std::array<double, 6> C = b.running_trajectory;
  // The first pass only moves the start ray P − 1 periods on (with P = 1 it tracks nothing); the
  // second again starts at slot 1 and overwrites it with the P period images from T.
  VAZIZA(p, 0, P - 1, 1);
  const std::array<double, 6> T = b.start_trajectory;
  VAZIZA(p, 0, P, 1);
  HEADER_SET(p, "00100000", {0, 0, 2, 0, 0, 0, 0, 0});
  if (u > 0) {
    auto component = [&](int i, int k) { return V[static_cast<std::size_t>(4 * (k - 1) + (i - 1))]; };
    // Without a vertical part in T, an eigenvector with a nonzero real vertical component is
    // rejected.
    const bool horizontal = T[2] == 0.0 && T[3] == 0.0;
    auto passes = [&](int k) {
      const auto l = lambda[static_cast<std::size_t>(k - 1)];
      if (k < 4 && !(l.imag() == 0.0 && l.real() > 1.0)) return false;
      if (horizontal && (component(3, k).real() != 0.0 || component(4, k).real() != 0.0)) return false;
      return true;
    };
    int k = 1;
    while (k <= 4 && !passes(k)) ++k;
    // No eigenvector passed: the first real one that grows is traced.
    if (k > 4)
      for (k = 1; k <= 4; ++k) {
        const auto l = lambda[static_cast<std::size_t>(k - 1)];
        // Here an eigenvalue below −1 also counts, and the horizontal test no longer applies; when
        // none exists no arm is traced.
        if (l.imag() == 0.0 && std::fabs(l.real()) > 1.0) break;
      }
    if (k <= 4) {
      std::array<double, 4> v{};
      for (int i = 1; i <= 4; ++i) v[static_cast<std::size_t>(i - 1)] = component(i, k).real();
      const double D = std::sqrt(std::max(plane_invariant(b, 1, v[0], v[1]) + plane_invariant(b, 3, v[2], v[3]), 0.0));
      // Scales the eigenvector so that its beam invariant is 1% of A: A = 2 and D = 4 give s =
      // 0.005; D = 0 gives no offset.
      double s = D > 0.0 ? 0.01 * A / D : 0.0;
      c.CURVE_COUNTER = 1;
      for (int arm = 1; arm <= 2; ++arm) {
        for (std::size_t i = 0; i < 4; ++i) b.start_trajectory[i] = T[i] + s * v[i];
        // The arms, offset by +s and −s, are appended behind the images as kind 3 sets numbered 1
        // and 2 by CURVE_COUNTER.
        VAZIZA(p, 1, P * (arm == 1 ? mplus : mminus), 1);
        HEADER_SET(p, "00100000", {0, 0, 3, 0, 0, 0, 0, 0});
        s = -s;
        ++c.CURVE_COUNTER;
      }
    }
  }
  b.start_trajectory = C;
  // Status 0 whenever u > 0, even when no eigenvector was chosen.
  status = u == 0 ? 1 : 0;
}

double SEPARATRIXFLECHE(Program& p) {
  BeamState& b = p.BEAM_STATE;
  const FixiState& f = p.RING_STATE.fixi;
  const std::array<double, 6> kept = b.start_trajectory;
  std::array<std::array<double, 6>, 3> image{};
  {
    // One period per pass, so the images are the fixed point after one, two and three periods.
    BorrowedPeriods borrowed(p, 1);
    for (std::size_t i = 0; i < 6; ++i) b.start_trajectory[i] = f.fixed_point[i];
    for (auto& X : image) {
      int status = 0;
      MATRIK(p, status);
      X = b.running_trajectory;
      b.start_trajectory = b.running_trajectory;
    }
  }
  b.start_trajectory = kept;
  // The q coordinate serves as abscissa, the p coordinate as ordinate.
  const auto ip = static_cast<std::size_t>(std::clamp(f.p, 1, 6) - 1), iq = static_cast<std::size_t>(std::clamp(f.q, 1, 6) - 1);
  const double X1 = image[0][iq], X2 = image[1][iq], X3 = image[2][iq];
  const double Y1 = image[0][ip], Y2 = image[1][ip], Y3 = image[2][ip];
  // The shoelace sum is twice the triangle's area, so dividing by 2π gives area/π: images (0,0),
  // (1,0), (0,1) give 1/2π = 0.5/π.
  return std::fabs(X1 * (Y3 - Y2) + X2 * (Y1 - Y3) + X3 * (Y2 - Y1)) / 6.2831853072;
}

void JUMPER(Program& p, float xs, int mode) {
  BeamState& b = p.BEAM_STATE;
  FixiState& f = p.RING_STATE.fixi;
  const auto ip = static_cast<std::size_t>(std::clamp(f.p, 1, 6) - 1), iq = static_cast<std::size_t>(std::clamp(f.q, 1, 6) - 1);
  // The pass uses the ring's current period count, not a borrowed one.
  b.start_trajectory[ip] = xs;
  b.start_trajectory[iq] = f.a;
  int status = 0;
  MATRIK(p, status);
  f.x1 = static_cast<float>(b.start_trajectory[ip]);
  f.y1 = static_cast<float>(b.start_trajectory[iq]);
  f.x2 = static_cast<float>(b.running_trajectory[ip]);
  f.y2 = static_cast<float>(b.running_trajectory[iq]);
  // The start ray moves to the bar's midpoint; xs = 20 ending at 26 gives midpoint 23, half jump 3
  // and jump 6.
  b.start_trajectory[ip] = (b.start_trajectory[ip] + b.running_trajectory[ip]) / 2.0;
  b.start_trajectory[iq] = (b.start_trajectory[iq] + b.running_trajectory[iq]) / 2.0;
  f.septum_copy = xs;
  f.angle_copy = f.a;
  f.half_jump = static_cast<float>(b.running_trajectory[ip] - b.start_trajectory[ip]);
  // f.a now holds half the angle change while angle_copy keeps the entered angle; a later call
  // reads the changed f.a.
  f.a = static_cast<float>(b.running_trajectory[iq] - b.start_trajectory[iq]);
  f.area = SEPARATRIXFLECHE(p);
  f.jump = xs == 0.0f ? 0.0 : 2.0 * static_cast<double>(f.half_jump);
  // The 3P scale factor prints the area times 1000.
  if (mode == 1)
    show_formatted(p, "(A,F10.4,F10.7,A,F10.4,A,F10.7,A,3P,F10.4)",
                   {std::string_view(" am Septum x,x'="), xs, f.angle_copy, std::string_view(" Jump="), std::fabs(f.jump),
                    std::string_view(" mm   dp/p="), b.start_trajectory[5], std::string_view("   F-Separ./pi="), f.area},
                   5);
}

void MULTAUS(Program& p) {
  const int unit = fixed_point_log_unit(p);
  const ElementTable& t = p.ELEMENT_TABLE;
  bool header = false;
  NEXTEL_START(p, 2, p.CALC_CONTROL.END_ELEMENT, 1, 1);
  for (int i = NEXTEL(p); i != 0; i = NEXTEL(p)) {
    const int type = std::abs(t.type(i));
    if ((type != 21 && type != 22) || t.param(i, 5) == 0.0) continue;
    const std::string_view label = t.label(i).view();
    if (label.find_first_not_of(' ') == std::string_view::npos) continue;
    // The heading is written once, before the first listed multipole, and not at all when none
    // qualifies.
    if (!header) {
      p.units.write(unit, "(20X,A)", {std::string_view(" Multipole mit Label und Wert nicht =0  Brho-normiert:")});
      header = true;
    }
    p.units.write(unit, "(30X,A,F12.7)", {label, ELTES(p, i, 0.0)});
  }
}

int ISOFIX_AUSG(Program& p, std::array<double, 4>& q) {
  // Left in q when compression fails and KOMP's status is returned.
  q = {1.0, 2.0, 3.0, 4.0};
  BeamState& b = p.BEAM_STATE;
  FixiRun& r = p.RING_STATE.run;
  FixiState& f = p.RING_STATE.fixi;
  const std::array<double, 6> kept = b.start_trajectory;
  // compressed_by_fixi records that this routine compressed the line, so it is expanded again at
  // the end.
  if (p.CALC_CONTROL.COMPRESSION_STATE != 1) {
    RPMOD_PLANES(p, 1, 1, 0);
    int status = 0;
    KOMP(p, 3, status);
    if (status != KOMP_DONE) return status;
    r.compressed_by_fixi = true;
    b.start_trajectory = kept;
  }
  f.p = 1;
  f.q = 2;
  const double dp = b.start_trajectory[5];
  // Momentum offsets −dp, 0, +dp; a dp of 0 gives ±0.0005 rounded to float precision.
  const std::array<double, 3> DP = dp == 0.0 ? std::array<double, 3>{static_cast<float>(-0.0005), 0.0, static_cast<float>(0.0005)}
                                             : std::array<double, 3>{-dp, 0.0, dp};
  // Taken once, so every offset starts from the same fixed-point guess.
  const float u = f.fixed_point[0], a = f.fixed_point[1];
  std::array<double, 3> XPJ{};
  for (std::size_t j = 0; j < 3; ++j) {
    int status = 0;
    // Each offset expands the line, finds the closed orbit at that dp and compresses again; the
    // CLORB and KOMP statuses are not checked.
    EXPA(p);
    b.start_trajectory[5] = DP[j];
    CLORB(p, status);
    KOMP(p, 3, status);
    b.start_trajectory[0] = u;
    b.start_trajectory[1] = a;
    FIXPU(p, r.N, r.K, status);
    // Without an unstable fixed point or a septum point from SEPPUN, XPJ[j] stays 0.
    if (status == 0) {
      for (std::size_t m = 0; m < 6; ++m) f.fixed_point[m] = static_cast<float>(b.start_trajectory[m]);
      if (SEPPUN(p, f.xs, f.a) == 0) {
        JUMPER(p, f.xs, 0);
        XPJ[j] = f.angle_copy;
      }
    }
    if (j == 1) {
      q[0] = std::fabs(f.jump);
      q[1] = XPJ[1];
      q[2] = SEPARATRIXFLECHE(p) * 1000.0;
    }
    // q[3] is the change of the septum angle from −dp to +dp.
    if (j == 2) q[3] = XPJ[2] - XPJ[0];
  }
  if (r.compressed_by_fixi) {
    EXPA(p);
    r.compressed_by_fixi = false;
  }
  // Returns 0 even when some offsets found no fixed point.
  b.start_trajectory = kept;
  return 0;
}

}  // namespace tarvo
