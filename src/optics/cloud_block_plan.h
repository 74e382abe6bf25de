// Internal to the block transport of particle clouds: the plan of a run, one step per element with
// the element's map and its constants taken once, and the families of maps that depend on each
// particle's momentum deviation. The kernels in cloud_blocks.cpp carry blocks of particles through
// it.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <utility>
#include <vector>

#include "optics/elements/element_handlers.h"
#include "optics/elements/exact_end_rays.h"
#include "optics/transfer_matrices.h"

namespace tarvo {

class Program;
struct CalcControl;

namespace cloud_blocks {

constexpr int BLOCK = 256;

enum class StepKind : std::uint8_t {
  Skip,
  Drift,
  Slit,
  Quadrupole,          // exact end ray, one map for every particle
  QuadrupoleFamily,    // exact end ray, the map of each particle's momentum
  StraightQuadrupole,  // exact end ray of strength 0
  Linear,
  ChromaticThinQuadrupole,
  PoleFaceFamily,
  Multipole,
  ExactEntranceFace,   // the exact dipole trajectory, particle by particle: the face in front,
  ExactDipole,         // the dipole,
  ExactExitFace,       // the face behind it
};

// One term R(k, j)·x(j) of a linear step; a term `per_particle` has the coefficient g·r − r_sub
// with g the particle's 1/γ², a term with an `array` (≥ 0) the coefficients of the block's
// particles in that array of the matrix families.
struct Term {
  int k, j;
  double r;
  bool per_particle = false;
  double r_sub = 0.0;
  int array = -1;
};

struct Step {
  StepKind kind = StepKind::Skip;
  double L = 0.0;                    // drift or slit length, quadrupole length L0 (mm)
  int element = 0;                   // the element (a slit or multipole names itself as the loss)
  int u = 1, v = 3;                  // first coordinate of the focusing and the defocusing plane (1 or 3)
  double upper_in = 0.0, lower_in = 0.0, upper_out = 0.0, lower_out = 0.0;  // slit jaws (mm)
  double limit = 0.0;                // quadrupole: bound of the path lengthening
  QuadrupoleEndRay map;              // quadrupole of non-zero strength
  int family = 0;                    // quadrupole or pole-face family
  double k = 0.0;                    // strength of a zero-length quadrupole or a multipole
  // Linear step: its offsets and terms, row by row, j ascending, over rows 1..rows.
  std::array<double, 6> offset{};
  std::vector<Term> terms;
  int rows = 6;
  bool shift_dp = false;             // a dipole: dp/p enters as (1/f + dp/p) − 1 and is kept
  double inv_f = 1.0;
  // Multipole.
  int order = 0;
  bool skew = false, kicks = false;
  double length = 0.0, shift = 0.0;
  std::array<double, 4> bounds{};    // the tracking bounds of x, x', y, y'
  // Exact dipole trajectory: the face's angle, radius and fringe integrals, and sin and cos of its
  // angle on the positive-bend side; the dipole's sign of bend, radius, bend, field ratio, field
  // index, exit face angle and neighbouring faces, the angles of its visit and the roots of its
  // planes' focusing coefficients.
  int code = 0;
  double psi = 0.0, rho = 0.0, sigma = 1.0, k1 = 0.0, k2 = 0.0, gap = 0.0;
  double sin_face = 0.0, cos_face = 1.0;
  double sign = 1.0, theta = 0.0, f = 1.0, field_index = 0.0, psi_exit = 0.0;
  bool face_before = false, face_after = false;
  ExactDipoleAngles angles;
  double root_p = 1.0, root_q = 0.0;
};

// The run's constants that every step shares.
struct RunConstants {
  bool six = true;        // the run carries z and dp/p (dimension 6)
  bool exact = false;     // exact end rays and path excess (order 3 or more)
  bool chromatic = false; // the strengths follow a particle's momentum deviation
  bool wide = false;      // the steps run on 256-bit vectors (AVX2)
};

// The constants of a quadrupole family: strength and length.
struct QuadrupoleFamily {
  double k, L0;
};
constexpr int QUADRUPOLE_FIELDS = 12;

// The constants of a pole-face family.
struct PoleFaceFamily {
  int code;
  double psi, tp, A, k1, k2, gap, rho;
};

// The constants of a solenoid or Wien filter family (dispatch code 23 or 24) and the arrays of
// its matrix entries in the block, one per entry (k, j) that is not 0.
struct MatrixFamily {
  int code;
  double K, l, gamma;
  int first_array = 0;
  std::vector<std::pair<int, int>> entries;
};

// The transverse slice of a solenoid or Wien filter family at strength K.
Matrix6 family_matrix(const MatrixFamily& f, double K);

// The element sequence of a run: the first period from the start element, then `repeats` periods
// from element 2; each period runs up to and including its end element.
struct Sequence {
  int first_from = 0, first_to = -1;
  int repeat_from = 2, repeat_to = 1;
  int repeats = 0;
};

struct Plan {
  std::vector<Step> first, repeat;  // by element: the first period, the periods after it
  std::vector<QuadrupoleFamily> quadrupoles;
  std::vector<PoleFaceFamily> pole_faces;
  std::vector<MatrixFamily> matrices;
  int matrix_arrays = 0;
};

// The element walk of the engine's loop head and period end, for a run of `turns` periods. Returns
// false for a walk the blocks do not follow.
bool make_sequence(const CalcControl& c, int turns, Sequence& s);
// A plain tracking run: uncompressed, no stripper, no separate particle, no space charge, no
// request mode, no start state, no run limit, no run to resume.
bool plain_run(const Program& p);
// The plans of the first period and of the periods after it, with the settings the walk switches.
// Returns false when the line holds an element the blocks do not carry.
bool make_plan(Program& p, const Sequence& seq, const RunConstants& rc, Plan& plan);

inline bool same_bits(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }

}  // namespace cloud_blocks
}  // namespace tarvo
