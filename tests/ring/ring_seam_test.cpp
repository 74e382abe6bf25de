// A ring that begins elsewhere than at a cell boundary: turned by ZYKL to begin behind a dipole
// (its exit face first) or at a dipole (its entrance face last), it has the tunes and the closed
// orbit of the same ring unturned, which a hand product of the textbook matrices of its drifts,
// quadrupoles, sector dipoles and pole-face edges in ring order gives.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>
#include <vector>

#include "model/element_stretches.h"
#include "optics/optics_line.h"
#include "ring/ring_services.h"

namespace tarvo::testing {
namespace {

constexpr double PI = std::numbers::pi;

// 4×4 transverse matrix with a fifth column: the ray's shift (x, x', y, y') that a dipole whose
// entrance face sets a field ratio gives the reference.
struct Map {
  double m[4][5] = {};
  Map() {
    for (int i = 0; i < 4; ++i) m[i][i] = 1.0;
  }
};

Map after(const Map& A, const Map& B) {  // A applied after B
  Map C;
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 5; ++j) {
      double s = j == 4 ? A.m[i][4] : 0.0;
      for (int k = 0; k < 4; ++k) s += A.m[i][k] * B.m[k][j];
      C.m[i][j] = s;
    }
  }
  return C;
}

// One plane's 2×2 block focusing with K (1/mm²) over L, K = 0 a drift.
void block(Map& M, int j, double K, double L) {
  const double w = std::sqrt(std::fabs(K));
  double c = 1.0, s = L, ws = 0.0;
  if (K > 0.0) {
    c = std::cos(w * L);
    s = std::sin(w * L) / w;
    ws = -w * std::sin(w * L);
  } else if (K < 0.0) {
    c = std::cosh(w * L);
    s = std::sinh(w * L) / w;
    ws = w * std::sinh(w * L);
  }
  M.m[j][j] = c;
  M.m[j][j + 1] = s;
  M.m[j + 1][j] = ws;
  M.m[j + 1][j + 1] = c;
}

// The ring: 12 cells QF/2, D, face, dipole of 15°, face, D, QD, D, face, dipole, face, D, QF/2,
// with faces of 3° on dipoles of 2 m radius. The entrance faces have the radius `face_radius`,
// which puts the reference on a circle of that radius in each dipole's field; both faces of a
// dipole focus on it.
struct SeamRing : OpticsLine {
  static constexpr int CELLS = 12;
  static constexpr double k = 0.0018, Lq = 200.0, Ld = 400.0, degrees = 15.0, beta = 3.0, rho = 2000.0;
  enum Kind { Quad, Drift, EntranceFace, Dipole, ExitFace };
  struct Element {
    Kind kind;
    double value;  // quadrupole k (1/mm), drift length (mm), entrance face radius (mm)
    double L = 0.0;
  };
  std::vector<Element> ring;

  void build(double face_radius) {
    ring.clear();
    for (int n = 0; n < CELLS; ++n) {
      ring.push_back({Quad, -k, Lq / 2.0});
      for (const double q : {k, -k}) {
        ring.push_back({Drift, Ld});
        ring.push_back({EntranceFace, face_radius});
        ring.push_back({Dipole, 0.0});
        ring.push_back({ExitFace, face_radius});
        ring.push_back({Drift, Ld});
        ring.push_back({Quad, q, q == k ? Lq : Lq / 2.0});
      }
    }
    table.count = 1;
    for (const Element& x : ring) {
      switch (x.kind) {
        case Quad: quad(x.value, x.L); break;
        case Drift: drift(x.value); break;
        case EntranceFace: add(7, beta, x.value); break;
        case Dipole: dipole(degrees, rho); break;
        case ExitFace: add(7, beta); break;
      }
    }
    c.CALC_DIMENSION = 6;
    VARUS(p);
  }

  // Turns the line and the hand model to begin with element `first` (0-based in the ring list).
  void begin_at(int first) {
    ASSERT_EQ(ZYKL(p, first + 2, 0.0), 0);
    VARUS(p);
    std::vector<Element> turned(ring.begin() + first, ring.end());
    turned.insert(turned.end(), ring.begin(), ring.begin() + first);
    ring = turned;
  }

