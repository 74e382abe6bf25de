// The device access end to end through the device simulator: reading an error-free machine gives
// the program the machine's optics; a changed quadrupole sent with the dispatcher moves the
// simulated beam; a value outside the machine's limits sends nothing.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "machine_fixture.h"
#include "model/parameter_command.h"
#include "online/device_access.h"
#include "online/device_names.h"

namespace tarvo::testing {
namespace {

struct Machine : MachineFixture {
  int q1 = 0, q2 = 0, steerer = 0, g1 = 0, g1v = 0, g2 = 0, g2v = 0;

  // drift, quadrupole HQ1, drift, steerer HST1, drift, grid HG1, quadrupole HQ2, drift (split in
  // two, or one), grid HG2.
  void build(const std::string& hq2_options = "", bool split_drift = true) {
    add(2, 500.0);
    q1 = add(3, 200.0, 0.0, 0, "HQ1");
    add(2, 300.0);
    steerer = add(21, 0.0, 0.0, 1, "HST1");
    add(2, 400.0);
    g1 = add(29, 0.0, 0.0, 0, "HG1");
    g1v = add(30);
    q2 = add(3, 200.0, 0.0, 0, "HQ2");
    if (split_drift) {
      add(2, 300.0);
      add(2, 300.0);
    } else {
      add(2, 600.0);
    }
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
         << "QUAD kL_HQ2 0.2 -0.7 " << hq2_options << (split_drift ? "\nDRIFT 0.3\nDRIFT 0.3" : "\nDRIFT 0.6")
         << "\nGRID HG2\n"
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

// Grid 2 stands four elements behind grid 1's unlabelled vertical monitor: each monitor still gets
// its own grid's reading, the one the beam matrix of the line gives there.
TEST_F(Machine, EachGridsVerticalMonitorGetsItsOwnGridsReading) {
  build("", false);
  const Matrix6& S0 = p.TRANSFER_MATRICES.START_BEAM;
  // Textbook blocks of the machine (lengths in mm, K in 1/mm²; K1L > 0 focuses horizontally).
  auto plane_block = [](int j, double K, double L) {
    Matrix6 R = Matrix6::identity();
    textbook_block(R, j, K, L);
    return R;
  };
  const double K1 = 0.9 / 0.2 * 1e-6, K2 = -0.7 / 0.2 * 1e-6;
  auto through = [&](const std::vector<std::pair<double, double>>& steps) {
    std::array<double, 2> width{};
    for (int plane = 0; plane < 2; ++plane) {
      const int j = 2 * plane + 1;
      const double sign = plane == 0 ? 1.0 : -1.0;
      double s11 = S0(j, j), s12 = S0(j, j + 1), s22 = S0(j + 1, j + 1);
      for (auto [K, L] : steps) {
        const Matrix6 R = plane_block(j, sign * K, L);
        const double a = R(j, j), b = R(j, j + 1), c = R(j + 1, j), d = R(j + 1, j + 1);
        const double n11 = a * a * s11 + 2 * a * b * s12 + b * b * s22;
        const double n12 = a * c * s11 + (a * d + b * c) * s12 + b * d * s22;
        const double n22 = c * c * s11 + 2 * c * d * s12 + d * d * s22;
        s11 = n11, s12 = n12, s22 = n22;
      }
      width[static_cast<std::size_t>(plane)] = std::sqrt(s11);
    }
    return width;
  };
  const std::vector<std::pair<double, double>> to_g1 = {{0.0, 500.0}, {K1, 200.0}, {0.0, 300.0}, {0.0, 400.0}};
  std::vector<std::pair<double, double>> to_g2 = to_g1;
  to_g2.insert(to_g2.end(), {{K2, 200.0}, {0.0, 600.0}});
  const std::array<double, 2> w1 = through(to_g1), w2 = through(to_g2);
  ASSERT_GT(std::fabs(w1[1] - w2[1]), 0.1);
  VAZUVA(p, 2, table.count, 0, 1, 1);
  EXPECT_NEAR(table.param(g1, 6), w1[0], 1e-6);
  EXPECT_NEAR(table.param(g1v, 6), w1[1], 1e-6);
  EXPECT_NEAR(table.param(g2, 6), w2[0], 1e-6);
  EXPECT_NEAR(table.param(g2v, 6), w2[1], 1e-6);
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

// Device mode 2 on a program that read the machine, in the second edition (its layer) and the
// third (the dispatcher's walk, the devices named by the extended labels): each magnet's prompt
// offers its own value; a decimal comma is a decimal point (kL 0,5 gives k = −√(0.5/0.2) per
// metre); a word and a number with an inner blank are refused and asked again; an empty answer
// leaves the magnet exactly as it was. The second edition's rigidity prompt is answered empty.
TEST_F(Machine, TypedValuesAreTheNumbersMeantAndAnEmptyAnswerKeepsTheMagnet) {
  build();
  VAZUVA(p, 2, table.count, 0, 1, 1);
  const double k1 = table.param(q1, 5), k2 = table.param(q2, 5);
  table.ELEMENT_TEXT[q1].xl = "kL_HQ1";
  table.ELEMENT_TEXT[q2].xl = "kL_HQ2";
  table.ELEMENT_TEXT[q1].xl_length = table.ELEMENT_TEXT[q2].xl_length = 6;
  p.SETTINGS_VARIABLES.devicemode = 2;
  for (const int edition : {2, 3}) {
    p.SETTINGS_VARIABLES.xversion = edition;
    table.param(q1, 5) = k1;
    const std::string rigidity = edition == 2 ? "\n" : "";
    t.in.clear();
    t.in.str(rigidity + "0,5\n" + rigidity + "abc\n1.5 2\n\n");
    VAZUVA(p, q1, q1, 0, 1, 1);
    EXPECT_NEAR(table.param(q1, 5), -std::sqrt(0.5 / 0.2) * 0.001, 1e-15) << edition;
    const std::size_t before = t.output().size();
    VAZUVA(p, q2, q2, 0, 1, 1);
    const std::string out = t.output().substr(before);
    EXPECT_EQ(table.param(q2, 5), k2) << edition << out;
    // The prompt offers the value the machine file gave the magnet, kL = −0.7.
    const std::string prompt = "FGetFloatValue[SD] - kL_HQ2 [  -0.70000]:";
    std::size_t prompts = 0;
    for (std::size_t at = out.find(prompt); at != std::string::npos; at = out.find(prompt, at + 1)) ++prompts;
    EXPECT_EQ(prompts, 3u) << edition << out;
  }
}

// Device mode 2 on a grid whose monitors hold a measurement (widths 2.50 / 3.50 mm, positions
// 1.20 / −0.70 mm): each prompt offers the monitors' present value in the grid's own form (its x
// position is −x̄), so empty answers keep all four, read with the horizontal monitor or with the
// vertical one; a typed x position of −0,5 enters x̄ = 0.5 mm.
TEST_F(Machine, TypedGridValuesOfferTheMonitorsPresentValues) {
  build();
  p.SETTINGS_VARIABLES.devicemode = 2;
  struct Case {
    int first, last;
    std::string answers;
    double x_position;  // expected parameter 7 of the horizontal monitor
  };
  const Case cases[] = {{g1, g1v, "\n\n\n\n", 1.2}, {g1v, g1v, "\n\n\n\n", 1.2}, {g1, g1v, "\n\n-0,5\n\n", 0.5}};
  for (const Case& k : cases) {
    table.param(g1, 6) = 2.5;
    table.param(g1, 7) = 1.2;
    table.param(g1v, 6) = 3.5;
    table.param(g1v, 7) = -0.7;
    t.in.clear();
    t.in.str(k.answers);
    const std::size_t before = t.output().size();
    EXPECT_EQ(VAZUVA(p, k.first, k.last, 0, 1, 1), 5) << k.first;
    const std::string out = t.output().substr(before);
    EXPECT_EQ(table.param(g1, 6), 2.5) << out;
    EXPECT_EQ(table.param(g1, 7), k.x_position) << out;
    EXPECT_EQ(table.param(g1v, 6), 3.5) << out;
    EXPECT_EQ(table.param(g1v, 7), -0.7) << out;
    for (const char* prompt : {"WidthX_HG1 [   2.50000]", "WidthY_HG1 [   3.50000]", "PosX_HG1 [  -1.20000]",
                               "PosY_HG1 [  -0.70000]"})
      EXPECT_NE(out.find(prompt), std::string::npos) << prompt << "\n" << out;
  }
}

// A solenoid's strength K = B/(2 Bρ) (1/mm) goes to the control system as ks = B/Bρ = 2000·|K|
// (1/m), without its sign. Sent and read back, and read again after the machine's ks became 0.5
// (and from a ramp value of 0.4), the solenoid keeps its own sign and takes the magnitude read.
TEST_F(Machine, ASolenoidKeepsItsSignThroughASendAndARead) {
  add(2, 500.0);
  const int sol = add(23, 300.0, 0.0, 0, "HSO1");
  add(2, 500.0);
  connect("DRIFT 0.5\nSOLENOID ks_HSO1 0.3 0.0\nDRIFT 0.5\nRAMP HSO1 7 100 0.4\n");
  FSTARTRAMPDATAGENERATION(p, 1, 1, 1, 1);
  for (const double K : {1.5e-4, -1.5e-4}) {
    const double sign = K > 0.0 ? 1.0 : -1.0;
    table.param(sol, 5) = K;
    EXPECT_EQ(VAZUVA(p, 2, table.count, 0, 1, 2), 1);
    EXPECT_NEAR(machine_value("ks_HSO1"), 2000.0 * std::abs(K), 1e-12);
    EXPECT_EQ(VAZUVA(p, 2, table.count, 0, 1, 1), 1);
    EXPECT_NEAR(table.param(sol, 5), K, 1e-15);
    FSETFLOATVALUE(p, "ks_HSO1", 0.5, 0);
    FEXECUTECHANGES(p, 1);
    VAZUVA(p, 2, table.count, 0, 1, 1);
    EXPECT_NEAR(table.param(sol, 5), sign * 0.5 / 2000.0, 1e-15);
    int start = sol, end = sol;
    READSYNC(p, start, end, 7, 100, 0);
    EXPECT_NEAR(table.param(sol, 5), sign * 0.4 / 2000.0, 1e-15);
  }
}

// A dipole of 30° and R = 1000 mm holds the radius of its actual field in its edge element: read
// with dax, the machine bends by α + dax over the arc R·α, so Re = R·α/(α + dax). A dax of −α
// (the dipole switched off) has no radius: it is refused with a line, and the edge element and the
// optics stay finite as they were.
TEST_F(Machine, ADipoleReadAsSwitchedOffIsRefused) {
  add(2, 500.0);
  const int edge = add(7, 0.0, 1000.0);
  add(5, 30.0, 1000.0, 0, "HD1");
  add(7, 0.0, 1000.0);
  add(2, 500.0);
  const double alpha = 30.0 * std::acos(-1.0) / 180.0, rho = 1000.0;
  struct Case {
    double dax;
    bool taken;
  };
  for (const Case& k : {Case{0.1 * alpha, true}, Case{-alpha, false}, Case{-0.5 * alpha, true},
                        Case{-alpha * (1.0 - 1e-9), false}}) {
    table.param(edge, 5) = rho;
    STOPVARDOKORVALDLL(p);
    std::ostringstream file;
    file.precision(17);
    file << "DRIFT 0.5\nDIPOLE dax_HD1 " << rho * alpha / 1000.0 << " " << alpha << " 0 0 " << k.dax << "\nDRIFT 0.5\n";
    connect(file.str());
    const std::size_t before = t.output().size();
    VAZUVA(p, 2, table.count, 0, 1, 1);
    const std::string out = t.output().substr(before);
    const double expected = k.taken ? rho * alpha / (alpha + k.dax) : rho;
    EXPECT_NEAR(table.param(edge, 5), expected, 1e-9 * expected) << k.dax << out;
    EXPECT_EQ(out.find("HD1: gelesener Wert  -0.52359878 rad schaltet den Dipol ab (Feld 0)") != std::string::npos,
              !k.taken)
        << out;
    EXPECT_EQ(run(), 0);
    EXPECT_TRUE(std::isfinite(R()(1, 1)) && std::isfinite(R()(2, 1)));
  }
}

// The synchronised ramp reading: ramp values of the magnets of a range set as their strengths;
// a failed read leaves its element and raises the result; drifts and grids are passed over.
TEST_F(Machine, RampValuesBecomeTheStrengthsOfTheRange) {
  add(2, 500.0);
  const int hq1 = add(3, 200.0, 0.001, 0, "HQ1");
  const int hst = add(21, 0.0, 0.0, 1, "HST1");
  const int hq2 = add(3, 200.0, 0.003, 0, "HQ2");
  add(2, 300.0);
  connect("QUAD kL_HQ1 0.2 0.5\nRAMP kL_HQ1 7 100 0.9\nRAMP ax_HST1 7 100 0.002\nRAMP kL_HQ1 8 100 0.1\n"
          "FAIL GetRampDataValue HQ2 4\n");
  FSTARTRAMPDATAGENERATION(p, 1, 1, 1, 1);
  int start = 0, end = 999;
  EXPECT_EQ(READSYNC(p, start, end, 7, 100, 0), 4);
  EXPECT_EQ(start, 1);
  EXPECT_EQ(end, table.count);
  EXPECT_NEAR(table.param(hq1, 5), -std::sqrt(0.9 / 0.2) * 0.001, 1e-15);
  EXPECT_NEAR(table.param(hst, 5), *KONV_MADTOTARVO(0.002, 21, 1.0), 1e-15);
  EXPECT_NE(table.param(hst, 5), 0.0);
  EXPECT_EQ(table.param(hq2, 5), 0.003);
  const std::string out = t.output();
  EXPECT_NE(out.find("Nomen, Typ: HQ1                3"), std::string::npos) << out;
  EXPECT_NE(out.find(" DVM-Parameter: kL_HQ1"), std::string::npos);
  EXPECT_NE(out.find(" Ausgelesener Wert:     0.90000000"), std::string::npos) << out;
  EXPECT_NE(out.find("Quadrupollaenge[mm]="), std::string::npos);
  EXPECT_NE(out.find(" DVM-Parameter: ax_HST1"), std::string::npos);
  EXPECT_NE(out.find(" Fehler GetRampDataValue, Wert, iDone"), std::string::npos);
  EXPECT_NE(out.find("   4\n"), std::string::npos) << out;
  // A range of one element at another event: only that element changes.
  start = end = hq1;
  EXPECT_EQ(READSYNC(p, start, end, 8, 100, 0), -1);
  EXPECT_NEAR(table.param(hq1, 5), -std::sqrt(0.1 / 0.2) * 0.001, 1e-15);
}

// The ramp-value wrapper traces its call before and after, and names the texts of a failed read.
TEST_F(Machine, TheRampValueWrapperTracesItsCall) {
  connect("RAMP kL_HQ1 7 100 0.9\nFAIL GetRampDataValue HQ2 4\n");
  FSTARTRAMPDATAGENERATION(p, 1, 1, 1, 1);
  const std::size_t before = t.output().size();
  EXPECT_DOUBLE_EQ(FGETRAMPDATAVALUE(p, 7, 100, "kL_HQ1", "HQ1"), 0.9);
  std::string out = t.output().substr(before);
  const std::size_t vor = out.find("Testausgabe VOR GetRampDataValue...");
  const std::size_t nach = out.find("Testausgabe NACH GetRampDataValue...");
  ASSERT_NE(vor, std::string::npos) << out;
  ASSERT_NE(nach, std::string::npos) << out;
  // Two list lines after each: ids, event and delay; the two 14-character texts, value, status.
  EXPECT_NE(out.find("           7         100\n", vor), std::string::npos) << out;
  EXPECT_NE(out.find(" kL_HQ1        HQ1            ", vor), std::string::npos) << out;
  EXPECT_LT(out.find("10.999", vor), nach) << "the preset value before the call";
  EXPECT_NE(out.find("0.9", nach), std::string::npos) << out;
  EXPECT_EQ(out.find("Fehler GetRampDataValue"), std::string::npos);
  EXPECT_EQ(p.INTERFACE_STATE.iDone_Get, 0);

  const std::size_t second = t.output().size();
  FGETRAMPDATAVALUE(p, 7, 100, "kL_HQ2", "HQ2");
  out = t.output().substr(second);
  EXPECT_NE(out.find("Fehler GetRampDataValue (iDone_Get) bei: kL_HQ2        HQ2"), std::string::npos) << out;
  EXPECT_EQ(p.INTERFACE_STATE.iDone_Get, 4);
}

// Virtual accelerator and machine-setting selection through the library.
TEST_F(Machine, SelectionOfVirtualAcceleratorAndMachineSetting) {
  add(2, 500.0);
  connect("VACC 3 HEBT\nMEFI 1 2 3 4 80.5 1.5 1e9 30\nMEFI 1 2 3 5 80.5 1.5 1e9 60\n");
  EXPECT_EQ(FSELECTVACC(p, 3), 3);
  EXPECT_EQ(FSELECTVACC(p, 9), 0);  // unknown: refused, the selection stays
  EXPECT_EQ(FGETSELECTEDVACC(p), 3);
  double energy = 0, focus = 0, intensity = 0, gantry = 0;
  EXPECT_EQ(FSELECTMEFI(p, 3, 1, 2, 3, 5, energy, focus, intensity, gantry), 1);
  EXPECT_EQ(energy, 80.5);
  EXPECT_EQ(gantry, 60.0);
  EXPECT_EQ(FSELECTMEFI(p, 3, 9, 9, 9, 9, energy, focus, intensity, gantry), 0);
  int e = 0, f = 0, i = 0, fourth = 0;
  FGETMEFIVALUE(p, energy, focus, intensity, gantry, e, f, i, fourth);
  EXPECT_EQ((std::array<int, 4>{e, f, i, fourth}), (std::array<int, 4>{1, 2, 3, 5}));
  EXPECT_EQ(focus, 1.5);
  const double commits = machine_value("SIM_COMMIT_COUNT");
  EXPECT_EQ(FEXECUTECHANGES(p, 1), 1);
  EXPECT_EQ(machine_value("SIM_COMMIT_COUNT"), commits + 1);
}

}  // namespace
}  // namespace tarvo::testing
