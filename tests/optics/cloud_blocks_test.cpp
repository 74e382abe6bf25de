// The cloud transport in blocks against the engine run for one particle at a time, to the last bit,
// with the same losses. Three lines: a straight one (a shifting control element, drifts, thick
// quadrupoles of both signs and of strength 0, a zero-length quadrupole, a thin lens, a multipole of
// negative subtype, two slits that cut), a bending one (fringe-field settings, sector dipoles between pole faces, a rectangular
// vertical dipole, a dipole with field index, a monitor, normal and skew multipoles, rotations, a
// plane matrix, an electric deflector, a solenoid, a Wien filter, two slits) and one of dipoles
// with square faces on one side or both and default field indices, for their exact trajectories;
// run exactly and linearly, in four and six dimensions, over one and two turns, and with exact
// dipole trajectories. The cloud holds particles of a momentum deviation each, a group of one
// deviation, particles far off momentum (some miss a dipole's exit face), on the axis, running
// away, overflowing, not finite at the start and lost before. The earlier build leaves every particle
// to the engine. The blocks give the same numbers with and without the wide vectors.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "optics/cloud_blocks.h"
#include "ring/cloud_transport.h"
#include "optics/optics_line.h"

namespace tarvo::testing {
namespace {

enum class Line { Straight, Bending, SquareFaces };

struct Case {
  Line line;
  int order, dimension, turns;
  bool exact_dipole;   // a line the blocks leave to the engine
  bool carried = true;  // false: the blocks leave the whole line to the engine
};

struct BlockCloud : OpticsLine {
  std::vector<CloudParticle> particles;
  std::vector<int> slits, multipoles;
  std::size_t first_spread = 0, runaway = 0, on_axis = 0, overflowing = 0, not_finite = 0, lost_before = 0;
  int multipole_losses = 0, dipole_losses = 0;

  explicit BlockCloud(BuildVariant variant = BuildVariant::Later) : OpticsLine(variant) {
    for (int k = 1; k <= 4; ++k) p.PLOT_SETTINGS.PLOT_SCALE_VALUES[static_cast<std::size_t>(k)] = k % 2 == 1 ? 40.0f : 0.02f;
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
    first_spread = particles.size();
    for (int n = 0; n < 40; ++n) {  // a momentum deviation of its own each, within ±0.5 %
      const double u = (n % 9 - 4) * 1.3, v = (n % 7 - 3) * 1.1;
      const double spread = n * 0.6180339887498949 - std::floor(n * 0.6180339887498949);
      particle({u, 0.0007 * v, v, n % 3 == 0 ? -0.0 : -0.0004 * u, n * 0.01, 0.005 * (2.0 * spread - 1.0)});
    }
    for (int n = 0; n < 20; ++n) particle({0.5 * n - 5.0, 0.0002, -0.2 * n, 0.0001 * n, 0.0, 0.002});
    for (double dp : {-0.9, -0.95, -0.98}) {  // circles that may miss a dipole's exit face
      particle({30.0, 0.8, 0.0, 0.0, 0.0, dp});
      particle({-20.0, -0.6, 0.0, 0.0, 0.0, dp});
    }
    on_axis = particle({0.0, 0.0, 0.0, -0.0, 1.5, 0.0});
    particle({1.0, 0.0, 1.0, 0.0, 0.0, 0.01});
    runaway = particle({1.0, 1e300, 1.0, 0.0, 0.0, 0.0});
    overflowing = particle({1.0, 1e308, 1.0, 0.0, 0.0, 0.001});
    not_finite = particle({std::numeric_limits<double>::quiet_NaN(), 0.0, 1.0, 0.0, 0.0, 0.0});
    lost_before = particle({1.0, 0.0, 1.0, 0.0, 0.0, 0.0}, 3);
  }

  int slit(int type, double half_width) {
    const int s = add(type, 100.0, 0.0, 1, type == 17 ? "SLITX" : "SLITY");
    table.param(s, 6) = table.param(s, 7) = half_width;
    slits.push_back(s);
    return s;
  }

