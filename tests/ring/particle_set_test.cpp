// The particle-set generators, their reordering, the separatrix lookup, the listing, the cloud made
// of particle sets and the command file of single rays.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "model/phase_display.h"
#include "ring/cloud_generator.h"
#include "ring/particle_sets.h"
#include "ring_line.h"
#include "ring/particle_set_area.h"

namespace tarvo {
namespace {

struct ParticleSets : testing::OpticsLine {
  ParticleSetArea area{p.RESULT_BUFFER};
  ParticleSets() {
    RPMOD_PLANES(p, 1, 1, 0);  // x, x', y, y'
    b.start_trajectory = {0.0, 0.0, 7.0, 0.5, 0.0, 0.0};
  }
  // The (x, x') of the points of the set at slot s.
  std::vector<std::array<float, 2>> plane_points(int s) {
    const auto h = area.header(s);
    std::vector<std::array<float, 2>> v;
    for (int i = 0; i < h[0]; ++i) v.push_back({area.value(s + 4 + 4 * i), area.value(s + 5 + 4 * i)});
    return v;
  }
  using Points = std::vector<std::array<float, 2>>;
  // The listing unit on a file of the scratch folder; what was written, after closing it.
  void open_listing(int unit) {
    fio::OpenOptions o;
    o.file = t.dir.file("sets.lis");
    o.status = fio::FileStatus::Replace;
    ASSERT_EQ(p.units.open(unit, o), 0);
  }
  std::string listing(int unit) {
    p.units.close(unit);
    return t.dir.read("sets.lis");
  }
};

TEST_F(ParticleSets, GeneratorsWriteGridsLinesAndEllipses) {
  PUNGEN(p, 0, 1, 2, 5, 3, 2, 2.0f, 1.0f, 0.0f, 0.0f);
  EXPECT_EQ(plane_points(1), (Points{{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}}));
  EXPECT_EQ(area.header(1), (std::array<int, 8>{6, 3, 5, 0, 4, 130, 0, 0}));
  EXPECT_EQ(area.value(7), 7.0f) << "the other coordinates on the start ray";
  EXPECT_EQ(area.value(8), 0.5f);
  EXPECT_EQ(area.fill(), 1 + 4 + 24);

  // Appended: a line set of pairs, each point twice.
  PUNGEN(p, 1, 1, 2, 10, 4, 0, 0.0f, 0.0f, 3.0f, 6.0f);
  EXPECT_EQ(plane_points(29), (Points{{0, 0}, {0, 0}, {1, 2}, {1, 2}, {2, 4}, {2, 4}, {3, 6}, {3, 6}}));
  EXPECT_EQ(area.header(29)[1], 2);
  EXPECT_EQ(PURZEL(p), 14);

  // A line of one point stands at the first corner; append = 0 starts afresh.
  PUNGEN(p, 0, 1, 2, 9, 1, 0, 4.0f, -1.0f, 8.0f, 8.0f);
  EXPECT_EQ(plane_points(1), (Points{{4, -1}}));
  EXPECT_EQ(PURZEL(p), 1);

  // An ellipse of the start beam's shape through the second point.
  b.S(1, 1) = 4.0;
  b.S(2, 2) = 1.0e-6;
  PUNGEN(p, 0, 1, 2, 7, 4, 0, 1.0f, 0.0f, 3.0f, 0.0f);
  const Points e = plane_points(1);
  ASSERT_EQ(e.size(), 4u);
  EXPECT_FLOAT_EQ(e[0][0], 3.0f);
  EXPECT_NEAR(e[1][0], 1.0f, 1e-6);
  EXPECT_NEAR(e[1][1], 2.0f * 0.0005f, 1e-7) << "B = J/A with the beam's aspect";
  EXPECT_FLOAT_EQ(e[2][0], -1.0f);

  // A coordinate that is not displayed, or a kind outside 4..10, writes nothing.
  const int fill = area.fill();
  PUNGEN(p, 1, 5, 6, 5, 2, 2, 0.0f, 0.0f, 1.0f, 1.0f);
  PUNGEN(p, 1, 1, 2, 11, 2, 2, 0.0f, 0.0f, 1.0f, 1.0f);
  EXPECT_EQ(area.fill(), fill);
}

TEST_F(ParticleSets, RotationWithinBlocks) {
  struct Case {
    int shift;
    std::array<float, 6> order;
  };
  for (const Case& c : {Case{1, {3, 1, 2, 6, 4, 5}}, Case{4, {3, 1, 2, 6, 4, 5}}, Case{3, {1, 2, 3, 4, 5, 6}},
                        Case{-1, {1, 2, 3, 4, 5, 6}}}) {
    PUNGEN(p, 0, 1, 2, 9, 6, 0, 1.0f, 0.0f, 6.0f, 0.0f);
    PUNTAU(p, 1, 1, 3, c.shift);
    const Points v = plane_points(1);
    for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(v[i][0], c.order[i]) << "shift " << c.shift << " place " << i;
  }
}

TEST_F(ParticleSets, SeparatrixLookupInterpolatesFromTheOrigin) {
  float y = -1.0f;
  EXPECT_EQ(SEPPUN(p, 5.0f, y), 1) << "empty store";
  PUNGEN(p, 0, 1, 2, 9, 2, 0, 10.0f, 2.0f, 20.0f, 6.0f);
  EXPECT_EQ(SEPPUN(p, 5.0f, y), 1) << "no separatrix set";
  area.set_current(1);
  HEADER_SET(p, "01100000", {0, 1, 3, 0, 0, 0, 0, 0});
  c.PERIOD_COUNT = 1;
  EXPECT_EQ(SEPPUN(p, 5.0f, y), 0);
  EXPECT_FLOAT_EQ(y, 1.0f);
  EXPECT_EQ(SEPPUN(p, 15.0f, y), 0);
  EXPECT_FLOAT_EQ(y, 4.0f);
  EXPECT_EQ(SEPPUN(p, 25.0f, y), 1);
}

TEST_F(ParticleSets, ListingOfTheSets) {
  open_listing(2);
  PRIPUN(p, 2, 0);
  PUNGEN(p, 0, 1, 2, 9, 2, 0, 1.0f, 0.002f, 3.0f, -0.004f);
  PRIPUN(p, 2, 2);
  PRIPUN(p, 2, 0);
  EXPECT_EQ(listing(2),
            " LINIE(N)  x[mm]   x'[mrad]      y[mm]   y'[mrad]    \n"
            "   1:      1.0000   2.00000      7.0000 500.00000\n"
            "   2:      3.0000  -4.00000      7.0000 500.00000\n");
}

TEST_F(ParticleSets, CloudFromTheParticleSets) {
  PUNGEN(p, 0, 1, 2, 5, 2, 2, 0.0f, 0.0f, 1.0f, 0.001f);
  PUNGEN(p, 1, 1, 2, 9, 3, 0, -1.0f, 0.0f, -3.0f, 0.0f);
  PUNGEN_WO(p, 0, 99, 12, 5, 0.0);
  ASSERT_EQ(p.CLOUD_STORE.count, 7);
  EXPECT_EQ(p.CLOUD_STORE.at(1, 2).x[0], 1.0);
  EXPECT_EQ(p.CLOUD_STORE.at(1, 4).x[1], static_cast<double>(0.001f));
  EXPECT_EQ(p.CLOUD_STORE.at(1, 4).x[2], 7.0);
  EXPECT_EQ(p.CLOUD_STORE.at(1, 4).x[3], 0.5);
  EXPECT_EQ(p.CLOUD_STORE.at(1, 7).x[0], -3.0);
}

TEST_F(ParticleSets, CommandFileOfSingleRays) {
  const auto kept = std::filesystem::current_path();
  std::filesystem::current_path(t.dir.path);
  b.S(1, 1) = 4.0;
  b.S(2, 2) = 1.0e-6;
  b.S(7, 1) = 2.5;
  PUNGEN_HH(p, 4, 12, 1, 0.0, 1);
  std::ifstream in("P.MAK");
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  std::filesystem::current_path(kept);
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_EQ(lines[0], "einz,ktei,0,0,0,0,0,0");
  EXPECT_EQ(lines[1], "solb,  2.00000000E+00,  0.00000000E+00,pell           ");
  EXPECT_EQ(lines[2].substr(0, 22), "solb,  1.22464680E-16,");
  EXPECT_EQ(lines[5].substr(0, 22), "ktei,  2.50000000E+00,");
  EXPECT_EQ(lines[7], "elli");
}

}  // namespace
}  // namespace tarvo
