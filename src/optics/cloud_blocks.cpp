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
// at the end and handed back to the engine. Multipoles go particle by particle through the
// handlers' own formulas. The exact dipole trajectory and its pole faces take LANES particles at a
// time through the engine's own statements (exact_dipole_circle.h, element_handlers.h), in loops
// without branches over the particles, each arc function in a loop of its own, and the slices of
// the exact faces and dipoles from their entries that are not 0, with each product of the ends and
// the body summed as the engine's full products sum it. An entry that is not finite (where 0·∞
// would make the full sums differ) sends that slice through the full matrices. What a face behind
// a dipole replaces (the bending plane and z) is formed only as far as its finite test needs.
// The whole walk is compiled once more for 256-bit vectors without fused multiply-add: the same
// IEEE operations lane by lane, so the same numbers.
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

// The particles of a block that the exact trajectory's steps take at a time: their temporaries
// stay in the first-level cache.
constexpr int LANES = 64;

// A particle's yes or no among the lanes' numbers, as 1 or 0: a loop over the lanes then works on
// numbers of one width only.
using Flag = double;
inline Flag flag(bool yes) { return yes ? 1.0 : 0.0; }
inline bool is_set(Flag f) { return f != 0.0; }

// ±0 for a finite x, NaN otherwise: a sum of these is 0 exactly when every term is finite.
inline double nan_unless_finite(double x) { return x * 0.0; }

// An exact pole face's temporaries for LANES particles.
struct FaceLanes {
  double u[LANES], up[LANES], v[LANES], vp[LANES], z[LANES], dp[LANES], g[LANES], lag[LANES], rho[LANES];
  double ell[LANES], cos_angle[LANES], psi[LANES], sin_psi[LANES], cos_psi[LANES], angle[LANES], tan_angle[LANES];
  double kx[LANES], ky[LANES];
  // The other plane's focusing and its derivative by the crossing angle (positive-bend frame).
  double kick[LANES], kick_slope[LANES];
  // What a face behind its dipole takes for the fringe of its boundary (the dipole's exit).
  double face_offset[LANES], sin_eps[LANES], exit_sin_face[LANES], exit_cos_face[LANES], exit_path[LANES];
  double offset[LANES], slope[LANES], cos_alpha[LANES], sin_alpha[LANES], path[LANES], atan_slope[LANES];
  Flag mask[LANES], short_cut[LANES], refused[LANES], full[LANES];
};

// A dipole's temporaries for LANES particles besides its trajectories.
struct DipoleLanes {
  double u[LANES], up[LANES], v[LANES], vp[LANES], z[LANES], dp[LANES];
  // The entrance states that the pole faces in front prepared.
  double in_offset[LANES], in_slope[LANES], in_cos_alpha[LANES], in_sin_alpha[LANES], in_sin_face[LANES];
  double in_cos_face[LANES], in_path[LANES], in_kick[LANES], in_kick_slope[LANES];
  // The entrance on the dipole's own square face and the other plane's slope behind it.
  double sq_slope[LANES], sq_cos_alpha[LANES], sq_sin_alpha[LANES], sq_across[LANES];
  // The entrance boundary's fringe: the other plane's slope across the ray in front of it and
  // behind it, the derivative of its kick by the crossing angle, and whether it moved the ray.
  double fringe_t0[LANES], fringe_t1[LANES], fringe_slope[LANES];
  Flag fringe_in[LANES];
  double theta[LANES], L[LANES];
  double arc_pc[LANES], arc_ps[LANES], arc_qc[LANES], arc_qs[LANES];  // the focusing planes' arcs
  // The body on each ray's circle (BendEntries by fields), then its ends.
  double p11[LANES], p12[LANES], p21[LANES], p22[LANES], q11[LANES], q12[LANES], q21[LANES], q22[LANES];
  double d1[LANES], d2[LANES], z1[LANES], z2[LANES], z6[LANES];
  Flag face_in[LANES], full[LANES], dead_arcs[LANES];
};

// The bodies of lanes 0..c−1 for a bending plane's K of sign P and the other plane's of sign Q;
// P = DEAD_BENDING_PLANE where the exit face behind replaces the bending plane and z of every lane
// (dead_arcs): the identity there, whose finite numbers stand for the finite ones it replaces.
constexpr int DEAD_BENDING_PLANE = 2;
template <int P, int Q, bool SIX>
void dipole_bodies(DipoleLanes& d, const ExactDipoleLanes<LANES>& l, int c, const Step& s) {
  const double Kp = 1.0 - s.field_index;
  if constexpr (P == DEAD_BENDING_PLANE) {
    // Only the other plane counts; the bending plane and z are replaced behind.
    for (int k = 0; k < c; ++k) {
      double q11 = 1.0, q12 = 0.0, q21 = 0.0, q22 = 1.0;
      focusing_block<Q>(q11, q12, q21, q22, s.root_q, l.rho[k], d.L[k], BendArcs{d.arc_qc[k], d.arc_qs[k]});
      const bool bent = d.theta[k] != 0.0;
      d.p11[k] = 1.0;
      d.p12[k] = 0.0;
      d.p21[k] = 0.0;
      d.p22[k] = 1.0;
      d.q11[k] = bent ? q11 : 1.0;
      d.q12[k] = bent ? q12 : 0.0;
      d.q21[k] = bent ? q21 : 0.0;
      d.q22[k] = bent ? q22 : 1.0;
      d.d1[k] = 0.0;
      d.d2[k] = 0.0;
      d.z1[k] = 0.0;
      d.z2[k] = 0.0;
      d.z6[k] = 0.0;
    }
    return;
  }
  for (int k = 0; k < c; ++k) {
    const BendEntries e = bend_entries_of<P, Q, SIX>(Kp, s.root_p, s.root_q, l.rho[k], d.theta[k], d.L[k], l.g[k],
                                                     BendArcs{d.arc_pc[k], d.arc_ps[k]},
                                                     BendArcs{d.arc_qc[k], d.arc_qs[k]});
    // The identity without a bend.
    const bool bent = d.theta[k] != 0.0;
    d.p11[k] = bent ? e.p11 : 1.0;
    d.p12[k] = bent ? e.p12 : 0.0;
    d.p21[k] = bent ? e.p21 : 0.0;
    d.p22[k] = bent ? e.p22 : 1.0;
    d.q11[k] = bent ? e.q11 : 1.0;
    d.q12[k] = bent ? e.q12 : 0.0;
    d.q21[k] = bent ? e.q21 : 0.0;
    d.q22[k] = bent ? e.q22 : 1.0;
    d.d1[k] = bent ? e.d1 : 0.0;
    d.d2[k] = bent ? e.d2 : 0.0;
    d.z1[k] = bent ? e.z1 : 0.0;
    d.z2[k] = bent ? e.z2 : 0.0;
    d.z6[k] = bent ? e.z6 : 0.0;
  }
}

