// The TRANSPORT listing reader: a complete listing fills its slot with the unit factors applied;
// cut, faulty and misnumbered listings store only complete parts or nothing, naming the line.
#include <gtest/gtest.h>

#include <string>

#include "codes/codes_fixture.h"
#include "codes/transport_listing.h"
#include "exchange/exchange_import.h"

namespace tarvo::testing {
namespace {

// A listing of matrix `number` with first-order entries r(i,k) = i + k/10, second-order
// coefficients 0.01·j and third-order 0.001·j (j the coefficient's place in its row), and a length.
struct Listing {
  std::string title = "0  \"3  D1\"";
  int rows1 = 6, rows2 = 5, rows3 = 4;  // rows written of each part
  std::string coordinate_override;      // replaces the digits of the first second-order group
  bool length = true;

  std::string text() const {
    std::string s = " TRANSPORT\n\n" + title + "\n some text\n *TRANSFORM 1*\n\n";
    for (int i = 1; i <= rows1; ++i) {
      for (int k = 1; k <= 6; ++k) s += " " + std::to_string(i + k / 10.0);
      s += "  extra words\n";
    }
    if (rows1 < 6 || rows2 == 0) return s;
    s += " *2ND ORDER TRANSFORM*\n";
    for (int i = 1; i <= rows2; ++i) s += groups(i, 2);
    if (rows2 < 5) return s;
    s += "\n *3RD ORDER TRANSFORM*\n";
    for (int i = 1; i <= rows3; ++i) s += groups(i, 3);
    if (length && rows3 == 4) s += " 0 *LENGTH* 2.5 M\n";
    return s;
  }
  std::string groups(int row, int order) const {
    std::string s;
    int j = 0;
    for (int c = 1; c <= 6; ++c)
      for (int b = 1; b <= c; ++b) {
        if (order == 2) {
          std::string d = std::to_string(b) + std::to_string(c);
          if (row == 1 && j == 0 && !coordinate_override.empty()) d = coordinate_override;
          s += " " + std::to_string(row) + " " + d + " " + std::to_string(0.01 * (j + 1));
          if (++j % 8 == 0) s += "\n";
          continue;
        }
        for (int a = 1; a <= b; ++a) {
          s += " " + std::to_string(row) + " " + std::to_string(a) + std::to_string(b) + std::to_string(c) + " " +
               std::to_string(0.001 * (j + 1));
          if (++j % 8 == 0) s += "\n";
        }
      }
    if (s.back() != '\n') s += "\n";
    return s;
  }
};

struct TransportListing : CodesFixture {
  HigherOrder& h = p.HIGHER_ORDER;
  int matrix_element = 0;
  TransportListing() {
    h.UNIT_FACTORS = {10.0, 0.001, 10.0, 0.001, 10.0, 0.01};
    matrix_element = add(32, 100, 0, 3);
    add(32, 100, 1.0, 3);  // a strength of its own: keeps its length
    add(32, 100, 0, 4);    // another slot
    h.FIRST_ORDER[3](1, 1) = -7.0;
    h.T(3, 1, 1) = -7.0;
    h.U(3, 1, 1) = -7.0;
    h.SLOT_ORDER[3] = 3;
  }
  int read(const std::string& text) {
    t.dir.write("l.out", text);
    fio::OpenOptions o;
    o.file = t.dir.file("l.out");
    o.status = fio::FileStatus::Old;
    EXPECT_EQ(p.units.open(40, o), 0);
    const int status = TRANSPORT_IMPORT(p, 40);
    p.units.close(40);
    return status;
  }
};

TEST_F(TransportListing, CompleteListingFillsTheSlotInInternalUnits) {
  EXPECT_EQ(read(Listing{}.text()), 0);
  EXPECT_EQ(h.SLOT_ORDER[3], 3);
  EXPECT_DOUBLE_EQ(h.FIRST_ORDER[3](1, 1), 1.1);
  EXPECT_DOUBLE_EQ(h.FIRST_ORDER[3](1, 2), 1.2 * 10.0 / 0.001);  // cm/mrad -> mm/rad
  EXPECT_DOUBLE_EQ(h.FIRST_ORDER[3](6, 6), 6.6);
  EXPECT_DOUBLE_EQ(h.T(3, 1, 1), 0.01 * 10.0 / 10.0 / 10.0);      // x·x in row x
  EXPECT_DOUBLE_EQ(h.T(3, 2, 21), 0.21 * 0.001 / 0.01 / 0.01);    // δ·δ in row x'
  EXPECT_DOUBLE_EQ(h.U(3, 4, 56), 0.056 * 0.001 / 0.01 / 0.01 / 0.01);
  EXPECT_DOUBLE_EQ(table.param(matrix_element, 4), 2500.0);
  EXPECT_DOUBLE_EQ(table.param(matrix_element + 1, 4), 100.0);
  EXPECT_DOUBLE_EQ(table.param(matrix_element + 2, 4), 100.0);
  EXPECT_EQ(output(), "");
}

TEST_F(TransportListing, IncompleteOrFaultyListingsStoreOnlyCompleteParts) {
  struct Case {
    const char* name;
    Listing listing;
    int status;
    int order;          // slot order afterwards
    double r11;         // first-order (1,1) afterwards
    const char* shown;  // a text of the message shown
  };
  Listing cut_first, cut_second, first_only, bad_title, eleven, seven, row_short;
  cut_first.rows1 = 4;
  cut_second.rows2 = 3;
  first_only.rows2 = 0;
  bad_title.title = "0 \"x3  D1\"";
  eleven.title = "0 \"11 D1\"";
  seven.coordinate_override = "17";
  const Case cases[] = {
      {"first order cut", cut_first, 0, 3, -7.0, "keine vollständige Matrix 1. Ordnung"},
      {"second order cut", cut_second, 0, 1, 1.1, "Teil 2. Ordnung"},
      {"bad title", bad_title, 28, 3, -7.0, " Text beginnt nicht wie vereinbart mit der Matrix-Nr."},
      {"matrix 11", eleven, 28, 3, -7.0, "Matrix-Nr.         11"},
      {"coordinate 7", seven, 0, 1, 1.1, "Fehler in Zeile   14:  1 17"},
  };
  for (const Case& c : cases) {
    h.FIRST_ORDER[3](1, 1) = -7.0;
    h.SLOT_ORDER[3] = 3;
    clear_output();
    EXPECT_EQ(read(c.listing.text()), c.status) << c.name;
    EXPECT_EQ(h.SLOT_ORDER[3], c.order) << c.name;
    EXPECT_DOUBLE_EQ(h.FIRST_ORDER[3](1, 1), c.r11) << c.name;
    EXPECT_DOUBLE_EQ(h.T(3, 1, 1), -7.0) << c.name;
    EXPECT_DOUBLE_EQ(table.param(matrix_element, 4), 100.0) << c.name;
    EXPECT_NE(output().find(c.shown), std::string::npos) << c.name << "\n" << output();
  }
  // A listing that ends after its first order: order 1, nothing reported.
  clear_output();
  EXPECT_EQ(read(first_only.text()), 0);
  EXPECT_EQ(h.SLOT_ORDER[3], 1);
  EXPECT_EQ(output(), "");
}

TEST_F(TransportListing, RowWithAnUnreadableNumberOrTooFewWordsIsNamed) {
  // A word that is no number (NaN is none) in a first-order row.
  for (const std::string word : {"x.200000", "NaN"}) {
    SCOPED_TRACE(word);
    clear_output();
    std::string text = Listing{}.text();
    text.replace(text.find(" 3.100000 3.200000"), 18, " 3.100000 " + word);
    EXPECT_EQ(read(text), 0);
    EXPECT_EQ(h.SLOT_ORDER[3], 3);
    EXPECT_DOUBLE_EQ(h.FIRST_ORDER[3](1, 1), -7.0);
    EXPECT_NE(output().find("Fehler in Zeile    9:  3.100000 " + word), std::string::npos) << output();
  }
}

// A listing cut inside its last line ("2.5 M" cut to "2.") would give the matrix element a length
// of 2 m: the line the file ends inside is refused, and the length stays.
TEST_F(TransportListing, LastLineCutInsideItsValueIsNamed) {
  std::string text = Listing{}.text();
  text.resize(text.find(" 0 *LENGTH* 2.5") + 14);
  t.dir.write("cut.out", text);
  p.IMPORT_STATE.readers.TRANSPORT_IMPORT = [](Program& q, int unit) { return TRANSPORT_IMPORT(q, unit); };
  EXPECT_EQ(IMPORT(p, t.dir.file("cut.out"), "T", 1, 1), 2);
  EXPECT_EQ(h.SLOT_ORDER[3], 3);
  EXPECT_DOUBLE_EQ(h.FIRST_ORDER[3](1, 1), 1.1);
  EXPECT_DOUBLE_EQ(table.param(matrix_element, 4), 100.0);
  EXPECT_NE(output().find(" 0 *LENGTH* 2."), std::string::npos) << output();
  EXPECT_NE(output().find("die Datei endet mitten in dieser Zeile"), std::string::npos) << output();
}

TEST_F(TransportListing, EarlierBuildKeepsTheLastNumberAndGivesNoTabWarning) {
  TestProgram old("", BuildVariant::Earlier);
  old.p().HIGHER_ORDER.UNIT_FACTORS = h.UNIT_FACTORS;
  old.p().CODES_STATE.transport_matrix_number = 5;
  Listing l;
  l.title = "\t\"x  D1\"";
  old.dir.write("l.out", l.text());
  fio::OpenOptions o;
  o.file = old.dir.file("l.out");
  ASSERT_EQ(old.p().units.open(40, o), 0);
  EXPECT_EQ(TRANSPORT_IMPORT(old.p(), 40), 0);
  EXPECT_EQ(old.p().HIGHER_ORDER.SLOT_ORDER[5], 3);
  EXPECT_EQ(old.output(), "");
  // The later build warns about the tab.
  EXPECT_EQ(read(l.text()), 28);
  EXPECT_NE(output().find("tab"), std::string::npos);
}

}  // namespace
}  // namespace tarvo::testing
