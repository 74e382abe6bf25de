// The RF voltage of the bunchers, the separatrix of the stationary bucket and the plots of a
// multiturn-injection study with their best window of turns.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "interp/language.h"
#include "plots/display_list.h"
#include "plots/rf_bucket.h"
#include "recorded_list.h"
#include "support/test_program.h"

namespace tarvo {
namespace {

using testing::strokes;

// Fixture with one element of type 16 as element 1, velocity 30 and a line length of 216000; add
// appends behind it, so the first added element is 2.
struct Bunchers : ::testing::Test {
  testing::TestProgram t;
  Program& p = t.p();
  ElementTable& table = p.ELEMENT_TABLE;
  Bunchers() {
    select_language(p, 'D');
    testing::open_screen(p);
    LOESCH(p, 0);
    table.count = 1;
    table.clear_element(1);
    table.type(1) = 16;
    p.BEAM_STATE.velocity = 30.0;
    p.ELEMENT_AUX.rest_energy_per_charge = 12.0 * 0.931494043 / 6.0;
    p.TIME_STATE.LINE_LENGTH_SP = 216000.0f;
  }
  // As the tests read them, parameter 5 is a buncher's weight and parameter 7 its frequency:
  // positive as given, negative a multiple of the revolution frequency, zero none.
  int add(int type, double p5, double p7) {
    const int i = ++table.count;
    table.clear_element(i);
    table.type(i) = type;
    table.param(i, 5) = p5;
    table.param(i, 7) = p7;
    return i;
  }
  // U of a sum S = Σ V/(f·π) as the voltage formula makes it.
  double voltage(double S) const {
    const double b = 30.0;
    // The root vanishes at velocity 100, the case U_UM refuses with a warning.
    return -(b * b * b * p.ELEMENT_AUX.rest_energy_per_charge * 0.05 * 299792458.0 * S) / std::sqrt(10000.0 - b * b);
  }
};

TEST_F(Bunchers, VoltageSumsEveryActiveBuncher) {
  EXPECT_EQ(U_UM(p, 0.0), 0.0) << "no bunchers";
  add(2, 0.0, 0.0);
  add(15, 20.0, 5.0);    // 5 MHz
  add(15, 10.0, -4.0);   // four times the revolution frequency
  add(-15, 99.0, 3.0);   // switched off
  // Revolution frequency ≈ 0.4164, so the −4 buncher runs at ≈ 1.666 and S ≈ 1.2732 + 1.9112 ≈
  // 3.1844; the type 2 and type −15 elements add nothing.
  const double f_rev = 30.0 * 1e-5 * 299792458.0 / 216000.0f;
  const double S = 20.0 / (5.0 * 3.1415926536) + 10.0 / (4.0 * f_rev * 3.1415926536);
  EXPECT_NEAR(U_UM(p, 0.0), voltage(S), 1e-9 * std::fabs(voltage(S)));
}

TEST_F(Bunchers, UndefinedFrequencyOrVelocityGivesNoVoltageAndAWarning) {
  add(15, 20.0, 5.0);
  add(15, 10.0, 0.0);  // no frequency
  // The zero-frequency buncher drops out of the sum but still raises the warning.
  EXPECT_NEAR(U_UM(p, 0.0), voltage(20.0 / (5.0 * 3.1415926536)), 1e-9);
  EXPECT_NE(t.output().find("Buncher ohne"), std::string::npos);
  p.BEAM_STATE.velocity = 100.0;
  const double u = U_UM(p, 0.0);
  EXPECT_EQ(u, 0.0);
  EXPECT_NE(t.output().find("Geschwindigkeit 100 %"), std::string::npos);
  // Velocity back to 30 so that only the zero length is tested: the harmonic term must not become
  // infinite or undefined.
  p.BEAM_STATE.velocity = 30.0;
  p.TIME_STATE.LINE_LENGTH_SP = 0.0f;
  EXPECT_TRUE(std::isfinite(U_UM(p, 0.0)));
}

TEST_F(Bunchers, BucketIsTheClosedSeparatrix) {
  // 199 points run from the right tip (40, 0) to the left tip at index 99 and back, the heights
  // reaching exactly ±0.002.
  BUCKET_PLOT(p, 40.0f, 0.002f);
  const auto s = strokes(p);
  ASSERT_EQ(s.size(), 199u);
  EXPECT_EQ(s.front().pen, 3);
  EXPECT_FLOAT_EQ(s.front().x, 40.0f);
  EXPECT_FLOAT_EQ(s.back().x, 40.0f);
  EXPECT_FLOAT_EQ(s.back().y, 0.0f);
  EXPECT_FLOAT_EQ(s[99].x, -40.0f) << "the left tip";
  float top = 0.0f, bottom = 0.0f;
  for (const auto& k : s) top = std::max(top, k.y), bottom = std::min(bottom, k.y);
  EXPECT_FLOAT_EQ(top, 0.002f);
  EXPECT_FLOAT_EQ(bottom, -0.002f);
}

struct Multiturn : Bunchers {
  MultiturnRecord& r = p.MULTITURN_RECORD;
  // Efficiencies 1.0 down to 0.5 for turns 0 to 5, against a threshold of 2.
  Multiturn() {
    r.INJECTED_TURNS = 10;
    r.last_turn = 5;
    r.window_limit = 5;
    r.capture_threshold = 2;
    const float e[] = {1.0f, 0.9f, 0.8f, 0.7f, 0.6f, 0.5f};
    for (int k = 0; k < 6; ++k) r.turn_efficiency[static_cast<std::size_t>(k)] = e[k];
  }
};

TEST_F(Multiturn, ShortestWindowAboveTheThreshold) {
  MI_PLOT(p, 1);
  const MultiturnWindow& w = p.MULTITURN_WINDOW;
  // 1.0 + 0.9 = 1.9 stays below 2 while 1.0 + 0.9 + 0.8 = 2.7 passes, so the window is turns 0 to
  // 2.
  EXPECT_EQ(w.length, 3);
  EXPECT_EQ(w.first_turn, 0);
  EXPECT_EQ(w.last_turn, 2);
  EXPECT_FLOAT_EQ(w.best_sum, 2.7f);
  const auto s = strokes(p);
  ASSERT_EQ(s.size(), 6u + 4u) << "the curve and two marker lines";
  // Strokes 6 to 9 are the two marker lines, at the first turn 0 and the last turn 2.
  EXPECT_EQ(s[6].attr, 10);
  EXPECT_FLOAT_EQ(s[6].x, 0.0f);
  EXPECT_FLOAT_EQ(s[9].x, 2.0f);
  EXPECT_FLOAT_EQ(s[9].y, 10.0f);
}

TEST_F(Multiturn, SearchEndsAtTheLastRecordedTurn) {
  // Limit and efficiencies beyond turn 5 are raised, yet the window stays turns 0 to 2 because
  // last_turn is 5.
  r.window_limit = 200;
  for (int k = 6; k <= 200; ++k) r.turn_efficiency[static_cast<std::size_t>(k)] = 100.0f;
  MI_PLOT(p, 2);
  EXPECT_EQ(p.MULTITURN_WINDOW.length, 3);
  EXPECT_FLOAT_EQ(p.MULTITURN_WINDOW.best_sum, 2.7f);
  LOESCH(p, 0);
  MI_PLOT(p, 7);
  EXPECT_TRUE(strokes(p).empty());
  // All six turns sum to 4.5, below 50, so no window exists.
  r.capture_threshold = 50;
  MI_PLOT(p, 1);
  EXPECT_EQ(strokes(p).size(), 6u) << "no window: the curve without markers";
}

TEST_F(Bunchers, HarmonicBuncherOnALineOfLengthZeroAddsNothingAndIsReported) {
  p.TIME_STATE.LINE_LENGTH_SP = 0.0f;
  add(15, 10.0, -4.0);  // four times the revolution frequency: none without a length
  // Without a length the harmonic buncher has no frequency, so it adds exactly zero and is counted
  // in the warning.
  EXPECT_EQ(U_UM(p, 0.0), 0.0);
  EXPECT_NE(t.output().find("+++ Warnung:   1 Buncher ohne"), std::string::npos) << t.output();
  add(15, 20.0, 5.0);   // a fixed frequency still counts
  EXPECT_NEAR(U_UM(p, 0.0), voltage(20.0 / (5.0 * 3.1415926536)), 1e-9);
}

}  // namespace
}  // namespace tarvo
