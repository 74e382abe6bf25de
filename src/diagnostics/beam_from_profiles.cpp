// EMMY_2, EMMY_3 and EMMY_P (see beam_from_profiles.h). Widths w are the monitors' parameter 6
// (mm) with σ11 = w²; beam matrices in mm and rad, stored emittances in mm·mrad.
#include "diagnostics/beam_from_profiles.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "diagnostics/engine_runs.h"
#include "interp/output_path.h"
#include "model/element_queries.h"
#include "optics/matrix_algebra.h"
#include "optics/matrix_engine.h"
#include "model/start_beam.h"
#include "program/program.h"

namespace tarvo {

namespace {

constexpr int POINT_TO_POINT = 1802;
constexpr int SINGULAR_TRANSFER = 1803;

// A grid station: its horizontal and vertical monitor, 0 where absent.
struct Station {
  int H = 0, V = 0;
  int grid(int plane) const { return plane == 1 ? H : V; }
  int representative() const { return H != 0 ? H : V; }
};

bool is_monitor(const Program& p, int e) {
  const int t = p.ELEMENT_TABLE.type(e);
  return t == 29 || t == 30;
}

Station station_of(const Program& p, int e) {
  const ElementTable& t = p.ELEMENT_TABLE;
  Station s;
  (t.type(e) == 29 ? s.H : s.V) = e;
  const int partner = ELPART(p, e, -1, 2);
  if (partner != e && partner >= 1 && partner <= t.count) {
    if (t.type(partner) == 29 && s.H == 0) s.H = partner;
    if (t.type(partner) == 30 && s.V == 0) s.V = partner;
  }
  return s;
}

double width(const Program& p, int e) { return p.ELEMENT_TABLE.param(e, 6); }

// What the two- and three-station routines share: the stations in line order, the beam and the
// matrix at the first, and the transfers to the others.
struct Survey {
  std::vector<Station> stations;
  std::array<bool, 2> plane{};  // every station has a grid of the plane
  Matrix6 sigma_A;              // the beam found at the first station
  Matrix6 R_start;              // from the line start to the first station
  std::vector<Matrix6> R;       // from the first station to station 2 (and 3)
};

int survey(Program& p, std::vector<int> elements, Survey& s) {
  const ElementTable& t = p.ELEMENT_TABLE;
  for (std::size_t i = 0; i < elements.size(); ++i) {
    const int e = elements[i];
    if (e < 2 || e > t.count) return 278;
    for (std::size_t j = 0; j < i; ++j)
      if (elements[j] == e) return 278;
  }
  for (int e : elements)
    if (!is_monitor(p, e)) return 270;
  std::sort(elements.begin(), elements.end());
  for (int e : elements) s.stations.push_back(station_of(p, e));
  for (int plane = 1; plane <= 2; ++plane)
    s.plane[static_cast<std::size_t>(plane - 1)] =
        std::all_of(s.stations.begin(), s.stations.end(), [&](const Station& st) { return st.grid(plane) != 0; });
  if (!s.plane[0] && !s.plane[1]) return 270;
  const int A = s.stations.front().representative();
  s.R_start = run_from_start(p, A, 0).R;
  s.sigma_A = p.TRANSFER_MATRICES.CURRENT_BEAM;
  for (std::size_t k = 1; k < s.stations.size(); ++k) s.R.push_back(run_between(p, A, s.stations[k].representative(), 0).R);
  return 0;
}

// Installs the plane's ellipse (s11, s12, ε² at the first station, mm and rad) as the start beam:
// carried back through the line to the start, with the emittance in mm·mrad.
void install(Program& p, const Survey& s, int k, double s11, double s12, double eps2) {
  Matrix6 sigma = s.sigma_A;
  sigma(k, k) = s11;
  sigma(k, k + 1) = sigma(k + 1, k) = s12;
  sigma(k + 1, k + 1) = (s12 * s12 + eps2) / s11;
  Matrix6 back = s.R_start;
  if (p.CALC_CONTROL.CALC_DIMENSION == 4)
    for (int i = 1; i <= 6; ++i)
      for (int j = 5; j <= 6; ++j) back(i, j) = back(j, i) = i == j ? 1.0 : 0.0;
  if (invert_block(back, 6) == 0.0) return;
  transform_symmetric(sigma, back, 6);
  BeamState& b = p.BEAM_STATE;
  b.S(k, 7) = sigma(k, k);
  b.S(k + 1, 7) = sigma(k, k + 1);
  (k == 1 ? b.horizontal_emittance : b.vertical_emittance) = 1000.0 * std::sqrt(eps2);
}

void finish(Program& p) {
  EKEL(p);
  EKEL_START(p);
  mark_for_recalculation(p.CALC_CONTROL);
}

double emittance_squared(const Matrix6& S, int k) { return S(k, k) * S(k + 1, k + 1) - S(k, k + 1) * S(k, k + 1); }

}  // namespace

int EMMY_2(Program& p, int e1, int e2, int choice_x, int choice_y) {
  std::array<int, 2> choice{choice_x, choice_y};
  Survey s;
  const int refused = survey(p, {e1, e2}, s);
  if (refused != 0) return refused;
  for (int c : choice)
    if (c < 0 || c > 2) return 278;
  if (e1 > e2)
    for (int& c : choice) c = c == 1 ? 2 : c == 2 ? 1 : c;
  int result = 0;
  for (int plane = 1; plane <= 2; ++plane) {
    const int c = choice[static_cast<std::size_t>(plane - 1)];
    if (c == 0 || !s.plane[static_cast<std::size_t>(plane - 1)]) continue;
    const int k = 2 * plane - 1;
    const Matrix6& R = s.R[0];
    if (R(k, k + 1) == 0.0) return POINT_TO_POINT;
    const double wA = width(p, s.stations[0].grid(plane)), wB = width(p, s.stations[1].grid(plane));
    double eps2 = emittance_squared(s.sigma_A, k);
    const double q = wA * wA * wB * wB / (R(k, k + 1) * R(k, k + 1));
    const double m = -wA * wA * R(k, k) / R(k, k + 1);
    double s12 = m;
    if (q >= eps2) {
      const double root = std::sqrt(q - eps2);
      const double nearer = std::fabs(m + root - s.sigma_A(k, k + 1)) <= std::fabs(m - root - s.sigma_A(k, k + 1)) ? root : -root;
      s12 = m + (c == 1 ? nearer : -nearer);
    } else {
      eps2 = q;  // the largest emittance that still reaches both widths
      result = 304;
    }
    install(p, s, k, wA * wA, s12, eps2);
  }
  finish(p);
  return result;
}

int EMMY_3(Program& p, int e1, int e2, int e3, int use_x, int use_y) {
  const std::array<int, 2> use{use_x, use_y};
  Survey s;
  const int refused = survey(p, {e1, e2, e3}, s);
  if (refused != 0) return refused;
  for (int u : use)
    if (u < 0 || u > 1) return 278;
  int result = 0;
  for (int plane = 1; plane <= 2; ++plane) {
    if (use[static_cast<std::size_t>(plane - 1)] == 0 || !s.plane[static_cast<std::size_t>(plane - 1)]) continue;
    const int k = 2 * plane - 1;
    const Matrix6 &Rb = s.R[0], &Rc = s.R[1];
    if (Rc(k, k + 1) == 0.0) return POINT_TO_POINT;
    const double wA = width(p, s.stations[0].grid(plane)), wB = width(p, s.stations[1].grid(plane)),
                 wC = width(p, s.stations[2].grid(plane));
    const double q = wA * wA * wC * wC / (Rc(k, k + 1) * Rc(k, k + 1));
    const double m = -wA * wA * Rc(k, k) / Rc(k, k + 1);
    // Width² at B of the ellipse with s11 = wA² and (s12, ε²); linear in t along s12 = m + t, ε² = q − t².
    const auto W = [&](double s12, double e2) {
      return Rb(k, k + 1) * Rb(k, k + 1) * (s12 * s12 + e2) / (wA * wA) + 2.0 * Rb(k, k) * Rb(k, k + 1) * s12 +
             Rb(k, k) * Rb(k, k) * wA * wA;
    };
    const double P0 = W(m, q), P1 = W(m + std::sqrt(q), 0.0);
    if (P1 == P0) return POINT_TO_POINT;
    const double a = -q / ((P0 - P1) * (P0 - P1)), b = -2.0 * a * P0, c = -a * P1 * P1 - b * P1;
    const double wB2 = wB * wB;
    const double eps2 = a * wB2 * wB2 + b * wB2 + c;
    if (!(eps2 > 0.0)) {
      result = 319;
      continue;
    }
    const double t = std::sqrt(std::max(q - eps2, 0.0));
    const double s12 = (wB2 - P0) / (P1 - P0) >= 0.0 ? m + t : m - t;
    install(p, s, k, wA * wA, s12, eps2);
  }
  finish(p);
  return result;
}

int EMMY_P(Program& p, int e1, int e2) {
  show_formatted(p, "(A,2I6)", {" emmy_p - mel,nel=", e1 - 1, e2 - 1}, 0);
  const ElementTable& tab = p.ELEMENT_TABLE;
  for (int e : {e1, e2})
    if (e < 1 || e > tab.count || !is_monitor(p, e)) return 1;
  Station st1 = station_of(p, std::min(e1, e2)), st2 = station_of(p, std::max(e1, e2));
  const auto lowest = [](const Station& s) { return s.H == 0 ? s.V : s.V == 0 ? s.H : std::min(s.H, s.V); };
  const int s1 = lowest(st1), s2 = std::max(st2.H, st2.V);
  Transfer to1 = run_from_start(p, s1, 0, 6, 1);
  const Transfer between = run_between(p, s1, s2, 0, 6, 1);
  std::array<double, 6> t = to1.ray_out;
  const Matrix6& R = between.R;
  // The measured position less what the rest of the ray and the line's offset give at station 2.
  const auto rest = [&](int i, double measured) {
    return measured - between.c[static_cast<std::size_t>(i - 1)] - R(i, 5) * t[4] - R(i, 6) * t[5];
  };
  const bool horizontal = st1.H != 0 && st2.H != 0, vertical = st1.V != 0 && st2.V != 0;
  if (!vertical) {
    if (R(1, 2) == 0.0) return SINGULAR_TRANSFER;
    t[0] = tab.param(st1.H, 7);
    t[1] = (rest(1, tab.param(st2.H, 7)) - R(1, 1) * t[0] - R(1, 3) * t[2] - R(1, 4) * t[3]) / R(1, 2);
  } else if (!horizontal) {
    if (R(3, 4) == 0.0) return SINGULAR_TRANSFER;
    t[2] = tab.param(st1.V, 7);
    t[3] = (rest(3, tab.param(st2.V, 7)) - R(3, 3) * t[2] - R(3, 1) * t[0] - R(3, 2) * t[1]) / R(3, 4);
  } else {
    const double x1 = tab.param(st1.H, 7), y1 = tab.param(st1.V, 7);
    const double x2 = rest(1, tab.param(st2.H, 7)), y2 = rest(3, tab.param(st2.V, 7));
    const double D = R(1, 2) * R(3, 4) - R(3, 2) * R(1, 4);
    if (D == 0.0 || R(3, 4) == 0.0) return SINGULAR_TRANSFER;
    const double xp = (x2 * R(3, 4) - y2 * R(1, 4) - (R(1, 1) * R(3, 4) - R(3, 1) * R(1, 4)) * x1 -
                       (R(1, 3) * R(3, 4) - R(3, 3) * R(1, 4)) * y1) / D;
    t[0] = x1;
    t[1] = xp;
    t[2] = y1;
    t[3] = (y2 - R(3, 1) * x1 - R(3, 2) * xp - R(3, 3) * y1) / R(3, 4);
  }
  // The start ray X0 with R1·X0 + c1 = t.
  Matrix6 inverse = to1.R;
  if (invert_block(inverse, 6) == 0.0) return SINGULAR_TRANSFER;
  std::array<double, 6>& X0 = p.BEAM_STATE.start_trajectory;
  for (int i = 1; i <= 4; ++i) {
    double x = 0.0;
    for (int m = 1; m <= 6; ++m) x += inverse(i, m) * (t[static_cast<std::size_t>(m - 1)] - to1.c[static_cast<std::size_t>(m - 1)]);
    X0[static_cast<std::size_t>(i - 1)] = x;
  }
  MATRIX(p);
  return 0;
}

}  // namespace tarvo
