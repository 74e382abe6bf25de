// PARADE and its first five sections: beam and particle, fit constraints, start and end beam,
// reference path with the transfer matrix, and the fit derivative matrix. Every line is a
// formatted record on the caller's unit; the formats are language texts 210 to 227.
#include "listing/status_printout.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <vector>

#include "interp/language.h"
#include "optics/line_writer.h"
#include "listing/status_sections.h"
#include "model/constants.h"
#include "ring/fit_quantities.h"
#include "program/program.h"

namespace tarvo {

namespace {

// Numbers of the language texts whose formats write the lines of sections 1 to 5; message_text
// gives the text of the current language for each number, and write_text uses it as the record's
// format.
enum StatusText : int {
  TEXT_BEAM = 210,
  TEXT_CURRENT_MICRO = 211,
  TEXT_CURRENT_MILLI = 212,
  TEXT_CURRENT_AMPERE = 213,
  TEXT_FRINGE = 214,
  TEXT_SECOND_PARTICLE = 215,
  TEXT_FIT_HEADING = 216,
  TEXT_FIT_ROW = 217,
  TEXT_ELLIPSOID_IN = 218,
  TEXT_ELLIPSOID_OUT = 219,
  TEXT_RAY_IN_HEADING = 220,
  TEXT_RAY = 221,
  TEXT_RAY_LONGITUDINAL = 222,
  TEXT_RAY_OUT_HEADING = 223,
  TEXT_REFERENCE_IN = 224,
  TEXT_TRANSFER_MATRIX = 225,
  TEXT_REFERENCE_OUT = 226,
  TEXT_DERIVATIVES = 227,
};

// Seven fields of width 17 with 10 decimals; a row written here has at most six values, because
// dimension() is at most 6 and path_values is 6 or that dimension.
constexpr std::string_view MATRIX_ROW = "(1X,7F17.10)";
constexpr std::string_view DERIVATIVE_ROW = "(1X,6(E15.8,2X))";

// The energy unit words: a blank, the unit, blanks to eight characters.
constexpr std::string_view MEV_PER_U = " MeV/u  ";
constexpr std::string_view GEV_PER_U = " GeV/u  ";
constexpr std::string_view MEV = " MeV    ";
constexpr std::string_view GEV = " GeV    ";

// Writes one record on `unit` with the format of language text `text`, so the layout of every line
// comes from the language texts.
void write_text(Program& p, int unit, int text, std::span<const fio::OutItem> items) {
  p.units.write(unit, message_text(p, text), items);
}
// Lets callers pass a brace list; it is forwarded unchanged as a span.
void write_text(Program& p, int unit, int text, std::initializer_list<fio::OutItem> items) {
  write_text(p, unit, text, std::span<const fio::OutItem>(items.begin(), items.size()));
}

// One line of the first n values of a vector or of a matrix row.
void write_row(Program& p, int unit, const double* values, int n, int stride) {
  // With stride 6 this walks along one row of a matrix stored column by column with a leading
  // dimension of 6. For example, row 2 of a 4 by 4 listing reads a[1], a[7], a[13] and a[19]. With
  // stride 1 it reads a plain vector.
  std::vector<fio::OutItem> items;
  for (int k = 0; k < n; ++k) items.emplace_back(values[k * stride]);
  p.units.write(unit, MATRIX_ROW, items);
}

void write_matrix(Program& p, int unit, const Matrix6& m, int dimension) {
  for (int i = 1; i <= dimension; ++i) write_row(p, unit, &m.a[static_cast<std::size_t>(i - 1)], dimension, 6);
}

// CALC_DIMENSION is clamped to 1..6 so that write_matrix and the ray listing never index past the
// 6 by 6 storage.
int dimension(const Program& p) { return std::clamp<int>(p.CALC_CONTROL.CALC_DIMENSION, 1, 6); }

// An energy per u in MeV with its unit word, in GeV above 1000 MeV.
struct Energy {
  double value;
  std::string_view unit;
};
// The switch to GeV happens only strictly above 1000 MeV: e = 1500 prints as 1.5 with " GeV/u  ",
// while e = 1000 stays as 1000 " MeV/u  ".
Energy specific_energy(double e) { return e > 1000.0 ? Energy{e / 1000.0, GEV_PER_U} : Energy{e, MEV_PER_U}; }
Energy total_energy(double e) { return e > 1000.0 ? Energy{e / 1000.0, GEV} : Energy{e, MEV}; }

}  // namespace

// The velocity is taken in percent of c, so 1e-4·v² is (v/100)². For v = 50, gamma = 1/√0.75 ≈
// 1.1547, and e is 0.1547 times ATOMIC_MASS_UNIT_MEV per u. m is the mass number less the charge
// state's electron masses, and the total energy is m·e.
void beam_section(Program& p, int unit) {
  const BeamState& b = p.BEAM_STATE;
  const CalcControl& c = p.CALC_CONTROL;
  const double v = b.velocity;
  // A velocity of 100 % c or more has no gamma: the energies then print as asterisks.
  const double gamma = 1.0 / std::sqrt(1.0 - 1.0e-4 * v * v);
  const double e = finite_or_overflow((gamma - 1.0) * ATOMIC_MASS_UNIT_MEV);
  const double m = b.mass_number - b.charge_state * ELECTRON_MASS_U;
  const Energy E = specific_energy(e);
  const Energy T = total_energy(finite_or_overflow(m * e));
  write_text(p, unit, TEXT_BEAM,
             {std::max(b.horizontal_emittance, 0.0), std::max(b.vertical_emittance, 0.0),
              static_cast<std::int32_t>(c.CALC_DIMENSION), b.momentum_per_charge,
              b.momentum_per_charge * RIGIDITY_FACTOR, v, E.value, E.unit, T.value, T.unit, b.mass_number, m,
              b.charge_state});

  // The text is chosen by the size of |I|: up to 999.9 gives the micro text, up to 999900 the
  // milli text, and anything above that the ampere text. For example, I = −5000 takes
  // TEXT_CURRENT_MILLI.
  const double I = b.BEAM_CURRENT;
  const int current_text = std::abs(I) <= 999.9 ? TEXT_CURRENT_MICRO
                           : std::abs(I) <= 999900.0 ? TEXT_CURRENT_MILLI
                                                     : TEXT_CURRENT_AMPERE;
  write_text(p, unit, current_text, {I});
  write_text(p, unit, TEXT_FRINGE, {b.FRINGE_INTEGRALS[0], b.FRINGE_INTEGRALS[1]});

  // The line for the separate particle appears only when the calculation carries one; its energies
  // use the same GeV switch as the main beam.
  if (!c.SEPARATE_PARTICLE) return;
  const ParticleSet& s = b.SEPARATE_PARTICLE;
  const double m2 = s.mass_number - s.charge_state * ELECTRON_MASS_U;
  const Energy E2 = specific_energy(s.energy);
  const Energy T2 = total_energy(m2 * s.energy);
  write_text(p, unit, TEXT_SECOND_PARTICLE,
             {E2.value, E2.unit, T2.value, T2.unit, s.mass_number, m2, s.charge_state});
}

void fit_section(Program& p, int unit) {
  const CalcControl& c = p.CALC_CONTROL;
  const FitConstraints& f = p.FIT_CONSTRAINTS;
  write_text(p, unit, TEXT_FIT_HEADING, {c.FIT_ROW_COUNT});
  // AUSG is called once with codes (0, 1) before the per-row queries, in the same order that ASOL
  // uses.
  AUSG(p, 0, 1);
  // LISTED_FIT_ROWS, not FIT_ROW_COUNT, decides how many rows are printed. It is clamped to
  // 0..FIT_ROWS and the rows are indexed from 1. The other constraint's weight sits at r +
  // FIT_ROWS in the same WEIGHT array.
  const int rows = std::clamp(c.LISTED_FIT_ROWS, 0, FIT_ROWS);
  for (int r = 1; r <= rows; ++r) {
    const FitRow& row = f.row[static_cast<std::size_t>(r)];
    const double active = AUSG(p, row.CODE_I, row.CODE_J);
    const double other = AUSG(p, row.OTHER_CODE_I, row.OTHER_CODE_J);
    write_text(p, unit, TEXT_FIT_ROW,
               {row.CODE_I, row.CODE_J, f.TARGET[static_cast<std::size_t>(r)], f.WEIGHT[static_cast<std::size_t>(r)],
                row.OTHER_CODE_I, row.OTHER_CODE_J, f.OTHER_TARGET[static_cast<std::size_t>(r)],
                f.WEIGHT[static_cast<std::size_t>(r + FIT_ROWS)], active, other});
  }
}

void start_end_section(Program& p, int unit) {
  const TransferMatrices& m = p.TRANSFER_MATRICES;
  const int n = dimension(p);
  // In calculation mode 1 the first column of each matrix is a single ray, printed in the order
  // x', y', x, y. The longitudinal pair is printed only in dimension 6. Every other mode lists the
  // full n by n beam matrices.
  if (p.CALC_CONTROL.CALCULATION_MODE == 1) {
    auto rays = [&](const Matrix6& ray) {
      write_text(p, unit, TEXT_RAY, {ray(2, 1), ray(4, 1), ray(1, 1), ray(3, 1)});
      if (n == 6) write_text(p, unit, TEXT_RAY_LONGITUDINAL, {ray(5, 1), ray(6, 1)});
    };
    write_text(p, unit, TEXT_RAY_IN_HEADING, {});
    rays(m.START_BEAM);
    write_text(p, unit, TEXT_RAY_OUT_HEADING, {});
    rays(m.CURRENT_BEAM);
    return;
  }
  write_text(p, unit, TEXT_ELLIPSOID_IN, {});
  write_matrix(p, unit, m.START_BEAM, n);
  write_text(p, unit, TEXT_ELLIPSOID_OUT, {});
  write_matrix(p, unit, m.CURRENT_BEAM, n);
}

void reference_path_section(Program& p, int unit) {
  const BeamState& b = p.BEAM_STATE;
  const int n = dimension(p);
  // With a separate particle, all six path values are listed whatever the calculation dimension
  // is.
  const int path_values = p.CALC_CONTROL.SEPARATE_PARTICLE ? 6 : n;
  write_text(p, unit, TEXT_REFERENCE_IN, {});
  write_row(p, unit, b.start_trajectory.data(), path_values, 1);
  write_text(p, unit, TEXT_TRANSFER_MATRIX, {});
  write_matrix(p, unit, p.TRANSFER_MATRICES.CUMULATIVE_MATRIX, n);
  write_text(p, unit, TEXT_REFERENCE_OUT, {});
  write_row(p, unit, b.running_trajectory.data(), path_values, 1);
}

void derivative_section(Program& p, int unit) {
  // M is clamped to 0..FIT_ROWS, and with no fit rows the section prints nothing, not even its
  // heading.
  const int M = std::clamp(p.CALC_CONTROL.FIT_ROW_COUNT, 0, FIT_ROWS);
  if (M == 0) return;
  write_text(p, unit, TEXT_DERIVATIVES, {});
  // The fit derivative matrix follows the six matrices of the area: element (i, j) at (i−1) + 6·(j−1).
  const double* d = p.TRANSFER_MATRICES.FIT_VALUES.data();
  for (int i = 1; i <= M; ++i) {
    std::vector<fio::OutItem> items;
    // Row i reads across a column-major array with leading dimension 6. For M = 2, row 1 prints
    // d[0] and d[6], and row 2 prints d[1] and d[7].
    for (int j = 1; j <= M; ++j) items.emplace_back(d[(i - 1) + 6 * (j - 1)]);
    p.units.write(unit, DERIVATIVE_ROW, items);
  }
}

// k selects one section. Any k outside 2..10, including 1, prints the beam section. Sections 6 to
// 10 are written by routines declared in status_sections.h.
void PARADE(Program& p, int k, int unit) {
  switch (k) {
    case 2: fit_section(p, unit); break;
    case 3: start_end_section(p, unit); break;
    case 4: reference_path_section(p, unit); break;
    case 5: derivative_section(p, unit); break;
    case 6: ring_summary_section(p, unit); break;
    case 7: closed_orbit_section(p, unit); break;
    case 8: working_line_section(p, unit); break;
    case 9: tune_scan_section(p, unit); break;
    case 10: particle_set_section(p, unit); break;
    default: beam_section(p, unit); break;
  }
}

}  // namespace tarvo
