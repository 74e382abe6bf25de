// The online position-correction workflow on a line of four steerers, a varied quadrupole and a
// grid pair: the row set-up by grid, the step locks of the procedure, the registrations by row
// kind, the readings given in the command arguments, and the calls that have no meaning.
#include "operator/online_correction.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "optics/optics_line.h"
#include "support/working_folder.h"
#include "platform/fio/unit_table.h"

namespace tarvo::testing {
namespace {


struct OnlineCorrection : OpticsLine {
  WorkingFolder here{t.dir.path};
  int sx1 = 0, sx2 = 0, sy1 = 0, sy2 = 0, q = 0, grid = 0, partner = 0;
  CenteringData& rows = p.CENTERING_DATA;
  TwoOpticsCorrection& two = p.CORRECTION_DATA.two_optics;
  OnlineCorrectionState& s = p.CORRECTION_DATA.online;

  OnlineCorrection() {
    sx1 = add(21, 0.0, 0.0, 1, "XST1");
    drift(500.0);
    sx2 = add(21, 0.0, 0.0, 1, "XST2");
    sy1 = add(22, 0.0, 0.0, 1, "YST1");
    drift(500.0);
    sy2 = add(22, 0.0, 0.0, 1, "YST2");
    drift(500.0);
    q = add(3, 300.0, 0.002, 0, "Q1");
    drift(1500.0);
    grid = add(29, 0.0, 0.0, 0, "GRID1");
    partner = add(30);
    for (int m : {grid, partner}) table.param(m, 8) = 1.0;
    VARUS(p);
    row(2, 9);  // row 1 stays empty: the set-up finds row 2
  }
  void row(int r, int kind) {
    const auto k = static_cast<std::size_t>(r);
    rows.MBA_COUNT = std::max(rows.MBA_COUNT, r);
    rows.MBA_KIND[k] = kind;
    rows.MBA_LINE[k] = r;
    rows.MBA_DEVICE[k][MBA_H_GRID_1] = "GRID1";
    rows.MBA_DEVICE[k][MBA_V_GRID_1] = "GRID1V";
    rows.MBA_DEVICE[k][MBA_H_STEERER_1] = "XST1";
    rows.MBA_DEVICE[k][MBA_H_STEERER_2] = "XST2";
    rows.MBA_DEVICE[k][MBA_V_STEERER_1] = "YST1";
    rows.MBA_DEVICE[k][MBA_V_STEERER_2] = "YST2";
    rows.MBA_QUAD[k][1] = "Q1";
    rows.MBA_TARGET[k][1] = 0.5;
    rows.MBA_TARGET[k][2] = -0.3;
  }
  // The grid readings typed as command arguments 4 (x) and 5 (y).
  void readings(double x, double y) {
    p.ARG_RECORD.ARG_VALUE[4] = x;
    p.ARG_RECORD.ARG_VALUE[5] = y;
    p.ARG_RECORD.ARG_GIVEN_BITS = 8 | 16;
  }
  void protocol_on() {
    fio::OpenOptions o;
    o.file = t.dir.file("prot");
    p.units.open(p.UNIT_TABLE[UNIT_PROTOCOL], o);
    p.RUN_FLAGS.protocol_switch = -1;
  }
  // The protocol's lines without their trailing blanks.
  std::string protocol() {
    p.units.close(p.UNIT_TABLE[UNIT_PROTOCOL]);
    std::istringstream in(t.dir.read("prot"));
    std::string text, line;
    while (std::getline(in, line)) text += line.erase(line.find_last_not_of(' ') + 1) + "\n";
    return text;
  }
};

TEST_F(OnlineCorrection, RowSetUpByGridAndTheStepsInTheirOrder) {
  protocol_on();
  EXPECT_EQ(CORNELIA(p, -2), 0);  // locked at the start
  EXPECT_EQ(CORNELIA(p, sx1), 0);  // no row names that element as its grid
  EXPECT_EQ(CORNELIA(p, grid - 1), 2);
  EXPECT_EQ(rows.MBA_CURRENT, 2);
  EXPECT_EQ((std::array{s.MONX, s.MONY, s.STX1, s.STX2, s.STY1, s.STY2}), (std::array{grid, partner, sx1, sx2, sy1, sy2}));
  EXPECT_EQ(s.CKIND, 9);
  EXPECT_EQ((std::array{two.NQP, two.IQP[1], two.IVON, two.IBIS}), (std::array{1, q, q, q}));

  readings(1.2, -0.4);
  EXPECT_EQ(CORNELIA(p, -1), -1);
  EXPECT_EQ(two.NSTE, 4);
  EXPECT_EQ(two.NPO, 2);
  EXPECT_EQ(table.param(grid, 7), 1.2);
  EXPECT_EQ(p.CORRECTION_DATA.XI[1], 1.2);
  EXPECT_EQ(p.CORRECTION_DATA.DXI[1], 0.5);  // the row's target
  EXPECT_EQ(p.CORRECTION_DATA.XI[2], -0.4);
  EXPECT_EQ(p.CORRECTION_DATA.DXI[2], -0.3);
  EXPECT_EQ(CORNELIA(p, -15), 0);      // only after −8
  EXPECT_EQ(CORNELIA(p, -115), -115);  // without the lock
  EXPECT_EQ(CORNELIA(p, -9), 0);
  EXPECT_EQ(CORNELIA(p, -8), -8);
  EXPECT_NEAR(two.F1F2[1][2], 0.9 * two.F1F2[1][1], 1e-7);  // no optics-2 file: 90 % of optics 1
  EXPECT_EQ(CORNELIA(p, -109), -109);
  EXPECT_EQ(CORNELIA(p, -2), -2);
  EXPECT_EQ(two.NPO, 4);  // the same grid pair again: the response is square
  EXPECT_EQ(CORNELIA(p, -2), 0);  // once after each −1
  EXPECT_EQ(CORNELIA(p, -4), 0);
  EXPECT_EQ(CORNELIA(p, -3), -3);
  EXPECT_EQ(CORNELIA(p, -3), 0);
  EXPECT_EQ(CORNELIA(p, -4), -4);

  const std::string prot = protocol();
  for (const char* text :
       {" --- Start cornelia(   -2)\n iel,jel=     0     0\n --- Ende cornelia\n",
        " --- Positionsmesser \"GRID1V          \" gefunden (", " --- Positionsmesser \"GRID1           \" gefunden (",
        " --- Steerer: XST1            XST2            YST1            YST2                2\n",
        " --- cornelia (-1), Steerer: stx1,stx2,sty1,sty2=    2    4    5    7 mode= 9\n",
        " Magnete werden ausgelesen; das ist Optik 2\n", " Quadrupole:Q1\n",
        "    Steerer:XST1      XST2      YST1      YST2\n"})
    EXPECT_NE(prot.find(text), std::string::npos) << text << "\n" << prot;
}

TEST_F(OnlineCorrection, RowKindDecidesWhatIsRegistered) {
  row(2, 10);
  readings(1.0, 2.0);
  CORNELIA(p, grid - 1);
  CORNELIA(p, -1);
  EXPECT_EQ(two.NSTE, 2);
  EXPECT_EQ((std::array{two.STNR[1], two.STNR[2]}), (std::array{sx1, sx2}));
  EXPECT_EQ((std::array{two.NPO, two.PGNR[1], two.PGMODE[1]}), (std::array{1, grid, 1}));

  row(2, 11);
  rows.MBA_CURRENT = 0;
  CORNELIA(p, grid - 1);
  CORNELIA(p, -1);
  EXPECT_EQ((std::array{two.STNR[1], two.STNR[2]}), (std::array{sy1, sy2}));
  EXPECT_EQ((std::array{two.NPO, two.PGNR[1], two.PGMODE[1]}), (std::array{1, grid, 3}));
  CORNELIA(p, -2);  // under optics 2 the partner with coordinate 3
  EXPECT_EQ((std::array{two.NPO, two.PGNR[2], two.PGMODE[2]}), (std::array{2, partner, 3}));
}

TEST_F(OnlineCorrection, CallsWithoutMeaningOrBeforeARowAreIgnored) {
  table.param(grid, 7) = 3.0;
  for (int mode : {-5, -6, -1}) EXPECT_EQ(CORNELIA(p, mode), 0) << mode;
  EXPECT_NE(output().find("noch kein Gitter gewählt, Schritt  -5"), std::string::npos) << output();
  for (int mode : {-18, -100, table.count}) EXPECT_EQ(CORNELIA(p, mode), 0) << mode;
  EXPECT_NE(output().find("Schritt   -18 ohne Bedeutung"), std::string::npos) << output();
  EXPECT_EQ(table.param(grid, 7), 3.0);  // nothing stored
  EXPECT_EQ(rows.MBA_CURRENT, 0);
  // The update step of the standard edition reads all elements without the console.
  EXPECT_EQ(CORNELIA(p, -17), -17);
  EXPECT_EQ(output().find("Kommandozeile"), std::string::npos);
}

TEST_F(OnlineCorrection, GivenTargetsBecomeTheRowsAndAShiftTakesThem) {
  CORNELIA(p, grid - 1);
  readings(0.8, 0.1);
  p.ARG_RECORD.ARG_VALUE[6] = 0.25;
  p.ARG_RECORD.ARG_VALUE[7] = -0.75;
  p.ARG_RECORD.ARG_GIVEN_BITS |= 32 | 64;
  CORNELIA(p, -5);
  EXPECT_EQ(rows.MBA_TARGET[2][1], 0.25);
  EXPECT_EQ(rows.MBA_TARGET[2][2], -0.75);
  p.ARG_RECORD.ARG_GIVEN_BITS = 0;
  CORNELIA(p, -5);  // without given readings the row's targets come back in the arguments
  EXPECT_EQ(p.ARG_RECORD.ARG_VALUE[6], 0.25);
  EXPECT_EQ(p.ARG_RECORD.ARG_VALUE[5], 0.1);  // the grid's last reading (no device link here)
}

}  // namespace
}  // namespace tarvo::testing
