// The element list AELE: the columns of every type's line, the heading, end marker and length line
// on the example systems in both languages, the type and subtype filter with its memory, paging,
// and the element codes without a list line.
#include "listing/element_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "interp/language.h"
#include "listing/all_types_line.h"
#include "listing/golden.h"
#include "listing/listing_fixture.h"
#include "interp/output_path.h"

namespace tarvo::testing {
namespace {

// The lines as the command window shows them: a blank, then the buffer line from column 2.
struct TypeCase {
  // The table index passed to AELE. The listed number is one lower, so index 2 is shown as "1:".
  int index;
  // The expected listing line, compared with the second shown line because the first is the
  // heading.
  const char* line;
};

TEST(ElementListLines, EveryWriterPutsItsValuesInTheColumnsOfItsType) {
  // Expected lines worked out from the column layouts; rigidity 3.3356409519815204 T·m everywhere.
  const TypeCase cases[] = {
      {2, "    1: LENS1      0  1                    0.0025000000    30.00   20.00                     NOMEN-THI"},
      {3, "    2:            0  2  3   1234.5000"},
      {4, "    3: Q1         5  3  1    300.0000     0.0010000000    30.00   20.00   3.33564   1.00069"},
      {5, "    4:            0  7       15.00000    1000.00000000            30.00"},
      {6, "    5: D1         0  5  1 45.00000000    1000.00000000    35.00   25.00   3.33564   2.61981"},
      {7, "    6:            0  7       15.00000                             30.00"},
      {8, "    7: M1         0  9Matrix:  0.5000000      1.25000 / -0.12500000   0.7500000"},
      {9, "    8:            0 11                    0.5000000000"},
      {10, "    9: X1         0 12  7    100.0000     0.0000000000    40.00   40.00 XNOMEN"},
      {11, "   10: BLK      --- 13  2"},
      {12, "   11: REF1       0 14 BLK       (#  10)"},
      {13, "   12: REF2       0 14  3"},
      {14, "   13: BU1        0 15    FGEN1            0.0100000000    30.00   20.00   0.00000           BUNCH"},
      {15, "   14:            0 16  4     10.0000      20.00000000   0.50000    2.00"},
      {16, "   15: S1           17  0    100.0000     0.0020000000   -12.50   12.50                     SLIT"},
      {17, "   16:            0 19 57      1.5000     0.0010000000     0.00 0.00000"},
      {18, "   17: SX1        0 21  3 MPL2              1.00000000    30.00 0.50000 667.12819"},
      {19, "   18:            0  7        0.00000                              0.00"},
      // The pole face in front (element 19) has no radius: the dipole has no field.
      {20, "   19:            0  5  0 10.00000000    5000.00000000     0.00    0.00   0.00000   0.00000"},
      {21, "   20:            0 21  9     50.0000     0.0020000000    30.00 0.50000"},
      {22, "   21: SQ         0 22  2                 0.0020000000     0.00    0.00   6.67128"},
      {23, "   22:              29         1.5000     0.0000000000     4.00    1.25"},
      {24, "   23: MON1         30         0.0000     0.0000000000     0.00    0.00"},
      {25, "   24: ------------ 31  2"},
      {26, "   25: STR        0 33  0      0.0000    -0.2500000000     0.00   28.00"},
      {27, "   26:            0 34                                   0.000500   0.001000 STRAG"},
      {28, "   27: DEG        0 35  1     11.4000     0.0001234500 0.000500   0.001000"},
      {29, "   28: GR         0 37  11        1.500       2.500   0.12500     4.000     5.000"},
      {30, "   29: AT         0 38  3        1.000       2.000   3.00000     4.000     5.000"},
      {31, "   30: SOL        0 23  0    500.0000     0.0010000000    30.00   30.00   6.67128   3.33564"},
  };
  AllTypesProgram a;
  for (const TypeCase& c : cases) {
    // Giving from == to with no filter lists exactly that one element.
    AELE(a.p, c.index, c.index, 0, 0, true);
    const std::vector<std::string> lines = take_shown_lines(a.t);
    // ASSERT rather than EXPECT, because lines[1] is read next.
    ASSERT_GE(lines.size(), 2u) << c.index;
    EXPECT_EQ(lines[1], c.line) << "table index " << c.index;
  }
}

// The sextupole sits at index 18, between a pole face (type 19) at 17 and a dipole (type 5) at 20.
// Each step below breaks one condition, and the line falls back to the general layout.
TEST(ElementListLines, SextupoleTakesTheCurvatureRadiusOnlyBesideADipoleEdgeOfItsPlane) {
  AllTypesProgram a;
  ElementTable& t = a.p.ELEMENT_TABLE;
  auto line_of = [&a](int i) {
    AELE(a.p, i, i, 0, 0, true);
    return take_shown_lines(a.t).at(1);
  };
  const std::string edge = "   17: SX1        0 21  3 MPL2              1.00000000    30.00 0.50000 667.12819";
  const std::string general = "   17: SX1        0 21  3 MPL2            0.0001000000    30.00    0.50 667.12819";
  EXPECT_EQ(line_of(18), edge);
  t.subtype(18) = -3;  // a negative subtype never gives the edge layout
  EXPECT_EQ(line_of(18), "   17: SX1        0 21 -3 MPL2            0.0001000000    30.00    0.50 667.12819");
  t.subtype(18) = 3;
  t.type(20) = -5;  // a switched-off dipole is no edge
  EXPECT_EQ(line_of(18), general);
  t.type(20) = 5;
  // Behind a pole face without its dipole in front, the edge after the sextupole is not examined.
  t.type(17) = 7;
  EXPECT_EQ(line_of(18), general);
  t.type(17) = 19;
  t.param(20, 5) = 0.0;  // a dipole without a radius gives no curvature radius
  EXPECT_EQ(line_of(18), general);
  // The last elements of the line have no neighbours beyond the element count.
  t.param(20, 5) = 5000.0;
  // A count of 19 leaves the dipole at 20 beyond the last element, so it is not looked at.
  t.count = 19;
  EXPECT_EQ(line_of(18), general);
}

TEST(ElementListLines, MonitorWithoutLabelShowsItsPartnersLabelOnlyUnderATypeFilter) {
  AllTypesProgram a;
  // With type filter 29, element 22 at index 23 has no label of its own. It shows "MON1", the
  // label of the type 30 element after it.
  AELE(a.p, 23, 24, 29, 0, false);
  std::vector<std::string> lines = take_shown_lines(a.t);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[1].substr(0, 19), "   22: MON1        ");
  // Without the filter, the same element shows a blank label.
  AELE(a.p, 23, 24, 0, 0, false);
  lines = take_shown_lines(a.t);
  EXPECT_EQ(lines[1].substr(0, 19), "   22:             ");
}

TEST(ElementListGolden, TwoBendsInGermanWithEndMarkerAndLength) {
  ListingProgram a(Example::TwoBends);
  AELE(a.p, 1, 1000, 0, 0, false);
  EXPECT_EQ(a.shown(), golden("aele_two_bends_german.txt"));
}

TEST(ElementListGolden, TwoDoubletsRangeInEnglish) {
  // 'E' selects English texts. Indices 3..6 show element numbers 2..5, and their lengths add to
  // the segment length: 200 + 100 + 200 + 2000 = 2500 mm.
  ListingProgram a(Example::TwoDoublets, 'E');
  AELE(a.p, 3, 6, 0, 0, false);
  EXPECT_EQ(a.shown(),
            "   no  label      v typ div   length    q const/cur.rad  x apert y apert   B,B'     ...*l\n"
            "    2: QF1        1  3  1    200.0000    -0.0035999999    30.00   30.00 -23.84752  -4.76950\n"
            "    3:            0  2  1    100.0000\n"
            "    4: QD1        1  3  1    200.0000     0.0035999999    30.00   30.00  23.84752   4.76950\n"
            "    5:            0  2  5   2000.0000\n"
            " The length of this segment is     2500.000 mm\n");
}

// A short line with switched-off elements and multipoles for the filters: table indices 2..9.
struct FilterLine {
  // Each add appends after the current count. Setting the count to 1 first puts the eight elements
  // at indices 2..9 and lists them as numbers 1..8.
  AllTypesProgram a;
  FilterLine() {
    ElementTable& t = a.p.ELEMENT_TABLE;
    t.count = 1;
    a.add({2, 0, 0, 100});                // 2
    a.add({5, 0, 0, 10, 1000, 0, 0, 0, "ON"});   // 3
    a.add({-5, 0, 0, 10, 1000, 0, 0, 0, "OFF"}); // 4
    a.add({21, 13, 0, 0, 0.1, 0, 0, 0, "M13"});  // 5
    a.add({21, 2, 0, 0, 0.1, 0, 0, 0, "M2"});    // 6
    a.add({21, 23, 0, 0, 0.1, 0, 0, 0, "M23"});  // 7
    a.add({16, 4, 0, 0, 0, 0, 0, 0, "S4"});      // 8
    a.add({2, 0, 0, 100});                // 9
    // End element 6 is M2, a type 21 element, so the end marker appears in type 21 listings.
    a.p.CALC_CONTROL.END_ELEMENT = 6;
  }
  // The element numbers of the listed lines (heading, marker and length line left out).
  std::vector<int> listed(int from, int to, int type, int subtype = 0, bool given = false) {
    AELE(a.p, from, to, type, subtype, given);
    std::vector<int> numbers;
    for (const std::string& line : take_shown_lines(a.t)) {
      // Heading, end marker and length line have no ':' at position 5, so they are skipped.
      if (line.size() > 5 && line[5] == ':') numbers.push_back(std::stoi(line.substr(0, 5)));
    }
    return numbers;
  }
};

TEST(ElementListFilter, TypeFilterChoosesSwitchedOnOrAllElementsOfTheType) {
  FilterLine f;
  // Number 3 is OFF (type -5) at index 4.
  EXPECT_EQ(f.listed(2, 9, 0), (std::vector<int>{1, 2, 4, 5, 6, 7, 8})) << "type 0 passes over switched-off elements";
  EXPECT_EQ(f.listed(2, 9, 5), (std::vector<int>{2}));
  // A negative type lists elements of that type whether switched on or off: ON (2) and OFF (3).
  EXPECT_EQ(f.listed(2, 9, -5), (std::vector<int>{2, 3}));
  AELE(f.a.p, 4, 4, 21, 3, true);
  const std::vector<std::string> single = take_shown_lines(f.a.t);
  EXPECT_EQ(single.at(1).substr(0, 22), "    3: OFF        0 -5") << "a single element is listed whatever the filter";
}

TEST(ElementListFilter, SubtypeFilterIsRememberedUntilTheTypeChanges) {
  FilterLine f;
  // Only the last digit of the subtype is compared for type 21. 13 and 23 both end in 3, so
  // numbers 4 and 6 pass, and M2 does not.
  EXPECT_EQ(f.listed(2, 9, 21, 3, true), (std::vector<int>{4, 6})) << "subtype modulo 10";
  EXPECT_EQ(f.listed(2, 9, 21), (std::vector<int>{4, 6})) << "same type without a subtype keeps it";
  EXPECT_EQ(f.listed(2, 9, 16, 4, true), (std::vector<int>{7})) << "type 16 compares the whole subtype";
  EXPECT_EQ(f.listed(2, 9, 21), (std::vector<int>{4, 5, 6})) << "another type cleared the subtype";
  // The digits compared are 3, 2 and 3, so 13 can never match.
  EXPECT_EQ(f.listed(2, 9, 21, 13, true), (std::vector<int>{})) << "no order is 13";
}

TEST(ElementListFilter, HeadingComesWithTheFirstElementOfTheTypeAndTheMarkerWithTheEndElement) {
  FilterLine f;
  // Subtype 9 matches no M element. The heading and marker still appear, because the first element
  // of type 21 and the end element are both in the range.
  AELE(f.a.p, 2, 9, 21, 9, true);
  EXPECT_EQ(take_shown(f.a.t),
            "   Nr  Label      V Typ Tl    Länge     q-Konst/Kr-rad   x-Apert y-Apert   B,B'     ...*l\n"
            "   Hier endet das System (==>teil/ ==>ganz)\n"
            " Die Länge des ausgegebenen Stückes beträgt      374.533 mm\n");
  AELE(f.a.p, 2, 4, 16, 0, false);
  // The 2..9 run above is 100 mm longer than this 2..4 run: the 100 mm drift at index 9.
  EXPECT_EQ(take_shown(f.a.t), " Die Länge des ausgegebenen Stückes beträgt      274.533 mm\n")
      << "no element passes: neither heading nor marker";
}

TEST(ElementListRange, ClampedRangeAndTheLengthLineOnlyForRangesThatCutNoBlock) {
  AllTypesProgram a;
  ElementTable& t = a.p.ELEMENT_TABLE;
  // Both ranges contain no listable element. Each call reports the element count, 30, instead of a
  // heading.
  AELE(a.p, 40, 50, 0, 0, false);
  AELE(a.p, 1, 1, 0, 0, false);
  EXPECT_EQ(take_shown(a.t),
            " --- keine Elemente zu listen: das System hat 30 Elemente\n"
            " --- keine Elemente zu listen: das System hat 30 Elemente\n")
      << "an empty range says how many elements there are";

  // Element 11 becomes a block definition that ends at element 13.
  t.link(11) = 13;
  AELE(a.p, 12, 14, 0, 0, false);
  std::vector<std::string> lines = take_shown_lines(a.t);
  // The last shown line is an element line, so no length line follows a range that begins inside
  // the block.
  EXPECT_EQ(lines.back().substr(0, 12), "   13: BU1  ") << "a range that begins in a block has no length line";
  AELE(a.p, 3, 4, 0, 0, false);
  lines = take_shown_lines(a.t);
  // Indices 3 and 4 add 1234.5 mm and 300.0 mm, giving 1534.5 mm.
  EXPECT_EQ(lines.back(), " Die Länge des ausgegebenen Stückes beträgt     1534.500 mm");
}

TEST(ElementListTypes, CodesWithoutAListLineWarnInTheInfoWindowExceptMarkedTypes) {
  AllTypesProgram a;
  ElementTable& t = a.p.ELEMENT_TABLE;
  // Neither type gets a list line. Only 45 puts its code and a text naming AELE into the info
  // window, and 760 stays silent.
  t.type(3) = 45;
  t.type(4) = 760;  // a type marked by the export
  AELE(a.p, 3, 4, 0, 0, false);
  const std::vector<std::string> lines = take_shown_lines(a.t);
  ASSERT_EQ(lines.size(), 2u) << "heading and length line only";
  EXPECT_EQ(a.p.INFO_BOX_STATE.value1, 45);
  EXPECT_NE(a.p.INFO_BOX_STATE.text.view().find("Elementtyp 45 ist in"), std::string_view::npos);
  EXPECT_NE(a.p.INFO_BOX_STATE.text.view().find("AELE"), std::string_view::npos);
}

TEST(ElementListPaging, StarAtThePromptStopsTheListButNotTheLengthLine) {
  // The prepared input answers the page prompt with "*".
  AllTypesProgram a('D', "*\n");
  ZEILIM_SETPAGE(a.p, 3, 1);
  AELE(a.p, 2, 3, 0, 0, false);
  // After "*", no further element is listed, yet the length line still counts all of 2..3: 1234.5
  // mm from index 3.
  EXPECT_EQ(take_shown(a.t),
            "   Nr  Label      V Typ Tl    Länge     q-Konst/Kr-rad   x-Apert y-Apert   B,B'     ...*l\n"
            "    1: LENS1      0  1                    0.0025000000    30.00   20.00                     NOMEN-THI\n"
            "  --- <return> to continue ---\n"
            " Die Länge des ausgegebenen Stückes beträgt     1234.500 mm\n");
}

TEST(ElementListProtocol, RecordOfTheRangeWhileProtocolling) {
  AllTypesProgram a;
  std::vector<std::string> records;
  // Each record written to the protocol unit is caught in records.
  a.p.units.connect_sink(a.p.UNIT_TABLE[UNIT_PROTOCOL], [&records](std::string_view r) { records.emplace_back(r); });
  a.p.RUN_FLAGS.protocol_switch = 1;
  AELE(a.p, 0, 5, 0, 0, false);
  ASSERT_FALSE(records.empty());
  // The record for indices 0..5 carries element numbers 1 and 4, so the start of the range was
  // raised to the first element.
  EXPECT_EQ(records.front(), "+                     1     4");
}

}  // namespace
}  // namespace tarvo::testing
