// The listing header: each block is one formatted write of a language text into LINE_BUFFER,
// shown at once. A velocity of 100 % c or more has no gamma: gamma and the energies print as
// asterisks and the header goes on.
#include "optics/listing_header.h"

#include <cmath>

#include "interp/language.h"
#include "interp/output_path.h"
#include "optics/line_writer.h"
#include "model/constants.h"
#include "program/program.h"

namespace tarvo {

namespace {

// Text numbers passed to message_text.
enum HeaderText : int {
  TEXT_PARTICLE = 1,
  TEXT_REFERENCE = 2,
  TEXT_FRINGE = 3,
  TEXT_CURRENT = 4,
  TEXT_SETTINGS = 5,
  TEXT_PERIOD = 6,
  TEXT_REVOLUTIONS = 7,
  TEXT_PATH_LENGTHS = 283,
  TEXT_FLIGHT_TIME = 284,
};

// The block is composed and then shown at once, so the next block can reuse LINE_BUFFER.
void show_block(Program& p, int text, std::initializer_list<fio::OutItem> items, int lines) {
  compose_lines(p, message_text(p, text), items);
  ZEISIG(p, lines, 0);
}

// Indices 1..7 are read, one per plot axis.
double axis(const Program& p, int k) { return p.PLOT_SETTINGS.PLOT_SCALE_VALUES[static_cast<std::size_t>(k)]; }

}  // namespace

void AKOP(Program& p) {
  const BeamState& b = p.BEAM_STATE;
  const CalcControl& c = p.CALC_CONTROL;
  const double v = b.velocity;
  // v is a percentage of c, since 1e-4·v² = (v/100)². Example: v = 60 gives 1 − 0.36 = 0.64 and
  // gamma = 1.25. v = 100 divides by zero and v > 100 takes the root of a negative number; both
  // print as asterisks.
  const double gamma = finite_or_overflow(1.0 / std::sqrt(1.0 - 1.0e-4 * v * v));
  const double E = finite_or_overflow((gamma - 1.0) * ATOMIC_MASS_UNIT_MEV);
  const double rigidity = b.momentum_per_charge * RIGIDITY_FACTOR;
  const double electric_rigidity = std::abs(0.01 * v) * rigidity * SPEED_OF_LIGHT * 1.0e-6;
  // A negative emittance prints as 0.
  const double ex = b.horizontal_emittance < 0.0 ? 0.0 : b.horizontal_emittance;
  const double ey = b.vertical_emittance < 0.0 ? 0.0 : b.vertical_emittance;
  const double m = b.mass_number - b.charge_state * ELECTRON_MASS_U;

  show_block(p, TEXT_PARTICLE,
             {ex, ey, std::abs(v), gamma, b.momentum_per_charge, b.mass_number, b.charge_state, E, m,
              finite_or_overflow(m * E)},
             4);
  if (c.SEPARATE_PARTICLE) {
    const ParticleSet& r = b.SEPARATE_PARTICLE;
    const double rm = r.mass_number - r.charge_state * ELECTRON_MASS_U;
    show_block(p, TEXT_REFERENCE, {r.mass_number, r.charge_state, r.energy, rm, rm * r.energy}, 2);
  }
  show_block(p, TEXT_FRINGE, {b.FRINGE_INTEGRALS[0], b.FRINGE_INTEGRALS[1], rigidity}, 1);
  // |v| is printed above, so the sign of v only chooses between texts 283 and 284.
  if (c.CALC_DIMENSION == 6) show_block(p, v < 0.0 ? TEXT_PATH_LENGTHS : TEXT_FLIGHT_TIME, {electric_rigidity}, 1);
  if (b.BEAM_CURRENT != 0.0) show_block(p, TEXT_CURRENT, {b.BEAM_CURRENT}, 1);
  const std::string_view dipole_word = p.RUN_FLAGS.EXACT_DIPOLE ? "exact " : "linear";
  show_block(p, TEXT_SETTINGS,
             {static_cast<std::int32_t>(c.CALC_ORDER), dipole_word, axis(p, 1), axis(p, 2), axis(p, 3), axis(p, 4),
              axis(p, 5), axis(p, 6), axis(p, 7)},
             4);
  // Compression state 1 prints revolutions. States 0 and 3 print the period only with
  // normal_period set. Any other state prints no structure line.
  if (c.COMPRESSION_STATE == 1) {
    show_block(p, TEXT_REVOLUTIONS, {static_cast<std::int32_t>(c.PERIOD_COUNT)}, 1);
  } else if ((c.COMPRESSION_STATE == 0 || c.COMPRESSION_STATE == 3) && p.RUN_FLAGS.normal_period) {
    // The period bounds are printed one lower than they are stored.
    show_block(p, TEXT_PERIOD, {c.PERIOD_FIRST - 1, c.PERIOD_LAST - 1, static_cast<std::int32_t>(c.SUPERPERIODS)}, 1);
  }
}

}  // namespace tarvo
