// The test command as typed: every tool number 1..25 reaches its tool, shown by what that tool
// alone prints or changes; the function code is truncated, and numbers outside the table are silent.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <string>

#include "dispatcher_driver.h"
#include "model/element_definition.h"
#include "model/preparation_pass.h"
#include "optics/beam_definition.h"

namespace tarvo {
namespace {

using testing::DispatcherDriver;

// Start, drift, quadrupole QA, drift, quadrupole QB, carbon at 40 MeV/u.
void two_quadrupoles(Program& p) {
  KART(p, 12.0, 6.0);
  KBET(p, -40.0);
  ElementTable& e = p.ELEMENT_TABLE;
  e.count = 1;
  DEFELE(p, 0, "", 0, 2, 3, 1000, 0, 30, 30, 0);
  DEFELE(p, 0, "QA", 0, 3, 1, 250, 0.1f, 30, 30, 0);
  DEFELE(p, 0, "", 0, 2, 3, 500, 0, 30, 30, 0);
  DEFELE(p, 0, "QB", 0, 3, 1, 200, -0.1f, 30, 30, 0);
  p.CALC_CONTROL.END_ELEMENT = e.count;
  VARUS(p);
}

// Start, stripper, drift, pole-face rotation, dipole: the line of the stripper tool.
void stripper_and_dipole(Program& p) {
  KART(p, 12.0, 6.0);
  KBET(p, -40.0);
  ElementTable& e = p.ELEMENT_TABLE;
  e.count = 1;
  DEFELE(p, 0, "S", 0, 33, 1, 0, 40, 0, 0, 0);
  DEFELE(p, 0, "", 0, 2, 3, 1000, 0, 30, 30, 0);
  DEFELE(p, 0, "", 0, 7, 3, 0, 2000, 30, 30, 0);
  DEFELE(p, 0, "D", 0, 5, 1, 20, 1000, 30, 30, 0);
  p.CALC_CONTROL.END_ELEMENT = e.count;
  VARUS(p);
}

struct Row {
  int tool;
  const char* typed;
  const char* shows;                                   // a line piece only this tool prints ("" none)
  std::function<void(Program&)> before = nullptr;      // the state the tool needs
  std::function<bool(DispatcherDriver&)> after = nullptr;  // what the tool changed
};

TEST(TestCommand, EveryToolNumberReachesItsTool) {
  const Row rows[] = {
      {1, "test,1", " Files erzeugt."},
      {2, "test,2", " ~~~ 9 ~~~", [](Program& p) { p.RUN_FLAGS.trace_level = 1; }},
      {3, "test,3,5", " cornelia ="},
      {4, "test,4.9,10", " +++ Fehler: falscher Index"},
      {5, "test,5,-3,2,2", "",
       [](Program& p) {
         p.BEAM_STATE.horizontal_emittance = 4.0;
         p.BEAM_STATE.vertical_emittance = 1.0;
       },
       [](DispatcherDriver& d) { return d.p.BEAM_STATE.S(1, 7) == 9.0 && d.p.BEAM_STATE.S(3, 7) == 4.0; }},
      {6, "test,6,1,2,3", " voll_daneben="},
      {7, "test,7,43", "(1)  Steerer lesen"},
      {8, "test,8,0,10,1", "     B-Pu,U,rMag,rSyn="},
      {9, "test,9,4", "", stripper_and_dipole,
       [](DispatcherDriver& d) { return d.p.ELEMENT_TABLE.param(4, 5) == 1000.0; }},
      {10, "test,10,3", " +++ Fehler: test,10 braucht erst test,10,1"},
      {11, "test,11,2,10,5,3,1", "",
       nullptr, [](DispatcherDriver& d) { return d.file("fummel.mak").find("hepp,'Uml',3, 20,  5\n") != std::string::npos; }},
      {12, "test,12,3,0,10,0.01,0.002,0,3", " +++ Fehler: Radius 0", two_quadrupoles},
      {13, "test,13,10,0,100", "     2 QA", two_quadrupoles},
      {14, "test,14", "durch die beiden Testlinien"},
      {15, "test,15,0,7.5", "", nullptr, [](DispatcherDriver& d) { return d.p.RING_STATE.fixi.xs == 7.5f; }},
      {16, "test,16,3", "", nullptr, [](DispatcherDriver& d) { return d.p.MULTITURN_RECORD.INJECTED_TURNS == 3; }},
      {17, "test,17,0", " test,17,4,j:   Ausgabe der Attributliste j"},
      {18, "test,18,5,126", " T126=", two_quadrupoles},
      {19, "test,19,33,1000,2000", " fgt0,fgt1=  1000.000  2000.000 mms"},
      {20, "test,20,0,2.5", "", nullptr, [](DispatcherDriver& d) { return d.p.RING_STATE.fixi.xs == 2.5f; }},
      {21, "test,21,-1,5,3", "", nullptr,
       [](DispatcherDriver& d) { return d.p.BUMP_FIT_STATE.N == 5 && d.p.BUMP_FIT_STATE.mode == 3; }},
      {22, "test,22,0", " QA", two_quadrupoles},
      {23, "test,23,3,2", "", two_quadrupoles,
       [](DispatcherDriver& d) { return d.p.MAGNET_BARS.slot_count == 3 && d.p.MAGNET_BARS.slot == 2; }},
      {24, "test,24,1\ntest,24,2", "", two_quadrupoles,
       [](DispatcherDriver& d) { return d.file("vorqpsetzen.mak").find("'QA              ',-8,  1.00000000") != std::string::npos; }},
      {25, "test,25", " +++ gammat ist unberechenbar!"},
  };
  int tool = 0;
  for (const Row& r : rows) {
    EXPECT_EQ(r.tool, ++tool);
    SCOPED_TRACE(r.typed);
    DispatcherDriver d(std::string(r.typed) + "\n");
    d.no_library();
    d.start(false);
    if (r.before) r.before(d.p);
    const std::size_t start = d.output().size();
    d.run();
    const std::string out = d.output().substr(start);
    if (*r.shows) {
      EXPECT_NE(out.find(r.shows), std::string::npos) << out;
    }
    if (r.after) {
      EXPECT_TRUE(r.after(d)) << out;
    }
    EXPECT_EQ(out.find("nicht eingerichtet"), std::string::npos) << out;
  }
  EXPECT_EQ(tool, 25);
}

// The numbers around the table and the earlier build's shorter table: no line, not even the trace
// line of the common end, and the preparation pass does not run.
TEST(TestCommand, NumbersOutsideTheTableAreSilent) {
  for (const char* typed : {"test,0", "test,26", "test,-1", "test,0.9", "test,1e30"}) {
    SCOPED_TRACE(typed);
    DispatcherDriver d(std::string(typed) + "\n");
    d.no_library();
    d.start(false);
    d.p.RUN_FLAGS.trace_level = 1;
    const std::size_t start = d.output().size();
    d.run();
    const std::string out = d.output().substr(start);
    EXPECT_EQ(out.find("~~~"), std::string::npos) << out;
    EXPECT_EQ(out.find("+++"), std::string::npos) << out;
  }
}

// A value left out reaches the tool as not given, never as the value of an earlier call: the
// device-mode tool then shows the mode, and the sign-factor tool keeps the factors.
TEST(TestCommand, ValuesLeftOutAreNotTakenFromTheCallBefore) {
  DispatcherDriver d("test,17,7,0\ntest,19,33,2\ntest,17,7\ntest,17,8\n");
  d.no_library();
  d.start(false);
  SettingsVariables& s = d.p.SETTINGS_VARIABLES;
  s.devicemode = 3;
  s.monitor_polarity_h = -1.0;
  s.monitor_polarity_v = 1.0;
  s.steerer_polarity_h = -1.0;
  s.steerer_polarity_v = 1.0;
  const std::size_t start = d.output().size();
  d.run();
  const std::string out = d.output().substr(start);
  EXPECT_EQ(s.devicemode, 3) << out;
  std::size_t shown = 0;
  for (std::size_t at = out.find(" devicemode = 3"); at != std::string::npos; at = out.find(" devicemode = 3", at + 1)) ++shown;
  EXPECT_EQ(shown, 2u) << out;
  EXPECT_EQ(s.monitor_polarity_h, -1.0);
  EXPECT_EQ(s.monitor_polarity_v, 1.0);
  EXPECT_EQ(s.steerer_polarity_h, -1.0);
  EXPECT_EQ(s.steerer_polarity_v, 1.0);
}

}  // namespace
}  // namespace tarvo
