// The registry of text output files: opening on units 0..99, reports of misuse, closing.
#include "interp/output_units.h"

#include <gtest/gtest.h>

#include "platform/fio/unit_table.h"
#include "support/test_program.h"

namespace tarvo {
namespace {

using testing::TestProgram;

struct OutputUnits : ::testing::Test {
  TestProgram t;
  Program& p = t.p();
  // The report is line 1 of LINE_BUFFER, shown with date and time (the window cuts it at its width).
  std::string report() const { return std::string(used_part(p.LINE_BUFFER.line(1))); }
  bool shown() const { return t.output().rfind(" 05.03.2015 09:05:03> Internal Error: eps_", 0) == 0; }
};

TEST_F(OutputUnits, UnitOutsideTheRangeIsReportedAndReplacedBy99) {
  int unit = 100;
  EXPECT_EQ(EPS_OPEN(p, unit, t.dir.file("a.txt") + "   "), 0);
  EXPECT_EQ(unit, 99);
  EXPECT_EQ(report(), " Internal Error: eps_open: unit number must fit in range 0...99 but it is= 100. Set to 99.");
  EXPECT_TRUE(shown());
  EXPECT_TRUE(EPS_ISOPEN(p, 99));
  EXPECT_EQ(p.units.inquire(99).name, t.dir.file("a.txt"));
  EXPECT_EQ(p.units.write_record(99, "line"), 0);
  EXPECT_EQ(EPS_CLOSE(p, 99), 0);
  EXPECT_EQ(t.dir.read("a.txt"), "line\n");

  unit = -5;
  EXPECT_EQ(EPS_OPEN(p, unit, t.dir.file("b.txt")), 0);
  EXPECT_EQ(unit, 99);
  EXPECT_NE(report().find("it is=  -5. Set to 99."), std::string::npos);
}

TEST_F(OutputUnits, OpeningAUnitInUseClosesTheOldFileFirst) {
  t.dir.write("first.txt", "old contents\nmore\n");
  int unit = 31;
  ASSERT_EQ(EPS_OPEN(p, unit, t.dir.file("first.txt")), 0);
  EXPECT_EQ(t.output(), "");
  EXPECT_EQ(p.units.write_record(31, "new"), 0);
  ASSERT_EQ(EPS_OPEN(p, unit, t.dir.file("second.txt")), 0);
  const FixedText<32> name(t.dir.file("first.txt"));
  EXPECT_EQ(report(), " Internal Error: eps_open: named file (name=" + name.str() + " unit=  31) is allready open.");
  EXPECT_TRUE(shown());
  EXPECT_EQ(p.units.inquire(31).name, t.dir.file("second.txt"));
  // The first file was rewritten from its start and kept.
  EXPECT_EQ(t.dir.read("first.txt"), "new\n");
}

TEST_F(OutputUnits, ClosingAUnitThatIsNotOpenIsReported) {
  EXPECT_NE(EPS_CLOSE(p, 28), 0);
  EXPECT_EQ(report(), " Internal Error: eps_close: file (unit=  28) is not open.");
  EXPECT_TRUE(shown());
  EXPECT_FALSE(EPS_ISOPEN(p, 28));
  EXPECT_FALSE(EPS_ISOPEN(p, 150));
}

TEST_F(OutputUnits, BlankNameAsksForTheFile) {
  TestProgram asked(t.dir.file("chosen.txt") + "\n\n");
  int unit = 24;
  EXPECT_EQ(EPS_OPEN(asked.p(), unit, "    "), 0);
  EXPECT_EQ(asked.p().units.inquire(24).name, t.dir.file("chosen.txt"));
  // No file chosen: a failure status, nothing open.
  EXPECT_NE(EPS_OPEN(asked.p(), unit = 25, ""), 0);
  EXPECT_FALSE(EPS_ISOPEN(asked.p(), 25));
}

TEST_F(OutputUnits, FileThatCannotBeOpenedGivesItsStatusWithoutAMessage) {
  int unit = 8;
  EXPECT_NE(EPS_OPEN(p, unit, t.dir.file("no/such/folder/x.txt")), 0);
  EXPECT_EQ(t.output(), "");
}

// The earlier build asks nothing: an open unit is taken over and a closed one closed again, both
// without a report.
TEST(OutputUnitsEarlier, NeitherChecksNorReports) {
  TestProgram t("", BuildVariant::Earlier);
  Program& p = t.p();
  int unit = 31;
  ASSERT_EQ(EPS_OPEN(p, unit, t.dir.file("first.txt")), 0);
  ASSERT_EQ(EPS_OPEN(p, unit, t.dir.file("second.txt")), 0);
  EXPECT_EQ(p.units.inquire(31).name, t.dir.file("second.txt"));
  EXPECT_EQ(EPS_CLOSE(p, 31), 0);
  EXPECT_EQ(EPS_CLOSE(p, 28), 0);
  EXPECT_EQ(t.output(), "");
}

}  // namespace
}  // namespace tarvo
