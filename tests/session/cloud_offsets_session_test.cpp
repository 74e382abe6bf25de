// One particle-cloud session in both builds: the earlier build keeps the particles as offsets from
// the reference particle (record 0), the later build as positions; the result listing, the cloud
// file and the scatter picture come out the same.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "dispatcher_driver.h"
#include "exchange/cloud_file.h"
#include "plots/display_list.h"
#include "plots/particle_cloud_plot.h"
#include "plots/phase_frame.h"
#include "plots/recorded_list.h"
#include "plotlib/diagram_table.h"
#include "ring/cloud_statistics.h"

namespace tarvo {
namespace {

using testing::DispatcherDriver;

// "-2D-" with a reference particle off the axis, a cloud of 300 around it, transported and listed.
const std::string BEAM = "SKIP\n'-2D-'\nKART,12,6\nKBET,-40\nKEMI,5,8\nPUMA,-1\n";
const std::string CLOUD = "WOLKE,300\nAUSG\n";

struct CloudRun {
  DispatcherDriver d;
  explicit CloudRun(BuildVariant variant, const std::string& cloud = CLOUD) : d(BEAM, "D", variant) {
    d.start();
    testing::open_screen(d.p);
    d.run();
    d.p.BEAM_STATE.start_trajectory = {1.5, 0.0008, -1.0, 0.0004, 0.0, 0.001};
    d.type_more(cloud);
    d.run();
  }
  Program& p() { return d.p; }
  // What the result listing showed: from the cloud line on.
  std::string listing() const {
    const std::string out = d.output();
    const std::size_t at = out.find(" ... davon");
    return at == std::string::npos ? std::string() : out.substr(out.rfind('\n', out.rfind('\n', at) - 1));
  }
  // The scatter picture of (x, x') of cloud c in diagram 3.
  std::vector<testing::Stroke> scatter(int c) {
    Program& q = p();
    q.PLOT_SETTINGS.PLOT_SCALE_VALUES[1] = 20.0f;
    q.PLOT_SETTINGS.PLOT_SCALE_VALUES[2] = 0.02f;
    PELL_BOX(q, "t", 1);
    SPLOT_SELECT(q, 3, 1);
    const std::size_t before = testing::strokes(q).size();
    WOLKENPLOT(q, 1, 2, c, 0, 0);
    const std::vector<testing::Stroke> all = testing::strokes(q);
    return {all.begin() + static_cast<long>(before), all.end()};
  }
};

// A cloud file with the four species columns blanked: the earlier build's records carry none.
std::string without_species(const std::string& file) {
  std::istringstream in(file);
  std::string out;
  for (std::string line; std::getline(in, line);) {
    if (line.size() >= 1 + 10 * 17 && line[0] == ' ' && line[1] != '!') line.replace(1 + 6 * 17, 4 * 17, 4 * 17, ' ');
    out += line + "\n";
  }
  return out;
}

void expect_same_strokes(const std::vector<testing::Stroke>& a, const std::vector<testing::Stroke>& b) {
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t k = 0; k < a.size(); ++k) {
    EXPECT_NEAR(a[k].x, b[k].x, 1e-5f * (1.0f + std::fabs(a[k].x))) << k;
    EXPECT_NEAR(a[k].y, b[k].y, 1e-5f * (1.0f + std::fabs(a[k].y))) << k;
  }
}

TEST(CloudOffsets, EarlierBuildStoresOffsetsAndShowsTheSamePositions) {
  CloudRun later(BuildVariant::Later);
  CloudRun earlier(BuildVariant::Earlier);
  const CloudStore& L = later.p().CLOUD_STORE;
  const CloudStore& E = earlier.p().CLOUD_STORE;
  ASSERT_EQ(L.count, 300);
  ASSERT_EQ(E.count, 300);

  // Record 0 is the same reference particle, off the axis, at the start and at the end.
  for (int c : {1, 2})
    for (std::size_t k = 0; k < 6; ++k) EXPECT_DOUBLE_EQ(E.at(c, 0).x[k], L.at(c, 0).x[k]) << c << k;
  EXPECT_DOUBLE_EQ(L.at(1, 0).x[0], 1.5);
  EXPECT_NE(L.at(2, 0).x[0], L.at(1, 0).x[0]);

  // The other records: positions in the later build, offsets from record 0 in the earlier one.
  int lost = 0;
  for (int c : {1, 2})
    for (int i = 1; i <= 300; ++i) {
      EXPECT_EQ(E.at(c, i).status, L.at(c, i).status);
      lost += c == 2 && L.at(c, i).status != 0;
      for (std::size_t k = 0; k < 6; ++k) {
        const double want = L.at(c, i).x[k] - L.at(c, 0).x[k];
        ASSERT_NEAR(E.at(c, i).x[k], want, 1e-9 * (1.0 + std::fabs(L.at(c, i).x[k]))) << c << " " << i << " " << k;
      }
    }
  EXPECT_LT(lost, 300);

  // The extremes are kept over the offsets.
  const CloudCounts& le = later.p().CLOUD_COUNTS;
  const CloudCounts& ee = earlier.p().CLOUD_COUNTS;
  EXPECT_NEAR(ee.MAX[0], le.MAX[0] - L.at(2, 0).x[0], 1e-9);
  EXPECT_NEAR(ee.MIN[2], le.MIN[2] - L.at(2, 0).x[2], 1e-9);

  // The result listing (extremes, counts, centroid and spread) reads alike.
  ASSERT_NE(later.listing(), "") << later.d.output();
  EXPECT_EQ(earlier.listing(), later.listing());

  // The cloud file holds positions in both builds (the earlier build's records have no species);
  // read back, the earlier build keeps offsets again.
  ASSERT_EQ(WOLKENAUS(later.p(), later.d.t.dir.file("w.dat"), 0, 0), 0);
  ASSERT_EQ(WOLKENAUS(earlier.p(), earlier.d.t.dir.file("w.dat"), 0, 0), 0);
  ASSERT_NE(later.d.file("w.dat"), "");
  EXPECT_EQ(without_species(earlier.d.file("w.dat")), without_species(later.d.file("w.dat")));
  WOLKENEIN(earlier.p(), earlier.d.t.dir.file("w.dat"), 0, 3);
  ASSERT_EQ(E.count, 300);
  EXPECT_NEAR(E.at(1, 7).x[0], L.at(2, 7).x[0] - L.at(2, 0).x[0], 1e-6);

  // The scatter pictures of the start cloud and of the transported cloud are the same.
  expect_same_strokes(earlier.scatter(2), later.scatter(2));
  EXPECT_NE(later.scatter(1).size(), 0u);
  CloudRun later_again(BuildVariant::Later);
  CloudRun earlier_again(BuildVariant::Earlier);
  expect_same_strokes(earlier_again.scatter(1), later_again.scatter(1));
}

TEST(CloudOffsets, EnvelopesOfTheCloudParticlesAreTheSameInBothBuilds) {
  // One trajectory per particle from its start ray: the earlier build adds record 0 to the offset.
  CloudRun later(BuildVariant::Later, "WOLKE,40\nPENV,0,26,2\n");
  CloudRun earlier(BuildVariant::Earlier, "WOLKE,40\nPENV,0,26,2\n");
  const std::vector<testing::Stroke> a = testing::strokes(later.p()), b = testing::strokes(earlier.p());
  ASSERT_GT(a.size(), 40u) << later.d.output();
  expect_same_strokes(b, a);
}

}  // namespace
}  // namespace tarvo
