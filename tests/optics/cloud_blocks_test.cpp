// The cloud transport in blocks against the engine, particle by particle, to the last bit: a line
// of a shifting control element, drifts, thick quadrupoles of both signs and of strength 0, a
// zero-length quadrupole, a thin lens and two slits that cut, run exactly and linearly, in four and
// six dimensions and over two turns; particles of two momentum deviations, on the axis, alone at
// their momentum and running away.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <string>
#include <vector>

#include "optics/cloud_blocks.h"
#include "optics/cloud_transport.h"
#include "optics/optics_line.h"

namespace tarvo::testing {
namespace {

struct BlockCloud : OpticsLine {
  std::vector<CloudParticle> particles;
  int cut_x = 0, cut_y = 0;
  std::size_t on_axis = 0, alone = 0, lost_before = 0;

  BlockCloud() {
    for (int k = 1; k <= 4; ++k) p.PLOT_SETTINGS.PLOT_SCALES[static_cast<std::size_t>(k)] = k % 2 == 1 ? 40.0f : 0.02f;
    add(16, 0.25, 0.0, -14);  // shifts x' and z; its x offset is −0
    drift(300.0);
    quad(0.003, 200.0);
    drift(250.0);
    quad(-0.003, 200.0);
    add(3, 0.0, 1e-4);        // zero-length quadrupole
    add(1, 0.0, -2e-4);       // thin lens
    quad(0.0, 150.0);
    cut_x = add(17, 100.0, 0.0, 1, "SLITX");
    table.param(cut_x, 6) = table.param(cut_x, 7) = 4.0;
    cut_y = add(18, 100.0, 0.0, 1, "SLITY");
    table.param(cut_y, 6) = table.param(cut_y, 7) = 1.5;
    drift(400.0);
    c.CALCULATION_MODE = 2;

    auto particle = [&](std::array<double, 6> x, int status = 0) {
      CloudParticle q;
      q.x = x;
      q.status = status;
      q.link = static_cast<int>(particles.size());
      particles.push_back(q);
      return particles.size() - 1;
    };
    particle({});  // the reference
    for (int n = 0; n < 40; ++n) {
      const double u = (n % 9 - 4) * 1.3, v = (n % 7 - 3) * 1.1;
      particle({u, 0.0007 * v, v, n % 3 == 0 ? -0.0 : -0.0004 * u, n * 0.01, 0.0});
    }
    for (int n = 0; n < 20; ++n) particle({0.5 * n - 5.0, 0.0002, -0.2 * n, 0.0001 * n, 0.0, 0.002});
    on_axis = particle({0.0, 0.0, 0.0, -0.0, 1.5, 0.0});
    alone = particle({1.0, 0.0, 1.0, 0.0, 0.0, 0.01});  // alone at its momentum
    particle({1.0, 1e300, 1.0, 0.0, 0.0, 0.0});          // runs away
    lost_before = particle({1.0, 0.0, 1.0, 0.0, 0.0, 0.0}, 3);
  }

  void load(const std::vector<CloudParticle>& cloud) {
    CloudStore& s = p.CLOUD_STORE;
    s.count = static_cast<int>(cloud.size()) - 1;
    for (auto& c3 : s.clouds) c3.assign(cloud.size() + 2, CloudParticle{});
    for (std::size_t r = 0; r < cloud.size(); ++r) s.clouds[0][r] = cloud[r];
  }
};

bool same_bits(const std::array<double, 6>& a, const std::array<double, 6>& b) {
  for (std::size_t k = 0; k < 6; ++k)
    if (std::bit_cast<std::uint64_t>(a[k]) != std::bit_cast<std::uint64_t>(b[k])) return false;
  return true;
}

std::string text(const std::array<double, 6>& x) {
  std::string s;
  for (double v : x) s += std::to_string(v) + (std::signbit(v) ? "(-) " : " ");
  return s;
}

TEST_F(BlockCloud, GivesTheEngineResultOfEveryParticleToTheLastBit) {
  struct Case {
    int order, dimension, turns;
    bool multipole;  // a line the blocks cannot carry
  };
  for (const Case k : {Case{4, 6, 1, false}, Case{1, 6, 1, false}, Case{4, 4, 2, false}, Case{4, 6, 1, true}}) {
    SCOPED_TRACE(::testing::Message() << "order " << k.order << ", dimension " << k.dimension << ", turns " << k.turns);
    c.CALC_ORDER = static_cast<std::int16_t>(k.order);
    c.CALC_DIMENSION = static_cast<std::int16_t>(k.dimension);
    if (k.multipole) add(21, 0.0, 1e-6, 3);
    VARUS(p);
    c.LOSS_ELEMENT = 0;
    load(particles);
    MATRIX_W(p, -k.turns);
    const std::vector<CloudParticle> together = p.CLOUD_STORE.clouds[1];
    const auto losses = p.ELEMENT_AUX.LOSS_COUNT;

    // Which particles went through in blocks.
    BlockTransport blocks;
    const bool carried = transport_in_blocks(p, k.turns, blocks);
    EXPECT_EQ(carried, !k.multipole);
    if (carried) {
      EXPECT_EQ(blocks.done[1] + blocks.done[41], 2) << "both momentum groups";
      EXPECT_EQ(blocks.done[on_axis] + blocks.done[alone] + blocks.done[lost_before], 0);
    }

    // Each particle alone after the reference, through the engine.
    std::array<int, 3> alone_losses{};
    for (std::size_t i = 1; i < particles.size(); ++i) {
      c.LOSS_ELEMENT = 0;
      load({particles[0], particles[i]});
      MATRIX_W(p, -k.turns);
      const CloudParticle& one = p.CLOUD_STORE.at(2, 1);
      EXPECT_EQ(together[i].status, one.status) << "particle " << i;
      EXPECT_TRUE(same_bits(together[i].x, one.x)) << "particle " << i << "\n  " << text(together[i].x) << "\n  " << text(one.x);
      alone_losses[0] += p.ELEMENT_AUX.LOSS_COUNT[static_cast<std::size_t>(cut_x)];
      alone_losses[1] += p.ELEMENT_AUX.LOSS_COUNT[static_cast<std::size_t>(cut_y)];
    }
    EXPECT_GT(alone_losses[0], 0);
    EXPECT_GT(alone_losses[1], 0);
    EXPECT_EQ(losses[static_cast<std::size_t>(cut_x)], alone_losses[0]);
    EXPECT_EQ(losses[static_cast<std::size_t>(cut_y)], alone_losses[1]);
  }
}

}  // namespace
}  // namespace tarvo::testing
