// The card-file element reader INELE: blocks between "NR  LABEL" and "HIER ENDET" in fixed columns
// with implied decimals, the kinds of lines by type, successive blocks, the table limit, and lines
// that do not read.
#include "store/element_list_file.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "interp/file_slots.h"
#include "listing/all_types_line.h"
#include "listing/listing_fixture.h"
#include "model/constants.h"

namespace tarvo::testing {
namespace {

// One card image: each text placed from its column (counted from 1).
std::string card(std::initializer_list<std::pair<int, std::string>> fields) {
  // A full 80-column blank card comes first, so each field can overwrite its own columns. For
  // example, {8, "QF1"} lands at string positions 7..9.
  std::string line(80, ' ');
  for (const auto& [column, text] : fields) line.replace(static_cast<std::size_t>(column - 1), text.size(), text);
  // Trailing blanks are cut so each card ends at its last text. An all-blank card becomes an empty
  // line, because npos + 1 wraps to 0.
  line.erase(line.find_last_not_of(' ') + 1);
  line.push_back('\n');
  return line;
}

// The header and end texts both start in column 4 and must match exactly. The last test shows that
// a single space or lower case makes them ordinary lines.
const std::string HEADER = card({{4, "NR  LABEL"}});
const std::string END = card({{4, "HIER ENDET"}});

struct CardReader : AllTypesProgram {
  CardReader() {
    // With three entries already in the table, a call given 3 stores its first element at index 4.
    p.ELEMENT_TABLE.count = 3;
    int unit = 0;
    // Only the file name is set here, and card.dat is not created until write(). The missing-file
    // case depends on this.
    INIT_SETNAME(p, SLOT_INPUT_FILE, t.dir.file("card.dat"), unit);
  }
  void write(const std::string& content) { t.dir.write("card.dat", content); }
};

TEST(CardReader, ElementsOfTheDefaultKindWithImpliedDecimals) {
  CardReader r;
  // The expected values show the implied decimals. "3000000" in column 25 reads as 300.0.
  // "-36000000" in column 37 reads as -0.0036. "3000" in column 54 reads as 30.0. Texts with a
  // point or exponent ("2.5", "1.5E2") keep their own value. Lines before the header, and lines
  // starting with * or !, are not stored.
  r.write("any line before the block\n" + HEADER +
          card({{1, "  1"}, {8, "QF1"}, {16, "  5"}, {19, "  3"}, {22, "  1"}, {25, "3000000"}, {37, "-36000000"},
                {54, "3000"}, {63, "2.5"}}) +
          "* a comment\n" + "! another\n" + card({{8, "DRIFT"}, {19, " -2"}, {25, "1.5E2"}}) + END +
          HEADER + card({{8, "SECOND"}, {19, "  2"}}) + END);
  ElementTable& t = r.p.ELEMENT_TABLE;
  // The return value is the index of the last element stored: two cards after index 3 give 5.
  EXPECT_EQ(INELE(r.p, 3), 5);
  EXPECT_EQ(t.label(4).view(), "QF1             ");
  EXPECT_EQ(t.type(4), 3);
  EXPECT_EQ(t.coupling(4), 5);
  EXPECT_EQ(t.subtype(4), 1);
  EXPECT_DOUBLE_EQ(t.param(4, 4), 300.0);
  EXPECT_DOUBLE_EQ(t.param(4, 5), -0.0036);
  EXPECT_DOUBLE_EQ(t.param(4, 6), 30.0);
  EXPECT_DOUBLE_EQ(t.param(4, 7), 2.5);
  // The type field " -2" in columns 19-21 is stored with its minus sign.
  EXPECT_EQ(t.type(5), -2) << "a switched-off element keeps its sign";
  EXPECT_DOUBLE_EQ(t.param(5, 4), 150.0);
  // The next call goes on with the next block, behind the element it is given.
  EXPECT_EQ(INELE(r.p, 5), 6);
  EXPECT_EQ(t.label(6).view(), "SECOND          ");
  // When no further block follows, the call hands back the index it was given.
  EXPECT_EQ(INELE(r.p, 6), 6) << "no further block";
}

TEST(CardReader, MatrixBlockAndReferenceLinesAndAFreshRecordForEach) {
  CardReader r;
  ElementTable& t = r.p.ELEMENT_TABLE;
  // What stood at these positions before must not survive.
  for (int i = 4; i <= 8; ++i) {
    // Stale values are seeded at every index the block will fill, so the asserts below show that
    // each element starts from a fresh record.
    t.param(i, 8) = 99.0;
    t.ELEMENT_NOMEN[static_cast<std::size_t>(i)] = "OLD";
    t.second_text(i) = "OLDBLOCK";
    t.coupling(i) = 7;
    t.subtype(i) = 7;
    t.link(i) = 7;
  }
  // A type 9 matrix line uses other columns. Column 30 "5000000" gives 0.5 in param 5, column 42
  // "-125000" gives -1.25 in param 4, column 56 "150" gives 1.5 in param 6, and column 66 keeps
  // 0.75. In type 14 lines, the flag in column 34 decides how column 22 is read: 0 reads it as a
  // subtype number, 1 as a block name in the second text.
  r.write(HEADER + card({{8, "MX"}, {19, "  9"}, {30, "5000000"}, {42, "-125000"}, {56, "150"}, {66, "0.75"}}) +
          card({{8, "BLK"}, {19, " 13"}, {22, "  4"}, {37, "12345"}}) +
          card({{8, "REFN"}, {19, " 14"}, {22, "  5"}, {34, "   0"}}) +
          card({{8, "REFL"}, {19, " 14"}, {22, " BLOCKNAM"}, {34, "   1"}}) + END);
  EXPECT_EQ(INELE(r.p, 3), 7);
  EXPECT_DOUBLE_EQ(t.param(4, 5), 0.5);
  EXPECT_DOUBLE_EQ(t.param(4, 4), -1.25);
  EXPECT_DOUBLE_EQ(t.param(4, 6), 1.5);
  EXPECT_DOUBLE_EQ(t.param(4, 7), 0.75);
  EXPECT_EQ(t.coupling(4), 0) << "a matrix line carries no coupling code";
  EXPECT_EQ(t.subtype(5), 4);
  EXPECT_EQ(t.param(5, 5), 0.0) << "a block line carries only its subtype";
  EXPECT_EQ(t.subtype(6), 5);
  EXPECT_TRUE(t.second_text(6).is_blank());
  EXPECT_EQ(t.subtype(7), 0);
  EXPECT_EQ(t.second_text(7).view(), "BLOCKNAM        ");
  for (int i = 4; i <= 7; ++i) {
    EXPECT_EQ(t.param(i, 8), 0.0) << i;
    EXPECT_TRUE(t.ELEMENT_NOMEN[static_cast<std::size_t>(i)].is_blank()) << i;
    EXPECT_EQ(t.link(i), 0) << i;
  }
}

TEST(CardReader, LettersInANumberFieldAreReportedAndTheLineSkipped) {
  CardReader r;
  // "12x4" in a number field spoils only its own card. GOOD still reads and takes index 4, the
  // first free one.
  r.write(HEADER + card({{8, "BAD"}, {19, "  2"}, {25, "12x4"}}) + card({{8, "GOOD"}, {19, "  2"}, {25, "100"}}) + END);
  EXPECT_EQ(INELE(r.p, 3), 4);
  EXPECT_EQ(r.p.ELEMENT_TABLE.label(4).view(), "GOOD            ");
  EXPECT_EQ(take_shown(r.t), " +++ Fehler beim Lesen der Karten-Datei\n");
}

TEST(CardReader, ExactHeaderAndEndTextsEmptyBlocksAndAMissingFile) {
  CardReader r;
  // Before card.dat exists, nothing is read and the given index returns unchanged.
  EXPECT_EQ(INELE(r.p, 3), 3) << "no card file yet";
  // Neither "NR LABEL" (one space) nor "hier endet" counts, so the first three cards lie outside
  // any block. The first true block is empty, and the second runs from IN to END.
  r.write(card({{4, "NR LABEL"}}) + card({{8, "NOT"}, {19, "  2"}}) + card({{4, "hier endet"}}) + HEADER + END +
          HEADER + card({{8, "IN"}, {19, "  2"}}) + card({{4, "hier endet"}}) + card({{8, "ALSO"}, {19, "  2"}}) + END);
  EXPECT_EQ(INELE(r.p, 3), 3) << "the first real block is empty";
  // This second call continues where the first stopped in the file. It fills 4 with IN, 5 with the
  // lower-case line, and 6 with ALSO.
  EXPECT_EQ(INELE(r.p, 3), 6) << "a lower-case end text does not end the block: it is a blank element";
  EXPECT_EQ(r.p.ELEMENT_TABLE.type(5), 0);
  EXPECT_EQ(r.p.ELEMENT_TABLE.label(6).view(), "ALSO            ");
}

TEST(CardReader, TheTableLimitCutsTheBlockAndTheNextCallPassesOverItsRest) {
  CardReader r;
  std::string block = HEADER;
  for (const char* label : {"E1", "E2", "E3", "E4", "E5"}) block += card({{8, label}, {19, "  2"}});
  block += END + HEADER + card({{8, "NEXT"}, {19, "  2"}}) + END;
  r.write(block);
  // Starting at MAX_ELEMENTS - 2 leaves room for two elements: E1 at MAX_ELEMENTS - 1 and E2 at
  // MAX_ELEMENTS.
  EXPECT_EQ(INELE(r.p, MAX_ELEMENTS - 2), MAX_ELEMENTS);
  EXPECT_EQ(r.p.ELEMENT_TABLE.label(MAX_ELEMENTS).view(), "E2              ");
  // E3..E5 and their END are passed over, so NEXT goes to index 4.
  EXPECT_EQ(INELE(r.p, 3), 4) << "the rest of the cut block is passed over";
  EXPECT_EQ(r.p.ELEMENT_TABLE.label(4).view(), "NEXT            ");
}

}  // namespace
}  // namespace tarvo::testing
