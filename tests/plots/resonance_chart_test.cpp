// The resonance chart: its command text, the lines it draws per family and order, the search for
// the line nearest to a click with its label, and the working line of a tune scan.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "plots/display_list.h"
#include "plots/resonance_chart.h"
#include "recorded_list.h"
#include "support/test_program.h"

namespace tarvo {
namespace {

using testing::strokes;

struct Chart : ::testing::Test {
  testing::TestProgram t;
  Program& p = t.p();
  ResonanceChart& c = p.PLOT_SETTINGS.RESONANCE_CHART;
  Chart() {
    testing::open_screen(p);
    LOESCH(p, 0);
  }
  // The best line of a search at (qh, qv) and its label.
  std::string search(float qh, float qv, int& m, int& n, int& r) {
    p.CLICK_STATE.x = qh;
    p.CLICK_STATE.y = qv;
    RESOK(p, -1, 2);
    std::string label;
    RESOK_PICK(p, m, n, r, label);
    return label;
  }
};

TEST_F(Chart, CommandTextOfTheInitialChart) {
  RESOK(p, -1, 2);
  EXPECT_EQ(p.PLOT_COMMAND_TEXT.text.trimmed(), "resok,0.00000,0.00000,6.10000,3.00000,5.00000,12.00000");
  EXPECT_EQ(p.PLOT_COMMAND_TEXT.values[5], 12.0f);
  EXPECT_TRUE(strokes(p).empty()) << "a search draws nothing";
}

TEST_F(Chart, SearchFindsTheNearestLineWithItsLabel) {
  int m = 0, n = 0, r = 0;
  EXPECT_EQ(search(1.2f, 2.9f, m, n, r), "Qh+2Qv=7.       ");
  EXPECT_EQ(m, 1);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(r, 7);
  // A search that is not started anew keeps the better line of the previous one.
  p.CLICK_STATE.x = 3.05f;
  p.CLICK_STATE.y = 0.5f;
  RESOK(p, -1, 3);
  std::string label;
  RESOK_PICK(p, m, n, r, label);
  EXPECT_EQ(label.substr(0, 9), "Qh+2Qv=7.");
}

TEST_F(Chart, LabelsOfTheBestLine) {
  struct Case {
    int m, n, r;
    const char* label;
  };
  const Case cases[] = {{1, 2, 7, "Qh+2Qv=7."}, {3, 0, 10, "3Qh=10."}, {1, -1, 0, "Qh-Qv=0."},
                        {0, 2, 13, "2Qv=13."},  {2, -3, -1, "2Qh-3Qv=-1."}, {12, 0, 5, "*Qh=5."}, {0, 0, 0, "=0."}};
  for (const Case& k : cases) {
    p.RESONANCE_SEARCH = {0.0f, k.m, k.n, k.r};
    int m = 0, n = 0, r = 0;
    std::string label;
    RESOK_PICK(p, m, n, r, label);
    EXPECT_EQ(label, (std::string(k.label) + std::string(16, ' ')).substr(0, 16));
    EXPECT_EQ(m, k.m);
  }
}

TEST_F(Chart, TiesKeepTheLineEnumeratedFirst) {
  c = {0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 12.0f};
  int m = 0, n = 0, r = 0;
  // Qh = 0, Qh = 1, Qv = 0 and Qv = 1 are all 0.5 away; Qh = 0 comes first.
  EXPECT_EQ(search(0.5f, 0.5f, m, n, r).substr(0, 5), "Qh=0.");
}

TEST_F(Chart, OrderOneDrawsOneLineBeyondEachEndOfTheChart) {
  c = {0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f};  // a superperiod 0 leaves the structure family out
  p.CLICK_STATE = {};
  RESOK(p, -1, 1);
  std::vector<float> vertical, horizontal;
  const auto s = strokes(p);
  for (std::size_t k = 0; k + 1 < s.size(); k += 2) {
    EXPECT_EQ(s[k].attr, 14);
    ASSERT_EQ(s[k].pen, 3);
    if (s[k].x == s[k + 1].x) vertical.push_back(s[k].x);
    if (s[k].y == s[k + 1].y) horizontal.push_back(s[k].y);
  }
  EXPECT_EQ(vertical, (std::vector<float>{-1, 0, 1, 2}));
  EXPECT_EQ(horizontal, (std::vector<float>{-1, 0, 1, 2}));
}

TEST_F(Chart, DifferenceResonancesOnlyWithANegativeLimit) {
  // Lines that rise from the left edge to the right edge: m·Qh − |n|·Qv = r.
  auto rising = [&] {
    int count = 0;
    const auto s = strokes(p);
    for (std::size_t k = 0; k + 1 < s.size(); ++k)
      if (s[k].pen == 3 && s[k].x == 0.0f && s[k + 1].x == 1.0f && s[k + 1].y > s[k].y) ++count;
    return count;
  };
  c = {0.0f, 0.0f, 1.0f, 2.0f, 0.0f, 12.0f};
  RESOK(p, -1, 1);
  EXPECT_EQ(rising(), 0);
  LOESCH(p, 0);
  c.order_limit = -2.0f;
  RESOK(p, -1, 1);
  EXPECT_GT(rising(), 0);
}

TEST(ChartWindows, TuneAndIsochronismWindowsByBuild) {
  struct Case {
    BuildVariant variant;
    int tune, isochronism;
  };
  for (const Case c : {Case{BuildVariant::Later, 3, 4}, Case{BuildVariant::Earlier, 1, 2}}) {
    testing::TestProgram t("", c.variant);
    Program& p = t.p();
    RESOK_PRAEP(p);
    const auto& w = p.PLOT_SETTINGS.PHASE_DISPLAY.window_coord;
    EXPECT_EQ(w[static_cast<std::size_t>(c.tune)], (std::array<std::int32_t, 2>{7, 0}));
    EXPECT_EQ(w[static_cast<std::size_t>(c.isochronism)], (std::array<std::int32_t, 2>{7, 6}));
    EXPECT_EQ(tune_diagram(p), c.tune);
  }
}

TEST_F(Chart, WorkingLineThroughTheTableColumns) {
  // Rows of three values: abscissa, ordinate, spare.
  const std::vector<double> table{4.1, 3.2, 0, 4.2, 3.3, 0, 4.3, 3.5, 0};
  QDIA_PLOT(p, 3, table, 1, 2, 3, 3);
  const auto s = strokes(p);
  ASSERT_EQ(s.size(), 7u);
  EXPECT_EQ(s[0].pen, 3);
  EXPECT_FLOAT_EQ(s[0].x, 4.1f);
  EXPECT_FLOAT_EQ(s[3].y, 3.5f);
  EXPECT_EQ(s[3].attr, 0);
  for (int k = 4; k < 7; ++k) {
    EXPECT_EQ(s[static_cast<std::size_t>(k)].pen, 1);
    EXPECT_EQ(s[static_cast<std::size_t>(k)].attr, 11);
  }
}

TEST_F(Chart, SuperperiodZeroLeavesTheStructureFamilyOut) {
  // A structure order of 5 with S = 0 draws what the chart without that family draws.
  const auto drawn = [&](float structure_order) {
    c = {0.0f, 0.0f, 1.0f, 2.0f, structure_order, 0.0f};
    LOESCH(p, 0);
    p.CLICK_STATE = {};
    RESOK(p, -1, 1);
    return strokes(p);
  };
  const auto without = drawn(0.0f);
  const auto with = drawn(5.0f);
  ASSERT_FALSE(without.empty());
  ASSERT_EQ(with.size(), without.size());
  for (std::size_t k = 0; k < with.size(); ++k) {
    EXPECT_TRUE(std::isfinite(with[k].x) && std::isfinite(with[k].y)) << k;
    EXPECT_EQ(with[k].x, without[k].x) << k;
    EXPECT_EQ(with[k].y, without[k].y) << k;
  }
  // A search finds a line of the integer family.
  int m = 0, n = 0, r = 0;
  EXPECT_EQ(search(0.3f, 0.95f, m, n, r).substr(0, 5), "Qv=1.");
}

}  // namespace
}  // namespace tarvo
