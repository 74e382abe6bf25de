// The help file: built from its plain-text source, read back record by record, shown framed in the
// command window or collected for the manuals.
#include "interp/help_file.h"

#include <gtest/gtest.h>

#include <string>

#include "interp/file_slots.h"
#include "interp/language.h"
#include "program/program.h"
#include "online/start_hook.h"
#include "support/test_program.h"

namespace tarvo {
namespace {

// Text 1: two lines; text 2: empty; text 3: a screen-only line between two others, with a comment
// and a blank line that leave no gap; then 13 lines so that text 4 crosses into the next record.
const std::string SOURCE =
    "! preamble comment\n"
    "    blank start: preamble too\n"
    "first text opens here (not stored)\n"
    "KELE: sets a parameter of an element\n"
    "second line of text 1\n"
    "====\n"
    "====\n"
    "text 3 line 1\n"
    "! a comment inside\n"
    "\n"
    "* only on the screen\n"
    "text 3 line 3\n"
    "====\n"
    "a\nb\nc\nd\ne\nf\ng\nh\ni\nj\nk\nl\nm\n";

struct HelpFile : ::testing::Test {
  testing::TestProgram t;
  Program& p = t.p();
  HelpFile() {
    INITIALSETTINGS(p);
    select_language(p, 'D');
    t.dir.write("help_D.inp", SOURCE);
    int unit = 0;
    INIT_SETNAME(p, SLOT_HELP, t.dir.file("help_D.dat"), unit);
  }
  std::string line_buffer(int k) { return std::string(p.LINE_BUFFER.line_data(k), 72); }
};

TEST_F(HelpFile, BuildWritesIndexAndRecordsOfFourteenLines) {
  ASSERT_EQ(HELPGEN(p, t.dir.file("help_D.inp")), 0);
  EXPECT_NE(t.output().find(" Belegt sind: im Inhaltsverzeichnis   4 von 504 Eintr\xC3\xA4gen\n"
                            "              in der Datei            3 von 400 S\xC3\xA4tzen"),
            std::string::npos)
      << t.output();
  const std::string file = t.dir.read("help_D.dat");
  ASSERT_EQ(file.size(), 3u * 1008u);
  auto entry = [&](int k) { return static_cast<unsigned char>(file[2 * (k - 1)]) | static_cast<unsigned char>(file[2 * k - 1]) << 8; };
  EXPECT_EQ(entry(1), 1);
  EXPECT_EQ(entry(2), 3);
  EXPECT_EQ(entry(3), 3);
  EXPECT_EQ(entry(4), 6);
  EXPECT_EQ(entry(504), 19);  // closed with the line after the last
  EXPECT_EQ(file.substr(1008, 72), "KELE: sets a parameter of an element" + std::string(36, ' '));
  EXPECT_EQ(file.substr(1008 + 3 * 72, 20), "* only on the screen");
  EXPECT_EQ(file.substr(2016, 4), "j   ");  // line 15 opens record 3
  EXPECT_EQ(HELPGEN(p, t.dir.file("none.inp")), 28);
}

TEST_F(HelpFile, TextsShownFramedAndCollectedWithoutScreenLines) {
  ASSERT_EQ(HELPGEN(p, t.dir.file("help_D.inp")), 0);
  const std::size_t before = t.output().size();
  HELPMI(p, 1, 1, 0);
  const std::string shown = t.output().substr(before);
  EXPECT_EQ(shown, " " + std::string(76, '-') + "\n * KELE: sets a parameter of an element" + std::string(36, ' ') +
                       " *\n * second line of text 1" + std::string(51, ' ') + " *\n");

  HELPMI(p, 2, 1, 2);  // text 3
  EXPECT_EQ(line_buffer(1).substr(0, 4), "   3");
  EXPECT_EQ(line_buffer(2).substr(0, 13), "text 3 line 1");
  EXPECT_EQ(line_buffer(3).substr(0, 13), "text 3 line 3");
  HELPMI(p, 1, 2, 2);  // the empty text 2
  EXPECT_EQ(line_buffer(1).substr(0, 4), "   1");
  HELPMI(p, 2, 2, 2);  // text 4 across two records
  EXPECT_EQ(line_buffer(1).substr(0, 4), "  14");
  EXPECT_EQ(line_buffer(14).substr(0, 1), "m");

  const std::size_t at = t.output().size();
  HELPMI(p, 1, 600, 1);  // beyond the index: nothing
  HELPMI(p, 1, -5, 1);
  EXPECT_EQ(t.output().size(), at);
}

TEST_F(HelpFile, MissingFileIsReportedOnceUntilTheNextLanguageSelection) {
  // An unreadable file in the help folder: the help files beside the program are not looked at.
  t.dir.write("help_D.dat", "");
  int unit = 0;
  INIT_SETNAME(p, SLOT_HELP, t.dir.file("help_D.dat"), unit);
  HELPMI(p, 1, 1, 0);
  HELPMI(p, 1, 2, 0);
  const std::string text = " +++ Fehler: keine Datei mit Hilfstexten vorhanden,";
  const std::string out = t.output();
  ASSERT_NE(out.find(text), std::string::npos) << out;
  EXPECT_EQ(out.find(text, out.find(text) + 1), std::string::npos);
  // Once the file is there and the reader is re-armed, the text is shown.
  ASSERT_EQ(HELPGEN(p, t.dir.file("help_D.inp")), 0);
  p.READER_STATE.help_missing_reported = false;
  HELPMI(p, 1, 1, 0);
  EXPECT_NE(t.output().find("* second line of text 1"), std::string::npos);
}

TEST_F(HelpFile, DamagedIndexGivesTheNoHelpMessage) {
  // Index words written over a good file: a negative first line, a text that runs backwards, and a
  // closing word beyond the lines on file. Each file gives the message of a missing help file.
  struct Case {
    int entry;
    int word;
  };
  for (const Case c : {Case{2, -5}, Case{4, 2}, Case{504, 30000}}) {
    SCOPED_TRACE(c.entry);
    ASSERT_EQ(HELPGEN(p, t.dir.file("help_D.inp")), 0);
    std::string file = t.dir.read("help_D.dat");
    const auto v = static_cast<std::uint16_t>(static_cast<std::int16_t>(c.word));
    file[static_cast<std::size_t>(2 * (c.entry - 1))] = static_cast<char>(v & 0xFF);
    file[static_cast<std::size_t>(2 * c.entry - 1)] = static_cast<char>(v >> 8);
    t.dir.write("help_D.dat", file);
    HELPMI_RESET(p);
    p.READER_STATE.help_missing_reported = false;
    const std::size_t at = t.output().size();
    EXPECT_NO_THROW(HELPMI(p, 1, 2, 0));
    EXPECT_NO_THROW(HELPMI(p, 2, 1, 0));
    const std::string out = t.output().substr(at);
    EXPECT_NE(out.find(" +++ Fehler: keine Datei mit Hilfstexten vorhanden,"), std::string::npos) << out;
    EXPECT_EQ(out.find("* "), std::string::npos) << out;
    EXPECT_EQ(collect_help(p, 1, 1).count, 0);
  }
}

}  // namespace
}  // namespace tarvo
