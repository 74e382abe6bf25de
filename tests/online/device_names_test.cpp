// Device names, units and conversions between the element table and the control system.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "online/device_names.h"

namespace tarvo {
namespace {

// Checks the free functions that turn a nomenclature and element type into control-system names,
// convert strengths between the element table and the control system, and pick the rigidity and
// energy names for a nomenclature's stage. Every expected name is compared after padded(…, 14),
// which is the width these functions return.
std::string p14(const std::string& s) { return padded(s, 14); }

TEST(DeviceNames, DvmNamesByTypeAndPlaneLetter) {
  struct Case {
    const char* nomenclature;
    int type;
    const char* name;
  } cases[] = {
      {"I1QT53", 3, "kL_I1QT53"},  {"I1MS2", 23, "ks_I1MS2"},    {"S1ME1I", 5, "dax_S1ME1I"},
      {"H1MS2H", 21, "ax_H1MS2"},  {"H2MS1H", 21, "ax_H2MS1H"},  {"S1MS3H", 21, "ax_S1MS3"},
      {"AH1MS2", 21, "ax_AH1MS2"}, {"H1MS2V", 22, "ay_H1MS2"},   {"VX1MS2", 22, "ay_VX1MS2"},
      {"ABCDEFGH", 41, "KprimeL_ABCDEF"}, {"GRID1", 29, "GRID1"}, {"Q1", -3, "Q1"},
      {"I1QT53ABCDEFGH", 3, "kL_I1QT53AB"},
  };
  // Type 3 gives kL_, 23 gives ks_, 5 gives dax_, 21 gives ax_, 22 gives ay_ and 41 gives KprimeL_
  // with the nomenclature cut to six characters. Grids and negative types pass the name unchanged.
  // A long name is cut to fit 14 characters. A trailing plane letter is dropped only in some
  // cases: H1MS2H drops it and H2MS1H keeps it.
  for (const Case& c : cases) EXPECT_EQ(KONV_NOMEN2DVM(c.nomenclature, c.type), p14(c.name)) << c.nomenclature;
}

TEST(DeviceNames, RampNamesKeepThePlaneLetterAndGiveSolenoidsNoPrefix) {
  EXPECT_EQ(KONV_NOMEN2RAMP("I1QT53", 3), p14("kL_I1QT53"));
  EXPECT_EQ(KONV_NOMEN2RAMP("H1MS2H", 21), p14("ax_H1MS2H"));
  EXPECT_EQ(KONV_NOMEN2RAMP("ABCDEFGH", 41), p14("KprimeL_ABCDEF"));
  // Solenoids get no prefix, and an empty nomenclature still gets its type's prefix.
  EXPECT_EQ(KONV_NOMEN2RAMP("ABC", 23), p14("ABC"));
  EXPECT_EQ(KONV_NOMEN2RAMP("", 3), p14("kL_"));
  EXPECT_EQ(KONV_NOMEN2RAMP("", 23), p14(""));
  EXPECT_EQ(KONV_NOMEN2RAMP("I1QT53ABCDEFGH", 3), p14("kL_I1QT53AB"));
}

TEST(DeviceNames, ConversionsAreInverseAndRefuseZeroLength) {
  // A quadrupole of 200 mm with k = −0.002/mm: K1·L = 0.002² · 200 · 1000 = 0.8 per m, focusing.
  EXPECT_NEAR(*KONV_TARVOTOMAD(-0.002, 3, 200.0), 0.8, 1e-12);
  // Inverse: k = −√(0.8/(200·1000)) = −0.002, negative because a positive K1·L focuses.
  EXPECT_NEAR(*KONV_MADTOTARVO(0.8, 3, 200.0), -0.002, 1e-15);
  EXPECT_EQ(*KONV_MADTOTARVO(0.0, 3, 200.0), 0.0);
  // A zero or negative length gives an empty result instead of a value.
  EXPECT_FALSE(KONV_TARVOTOMAD(0.002, 3, 0.0));
  EXPECT_FALSE(KONV_MADTOTARVO(0.8, 3, -1.0));
  for (int type : {5, 21, 22, 41}) EXPECT_DOUBLE_EQ(*KONV_MADTOTARVO(*KONV_TARVOTOMAD(0.0123, type, 1.0), type, 1.0), 0.0123);
  // A solenoid sent and read back keeps its magnitude, never its sign.
  EXPECT_DOUBLE_EQ(*KONV_MADTOTARVO(*KONV_TARVOTOMAD(2 * 0.25, 23, 1.0), 23, 1.0), -0.25);
  // A grid (type 29) has no conversion.
  EXPECT_FALSE(KONV_TARVOTOMAD(1.0, 29, 1.0));
  EXPECT_EQ(GET_KELE_COLUMNS(41), 5);
  EXPECT_EQ(GET_KELE_COLUMNS(30), 6);
}

TEST(DeviceNames, EnergyAndRigidityNamesByStage) {
  struct Case {
    const char* nomenclature;
    const char* rigidity;
    const char* energy;
  } cases[] = {
      {"S1ME1I", "BRHO_MEBT", "E_MEBT"},     {"S4MU1E", "BRHO_HEBT", "E_EXTR"},  {"S4MU2E", "BRHO_HEBT", "E_EXTR"},
      {"H3QD11", "BRHO_HEBT", "E_HEBT"},     {"L1QD1", "BRho_SOURCE", "E_SOURCE"}, {"R2", "BRho_SOURCE", "E_SOURCE"},
      {"N1", "BRHO_SOURCE", "E_SOURCE"},     {"I1MO1", "BRHO_SOURCE", "E_SOURCE"}, {"I1MS2", "BRHO_DTLEXIT", "E_DTLEXIT"},
      {"I1DG3", "BRHO_DTLEXIT", "E_DTLEXIT"}, {"I1QT53", "BRHO_DTLEXIT", "E_DTLEXIT"}, {"I1QT53XY", "", ""},
      {"i1qt53", "", ""},                    {" I1QT53", "", ""},                 {"M5", "BRHO_MEBT", "E_MEBT"},
  };
  for (const Case& c : cases) {
    // Matching is exact. Lower case, a leading blank, or the eight-character I1QT53XY give empty
    // names. L1 and R2 give the mixed-case BRho_SOURCE, while N1 and I1MO1 give BRHO_SOURCE.
    EXPECT_EQ(GET_BRHO_NOMEN(c.nomenclature), p14(c.rigidity)) << c.nomenclature;
    EXPECT_EQ(GET_E_NOMEN(c.nomenclature), p14(c.energy)) << c.nomenclature;
  }
}

}  // namespace
}  // namespace tarvo