  // The one-turn map by hand: the thick quadrupole (k < 0 focuses x, K = k·|k|), the sector dipole
  // (x focuses with 1/ρ², dispersion ρ(1 − cos θ), sin θ), the edge x' += tan β/R·x, y' −= tan β/R·y
  // on the radius R of the dipole's field. An entrance face of radius R gives the dipole behind it,
  // wherever that stands in the ring, the momentum deviation R/ρ − 1 of the reference in its field.
  Map turn() const {
    const double theta = degrees * PI / 180.0;
    Map M;
    const std::size_t n = ring.size();
    for (std::size_t e = 0; e < n; ++e) {
      const Element& x = ring[e];
      Map E;
      switch (x.kind) {
        case Quad: {
          const double K = x.value * std::fabs(x.value);
          block(E, 0, -K, x.L);
          block(E, 2, K, x.L);
          break;
        }
        case Drift:
          block(E, 0, 0.0, x.value);
          block(E, 2, 0.0, x.value);
          break;
        case EntranceFace:
        case ExitFace:
          E.m[1][0] = std::tan(beta * PI / 180.0) / x.value;
          E.m[3][2] = -E.m[1][0];
          break;
        case Dipole: {
          block(E, 0, 1.0 / (rho * rho), rho * theta);
          block(E, 2, 0.0, rho * theta);
          const Element& face = ring[(e + n - 1) % n];
          const double delta = face.value / rho - 1.0;
          E.m[0][4] = rho * (1.0 - std::cos(theta)) * delta;
          E.m[1][4] = std::sin(theta) * delta;
          break;
        }
      }
      M = after(E, M);
    }
    return M;
  }

  // The fractional tune of plane 0 (x) or 1 (y) of a one-turn map.
  static double fraction(const Map& M, int plane) {
    const int i = 2 * plane;
    double mu = std::acos((M.m[i][i] + M.m[i + 1][i + 1]) / 2.0);
    if (M.m[i][i + 1] < 0.0) mu = 2.0 * PI - mu;
    return mu / (2.0 * PI);
  }

  // The closed orbit of the map: (I − M)·X = shift, by Gaussian elimination.
  static std::array<double, 4> fixed_point(const Map& M) {
    double a[4][5];
    for (int i = 0; i < 4; ++i) {
      for (int j = 0; j < 4; ++j) a[i][j] = (i == j ? 1.0 : 0.0) - M.m[i][j];
      a[i][4] = M.m[i][4];
    }
    for (int c = 0; c < 4; ++c) {
      int pivot = c;
      for (int r = c + 1; r < 4; ++r)
        if (std::fabs(a[r][c]) > std::fabs(a[pivot][c])) pivot = r;
      for (int j = 0; j < 5; ++j) std::swap(a[c][j], a[pivot][j]);
      for (int r = 0; r < 4; ++r) {
        if (r == c) continue;
        const double f = a[r][c] / a[c][c];
        for (int j = c; j < 5; ++j) a[r][j] -= f * a[c][j];
      }
    }
    std::array<double, 4> X{};
    for (int i = 0; i < 4; ++i) X[static_cast<std::size_t>(i)] = a[i][4] / a[i][i];
    return X;
  }

  std::array<double, 2> tunes() {
    std::array<double, 100> w{};
    int count = 0, fx = 0, fy = 0;
    COSM(p, " ", w, count, fx, fy, static_cast<int>(w.size()));
    EXPECT_EQ(fx, 1);
    EXPECT_EQ(fy, 1);
    return {w[4], w[10]};
  }
};

// Begun behind the first dipole (its exit face the first element: "ZYKL,5,0") or at the dipole
// itself (its entrance face the last element), the ring keeps the whole tunes of its unturned
// form, and their fractions are those of the hand product in the turned order.
TEST_F(SeamRing, TunesDoNotDependOnWhereTheRingBegins) {
  build(rho);
  const Map unturned_map = turn();
  const std::array<double, 2> unturned = tunes();
  for (int plane = 0; plane < 2; ++plane)
    EXPECT_NEAR(unturned[plane] - std::floor(unturned[plane]), fraction(unturned_map, plane), 1e-9);
  for (const int first : {4, 3}) {
    SCOPED_TRACE(::testing::Message() << "ring begins with element " << first);
    build(rho);
    begin_at(first);
    const Map M = turn();
    const std::array<double, 2> Q = tunes();
    for (int plane = 0; plane < 2; ++plane) {
      EXPECT_NEAR(Q[plane], unturned[plane], 1e-9) << "plane " << plane;
      EXPECT_NEAR(Q[plane] - std::floor(Q[plane]), fraction(M, plane), 1e-9) << "plane " << plane;
    }
  }
}

// With entrance faces of another radius than their dipoles the reference runs off the axis: the
// closed orbit where the turned ring begins is the fixed point of the hand map, also where the
// first dipole's entrance face stands at the other end of the line.
TEST_F(SeamRing, ClosedOrbitTakesTheFieldRatioAcrossTheSeam) {
  for (const int first : {0, 4, 3}) {
    SCOPED_TRACE(::testing::Message() << "ring begins with element " << first);
    build(1.002 * rho);
    if (first != 0) begin_at(first);
    const std::array<double, 4> X = fixed_point(turn());
    b.start_trajectory = {};
    int status = -1;
    CLORB(p, status);
    EXPECT_LE(status, 0);
    EXPECT_GT(std::fabs(X[0]), 0.1);
    for (std::size_t i = 0; i < 2; ++i)
      EXPECT_NEAR(b.start_trajectory[i], X[i], 1e-9 * (i == 0 ? 1.0 : 1e-3)) << "coordinate " << i + 1;
  }
}

}  // namespace
}  // namespace tarvo::testing