// dipole_bodies for the signs p and q of the focusing coefficients, called directly (so that a
// caller compiled for wider vectors takes them in).
template <int P, bool SIX>
void dipole_bodies_of(int q, DipoleLanes& d, const ExactDipoleLanes<LANES>& l, int c, const Step& s) {
  if (q > 0)
    dipole_bodies<P, 1, SIX>(d, l, c, s);
  else if (q == 0)
    dipole_bodies<P, 0, SIX>(d, l, c, s);
  else
    dipole_bodies<P, -1, SIX>(d, l, c, s);
}
template <bool SIX>
void dipole_bodies_of(int p, int q, DipoleLanes& d, const ExactDipoleLanes<LANES>& l, int c, const Step& s) {
  if (p == DEAD_BENDING_PLANE)
    dipole_bodies_of<DEAD_BENDING_PLANE, SIX>(q, d, l, c, s);
  else if (p > 0)
    dipole_bodies_of<1, SIX>(q, d, l, c, s);
  else if (p == 0)
    dipole_bodies_of<0, SIX>(q, d, l, c, s);
  else
    dipole_bodies_of<-1, SIX>(q, d, l, c, s);
}

// The linear map about each ray's trajectory applied to lanes 0..c−1: R = body·entry, entry the
// dipole's own square face where no pole face element is in front (face_in 0); behind, R = exit·R
// with the dipole's own square exit face where no pole face element follows (FACE_AFTER false),
// which leaves the bending plane and z to the exact end ray. Each entry of the products and each
// row of R·X is summed over the terms that are not 0 in the order of the engine's full sums. A
// ray whose entries are not all finite is marked for those full sums (0·∞ is not 0). Without
// SQUARE_ENTRY no lane enters on the dipole's own square face.
template <bool SIX, bool FACE_AFTER, bool SQUARE_ENTRY>
void dipole_maps(DipoleLanes& d, const ExactDipoleLanes<LANES>& l, int c, double sg) {
  for (int k = 0; k < c; ++k) {
    const double t_in = l.sin_alpha[k] / l.cos_alpha[k];
    const double c_in = l.cos_alpha[k];
    const double radius = l.R1[k], helix = sg * l.rho_p[k];
    const ExactDipoleEnd entry{c_in, (t_in / radius) * c_in, c_in * c_in, -(t_in / helix), c_in};
    const double c_out = l.cos_eps[k], t_out = l.exit_slope[k];
    const double k_out = -(t_out / radius);
    const ExactDipoleEnd exit{1.0 / c_out, k_out / (c_out * c_out), 1.0 / (c_out * c_out), (t_out / helix) / c_out,
                              1.0 / c_out};
    const bool has_entry = SQUARE_ENTRY && !is_set(d.face_in[k]);
    const double body_sum = nan_unless_finite(d.p11[k]) + nan_unless_finite(d.p12[k]) + nan_unless_finite(d.p21[k]) +
                            nan_unless_finite(d.p22[k]) + nan_unless_finite(d.q11[k]) + nan_unless_finite(d.q12[k]) +
                            nan_unless_finite(d.q21[k]) + nan_unless_finite(d.q22[k]) + nan_unless_finite(d.d1[k]) +
                            nan_unless_finite(d.d2[k]) + nan_unless_finite(d.z1[k]) + nan_unless_finite(d.z2[k]) +
                            nan_unless_finite(d.z6[k]);
    const double entry_sum = nan_unless_finite(entry.m11) + nan_unless_finite(entry.m21) +
                             nan_unless_finite(entry.m22) + nan_unless_finite(entry.n21) + nan_unless_finite(entry.n22);
    const double exit_sum = nan_unless_finite(exit.m11) + nan_unless_finite(exit.m21) + nan_unless_finite(exit.m22) +
                            nan_unless_finite(exit.n21) + nan_unless_finite(exit.n22);
    const double sum = (body_sum + (has_entry ? entry_sum : 0.0)) + (FACE_AFTER ? 0.0 : exit_sum);
    d.full[k] = flag(!(sum == 0.0));
    // A = body·entry.
    const double p11 = d.p11[k], p12 = d.p12[k], p21 = d.p21[k], p22 = d.p22[k];
    const double q11 = d.q11[k], q12 = d.q12[k], q21 = d.q21[k], q22 = d.q22[k];
    const double a11 = has_entry ? p11 * entry.m11 + p12 * entry.m21 : p11;
    const double a12 = has_entry ? p12 * entry.m22 : p12;
    const double a21 = has_entry ? p21 * entry.m11 + p22 * entry.m21 : p21;
    const double a22 = has_entry ? p22 * entry.m22 : p22;
    const double b11 = has_entry ? q11 + q12 * entry.n21 : q11;
    const double b12 = has_entry ? q12 * entry.n22 : q12;
    const double b21 = has_entry ? q21 + q22 * entry.n21 : q21;
    const double b22 = has_entry ? q22 * entry.n22 : q22;
    const double z1 = has_entry ? d.z1[k] * entry.m11 + d.z2[k] * entry.m21 : d.z1[k];
    const double z2 = has_entry ? d.z2[k] * entry.m22 : d.z2[k];
    const double u = d.u[k], up = d.up[k], v = d.v[k], vp = d.vp[k], dp = l.delta[k];
    d.v[k] = (0.0 + b11 * v) + b12 * vp;
    if constexpr (FACE_AFTER) {
      if constexpr (SIX) {
        d.u[k] = ((0.0 + a11 * u) + a12 * up) + d.d1[k] * dp;
        d.up[k] = ((0.0 + a21 * u) + a22 * up) + d.d2[k] * dp;
        d.z[k] = (((0.0 + z1 * u) + z2 * up) + d.z[k]) + d.z6[k] * dp;
      } else {
        d.u[k] = (0.0 + a11 * u) + a12 * up;
        d.up[k] = (0.0 + a21 * u) + a22 * up;
      }
      d.vp[k] = (0.0 + b21 * v) + b22 * vp;
    } else {
      const double r21 = exit.n21 * b11 + exit.n22 * b21;
      const double r22 = exit.n21 * b12 + exit.n22 * b22;
      d.vp[k] = (0.0 + r21 * v) + r22 * vp;
      // The fringe of the magnet's own exit boundary, from the other plane in front of its end.
      const OtherPlaneAtExit o{(0.0 + b11 * v) + b12 * vp, (0.0 + b21 * v) + b22 * vp};
      const ExitBehindFringe fr = square_exit_fringe(l.face_offset[k], l.sin_eps[k], l.cos_eps[k], t_out, helix,
                                                     l.exit_path[k], o);
      const bool on = o.y != 0.0;
      d.u[k] = (on ? fr.on_face.offset : l.exit_offset[k]) * sg;
      d.up[k] = (on ? fr.on_face.slope : l.exit_slope[k]) * sg;
      if constexpr (SIX) d.z[k] = on ? fr.path : l.exit_path[k];
    }
  }
}

