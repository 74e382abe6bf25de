// ORKUSINIT: the example systems of a new library.
#include "store/example_systems.h"

#include <array>
#include <string_view>

#include "model/element_definition.h"
#include "optics/fit_sets.h"
#include "ring/fit_table.h"
#include "optics/matrix_engine.h"
#include "model/start_beam.h"
#include "model/particle_kinematics.h"
#include "model/phase_display.h"
#include "plots/plot_settings.h"
#include "program/program.h"
#include "store/library_file.h"
#include "store/system_record.h"

namespace tarvo {

namespace {

// The arguments of one DEFELE call, in the order they are passed: label, code, type, subtype and
// parameters 4 to 8.
struct ExampleElement {
  std::string_view label;
  int code, type, subtype;
  float p4, p5, p6, p7, p8;
};

// Nine elements, mirror-symmetric about the middle 2000 entry: the outer pairs match in type,
// subtype and length, and each doublet's two quadrupole entries carry p5 values of opposite sign.
constexpr ExampleElement TWO_DOUBLETS[] = {
    {" ", 0, 2, 3, 1000, 0, 30, 30, 0},        {"QF1", 1, 3, 1, 200, -0.0036f, 30, 30, 0},
    {" ", 0, 2, 1, 100, 0, 30, 30, 0},         {"QD1", 1, 3, 1, 200, 0.0036f, 30, 30, 0},
    {" ", 0, 2, 5, 2000, 0, 30, 30, 0},        {"QD2", 1, 3, 1, 200, 0.0036f, 30, 30, 0},
    {" ", 0, 2, 1, 100, 0, 30, 30, 0},         {"QF2", 1, 3, 1, 200, -0.0036f, 30, 30, 0},
    {" ", 0, 2, 3, 1000, 0, 30, 30, 0},
};

// Twenty-six elements. Four quadrupole entries carry codes 11 or 21 instead of 0, and the two
// type-5 entries are each framed by a type-7 entry on both sides.
constexpr ExampleElement TWO_BENDS[] = {
    {" ", 0, 2, 3, 1200, 0, 30, 30, 0},        {"QF1", 0, 3, 1, 200, 0.0036f, 30, 30, 0},
    {" ", 0, 2, 1, 100, 0, 30, 30, 0},         {"QD1", 0, 3, 1, 200, -0.0036f, 30, 30, 0},
    {" ", 0, 2, 5, 800, 0, 30, 30, 0},         {" ", 0, 7, 1, 15, 1000, 35, 30, 0},
    {"D1", 0, 5, 1, 30, 1000, 35, 25, 0},      {" ", 0, 7, 1, 15, 1000, 35, 30, 0},
    {" ", 0, 2, 5, 800, 0, 30, 30, 0},         {"QF2", 11, 3, 1, 200, -0.0036f, 30, 30, 0},
    {" ", 0, 2, 1, 100, 0, 30, 30, 0},         {"QD2", 21, 3, 1, 200, 0.0036f, 30, 30, 0},
    {" ", 0, 2, 5, 1500, 0, 30, 30, 0},        {" ", 0, 2, 5, 1500, 0, 30, 30, 0},
    {"QD3", 21, 3, 1, 200, 0.0036f, 30, 30, 0}, {" ", 0, 2, 1, 100, 0, 30, 30, 0},
    {"QF3", 11, 3, 1, 200, -0.0036f, 30, 30, 0}, {" ", 0, 2, 5, 800, 0, 30, 30, 0},
    {" ", 0, 7, 1, 15, 1000, 35, 30, 0},       {"D2", 0, 5, 1, 30, 1000, 35, 25, 0},
    {" ", 0, 7, 1, 15, 1000, 35, 30, 0},       {" ", 0, 2, 5, 800, 0, 30, 30, 0},
    {"QD4", 0, 3, 1, 200, -0.0036f, 30, 30, 0}, {" ", 0, 2, 1, 100, 0, 30, 30, 0},
    {"QF4", 0, 3, 1, 200, 0.0036f, 30, 30, 0}, {" ", 0, 2, 3, 1200, 0, 30, 30, 0},
};

constexpr std::string_view TITLE_1 = "Zwei Dupletts bildend eine ganz simple Strahlf\xFChrung";
constexpr std::string_view TITLE_2 = "Zwei Biegemagnete samt Quadrupole (achromatisch)";
// Copied into PLOT_SCALE_VALUES 1 to 7: entry q - 1 goes to index q, and index 0 is left alone.
constexpr std::array<float, 7> EXAMPLE_SCALES = {40.0f, 0.02f, 40.0f, 0.02f, 100.0f, 0.01f, 100.0f};

// Steps 1 to 15 of one example: name, title, beam, display values and elements.
template <std::size_t N>
void build_example(Program& p, int k, std::string_view name, std::string_view title, const ExampleElement (&elements)[N]) {
  SystemLibraryDirectory& d = p.SYSTEM_LIBRARY_DIRECTORY;
  // The name is set first, because enter() later copies CURRENT_SYSTEM into the directory's name
  // list.
  d.CURRENT_SYSTEM = name;
  p.SYSTEM_TITLE.title = title;
  CalcControl& c = p.CALC_CONTROL;
  c.PERIOD_FIRST = 0;
  c.PERIOD_LAST = 0;
  p.RUN_FLAGS.normal_period = false;
  c.PERIOD_COUNT = 1;
  c.COMPRESSION_STATE = 0;
  ElementTable& t = p.ELEMENT_TABLE;
  // Element 1 is given type 1, subtype 1 here, and t.count is set to 1 only later, after the
  // multipole order is set. So the example's elements are defined behind this one element.
  t.type(1) = 1;
  t.subtype(1) = 1;
  c.SEPARATE_PARTICLE = false;
  c.SEPARATE_PARTICLE_CHOICE = false;

  BeamState& b = p.BEAM_STATE;
  // The design values copy mass and charge, so design and beam agree before SOLTAU runs.
  b.mass_number = 12.0;
  b.charge_state = 6.0;
  p.DESIGN_VALUES.mass_number = b.mass_number;
  p.DESIGN_VALUES.charge_state = b.charge_state;
  // The beam particle starts as a copy of the reference. SOLTAU then works from the given energy
  // of 40 to fill velocity and momentum per charge; the rigidity and deviation it returns are not
  // kept.
  b.beam_particle_record = b.reference_record;
  double rigidity = 0.0;
  double energy = 40.0;
  double deviation = 0.0;
  SOLTAU(p, b.reference_record, b.beam_particle_record, b.mass_number, b.charge_state, b.velocity, rigidity,
         b.momentum_per_charge, energy, deviation, GIVEN_ENERGY, 0);
  p.DESIGN_VALUES.velocity = b.velocity;
  p.DESIGN_VALUES.kinetic_energy = energy;
  b.horizontal_emittance = 10.0;
  b.vertical_emittance = 10.0;
  b.start_trajectory.fill(0.0);
  if (k == 2) FITN(p, 2);
  // The matrix is cleared first, so only the entries set below are nonzero. Example 1 sets S(1,7)
  // = 0.5 and S(3,7) = 2; example 2 sets S(1,7) = 2, S(3,7) = 2 and S(7,6) = 0.01.
  b.BEAM_MATRIX.fill(0.0);
  b.S(1, 7) = k == 1 ? 0.5 : 2.0;
  b.S(3, 7) = 2.0;
  if (k == 2) b.S(7, 6) = 0.01;
  EKEL(p);
  c.CALCULATION_MODE = k == 1 ? 0 : 1;
  p.RUN_FLAGS.single_particle = k == 2;
  EKEL_START(p);
  PlotSettings& s = p.PLOT_SETTINGS;
  for (int q = 1; q <= 7; ++q) s.PLOT_SCALE_VALUES[static_cast<std::size_t>(q)] = EXAMPLE_SCALES[static_cast<std::size_t>(q - 1)];
  if (k == 2) fill_window_scales(s);
  // The multipole order 3 with the exact dipole trajectory off, as the command MORD (MORDS 3, 0)
  // sets them, while the element count still is the old one.
  c.MULTIPOLE_ORDER_WORD = 3;
  c.CALC_ORDER = 3;
  p.RUN_FLAGS.EXACT_DIPOLE = false;
  t.count = 1;
  // One DEFELE call per entry, in array order.
  for (const ExampleElement& e : elements) {
    DEFELE(p, 0, e.label, e.code, e.type, e.subtype, e.p4, e.p5, e.p6, e.p7, e.p8);
  }
}

// Files the example under slot k, with set system_set(k). This must follow build_example, since it
// takes the name from CURRENT_SYSTEM.
void enter(Program& p, int k) {
  SystemLibraryDirectory& d = p.SYSTEM_LIBRARY_DIRECTORY;
  d.CURRENT_SET = system_set(k);
  d.CURRENT_SLOT = k;
  d.SYSTEM_NAMES[static_cast<std::size_t>(k)] = d.CURRENT_SYSTEM;
}

}  // namespace

// The second example is built on top of the state the first one left behind; fields that
// build_example does not set keep example 1's values.
int ORKUSINIT(Program& p, int mode) {
  int found = 0;
  int status = 0;
  build_example(p, 1, "-2D-", TITLE_1, TWO_DOUBLETS);
  FSTD(p, 1, 0.0, 0.0);
  FSTD(p, 2, 0.5, 2.0);
  FITN(p, 2);
  FSTD(p, 1, 0.0, 0.0);
  VSTD(p, 2, 2, 3, 1, 0, found);
  VSTD(p, 1000000, 0, 3, 1, 0, found);
  enter(p, 1);
  // Example 1 is entered before RPMOD runs, while example 2 runs RPMOD before enter; in both cases
  // ORKOUT comes last.
  RPMOD(p, 0);
  FITN(p, 1);
  // Mode 2 returns before any ORKOUT, so only example 1 exists, in memory only.
  if (mode == 2) return 0;
  ORKOUT(p, status);

  build_example(p, 2, "-BB-", TITLE_2, TWO_BENDS);
  FSTD(p, -26, 0.0, 1000.0);
  FSTD(p, -16, 0.0, 1.0);
  FITN(p, 1);
  // This overrides what build_example set for k = 2 (mode 1, single particle on): example 2 is
  // stored with mode 0, single particle off and end element 14.
  p.CALC_CONTROL.CALCULATION_MODE = 0;
  p.RUN_FLAGS.single_particle = false;
  p.CALC_CONTROL.END_ELEMENT = 14;
  FSTD(p, 1, 0.0, 0.0);
  VSTD(p, 2, 0, 3, 1, 0, found);
  VSTD(p, 2, 2, 3, 1, 0, found);
  VSTD(p, 1000000, 0, 3, 1, 0, found);
  RPMOD(p, 0);
  enter(p, 2);
  ORKOUT(p, status);
  // The statuses are not looked at here: the directory store reports its own failure.
  store_directory(p, "ORKUSINIT");
  return 0;
}

}  // namespace tarvo
