// Runs of the matrix engine over whole lines: a FODO cell against the textbook product, stops at
// the run limit and their continuation, blocks, mirrored blocks and references against the
// flattened line, misaligned stretches, the exact dipole trajectory, particle changes, the start
// beam and the refusals.
#include <gmock/gmock.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <numbers>

#include "interp/language.h"
#include "optics/elements/element_handlers.h"
#include "optics/generator_values.h"
#include "optics/matrix_algebra.h"
#include "optics/matrix_engine.h"
#include "optics/optics_line.h"
#include "model/start_beam.h"

namespace tarvo::testing {
namespace {

using ::testing::HasSubstr;

using EngineRun = OpticsLine;

void expect_same(const Matrix6& a, const Matrix6& b, double tolerance = 1e-12) {
  for (int i = 1; i <= 6; ++i)
    for (int j = 1; j <= 6; ++j) EXPECT_NEAR(a(i, j), b(i, j), tolerance * (1.0 + std::fabs(b(i, j)))) << i << "," << j;
}

Matrix6 drift_matrix(double L, double g) {
  Matrix6 M = Matrix6::identity();
  M(1, 2) = M(3, 4) = L;
  M(5, 6) = g * L;
  return M;
}

Matrix6 quad_matrix(double K, double L, double g) {  // K > 0 focuses in x
  Matrix6 M = Matrix6::identity();
  textbook_block(M, 1, K, L);
  textbook_block(M, 3, -K, L);
  M(5, 6) = g * L;
  return M;
}

TEST_F(EngineRun, FodoCellIsTheProductOfTheTextbookMatrices) {
  quad(-0.002, 200.0);  // focusing in x
  drift(1500.0);
  quad(0.002, 200.0);  // defocusing in x
  drift(1500.0);
  ASSERT_EQ(run(), 0);
  const double g = inv_gamma_sq(), K = 0.002 * 0.002;
  Matrix6 M = quad_matrix(K, 200.0, g);
  M = product(drift_matrix(1500.0, g), M);
  M = product(quad_matrix(-K, 200.0, g), M);
  M = product(drift_matrix(1500.0, g), M);
  expect_same(R(), M);
  EXPECT_EQ(b.path_position, 3400.0);
  EXPECT_EQ(p.ENGINE_RUN_STATE.RESUME_STATE, 0);
  EXPECT_EQ(c.RUN_LIMIT, RUN_LIMIT_NONE);
}

TEST_F(EngineRun, BareRunFormsTheBeamAtTheEndAsTheTransportedBeam) {
  quad(-0.002, 200.0);
  drift(800.0);
  add(23, 300.0, 0.001);  // a coupling solenoid
  drift(100.0);
  b.horizontal_emittance = 10.0;
  b.vertical_emittance = 20.0;
  b.S(1, 7) = 4.0;
  b.S(2, 7) = 0.5;
  b.S(3, 7) = 9.0;
  b.S(4, 7) = -1.0;
  b.S(5, 7) = 1.0;
  b.S(6, 7) = 1e-6;
  EKEL(p);
  EKEL_START(p);
  ASSERT_EQ(run(), 0);
  const Matrix6 bare = p.TRANSFER_MATRICES.CURRENT_BEAM;
  Matrix6 Rt;
  MATTRN(Rt, R(), 6, 6);
  expect_same(bare, product(R(), product(p.TRANSFER_MATRICES.START_BEAM, Rt)), 1e-12);
  // The same beam carried slice by slice (request mode 3 slices every element).
  c.REQUEST_MODE = 3;
  for (int i = 2; i <= table.count; ++i) table.subtype(i) = 3;
  ASSERT_EQ(run(), 0);
  c.REQUEST_MODE = 0;
  expect_same(p.TRANSFER_MATRICES.CURRENT_BEAM, bare, 1e-10);
}

TEST_F(EngineRun, RunStopsAtTheRunLimitAndResumesElementByElement) {
  for (int k = 0; k < 5; ++k) quad(k % 2 == 0 ? -0.001 : 0.001, 100.0 + 10 * k);
  ASSERT_EQ(run(), 0);
  const Matrix6 full = R();
  c.RUN_LIMIT = 0;
  ASSERT_EQ(MATRIX(p), 0);
  EXPECT_EQ(p.ENGINE_RUN_STATE.RESUME_STATE, RESUME_AT_LOOP_HEAD);
  EXPECT_EQ(c.RUN_LIMIT, 1);
  std::vector<int> stops;
  for (int guard = 0; guard < 20 && p.ENGINE_RUN_STATE.RESUME_STATE != 0; ++guard) {
    stops.push_back(c.RUN_LIMIT);
    MATRIX(p);
  }
  EXPECT_THAT(stops, ::testing::ElementsAre(1, 2, 3, 4, 5, 6));
  expect_same(R(), full);
  EXPECT_EQ(c.RUN_LIMIT, RUN_LIMIT_NONE);
}

TEST_F(EngineRun, RequestModeFiveStopsAfterEachSliceAndResumesWithItsRecording) {
  add(2, 300.0, 0.0, 3);
  c.REQUEST_MODE = 5;
  c.RUN_LIMIT = 0;
  VARUS(p);
  ASSERT_EQ(MATRIX(p), 0);
  EXPECT_EQ(p.ENGINE_RUN_STATE.RESUME_STATE, RESUME_IN_SLICE);
  EXPECT_EQ(b.path_position, 0.0);  // element 1 (the start) was one slice of length 0
  std::vector<double> positions;
  for (int guard = 0; guard < 20 && p.ENGINE_RUN_STATE.RESUME_STATE != 0; ++guard) {
    MATRIX(p);
    positions.push_back(b.path_position);
  }
  c.REQUEST_MODE = 0;
  // Three slices of the drift, each a stop, then the stop after the element and the end of the line.
  EXPECT_THAT(positions, ::testing::ElementsAre(0.0, 100.0, 200.0, 300.0, 300.0, 300.0));
}

TEST_F(EngineRun, MatrixRunTakesOneElementOrRunsToAnElement) {
  for (int k = 0; k < 6; ++k) drift(100.0);
  VARUS(p);
  const int saved_end = c.END_ELEMENT;
  ASSERT_EQ(MATRIX_RUN(p, 3, 1), 0);  // one element, the end element is lifted to 20000
  EXPECT_EQ(c.RUN_LIMIT, 3);
  EXPECT_EQ(b.path_position, 100.0);
  ASSERT_EQ(MATRIX_RUN(p, 6, 2), 0);  // continues at 6 (4 and 5 passed over) and ends there
  EXPECT_EQ(p.ENGINE_RUN_STATE.RESUME_STATE, 0);
  EXPECT_EQ(b.path_position, 200.0);
  EXPECT_EQ(c.END_ELEMENT, 6);
  c.END_ELEMENT = saved_end;
}

// Each slice carries the cumulative matrix, the beam matrix and the ray as the plain products do:
// every term summed over k in increasing order from +0, zeros included, R·S·Rᵀ formed below the
// diagonal and mirrored. The line has every kind with a first-order slice; the rotation and the
// solenoid couple the planes halfway, so the elements after them meet coupled matrices.
TEST_F(EngineRun, SliceStepsEqualThePlainProductsOnALineOfEveryKind) {
  add(16, 0.0, 0.0, 7);
  table.param(2, 7) = 0.3;  // field index of the dipoles
  add(1, 0.0, -0.002);                 // thin lens
  add(3, 0.0, 0.003);                  // quadrupole without length: a kick
  add(2, 300.0, 0.0, 4);               // drift in four slices
  add(3, 200.0, -0.002, 3);            // focusing quadrupole in three slices
  add(3, 200.0, 0.002);                // defocusing
  add(7, 12.0, 0.0);                   // pole face, dipole, pole face
  table.param(table.count, 7) = 20.0;
  add(5, 25.0, 2000.0, 3);
  add(7, -8.0, 0.0);
  add(6, 10.0, 1500.0, 2);             // vertical dipole
  add(9, 1.0, 0.0);                    // plane matrix
  add(15, 0.0, 0.002);                 // buncher
  table.param(table.count, 7) = 108.48;
  add(24, 1000.0, 0.001, 2);           // Wien filter
  add(11, 0.0, 30.0);                  // rotation: the planes mix from here on
  add(3, 150.0, 0.0015, 3);
  add(23, 400.0, 0.0007, 3);           // solenoid
  add(5, 15.0, 1800.0, 2);
  drift(500.0);
  start_beam(10.0, 8.0, 4.0, 3.0);
  b.start_trajectory = {1.0, 0.5e-3, -0.7, 0.2e-3, 0.0, 1e-3};
  for (const int n : {6, 4}) {
    SCOPED_TRACE(n);
    c.CALC_DIMENSION = static_cast<std::int16_t>(n);
    VARUS(p);
    const TransferMatrices& m = p.TRANSFER_MATRICES;
    Matrix6 C = Matrix6::identity(), S = m.START_BEAM;
    std::array<double, 6> X = b.start_trajectory;
    c.REQUEST_MODE = 5;
    c.RUN_LIMIT = 0;
    ASSERT_EQ(MATRIX(p), 0);
    int slices = 0, rays = 0, apart = 0;
    // Planes kept apart: y, y' apart from x, x', l, dp/p.
    auto decoupled = [](const Matrix6& M) {
      for (int i : {3, 4})
        for (int j : {1, 2, 5, 6})
          if (M(i, j) != 0.0 || M(j, i) != 0.0) return false;
      return true;
    };
    for (int guard = 0; guard < 200 && p.ENGINE_RUN_STATE.RESUME_STATE != 0; ++guard) {
      if (p.ENGINE_RUN_STATE.RESUME_STATE == RESUME_IN_SLICE) {
        const Matrix6& R = m.SLICE_MATRIX;
        if (n == 6 && slice_shape(R, 6) == SliceShape::PlanesApartFinite && decoupled(C) && decoupled(S)) apart += 1;
        Matrix6 RC = C, RS = S, RSRt = S;
        for (int i = 1; i <= n; ++i)
          for (int j = 1; j <= n; ++j) {
            double sc = 0.0, ss = 0.0;
            for (int k = 1; k <= n; ++k) {
              sc += R(i, k) * C(k, j);
              ss += R(i, k) * S(k, j);
            }
            RC(i, j) = sc;
            RS(i, j) = ss;
          }
        for (int i = 1; i <= n; ++i)
          for (int j = 1; j <= i; ++j) {
            double s = 0.0;
            for (int k = 1; k <= n; ++k) s += RS(i, k) * R(j, k);
            RSRt(i, j) = RSRt(j, i) = s;
          }
        for (int i = 1; i <= n; ++i)
          for (int j = 1; j <= n; ++j) {
            ASSERT_EQ(m.CUMULATIVE_MATRIX(i, j), RC(i, j)) << "element " << p.ENGINE_RUN_STATE.current_element << " C(" << i << "," << j << ")";
            ASSERT_EQ(m.CURRENT_BEAM(i, j), RSRt(i, j)) << "element " << p.ENGINE_RUN_STATE.current_element << " S(" << i << "," << j << ")";
          }
        // The ray inside an element: the handler may shift dp/p before the first slice and the last
        // may end on the exact end ray.
        const EngineRunState& e = p.ENGINE_RUN_STATE;
        for (int i = 1; i <= n && e.slice_index > 1 && e.slice_index < e.slice_total; ++i) {
          double x = b.offset_vector[static_cast<std::size_t>(i - 1)];
          for (int k = 1; k <= n; ++k) x += R(i, k) * X[static_cast<std::size_t>(k - 1)];
          ASSERT_EQ(b.running_trajectory[static_cast<std::size_t>(i - 1)], x) << "element " << e.current_element << " x" << i;
          rays += 1;
        }
        slices += 1;
      }
      C = m.CUMULATIVE_MATRIX;
      S = m.CURRENT_BEAM;
      X = b.running_trajectory;
      MATRIX(p);
    }
    EXPECT_GE(slices, 25);
    if (n == 6) {
      EXPECT_GE(apart, 10);  // the slices whose products leave the zeros of planes kept apart out
    }
    EXPECT_EQ(rays, 6 * n);
    EXPECT_EQ(p.ENGINE_RUN_STATE.RESUME_STATE, 0);
    EXPECT_NE(m.CUMULATIVE_MATRIX(1, 3), 0.0);  // the rotation coupled the planes
    c.REQUEST_MODE = 0;
  }
}

// Blocks, mirrored blocks and references walk the same elements as the line written out.
struct BlockLine : OpticsLine {
  // Elements a (focusing quad), b (drift), c (defocusing quad), as in the flattened line.
  void body() {
    quad(-0.002, 150.0);
    drift(700.0);
    quad(0.0015, 120.0);
  }
  Matrix6 flat(const std::vector<int>& order) {
    table.count = 1;
    for (int k : order) {
      if (k == 0) quad(-0.002, 150.0);
      if (k == 1) drift(700.0);
      if (k == 2) quad(0.0015, 120.0);
    }
    run();
    return R();
  }
};

TEST_F(BlockLine, RepeatedBlockIsTheLineWrittenOutThreeTimes) {
  add(13, 0.0, 0.0, 3);
  body();
  add(13);
  drift(50.0);
  ASSERT_EQ(run(), 0);
  const Matrix6 blocked = R();
  const double z = b.path_position;
  Matrix6 expected = flat({0, 1, 2, 0, 1, 2, 0, 1, 2});
  expected = product(drift_matrix(50.0, inv_gamma_sq()), expected);
  expect_same(blocked, expected);
  EXPECT_EQ(z, 3 * 970.0 + 50.0);
}

TEST_F(BlockLine, MirroredBlockWalksForwardAndBack) {
  add(13, 0.0, 0.0, -1);
  body();
  add(13);
  ASSERT_EQ(run(), 0);
  const Matrix6 mirrored = R();
  expect_same(mirrored, flat({0, 1, 2, 2, 1, 0}));
}

TEST_F(BlockLine, ReferencesCallABlockOrOneElementAndReversePolarity) {
  // A reference names its target by the target's number (table index − 1) in its subtype; the
  // preparation pass links them, and pairs the tool box around the block.
  auto line = [&](int coupling) {
    table.count = 1;
    add(31, 0.0, 0.0, 1);  // tool box: the walk jumps over the block it holds
    const int opening = add(13, 0.0, 0.0, 1);
    body();
    add(13);
    add(31);
    const int call = add(14, 0.0, 0.0, opening - 1);
    table.coupling(call) = coupling;
    add(14, 0.0, 0.0, opening + 2 - 1);  // the drift of the block, alone
    return run();
  };
  ASSERT_EQ(line(0), 0);
  const Matrix6 called = R();
  expect_same(called, flat({0, 1, 2, 1}));
  // With the third code −1 the called block's type-3 quadrupoles exchange their planes.
  ASSERT_EQ(line(-1), 0);
  const Matrix6 reversed = R();
  table.count = 1;
  quad(0.002, 150.0);
  drift(700.0);
  quad(-0.0015, 120.0);
  drift(700.0);
  run();
  expect_same(reversed, R());
}

// A reversed call changes the polarity of what it calls and of nothing else: the quadrupole behind
// a reversed block call keeps its own, and a thin quadrupole (length 0) called reversed is negated
// as a thick one is. The line equals the flat line with those polarities.
TEST_F(BlockLine, AReversedCallEndsWithWhatItCalls) {
  table.count = 1;
  add(31, 0.0, 0.0, 1);
  const int opening = add(13, 0.0, 0.0, 1);
  body();
  add(13);
  add(31);
  table.coupling(add(14, 0.0, 0.0, opening - 1)) = -1;
  quad(-0.002, 150.0);
  const int thin = add(3, 0.0, 4e-4);
  table.coupling(add(14, 0.0, 0.0, thin - 1)) = -1;
  drift(100.0);
  ASSERT_EQ(run(), 0);
  const Matrix6 called = R();
  table.count = 1;
  quad(0.002, 150.0);
  drift(700.0);
  quad(-0.0015, 120.0);
  quad(-0.002, 150.0);
  add(3, 0.0, 4e-4);
  add(3, 0.0, -4e-4);
  drift(100.0);
  run();
  expect_same(called, R());
}

TEST_F(BlockLine, ReferenceToAnUnpairedBlockIsRefused) {
  const int opening = add(13, 0.0, 0.0, 2);  // no closing bracket: VARUS links it to itself
  drift(100.0);
  add(14, 0.0, 0.0, opening - 1);
  drift(100.0);
  ASSERT_EQ(run(), 0);
  EXPECT_EQ(b.path_position, 200.0);  // walked once in line, the call made nothing
  EXPECT_EQ(p.ELEMENT_WALK.WALK_DEPTH, 0);
}

TEST_F(EngineRun, MisalignedStretchIsTakenBackAfterItsElements) {
  c.CALCULATION_MODE = 1;
  const int m = add(20, 2.0, 0.001, 2);  // vertical misalignment over the two drifts after it
  drift(1000.0);
  drift(1000.0);
  drift(500.0);
  ASSERT_EQ(run(), 0);
  EXPECT_NEAR(b.running_trajectory[2], 0.0, 1e-12);
  EXPECT_NEAR(b.running_trajectory[3], 0.0, 1e-15);
  table.subtype(m) = 0;  // never taken back
  run();
  EXPECT_NEAR(b.running_trajectory[2], 2.0 + 2500.0 * 0.001, 1e-12);
  EXPECT_NEAR(b.running_trajectory[3], 0.001, 1e-15);
  expect_same(R(), product(drift_matrix(2500.0, inv_gamma_sq()), Matrix6::identity()));
}

TEST_F(EngineRun, ExactDipoleTrajectoryFollowsTheCircle) {
  p.RUN_FLAGS.EXACT_DIPOLE = true;
  dipole(30.0, 1000.0);
  b.start_trajectory = {1.0, 0.0, 0.0, 0.0, 0.0, 0.0};
  ASSERT_EQ(run(), 0);
  EXPECT_NEAR(b.running_trajectory[0], 0.865900404, 1e-9);
  EXPECT_NEAR(b.running_trajectory[1], -0.000500000063, 1e-12);
  EXPECT_NEAR(b.running_trajectory[4], -0.500000021, 1e-9);
  EXPECT_TRUE(c.EXACT_BRANCH);
  // A pole face of 10° behind it applies the exit values at its own end: the offset in the
  // reference exit plane, the slope tan ε and l less the straight stretch k5 behind the face.
  add(7, 10.0, 0.0);
  ASSERT_EQ(run(), 0);
  EXPECT_NEAR(b.running_trajectory[0], 0.865912061, 1e-9);
  EXPECT_NEAR(b.running_trajectory[1], std::tan(-0.000347306997), 1e-12);
  EXPECT_NEAR(b.running_trajectory[4], -0.347306997 - 0.152693019, 1e-8);
}

TEST_F(EngineRun, ExactTrajectoryThatMissesTheExitFaceFallsBackWithAWarning) {
  p.RUN_FLAGS.EXACT_DIPOLE = true;
  dipole(90.0, 100.0);
  b.start_trajectory = {500.0, 0.0, 0.0, 0.0, 0.0, 0.0};  // its circle lies wholly outside the exit face
  ASSERT_EQ(run(), 0);
  EXPECT_THAT(output(), HasSubstr("trifft die Austrittskante"));
  for (double x : b.running_trajectory) EXPECT_TRUE(std::isfinite(x));
  // In a tracking run the particle is lost.
  int status = 0;
  EXPECT_EQ(MATRIX_TRACK(p, 0, status), ENGINE_PARTICLE_LOST);
  EXPECT_EQ(status, 1);
}

TEST_F(EngineRun, FieldRatioOfTheEntranceFaceShiftsDpOnlyWhileTheDipoleActs) {
  c.CALCULATION_MODE = 1;
  const int face = add(7, 0.0, 1010.0);
  dipole(10.0, 1000.0);
  drift(100.0);
  b.start_trajectory = {0.0, 0.0, 0.5, 0.0, 0.0, 0.0};
  for (const int dim : {6, 4}) {
    c.CALC_DIMENSION = static_cast<std::int16_t>(dim);
    ASSERT_EQ(run(), 0);
    EXPECT_EQ(b.running_trajectory[5], 0.0) << "dimension " << dim;
  }
  EXPECT_EQ(table.subtype(face), face);
}

TEST_F(EngineRun, CutQuadrupoleWithAZeroMultipoleIsTheWholeQuadrupole) {
  quad(-0.002, 300.0);
  run();
  const Matrix6 whole = R();
  table.count = 1;
  add(21, 0.0, 0.0, -3);  // attached sextupole of strength 0
  const int q = quad(-0.002, 300.0);
  table.subtype(q) = 5;
  ASSERT_EQ(run(), 0);
  expect_same(R(), whole);
  EXPECT_EQ(table.param(q, 4), 300.0);
  EXPECT_EQ(table.subtype(q), 5);
  EXPECT_EQ(p.ENGINE_RUN_STATE.step, 1);
  // With strength, the kicks act between the pieces: as five quadrupoles of 60 mm with four
  // stand-alone sextupoles of a quarter of the strength between them.
  table.param(2, 5) = 0.01;
  b.start_trajectory = {1.0, 0.0, 0.5, 0.0, 0.0, 0.0};
  ASSERT_EQ(run(), 0);
  const auto cut = b.running_trajectory;
  table.count = 1;
  for (int k = 0; k < 5; ++k) {
    if (k > 0) add(21, 0.0, 0.0025, 3);
    quad(-0.002, 60.0);
  }
  ASSERT_EQ(run(), 0);
  for (int k = 0; k < 6; ++k) EXPECT_NEAR(b.running_trajectory[static_cast<std::size_t>(k)], cut[static_cast<std::size_t>(k)], 1e-12);
}

TEST_F(EngineRun, InPlaceRoadsOfTheBareRunGiveTheElementStepsMatrix) {
  // Drifts, thin lenses and pole faces of a bare run on the reference change the cumulative
  // matrix in place; a run that transports the beam takes every element through the element step.
  add(7, 8.0, 0.0);
  table.param(2, 7) = 15.0;
  dipole(20.0, 3000.0);
  add(7, 8.0, 0.0);
  drift(400.0);
  add(1, 0.0, -0.0004);
  quad(0.0012, 0.0);
  drift(900.0);
  ASSERT_EQ(run(), 0);
  const Matrix6 bare = R();
  c.REQUEST_MODE = 5;
  ASSERT_EQ(run(), 0);
  c.REQUEST_MODE = 0;
  expect_same(R(), bare, 1e-13);
}

TEST_F(EngineRun, CutDipoleKeepsItsPoleFacesAtItsEnds) {
  add(7, 6.0, 0.0);
  dipole(24.0, 2000.0);
  add(7, -4.0, 0.0);
  ASSERT_EQ(run(), 0);
  const Matrix6 whole = R();
  table.count = 1;
  add(21, 0.0, 0.0, -2);  // attached quadrupole kick of strength 0
  add(7, 6.0, 0.0);
  const int d = dipole(24.0, 2000.0);
  table.subtype(d) = 3;
  add(7, -4.0, 0.0);
  ASSERT_EQ(run(), 0);
  expect_same(R(), whole);
  EXPECT_EQ(table.param(d, 4), 24.0);
}

TEST_F(EngineRun, ArmedSlitStopsAParticleOutsideItsJaws) {
  c.CALCULATION_MODE = 1;
  const int slit = add(17, 100.0, 0.0);
  table.param(slit, 6) = 2.0;
  table.param(slit, 7) = 3.0;
  drift(100.0);
  b.start_trajectory = {1.0, 0.015, 0.0, 0.0, 0.0, 0.0};  // reaches 2.5 at the exit
  ASSERT_EQ(run(), 0);  // not armed: a drift (the path grows by the slope's second-order excess)
  EXPECT_NEAR(b.path_position, 200.0 + 0.015 * 0.015 * 100.0, 1e-12);
  c.LOSS_ELEMENT = -1;
  EXPECT_EQ(run(), ENGINE_PARTICLE_LOST);
  EXPECT_EQ(c.LOSS_ELEMENT, slit);
  EXPECT_EQ(p.ELEMENT_AUX.LOSS_COUNT[static_cast<std::size_t>(slit)], 1);
  c.LOSS_ELEMENT = -1;
  b.start_trajectory = {-2.9, 0.0, 0.0, 0.0, 0.0, 0.0};
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(c.LOSS_ELEMENT, -1);
}

TEST_F(EngineRun, StragglingWidensTheUncorrelatedSpreadsAndEndsTheBareRun) {
  b.horizontal_emittance = 2.0;
  b.vertical_emittance = 2.0;
  b.S(1, 7) = 4.0;
  b.S(3, 7) = 4.0;
  b.S(6, 7) = 1e-6;
  EKEL(p);
  EKEL_START(p);
  const int s = add(34);
  table.param(s, 6) = 0.001;
  table.param(s, 7) = 0.001;
  ASSERT_EQ(run(), 0);
  EXPECT_FALSE(c.BARE_RUN);
  const Matrix6& S = p.TRANSFER_MATRICES.CURRENT_BEAM;
  EXPECT_NEAR(S(2, 2), 4e-6, 1e-18);
  EXPECT_NEAR(S(4, 4), 4e-6, 1e-18);
  EXPECT_NEAR(S(6, 6), 4e-6, 1e-18);
}

TEST_F(EngineRun, EmergencyStopEndsTheRunWithItsStatusAndLine) {
  add(21, 0.0, 20.0, 1, "ABC");  // a dipole kick of 20 rad
  drift(100.0);
  EXPECT_EQ(run(), ENGINE_STOPPED);
  EXPECT_EQ(c.EMERGENCY_STOP_ELEMENT, 2);
  EXPECT_THAT(output(), HasSubstr(" --- Notbremse in matrix bei:ABC              (    1)"));
  EXPECT_EQ(b.path_position, 0.0);
  EXPECT_EQ(p.ENGINE_RUN_STATE.RESUME_STATE, 0);
  // A trajectory that is not a number stops it too.
  table.param(2, 5) = 0.0;
  b.start_trajectory = {NAN, 0.0, 0.0, 0.0, 0.0, 0.0};
  EXPECT_NE(run(), 0);
}

TEST_F(EngineRun, RunWithoutParticleIsRefused) {
  drift(100.0);
  b.velocity = 0.0;
  EXPECT_EQ(run(), ENGINE_REFUSED);
  EXPECT_THAT(output(), HasSubstr("kein Teilchen definiert"));
  EXPECT_EQ(b.path_position, 0.0);
}

TEST_F(EngineRun, StrippersScaleTheRunsCurrentNotTheEnteredOne) {
  b.BEAM_CURRENT = 1000.0;
  const int s = add(33, 0.0, 0.0, 1);
  table.param(s, 7) = 28.0;  // new charge state
  table.param(s, 6) = 0.0;
  b.charge_state = 10.0;
  b.mass_number = 40.0;
  drift(100.0);
  ASSERT_EQ(run(), 0);
  EXPECT_NEAR(p.ENGINE_RUN_STATE.beam_current, 2800.0, 1e-9);
  ASSERT_EQ(run(), 0);
  EXPECT_NEAR(p.ENGINE_RUN_STATE.beam_current, 2800.0, 1e-9);
  EXPECT_EQ(b.BEAM_CURRENT, 1000.0);
  // The momentum per charge fell with the charge state (and the ion mass by the stripped electrons).
  const double me = ELECTRON_MASS_U;
  EXPECT_NEAR(b.changed_reference_record[PR_MOMENTUM] / b.reference_record[PR_MOMENTUM],
              (10.0 / 28.0) * (40.0 - 28.0 * me) / (40.0 - 10.0 * me), 1e-12);
}

// Textbook kinematics per u of ion mass (u = 931.494043 MeV): momentum p(T) = √(T·(T + 2u)) (MeV/c,
// a common factor of the ion's momentum per charge), T(p) = √(p² + u²) − u and β(T) = p(T)/(T + u).
struct PerU {
  static constexpr double u = 931.494043;
  static double p(double T) { return std::sqrt(T * (T + 2.0 * u)); }
  static double T(double p) { return std::sqrt(p * p + u * u) - u; }
  static double beta(double T) { return p(T) / (T + u); }
};

// In matter the stopping force is antiparallel to the velocity: the slopes stay, and every particle
// loses the energy per u that the beam particle loses, so its dp/p behind the absorber follows from
// its own momentum after that loss (C-12 at 100 MeV/u).
TEST_F(EngineRun, DegraderKeepsTheSlopesAndGivesEachParticleItsMomentumAfterItsLoss) {
  c.CALCULATION_MODE = 1;
  c.CALC_DIMENSION = 6;
  b.velocity = 100.0 * PerU::beta(100.0);
  add(35, -10.0, 0.0, 1);
  // Subtype 1: the reference goes to 90 MeV/u with the ray, whose momentum is 0.1 % above it.
  const double delta = 0.001;
  b.start_trajectory = {2.0, 0.001, -1.0, 0.003, 0.0, delta};
  ASSERT_EQ(run(), 0);
  const double T_in = PerU::T(PerU::p(100.0) * (1.0 + delta));
  EXPECT_NEAR(b.running_trajectory[5], PerU::p(T_in - 10.0) / PerU::p(90.0) - 1.0, 1e-12);
  EXPECT_EQ(b.running_trajectory[1], 0.001);
  EXPECT_EQ(b.running_trajectory[3], 0.003);
  EXPECT_EQ(R()(2, 2), 1.0);
  EXPECT_EQ(R()(4, 4), 1.0);
  // dT = v·dp on both sides: R66 = p(100)/p(90)·β(100)/β(90) about the reference.
  b.start_trajectory = {};
  ASSERT_EQ(run(), 0);
  EXPECT_NEAR(R()(6, 6), PerU::p(100.0) / PerU::p(90.0) * PerU::beta(100.0) / PerU::beta(90.0), 1e-12);
  EXPECT_EQ(b.running_trajectory[5], 0.0);
  EXPECT_NEAR(b.changed_reference_record[PR_ENERGY], b.reference_record[PR_ENERGY] - 10e6, 1e-3);

  // Subtype 2: only the beam particle slows down, to 95 MeV/u against the reference's 100; a second
  // one takes it to 90, adding only its own share. In four dimensions the ray's dp/p follows as well.
  struct Case {
    int dimension, degraders;
    double expected;
  };
  for (const Case& k : {Case{6, 1, -0.0265627}, Case{4, 1, -0.0265627}, Case{6, 2, PerU::p(90.0) / PerU::p(100.0) - 1.0}}) {
    SCOPED_TRACE(::testing::Message() << "dimension " << k.dimension << ", " << k.degraders << " degraders");
    table.count = 1;
    for (int n = 0; n < k.degraders; ++n) add(35, -5.0, 0.0, 2);
    c.CALC_DIMENSION = static_cast<std::int16_t>(k.dimension);
    ASSERT_EQ(run(), 0);
    EXPECT_NEAR(b.running_trajectory[5], PerU::p(100.0 - 5.0 * k.degraders) / PerU::p(100.0) - 1.0, 1e-12);
    EXPECT_NEAR(b.running_trajectory[5], k.expected, 5e-8);
    EXPECT_EQ(R()(2, 2), 1.0);
  }
  // More energy than the particle has is refused.
  table.count = 1;
  add(35, -1e6, 0.0, 1);
  EXPECT_EQ(run(), ENGINE_REFUSED);
  EXPECT_THAT(output(), HasSubstr("Energie unter 0"));
}

// The envelope behind a degrader is that of the drifts alone: C-12 at 100 MeV/u, drift 1000 mm,
// 10 MeV/u less, drift 1000 mm, from a beam of 1.414 mm and emittance 10 mm·mrad: 14.213 mm at the end.
TEST_F(EngineRun, BeamBehindADegraderWidensAsOverTheDriftsAlone) {
  b.velocity = 100.0 * PerU::beta(100.0);
  start_beam(10.0, 10.0, std::sqrt(2.0), std::sqrt(2.0));
  // σ11 = 2 mm², σ22 = (0.01 mm·rad)²/σ11, upright, in both planes.
  Matrix6& S0 = p.TRANSFER_MATRICES.START_BEAM;
  for (const int k : {1, 3}) {
    S0(k, k) = 2.0;
    S0(k + 1, k + 1) = 1e-4 / 2.0;
    S0(k, k + 1) = S0(k + 1, k) = 0.0;
  }
  drift(1000.0);
  add(35, -10.0, 0.0, 1);
  drift(1000.0);
  c.REQUEST_MODE = 5;  // a run that carries the beam through every element
  ASSERT_EQ(run(), 0);
  c.REQUEST_MODE = 0;
  const double L = 2000.0;
  const double x = std::sqrt(S0(1, 1) + 2.0 * L * S0(1, 2) + L * L * S0(2, 2));
  EXPECT_NEAR(std::sqrt(p.TRANSFER_MATRICES.CURRENT_BEAM(1, 1)), x, 1e-9);
  EXPECT_NEAR(x, 14.213, 5e-4);
}

TEST_F(EngineRun, FrozenStartStateStartsLaterRunsFromTheFreezePoint) {
  quad(-0.002, 200.0);
  drift(500.0);
  run();
  const Matrix6 first = R();
  MATRIX_SETSTART(p, 1);
  drift(300.0);
  c.START_ELEMENT = 4;
  ASSERT_EQ(run(), 0);
  expect_same(R(), product(drift_matrix(300.0, inv_gamma_sq()), first));
  MATRIX_SETSTART(p, 2);
  c.START_ELEMENT = 1;
  EXPECT_FALSE(p.ENGINE_RUN_STATE.start_state.valid);
}

TEST_F(EngineRun, PartialRunPutsEverySettingBack) {
  for (int k = 0; k < 4; ++k) drift(100.0);
  VARUS(p);
  b.start_trajectory = {1.0, 0.001, 0.0, 0.0, 0.0, 0.0};
  c.CALC_DIMENSION = 6;
  MATRVB(p, 4, 5, 1, 4, 1);
  // The stretch 4..5 from the ray at the end of element 3, in dimension 4 and single-particle mode.
  EXPECT_NEAR(b.running_trajectory[0], 1.0 + 400.0 * 0.001, 1e-12);
  EXPECT_EQ(c.CALC_DIMENSION, 6);
  EXPECT_EQ(c.CALCULATION_MODE, 0);
  EXPECT_EQ(c.START_ELEMENT, 1);
  EXPECT_EQ(c.END_ELEMENT, 5);
  EXPECT_EQ(b.start_trajectory[0], 1.0);
  EXPECT_TRUE(c.MATRICES_STALE);
}

// A kick of 1 mrad followed by 5.3 m of drift ends at x = 5.3 mm in a tracking run as in a full
// run. The tracking run's loss limits are 100 times the plot axis lengths: with the lengths of a
// system definition the ray passes; with lengths 0 (no system defined) it is lost at the kick.
TEST_F(EngineRun, TrackingRunCarriesAKickIntoTheDriftBehindIt) {
  add(21, 0.0, 0.001, 1);
  drift(5300.0);
  VARUS(p);
  auto& lengths = p.PLOT_SETTINGS.PLOT_SCALE_VALUES;
  const float defined[] = {100.0f, 0.01f, 100.0f, 0.01f};
  for (int k = 1; k <= 4; ++k) lengths[static_cast<std::size_t>(k)] = defined[k - 1];
  MATRVB(p, 1, 3, 1, 0, 1);
  const std::array<double, 6> full = b.running_trajectory;
  EXPECT_NEAR(full[0], 5.3, 1e-9);
  EXPECT_NEAR(full[1], 0.001, 1e-12);
  MATRVB(p, 1, 3, 1, 0, 2);
  EXPECT_NEAR(b.running_trajectory[0], full[0], 1e-12);
  EXPECT_NEAR(b.running_trajectory[1], full[1], 1e-12);

  for (int k = 1; k <= 4; ++k) lengths[static_cast<std::size_t>(k)] = 0.0f;
  c.CALCULATION_MODE = 1;
  EKEL_START(p);
  int lost = 0;
  MATRIX_TRACK(p, 0, lost);
  EXPECT_EQ(lost, 1);
  EXPECT_EQ(b.running_trajectory[0], 0.0);
}

TEST(FunctionGenerator, SegmentsAreSearchedFromTheLastOne) {
  TestProgram t;
  Program& p = t.p();
  FgenTable& f = p.FGEN_TABLE;
  f.segment[1] = FgenSegment{-NO_VALUE, 10.0, 1, 5.0};
  f.segment[2] = FgenSegment{10.0, NO_VALUE, 2, 5.0, 0.1};
  f.FGEN_CURSOR[1] = 1;
  EXPECT_EQ(TFUN(p, 1, 10.0), 5.0);
  EXPECT_NEAR(TFUN(p, 1, 20.0), 7.0, 1e-12);
  EXPECT_NEAR(TFUN(p, 1, 10.0), 6.0, 1e-12);  // coming from above the later segment holds the boundary
  EXPECT_NEAR(TFUN(p, 1, 3.33e40), 5.0 + 0.1 * NO_VALUE, 1e20);
  p.RUN_FLAGS.FGEN_TIME_MODE = 0;
  p.BEAM_STATE.fixed_generator_time = 0.0;
  EXPECT_EQ(TFUN(p, 1, 20.0), 5.0);
}

TEST(StartBeam, EmittancesBuildTheSecondMoments) {
  TestProgram t;
  Program& p = t.p();
  select_language(p, 'D');
  BeamState& b = p.BEAM_STATE;
  b.horizontal_emittance = 2.0;
  b.vertical_emittance = 3.0;
  b.S(1, 7) = 4.0;
  b.S(2, 7) = 1.0;
  b.S(3, 7) = 9.0;
  b.S(4, 7) = 0.0;
  b.S(5, 7) = 0.0;
  b.S(6, 7) = 0.0;
  EKEL(p);
  EXPECT_EQ(b.S(1, 1), 4.0);
  EXPECT_EQ(b.S(2, 1), 1.0);
  EXPECT_NEAR(b.S(2, 2), 0.250001, 1e-15);
  EXPECT_NEAR(b.S(1, 1) * b.S(2, 2) - b.S(1, 2) * b.S(1, 2), 4e-6, 1e-15);  // ε²·1e-6
  EXPECT_NEAR(b.S(4, 4), 1e-6, 1e-18);
  p.CALC_CONTROL.CALCULATION_MODE = 0;
  EKEL_START(p);
  EXPECT_EQ(p.TRANSFER_MATRICES.START_BEAM(2, 2), b.S(2, 2));
  EXPECT_EQ(b.start_half_widths[0], 2.0);
  EXPECT_EQ(b.start_half_widths[4], 0.0010000000474974513);
  // Single-particle mode: the start ray in column 1 and the dispersion from it.
  for (int j = 1; j <= 6; ++j) b.S(7, j) = j == 1 ? 1.0 : (j == 6 ? 2.0 : 0.0);
  p.CALC_CONTROL.CALCULATION_MODE = 1;
  EKEL_START(p);
  EXPECT_EQ(p.TRANSFER_MATRICES.START_BEAM(1, 1), 1.0);
  EXPECT_EQ(p.TRANSFER_MATRICES.START_BEAM(2, 2), 0.0);
  EXPECT_EQ(b.start_dispersion[0], 500.0);
  EXPECT_EQ(b.dispersion_scale, 0.001);
  // A plane with emittance and no width is refused.
  b.S(1, 7) = 0.0;
  EKEL(p);
  EXPECT_THAT(t.output(), HasSubstr("Emittanz ohne Strahlbreite"));
  EXPECT_EQ(b.S(1, 1), 4.0);
}

TEST(ProgramDefaults, InitbSetsTheEngineDefaults) {
  TestProgram t;
  Program& p = t.p();
  select_language(p, 'E');
  p.ELEMENT_TABLE.label(5) = "Q1";
  p.EXTERNAL_MATRICES.at(11, 1, 1) = 3.0;
  INITB(p);
  INITB(p);
  const CalcControl& c = p.CALC_CONTROL;
  EXPECT_EQ(c.CALC_DIMENSION, 6);
  EXPECT_EQ(c.CALC_ORDER, 4);
  EXPECT_EQ(c.CALCULATION_MODE, 0);
  EXPECT_EQ(c.START_ELEMENT, 1);
  EXPECT_EQ(c.RUN_LIMIT, 1000000000);
  EXPECT_EQ(c.RANDOM_SEED, 1234567);
  EXPECT_EQ(c.DIAGRAM_KIND, 1);
  EXPECT_EQ(p.BEAM_STATE.degree_factor, std::acos(0.0) / 90.0);
  EXPECT_EQ(p.BEAM_STATE.dispersion_scale, 0.001);
  EXPECT_EQ(p.BEAM_STATE.derivative_step_factors[5], 1.0);
  EXPECT_EQ(p.EXTERNAL_MATRICES.at(10, 6, 6), 1.0);
  EXPECT_EQ(p.EXTERNAL_MATRICES.at(11, 1, 1), 0.0);
  EXPECT_TRUE(p.ELEMENT_TABLE.label(5).is_blank());
  EXPECT_EQ(p.ELEMENT_TABLE.subtype(1), 1);
  EXPECT_EQ(p.HIGHER_ORDER.UNIT_FACTORS[5], 0.01);
  EXPECT_EQ(p.ATTRIBUTE_SETS.set(-3)[A_k1], -1.0f);
}

// --- the earlier build's multipoles ---

struct EarlierEngineRun : OpticsLine {
  EarlierEngineRun() : OpticsLine(BuildVariant::Earlier) {}
};

TEST_F(EarlierEngineRun, NoEmergencyStopAndALostParticleKeepsTheMatricesBeforeTheKick) {
  add(21, 0.0, 20.0, 1, "ABC");  // a dipole kick of 20 rad
  drift(100.0);
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(output().find("Notbremse"), std::string::npos);
  EXPECT_NEAR(b.running_trajectory[0], 2000.0, 1e-9);  // the drift behind it was walked
  // A quadrupole kick of 50 rad at x = 1 mm loses the particle in a tracking run: the cumulative
  // matrix is the drift's, without the kick's gradient.
  table.count = 1;
  drift(100.0);
  add(21, 0.0, 50.0, 2);
  b.start_trajectory = {1.0, 0.0, 0.0, 0.0, 0.0, 0.0};
  VARUS(p);
  int status = 0;
  EXPECT_EQ(MATRIX_TRACK(p, 0, status), ENGINE_PARTICLE_LOST);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(R()(2, 1), 0.0);
  EXPECT_EQ(R()(1, 2), 100.0);
}

TEST_F(EarlierEngineRun, QuadrupolePathLengtheningIsNotBoundedAndAZeroQuadrupoleIsADrift) {
  const int q = quad(0.002, 500.0);
  b.start_trajectory = {1.0, 0.01, 0.5, 0.005, 0.0, 0.0};
  table.param(q, 6) = 1e-9;  // the later build bounds the lengthening by this
  ASSERT_EQ(run(), 0);
  const double z = b.running_trajectory[4];
  table.param(q, 6) = 1e9;
  ASSERT_EQ(run(), 0);
  EXPECT_EQ(b.running_trajectory[4], z);
  table.param(q, 5) = 0.0;
  ASSERT_EQ(run(), 0);
  const auto quadrupole = b.running_trajectory;
  const Matrix6 quadrupole_R = R();
  table.type(q) = 2;
  ASSERT_EQ(run(), 0);
  EXPECT_EQ(b.running_trajectory, quadrupole);
  expect_same(R(), quadrupole_R, 0.0);
}

TEST_F(EarlierEngineRun, DegraderScalesSlopesByParameterEightAndRecalculatesNoParticle) {
  c.CALCULATION_MODE = 1;
  b.velocity = 40.0;
  const int d = add(35, -10.0, 0.002, 1);  // 10 MeV/u less, a wedge of 0.002 per mm
  b.start_trajectory = {2.0, 0.001, -1.0, 0.003, 0.0, 0.0};
  ASSERT_EQ(run(), 0);
  const double r = table.param(d, 8);  // momentum per charge before over after, from the preparation pass
  EXPECT_GT(r, 1.0);
  EXPECT_NEAR(b.running_trajectory[1], r * 0.001, 1e-15);
  EXPECT_NEAR(b.running_trajectory[3], r * 0.003, 1e-15);
  EXPECT_NEAR(b.running_trajectory[5], 0.002 * 2.0, 1e-15);  // the wedge alone: dp/p is not shifted
  EXPECT_EQ(R()(2, 2), 1.0);  // the cumulative matrix keeps its rows 2 and 4
  EXPECT_EQ(R()(4, 4), 1.0);
  EXPECT_EQ(R()(6, 1), 0.002);
  EXPECT_EQ(b.changed_reference_record[PR_ENERGY], b.reference_record[PR_ENERGY]);
  // Ellipse mode: the correlations scale with r, the slope variances with r².
  c.CALCULATION_MODE = 0;
  start_beam(10.0, 20.0, 3.0, 4.0);
  const Matrix6 S0 = p.TRANSFER_MATRICES.START_BEAM;
  table.param(d, 5) = 0.0;
  c.REQUEST_MODE = 5;  // a run that carries the beam through every element
  ASSERT_EQ(run(), 0);
  c.REQUEST_MODE = 0;
  const Matrix6& S = p.TRANSFER_MATRICES.CURRENT_BEAM;
  EXPECT_NEAR(S(2, 2), r * r * S0(2, 2), 1e-12 * S0(2, 2));
  EXPECT_NEAR(S(1, 2), r * S0(1, 2), 1e-12);
  EXPECT_NEAR(S(1, 1), S0(1, 1), 1e-12 * S0(1, 1));
}

TEST_F(EarlierEngineRun, ElectricDeflectorIsAnElectricBend) {
  c.CALC_DIMENSION = 4;
  add(25, 10.0, 1000.0);  // 10 degrees on a radius of 1 m, field index 1
  ASSERT_EQ(run(), 0);
  const double L = 10.0 * std::numbers::pi / 180.0 * 1000.0;
  const double beta = b.velocity / 100.0;
  const double w = std::sqrt(3.0 - 1.0 - beta * beta) / 1000.0;
  EXPECT_NEAR(R()(1, 1), std::cos(w * L), 1e-12);
  EXPECT_NEAR(R()(1, 2), std::sin(w * L) / w, 1e-9);
  EXPECT_NEAR(R()(2, 1), -w * std::sin(w * L), 1e-15);
  EXPECT_NEAR(R()(3, 4), L, 1e-9);  // no force across the bend plane for n = 1
  EXPECT_EQ(R()(3, 3), 1.0);
  EXPECT_NEAR(b.path_position, L, 1e-9);
}

// Two engine states whose fields are equal are the same state, whatever bytes lie between the
// fields; a field that differs makes them two.
TEST(EngineStates, BytesBetweenFieldsDoNotMakeTwoStatesDiffer) {
  // A byte between fields: one that default construction leaves as it found it.
  std::size_t gap = sizeof(EngineRunState);
  {
    auto* x = static_cast<unsigned char*>(::operator new(sizeof(EngineRunState)));
    auto* y = static_cast<unsigned char*>(::operator new(sizeof(EngineRunState)));
    std::memset(x, 0xAA, sizeof(EngineRunState));
    std::memset(y, 0x55, sizeof(EngineRunState));
    new (x) EngineRunState;
    new (y) EngineRunState;
    for (std::size_t k = 0; k < sizeof(EngineRunState) && gap == sizeof(EngineRunState); ++k)
      if (x[k] != y[k]) gap = k;
    ::operator delete(x);
    ::operator delete(y);
  }
  ASSERT_LT(gap, sizeof(EngineRunState)) << "the record has no bytes between fields";
  TestProgram t;
  auto a = std::make_unique<EngineCheckpoint>();
  ENGINE_SAVE(t.p(), *a);
  auto b = std::make_unique<EngineCheckpoint>(*a);
  reinterpret_cast<unsigned char*>(&b->engine)[gap] ^= 0xFFu;
  EXPECT_TRUE(ENGINE_SAME(*a, *b));
  EXPECT_TRUE(ENGINE_SAME(*b, *a));
  b->engine.current_element += 1;
  EXPECT_FALSE(ENGINE_SAME(*a, *b));
}

}  // namespace
}  // namespace tarvo::testing
