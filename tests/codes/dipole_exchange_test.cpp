// The one-dipole exchange with the stand-in TRANSPORT program: the first bend of the example line
// exchanged keeps the line's first-order matrix, the way back restores the element table, and a
// missing program, a broken listing or a refused group leave the table as it was.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "codes/dipole_exchange.h"
#include "exchange/backup_and_transport.h"
#include "interp/path_names.h"
#include "listing/listing_fixture.h"
#include "model/preparation_pass.h"
#include "optics/matrix_engine.h"
#include "model/undo_journal.h"

namespace tarvo::testing {
namespace {

struct TableCopy {
  int count = 0;
  std::vector<std::array<std::int32_t, 4>> codes;
  std::vector<std::array<double, 5>> params;
  std::vector<std::string> texts;
  // The elements 1..count and `beyond` more slots behind them.
  explicit TableCopy(const ElementTable& t, int beyond = 3) : count(t.count) {
    for (int i = 1; i <= t.count + beyond; ++i) {
      codes.push_back(t.ELEMENT_CODES[static_cast<std::size_t>(i)]);
      params.push_back(t.ELEMENT_PARAMS[static_cast<std::size_t>(i)]);
      const ElementText& e = t.ELEMENT_TEXT[static_cast<std::size_t>(i)];
      texts.push_back(e.label.str() + "|" + e.second_text.str() + "|" + e.xl.str() + "|" + e.xxl.str() + "|" +
                      t.ELEMENT_NOMEN[static_cast<std::size_t>(i)].str());
    }
  }
  bool operator==(const TableCopy&) const = default;
};

struct DipoleExchange : ::testing::Test {
  ListingProgram l{Example::TwoBends};
  Program& p = l.p;
  ElementTable& t = p.ELEMENT_TABLE;
  static constexpr int D1 = 8;  // the first dipole of the example line, between its two faces