  void build(Line line) {
    table.count = 1;
    slits.clear();
    multipoles.clear();
    if (line == Line::Straight) {
      add(16, 0.25, 0.0, -14);  // shifts x' and z; its x offset is −0
      drift(300.0);
      quad(0.003, 200.0);
      drift(250.0);
      quad(-0.003, 200.0);
      add(3, 0.0, 1e-4);        // zero-length quadrupole
      add(1, 0.0, -2e-4);       // thin lens
      quad(0.0, 150.0);
      // A multipole of negative subtype with no magnet behind it: passive.
      multipoles.push_back(add(21, 0.0, 1e-4, -12));
    } else if (line == Line::Bending) {
      const int fringe = add(16, 0.0, 0.45, 7);  // fringe integrals k1, k2 for the pole faces
      table.param(fringe, 6) = 3.0;
      drift(300.0);
      quad(0.003, 200.0);
      const int entrance = add(7, 8.0, 0.0);
      table.param(entrance, 7) = 25.0;  // half gap: the fringe-field correction
      dipole(10.0, 2000.0);
      add(7, -4.0, 0.0);
      drift(250.0);
      add(29);                  // monitor
      quad(-0.003, 200.0);
      multipoles.push_back(add(21, 0.0, 1e-4, 3));  // sextupole
      add(8, 5.0, 0.0);         // a rectangular vertical dipole
      add(6, 10.0, 3000.0);
      add(8, 5.0, 0.0);
      add(16, 0.0, 0.0, 1);     // field index on
      const int indexed = dipole(6.0, 2500.0);
      table.param(indexed, 6) = 0.4;
      add(16, 0.0, 0.0, -1);
      multipoles.push_back(add(22, 0.0, 2e-6, 4));  // skew octupole
      multipoles.push_back(add(21, 0.0, 1e-5, 1));  // dipole kick
      add(11, 0.0, 3.0);        // rotation about the axis
      const int plane = add(9, 1.0, -2e-4);
      table.param(plane, 6) = 50.0;
      table.param(plane, 7) = 1.0;
      add(27, 4.0, 0.0);        // electric deflector between its pole faces
      add(25, 5.0, 10000.0);
      add(27, 4.0, 0.0);
      add(11, 0.0, -3.0);
      add(23, 400.0, 0.0007);   // solenoid
      add(24, 300.0, 0.001);    // Wien filter
      add(23, 100.0, 0.0);      // solenoid switched off: a drift
      drift(200.0);
    } else {
      // Dipoles whose exact trajectories cross their own square faces: none, only the exit or
      // only the entrance a pole face element, bending to either side, in both planes, and with
      // default field indices that make the other plane focus and the bending plane defocus.
      drift(300.0);
      dipole(12.0, 1500.0);
      drift(200.0);
      dipole(-8.0, 2000.0);
      add(7, 6.0, 0.0);
      quad(0.003, 200.0);
      add(6, 10.0, 2500.0);
      drift(200.0);
      add(8, -5.0, 0.0);
      add(6, -7.0, 1800.0);
      add(16, 0.0, 0.0, 7);     // default field index 0.6
      table.param(table.count, 7) = 0.6;
      dipole(9.0, 1800.0);
      drift(150.0);
      add(16, 0.0, 0.0, 7);     // default field index 1.5
      table.param(table.count, 7) = 1.5;
      add(7, 4.0, 0.0);
      dipole(-6.0, 2200.0);
      add(7, 3.0, 0.0);
      add(16, 0.0, 0.0, 7);
      drift(250.0);
    }
    slit(18, 2.0);
    slit(17, 3.0);
    drift(400.0);
    VARUS(p);
  }

  void load(const std::vector<CloudParticle>& cloud) {
    CloudStore& s = p.CLOUD_STORE;
    s.count = static_cast<int>(cloud.size()) - 1;
    for (auto& c3 : s.clouds) c3.assign(cloud.size() + 2, CloudParticle{});
    for (std::size_t r = 0; r < cloud.size(); ++r) s.clouds[0][r] = cloud[r];
  }

