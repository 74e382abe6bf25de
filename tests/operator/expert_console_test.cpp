// The expert console: option words, word counts and refused lines; the help listing; the
// machine-setting and parameter options against the device simulator.
#include "operator/expert_console.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "interp/symbols.h"
#include "online/machine_fixture.h"
#include "ring/ring_line.h"
#include "ring/tune_fit.h"

namespace tarvo {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using testing::hand_orbit;

struct Console : testing::MachineFixture {
  int result = -1;
  // Runs one console line and gives what it printed.
  std::string run(std::string_view line) {
    const std::size_t before = t.out.str().size();
    p.INPUT_LINE = line;
    result = QOXEXP(p);
    return t.out.str().substr(before);
  }
  // A FODO ring of 16 cells of thick quadrupoles (the first focusing one QF1, then QF; QD) and drifts.
  void fodo_ring() {
    for (int n = 0; n < 16; ++n) {
      table.label(quad(-2.2e-3, 200.0)) = n == 0 ? "QF1" : "QF";
      drift(800.0);
      table.label(quad(2.2e-3, 200.0)) = "QD";
      drift(800.0);
    }
  }
  std::string symbol(std::string_view name) {
    char value[129] = {};
    const int n = SYMBIX(p, name, value, 128);
    return n > 0 ? std::string(value, static_cast<std::size_t>(std::min(n, 128))) : std::string("<none>");
  }
};

TEST_F(Console, OptionWordsCountsAndRefusals) {
  struct Case {
    const char* line;
    const char* printed;
    int result;
  };
  const Case cases[] = {
      {"!x -vacc 3", "", 0},
      {" !x", " +++ !X ist kein Qox!\n", 0},
      {"-va 3", " +++ -VA ist kein Qox!\n", 0},
      {"-Quad_Gerade", " +++ -QUAD_GERADE ist kein Qox!\n", 0},
      {"", " +++  ist kein Qox!\n", 0},
      {"-x", "", 2},
      {"-X", "", 2},
      {"-coc", " -coc\n", 0},
      {"-GeRaDe", " -gerade\n", 0},
      {"-vacc", " -vacc number\n", 0},
      {"-setPC 5", " -setPC PC_ID DVM_ID\n", 0},
      {"-readramp 1 2 t", "", 0},
      {"-readsync 1 2 3 4", "", 0},
      {"-prepramp 1 2 3", "", 0},
      {"-sd", "", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(run(c.line), c.printed) << c.line;
    EXPECT_EQ(result, c.result) << c.line;
  }
}

TEST_F(Console, LinesWithAMissingOrUnreadableWordSelectNothing) {
  p.INTERFACE_STATE.selected_vacc = 7;
  const MefiSelection before = p.MEFI_SELECTION;
  std::string out = run("-vacc 3x");
  EXPECT_THAT(out, HasSubstr(" -vacc number\n"));
  EXPECT_THAT(out, HasSubstr("\"3x\" ist keine Zahl"));
  out = run("-mefi 3 200 abc 1 9");
  EXPECT_THAT(out, HasSubstr("\"abc\" ist keine Zahl"));
  EXPECT_THAT(out, Not(HasSubstr("Energie=")));
  EXPECT_EQ(p.INTERFACE_STATE.selected_vacc, 7);
  EXPECT_EQ(p.MEFI_SELECTION.ENERGY, before.ENERGY);
  // "-sd" with one word after it has no name to read.
  out = run("-sd kL_Q1");
  EXPECT_THAT(out, HasSubstr(" -sd (-db) SD-Parameter\n"));
  EXPECT_THAT(out, HasSubstr("-SD braucht  2 Angaben"));
  EXPECT_THAT(out, Not(HasSubstr(" vacc")));
}

TEST_F(Console, HelpListsTheOptionsWithTheEditionsMefiLine) {
  std::string out = run("?");
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 22);
  EXPECT_THAT(out, HasSubstr(" -getVACC\n -mefi <vacc> <e> <f> <i> <gantry>      (zuerst -vacc)\n -getMEFI\n"));
  EXPECT_THAT(out, HasSubstr(" -Quad_Gerade\n"));
  EXPECT_THAT(out, Not(HasSubstr("-setPC")));
  EXPECT_TRUE(out.ends_with(" -x (Ende!)\n"));
  p.SETTINGS_VARIABLES.xversion = 3;
  EXPECT_THAT(run("?"), HasSubstr(" -mefi <vacc> <e> <f> <i> <ext_time>      (zuerst -vacc)\n"));
}

TEST_F(Console, GetMefiWithoutLibraryInDeviceModeThreeDefinesTheFocusSymbol) {
  p.SETTINGS_VARIABLES.devicemode = 3;
  const std::string out = run("-getMEFI");
  EXPECT_THAT(out, HasSubstr(" -getMEFI\n"));
  EXPECT_THAT(out, HasSubstr("Der globale Wert von pInterfaceInst"));
  EXPECT_THAT(out, HasSubstr("Energie [MeV/u]=      "));
  EXPECT_THAT(out, HasSubstr(" EFI=  1 1 10 - gantry=10\n"));
  EXPECT_EQ(symbol("F1"), "  0.00");
}

TEST_F(Console, MachineSettingAndParametersOnTheSimulator) {
  connect(
      "VACC 3 1080\nMEFI 200 5 1 9 120.5 3.0 1e9 120\nMEFI 200 12 1 9 120.5 4.0 1e9 120\n"
      "PARAM kL_Q1 0.5\nSTORED 3 kL_Q1 0.7\nRAMP kL_Q1 50 10 0.9\n");
  add(2, 100.0, 0.0, 0, "GANT_ROT");
  std::string out = run("-vacc 3");
  EXPECT_THAT(out, HasSubstr(" -vacc =      3\n"));
  EXPECT_THAT(out, HasSubstr(" BEAMLINE_ID=  1080"));
  out = run("-mefi 3 200 5 1 9");
  EXPECT_THAT(out, HasSubstr("Energie=  200\nFokus=    5\nIntensitaet=    1\nGantrywinkel=    9\n"));
  EXPECT_THAT(out, HasSubstr(" LIBC-Werte:   120.5000    3.0000  .100E+10  120.0000\n"));
  EXPECT_NEAR(p.BEAM_STATE.reference_record[PR_ENERGY], 120.5e6, 1.0);
  out = run("-getMEFI");
  EXPECT_THAT(out, HasSubstr("Fokus [mm]=              3.000\n"));
  EXPECT_THAT(out, HasSubstr(" EFI=200 5  1 - gantry= 9\n"));
  EXPECT_THAT(out, HasSubstr("Gantry-Winkel [Grad]=  120.000\n"));
  EXPECT_EQ(symbol("F5"), "  9.00");
  EXPECT_DOUBLE_EQ(p.ELEMENT_TABLE.param(p.ELEMENT_TABLE.count, 5), 30.0);
  EXPECT_THAT(run("-dvm kL_Q1"), HasSubstr(" vacc      3 kL_Q1 =      0.50000000\n"));
  EXPECT_THAT(run("-sd -db kL_Q1"), HasSubstr(" vacc      3 kL_Q1 =      0.70000000 abgelegt,\n"));
  EXPECT_THAT(run("-sd -DB kL_Q1"), HasSubstr(" vacc      3 kL_Q1 =      0.50000000 aktuell\n"));
  EXPECT_THAT(run("-executechanges 1"), HasSubstr(" ExecuteChanges liefert:       1\n"));
  EXPECT_THAT(run("-prepramp 3 200 5 1"), HasSubstr("-prepramp=      1\n"));
  EXPECT_THAT(run("-readramp 50 10 kL kL_Q1"), HasSubstr("Rampenwert=      0.9000\n"));
  // A focus index outside 0..9 names the symbol "F*".
  run("-mefi 3 200 12 1 9");
  run("-getMEFI");
  EXPECT_EQ(symbol("F*"), " 16.00");
}

TEST_F(Console, QmatForAnUnknownQuadrupoleSendsNothing) {
  connect("PARAM QH 4.2\nPARAM QV 3.3\n");
  const double sets = machine_value("SIM_SET_COUNT");
  const std::string out = run("-qmat QH QV NOPE a b c d e");
  EXPECT_THAT(out, HasSubstr("kein Element \"NOPE\""));
  EXPECT_EQ(machine_value("SIM_SET_COUNT"), sets);
  EXPECT_THAT(run("-qmat QH QV"), HasSubstr("-QMAT braucht  8 Angaben"));
}

// On a ring loaded fresh no fit variables are defined: -qmat says which it needs and how to
// define them, in the session's language, and sends nothing.
TEST_F(Console, QmatOnAFreshRingNamesTheMissingFitVariables) {
  fodo_ring();
  VARUS(p);
  connect("PARAM QH 3.2\nPARAM QV 2.3\n");
  const double sets = machine_value("SIM_SET_COUNT");
  const std::string german = run("-qmat QH QV QF1 QH0 QV0 KL0 DKQH DKQV");
  EXPECT_THAT(german, HasSubstr(" +++ Fehler: -qmat braucht zwei Fitvariablen (definiert: 0):\n"
                                "     eine fokussierende und eine defokussierende Quadrupolfamilie;\n"
                                "     einmal TUNE,Qh,Qv legt sie fest\n"));
  select_language(p, 'E');
  const std::string english = run("-qmat QH QV QF1 QH0 QV0 KL0 DKQH DKQV");
  EXPECT_THAT(english, HasSubstr(" +++ error: -qmat needs two fit variables (defined: 0):\n"
                                 "     a focusing and a defocusing quadrupole family;\n     one TUNE,Qh,Qv defines them\n"));
  EXPECT_THAT(english, Not(HasSubstr("Fehler")));
  EXPECT_EQ(machine_value("SIM_SET_COUNT"), sets);
}

// On a FODO ring at the tunes 3.2 / 2.3 (the two families fitted once), -qmat sends kl and its
// derivatives by the tunes of a family quadrupole; for a quadrupole outside the families kl does
// not move with the tunes, and a derivative of 0 is not sent.
TEST_F(Console, QmatSendsOnlyDerivativesThatTheFitResolves) {
  fodo_ring();
  table.label(quad(0.0, 200.0)) = "QX";
  VARUS(p);
  connect("PARAM QH 3.2\nPARAM QV 2.3\n");
  int status = -1;
  TUNE(p, 3.2, 2.3, status);
  ASSERT_EQ(status % 10, 0);
  run("-qmat QH QV QF1 QH0 QV0 KL0 DKQH DKQV");
  for (const char* name : {"KL0", "DKQH", "DKQV"}) {
    const double v = machine_value(name);
    EXPECT_TRUE(std::isfinite(v) && v != 0.0) << name << " = " << v;
  }
  const double sets = machine_value("SIM_SET_COUNT");
  const std::string out = run("-qmat QH QV QX QH0 QV0 KL0 DKQH DKQV");
  EXPECT_THAT(out, HasSubstr(" +++ Fehler: die Ableitung von kl nach den Arbeitspunkten ist nicht endlich oder null"));
  EXPECT_EQ(machine_value("SIM_SET_COUNT"), sets);
}

// A thin-lens FODO ring for -bump (f = L = 1 m, 60° per cell, 8 cells): a steerer at the start of
// every cell, a monitor behind each QD, and at the end of each cell a sextupole of strength k
// (x' += k·x², rad/mm²).
struct ConsoleRing : Console {
  std::vector<int> steerer, monitor;
  void build(double k) {
    const double f = 1000.0, L = 1000.0;
    c.CALC_DIMENSION = 6;
    for (int n = 0; n < 8; ++n) {
      steerer.push_back(add(21, 0.0, 0.0, 1));
      add(3, 0.0, -1.0 / (2.0 * f));
      drift(L);
      add(3, 0.0, 1.0 / f);
      monitor.push_back(add(29));
      drift(L);
      add(3, 0.0, -1.0 / (2.0 * f));
      add(21, 0.0, k, 3);
    }
    VARUS(p);
  }
  // Typed element numbers are table indices less one.
  static std::string typed(int e) { return std::to_string(e - 1); }
  // -bump at the entrance of the monitor of cell 2 with steerers 2, 3, 5 and 7.
  std::string bump(int kind, double x, double xp) {
    return run("-bump " + typed(monitor[1]) + " " + std::to_string(kind) + " " + typed(steerer[1]) + " " + typed(steerer[2]) +
               " " + typed(steerer[4]) + " " + typed(steerer[6]) + " " + std::to_string(x) + " " + std::to_string(xp));
  }
};

constexpr std::string_view BUMP_USAGE = " -bump <bei> <Ort(1)/Winkel(2)> <St1> <St2> <St3> <St4> <Ort> <Winkel>\n";

// Kinds 1 and 2 take the first three steerers (the fourth word is not a fit); the bump tracked by
// hand has its height or angle at the point and is closed. A closing steerer named twice, or
// closing steerers half a turn of phase apart (3 × 60°), whose kicks cannot close position and
// angle both, are refused and leave the steerers as they were.
TEST_F(ConsoleRing, BumpOfKindsOneAndTwoSetsAClosedBumpOrIsRefused) {
  build(0.0);
  const int point = monitor[1];
  struct Case {
    int kind;
    double x, xp;
  };
  for (const Case& k : {Case{1, 1.5, 0.0}, Case{2, 0.0, 2e-4}}) {
    const std::string out = bump(k.kind, k.x, k.xp);
    EXPECT_EQ(out, BUMP_USAGE) << k.kind;
    const auto [x, xp] = hand_orbit(table, point);
    if (k.kind == 1) EXPECT_NEAR(x, k.x, 1e-4) << out;
    if (k.kind == 2) EXPECT_NEAR(xp, k.xp, 1e-7) << out;
    const auto [xe, xpe] = hand_orbit(table, 0);
    EXPECT_NEAR(xe, 0.0, 1e-5) << k.kind;
    EXPECT_NEAR(xpe, 0.0, 1e-8) << k.kind;
    EXPECT_EQ(table.param(steerer[6], 5), 0.0) << "the fourth steerer takes no part";
  }
  for (const auto& [second, third] : {std::pair{steerer[4], steerer[4]}, std::pair{steerer[2], steerer[5]}}) {
    const double kept = table.param(steerer[4], 5);
    const std::string set = typed(steerer[1]) + " " + typed(second) + " " + typed(third) + " 0";
    const std::string out = run("-bump " + typed(point) + " 1 " + set + " 1.0 0");
    EXPECT_THAT(out, HasSubstr("Bumps gehen mit diesen Steerern nicht; nicht gefittet")) << set;
    EXPECT_EQ(table.param(steerer[4], 5), kept) << set;
  }
}

// -bump reads its numbers as the typed-value prompts do: "1,5" is 1.5 mm with a decimal comma (it
// was read as 0, and the bump set nothing); "1,5,0" is not one number and is refused unset.
TEST_F(ConsoleRing, BumpTakesADecimalCommaAndRefusesAWordThatIsNotOneNumber) {
  build(0.0);
  const std::string head = "-bump " + typed(monitor[1]) + " 1 " + typed(steerer[1]) + " " + typed(steerer[2]) + " " +
                           typed(steerer[4]) + " " + typed(steerer[6]) + " ";
  EXPECT_THAT(run(head + "1,5,0 0"), HasSubstr("\"1,5,0\" ist keine Zahl"));
  EXPECT_EQ(table.param(steerer[1], 5), 0.0);
  EXPECT_EQ(run(head + "1,5 0"), BUMP_USAGE);
  const auto [x, xp] = hand_orbit(table, monitor[1]);
  EXPECT_NEAR(x, 1.5, 1e-4) << xp;
}

// With sextupoles in the ring, a fit of the fourth steerer's call to the bump element's number as
// height (kind 1) or to 1 rad (kind 2) drove the orbit away and the engine's emergency stop
// spoke, although the bump set afterwards was right: -bump prints its usage line and nothing else.
TEST_F(ConsoleRing, BumpInARingWithSextupolesFitsOnceWithoutAnAlarm) {
  build(1e-5);
  EXPECT_EQ(bump(1, 1.5, 0.0), BUMP_USAGE);
  EXPECT_EQ(bump(2, 0.0, 2e-4), BUMP_USAGE);
}

}  // namespace
}  // namespace tarvo