  DipoleExchange() {
    p.PATH_NAMES.slot[PATH_PROGRAM_FOLDER] = l.t.dir.path.string() + "/";
    std::filesystem::copy_file(TRANSPORT_PROGRAM_FOR_TESTS, l.t.dir.path / "Transport-T");
    p.CALC_CONTROL.CALC_DIMENSION = 6;
    p.HIGHER_ORDER.UNIT_FACTORS = {10.0, 0.001, 10.0, 0.001, 10.0, 0.01};
    p.CALC_CONTROL.END_ELEMENT = t.count;
    VARUS(p);
  }
  ~DipoleExchange() override {
    unsetenv("TARVO_STAND_IN_CUT");
    unsetenv("TARVO_STAND_IN_EXIT");
  }
  Matrix6 line_matrix() {
    VARUS(p);
    MATRIX(p);
    return p.TRANSFER_MATRICES.CUMULATIVE_MATRIX;
  }
};

TEST_F(DipoleExchange, ExchangedDipoleKeepsTheFirstOrderMatrixAndTheWayBackRestoresTheTable) {
  const TableCopy before(t, 0);
  const Matrix6 m0 = line_matrix();
  ASSERT_EQ(t.type(D1), 5);
  EXPECT_EQ(TRANS_EL(p, D1), D1);
  // The deck of the dipole between its faces.
  EXPECT_EQ(l.t.dir.read("D1.tra"),
            "'     3  D1              '\n0\n 1.   1. 0. 1. 0. 0. 0.  0.551643984923;\n 17. 3.; 13. 3.;\n"
            " 16. 7.   0.35000;\n 16. 8.   4.00000;\n 16. 4.   3.50000;\n 16. 5.   3.00000;\n 16. 12.   0.00000;\n"
            " 16. 13.   0.00000;\n 2.   15.00000;\n 4.   0.523598775598 18.400862670249  0.000000000000;\n 2.   15.00000;\n"
            " 13. 30. ; 13. 4. ;   SENTINEL\n");
  // The group is parked and its copy with the matrix element stands behind it.
  EXPECT_EQ(t.type(D1 - 1), 760);
  EXPECT_EQ(t.type(D1), 758);
  EXPECT_EQ(t.type(D1 + 1), 760);
  EXPECT_EQ(t.type(D1 + 3), 32);
  EXPECT_EQ(t.subtype(D1 + 3), 3);
  EXPECT_EQ(t.count, before.count + 3);
  EXPECT_EQ(p.HIGHER_ORDER.SLOT_ORDER[3], 3);
  const Matrix6 m1 = line_matrix();
  for (int i = 1; i <= 4; ++i)
    for (int k : {1, 2, 3, 4, 6}) EXPECT_NEAR(m1(i, k), m0(i, k), 1e-6 * std::max(1.0, std::fabs(m0(i, k)))) << i << "," << k;

  EXPECT_EQ(TRANS_EL(p, D1 + 3), D1 + 3);
  VARUS(p);
  EXPECT_EQ(TableCopy(t, 0), before);
}

// The exchange is one undo step: undo gives the table back field for field, redo the exchanged
// one; the way back by the matrix element is a step of its own as well.
TEST_F(DipoleExchange, OneUndoTakesTheExchangeBack) {
  t.ELEMENT_NOMEN[static_cast<std::size_t>(D1)] = "DEVICE-D1";
  const TableCopy before(t, 0);
  const int end = p.CALC_CONTROL.END_ELEMENT;
  ASSERT_EQ(TRANS_EL(p, D1), D1);
  ASSERT_EQ(t.type(D1 + 3), 32);
  const TableCopy exchanged(t, 0);
  EXPECT_EQ(UNDO_STATE(p), 1);
  EXPECT_GT(UNDO_BACK(p, 0), 0);
  EXPECT_EQ(TableCopy(t, 0), before);
  EXPECT_EQ(p.CALC_CONTROL.END_ELEMENT, end);
  EXPECT_GT(UNDO_FORWARD(p, 0), 0);
  EXPECT_EQ(TableCopy(t, 0), exchanged);

  ASSERT_EQ(TRANS_EL(p, D1 + 3), D1 + 3);
  EXPECT_EQ(TableCopy(t, 0), before);
  EXPECT_GT(UNDO_BACK(p, 0), 0);
  EXPECT_EQ(TableCopy(t, 0), exchanged);
}

TEST_F(DipoleExchange, FailuresLeaveTheTableAsItWas) {
  const TableCopy before(t);
  const HigherOrder slots = p.HIGHER_ORDER;
  // An undo step made before stays undoable.
  UNDO_MERK(p, UNDO_PARAMETER, 1, 3);
  UNDO_CLOSE(p);
  const struct {
    const char* name;
    const char* cut;
    const char* exit;
    bool program;
    const char* shown;
  } cases[] = {
      {"no program", nullptr, nullptr, false, "startete nicht"},
      {"non-zero exit", nullptr, "4", true, "endete mit dem Code    4"},
      {"listing cut", "1", nullptr, true, "keine vollständige Matrix 1. Ordnung"},
  };
  for (const auto& c : cases) {
    if (!c.program) std::filesystem::rename(l.t.dir.path / "Transport-T", l.t.dir.path / "elsewhere");
    if (c.cut) setenv("TARVO_STAND_IN_CUT", c.cut, 1);
    if (c.exit) setenv("TARVO_STAND_IN_EXIT", c.exit, 1);
    take_shown(l.t);
    EXPECT_EQ(TRANS_EL(p, D1), D1) << c.name;
    const std::string shown = take_shown(l.t);
    EXPECT_NE(shown.find(c.shown), std::string::npos) << c.name << "\n" << shown;
    EXPECT_NE(shown.find("der Dipol bleibt unverändert"), std::string::npos) << c.name;
    EXPECT_EQ(TableCopy(t), before) << c.name;
    EXPECT_EQ(UNDO_STATE(p), 1) << c.name;
    for (int m = 1; m <= HIGHER_ORDER_SLOTS; ++m) EXPECT_EQ(p.HIGHER_ORDER.SLOT_ORDER[m], slots.SLOT_ORDER[m]) << c.name;
    if (!c.program) std::filesystem::rename(l.t.dir.path / "elsewhere", l.t.dir.path / "Transport-T");
    unsetenv("TARVO_STAND_IN_CUT");
    unsetenv("TARVO_STAND_IN_EXIT");
  }
}

TEST_F(DipoleExchange, RefusalsAndOtherTypes) {
  const TableCopy before(t);
  // Every matrix number from 3 to 10 in use.
  for (int m = 3; m <= 10; ++m) {
    const int k = ++t.count;
    t.clear_element(k);
    t.type(k) = m % 2 == 0 ? 32 : 785;
    t.subtype(k) = m;
  }
  take_shown(l.t);
  EXPECT_EQ(TRANS_EL(p, D1), D1);
  EXPECT_NE(take_shown(l.t).find("keine freie TRANSPORT-Matrix-Nr."), std::string::npos);
  EXPECT_EQ(t.type(D1), 5);
  t.count = before.count;
  // A matrix element without a parked dipole before it.
  const int lone = ++t.count;
  t.clear_element(lone);
  t.type(lone) = 32;
  t.subtype(lone) = 3;
  EXPECT_EQ(TRANS_EL(p, lone), lone);
  EXPECT_NE(take_shown(l.t).find("kein geparkter Dipol"), std::string::npos);
  EXPECT_EQ(t.type(lone), 32);
  t.count = before.count;
  // A quadrupole gets its note, a drift nothing.
  EXPECT_EQ(TRANS_EL(p, 3), 3);
  EXPECT_NE(take_shown(l.t).find("Quadrupole kommen später!"), std::string::npos);
  EXPECT_EQ(TRANS_EL(p, 2), 0);
  EXPECT_EQ(take_shown(l.t), "");
}

}  // namespace
}  // namespace tarvo::testing