  // One particle through the engine after the reference, as the cloud transport tracks it:
  // its end ray (or where it was stopped) and the element that stopped it.
  struct Alone {
    std::array<double, 6> x;
    int lost;
    bool refused;
  };
  Alone engine_alone(const std::array<double, 6>& x, int turns) {
    c.LOSS_ELEMENT = -1;
    b.start_trajectory = x;
    const std::int16_t kept = c.PERIOD_COUNT;
    c.PERIOD_COUNT = static_cast<std::int16_t>(turns);
    int status = 0;
    const int result = MATRIX_TRACK(p, 0, status);
    c.PERIOD_COUNT = kept;
    int lost = 0;
    if (c.LOSS_ELEMENT > 0)
      lost = c.LOSS_ELEMENT;
    else if (result != ENGINE_DONE)
      lost = std::max(p.ENGINE_RUN_STATE.current_element, 1);
    return {b.running_trajectory, lost, result == ENGINE_REFUSED};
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

// Runs the cloud through the engine together and in blocks, and each particle alone after the
// reference through the engine: the same end rays to the last bit and the same losses.
void compare(BlockCloud& t, const Case& k) {
  Program& p = t.p;
  CalcControl& c = t.c;
  ElementTable& table = t.table;
  const auto& particles = t.particles;
  const std::size_t first_spread = t.first_spread, runaway = t.runaway, on_axis = t.on_axis,
                    overflowing = t.overflowing, not_finite = t.not_finite, lost_before = t.lost_before;
  const char* line = k.line == Line::Straight ? "straight" : k.line == Line::Bending ? "bending" : "square-faced";
  SCOPED_TRACE(::testing::Message() << line << " line, order "
                                    << k.order << ", dimension " << k.dimension << ", turns " << k.turns
                                    << (k.exact_dipole ? ", exact dipoles" : ""));
  c.CALC_ORDER = static_cast<std::int16_t>(k.order);
  c.CALC_DIMENSION = static_cast<std::int16_t>(k.dimension);
  p.RUN_FLAGS.EXACT_DIPOLE = k.exact_dipole;
  t.build(k.line);
  // A slope of 1e300 stays finite up to the first exact pole face of a linear run, which the
  // engine refuses at it, so the exact trajectory runs away slower.
  std::vector<CloudParticle> cloud = particles;
  if (k.exact_dipole) cloud[runaway].x[1] = 1e150;
  c.LOSS_ELEMENT = 0;
  t.load(cloud);
  MATRIX_W(p, -k.turns);
  const std::vector<CloudParticle> together = p.CLOUD_STORE.clouds[1];
  const auto losses = p.ELEMENT_AUX.LOSS_COUNT;

  // Which particles went through in blocks.
  BlockTransport blocks;
  const bool carried = transport_in_blocks(p, k.turns, blocks);
  EXPECT_EQ(carried, k.carried);
  if (carried) {
    for (std::size_t i = first_spread; i < first_spread + 60; ++i) EXPECT_EQ(blocks.done[i], 1) << "particle " << i;
    EXPECT_EQ(blocks.done[on_axis] + blocks.done[overflowing] + blocks.done[not_finite] + blocks.done[lost_before], 0);
    // Without the wide vectors (the processors that lack them) the same to the last bit.
    BlockTransport narrow;
    EXPECT_TRUE(transport_in_blocks(p, k.turns, narrow, false));
    for (std::size_t i = 1; i < cloud.size(); ++i) {
      EXPECT_EQ(narrow.done[i], blocks.done[i]) << "particle " << i;
      EXPECT_EQ(narrow.lost[i], blocks.lost[i]) << "particle " << i;
      if (blocks.done[i] == 1) {
        EXPECT_TRUE(same_bits(narrow.x[i], blocks.x[i])) << "particle " << i;
      }
    }
  }

  // Each particle alone after the reference, through the engine.
  std::vector<int> alone_losses(static_cast<std::size_t>(table.count) + 1, 0);
  for (std::size_t i = 1; i < cloud.size(); ++i) {
    if (cloud[i].status != 0) {
      EXPECT_EQ(together[i].status, -cloud[i].status);
      EXPECT_TRUE(same_bits(together[i].x, cloud[i].x));
      continue;
    }
    const BlockCloud::Alone one = t.engine_alone(cloud[i].x, k.turns);
    EXPECT_FALSE(one.refused) << "particle " << i;
    EXPECT_EQ(together[i].status, one.lost) << "particle " << i;
    EXPECT_TRUE(same_bits(together[i].x, one.x)) << "particle " << i << "\n  " << text(together[i].x) << "\n  " << text(one.x);
    if (one.lost > 0) alone_losses[static_cast<std::size_t>(one.lost)] += 1;
  }
  for (int s : t.slits) EXPECT_GT(alone_losses[static_cast<std::size_t>(s)], 0) << "slit " << s;
  for (int m : t.multipoles) t.multipole_losses += alone_losses[static_cast<std::size_t>(m)];
  for (int e = 2; e <= table.count; ++e)
    if (table.type(e) == 5 || table.type(e) == 6) t.dipole_losses += alone_losses[static_cast<std::size_t>(e)];
  for (int e = 2; e <= table.count; ++e)
    EXPECT_EQ(losses[static_cast<std::size_t>(e)], alone_losses[static_cast<std::size_t>(e)]) << "element " << e;
}

TEST_F(BlockCloud, GivesTheEngineResultOfEveryParticleToTheLastBit) {
  const Case cases[] = {
      {Line::Straight, 4, 6, 1, false}, {Line::Straight, 1, 6, 1, false}, {Line::Straight, 4, 4, 2, false},
      {Line::Bending, 4, 6, 2, false},  {Line::Bending, 1, 6, 1, false},  {Line::Bending, 4, 4, 1, false},
      {Line::Bending, 4, 6, 2, true},   {Line::Bending, 1, 6, 1, true},   {Line::Bending, 4, 4, 1, true},
      {Line::SquareFaces, 4, 6, 2, true}, {Line::SquareFaces, 1, 4, 1, true},
  };
  for (const Case& k : cases) compare(*this, k);
  EXPECT_GT(multipole_losses, 0) << "a particle beyond the tracking bounds at a multipole";
  EXPECT_GT(dipole_losses, 0) << "a particle that misses a dipole's exit face";
}

struct EarlierBlockCloud : BlockCloud {
  EarlierBlockCloud() : BlockCloud(BuildVariant::Earlier) {}
};

// The earlier build keeps its particles as offsets and tracks each with the reference species:
// its clouds never go through blocks.
TEST_F(EarlierBlockCloud, CarriesNoParticleThroughBlocks) {
  for (const Line line : {Line::Straight, Line::Bending}) {
    c.CALC_ORDER = 1;
    c.CALC_DIMENSION = 6;
    build(line);
    load(particles);
    BlockTransport blocks;
    EXPECT_FALSE(transport_in_blocks(p, 1, blocks));
  }
}

}  // namespace
}  // namespace tarvo::testing
