// The interactive fixed-point analysis on the Hénon ring: its start, clicks on the icon bar and in
// the phase-space diagrams, its end, and the extraction quantities of the fit.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "interp/file_slots.h"
#include "model/phase_display.h"
#include "shell/fixed_point_analysis.h"
#include "ring/fixed_points.h"
#include "ring/ring_services.h"
#include "ring_line.h"

namespace tarvo {
namespace {

// Each test gets a Hénon ring whose slot 18 names the file fixi.lis in the test directory, so
// log() can read back what the analysis wrote there.
struct FixedPointAnalysis : testing::HenonRing {
  FixedPointAnalysis() {
    RPMOD(p, 0);  // diagram 3 shows x–x', diagram 4 y–y'
    int unit = 0;
    INIT_SETNAME(p, 18, t.dir.file("fixi.lis"), unit);
  }
  // A click in diagram d at the world point (x, y).
  int click(int d, float x, float y) {
    p.CLICK_STATE.diagram_number = d;
    p.CLICK_STATE.x = x;
    p.CLICK_STATE.y = y;
    // The last argument 1 passes a click to the open run. The tests expect 1 while the run goes
    // on, 0 once it ends, and 2 when a typed key is awaited.
    return ISOFIX(p, 0, 0, 0, 1);
  }
  // Slot s is clicked at the centre of its cell in diagram 2. For example, slot 11 becomes the
  // world point (11.5, 0.5).
  int icon(int slot) { return click(2, static_cast<float>(slot) + 0.5f, 0.5f); }
  // The unit is closed before the file is read, so the text holds the records written up to this
  // call.
  std::string log() {
    int unit = 0;
    std::string name;
    INIT_GETNAME(p, 18, name, unit);
    p.units.close(unit);
    return t.dir.read("fixi.lis");
  }
};

TEST_F(FixedPointAnalysis, SearchFromAClickThenEnd) {
  const auto start = b.start_trajectory;
  // Mode 0 opens a run with the parameters 50, 2, 30 and returns 1; the header echoes them to the
  // output.
  ASSERT_EQ(ISOFIX(p, 50, 2, 30, 0), 1);
  const FixiRun& r = p.RING_STATE.run;
  EXPECT_EQ(r.N, 1000) << "a line compressed before keeps the run parameters";
  EXPECT_NEAR(r.QR[0] - r.Q0[0], -delta, 1e-4) << "resonance tune n + 1/3";
  EXPECT_NE(output().find(" --- Start fixi,    50,  2,  30"), std::string::npos) << output();

  EXPECT_EQ(icon(11), 1) << "the search waits for its click";
  // Start at 95 % of the normalised fixed-point radius, scaled by √β into x, on the x axis. The
  // search must land within 5 % of that radius.
  const double x0 = 0.95 * fixed_point_radius() * std::sqrt(beta);
  EXPECT_EQ(click(3, static_cast<float>(x0), 0.0f), 1);
  ASSERT_TRUE(r.found) << output();
  const auto& fp = p.RING_STATE.fixi.fixed_point;
  EXPECT_NEAR(radius(fp[0], fp[1]), fixed_point_radius(), 0.05 * fixed_point_radius());
  EXPECT_NE(output().find(" Fixpunkt:"), std::string::npos);

  EXPECT_EQ(icon(25), 1);
  EXPECT_TRUE(r.stampede);
  EXPECT_EQ(icon(1), 0) << "end of the run";
  EXPECT_FALSE(r.open);
  EXPECT_EQ(b.start_trajectory, start);
  // Mode −1 ends a run; with none open it returns 0 and does nothing.
  EXPECT_EQ(ISOFIX(p, 0, 0, 0, -1), 0) << "no run open: nothing";
  const std::string text = log();
  // rfind with position 0 only matches at the start, so this checks that the log begins with the
  // separator.
  EXPECT_EQ(text.rfind("! ----- ", 0), 0u) << text;
  EXPECT_NE(text.find(" Multipole mit Label und Wert nicht =0  Brho-normiert:"), std::string::npos);
  EXPECT_NE(text.find("SEXTUPOL"), std::string::npos);
  EXPECT_NE(text.find(" Suche des Fixpunktes f\xFCr dp/p=   0.000 %:"), std::string::npos) << text;
  // The last four characters of the log are the four closing newlines.
  EXPECT_EQ(std::string(text.end() - 4, text.end()), "\n\n\n\n") << "closing blank records";
  EXPECT_NE(output().find(" --- Ende fixi"), std::string::npos);
  EXPECT_EQ(output().find("not available"), std::string::npos) << "the window and its icon bar are drawn";
}

// The separatrix-area match (action 6) and the second-order scaling (action 9) change tunes of the
// plane of the clicked diagram: in the phase-space diagrams 5 and 6 there is none, and they are
// refused without changing the line.
TEST_F(FixedPointAnalysis, TuneActionsAreRefusedInDiagramsWithoutATune) {
  ASSERT_EQ(ISOFIX(p, 50, 2, 30, 0), 1);
  FixiRun& r = p.RING_STATE.run;
  EXPECT_EQ(icon(11), 1);
  ASSERT_EQ(click(3, static_cast<float>(0.95 * fixed_point_radius() * std::sqrt(beta)), 0.0f), 1);
  ASSERT_TRUE(r.found) << output();
  // The ray and the sextupole strength are kept so that each refused action can be shown to leave
  // them unchanged.
  const auto ray = b.start_trajectory;
  const double sextupole = table.param(3, 5);
  for (int d : {5, 6}) {
    SCOPED_TRACE(d);
    r.diagram = d;
    // Icon 6 starts the area match; the action is then set to 9 directly, so the following click
    // tries the scaling. Each of the two passes logs one refusal.
    EXPECT_EQ(icon(6), 1);
    r.action = 9;
    // Only output written after this mark is searched for tunes.
    const std::size_t before = output().size();
    EXPECT_EQ(click(d, 10.0f, 0.001f), 1);
    EXPECT_TRUE(r.plane_valid) << "the diagram shows two coordinates";
    EXPECT_EQ(output().find(" Q0=", before), std::string::npos) << "no tunes of the plane";
    EXPECT_EQ(table.param(3, 5), sextupole);
    EXPECT_EQ(b.start_trajectory, ray);
  }
  ISOFIX(p, 0, 0, 0, -1);
  const std::string text = log();
  std::size_t refusals = 0;
  // Each search restarts one character past the last hit, counting every occurrence.
  for (std::size_t at = text.find("abgebrochen."); at != std::string::npos; at = text.find("abgebrochen.", at + 1)) ++refusals;
  EXPECT_EQ(refusals, 2u) << text;
}

TEST_F(FixedPointAnalysis, AClickedDiagramTakesItsAxesFromTheActionAndTheTypedDigit) {
  ASSERT_EQ(ISOFIX(p, 50, 2, 30, 0), 1);
  FixiRun& r = p.RING_STATE.run;
  r.action = 15;  // abscissa: coordinate 3
  EXPECT_EQ(click(4, 1.0f, 2.0f), 2) << "a key is awaited";
  // The typed key '6' and the x of 3.0 stand for the answer the run waits for; mode 2 then assigns
  // the axes.
  p.CLICK_STATE.x = 3.0f;
  p.CLICK_STATE.button_code = '6';
  EXPECT_EQ(ISOFIX(p, 0, 0, 0, 2), 1);
  // Entry 4 holds the two coordinates shown in diagram 4.
  const auto& w = p.PLOT_SETTINGS.PHASE_DISPLAY.window_coord[4];
  EXPECT_EQ(w[0], 3);
  EXPECT_EQ(w[1], 6) << "ordinate: the typed digit";
  EXPECT_FLOAT_EQ(r.u2, 3.0f);
  EXPECT_EQ(p.PLOT_SETTINGS.PHASE_DISPLAY.window_coord[3][0], 1) << "the other diagram keeps its axes";
  EXPECT_EQ(output().find("not available"), std::string::npos);
  ISOFIX(p, 0, 0, 0, -1);
  EXPECT_EQ(ISOFIX(p, 0, 0, 0, 2), 0) << "no run open: no assignment";
}

TEST_F(FixedPointAnalysis, TheSeptumBarIsKeptInTheDisplayListOnlyWithASeptum) {
  FixiState& f = p.RING_STATE.fixi;
  const int before = p.DISPLAY_LIST.fill;
  // With xs at 0 there is no septum, and the display list must not grow.
  f.xs = 0.0f;
  BAR_PLOT(p);
  EXPECT_EQ(p.DISPLAY_LIST.fill, before);
  f.xs = 20.0f;
  // A vertical bar at x = 20 from y = −1 to 1.
  f.x1 = 20.0f, f.y1 = -1.0f, f.x2 = 20.0f, f.y2 = 1.0f;
  BAR_PLOT(p);
  // Attribute 11, the two pen records, the fill and attribute 0.
  EXPECT_GT(p.DISPLAY_LIST.fill, before + 8);
}

TEST_F(FixedPointAnalysis, CompressesTheLineForTheRunAndExpandsItAfter) {
  // The line starts expanded with one period; the run compresses it and counts 3 periods, and
  // ending the run must restore both the state and the element count.
  c.COMPRESSION_STATE = 0;
  c.PERIOD_COUNT = 1;
  const int count = table.count;
  b.start_trajectory[0] = 0.95 * fixed_point_radius() * std::sqrt(beta);
  ASSERT_EQ(ISOFIX(p, 200, 1, 50, 0), 1) << output();
  EXPECT_EQ(c.COMPRESSION_STATE, 1);
  EXPECT_EQ(c.PERIOD_COUNT, 3);
  EXPECT_EQ(p.RING_STATE.run.N, 200);
  EXPECT_EQ(icon(11), 1);
  click(3, static_cast<float>(b.start_trajectory[0]), 0.0f);
  EXPECT_TRUE(p.RING_STATE.run.found) << output();
  EXPECT_EQ(ISOFIX(p, 0, 0, 0, -1), 0);
  EXPECT_EQ(c.COMPRESSION_STATE, 0);
  EXPECT_EQ(table.count, count);

  // The extraction quantities compress the line themselves and give it back.
  std::array<double, 4> q{};
  // q[2] receives the separatrix area; the call returns 0 and leaves the line expanded.
  EXPECT_EQ(ISOFIX_AUSG(p, q), 0);
  EXPECT_EQ(c.COMPRESSION_STATE, 0);
  EXPECT_GT(q[2], 0.0) << "separatrix area";
}

}  // namespace
}  // namespace tarvo
