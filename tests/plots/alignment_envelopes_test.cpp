// The envelope picture of the alignment study: one trajectory per corner point of the plane over
// the aperture frame, uncorrected (ending on the polygon's corners) or corrected by the corner
// point's steerer kicks (ending on the axis), the refusals that leave window and line alone, and
// what the line holds afterwards.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "plots/alignment.h"
#include "optics/optics_line.h"
#include "plots/alignment_envelopes.h"
#include "plots/aperture_diagram.h"
#include "recorded_list.h"

namespace tarvo {
namespace {

constexpr float LINE_END = 5300.0f;  // mm, the path length of the study's line (the plot's s is single precision)

struct Study : testing::OpticsLine {
  int s1 = 0, s2 = 0, h1 = 0, h2 = 0, v1 = 0, quad = 0;
  Study() {
    testing::open_screen(p);
    for (int k = 1; k <= 8; ++k) p.PLOT_SETTINGS.WINDOW_SCALES[static_cast<std::size_t>(k)] = {50.0f, 50.0f};
    c.CALC_DIMENSION = 4;
    s1 = add(21, 0.0, 0.0, 1, "S1");
    path(1000.0);
    s2 = add(21, 0.0, 0.0, 1, "S2");
    path(800.0);
    h1 = misalignment(1, 1.0, 0.0);
    v1 = misalignment(2, 0.5, 0.0);
    quad = add(3, 100.0, 0.0);
    path(1400.0);
    h2 = misalignment(1, 0.0, 0.002);
    path(2000.0);
    start_beam(10.0, 10.0, 2.0, 2.0);
    VARUS(p);
  }
  // A drift drawn in one plot step (its subtype).
  void path(double L) { add(2, L, 0.0, 1); }
  int misalignment(int q, double offset, double angle) {
    const int e = add(18 + q);
    table.param(e, 6) = offset;
    table.param(e, 7) = angle;
    return e;
  }
  // The horizontal polygon with the kicks of its corner points (the study's task 1), and the
  // single particle on the axis that the study's envelope tasks set up.
  void polygon() {
    ASSERT_EQ(ALIGN(p, 1, 0, s1, s2), 0);
    ASSERT_EQ(ALIGN(p, 1, 1, 0, 0), 1) << output();
    for (int k = 1; k <= 6; ++k) b.S(7, k) = 0.0;
    c.CALCULATION_MODE = 1;
    EKEL_START(p);
  }
  const CornerRecord& corner(int j) const { return p.CORRECTION_DATA.CORNER_RECORDS[static_cast<std::size_t>(j)]; }
  // The corner points of plane q by their end-of-line position x or y (mm).
  std::vector<double> corners_of(int q) const {
    std::vector<double> out;
    for (int j = 1; j <= p.CLOUD_STORE.count && j <= CORNER_LAST; ++j)
      if (corner(j).PLANE == q) out.push_back(p.CLOUD_STORE.at(2, j).x[static_cast<std::size_t>(2 * q - 2)]);
    std::sort(out.begin(), out.end());
    return out;
  }
  // Where the drawn trajectories end: the last point of every reference-path curve (attribute 7).
  std::vector<double> trajectory_ends() const {
    std::vector<double> out;
    for (const testing::Stroke& k : testing::strokes(p))
      if (k.attr == 7 && k.pen == 2 && std::fabs(k.x - LINE_END) < 0.05f) out.push_back(k.y);
    std::sort(out.begin(), out.end());
    return out;
  }
  int records() const { return p.DISPLAY_LIST.fill; }
};

TEST_F(Study, UncorrectedTrajectoriesEndOnTheCornersOfTheirPlane) {
  polygon();
  const double kick1 = table.param(s1, 5), kick2 = table.param(s2, 5);
  ASSERT_EQ(ALIGN(p, 1, 2, 0, 0), 1) << output();  // the study's task 2 draws JUPENV(2, 1)
  const std::vector<double> corners = corners_of(1);
  ASSERT_EQ(corners.size(), 4u);  // two horizontal elements; the vertical corners are not drawn
  const std::vector<double> ends = trajectory_ends();
  ASSERT_EQ(ends.size(), corners.size()) << "one trajectory per horizontal corner point";
  for (std::size_t k = 0; k < ends.size(); ++k) EXPECT_NEAR(ends[k], corners[k], 1e-3) << k;
  EXPECT_GT(corners.back(), 1.0) << "an offset of 1 mm and 2 mrad over 2 m lie beyond 1 mm";
  // Misalignments of the plane at 0 again, tolerances kept, steerers untouched.
  EXPECT_EQ(table.param(h1, 4), 0.0);
  EXPECT_EQ(table.param(h2, 5), 0.0);
  EXPECT_EQ(table.param(h1, 6), 1.0);
  EXPECT_EQ(table.param(h2, 7), 0.002);
  EXPECT_EQ(table.param(s1, 5), kick1);
  EXPECT_EQ(table.param(s2, 5), kick2);
}

TEST_F(Study, CorrectedTrajectoriesEndOnTheAxisAndTheSteerersComeBackExactly) {
  polygon();
  // Strengths and fit scales other than 0 and 1: the restore must not rest on the scale.
  table.param(s1, 5) = 1.0e-4;
  table.param(s2, 5) = -3.0e-5;
  p.ELEMENT_RECORD2[s1].scale = 1.0;
  p.ELEMENT_RECORD2[s2].scale = 1.0;
  EXPECT_EQ(JUPENV(p, 2, 2), 2) << output();
  const std::vector<double> ends = trajectory_ends();
  ASSERT_EQ(ends.size(), 4u);
  for (double y : ends) EXPECT_NEAR(y, 0.0, 1e-6);
  EXPECT_EQ(table.param(s1, 5), 1.0e-4);
  EXPECT_EQ(table.param(s2, 5), -3.0e-5);

  p.ELEMENT_RECORD2[s1].scale = 0.3;
  EXPECT_EQ(JUPENV(p, 2, 2), 2);
  EXPECT_EQ(table.param(s1, 5), 1.0e-4);
  EXPECT_EQ(table.param(h1, 4), 0.0);
}

TEST_F(Study, RefusalsLeaveWindowAndLineAlone) {
  // No polygon stored yet.
  PLAPER(p, 1, 0, 3, 1, 2, 2, 1, "frame");
  const int before = records();
  EXPECT_EQ(JUPENV(p, 2, 1), 0);
  EXPECT_EQ(records(), before);

  polygon();
  struct Case {
    const char* what;
    int iplane, mode;
    bool quad_row, status_cleared;
  };
  const Case cases[] = {
      {"plane code 1", 1, 1, false, false},
      {"plane code 4", 4, 1, false, false},
      {"status word of the store not positive", 2, 1, false, true},
      {"mode 2 with a quadrupole as fit row 1", 2, 2, true, false},
  };
  for (const Case& k : cases) {
    PLAPER(p, 1, 0, 3, 1, 2, 2, 1, "frame");
    const int drawn = records();
    const int kept_row = p.FIT_CONSTRAINTS.row[1].variable_element;
    table.param(h1, 4) = 0.25;
    if (k.quad_row) p.FIT_CONSTRAINTS.row[1].variable_element = quad;
    if (k.status_cleared) p.CLOUD_STORE.at(1, 0).mark = 0;
    EXPECT_EQ(JUPENV(p, k.iplane, k.mode), 0) << k.what;
    EXPECT_EQ(records(), drawn) << k.what;
    EXPECT_EQ(table.param(h1, 4), 0.25) << k.what;
    p.FIT_CONSTRAINTS.row[1].variable_element = kept_row;
    p.CLOUD_STORE.at(1, 0).mark = 1;
  }
}

TEST_F(Study, ModeOneNeitherMovesNorChecksTheSteerers) {
  polygon();
  table.param(s1, 5) = 2.0e-4;
  p.FIT_CONSTRAINTS.row[1].variable_element = quad;  // would refuse mode 2
  EXPECT_EQ(JUPENV(p, 2, 1), 2);
  EXPECT_EQ(trajectory_ends().size(), 4u);
  EXPECT_EQ(table.param(s1, 5), 2.0e-4);
  EXPECT_EQ(table.param(quad, 5), 0.0);
}

}  // namespace
}  // namespace tarvo
