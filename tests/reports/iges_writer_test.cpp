// The IGES record layer and point entries: a small file written through the writer is checked by
// a structural reader (80-column records, sections in order, sequence numbers, Terminate counts,
// directory and parameter pointers both ways, the group naming every point, line and note).
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "iges_reader.h"
#include "reports/iges_writer.h"
#include "support/test_program.h"

namespace tarvo::testing {
namespace {

// Members initialise in declaration order, so t must come first: p and s are references into the
// program it owns.
struct IgesWriter : ::testing::Test {
  TestProgram t;
  Program& p = t.p();
  IgesState& s = p.IGES_STATE;

  // Writes a file with the two properties and the given points, returns its text.
  std::string file(const std::string& name, const std::vector<std::tuple<std::string, double, double, double>>& points) {
    fio::OpenOptions o;
    o.file = t.dir.file("out.igs");
    o.status = fio::FileStatus::Replace;
    EXPECT_EQ(p.units.open(30, o), 0);
    // The IGES state is pointed at the unit just opened; the record calls below take only the
    // program.
    s.unit = 30;
    // The first sentence has 63 characters, and the 9 blanks bring it to 72. It fills the data
    // columns of the first S record exactly, so the test finds "using die Anweisung" at column 72
    // of the joined start text.
    s.IGES_TEXT = "Dieses File wurde mit dem vortrefflichen Programm TARVO erzeugt" + std::string(9, ' ') +
                  "using die Anweisung    \"export,'" + name + "','I', 5\"";
    IGS_ZEILE(p, 1);
    // The file name goes in as a Hollerith string counted by its length, e.g. 6Hbb.igs, so commas
    // inside the name are not delimiters.
    s.IGES_TEXT = "1H,,1H;,17HTARVO IGES-Export," + std::to_string(name.size()) + "H" + name +
                  ",29HTARVO  - Version  7.07.07-W  ,29HTARVO  - Version  7.07.07-W  ,32,75,6,75,15,,1.,2,2HMM,1000,1.,"
                  "13H150305.090503,0.0001,200000.,19HTarvo beam-line CAD,,9,0,13H150305.090503,";
    IGS_ZEILE(p, 2);
    // Two 406 entities of two directory records each take D1 and D3. The first point's entry
    // therefore begins at D5 and its note at D7, the pointers the tests read.
    s.IGES_TEXT = "406,1,17HTARVO-System -BB-,0,0,";
    DE_PREP(p, 406, 0, 0, 0, 0, 0, 0, "00020301", 0, 0, 15, "", 0);
    IGS_ZEILE(p, 4);
    s.IGES_TEXT = "406,2,2.E5,2.E5,0,0,";
    DE_PREP(p, 406, 0, 0, 0, 0, 0, 0, "00020301", 0, 0, 16, "", 0);
    IGS_ZEILE(p, 4);
    int flag = -1;
    s.POINT_COLOUR = 3;
    for (const auto& [label, x, y, z] : points) EINTRAG_PUNKT(p, label, x, y, z, flag);
    // Code 5 closes the sections; the reader demands exactly one Terminate record whose S, G, D
    // and P counts match.
    IGS_ZEILE(p, 5);
    p.units.close(30);
    return t.dir.read("out.igs");
  }
};

TEST_F(IgesWriter, AFileOfPointsLinesAndNotesIsWellFormed) {
  // Five points: the third repeats the second, and one label fills all 16 label columns of its
  // directory record.
  IgesFile f(file("bb.igs", {{"QF1", 0, 0, 0}, {"", 1500, 0, 0}, {"", 1500, 0, 0}, {"D1-LONG-LABEL-16", 2500.25, -23.25, 0}, {"", 3000, 0, 0}}));
  f.check_group();
  EXPECT_TRUE(f.faults.empty()) << ::testing::PrintToString(f.faults);
  EXPECT_EQ(f.start.substr(0, 72), "Dieses File wurde mit dem vortrefflichen Programm TARVO erzeugt         ");
  EXPECT_EQ(f.start.substr(72, 19), "using die Anweisung");
  // find_last_not_of gives the last non-blank of the joined global text, which must be the record
  // terminator.
  EXPECT_EQ(f.global.substr(f.global.find_last_not_of(' '), 1), ";");
  std::map<int, int> per_type;
  for (const auto& [k, e] : f.entities) ++per_type[e.type];
  EXPECT_EQ(per_type[116], 5);
  EXPECT_EQ(per_type[110], 3);  // no line to the repeated point, none to the first
  EXPECT_EQ(per_type[212], 2);
  EXPECT_EQ(per_type[402], 1);
  const Entity& first = f.entities.at(5);
  EXPECT_EQ(first.params, "116,0.,0.,0.,0,0,0;");
  EXPECT_EQ(first.label, "QF1");
  EXPECT_EQ(first.subscript, 1);
  EXPECT_EQ(first.colour, 3);
  const Entity& note = f.entities.at(7);
  EXPECT_EQ(note.params, "212,1,4,2000.,500.,19,,1.5708,0,0,0.,0.,0.,4H QF1,0,0;");
  bool long_label = false;
  for (const auto& [k, e] : f.entities) long_label |= e.type == 116 && e.label == "D1-LONG-LABEL-16" && e.subscript == 2;
  EXPECT_TRUE(long_label);
}

TEST_F(IgesWriter, CommasInsideHollerithStringsNeverBreakARecord) {
  // 60 + 5 + 30 + 4 = 99 characters, so the Hollerith count is 99H and the string runs past the 72
  // columns of one G record.
  const std::string name = std::string(60, 'a') + ",b,c," + std::string(30, 'd') + ".igs";
  IgesFile f(file(name, {{"P,1", 0, 0, 0}}));
  EXPECT_TRUE(f.faults.empty()) << ::testing::PrintToString(f.faults);
  const std::string hollerith = std::to_string(name.size()) + "H" + name + ",";
  EXPECT_NE(f.global.find(hollerith), std::string::npos) << f.global;
  EXPECT_EQ(f.entities.at(7).params, "212,1,4,2000.,500.,19,,1.5708,0,0,0.,0.,0.,4H P,1,0,0;");
}

TEST(IgesDelimiters, HollerithStringsHideTheirCommas) {
  // Trace: the comma at index 2 is the content of 1H, and the one at 7 lies inside 3Ha,b. Only 3,
  // 9 and 11 are marked.
  EXPECT_EQ(delimiter_mask("1H,,3Ha,b,5,"), "   d     d d");
  EXPECT_EQ(delimiter_mask("212,1,4H P,1,0;"), "   d d      d d");
}

}  // namespace
}  // namespace tarvo::testing
