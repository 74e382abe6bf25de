// The further entries of the element information module: a picked point without an element, the
// control-system selection, the beam state at a position and the header text of a phase-space
// picture. They share the module's text and references with EL_INFO.
#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string_view>

#include "common/numbers.h"
#include "listing/element_info.h"
#include "listing/info_text.h"
#include "optics/line_writer.h"
#include "model/constants.h"
#include "program/program.h"

namespace tarvo {

namespace {

using std::string_view;

// Eight blanks that every hand-over passes to INFO_OUT as the title, so none of these entries
// carries a title of its own.
constexpr string_view NO_TITLE = "        ";

InfoModuleState& module(Program& p) { return p.LISTING_STATE.info; }

// Passes the module's collected INFO_TEXT, the line count and INFO_LINE_WIDTH to INFO_OUT; every
// entry ends with this call, so its lines appear only once this call is made.
void hand_over(Program& p, int lines) {
  INFO_OUT(p, NO_TITLE, 0, 0, 0, 1, lines, INFO_LINE_WIDTH, module(p).INFO_TEXT.view());
}

// The coordinates of the beam-state lines: name, format and unit of x, x', y, y', z, dp/p.
struct Coordinate {
  string_view name;
  string_view format;
  string_view unit;
};
// Indexed by coordinate number k minus 1. The Fortran scale factors set the shown unit: 3p
// multiplies by 1000 (x' of 0.0015 shows as 1.500 mrad), -3p divides by 1000 (z of 2500 shows as
// 2.500 m), and 2p gives percent.
constexpr std::array<Coordinate, 6> COORDINATES = {{
    {"  x ", "(2a,f10.3,1x,a)", "mm  "},
    {"  x'", "(2a,3p,f10.3,1x,a)", "mrad"},
    {"  y ", "(2a,f10.3,1x,a)", "mm  "},
    {"  y'", "(2a,3p,f10.3,1x,a)", "mrad"},
    {"  z ", "(2a,-3p,f10.3,1x,a)", "m   "},
    {"dp/p", "(2a,2p,f10.3,1x,a)", "%   "},
}};

// k must lie in 1..6; beam_lines checks this before each call.
void coordinate_line(Program& p, int line, string_view label, int k, double value) {
  const Coordinate& c = COORDINATES[static_cast<std::size_t>(k - 1)];
  info_line(p, line, c.format, {label, c.name, value, c.unit});
}

// Lines 11 to 20: the kinematics of the reference particle and of the second particle.
void kinematic_block(Program& p) {
  const BeamState& b = p.BEAM_STATE;
  const ParticleRecord& r = b.reference_record;
  const ParticleRecord& s = b.beam_particle_record;
  // The parentheses move to the other column when SEPARATE_PARTICLE is set.
  info_text_line(p, 11, p.CALC_CONTROL.SEPARATE_PARTICLE ? "      (pnul)      prel" : "       pnul      (prel)");
  info_line(p, 12, "(a,2f11.4)", {string_view(" A="), r[PR_MASS_NUMBER], s[PR_MASS_NUMBER]});
  info_line(p, 13, "(a,f8.1,f11.1)", {string_view(" q="), r[PR_CHARGE], s[PR_CHARGE]});
  // The -6p scale divides by 10^6: a stored 11.4e6 shows as 11.4000 MeV/u.
  info_line(p, 14, "(a,-6p,2f11.4,a)", {string_view(" E="), r[PR_ENERGY], s[PR_ENERGY], string_view(" MeV/u")});
  info_line(p, 15, "(3x,f11.8,f11.8,a)", {r[PR_BETA], s[PR_BETA], string_view(" beta")});
  info_line(p, 16, "(3x,f11.7,f11.7,a)", {r[PR_GAMMA], s[PR_GAMMA], string_view(" gamma")});
  info_line(p, 17, "(a,2f10.6,a)", {string_view("Brho="), r[PR_RIGIDITY], s[PR_RIGIDITY], string_view(" Tm")});
  info_line(p, 18, "(12x,a,f10.7)", {string_view(" dp/p="), s[PR_REL_MOMENTUM]});
  info_line(p, 19, "(12x,a,f10.7)", {string_view(" dm/m="), s[PR_REL_MASS]});
  info_line(p, 20, "(12x,a,f10.7)", {string_view(" dq/q="), s[PR_REL_CHARGE]});
}

// Lines 3 to 6 of the beam state: beta functions and dispersion in diagram 5, else the beam size
// or the particle and the reference orbit in the coordinates of the diagram.
void beam_lines(Program& p, int n) {
  InfoModuleState& m = module(p);
  const int d = p.CALC_CONTROL.DIAGRAM_KIND;
  const TransferMatrices& t = p.TRANSFER_MATRICES;
  const BeamState& b = p.BEAM_STATE;
  // Beta is the diagonal beam-matrix entry over the plane's emittance. The dispersion is the start
  // dispersion carried through the cumulative matrix, scaled by 0.001: R11=1, D0=2, R12=0,
  // R16=1000 gives 1002 × 0.001 = 1.002 m.
  if (d == 5) {
    const Matrix6& R = t.CUMULATIVE_MATRIX;
    const std::array<double, 5>& D = b.start_dispersion;
    const auto line = [&p](int k, string_view label, string_view name, double value) {
      info_line(p, k, COORDINATES[0].format, {label, name, value, string_view(" m")});
    };
    line(3, " Beta", "  x ", finite_or_overflow(t.CURRENT_BEAM(1, 1) / b.horizontal_emittance));
    line(4, " Beta", "  y ", finite_or_overflow(t.CURRENT_BEAM(3, 3) / b.vertical_emittance));
    line(5, "Alphap", "  x ", (R(1, 1) * D[0] + R(1, 2) * D[1] + R(1, 6)) * 0.001);
    line(6, "Alphap", "  y ", (R(3, 3) * D[2] + R(3, 4) * D[3] + R(3, 6)) * 0.001);
    // This path returns before INFO_ELEMENT is updated.
    return;
  }
  switch (d) {
    case 1: case 4: case 6: case 8: m.state_pair = {1, 3}; break;
    case 2: m.state_pair = {1, 2}; break;
    case 3: m.state_pair = {3, 4}; break;
    case 7: m.state_pair = {5, 6}; break;
    default: break;  // the pair of the last call
  }
  const int mode = p.CALC_CONTROL.CALCULATION_MODE;
  for (int q = 0; q < 2; ++q) {
    const int k = m.state_pair[static_cast<std::size_t>(q)];
    if (k < 1 || k > 6) continue;
    if (mode == 0) coordinate_line(p, 3 + q, "  Rad", k, std::sqrt(t.CURRENT_BEAM(k, k)));
    else if (mode == 1) coordinate_line(p, 3 + q, "Teili", k, t.CURRENT_BEAM(k, 1));
    coordinate_line(p, 5 + q, "Sollb", k, b.running_trajectory[static_cast<std::size_t>(k - 1)]);
  }
  // Remembered so that EL_INFO_STATE called with n = 0 reports this element again.
  m.INFO_ELEMENT = n;
}

}  // namespace

// Each pick shows its difference to the previous pick and then becomes the new reference. Any
// other mode writes nothing and hands over the previous line count again.
void EL_INFO_PICK(Program& p, int mode, float x, float y, int /*w*/) {
  InfoModuleState& m = module(p);
  if (mode == 4) {
    const string_view format = "(a,f12.2,a)";
    info_line(p, 1, format, {string_view("     x="), x, string_view(" mm")});
    info_line(p, 2, format, {string_view("     y="), y, string_view(" mm")});
    info_text_line(p, 3, "");
    info_line(p, 4, format, {string_view("    dx="), x - m.floor_ref_x, string_view(" mm")});
    info_line(p, 5, format, {string_view("    dy="), y - m.floor_ref_y, string_view(" mm")});
    m.floor_ref_x = x;
    m.floor_ref_y = y;
    m.stored_line_count = 5;
  } else if (mode == 3) {
    const string_view format = "(a,f11.2,a)";
    info_line(p, 1, format, {string_view(" z-Pos.="), x, string_view(" mm")});
    info_line(p, 2, format, {string_view("Apertur="), y, string_view(" mm")});
    info_text_line(p, 3, "");
    info_line(p, 4, format, {string_view("dz-Pos.="), x - m.floor_ref_x, string_view(" mm")});
    m.floor_ref_x = x;
    m.stored_line_count = 4;
  }
  hand_over(p, m.stored_line_count);
  // With 0 stored, a later EL_INFO_STATE(p, 0, z) gets n = 0, so it fails both the range test and
  // n > 1 and shows only the kinematic block.
  m.INFO_ELEMENT = 0;
}

int EL_INFO_MEFI(Program& p) {
  InfoModuleState& m = module(p);
  const MefiSelection& s = p.MEFI_SELECTION;
  m.INFO_TEXT.clear();
  info_text_line(p, 2, "       MEFI-Daten:       ");
  info_text_line(p, 3, "       -----------       ");
  info_line(p, 5, "(a,i5)", {string_view("       VAcc="), s.VACC});
  // i3.3 pads with zeros: an energy of 7 shows as 007.
  info_line(p, 7, "(a,i3.3,a,i1,a,i2.2)",
            {string_view("     E"), s.ENERGY, string_view(" - F"), s.FOCUS, string_view(" - I"), s.INTENSITY});
  m.stored_line_count = 10;
  hand_over(p, 10);
  return 0;
}

void EL_INFO_STATE(Program& p, int n, double z) {
  InfoModuleState& m = module(p);
  const ElementTable& t = p.ELEMENT_TABLE;
  if (n == 0) n = m.INFO_ELEMENT;
  // An out-of-range number is handed over at once with two lines; the kinematic block and the full
  // hand-over still follow. A number of 1 or less shows only the kinematics.
  if (n > t.count) {
    info_text_line(p, 1, " +++ Fehler: Element-Nr.        ");
    info_text_line(p, 2, "             out of area        ");
    hand_over(p, 2);
  } else if (n > 1) {
    // Shows n - 1, the same numbering that AELE prints.
    info_line(p, 1, "(3x,i4,2a)", {n - 1, string_view(": "), t.label(n).view()});
    info_line(p, 2, "(a,f9.2,a)", {string_view("  Drift: "), t.param(n, 4), string_view(" mm")});
    // Measured from the previous position: with 100 stored and z = 250 the distance is 150 mm. All
    // three references are then reset to z.
    info_line(p, 8, "(a,f12.4,a)", {string_view("Abstand"), z - m.ref_centre, string_view(" mm")});
    info_line(p, 9, "(a,f12.4,a)", {string_view("z ab 0."), z, string_view(" mm")});
    m.ref_entrance = z;
    m.ref_length = 0.0;
    m.ref_centre = z;
    beam_lines(p, n);
  }
  kinematic_block(p);
  hand_over(p, INFO_LINES);
}

void EL_INFO_PHASE(Program& p, int turns, int particles, double t, double u) {
  // The sign of turns selects compressed or uncompressed, and a negative count prints as its
  // magnitude; turns = 0 takes the uncompressed branch.
  if (turns >= 1) info_line(p, 1, "(i4,a)", {turns, string_view(" Uml\xE4ufe komprimiert")});
  else info_line(p, 1, "(i3,a)", {-turns, string_view(" Uml\xE4ufe unkomprimiert")});
  if (particles >= 1) info_line(p, 2, "(7x,i6,a)", {particles, string_view(" Teilchen")});
  else info_line(p, 2, "(7x,a)", {string_view(" Ellipsen")});
  const double L = p.TIME_STATE.LINE_LENGTH_SP;
  int k = 0;
  if (L > 0.0) {
    // Turn number = |velocity| × 10t × c / L. With no positive line length it stays 0, and a value
    // that does not round to an int shows as the int32 maximum.
    const double turn = std::abs(p.BEAM_STATE.velocity) * (10.0 * t) * SPEED_OF_LIGHT / L;
    k = round_to_int(turn).value_or(std::numeric_limits<std::int32_t>::max());
  }
  info_line(p, 3, "(6x,i6,a)", {k, string_view(". Umlauf")});
  // 3p multiplies by 1000, so t given in seconds shows in ms.
  info_line(p, 4, "(a,3p,f11.4,a)", {string_view(" t="), t, string_view(" ms")});
  info_line(p, 5, "(a,0p,f11.4,a)", {string_view(" U="), u, string_view(" kV")});
  for (int line = 6; line <= 8; ++line) info_text_line(p, line, "");
  module(p).stored_line_count = 8;
  hand_over(p, 8);
}

}  // namespace tarvo
