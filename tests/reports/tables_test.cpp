// The ";"-separated tables: CSV_TAB's conversion of table lines, text fields, and the magnet table
// in its text and CSV forms.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "listing/listing_fixture.h"
#include "reports/text_lines.h"
#include "model/element_queries.h"
#include "reports/csv_lines.h"
#include "reports/magnet_table.h"

namespace tarvo::testing {
namespace {

// Each case pairs a table line with the CSV that CSV_TAB must make of it. Runs of blanks separate
// fields and decimal points become commas. Quotes delimit texts, and "" gives an empty field. An
// unclosed quote keeps the rest of the line as one field, and a tab is kept as text.
TEST(CsvTab, ConvertsTableLines) {
  struct Case {
    std::string line;
    std::string csv;
  };
  const Case cases[] = {
      {"QD1               12.5000       -3.2500        0.0000;;;", "QD1;12,5000;-3,2500;0,0000;;;"},
      {"   1.5    2.25   ", "1,5;2,25"},
      {" \"Name\" \"Pos.\" \"x[mm]\"", "Name;Pos.;x[mm]"},
      {" \"\"         \"E\"", ";E"},
      {"\"a b\"  c", "a b;c"},
      {"1.5  .5", "1,5;,5"},
      {"abc\"def\"", "abcdef"},
      {"x \"open  rest", "x;open  rest"},
      {"\"\"\"\"", ""},
      {"    ", ""},
      {"a\tb", "a\tb"},
  };
  for (const Case& c : cases) {
    // The '#' fill shows whether CSV_TAB overwrites every position of the buffer and not just the
    // ones it writes.
    std::string out(c.line.size(), '#');
    EXPECT_EQ(CSV_TAB(c.line, out), static_cast<int>(c.csv.size())) << c.line;
    // The rest of the buffer must be blanks. For example, "    " gives a count of 0 and four
    // blanks, and "1.5  .5" gives 6 characters and one blank.
    EXPECT_EQ(out, c.csv + std::string(c.line.size() - c.csv.size(), ' ')) << c.line;
  }
}

// Trailing blanks are dropped. Only a separator or a quote makes the field quoted, and inner
// quotes are doubled.
TEST(CsvTextField, QuotesOnlyWhatWouldBreakTheRow) {
  EXPECT_EQ(csv_text_field("QD1             "), "QD1");
  EXPECT_EQ(csv_text_field("Q D.1"), "Q D.1");
  EXPECT_EQ(csv_text_field("   "), "");
  EXPECT_EQ(csv_text_field("a;b"), "\"a;b\"");
  EXPECT_EQ(csv_text_field("say \"x\""), "\"say \"\"x\"\"\"");
}

// Fields of one CSV row as a reader of the format splits them (";" outside double quotes).
std::vector<std::string> csv_fields(const std::string& row) {
  // The row starts with one empty field, so n separators outside quotes give n+1 fields and an
  // empty row gives one field.
  std::vector<std::string> fields(1);
  bool quoted = false;
  for (std::size_t k = 0; k < row.size(); ++k) {
    const char c = row[k];
    if (c == '"') {
      // A doubled quote inside a quoted field stands for one literal quote, so the k skip keeps it
      // from closing the field.
      if (quoted && k + 1 < row.size() && row[k + 1] == '"') {
        fields.back() += '"';
        ++k;
      } else {
        quoted = !quoted;
      }
    } else if (c == ';' && !quoted) {
      fields.emplace_back();
    } else {
      fields.back() += c;
    }
  }
  return fields;
}

struct MagnetTable : ::testing::Test {
  ListingProgram lp{Example::TwoBends, 'E'};
  Program& p = lp.p;
  std::string text_file() { return lp.t.dir.file("m.txt"); }
  std::string csv_file() { return lp.t.dir.file("m.csv"); }
  // Units 40 and 41 replace m.txt and m.csv before MAGTAB writes them. A failing ASSERT returns
  // only from this helper, and the test goes on.
  void write(int mode) {
    fio::OpenOptions o;
    o.status = fio::FileStatus::Replace;
    o.file = text_file();
    ASSERT_EQ(p.units.open(40, o), 0);
    o.file = csv_file();
    ASSERT_EQ(p.units.open(41, o), 0);
    MAGTAB(p, 40, 41, mode);
    p.units.close(40);
    p.units.close(41);
  }
  // LABCON's result plus one is the index the element table is addressed with.
  int index(std::string_view label) { return LABCON(p, label, 0) + 1; }
};

TEST_F(MagnetTable, TextRowsAndHeader) {
  write(3);
  const std::vector<std::string> text = lines_of(lp.t.dir.read("m.txt"));
  ASSERT_GT(text.size(), 30u);
  EXPECT_EQ(text[0], " Table of all magnets of the beamline -BB-:");
  EXPECT_EQ(text[1], " " + std::string(41, '='));
  EXPECT_EQ(text[4], " 05.03.2015 - 09:05:03   -   Zwei Biegemagnete samt Quadrupole (achromatisch)");
  EXPECT_EQ(text[7], "              mass:    12.00000 mass units");
  EXPECT_EQ(text[11], "");
  EXPECT_EQ(text[12], "");
  EXPECT_EQ(text[13], " Quadrupole magnets:");
  const std::string& qf1 = text[19];
  EXPECT_EQ(qf1.size(), 121u);
  EXPECT_EQ(qf1.substr(0, 41), " QF1                  200.0000    23.8475");
  EXPECT_EQ(qf1.substr(41, 5), "    D");
  const auto dipole = std::find(text.begin(), text.end(), " Dipole magnets:");
  ASSERT_NE(dipole, text.end());
  const std::string& d1 = *(dipole + 6);
  EXPECT_EQ(d1.size(), 153u);
  EXPECT_EQ(d1.substr(0, 50), " D1                   30.00000   1000.0000  right ");
  EXPECT_EQ(d1.substr(66, 22), "   15.00000   15.00000");
}

// A blank, a point or a ';' in a label or name must not change the field count. Mode 3 writes
// decimal commas and mode 5 decimal points.
TEST_F(MagnetTable, CsvRowsHaveSixteenFieldsWhateverTheTexts) {
  ElementTable& t = p.ELEMENT_TABLE;
  t.label(index("QD1")) = "Q D.1";     // a blank and a point in a label
  t.ELEMENT_NOMEN[index("QF1")] = "dev;1";  // a separator in a second name
  t.ELEMENT_NOMEN[index("D1")] = "GTK1MU1";
  // Limits: every quadrupole above its maximum, none below its minimum.
  for (int i = 2; i <= t.count; ++i) p.ELEMENT_AUX.ATTRIBUTE_HANDLE[i] = -2;
  p.ATTRIBUTE_SETS.set(-2)[A_Bmax] = 1.0f;
  p.ATTRIBUTE_SETS.set(-2)[A_Bmin] = 0.5f;
  for (int mode : {3, 5}) {
    write(mode);
    const std::vector<std::string> rows = lines_of(lp.t.dir.read("m.csv"));
    ASSERT_EQ(rows.size(), 4u + 8u + 2u) << mode;
    for (const std::string& row : rows) EXPECT_EQ(csv_fields(row).size(), 16u) << "mode " << mode << ": " << row;
    const std::vector<std::string> qf1 = csv_fields(rows[2]);
    EXPECT_EQ(qf1[0], "Q");
    EXPECT_EQ(qf1[1], "QF1");
    EXPECT_EQ(qf1[2], "dev;1");
    EXPECT_EQ(qf1[3], mode == 3 ? "200,0000" : "200.0000");
    EXPECT_EQ(qf1[8], "");   // 12.96 T/m is not below 0.5
    EXPECT_EQ(qf1[10], "!");  // but above 1
    const std::vector<std::string> qd1 = csv_fields(rows[3]);
    EXPECT_EQ(qd1[1], "Q D.1");
    EXPECT_EQ(qd1[2], "");
    const std::vector<std::string> d1 = csv_fields(rows[12]);
    EXPECT_EQ(d1[0], "B");
    EXPECT_EQ(d1[2], "GTK1MU1");
    EXPECT_EQ(d1[5], "right");
  }
}

// Negating type 3 leaves no quadrupoles, so their section and its "gradient" header are left out.
// Mode 2 puts the CSV on the first unit, and mode 6 writes nothing there.
TEST_F(MagnetTable, OnlyExistingSectionsAndValidModes) {
  ElementTable& t = p.ELEMENT_TABLE;
  for (int i = 2; i <= t.count; ++i) {
    if (t.type(i) == 3) t.type(i) = -3;
  }
  write(2);
  const std::vector<std::string> rows = lines_of(lp.t.dir.read("m.txt"));  // mode 2: CSV on the first unit
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0].substr(0, 17), "type;name;propert");
  EXPECT_EQ(rows[0].find("gradient"), std::string::npos);
  write(6);
  EXPECT_EQ(lp.t.dir.read("m.txt"), "");
}

// The leading blank yields an empty first field, "?" becomes an empty field, and the returned
// count ends the compacted row.
TEST(Csvz, CompactsARawRow) {
  std::string line = " 1.5    2.25    ?   ! x  ";
  const int n = CSVZ(line, true);
  EXPECT_EQ(line.substr(0, static_cast<std::size_t>(n)), ";1,5;2,25;;!;x");
}

}  // namespace
}  // namespace tarvo::testing
