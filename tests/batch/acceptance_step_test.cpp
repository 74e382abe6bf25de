// The acceptance step of a ring case with the acceptance polygons given: corners listed at the
// entrance and the exit, polygons kept for the pages, ellipses fitted, damaged polygons refused.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "batch/acceptance_step.h"
#include "interp/file_slots.h"
#include "interp/language.h"
#include "optics/optics_line.h"
#include "support/test_program.h"

namespace tarvo {
namespace {

using testing::TestProgram;

// Square polygons of half-width 2 mm and 1 mrad in both planes, as the acceptance leaves them.
void square_polygons(Program& p, int& status) {
  AcceptanceData& a = p.ACCEPTANCE_DATA;
  const double corners[4][2] = {{2, 0.001}, {-2, 0.001}, {-2, -0.001}, {2, -0.001}};
  for (int plane = 1; plane <= 2; ++plane) {
    a.VERTEX_COUNT[plane] = 4;
    a.FIRST_NODE[plane] = 10 * plane + 1;
    for (int k = 0; k < 4; ++k) {
      const int node = 10 * plane + 1 + k;
      a.NODE_COORDS[node] = {0, 0, corners[k][0], corners[k][1]};
      a.NODE_NEXT[node] = k < 3 ? node + 1 : 0;
    }
  }
  status = 0;
}

struct Acceptance : ::testing::Test {
  TestProgram t;
  Program& p = t.p();
  std::vector<std::string> listing;
  void SetUp() override {
    select_language(p, 'D');
    p.UNIT_TABLE.entry[UNIT_PROTOCOL] = 73;
    p.units.connect_sink(73, [this](std::string_view r) { listing.emplace_back(r); });
    p.BATCH_STATE.services.acceptance = square_polygons;
  }
  std::string all() const {
    std::string s;
    for (const auto& l : listing) s += l + "\n";
    return s;
  }
};

TEST_F(Acceptance, CornersListedKeptAndFitted) {
  p.BATCH_STATE.plot_digit = 1;
  AKZEPT(p);
  const std::string text = all();
  EXPECT_NE(text.find("Akzeptanz x-Ebene"), std::string::npos) << text;
  // The exit columns of the first corner (the empty line maps no entrance point back).
  EXPECT_NE(text.find("             0          2.0000    0.0010000"), std::string::npos) << text;
  const PhasePageStore& s = p.BATCH_STATE.pages;
  ASSERT_EQ(s.set_count, 1);
  EXPECT_EQ(s.sets[1].nh, 5);
  EXPECT_EQ(s.sets[1].nv, 5);
  EXPECT_EQ(s.sets[1].points[5], s.sets[1].points[1]);  // closing copy
  EXPECT_EQ(s.sets[1].points[6][1], 2.0);  // the vertical polygon starts after the closing copy
  EXPECT_EQ(s.case_count, 1);                             // the acceptance case for the pages
  EXPECT_EQ(p.CALC_CONTROL.CALC_DIMENSION, 4);
  EXPECT_DOUBLE_EQ(p.TRANSFER_MATRICES.CURRENT_BEAM(1, 1), 4.0);  // the fitted exit ellipse: 2 mm half-width
}

TEST_F(Acceptance, PlotDigitZeroKeepsTheSetCountAndEmptyPolygonsAreRefused) {
  p.BATCH_STATE.plot_digit = 0;
  AKZEPT(p);
  AKZEPT(p);
  EXPECT_EQ(p.BATCH_STATE.pages.set_count, 0);
  EXPECT_EQ(p.BATCH_STATE.pages.case_count, 0);

  p.BATCH_STATE.services.acceptance = [](Program& q, int& status) {
    q.ACCEPTANCE_DATA.VERTEX_COUNT[1] = 0;
    q.ACCEPTANCE_DATA.VERTEX_COUNT[2] = 5000;  // more than the pool: the walk ends at a broken link
    q.ACCEPTANCE_DATA.FIRST_NODE[2] = 1;
    q.ACCEPTANCE_DATA.NODE_NEXT[1] = 1;        // a cycle
    status = 0;
  };
  listing.clear();
  AKZEPT(p);
  EXPECT_NE(all().find("Akzeptanzpolygon der x-Ebene leer oder zu lang"), std::string::npos) << all();
  EXPECT_NE(all().find("Akzeptanzpolygon der y-Ebene leer oder zu lang"), std::string::npos);
  EXPECT_EQ(p.TRANSFER_MATRICES.START_BEAM(1, 1), 0.0);
}

// The acceptance of a real line: two horizontal slits 2 m apart and a vertical slit behind them.
// Every corner of the x polygon lies on a jaw of the second horizontal slit, every corner of the
// y polygon on a jaw of the vertical slit; the listing names that element by its listing number
// (table index less one) in the column of the limiting element.
struct LineAcceptance : testing::OpticsLine {
  std::vector<std::string> listing;
  int slit(int type, double half_width) {
    const int e = add(type);
    table.param(e, 6) = table.param(e, 7) = half_width;
    return e;
  }
};

TEST_F(LineAcceptance, EachCornerNamesTheElementThatLimitsIt) {
  c.CALC_DIMENSION = 4;
  p.UNIT_TABLE.entry[UNIT_PROTOCOL] = 73;
  p.units.connect_sink(73, [this](std::string_view r) { listing.emplace_back(r); });
  slit(17, 3.0);
  drift(2000.0);
  const int x_slit = slit(17, 3.0);
  drift(500.0);
  const int y_slit = slit(18, 2.0);
  drift(100.0);
  VARUS(p);
  AKZEPT(p);
  // The corner lines (76 columns) of each plane follow its header: the element in columns 45 to 47.
  std::vector<int> columns[2];
  int plane = -1;
  for (const std::string& line : listing) {
    if (line.find("Akzeptanz x-Ebene") != std::string::npos) plane = 0;
    if (line.find("Akzeptanz y-Ebene") != std::string::npos) plane = 1;
    if (plane < 0 || line.size() != 76) continue;
    const std::string field = line.substr(44, 3);
    if (field.find_first_not_of(" 0123456789") == std::string::npos && field != "   ")
      columns[plane].push_back(std::stoi(field));
  }
  EXPECT_EQ(columns[0], std::vector<int>(4, x_slit - 1));
  EXPECT_EQ(columns[1], std::vector<int>(4, y_slit - 1));
}

// A kick and a misaligned stretch between two slits, and a start ray off the axis (as a ring's
// closed orbit leaves it): every corner listed at the entrance is a ray that, tracked by hand
// through the line (drifts, the kick θ, the displacement dx of the stretch), meets a jaw of both
// slits; at the exit the listing gives the same ray after the line.
TEST_F(LineAcceptance, TheListedCornersAreRaysThatPassBothSlitsWithTheKicks) {
  const double a = 3.0, D = 500.0, L = 2000.0, theta = 1e-3, dx = 0.5, tail = 400.0;
  c.CALC_DIMENSION = 6;
  for (int k = 1; k <= 4; ++k) p.PLOT_SETTINGS.PLOT_SCALE_VALUES[static_cast<std::size_t>(k)] = k % 2 == 1 ? 40.0f : 0.02f;
  p.UNIT_TABLE.entry[UNIT_PROTOCOL] = 73;
  p.units.connect_sink(73, [this](std::string_view r) { listing.emplace_back(r); });
  drift(D);
  slit(17, a);
  drift(L);
  add(21, 0.0, theta, 1);
  drift(L);
  add(19, dx, 0.0, 1);
  slit(17, a);
  drift(tail);
  VARUS(p);
  b.start_trajectory = {-1.2, 3e-4, 0.0, 0.0, 0.0, 0.0};
  AKZEPT(p);
  int corners = 0;
  bool x_plane = false;
  for (const std::string& line : listing) {
    if (line.find("Akzeptanz x-Ebene") != std::string::npos) x_plane = true;
    if (line.find("Akzeptanz y-Ebene") != std::string::npos) x_plane = false;
    const std::string field = line.size() == 76 ? line.substr(44, 3) : "";
    if (!x_plane || field.empty() || field == "   " || field.find_first_not_of(" 0123456789") != std::string::npos) continue;
    const double x0 = std::stod(line.substr(10, 10)), xp0 = std::stod(line.substr(20, 13));
    const double X = std::stod(line.substr(53, 10)), Xp = std::stod(line.substr(63, 13));
    const double at_first = x0 + D * xp0;
    const double at_second = x0 + (D + 2.0 * L) * xp0 + L * theta + dx;
    EXPECT_NEAR(std::fabs(at_first), a, 2e-3) << line;
    EXPECT_NEAR(std::fabs(at_second), a, 2e-3) << line;
    // Behind the stretch the displacement is taken back.
    EXPECT_NEAR(X, x0 + (D + 2.0 * L + tail) * xp0 + (L + tail) * theta, 2e-3) << line;
    EXPECT_NEAR(Xp, xp0 + theta, 2e-7) << line;
    ++corners;
  }
  EXPECT_EQ(corners, 4);
}

}  // namespace
}  // namespace tarvo
