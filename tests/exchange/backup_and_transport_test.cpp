// Backup copies by file-system calls and the TRANSPORT run with an argument vector: names with
// blanks, quotes and shell syntax are taken as they stand, and nothing runs through a shell.
#include <gtest/gtest.h>

#include <filesystem>

#include "exchange/backup_and_transport.h"
#include "exchange/export_dispatcher.h"
#include "interp/file_slots.h"
#include "interp/language.h"
#include "interp/path_names.h"
#include "program/program.h"
#include "support/test_program.h"

namespace tarvo::testing {
namespace {

// The name mixes blanks, both kinds of quote, $( ) and backticks; the old .bak must be replaced by
// the current file, and no HACKED or rename.bat file may appear in either folder.
TEST(RenameBak, KeepsThePreviousFileWhateverItsNameHolds) {
  TestProgram t;
  select_language(t.p(), 'D');
  const std::string name = "a b \"q\" '$(touch HACKED)`touch HACKED`.jix";
  t.dir.write(name, "old");
  t.dir.write(name + ".bak", "older");
  // A NUL and three blanks follow the path, yet the call must succeed and back up the file, so the
  // name used ends at the NUL.
  EXPECT_TRUE(RENAME_BAK(t.p(), t.dir.file(name) + std::string(1, '\0') + "   "));
  EXPECT_EQ(t.dir.read(name + ".bak"), "old");
  EXPECT_FALSE(std::filesystem::exists(t.dir.path / name));
  EXPECT_FALSE(std::filesystem::exists(t.dir.path / "HACKED"));
  EXPECT_FALSE(std::filesystem::exists("HACKED"));
  EXPECT_FALSE(std::filesystem::exists("rename.bat"));
  EXPECT_EQ(t.output(), "");

  // Nothing to keep: reported, and no backup is claimed.
  EXPECT_FALSE(RENAME_BAK(t.p(), t.dir.file("missing.jix")));
  EXPECT_NE(t.output().find("missing.jix.bak"), std::string::npos);
}

// Only the last dot of the last component counts: x.y is a folder, so deck just gains .out, and
// the trailing NUL after q1.tra is dropped.
TEST(RunTransport, ListingNameReplacesTheExtension) {
  EXPECT_EQ(transport_listing_name("D:\\optik\\q1.tra"), "D:\\optik\\q1.out");
  EXPECT_EQ(transport_listing_name(std::string("q1.tra\0", 7)), "q1.out");
  EXPECT_EQ(transport_listing_name("/d/x.y/deck"), "/d/x.y/deck.out");
  EXPECT_EQ(transport_listing_name("deck.input"), "deck.out");
}

// Each run uses a copy of TRANSPORT_STAND_IN in the test folder, which the program-folder slot
// names with a trailing slash; the protocol unit writes to the file prot.
struct Transport : ::testing::Test {
  TestProgram t;
  Program& p = t.p();
  void SetUp() override {
    select_language(p, 'D');
    std::filesystem::copy_file(TRANSPORT_STAND_IN, t.dir.path / "Transport-T");
    p.PATH_NAMES.slot[PATH_PROGRAM_FOLDER] = t.dir.path.string() + "/";
    fio::OpenOptions o;
    o.file = t.dir.file("prot");
    p.units.open(p.UNIT_TABLE[UNIT_PROTOCOL], o);
  }
  // Closes the protocol unit so that its records reach the file before it is read.
  std::string protocol() {
    p.units.close(p.UNIT_TABLE[UNIT_PROTOCOL]);
    return t.dir.read("prot");
  }
};

TEST_F(Transport, RunsTheProgramWithTwoArgumentsAndLogsItsExitCode) {
  const std::string deck = t.dir.file("my deck $(x).tra");
  t.dir.write("my deck $(x).tra", "3\n");
  EXPECT_FALSE(RUN_TRANSPORT(p, deck));
  EXPECT_EQ(t.dir.read("my deck $(x).tra.args"), deck + "\n" + t.dir.file("my deck $(x).out") + "\n");
  const std::string program = t.dir.path.string() + "/Transport-T";
  EXPECT_EQ(protocol(), " \"" + program + "\"\n \"" + deck + "\" \"" + t.dir.file("my deck $(x).out") + "\" - runqq=    3\n");
  EXPECT_NE(t.output().find("Transport-T\" endete mit dem Code    3"), std::string::npos);
}

TEST_F(Transport, ExitCodeZeroIsSuccessAndAMissingDeckStartsNothing) {
  t.dir.write("ok.tra", "0\n");
  EXPECT_TRUE(RUN_TRANSPORT(p, t.dir.file("ok.tra")));
  EXPECT_EQ(t.output(), "");
  // A missing deck starts nothing, writes no .args file, and is logged with code -1.
  EXPECT_FALSE(RUN_TRANSPORT(p, t.dir.file("none.tra")));
  EXPECT_FALSE(std::filesystem::exists(t.dir.path / "none.tra.args"));
  const std::string log = protocol();
  EXPECT_NE(log.find(" - runqq=    0\n"), std::string::npos);
  EXPECT_NE(log.find(" - runqq=   -1\n"), std::string::npos);
  EXPECT_NE(t.output().find("kein TRANSPORT-Deck"), std::string::npos);
}

// With the program removed the start fails, giving code -1 in the protocol and a message.
TEST_F(Transport, AProgramThatDoesNotStartIsReported) {
  std::filesystem::remove(t.dir.path / "Transport-T");
  t.dir.write("d.tra", "0\n");
  EXPECT_FALSE(RUN_TRANSPORT(p, t.dir.file("d.tra")));
  EXPECT_NE(protocol().find(" - runqq=   -1\n"), std::string::npos);
  EXPECT_NE(t.output().find("startete nicht"), std::string::npos);
}

TEST_F(Transport, TransportExportClosesTheDeckBeforeTheRun) {
  p.EXPORT_STATE.writers.JORTRA = [](Program& q, int unit, int) { q.units.write_record(unit, "3"); };
  // EXPORT returns 2 for mode T here, with .tra added to the base name line.
  EXPECT_EQ(EXPORT(p, t.dir.file("line"), "T", 0, 0, 0), 2);
  // The stand-in read the exit code 3 from the deck: the deck was complete when it started.
  EXPECT_EQ(t.dir.read("line.tra.args"), t.dir.file("line.tra") + "\n" + t.dir.file("line.out") + "\n");
  EXPECT_NE(protocol().find(" - runqq=    3\n"), std::string::npos);
  EXPECT_EQ(p.PATH_NAMES.slot[PATH_TRANSPORT_FILE].trimmed(), t.dir.file("line.tra"));
  EXPECT_FALSE(p.units.inquire(24).opened);
}

}  // namespace
}  // namespace tarvo::testing