// A block of particles as coordinate arrays, with what each particle's momentum gives.
struct Block {
  int n = 0;
  alignas(64) double x[6][BLOCK];
  alignas(64) double scratch[6][BLOCK];
  alignas(64) double shifted[BLOCK];  // a dipole's dp/p
  alignas(64) double g[BLOCK];        // 1/γ²
  alignas(64) double lag[BLOCK];      // velocity lag 1 − β0/β
  alignas(64) double q[BLOCK];        // chromatic factor sqrt(1/(1 + dp/p)), 1 without the scaling
  alignas(64) double qq[BLOCK];       // q·q
  alignas(64) double factor[BLOCK];   // sqrt(1/(1 + dp/p)) also without the scaling
  // The exact trajectory's entrance state that a pole face prepared for the dipole `entrance_for`
  // (DipoleEntrance by fields, with arctan of the slope), and the exit results a dipole left for
  // the face behind it (`exit_from`; the engine's DipoleExit with the cosine of the exit angle).
  int entrance_for[BLOCK];
  alignas(64) double in_offset[BLOCK], in_slope[BLOCK], in_cos_alpha[BLOCK], in_sin_alpha[BLOCK];
  alignas(64) double in_sin_face[BLOCK], in_cos_face[BLOCK], in_path[BLOCK], in_atan_slope[BLOCK];
  alignas(64) double in_kick[BLOCK], in_kick_slope[BLOCK];
  int exit_from[BLOCK];
  alignas(64) double out_offset[BLOCK], out_slope[BLOCK], out_angle[BLOCK], out_cos[BLOCK], out_sin[BLOCK];
  alignas(64) double out_face_path[BLOCK], out_path[BLOCK], out_face_offset[BLOCK];
  alignas(64) double out_sin_face[BLOCK], out_cos_face[BLOCK];
  int active[BLOCK];                  // the particles an exact step takes
  bool exact_hit = false;             // a particle followed the exact trajectory through a dipole
  alignas(64) double kx[BLOCK];
  alignas(64) double ky[BLOCK];
  int index[BLOCK];
  bool alive[BLOCK];
  int carried = 0;                    // how many of the n are alive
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
      if (j > 0 && same_bits(b.q[j], b.q[j - 1]) && same_bits(b.g[j], b.g[j - 1])) {
        for (std::size_t m = 0; m < count; ++m) d[m * BLOCK + at] = d[m * BLOCK + at - 1];
        continue;
      }
      const Matrix6 R = family_matrix(f, b.q[j] * f.K * b.q[j]);
      for (std::size_t m = 0; m < count; ++m) {
        const auto [k, i] = f.entries[m];
        // A Wien filter's R(5,6) is the particle's 1/γ² times the family's path term.
        d[m * BLOCK + at] = k == 5 && i == 6 ? b.g[j] * R(5, 6) : R(k, i);
      }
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
  const double* __restrict lag = b.lag;
  const bool exact = rc.exact, six = rc.six;
  for (int j = 0; j < b.n; ++j) {
    const double X[6] = {x0[j], x1[j], x2[j], x3[j], x4[j], x5[j]};
    const DriftEndRay end = drift_end_ray(X, 1, l, g[j], lag[j], exact);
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
  const double* __restrict lag = b.lag;
  const QuadrupoleEndRay map = s.map;
  const double limit = s.limit, L0 = s.L;
  const bool six = rc.six;
  for (int j = 0; j < b.n; ++j) {
    double dL = 0.0;
    map.apply(u[j], up[j], v[j], vp[j], limit, u[j], up[j], v[j], vp[j], dL);
    if (six) {
      z[j] = quadrupole_end_z(z[j], lag[j], L0, dL);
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
  const double* __restrict lag = b.lag;
  const double* __restrict d = b.quadrupoles.data() + static_cast<std::size_t>(s.family) * QUADRUPOLE_FIELDS * BLOCK;
  const double limit = s.limit, L0 = s.L;
  const int n = b.n;
  // Dimension 6 and 4 in loops of their own, which run on vectors.
  auto carry = [&](auto six) {
    for (int j = 0; j < n; ++j) {
      double dL = 0.0;
      QuadrupoleEndRay::quadrupole_end_ray(d[j], d[BLOCK + j], d[2 * BLOCK + j], d[3 * BLOCK + j], d[4 * BLOCK + j],
                                           d[5 * BLOCK + j], d[6 * BLOCK + j], d[7 * BLOCK + j], d[8 * BLOCK + j],
                                           d[9 * BLOCK + j], d[10 * BLOCK + j], d[11 * BLOCK + j], u[j], up[j], v[j],
                                           vp[j], limit, u[j], up[j], v[j], vp[j], dL);
      if constexpr (decltype(six)::value) {
        z[j] = quadrupole_end_z(z[j], lag[j], L0, dL);
        dp[j] = 0.0 + dp[j];
      }
    }
  };
  if (rc.six)
    carry(std::true_type{});
  else
    carry(std::false_type{});
}

void straight_quadrupole(Block& b, double L0, const RunConstants& rc) {
  double* __restrict x0 = b.x[0];
  double* __restrict x1 = b.x[1];
  double* __restrict x2 = b.x[2];
  double* __restrict x3 = b.x[3];
  double* __restrict x4 = b.x[4];
  double* __restrict x5 = b.x[5];
  const double* __restrict lag = b.lag;
  const bool six = rc.six;
  for (int j = 0; j < b.n; ++j) {
    const double dL = straight_lengthening(L0, x1[j], x3[j]);
    x0[j] = x0[j] + L0 * x1[j];
    x2[j] = x2[j] + L0 * x3[j];
    x1[j] = 0.0 + x1[j];
    x3[j] = 0.0 + x3[j];
    if (six) {
      x4[j] = quadrupole_end_z(x4[j], lag[j], L0, dL);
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
      --b.carried;
      r.done[i] = 0;
      continue;
    }
    const double x = a[j];
    const double xe = x + s.L * ap[j];
    const bool lost = xe < -s.lower_out || xe > s.upper_out || x > s.upper_in || x < -s.lower_in || std::isnan(x) ||
                      std::isnan(xe);
    if (!lost) continue;
    b.alive[j] = false;
    --b.carried;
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
      --b.carried;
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
    --b.carried;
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

// The bending plane p and the other plane q of particle j.
inline void store_planes(Block& b, int j, int p, int q, double u, double up, double v, double vp) {
  b.x[p][j] = u;
  b.x[p + 1][j] = up;
  b.x[q][j] = v;
  b.x[q + 1][j] = vp;
}

// What the exit face of `dipole` needs of particle j's crossing of the entrance face (lane k).
inline void note_entrance(Block& b, int j, int dipole, const FaceLanes& f, int k, double sin_face, double cos_face) {
  b.entrance_for[j] = dipole;
  b.in_offset[j] = f.offset[k];
  b.in_slope[j] = f.slope[k];
  b.in_cos_alpha[j] = f.cos_alpha[k];
  b.in_sin_alpha[j] = f.sin_alpha[k];
  b.in_sin_face[j] = sin_face;
  b.in_cos_face[j] = cos_face;
  b.in_path[j] = f.path[k];
  b.in_atan_slope[j] = f.atan_slope[k];
  b.in_kick[j] = f.kick[k];
  b.in_kick_slope[j] = f.kick_slope[k];
}

// What the exit face behind `element` needs of particle j's exact trajectory (lane k).
template <int L>
inline void note_exit(Block& b, int j, int element, const ExactDipoleLanes<L>& l, int k, const ExactDipoleAngles& a) {
  b.exit_from[j] = element;
  b.out_offset[j] = l.exit_offset[k];
  b.out_slope[j] = l.exit_slope[k];
  b.out_angle[j] = l.eps[k];
  b.out_cos[j] = l.cos_eps[k];
  b.out_sin[j] = l.sin_eps[k];
  b.out_face_path[j] = l.face_path[k];
  b.out_path[j] = l.exit_path[k];
  b.out_face_offset[j] = l.face_offset[k];
  b.out_sin_face[j] = a.sin_exit;
  b.out_cos_face[j] = a.cos_exit;
}

// The particle goes back to the engine: not finite (the engine stopped it before), or a face the
// engine refuses at this ray.
void hand_back(Block& b, int j, BlockTransport& r) {
  b.alive[j] = false;
  --b.carried;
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

// Calls f(k, j) for the lanes k = 0..c−1 and their particles j = J[k] (ascending); where these lie
// side by side, as j0 + k, so that the loop runs on vectors.
template <class F>
inline void each_lane(const int* J, int c, F&& f) {
  const int j0 = J[0];
  if (J[c - 1] - j0 == c - 1) {
    for (int k = 0; k < c; ++k) f(k, j0 + k);
  } else {
    for (int k = 0; k < c; ++k) f(k, J[k]);
  }
}

// The particles that an exact step takes, in b.active: those alive whose coordinates are finite;
// the others go back to the engine. Returns their count.
int active_particles(Block& b, BlockTransport& r) {
  alignas(64) double finite_sum[BLOCK];
  for (int j = 0; j < b.n; ++j)
    finite_sum[j] = nan_unless_finite(b.x[0][j]) + nan_unless_finite(b.x[1][j]) + nan_unless_finite(b.x[2][j]) +
                    nan_unless_finite(b.x[3][j]) + nan_unless_finite(b.x[4][j]) + nan_unless_finite(b.x[5][j]);
  int m = 0;
  for (int j = 0; j < b.n; ++j) {
    if (!b.alive[j]) continue;
    if (!(finite_sum[j] == 0.0)) {
      hand_back(b, j, r);
      continue;
    }
    b.active[m++] = j;
  }
  return m;
}

// A value and its products with bounded factors stay finite: |x| ≤ MODERATE.
constexpr double MODERATE = 1e100;

// The exact trajectory's pole faces and dipoles as their handlers do it, LANES particles at a
// time: the arithmetic in loops over the particles (which the processor works on side by side),
// each arc function in a loop of its own.
//
// A face in front of its dipole: where and at which angle each particle crosses it, the edge
// focusing there, and the slice from drift and kicks, which turns the coordinates into those
// across the ray.
void exact_entrance_face(Block& b, const Step& s, const RunConstants& rc, BlockTransport& r) {
  const int n = rc.six ? 6 : 4;
  const int bp = s.code == 7 ? 1 : 3;
  const int p = bp - 1, q = 3 - bp;
  const int m = active_particles(b, r);
  FaceLanes f;
  const double sigma = s.sigma, psi_face = s.psi, rho_face = s.rho, k1 = s.k1, k2 = s.k2, gap = s.gap;
  const double sin_face = s.sin_face, cos_face = s.cos_face;
  const bool horizontal = s.code == 7;
  for (int first = 0; first < m; first += LANES) {
    const int c = std::min(LANES, m - first);
    const int* J = b.active + first;
    each_lane(J, c, [&](int k, int j) {
      f.u[k] = b.x[p][j];
      f.up[k] = b.x[p + 1][j];
      f.v[k] = b.x[q][j];
      f.vp[k] = b.x[q + 1][j];
      f.z[k] = b.x[4][j];
      f.dp[k] = b.x[5][j];
      f.g[k] = b.g[j];
      f.lag[k] = b.lag[j];
      f.rho[k] = b.qq[j];
    });
    for (int k = 0; k < c; ++k) {
      DipoleEntrance in;
      double ell = 0.0;
      f.refused[k] = flag(!pole_face_entrance(f.u[k], f.up[k], f.z[k], sigma, sin_face, cos_face, in, ell));
      f.rho[k] = rho_face / f.rho[k];
      f.offset[k] = in.offset;
      f.slope[k] = in.slope;
      f.cos_alpha[k] = in.cos_alpha;
      f.sin_alpha[k] = in.sin_alpha;
      // The stretch to the face is the ray's path at its own velocity.
      f.path[k] = in.path + f.lag[k] * ell;
      f.ell[k] = ell;
    }
    for (int k = 0; k < c; ++k) f.angle[k] = std::atan(f.up[k]);
    for (int k = 0; k < c; ++k) {
      const double psi = psi_face + f.angle[k];  // the ray crosses the face at ψ + α
      f.psi[k] = psi;
      f.sin_psi[k] = std::sin(psi);
      f.cos_psi[k] = std::cos(psi);
    }
    // The dipole takes arctan of the slope σ·x': the face's own where σ = 1.
    if (sigma == 1.0)
      std::copy_n(f.angle, c, f.atan_slope);
    else
      for (int k = 0; k < c; ++k) f.atan_slope[k] = std::atan(f.slope[k]);
    for (int k = 0; k < c; ++k) {
      const double sp = f.sin_psi[k], cp = f.cos_psi[k], rho = f.rho[k];
      // pole_face_kicks: a face at 90° or a radius 0 has no edge focusing.
      f.refused[k] = flag(is_set(f.refused[k]) | (std::fabs(cp) < POLE_FACE_COS_LIMIT) | (rho == 0.0));
      const double tp = sp / cp;
      const double A = (1.0 + sp * sp) / cp;
      f.tan_angle[k] = edge_focusing_angle(f.psi[k], tp, A, k1, k2, gap, rho);
      f.kx[k] = tp / rho;  // hp
    }
    for (int k = 0; k < c; ++k) f.tan_angle[k] = std::tan(f.tan_angle[k]);
    for (int k = 0; k < c; ++k) {
      const double sp = f.sin_psi[k], cp = f.cos_psi[k];
      const double tp = sp / cp;
      const double A = (1.0 + sp * sp) / cp;
      f.kick_slope[k] = sigma * edge_focusing_slope(sp, cp, tp, A, k1, k2, gap, f.rho[k], f.tan_angle[k]);
    }
    for (int k = 0; k < c; ++k) {
      const double hp = f.kx[k], hq = -f.tan_angle[k] / f.rho[k];
      const double kx = horizontal ? hp : hq, ky = horizontal ? hq : hp;
      f.kx[k] = kx;
      f.ky[k] = ky;
      f.kick[k] = hq;
      // pole_face_entries, plane by plane: drift first, then the kicks.
      const double ca = f.cos_alpha[k], ell = f.ell[k] * ca;
      double mp[4], mq[4];
      pole_face_plane(mp, bp == 1 ? kx : ky, ell, 1, ca, ca * ca);
      pole_face_plane(mq, bp == 1 ? ky : kx, ell, 1, 1.0, ca);
      const double r56 = f.g[k] * ell;
      const double sum = nan_unless_finite(mp[0]) + nan_unless_finite(mp[1]) + nan_unless_finite(mp[2]) +
                         nan_unless_finite(mp[3]) + nan_unless_finite(mq[0]) + nan_unless_finite(mq[1]) +
                         nan_unless_finite(mq[2]) + nan_unless_finite(mq[3]) + nan_unless_finite(r56);
      f.full[k] = flag(!(sum == 0.0));  // an entry not finite: the engine's full sums
      const double u = f.u[k], up = f.up[k], v = f.v[k], vp = f.vp[k];
      f.u[k] = (0.0 + mp[0] * u) + mp[1] * up;
      f.up[k] = (0.0 + mp[2] * u) + mp[3] * up;
      f.v[k] = (0.0 + mq[0] * v) + mq[1] * vp;
      f.vp[k] = (0.0 + mq[2] * v) + mq[3] * vp;
      f.z[k] = (0.0 + f.z[k]) + r56 * f.dp[k];
      f.dp[k] = 0.0 + f.dp[k];
    }
    double special = 0.0;  // particles handed back or taking the full sums
    for (int k = 0; k < c; ++k) special += f.refused[k] + f.full[k];
    if (special == 0.0) {
      const int dipole = s.element + 1;
      each_lane(J, c, [&](int k, int j) {
        note_entrance(b, j, dipole, f, k, sin_face, cos_face);
        store_planes(b, j, p, q, f.u[k], f.up[k], f.v[k], f.vp[k]);
        if (n == 6) {
          b.x[4][j] = f.z[k];
          b.x[5][j] = f.dp[k];
        }
      });
      continue;
    }
    for (int k = 0; k < c; ++k) {
      const int j = J[k];
      if (is_set(f.refused[k])) {
        hand_back(b, j, r);
        continue;
      }
      note_entrance(b, j, s.element + 1, f, k, s.sin_face, s.cos_face);
      if (is_set(f.full[k])) {
        double X[6];
        load_ray(b, j, X);
        const double ca = f.cos_alpha[k];
        apply_pole_face_slice(X, pole_face_entries(f.kx[k], f.ky[k], f.ell[k] * ca, 1, ca, bp, f.g[k]), n);
        store_ray(b, j, X);
        continue;
      }
      store_planes(b, j, p, q, f.u[k], f.up[k], f.v[k], f.vp[k]);
      if (n == 6) {
        b.x[4][j] = f.z[k];
        b.x[5][j] = f.dp[k];
      }
    }
  }
}

// A face behind its dipole: the particles that the dipole computed in this walk cross it at their
// exit angle, leave it with their exit results in the bending plane and z, and take its kicks and
// the turn back to the reference plane in the other plane; any other particle takes the face at
// its nominal angle. Where the fringe-field correction is 0 and the face lies well within 90° of
// the ray, the bending plane's edge focusing (which the exit results replace) needs no sine or
// cosine: only the other plane's tangent.
void exact_exit_face(Block& b, const Step& s, const RunConstants& rc, BlockTransport& r) {
  const int n = rc.six ? 6 : 4;
  const int bp = s.code == 7 ? 1 : 3;
  const int p = bp - 1, q = 3 - bp;
  const int m = active_particles(b, r);
  FaceLanes f;
  const bool finite_k2 = std::isfinite(s.k2);
  const double sigma = s.sigma, psi_face = s.psi, rho_face = s.rho, k1 = s.k1, k2 = s.k2, gap = s.gap;
  for (int first = 0; first < m; first += LANES) {
    const int c = std::min(LANES, m - first);
    const int* J = b.active + first;
    each_lane(J, c, [&](int k, int j) {
      f.u[k] = b.x[p][j];
      f.up[k] = b.x[p + 1][j];
      f.v[k] = b.x[q][j];
      f.vp[k] = b.x[q + 1][j];
      f.z[k] = b.x[4][j];
      f.dp[k] = b.x[5][j];
      f.g[k] = b.g[j];
      f.lag[k] = b.lag[j];
      f.rho[k] = b.qq[j];
      const bool mask = b.exit_from[j] == s.element - 1;
      f.mask[k] = flag(mask);
      f.ell[k] = mask ? b.out_face_path[j] : 0.0;
      f.cos_angle[k] = mask ? b.out_cos[j] : 1.0;
      f.psi[k] = mask ? psi_face - sigma * b.out_angle[j] : psi_face;
      f.offset[k] = b.out_offset[j];
      f.slope[k] = b.out_slope[j];
      f.path[k] = b.out_path[j] - (1.0 - f.lag[k]) * b.out_face_path[j];
      f.face_offset[k] = b.out_face_offset[j];
      f.sin_eps[k] = b.out_sin[j];
      f.exit_sin_face[k] = b.out_sin_face[j];
      f.exit_cos_face[k] = b.out_cos_face[j];
      f.exit_path[k] = b.out_path[j];
      b.exit_from[j] = 0;
    });
    for (int k = 0; k < c; ++k) {
      const double rho = rho_face / f.rho[k], psi = f.psi[k], ca = f.cos_angle[k];
      f.rho[k] = rho;
      const double G = k1 * 2.0 * gap / rho;
      // |ψ| ≤ 1.5 keeps cos ψ above 0.07 and tan ψ below 14.2; with G = 0 the correction is ±0
      // and ψ − ψc = ψ for ψ ≠ 0; the bounds keep the bending plane's entries finite.
      const bool bounded = (std::fabs(rho) >= 1e-100) & (std::fabs(ca) >= 1e-50) &
                           (std::fabs(f.ell[k] * ca) <= MODERATE) & (std::fabs(f.g[k]) <= MODERATE);
      f.short_cut[k] = flag((f.mask[k] != 0.0) & (G == 0.0) & finite_k2 & (std::fabs(psi) <= 1.5) & (psi != 0.0) &
                            bounded);
    }
    for (int k = 0; k < c; ++k) {
      if (is_set(f.short_cut[k])) {
        f.sin_psi[k] = 0.0;
        f.cos_psi[k] = 1.0;
        continue;
      }
      f.sin_psi[k] = std::sin(f.psi[k]);
      f.cos_psi[k] = std::cos(f.psi[k]);
    }
    for (int k = 0; k < c; ++k) {
      const double sp = f.sin_psi[k], cp = f.cos_psi[k], rho = f.rho[k];
      f.refused[k] = flag((std::fabs(cp) < POLE_FACE_COS_LIMIT) | (rho == 0.0));
      const double tp = sp / cp;
      const double A = (1.0 + sp * sp) / cp;
      const double angle = edge_focusing_angle(f.psi[k], tp, A, k1, k2, gap, rho);
      f.angle[k] = is_set(f.short_cut[k]) ? f.psi[k] : angle;
      f.kx[k] = is_set(f.short_cut[k]) ? 0.0 : tp / rho;  // hp
    }
    for (int k = 0; k < c; ++k) f.tan_angle[k] = std::tan(f.angle[k]);
    // The derivative of hq by the crossing angle; the short cut's placeholders sin ψ = 0 and
    // cos ψ = 1 give what the engine gives, since G = 0 there.
    for (int k = 0; k < c; ++k) {
      const double sp = f.sin_psi[k], cp = f.cos_psi[k];
      const double tp = sp / cp;
      const double A = (1.0 + sp * sp) / cp;
      f.kick_slope[k] = edge_focusing_slope(sp, cp, tp, A, k1, k2, gap, f.rho[k], f.tan_angle[k]);
    }
    // The short cut: the other plane's kick hq and the turn back, pole_face_entries' plane with
    // a = 1, b = cos; its entries are finite within the bounds above. A particle that the dipole
    // before computed takes the fringe of the boundary first, from the other plane in front of it.
    for (int k = 0; k < c; ++k) {
      const double hq = -f.tan_angle[k] / f.rho[k];
      f.ky[k] = hq;
      {
        const double y = f.v[k], t0 = f.vp[k];
        const ExitBehindFringe fr =
            exit_fringe(f.face_offset[k], f.sin_eps[k], f.cos_angle[k], f.exit_sin_face[k], f.exit_cos_face[k],
                        f.exit_path[k], y, t0, t0 + hq * y, -sigma * f.kick_slope[k]);
        const bool fringe = is_set(f.mask[k]) && y != 0.0;
        f.offset[k] = fringe ? fr.on_face.offset : f.offset[k];
        f.slope[k] = fringe ? fr.on_face.slope : f.slope[k];
        f.path[k] = fringe ? fr.path - (1.0 - f.lag[k]) * fr.on_face.face_path : f.path[k];
        // The other plane leaves the face in the turned direction, along the moved straight stretch.
        f.ell[k] = fringe ? fr.on_face.face_path : f.ell[k];
        f.cos_angle[k] = fringe ? fr.cos_eps : f.cos_angle[k];
      }
      const double ca = f.cos_angle[k], ell = f.ell[k] * ca;
      double mq[4];
      pole_face_plane(mq, hq, ell, 0, 1.0, ca);
      const double v = f.v[k], vp = f.vp[k];
      f.v[k] = (0.0 + mq[0] * v) + mq[1] * vp;
      f.vp[k] = (0.0 + mq[2] * v) + mq[3] * vp;
      f.u[k] = sigma * f.offset[k];
      f.up[k] = sigma * f.slope[k];
      f.dp[k] = 0.0 + f.dp[k];
    }
    double short_cuts = 0.0;
    for (int k = 0; k < c; ++k) short_cuts += f.short_cut[k];
    if (short_cuts == c) {
      each_lane(J, c, [&](int k, int j) {
        store_planes(b, j, p, q, f.u[k], f.up[k], f.v[k], f.vp[k]);
        if (n == 6) {
          b.x[4][j] = f.path[k];
          b.x[5][j] = f.dp[k];
        }
      });
      continue;
    }
    for (int k = 0; k < c; ++k) {
      const int j = J[k];
      if (is_set(f.short_cut[k])) {
        store_planes(b, j, p, q, f.u[k], f.up[k], f.v[k], f.vp[k]);
        if (n == 6) {
          b.x[4][j] = f.path[k];
          b.x[5][j] = f.dp[k];
        }
        continue;
      }
      // Any other particle as pole_face_kicks and pole_face_matrix give it.
      if (is_set(f.refused[k])) {
        hand_back(b, j, r);
        continue;
      }
      const double hp = f.kx[k], hq = f.ky[k];
      const double kx = s.code == 7 ? hp : hq, ky = s.code == 7 ? hq : hp;
      double X[6];
      load_ray(b, j, X);
      const double ca = f.cos_angle[k];
      apply_pole_face_slice(X, pole_face_entries(kx, ky, f.ell[k] * ca, 0, ca, bp, f.g[k]), n);
      if (is_set(f.mask[k])) {
        X[p] = sigma * f.offset[k];
        X[p + 1] = sigma * f.slope[k];
        if (n == 6) X[4] = f.path[k];
      }
      store_ray(b, j, X);
    }
  }
}

// The engine's full products and sums for particle j in lane k of a dipole whose map has an entry
// that is not finite.
void full_exact_dipole(Block& b, const Step& s, const RunConstants& rc, const ExactDipoleLanes<LANES>& l,
                       const DipoleLanes& d, int k, int j) {
  const int n = rc.six ? 6 : 4;
  const int bp = s.u;
  const int q = 4 - bp;
  const double sg = s.sign;
  double X[6];
  load_ray(b, j, X);
  const double dp = X[5];
  X[5] = l.delta[k];
  DipoleEntrance in;
  in.offset = l.offset[k];
  in.slope = l.slope[k];
  in.cos_alpha = l.cos_alpha[k];
  in.sin_alpha = l.sin_alpha[k];
  in.sin_face = l.sin_face[k];
  in.cos_face = l.cos_face[k];
  in.path = l.path[k];
  const ExactDipoleResult e = exact_dipole_result(l, k, sg);
  const double theta = (e.phi * sg) / 1;
  const double rho = e.rho;
  const double L = theta * rho;
  Matrix6 R = Matrix6::identity(), entry_end = Matrix6::identity(), exit_end = Matrix6::identity();
  if (theta != 0.0) dipole_slice(R, bp, q, s.field_index, rho, theta, L, l.g[k], rc.six);
  if (!is_set(d.face_in[k])) exact_dipole_entry_end(entry_end, bp, q, in, e);
  if (!s.face_after) exact_dipole_exit_end(exit_end, bp, q, e);
  const Matrix6 body_matrix = R;
  exact_dipole_slice(R, body_matrix, &entry_end, &exit_end, n);
  const double y = X[q - 1], yp = X[q];
  apply_slice(X, R, n);
  if (!s.face_after) {
    ExactDipoleResult behind = e;
    const double n_index = s.field_index;
    const BendEntries body = bend_entries(1.0 - n_index, n_index, std::sqrt(std::fabs(1.0 - n_index)),
                                          std::sqrt(std::fabs(n_index)), rho, theta, L, l.g[k], false);
    const ExactDipoleEnd end = exact_dipole_entry_entries(in, e);
    const OtherPlaneAtExit o =
        other_plane_at_exit(body, theta != 0.0, !is_set(d.face_in[k]), end.n21, end.n22, y, yp, 1);
    if (o.y != 0.0) behind = with_square_exit_fringe(e, o);
    X[bp - 1] = behind.exit_offset * sg;
    X[bp] = behind.exit_slope * sg;
    if (n == 6) X[4] = behind.path;
  }
  X[5] = dp;
  store_ray(b, j, X);
}

// A dipole on the exact trajectory: each particle's entrance state (from the face in front, or on
// the dipole's own square face), its circle and exit, and the linear map about its trajectory.
void exact_dipole(Block& b, const Step& s, const Step* next, const RunConstants& rc, BlockTransport& r) {
  const int n = rc.six ? 6 : 4;
  const int bp = s.u;
  const int p = bp - 1, q = 3 - bp;
  const double sg = s.sign;
  const double field_ratio = s.f, inverse_f = 1.0 / s.f;
  const double Kp = 1.0 - s.field_index, Kq = s.field_index;
  // The exit face comes next in the walk and replaces the bending plane and z by the exit results.
  const bool bending_dead = s.face_after && next != nullptr && next->kind == StepKind::ExactExitFace &&
                            next->element == s.element + 1 && Kp > 0.0 && std::fabs(Kp) >= 1e-60 &&
                            std::fabs(Kp) <= 1e60 && s.root_p >= 1e-30 && s.root_p <= 1e30;
  const int sign_p = focusing_sign(Kp), sign_q = focusing_sign(Kq);
  const int m = active_particles(b, r);
  DipoleLanes d;
  ExactDipoleLanes<LANES> l;
  for (int first = 0; first < m; first += LANES) {
    const int c = std::min(LANES, m - first);
    const int* J = b.active + first;
    each_lane(J, c, [&](int k, int j) {
      d.u[k] = b.x[p][j];
      d.up[k] = b.x[p + 1][j];
      d.v[k] = b.x[q][j];
      d.vp[k] = b.x[q + 1][j];
      d.z[k] = b.x[4][j];
      d.dp[k] = b.x[5][j];
      d.face_in[k] = flag(s.face_before && b.entrance_for[j] == s.element);
      d.in_offset[k] = b.in_offset[j];
      d.in_slope[k] = b.in_slope[j];
      d.in_cos_alpha[k] = b.in_cos_alpha[j];
      d.in_sin_alpha[k] = b.in_sin_alpha[j];
      d.in_sin_face[k] = b.in_sin_face[j];
      d.in_cos_face[k] = b.in_cos_face[j];
      d.in_path[k] = b.in_path[j];
      d.in_kick[k] = b.in_kick[j];
      d.in_kick_slope[k] = b.in_kick_slope[j];
      l.atan_slope[k] = b.in_atan_slope[j];
      l.q0[k] = b.factor[j];
      l.g[k] = b.g[j];
      l.lag[k] = b.lag[j];
      b.entrance_for[j] = 0;
    });
    // The entrance on the dipole's own square face (square_entrance) and the slope of the other
    // plane behind it, for every particle where some enter there, then each particle's own. The
    // field ratio holds there too (it is 1 but where a face across the ring's seam gives one).
    double faces_in = 0.0;
    for (int k = 0; k < c; ++k) faces_in += d.face_in[k];
    for (int k = 0; k < (faces_in == c ? 0 : c); ++k) {
      const double slope = sg * d.up[k];
      const double cos_alpha = cos_of_slope(slope);
      const double sin_alpha = slope * cos_alpha;
      d.sq_slope[k] = slope;
      d.sq_cos_alpha[k] = cos_alpha;
      d.sq_sin_alpha[k] = sin_alpha;
      // The radius of the helix counts only at the dipole's own square face.
      const double q0 = l.q0[k];
      const double rho_helix = sg * ((s.rho / (q0 * q0)) / field_ratio);
      d.sq_across[k] = exact_dipole_across_slope(cos_alpha, sin_alpha, d.v[k], d.vp[k], rho_helix);
    }
    if (faces_in == c) {
      for (int k = 0; k < c; ++k) {
        l.offset[k] = d.in_offset[k];
        l.slope[k] = d.in_slope[k];
        l.cos_alpha[k] = d.in_cos_alpha[k];
        l.sin_alpha[k] = d.in_sin_alpha[k];
        l.sin_face[k] = d.in_sin_face[k];
        l.cos_face[k] = d.in_cos_face[k];
        l.path[k] = d.in_path[k];
        l.f[k] = field_ratio;
        l.delta[k] = (inverse_f + d.dp[k]) - 1.0;
        l.cos_pitch[k] = exact_dipole_cos_pitch_of(d.vp[k]);
        d.fringe_t1[k] = d.vp[k];
        d.fringe_t0[k] = d.fringe_t1[k] - d.in_kick[k] * d.v[k];
        d.fringe_slope[k] = d.in_kick_slope[k];
      }
    }
    for (int k = 0; k < (faces_in == c ? 0 : c); ++k) {
      const bool face_in = is_set(d.face_in[k]);
      l.offset[k] = face_in ? d.in_offset[k] : sg * d.u[k];
      l.slope[k] = face_in ? d.in_slope[k] : d.sq_slope[k];
      l.cos_alpha[k] = face_in ? d.in_cos_alpha[k] : d.sq_cos_alpha[k];
      l.sin_alpha[k] = face_in ? d.in_sin_alpha[k] : d.sq_sin_alpha[k];
      l.sin_face[k] = face_in ? d.in_sin_face[k] : 0.0;
      l.cos_face[k] = face_in ? d.in_cos_face[k] : 1.0;
      l.path[k] = face_in ? d.in_path[k] : d.z[k];
      l.f[k] = field_ratio;
      l.delta[k] = (inverse_f + d.dp[k]) - 1.0;
      l.cos_pitch[k] = exact_dipole_cos_pitch_of(face_in ? d.vp[k] : d.sq_across[k]);
      const double q0 = l.q0[k];
      const double rho_helix = sg * ((s.rho / (q0 * q0)) / field_ratio);
      d.fringe_t0[k] = face_in ? d.vp[k] - d.in_kick[k] * d.v[k] : d.vp[k] * d.sq_cos_alpha[k];
      d.fringe_t1[k] = face_in ? d.vp[k] : d.sq_across[k];
      d.fringe_slope[k] = face_in ? d.in_kick_slope[k] : plain_face_kick_slope(d.sq_slope[k], rho_helix, true);
    }
    // The fringe of the entrance boundary where the ray is off the bending plane.
    for (int k = 0; k < c; ++k) {
      const double y = d.v[k];
      const EntranceBehindFringe fr = entrance_fringe(l.offset[k], l.path[k], l.cos_alpha[k], l.sin_alpha[k],
                                                      l.sin_face[k], l.cos_face[k], y, d.fringe_t0[k],
                                                      d.fringe_t1[k], d.fringe_slope[k]);
      const bool on = y != 0.0;
      d.fringe_in[k] = flag(on);
      l.offset[k] = on ? fr.offset : l.offset[k];
      l.path[k] = on ? fr.path : l.path[k];
      l.slope[k] = on ? fr.slope : l.slope[k];
      l.cos_alpha[k] = on ? fr.cos_alpha : l.cos_alpha[k];
      l.sin_alpha[k] = on ? fr.sin_alpha : l.sin_alpha[k];
    }
    for (int k = 0; k < c; ++k)
      if (!is_set(d.face_in[k]) || is_set(d.fringe_in[k])) l.atan_slope[k] = std::atan(l.slope[k]);
    exact_dipole_circles(l, c, sg, s.rho, s.angles);
    exact_dipole_exits(l, c, sg, s.rho, s.psi_exit, s.angles);
    // The body on each ray's circle: its bend and length, the arcs of the focusing planes, the
    // body's entries, then the map.
    for (int k = 0; k < c; ++k) {
      const double theta = (l.phi[k] * sg) / 1;
      d.theta[k] = theta;
      d.L[k] = theta * l.rho[k];
    }
    // Where the exit face behind takes the bending plane and z from the exit results, the
    // bending plane's arcs only need to give finite numbers there: within these bounds any arcs
    // of at most 1 do (cos and sin of K > 0), and the face's finite test sees what it would.
    for (int k = 0; k < c; ++k) {
      const double rho = std::fabs(l.rho[k]);
      const bool ray = (std::fabs(d.u[k]) <= MODERATE) & (std::fabs(d.up[k]) <= MODERATE) &
                       (std::fabs(d.z[k]) <= MODERATE) & (std::fabs(l.delta[k]) <= MODERATE);
      d.dead_arcs[k] = flag(bending_dead & (rho >= 1e-30) & (rho <= 1e30) & (std::fabs(d.L[k]) <= 1e30) &
                            (std::fabs(d.theta[k]) <= 1e30) & (std::fabs(l.g[k]) <= 1e30) & ray);
    }
    for (int k = 0; k < c; ++k) {
      const BendArcs a = is_set(d.dead_arcs[k]) ? BendArcs{} : focusing_arcs(Kp, s.root_p, l.rho[k], d.L[k]);
      d.arc_pc[k] = a.c;
      d.arc_ps[k] = a.s;
    }
    for (int k = 0; k < c; ++k) {
      const BendArcs a = focusing_arcs(Kq, s.root_q, l.rho[k], d.L[k]);
      d.arc_qc[k] = a.c;
      d.arc_qs[k] = a.s;
    }
    double dead = 0.0;
    for (int k = 0; k < c; ++k) dead += d.dead_arcs[k];
    const int bodies_p = dead == c ? DEAD_BENDING_PLANE : sign_p;
    if (rc.six)
      dipole_bodies_of<true>(bodies_p, sign_q, d, l, c, s);
    else
      dipole_bodies_of<false>(bodies_p, sign_q, d, l, c, s);
    auto maps = [&]<bool SQUARE_ENTRY>() {
      if (rc.six && s.face_after)
        dipole_maps<true, true, SQUARE_ENTRY>(d, l, c, sg);
      else if (rc.six)
        dipole_maps<true, false, SQUARE_ENTRY>(d, l, c, sg);
      else if (s.face_after)
        dipole_maps<false, true, SQUARE_ENTRY>(d, l, c, sg);
      else
        dipole_maps<false, false, SQUARE_ENTRY>(d, l, c, sg);
    };
    if (faces_in == c)
      maps.template operator()<false>();
    else
      maps.template operator()<true>();
    double special = 0.0;  // particles lost here or taking the full products and sums
    for (int k = 0; k < c; ++k) special += (l.hit[k] ? 0.0 : 1.0) + d.full[k];
    if (special == 0.0) {
      b.exact_hit = true;
      const bool face_after = s.face_after;
      const int element = s.element;
      each_lane(J, c, [&](int k, int j) {
        if (face_after) note_exit(b, j, element, l, k, s.angles);
        store_planes(b, j, p, q, d.u[k], d.up[k], d.v[k], d.vp[k]);
        if (n == 6) b.x[4][j] = d.z[k];
      });
      continue;
    }
    for (int k = 0; k < c; ++k) {
      const int j = J[k];
      if (!l.hit[k]) {
        // The particle leaves the dipole without reaching its exit face: it is lost here.
        const auto i = static_cast<std::size_t>(b.index[j]);
        b.alive[j] = false;
        --b.carried;
        for (int e = 0; e < 6; ++e) r.x[i][static_cast<std::size_t>(e)] = b.x[e][j];
        r.lost[i] = s.element;
        continue;
      }
      b.exact_hit = true;
      if (s.face_after) note_exit(b, j, s.element, l, k, s.angles);
      if (is_set(d.full[k])) {
        full_exact_dipole(b, s, rc, l, d, k, j);
        continue;
      }
      store_planes(b, j, p, q, d.u[k], d.up[k], d.v[k], d.vp[k]);
      if (n == 6) b.x[4][j] = d.z[k];
    }
  }
}

void run_step(Block& b, const Step& s, const Step* next, const RunConstants& rc, BlockTransport& r) {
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
    case StepKind::ExactEntranceFace: exact_entrance_face(b, s, rc, r); return;
    case StepKind::ExactExitFace: exact_exit_face(b, s, rc, r); return;
    case StepKind::ExactDipole: exact_dipole(b, s, next, rc, r); return;
  }
}

// Moves particle `from` of the block to place `to`, with all it carries.
void move_particle(Block& b, int from, int to) {
  for (int k = 0; k < 6; ++k) b.x[k][to] = b.x[k][from];
  b.g[to] = b.g[from];
  b.lag[to] = b.lag[from];
  b.q[to] = b.q[from];
  b.qq[to] = b.qq[from];
  b.factor[to] = b.factor[from];
  b.entrance_for[to] = b.entrance_for[from];
  for (double* a : {b.in_offset, b.in_slope, b.in_cos_alpha, b.in_sin_alpha, b.in_sin_face, b.in_cos_face, b.in_path,
                    b.in_atan_slope, b.in_kick, b.in_kick_slope, b.out_offset, b.out_slope, b.out_angle, b.out_cos,
                    b.out_sin, b.out_face_path, b.out_path, b.out_face_offset, b.out_sin_face, b.out_cos_face})
    a[to] = a[from];
  b.exit_from[to] = b.exit_from[from];
  b.index[to] = b.index[from];
  b.alive[to] = b.alive[from];
  for (std::vector<double>* v : {&b.quadrupoles, &b.pole_faces, &b.matrices})
    for (std::size_t a = 0; a < v->size(); a += BLOCK) (*v)[a + static_cast<std::size_t>(to)] = (*v)[a + static_cast<std::size_t>(from)];
}

// Once an eighth of the block has left, the particles still carried move to its front (in their
// order), so that the steps after work on them only and side by side.
void compact(Block& b) {
  if (b.n - b.carried < std::max(1, b.n / 8)) return;
  int m = 0;
  for (int j = 0; j < b.n; ++j) {
    if (!b.alive[j]) continue;
    if (m != j) move_particle(b, j, m);
    ++m;
  }
  b.n = m;
}

// The steps from..to of a period.
void walk_steps(Block& b, const std::vector<Step>& steps, int from, int to, const RunConstants& rc,
                BlockTransport& r) {
  for (int e = from; e <= to; ++e) {
    const Step& s = steps[static_cast<std::size_t>(e)];
    run_step(b, s, e < to ? &steps[static_cast<std::size_t>(e) + 1] : nullptr, rc, r);
    // Not between a face and its dipole, whose states pass from one step to the next.
    if (s.kind != StepKind::ExactEntranceFace && s.kind != StepKind::ExactDipole) compact(b);
  }
}

// The same compiled once more for processors with 256-bit vectors (AVX2, without fused
// multiply-add), with every step it calls taken in: each lane's operations are the same IEEE
// operations, so the numbers are the same to the last bit.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
constexpr bool WIDE_LANES = true;
__attribute__((target("avx2"), flatten)) void walk_steps_wide(Block& b, const std::vector<Step>& steps, int from,
                                                               int to, const RunConstants& rc, BlockTransport& r) {
  walk_steps(b, steps, from, to, rc, r);
}
bool wide_lanes_available() { return __builtin_cpu_supports("avx2"); }
#else
constexpr bool WIDE_LANES = false;
void walk_steps_wide(Block& b, const std::vector<Step>& steps, int from, int to, const RunConstants& rc,
                     BlockTransport& r) {
  walk_steps(b, steps, from, to, rc, r);
}
bool wide_lanes_available() { return false; }
#endif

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
    if (rc.wide)
      walk_steps_wide(*b, steps, from, to, rc, r);
    else
      walk_steps(*b, steps, from, to, rc, r);
  };
  double last_dp = 0.0;
  FlightFactors last = flight_factors(p, 0.0);
  for (std::size_t first = 0; first < members.size(); first += BLOCK) {
    b->n = static_cast<int>(std::min<std::size_t>(BLOCK, members.size() - first));
    b->carried = b->n;
    for (int j = 0; j < b->n; ++j) {
      const int i = members[first + static_cast<std::size_t>(j)];
      b->index[j] = i;
      b->alive[j] = true;
      const auto& X = cloud.at(1, i).x;
      for (int k = 0; k < 6; ++k) b->x[k][j] = X[static_cast<std::size_t>(k)];
      const double dp = X[5];
      if (!same_bits(dp, last_dp)) {
        last_dp = dp;
        last = flight_factors(p, dp);
      }
      b->g[j] = last.inv_gamma_sq;
      b->lag[j] = last.lag;
      b->q[j] = rc.chromatic && (dp != 0.0 || stripper2) ? std::sqrt(1.0 / (1.0 + dp)) : 1.0;
      b->qq[j] = b->q[j] * b->q[j];
      b->factor[j] = std::sqrt(1.0 / (1.0 + dp));
      b->entrance_for[j] = 0;
      b->exit_from[j] = 0;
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

bool transport_in_blocks(Program& p, int turns, BlockTransport& r, bool wide_vectors) {
  if (!plain_run(p)) return false;
  const CalcControl& c = p.CALC_CONTROL;
  Sequence seq;
  if (!make_sequence(c, turns, seq)) return false;
  RunConstants rc;
  rc.six = c.CALC_DIMENSION != 4;
  rc.exact = c.CALC_ORDER >= 3;
  rc.chromatic = rc.exact && (c.CALC_DIMENSION == 6 || c.SEPARATE_PARTICLE);
  rc.wide = wide_vectors && WIDE_LANES && wide_lanes_available();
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
