// Results of commands on small lines typed in full on the terminal: a cyclic shift that would cut
// a block, shifts and turns of the reference ray followed by the elements behind them, pole faces
// at 90 degrees, and an undo of one change larger than the undo journal.
#include <gtest/gtest.h>

#include <string>

#include "e2e/run_tarvo.h"

namespace tarvo::e2e {
namespace {

struct CoreResults : ::testing::Test {
  ScratchFolder folder;
  // Runs the typed lines in English, on an emptied line unless `keep` (then on "-2D-").
  std::string run(const std::string& typed, bool keep = false) {
    const std::string start = keep ? "LANG,'E'\nSKIP,'-2D-'\n" : "LANG,'E'\nDELE,1,1000\n";
    const RunResult r = run_tarvo(TARVO_BINARY, {"--terminal"}, start + typed + "EXIT\n", folder.path);
    EXPECT_EQ(r.exit_code, 0) << r.errors;
    return r.output;
  }
};

const std::string HEADING =
    "   no  label      v typ div   length    q const/cur.rad  x apert y apert   B,B'     ...*l\n";

TEST_F(CoreResults, CyclicShiftThatWouldCutABlockIsRefusedAndChangesNothing) {
  // A x2 block (elements 3 to 7) over three drifts of 800 mm: 7200 mm in all.
  const std::string line = HEADING +
                           "    1: D1         0  2  1   1200.0000\n"
                           "    2: D2         0  2  1   1200.0000\n"
                           "    3: B        --- 13  2\n"
                           "    4: D3         0  2  1    800.0000\n"
                           "    5: D4         0  2  1    800.0000\n"
                           "    6: D5         0  2  1    800.0000\n"
                           "    7: E        --- 13  0\n"
                           "   system ends here (==>teil/ ==>ganz)\n"
                           " The length of this segment is     7200.000 mm\n";
  const std::string refused = " +++ error: the range cuts a block or a tool box\n";
  const std::string out = run(
      "INPU,'D1',0,2,1,1200,0\n'D2'\n'B',0,13,2,0,0\n'D3',0,2,1,800,0\n'D4'\n'D5'\n'E',0,13,0,0,0\n\n"
      "ZYKL,4,0\nZYKL,3,1000\nAELE,1,20\n");
  EXPECT_TRUE(has_lines(out, " enter command: ZYKL,4,0\n" + refused + " enter command: ZYKL,3,1000\n" + refused +
                                 " enter command: AELE,1,20\n" + line))
      << out;
  // A start at the block's opening bracket keeps it whole.
  const std::string whole = run(
      "INPU,'D1',0,2,1,1200,0\n'D2'\n'B',0,13,2,0,0\n'D3',0,2,1,800,0\n'D4'\n'D5'\n'E',0,13,0,0,0\n\nZYKL,3,0\nAELE,1,3\n");
  EXPECT_TRUE(has_lines(whole, " enter command: AELE,1,3\n" + HEADING +
                                   "    1: B        --- 13  2\n"
                                   "    2: D3         0  2  1    800.0000\n"))
      << whole;
}

TEST_F(CoreResults, ElementsBehindAShiftOrTurnOfTheRayFollowIt) {
  // A turn of 0.5 degrees, then 1000 mm of drift: x = 1000 mm × 8.727 mrad.
  const std::string turned = run("INPU,'S',0,16,-14,0,0,0.5\n'D',0,2,1,1000,0\n*\nMATR\nAUSG\n");
  EXPECT_TRUE(has_lines(turned, " Ref.p:      8.727 0.0087266        0.000 0.0000000       -0.038 0.0000000\n"))
      << turned;
  // A shift of −3 mm imaged by a thin lens of 1000 mm focal length between two drifts of its
  // focal length: the ray crosses the axis at the end with the slope 3 mrad.
  const std::string shifted = run("INPU,'S',0,16,-14,0,3,0\n'D1',0,2,1,1000,0\n'L',0,1,0,0,-0.001\n'D2',0,2,1,1000,0\n*\nMATR\nAUSG\n");
  EXPECT_TRUE(has_lines(shifted, " Ref.p:      0.000 0.0030000        0.000 0.0000000       -0.005 0.0000000\n"))
      << shifted;
}

TEST_F(CoreResults, PoleFaceAtNinetyDegreesStopsTheCalculation) {
  const std::string out = run("INPU,'D',0,2,1,1000,0\n'PF',0,7,0,90,1000\n'DI',0,5,1,30,1000\n'D2',0,2,1,1000,0\n*\nMATR\n");
  EXPECT_TRUE(has_lines(out,
                        " enter command: MATR\n"
                        " +++ error: pole face PF               (    2) with radius 0 or angle 90 degrees - calculation stopped\n"))
      << out;
  EXPECT_EQ(out.find("E+16"), std::string::npos) << out;
}

TEST_F(CoreResults, UndoOfAChangeLargerThanTheJournalChangesNothingAndSaysSo) {
  std::string typed = "KELE,2,5,-0.0040\n";
  for (int k = 0; k < 5000; ++k) typed += "2,5,-0.0050\n";
  typed += "2,5,-0.0060\n*\nRSET\nAELE,2,2\n";
  const std::string out = run(typed, true);
  EXPECT_TRUE(has_lines(out, " --- warning: this change is too large for the undo journal; it cannot be undone\n")) << out;
  EXPECT_TRUE(has_lines(out,
                        " enter command: RSET\n"
                        " +++ error: the last change was too large for the undo journal; nothing was undone\n"
                        " enter command: AELE,2,2\n" +
                            HEADING +
                            "    2: QF1        1  3  1    200.0000    -0.0060000000    30.00   30.00 -66.24310 -13.24862\n"))
      << out;
}

}  // namespace
}  // namespace tarvo::e2e
