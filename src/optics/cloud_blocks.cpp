// The block transport of a particle cloud: the plan of the run (cloud_block_plan.cpp), then blocks
// of particles as coordinate arrays through it.
//
// Why the numbers are the engine's: in a tracking run every element is one slice; the engine forms
// each coordinate as s = 0 + Σ R(k, j)·x(j) over all j and then puts in the exact end ray. The steps
// below form the same sums in the same order, leaving out the terms whose coefficient is exactly
// 0 (for finite coordinates such a term adds ±0 to a sum that starts at +0, which changes nothing),
// and compute the exact end rays and thin kicks through the very functions the handlers use.
// What the engine takes from the particle's own momentum deviation (1/γ², the chromatic factor)
// is formed once per particle; a map that depends on it (a quadrupole's exact end ray, a pole
// face's edge focusing) is formed per particle for each set of element constants (a family: the
// elements of one strength and length share it). A coordinate that is not finite stays not finite
// through every step (each step keeps a non-zero multiple of its own coordinate), so the particles
// that the engine stops for that are found at the next slit, multipole, exact dipole trajectory or
// at the end and handed back to the engine. Multipoles and the exact dipole trajectory go particle
// by particle through the handlers' own formulas, within the block walk; the trajectories' circles
// four particles at a time through the engine's own statements (exact_dipole_circle.h), and the
// slices of the exact faces and dipoles from their entries that are not 0, with each product of
// the ends and the body summed as the engine's full products sum it. An entry that is not finite
// (where 0·∞ would make the full sums differ) sends that slice through the full matrices.
#include "optics/cloud_blocks.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <memory>
#include <type_traits>
#include <utility>

#include "optics/cloud_block_plan.h"
#include "optics/element_loop.h"
#include "optics/elements/element_handlers.h"
#include "optics/elements/exact_end_rays.h"
#include "optics/elements/thin_kicks.h"
#include "program/program.h"

