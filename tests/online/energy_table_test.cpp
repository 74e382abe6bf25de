// The energy table: energies and focus values by index from the last file of the folder
// "Energietabelle", with the defaults outside the table and without a file.
#include <gtest/gtest.h>

#include <filesystem>

#include "online/device_access.h"
#include "program/program.h"
#include "support/test_program.h"

namespace tarvo {
namespace {

// Checks that OPEN_VORANDA reads the energy table from the file b_new.txt, not a_old.txt, in the
// folder Energietabelle. It then checks that VORANDA and VORANDA_FOK give energies and focus
// values by index, with fixed defaults outside the table and when no file exists.
TEST(EnergyTable, ValuesByIndexFromTheLastFileOfTheFolder) {
  testing::TestProgram t;
  Program& p = t.p();
  std::filesystem::create_directory(t.dir.path / "Energietabelle");
  t.dir.write("Energietabelle/a_old.txt", " E# E F1\n1 10.0 9 9 9 9 9 9\n");
  t.dir.write("Energietabelle/b_new.txt",
              " E# E F1 F2 F3 F4 F5 F6\n"
              "1 80.0 1.1 1.2 1.3 1.4 1.5 1.6\n"
              "2 100.0 2.1 2.2 x 2.4 2.5 2.6\n"
              "300 999.0 9 9 9 9 9 9\n");
  EXPECT_EQ(OPEN_VORANDA(p), 0);
  struct Case {
    int index;
    float energy;
  };
  // Index 0 gives 78.0, while 256 and −1 lie outside the table and give 1.0.
  for (const Case& c : {Case{1, 80.0f}, Case{2, 100.0f}, Case{0, 78.0f}, Case{256, 1.0f}, Case{-1, 1.0f}})
    EXPECT_FLOAT_EQ(VORANDA(p, c.index), c.energy) << c.index;
  struct FocusCase {
    int index, k;
    float focus;
  };
  // The unparsable "x" reads as 0. Focus column 8 lies past the six columns and gives 0, and so
  // does row 300, which is beyond the table.
  for (const FocusCase& c : {FocusCase{1, 1, 1.1f}, FocusCase{2, 6, 2.6f}, FocusCase{2, 3, 0.0f}, FocusCase{2, 8, 0.0f},
                             FocusCase{300, 1, 0.0f}})
    EXPECT_FLOAT_EQ(VORANDA_FOK(p, c.index, c.k), c.focus) << c.index << " " << c.k;
  EXPECT_NE(t.output().find(" E=     80.00 (acc=  1)"), std::string::npos) << t.output();
  EXPECT_NE(t.output().find(" E002 F=     2.600 (fok=6)"), std::string::npos) << t.output();
}

TEST(EnergyTable, WithoutAFileEveryEnergyIsOne) {
  testing::TestProgram t;
  Program& p = t.p();
  // OPEN_VORANDA returns 1 when there is no table file and 0 when it read one.
  EXPECT_EQ(OPEN_VORANDA(p), 1);
  EXPECT_FLOAT_EQ(VORANDA(p, 5), 1.0f);
  EXPECT_FLOAT_EQ(VORANDA_FOK(p, 5, 1), 0.0f);
}

}  // namespace
}  // namespace tarvo
