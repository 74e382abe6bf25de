// The device access end to end through the device simulator: reading an error-free machine gives
// the program the machine's optics; a changed quadrupole sent with the dispatcher moves the
// simulated beam; a value outside the machine's limits sends nothing.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "machine_fixture.h"
#include "model/parameter_command.h"
#include "online/device_access.h"

namespace tarvo::testing {
namespace {

struct Machine : MachineFixture {
  int q1 = 0, q2 = 0, steerer = 0, g1 = 0, g1v = 0, g2 = 0, g2v = 0;

  // drift, quadrupole HQ1, drift, steerer HST1, drift, grid HG1, quadrupole HQ2, drift, grid HG2.
  void build(const std::string& hq2_options = "") {
    add(2, 500.0);
    q1 = add(3, 200.0, 0.0, 0, "HQ1");
    add(2, 300.0);
    steerer = add(21, 0.0, 0.0, 1, "HST1");
    add(2, 400.0);
    g1 = add(29, 0.0, 0.0, 0, "HG1");
    g1v = add(30);
    q2 = add(3, 200.0, 0.0, 0, "HQ2");
    add(2, 300.0);
    add(2, 300.0);
    g2 = add(29, 0.0, 0.0, 0, "HG2");
    g2v = add(30);
    for (int m : {g1, g1v, g2, g2v}) table.param(m, 8) = 1.0;
    start_beam(10.0, 8.0, 2.0, 3.0);
    const Matrix6& S = p.TRANSFER_MATRICES.START_BEAM;
    std::ostringstream file;
    file.precision(17);
    // The program's angles are in rad, the simulator's in mrad.
    file << "BEAM " << S(1, 1) << " " << S(2, 2) * 1e6 << " " << S(3, 3) << " " << S(4, 4) * 1e6 << " 0 0 0 0\n"
         << "DRIFT 0.5\nQUAD kL_HQ1 0.2 0.9\nDRIFT 0.3\nHSTEER ax_HST1 0.001\nDRIFT 0.4\nGRID HG1\n"
         << "QUAD kL_HQ2 0.2 -0.7 " << hq2_options << "\nDRIFT 0.3\nDRIFT 0.3\nGRID HG2\n"
         << "PARAM A0_PRESTRIP 12\nPARAM A0_POSTSTRIP 12\nPARAM Q_PRESTRIP 6\nPARAM Q_POSTSTRIP 6\n"
         << "PARAM BRHO_HEBT 1.2\n";
    connect(file.str());
  }
};

TEST_F(Machine, ReadingTheMachineGivesTheProgramItsOptics) {
  build();
  EXPECT_EQ(VAZUVA(p, 2, table.count, 0, 1, 1), 5);
  EXPECT_NEAR(table.param(q1, 5), -std::sqrt(0.9 / 0.2) * 0.001, 1e-15);
  EXPECT_NEAR(table.param(q2, 5), std::sqrt(0.7 / 0.2) * 0.001, 1e-15);
  for (auto [h, v] : {std::pair{g1, g1v}, std::pair{g2, g2v}}) {
    const auto [wx, wy] = widths_at(h);
    EXPECT_NEAR(table.param(h, 6), wx, 1e-6) << h;
    EXPECT_NEAR(table.param(v, 6), wy, 1e-6) << v;
  }
  EXPECT_NE(t.output().find(" BRho-Bereich:   1.200000 Tm"), std::string::npos) << t.output();
}

TEST_F(Machine, AQuadrupoleSentMovesTheSimulatedBeam) {
  build();
  VAZUVA(p, 2, table.count, 0, 1, 1);
  KELE(p, q2, 5, 0.004);
  EXPECT_EQ(VAZUVA(p, 2, table.count, 0, 1, 2), 1);
  const auto [wx, wy] = widths_at(g2);
  EXPECT_NEAR(machine_value("WidthX_HG2"), wx, 1e-6);
  EXPECT_NEAR(machine_value("WidthY_HG2"), wy, 1e-6);
  EXPECT_NEAR(machine_value("kL_HQ2"), -0.004 * 0.004 * 200.0 * 1000.0, 1e-12);
}

TEST_F(Machine, AValueOutsideTheLimitsSendsNothing) {
  build("min=-1 max=1");
  VAZUVA(p, 2, table.count, 0, 1, 1);
  const double sets = machine_value("SIM_SET_COUNT");
  const double commits = machine_value("SIM_COMMIT_COUNT");
  KELE(p, q2, 5, 0.004);
  EXPECT_EQ(VAZUVA(p, 2, table.count, 0, 1, 2), 0);
  EXPECT_EQ(machine_value("SIM_SET_COUNT"), sets);
  EXPECT_EQ(machine_value("SIM_COMMIT_COUNT"), commits);
  EXPECT_NE(t.output().find("HQ2"), std::string::npos);
  EXPECT_NE(t.output().find("nichts gesendet"), std::string::npos);
}

TEST_F(Machine, AZeroLengthQuadrupoleIsNamedAndNothingIsSent) {
  build();
  VAZUVA(p, 2, table.count, 0, 1, 1);
  const double sets = machine_value("SIM_SET_COUNT");
  table.param(q1, 4) = 0.0;
  EXPECT_EQ(VAZUVA(p, 2, table.count, 0, 1, 2), 0);
  EXPECT_EQ(machine_value("SIM_SET_COUNT"), sets);
}

TEST_F(Machine, AFailedRigidityReadLeavesTheReferenceParticle) {
  build();
  const double before = p.BEAM_STATE.velocity;
  p.INTERFACE_STATE.DVM_PARAMS = {};
  STOPVARDOKORVALDLL(p);
  connect("QUAD kL_HQ1 0.2 0.9\nPARAM A0_POSTSTRIP 12\nPARAM Q_POSTSTRIP 6\nFAIL GetFloatValue BRHO_HEBT 7\n");
  VAZUVA(p, q1, q1, 0, 1, 1);
  EXPECT_EQ(p.BEAM_STATE.velocity, before);
}

}  // namespace
}  // namespace tarvo::testing