namespace tarvo {

namespace {

using namespace cloud_blocks;

// What a dipole's exact trajectory leaves for the exit face behind it: the engine's DipoleExit
// and the cosine of the exit angle, which the engine's face takes of the angle itself.
struct ExitResults {
  int from_dipole = 0;
  double offset = 0.0, slope = 0.0, angle = 0.0, cos_angle = 1.0, face_path = 0.0, path = 0.0;
};

// A block of particles as coordinate arrays, with what each particle's momentum gives.
struct Block {
  int n = 0;
  alignas(64) double x[6][BLOCK];
  alignas(64) double scratch[6][BLOCK];
  alignas(64) double shifted[BLOCK];  // a dipole's dp/p
  alignas(64) double g[BLOCK];        // 1/γ²
  alignas(64) double q[BLOCK];        // chromatic factor sqrt(1/(1 + dp/p)), 1 without the scaling
  alignas(64) double qq[BLOCK];       // q·q
  alignas(64) double factor[BLOCK];   // sqrt(1/(1 + dp/p)) also without the scaling
  DipoleEntrance entrance[BLOCK];     // the exact trajectory's entrance and exit records
  ExitResults exit[BLOCK];
  // A dipole's exact trajectories: the entrance states, field ratios, shifted dp/p, cosines of the
  // pitch and the results, and which particles take them.
  DipoleEntrance in[BLOCK];
  alignas(64) double fe[BLOCK];
  alignas(64) double delta[BLOCK];
  alignas(64) double cos_pitch[BLOCK];
  ExactDipoleResult trajectory[BLOCK];
  bool face_in[BLOCK];
  bool on_trajectory[BLOCK];
  // An exact face: the ray's stretch to the reference plane, cos of its angle to the reference,
  // the angle at which it crosses the face, whether its exit results replace the ray, and whether
  // the edge focusing (in kx, ky) could be formed.
  alignas(64) double ell[BLOCK];
  alignas(64) double cos_angle[BLOCK];
  alignas(64) double psi[BLOCK];
  bool on_face[BLOCK];
  bool mask[BLOCK];
  bool kicks[BLOCK];
  bool exact_hit = false;             // a particle followed the exact trajectory through a dipole
  alignas(64) double kx[BLOCK];
  alignas(64) double ky[BLOCK];
  int index[BLOCK];
  bool alive[BLOCK];
  std::vector<double> quadrupoles;    // QUADRUPOLE_FIELDS arrays per quadrupole family
  std::vector<double> pole_faces;     // kx and ky per pole-face family
  std::vector<double> matrices;       // the matrix families' entries
};

bool finite(const Block& b, int j) {
  for (int k = 0; k < 6; ++k)
    if (!std::isfinite(b.x[k][j])) return false;
  return true;
}

// Each family's map for the particles of the block; neighbours of one momentum share it.
void form_families(Block& b, const Plan& plan) {
  for (std::size_t f = 0; f < plan.quadrupoles.size(); ++f) {
    double* d = b.quadrupoles.data() + f * QUADRUPOLE_FIELDS * BLOCK;
    const QuadrupoleFamily& family = plan.quadrupoles[f];
    for (int j = 0; j < b.n; ++j) {
      if (j > 0 && same_bits(b.q[j], b.q[j - 1])) {
        for (int m = 0; m < QUADRUPOLE_FIELDS; ++m) d[m * BLOCK + j] = d[m * BLOCK + j - 1];
        continue;
      }
      const QuadrupoleEndRay map(family.k * b.q[j], family.L0);
      const double fields[QUADRUPOLE_FIELDS] = {map.c,    map.s_k,   map.ks,   map.ch,   map.sh_k,  map.ksh,
                                                map.a_uu, map.a_uup, map.a_upup, map.a_vv, map.a_vvp, map.a_vpvp};
      for (int m = 0; m < QUADRUPOLE_FIELDS; ++m) d[m * BLOCK + j] = fields[m];
    }
  }
  for (std::size_t f = 0; f < plan.pole_faces.size(); ++f) {
    double* kx = b.pole_faces.data() + f * 2 * BLOCK;
    double* ky = kx + BLOCK;
    const PoleFaceFamily& h = plan.pole_faces[f];
    for (int j = 0; j < b.n; ++j) {
      if (j > 0 && same_bits(b.q[j], b.q[j - 1])) {
        kx[j] = kx[j - 1];
        ky[j] = ky[j - 1];
        continue;
      }
      const EdgeFocusing e = edge_focusing(h.psi, h.tp, h.A, h.k1, h.k2, h.gap, h.rho / b.qq[j]);
      kx[j] = h.code == 7 ? e.hp : e.hq;
      ky[j] = h.code == 7 ? e.hq : e.hp;
    }
  }
  for (const MatrixFamily& f : plan.matrices) {
    double* d = b.matrices.data() + static_cast<std::size_t>(f.first_array) * BLOCK;
    for (int j = 0; j < b.n; ++j) {
      const std::size_t count = f.entries.size();
      const auto at = static_cast<std::size_t>(j);
      if (j > 0 && same_bits(b.q[j], b.q[j - 1])) {
        for (std::size_t m = 0; m < count; ++m) d[m * BLOCK + at] = d[m * BLOCK + at - 1];
        continue;
      }
      const Matrix6 R = family_matrix(f, b.q[j] * f.K * b.q[j]);
      for (std::size_t m = 0; m < count; ++m) d[m * BLOCK + at] = R(f.entries[m].first, f.entries[m].second);
    }
  }
}

void drift(Block& b, double l, const RunConstants& rc) {
  double* __restrict x0 = b.x[0];
  double* __restrict x1 = b.x[1];
  double* __restrict x2 = b.x[2];
  double* __restrict x3 = b.x[3];
  double* __restrict x4 = b.x[4];
  double* __restrict x5 = b.x[5];
  const double* __restrict g = b.g;
  const bool exact = rc.exact, six = rc.six;
  for (int j = 0; j < b.n; ++j) {
    const double X[6] = {x0[j], x1[j], x2[j], x3[j], x4[j], x5[j]};
    const DriftEndRay end = drift_end_ray(X, 1, l, g[j], exact);
    x0[j] = end.x;
    x1[j] = 0.0 + X[1];
    x2[j] = end.y;
    x3[j] = 0.0 + X[3];
    if (six) {
      x4[j] = end.z;
      x5[j] = 0.0 + X[5];
    }
  }
}

void quadrupole(Block& b, const Step& s, const RunConstants& rc) {
  double* __restrict u = b.x[s.u - 1];
  double* __restrict up = b.x[s.u];
  double* __restrict v = b.x[s.v - 1];
  double* __restrict vp = b.x[s.v];
  double* __restrict z = b.x[4];
  double* __restrict dp = b.x[5];
  const double* __restrict g = b.g;
  const QuadrupoleEndRay map = s.map;
  const double limit = s.limit, L0 = s.L;
  const bool six = rc.six;
  for (int j = 0; j < b.n; ++j) {
    double dL = 0.0;
    map.apply(u[j], up[j], v[j], vp[j], limit, u[j], up[j], v[j], vp[j], dL);
    if (six) {
      z[j] = quadrupole_end_z(z[j], dp[j], g[j], L0, dL);
      dp[j] = 0.0 + dp[j];
    }
  }
}

void quadrupole_family(Block& b, const Step& s, const RunConstants& rc) {
  double* __restrict u = b.x[s.u - 1];
  double* __restrict up = b.x[s.u];
  double* __restrict v = b.x[s.v - 1];
  double* __restrict vp = b.x[s.v];
  double* __restrict z = b.x[4];
  double* __restrict dp = b.x[5];
  const double* __restrict g = b.g;
  const double* __restrict d = b.quadrupoles.data() + static_cast<std::size_t>(s.family) * QUADRUPOLE_FIELDS * BLOCK;
  const double limit = s.limit, L0 = s.L;
  const bool six = rc.six;
  for (int j = 0; j < b.n; ++j) {
    double dL = 0.0;
    QuadrupoleEndRay::quadrupole_end_ray(d[j], d[BLOCK + j], d[2 * BLOCK + j], d[3 * BLOCK + j], d[4 * BLOCK + j],
                                         d[5 * BLOCK + j], d[6 * BLOCK + j], d[7 * BLOCK + j], d[8 * BLOCK + j],
                                         d[9 * BLOCK + j], d[10 * BLOCK + j], d[11 * BLOCK + j], u[j], up[j], v[j], vp[j],
                                         limit, u[j], up[j], v[j], vp[j], dL);
    if (six) {
      z[j] = quadrupole_end_z(z[j], dp[j], g[j], L0, dL);
      dp[j] = 0.0 + dp[j];
    }
  }
}

void straight_quadrupole(Block& b, double L0, const RunConstants& rc) {
  double* __restrict x0 = b.x[0];
  double* __restrict x1 = b.x[1];
  double* __restrict x2 = b.x[2];
  double* __restrict x3 = b.x[3];
  double* __restrict x4 = b.x[4];
  double* __restrict x5 = b.x[5];
  const double* __restrict g = b.g;
  const bool six = rc.six;
  for (int j = 0; j < b.n; ++j) {
    const double dL = straight_lengthening(L0, x1[j], x3[j]);
    x0[j] = x0[j] + L0 * x1[j];
    x2[j] = x2[j] + L0 * x3[j];
    x1[j] = 0.0 + x1[j];
    x3[j] = 0.0 + x3[j];
    if (six) {
      x4[j] = quadrupole_end_z(x4[j], x5[j], g[j], L0, dL);
      x5[j] = 0.0 + x5[j];
    }
  }
}

void linear(Block& b, const Step& s) {
  const double* column[6] = {b.x[0], b.x[1], b.x[2], b.x[3], b.x[4], b.x[5]};
  if (s.shift_dp) {
    const double inv_f = s.inv_f;
    for (int j = 0; j < b.n; ++j) b.shifted[j] = (inv_f + b.x[5][j]) - 1.0;
    column[5] = b.shifted;
  }
  for (int k = 0; k < s.rows; ++k) std::fill_n(b.scratch[k], b.n, s.offset[static_cast<std::size_t>(k)]);
  for (const Term& term : s.terms) {
    double* __restrict out = b.scratch[term.k];
    const double* __restrict in = column[term.j];
    const double r = term.r;
    if (term.per_particle) {
      const double* __restrict g = b.g;
      const double sub = term.r_sub;
      for (int j = 0; j < b.n; ++j) out[j] = out[j] + (g[j] * r - sub) * in[j];
    } else if (term.array >= 0) {
      const double* __restrict a = b.matrices.data() + static_cast<std::size_t>(term.array) * BLOCK;
      for (int j = 0; j < b.n; ++j) out[j] = out[j] + a[j] * in[j];
    } else {
      for (int j = 0; j < b.n; ++j) out[j] = out[j] + r * in[j];
    }
  }
  for (int k = 0; k < s.rows; ++k) std::copy_n(b.scratch[k], b.n, b.x[k]);
}

// A thin kick x' += kx·x, y' += ky·y with each particle's kx and ky, as the sums of the identity
// with R(2,1) = kx and R(4,3) = ky.
void thin_kick(Block& b, const double* __restrict kx, const double* __restrict ky, const RunConstants& rc) {
  double* __restrict x0 = b.x[0];
  double* __restrict x1 = b.x[1];
  double* __restrict x2 = b.x[2];
  double* __restrict x3 = b.x[3];
  double* __restrict x4 = b.x[4];
  double* __restrict x5 = b.x[5];
  const bool six = rc.six;
  for (int j = 0; j < b.n; ++j) {
    const double a = x0[j], c = x2[j];
    x0[j] = 0.0 + a;
    x1[j] = (0.0 + kx[j] * a) + x1[j];
    x2[j] = 0.0 + c;
    x3[j] = (0.0 + ky[j] * c) + x3[j];
    if (six) {
      x4[j] = 0.0 + x4[j];
      x5[j] = 0.0 + x5[j];
    }
  }
}

void chromatic_thin_quadrupole(Block& b, double k, const RunConstants& rc) {
  for (int j = 0; j < b.n; ++j) {
    b.kx[j] = k * b.qq[j];
    b.ky[j] = -b.kx[j];
  }
  thin_kick(b, b.kx, b.ky, rc);
}

// The slit's loss test on the entry ray; a particle that is no longer finite goes back to the
// engine, which stopped it at an earlier element.
void slit(Block& b, const Step& s, BlockTransport& r) {
  const double* a = b.x[s.u - 1];
  const double* ap = b.x[s.u];
  for (int j = 0; j < b.n; ++j) {
    if (!b.alive[j]) continue;
    const auto i = static_cast<std::size_t>(b.index[j]);
    if (!finite(b, j)) {
      b.alive[j] = false;
      r.done[i] = 0;
      continue;
    }
    const double x = a[j];
    const double xe = x + s.L * ap[j];
    const bool lost = xe < -s.lower_out || xe > s.upper_out || x > s.upper_in || x < -s.lower_in || std::isnan(x) ||
                      std::isnan(xe);
    if (!lost) continue;
    b.alive[j] = false;
    for (int k = 0; k < 6; ++k) r.x[i][static_cast<std::size_t>(k)] = b.x[k][j];
    r.lost[i] = s.element;
  }
}

// The multipole's kick, particle by particle, and the tracking bounds of x, x', y, y' after it.
void multipole(Block& b, const Step& s, const RunConstants& rc, BlockTransport& r) {
  const int dim = rc.six ? 6 : 4;
  for (int j = 0; j < b.n; ++j) {
    if (!b.alive[j]) continue;
    const auto i = static_cast<std::size_t>(b.index[j]);
    if (!finite(b, j)) {
      b.alive[j] = false;
      r.done[i] = 0;
      continue;
    }
    if (s.kicks) {
      const double k = b.q[j] * s.k * b.q[j];
      const MultipoleKick kick = multipole_kick(s.order, s.skew, k, b.x[0][j], b.x[2][j], s.length, s.shift, dim);
      b.x[1][j] += kick.Fx;
      b.x[3][j] += kick.Fy;
    }
    bool lost = false;
    for (std::size_t k = 0; k < 4; ++k) {
      const double v = std::fabs(b.x[k][j]);
      if (v > s.bounds[k] || std::isnan(v)) lost = true;
    }
    if (!lost) continue;
    b.alive[j] = false;
    for (int k = 0; k < 6; ++k) r.x[i][static_cast<std::size_t>(k)] = b.x[k][j];
    r.lost[i] = s.element;
  }
}

// One slice as the engine's common step applies it, every term of the run dimension n.
void apply_slice(double* X, const Matrix6& R, int n) {
  double x[6];
  std::copy_n(X, 6, x);
  for (int k = 1; k <= n; ++k) {
    double s = 0.0;
    for (int j = 1; j <= n; ++j) s += R(k, j) * x[j - 1];
    X[k - 1] = s;
  }
}

void load_ray(const Block& b, int j, double* X) {
  for (int k = 0; k < 6; ++k) X[k] = b.x[k][j];
}

void store_ray(Block& b, int j, const double* X) {
  for (int k = 0; k < 6; ++k) b.x[k][j] = X[k];
}

// The particle goes back to the engine: not finite (the engine stopped it before), or a face the
// engine refuses at this ray.
void hand_back(Block& b, int j, BlockTransport& r) {
  b.alive[j] = false;
  r.done[static_cast<std::size_t>(b.index[j])] = 0;
}

bool all_finite(const double* v, std::size_t n) {
  for (std::size_t k = 0; k < n; ++k)
    if (!std::isfinite(v[k])) return false;
  return true;
}

// X := R·X for a pole face's slice R (pole_face_entries: the 2x2 blocks of planes 1 and 3 and
// R(5,6) besides the identity), each row summed from +0 over its non-zero entries in column order
// as the engine's slice does it over all. Entries that are not finite need the engine's full sums
// (0·∞ is not 0): that slice goes through apply_slice.
void apply_pole_face(double* X, const PoleFaceEntries& f, int n) {
  for (int j : {0, 2}) {
    const double* m = f.m[j / 2];
    const double u = X[j], up = X[j + 1];
    X[j] = (0.0 + m[0] * u) + m[1] * up;
    X[j + 1] = (0.0 + m[2] * u) + m[3] * up;
  }
  if (n == 6) {
    X[4] = (0.0 + X[4]) + f.r56 * X[5];
    X[5] = 0.0 + X[5];
  }
}

void apply_pole_face_slice(double* X, const PoleFaceEntries& f, int n) {
  if (all_finite(&f.m[0][0], 8) && std::isfinite(f.r56)) {
    apply_pole_face(X, f, n);
    return;
  }
  Matrix6 R = Matrix6::identity();
  set_pole_face_entries(R, f, n);
  apply_slice(X, R, n);
}

// The exact trajectory's pole faces and dipoles, particle by particle, as their handlers do it.
// A face in three loops: where and at which angle each particle crosses it, the edge focusing
// there, and the slices (the loops' particles are independent, which the processor overlaps).
void exact_pole_face(Block& b, const Step& s, const RunConstants& rc, BlockTransport& r) {
  const int n = rc.six ? 6 : 4;
  const int bp = s.code == 7 ? 1 : 3;
  const bool entrance = s.kind == StepKind::ExactEntranceFace;
  for (int j = 0; j < b.n; ++j) {
    b.on_face[j] = false;
    if (!b.alive[j]) continue;
    if (!finite(b, j)) {
      hand_back(b, j, r);
      continue;
    }
    double ell = 0.0, cos_angle = 1.0, psi = s.psi;
    bool mask = false;
    if (entrance) {
      DipoleEntrance& in = b.entrance[j];
      if (!pole_face_entrance(b.x[bp - 1][j], b.x[bp][j], b.x[4][j], s.sigma, s.sin_face, s.cos_face, in, ell)) {
        hand_back(b, j, r);
        continue;
      }
      in.for_dipole = s.element + 1;
      psi += std::atan(b.x[bp][j]);  // the ray crosses the face at ψ + α
      cos_angle = in.cos_alpha;
    } else if (b.exit[j].from_dipole == s.element - 1) {
      const ExitResults& e = b.exit[j];
      mask = true;
      ell = e.face_path;
      cos_angle = e.cos_angle;
      psi -= s.sigma * e.angle;
    }
    b.on_face[j] = true;
    b.mask[j] = mask;
    b.ell[j] = ell;
    b.cos_angle[j] = cos_angle;
    b.psi[j] = psi;
  }
  for (int j = 0; j < b.n; ++j)
    if (b.on_face[j])
      b.kicks[j] = pole_face_kicks(s.code, b.psi[j], s.rho / b.qq[j], s.k1, s.k2, s.gap, b.kx[j], b.ky[j]);
  for (int j = 0; j < b.n; ++j) {
    if (!b.on_face[j]) continue;
    double end[6] = {};
    if (b.mask[j]) {
      const ExitResults& e = b.exit[j];
      end[bp - 1] = s.sigma * e.offset;
      end[bp] = s.sigma * e.slope;
      end[4] = e.path - e.face_path;
    }
    if (!entrance) b.exit[j].from_dipole = 0;
    if (!b.kicks[j]) {
      hand_back(b, j, r);
      continue;
    }
    double X[6];
    load_ray(b, j, X);
    const double cos_angle = b.cos_angle[j];
    apply_pole_face_slice(
        X, pole_face_entries(b.kx[j], b.ky[j], b.ell[j] * cos_angle, entrance ? 1 : 0, cos_angle, bp, b.g[j]), n);
    if (b.mask[j])
      for (int k : {bp - 1, bp, 4})
        if (k < n) X[k] = end[k];
    store_ray(b, j, X);
  }
}

// The exact dipole's slice R = exit·body·entry (exact_dipole_slice, an end the identity where a
// pole face element takes its place) applied to X, from the entries that are not 0: each entry of
// the products and each row of R·X summed over the terms that are not 0 in the order of the full
// sums. Returns false, having changed nothing, when an entry is not finite (the full sums then
// differ: 0·∞ is not 0).
bool apply_exact_dipole(double* X, const BendEntries& B, const ExactDipoleEnd* entry, const ExactDipoleEnd* exit,
                        int bp, bool six) {
  const double body[13] = {B.p11, B.p12, B.p21, B.p22, B.q11, B.q12, B.q21, B.q22, B.d1, B.d2, B.z1, B.z2, B.z6};
  if (!all_finite(body, 13)) return false;
  if (entry != nullptr && !all_finite(&entry->m11, 5)) return false;
  if (exit != nullptr && !all_finite(&exit->m11, 5)) return false;
  // A = body·entry.
  double a11 = B.p11, a12 = B.p12, a21 = B.p21, a22 = B.p22;  // bending plane
  double b11 = B.q11, b12 = B.q12, b21 = B.q21, b22 = B.q22;  // other plane
  double z1 = B.z1, z2 = B.z2;                                // row 5 in the bending plane's columns
  if (entry != nullptr) {
    const ExactDipoleEnd& e = *entry;
    a11 = B.p11 * e.m11 + B.p12 * e.m21;
    a12 = B.p12 * e.m22;
    a21 = B.p21 * e.m11 + B.p22 * e.m21;
    a22 = B.p22 * e.m22;
    b11 = B.q11 + B.q12 * e.n21;
    b12 = B.q12 * e.n22;
    b21 = B.q21 + B.q22 * e.n21;
    b22 = B.q22 * e.n22;
    z1 = B.z1 * e.m11 + B.z2 * e.m21;
    z2 = B.z2 * e.m22;
  }
  const int p = bp - 1, q = 3 - bp;
  const double u = X[p], up = X[p + 1], v = X[q], vp = X[q + 1], dp = X[5];
  if (exit != nullptr) {
    // R = exit·A; the exit end leaves the bending plane and z to the exact end ray, so only the
    // other plane's rows are needed.
    const ExactDipoleEnd& x = *exit;
    const double r21 = x.n21 * b11 + x.n22 * b21;
    const double r22 = x.n21 * b12 + x.n22 * b22;
    X[q] = (0.0 + b11 * v) + b12 * vp;
    X[q + 1] = (0.0 + r21 * v) + r22 * vp;
    return true;
  }
  if (six) {
    X[p] = ((0.0 + a11 * u) + a12 * up) + B.d1 * dp;
    X[p + 1] = ((0.0 + a21 * u) + a22 * up) + B.d2 * dp;
    X[4] = (((0.0 + z1 * u) + z2 * up) + X[4]) + B.z6 * dp;
  } else {
    X[p] = (0.0 + a11 * u) + a12 * up;
    X[p + 1] = (0.0 + a21 * u) + a22 * up;
  }
  X[q] = (0.0 + b11 * v) + b12 * vp;
  X[q + 1] = (0.0 + b21 * v) + b22 * vp;
  return true;
}

// The particles' entrance states first, then their trajectories in a loop of their own (the
// particles are independent there, and the processor overlaps them), then their maps.
void exact_dipole(Block& b, const Step& s, const RunConstants& rc, BlockTransport& r) {
  const int n = rc.six ? 6 : 4;
  const int bp = s.u;
  const int q = 4 - bp;
  const double sg = s.sign;
  const double inverse_f = 1.0 / s.f;
  for (int j = 0; j < b.n; ++j) {
    b.on_trajectory[j] = false;
    if (!b.alive[j]) continue;
    if (!finite(b, j)) {
      hand_back(b, j, r);
      continue;
    }
    b.on_trajectory[j] = true;
    const bool face_in = s.face_before && b.entrance[j].for_dipole == s.element;
    b.face_in[j] = face_in;
    DipoleEntrance& in = b.in[j];
    double fe = s.f;
    if (face_in) {
      in = b.entrance[j];
    } else {
      in = square_entrance(b.x[bp - 1][j], b.x[bp][j], b.x[4][j], sg);
      fe = 1.0;
    }
    b.fe[j] = fe;
    b.delta[j] = ((face_in ? inverse_f : 1.0) + b.x[5][j]) - 1.0;
    // The radius of the helix counts only at the dipole's own square face.
    const double q0 = b.factor[j];
    const double rho_helix = face_in ? 0.0 : sg * ((s.rho / (q0 * q0)) / fe);
    b.cos_pitch[j] = exact_dipole_cos_pitch(in, b.x[q - 1][j], b.x[q][j], !face_in, rho_helix);
  }
  // The circles four at a time, then each exit.
  int ray[4];
  int lanes = 0;
  auto circles = [&](auto width) {
    constexpr int W = decltype(width)::value;
    const DipoleEntrance* in[W];
    double f[W], q0[W], cos_pitch[W];
    for (int k = 0; k < W; ++k) {
      in[k] = &b.in[ray[k]];
      f[k] = b.fe[ray[k]];
      q0[k] = b.factor[ray[k]];
      cos_pitch[k] = b.cos_pitch[ray[k]];
    }
    ExactDipoleCircle c[W];
    exact_dipole_circles<W>(in, sg, s.rho, s.angles, f, q0, cos_pitch, c);
    for (int k = 0; k < W; ++k) {
      const int j = ray[k];
      b.trajectory[j] = c[k].reached
                            ? exact_dipole_exit(c[k], b.in[j], sg, s.psi_exit, s.angles, b.delta[j], b.g[j])
                            : ExactDipoleResult{};
    }
  };
  for (int j = 0; j < b.n; ++j) {
    if (!b.on_trajectory[j]) continue;
    ray[lanes++] = j;
    if (lanes == 4) {
      circles(std::integral_constant<int, 4>{});
      lanes = 0;
    }
  }
  for (int k = 0; k < lanes; ++k) {
    ray[0] = ray[k];
    circles(std::integral_constant<int, 1>{});
  }
  for (int j = 0; j < b.n; ++j) {
    if (!b.on_trajectory[j]) continue;
    double X[6];
    load_ray(b, j, X);
    const DipoleEntrance& in = b.in[j];
    const bool face_in = b.face_in[j];
    const ExactDipoleResult& e = b.trajectory[j];
    if (!e.hit) {
      // The particle leaves the dipole without reaching its exit face: it is lost here.
      const auto i = static_cast<std::size_t>(b.index[j]);
      b.alive[j] = false;
      for (int k = 0; k < 6; ++k) r.x[i][static_cast<std::size_t>(k)] = X[k];
      r.lost[i] = s.element;
      continue;
    }
    b.exact_hit = true;
    const double dp = X[5];
    X[5] = b.delta[j];
    if (s.face_after)
      b.exit[j] = ExitResults{s.element, e.exit_offset, e.exit_slope, e.exit_angle, e.exit_cos, e.face_path, e.path};
    b.entrance[j].for_dipole = 0;
    const double theta = (e.phi * sg) / 1;
    const double rho = e.rho;
    const double L = theta * rho;
    BendEntries body;  // the identity without a bend
    if (theta != 0.0)
      body = bend_entries(1.0 - s.field_index, s.field_index, s.root_p, s.root_q, rho, theta, L, b.g[j], rc.six);
    ExactDipoleEnd entry{}, exit{};
    if (!face_in) entry = exact_dipole_entry_entries(in, e);
    if (!s.face_after) exit = exact_dipole_exit_entries(e);
    if (!apply_exact_dipole(X, body, face_in ? nullptr : &entry, s.face_after ? nullptr : &exit, bp, rc.six)) {
      Matrix6 R = Matrix6::identity(), entry_end = Matrix6::identity(), exit_end = Matrix6::identity();
      if (theta != 0.0) dipole_slice(R, bp, q, s.field_index, rho, theta, L, b.g[j], rc.six);
      if (!face_in) exact_dipole_entry_end(entry_end, bp, q, in, e);
      if (!s.face_after) exact_dipole_exit_end(exit_end, bp, q, e);
      const Matrix6 body_matrix = R;
      exact_dipole_slice(R, body_matrix, &entry_end, &exit_end, n);
      apply_slice(X, R, n);
    }
    if (!s.face_after) {
      X[bp - 1] = e.exit_offset * sg;
      X[bp] = e.exit_slope * sg;
      if (n == 6) X[4] = e.path;
    }
    X[5] = dp;
    store_ray(b, j, X);
  }
}

void run_step(Block& b, const Step& s, const RunConstants& rc, BlockTransport& r) {
  switch (s.kind) {
    case StepKind::Skip: return;
    case StepKind::Drift: drift(b, s.L, rc); return;
    case StepKind::Slit:
      slit(b, s, r);
      drift(b, s.L, rc);
      return;
    case StepKind::Quadrupole: quadrupole(b, s, rc); return;
    case StepKind::QuadrupoleFamily: quadrupole_family(b, s, rc); return;
    case StepKind::StraightQuadrupole: straight_quadrupole(b, s.L, rc); return;
    case StepKind::Linear: linear(b, s); return;
    case StepKind::ChromaticThinQuadrupole: chromatic_thin_quadrupole(b, s.k, rc); return;
    case StepKind::PoleFaceFamily: {
      const double* kx = b.pole_faces.data() + static_cast<std::size_t>(s.family) * 2 * BLOCK;
      thin_kick(b, kx, kx + BLOCK, rc);
      return;
    }
    case StepKind::Multipole: multipole(b, s, rc, r); return;
    case StepKind::ExactEntranceFace:
    case StepKind::ExactExitFace: exact_pole_face(b, s, rc, r); return;
    case StepKind::ExactDipole: exact_dipole(b, s, rc, r); return;
  }
}

// Carries the particles `members` (sorted by momentum deviation) through the plan.
void carry(Program& p, const std::vector<int>& members, const Plan& plan, const Sequence& seq, const RunConstants& rc,
           BlockTransport& r) {
  const CloudStore& cloud = p.CLOUD_STORE;
  const bool stripper2 = p.RUN_FLAGS.STRIPPER2_SEEN;
  auto b = std::make_unique<Block>();
  b->quadrupoles.assign(plan.quadrupoles.size() * QUADRUPOLE_FIELDS * BLOCK, 0.0);
  b->pole_faces.assign(plan.pole_faces.size() * 2 * BLOCK, 0.0);
  b->matrices.assign(static_cast<std::size_t>(plan.matrix_arrays) * BLOCK, 0.0);
  auto walk = [&](const std::vector<Step>& steps, int from, int to) {
    for (int e = from; e <= to; ++e) run_step(*b, steps[static_cast<std::size_t>(e)], rc, r);
  };
  double last_dp = 0.0, last_g = inverse_gamma_squared(p, 0.0);
  for (std::size_t first = 0; first < members.size(); first += BLOCK) {
    b->n = static_cast<int>(std::min<std::size_t>(BLOCK, members.size() - first));
    for (int j = 0; j < b->n; ++j) {
      const int i = members[first + static_cast<std::size_t>(j)];
      b->index[j] = i;
      b->alive[j] = true;
      const auto& X = cloud.at(1, i).x;
      for (int k = 0; k < 6; ++k) b->x[k][j] = X[static_cast<std::size_t>(k)];
      const double dp = X[5];
      if (!same_bits(dp, last_dp)) {
        last_dp = dp;
        last_g = inverse_gamma_squared(p, dp);
      }
      b->g[j] = last_g;
      b->q[j] = rc.chromatic && (dp != 0.0 || stripper2) ? std::sqrt(1.0 / (1.0 + dp)) : 1.0;
      b->qq[j] = b->q[j] * b->q[j];
      b->factor[j] = std::sqrt(1.0 / (1.0 + dp));
      b->entrance[j] = DipoleEntrance{};
      b->exit[j] = ExitResults{};
      r.done[static_cast<std::size_t>(i)] = 1;
      r.lost[static_cast<std::size_t>(i)] = 0;
    }
    form_families(*b, plan);
    walk(plan.first, seq.first_from, seq.first_to);
    for (int turn = 0; turn < seq.repeats; ++turn) walk(plan.repeat, seq.repeat_from, seq.repeat_to);
    for (int j = 0; j < b->n; ++j) {
      if (!b->alive[j]) continue;
      const auto i = static_cast<std::size_t>(b->index[j]);
      if (!finite(*b, j)) {
        r.done[i] = 0;
        continue;
      }
      for (int k = 0; k < 6; ++k) r.x[i][static_cast<std::size_t>(k)] = b->x[k][j];
    }
  }
  if (b->exact_hit) p.CALC_CONTROL.EXACT_BRANCH = true;
}

}  // namespace

bool transport_in_blocks(Program& p, int turns, BlockTransport& r) {
  if (!plain_run(p)) return false;
  const CalcControl& c = p.CALC_CONTROL;
  Sequence seq;
  if (!make_sequence(c, turns, seq)) return false;
  RunConstants rc;
  rc.six = c.CALC_DIMENSION != 4;
  rc.exact = c.CALC_ORDER >= 3;
  rc.chromatic = rc.exact && (c.CALC_DIMENSION == 6 || c.SEPARATE_PARTICLE);
  Plan plan;
  if (!make_plan(p, seq, rc, plan)) return false;

  CloudStore& cloud = p.CLOUD_STORE;
  const auto count = static_cast<std::size_t>(cloud.count);
  r.done.assign(count + 1, 0);
  r.x.assign(count + 1, {});
  r.lost.assign(count + 1, 0);

  // The tracked particles by momentum deviation; those the engine must take stay out: not finite,
  // dp/p of −1 or below, and on the axis (the engine leaves an on-axis ray in place).
  std::vector<std::pair<std::uint64_t, int>> keys;
  keys.reserve(count);
  for (int i = 1; i <= cloud.count; ++i) {
    const CloudParticle& q = cloud.at(1, i);
    if (q.status != 0) continue;
    const auto& X = q.x;
    if (!std::all_of(X.begin(), X.end(), [](double x) { return std::isfinite(x); }) || !(X[5] > -1.0)) continue;
    const bool chromatic = rc.chromatic && (X[5] != 0.0 || p.RUN_FLAGS.STRIPPER2_SEEN);
    const bool on_axis = X[0] == 0.0 && X[1] == 0.0 && X[2] == 0.0 && X[3] == 0.0 && !chromatic && X[5] == 0.0;
    if (on_axis) continue;
    keys.emplace_back(std::bit_cast<std::uint64_t>(X[5]), i);
  }
  std::sort(keys.begin(), keys.end());
  std::vector<int> members;
  members.reserve(keys.size());
  for (const auto& key : keys) members.push_back(key.second);
  carry(p, members, plan, seq, rc, r);
  return true;
}

}  // namespace tarvo
