// Whole runs of the built program with its system library: a new library in an empty folder, a
// system saved and found again after a restart (also when the program was killed right after the
// SAVE, or saved with a start ray no calculation takes), deletion, a folder where no library can
// be made, and a library whose first word reads as the mark of a compress that never ran.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "e2e/run_tarvo.h"

namespace tarvo::e2e {
namespace {

struct Library : ::testing::Test {
  ScratchFolder folder;
  std::string library() const { return (folder.path / "rivad").string(); }
  RunResult run(const std::string& input) {
    RunResult r = run_tarvo(TARVO_BINARY, {"--terminal"}, input, folder.path);
    return r;
  }
};

TEST_F(Library, AnEmptyFolderGetsALibraryWithTheTwoExampleSystems) {
  const RunResult r = run("DIR\n");
  EXPECT_EQ(r.exit_code, 0) << r.errors;
  EXPECT_TRUE(has_lines(r.output, " The RIVAD file \"" + library() + "\" was opened.\n"));
  EXPECT_TRUE(has_lines(r.output, " text: Zwei Biegemagnete samt Quadrupole (achromatisch)\n"));
  EXPECT_TRUE(has_lines(r.output,
                        " enter command: DIR\n"
                        " -2D-:  Zwei Dupletts bildend eine ganz simple Strahlführung\n"
                        " -BB-:  Zwei Biegemagnete samt Quadrupole (achromatisch)\n"));
  EXPECT_TRUE(has_lines(r.output, " in \"" + library() + "\"   20 of 400 records are used\n"));
  EXPECT_GE(std::filesystem::file_size(library()), 200u * 4096u);
}

TEST_F(Library, ASavedSystemIsFoundAgainAfterARestart) {
  const RunResult first = run("NJOB,'mine'\nMein eigenes System\nSAVE\n");
  EXPECT_TRUE(has_lines(first.output, " enter command: NJOB,'mine'\n Text: Mein eigenes System\n name: MINE\n enter command: SAVE\n"))
      << first.output;
  // The settings file names the system in use; the next start selects it.
  const RunResult second = run("DIR\nSKIP,'-2D-'\n");
  EXPECT_TRUE(has_lines(second.output, " text: Mein eigenes System\n"));
  EXPECT_TRUE(has_lines(second.output,
                        " -2D-:  Zwei Dupletts bildend eine ganz simple Strahlführung\n"
                        " -BB-:  Zwei Biegemagnete samt Quadrupole (achromatisch)\n"
                        " MINE:  Mein eigenes System\n"));
  EXPECT_TRUE(has_lines(second.output, " ----- end \"MINE\" -----\n"));
  EXPECT_NE(second.output.find(" name: -2D- - save on  "), std::string::npos);
}

TEST_F(Library, ASaveSurvivesTheProgramBeingKilledRightAfterIt) {
  const std::string saved = " enter command: SAVE\n --- system \"KILL\" saved in the library \"" + library() + "\"\n enter command: ";
  const RunResult killed = run_tarvo_killed(TARVO_BINARY, {"--terminal"}, "NJOB,'KILL'\nGleich weg\nSAVE\n", folder.path, saved);
  ASSERT_NE(killed.output.find(saved), std::string::npos) << killed.output;
  EXPECT_EQ(killed.output.find("records are used"), std::string::npos) << "no close-down ran";
  const RunResult again = run("DIR\n");
  EXPECT_TRUE(has_lines(again.output, " name: KILL - save on  ")) << again.output;
  EXPECT_TRUE(has_lines(again.output, " KILL:  Gleich weg\n"));
}

TEST_F(Library, ANameLongerThanFourCharactersIsCutWithAWarningBeforeAnythingIsSaved) {
  const RunResult r = run("LANG,'E'\nNJOB,'NU20B'\nnew title\nSAVE\nSKIP,'-2D-X'\n");
  EXPECT_EQ(r.exit_code, 0) << r.errors;
  EXPECT_TRUE(has_lines(r.output,
                        " enter command: NJOB,'NU20B'\n"
                        " +++ warning: system names have 4 characters: \"NU20B\" is taken as \"NU20\"\n"
                        " Text: new title\n"))
      << r.output;
  EXPECT_TRUE(has_lines(r.output, " enter command: SAVE\n --- system \"NU20\" saved in the library \"" + library() + "\"\n"));
  EXPECT_TRUE(has_lines(r.output, " +++ warning: system names have 4 characters: \"-2D-X\" is taken as \"-2D-\"\n"));
  EXPECT_TRUE(has_lines(r.output, " ----- end \"NU20\" -----\n -2D-\n"));
}

// A start ray with dp/p = −1 refuses every calculation. Saved with the system, it comes back at
// the next start, where the envelope window is drawn before the first prompt: the system loads,
// the error is shown, and the window stays without a curve (also the earlier build's symbolic
// term plot).
TEST_F(Library, ASystemSavedWithARefusedStartRayLoadsAgain) {
  const std::string refused = " +++ error: dp/p of the start trajectory is -1 or less - no calculation\n";
  for (const char* binary : {TARVO_BINARY, TARVO_2011_BINARY}) {
    ScratchFolder here;
    const RunResult first = run_tarvo(binary, {"--terminal"}, "SOLB,0,0,0,0,0,-1\nSAVE\n", here.path);
    ASSERT_EQ(first.exit_code, 0) << binary << "\n" << first.errors;
    const RunResult again = run_tarvo(binary, {"--terminal"}, "PENV,0,8,1\nSOLB,0,0,0,0,0,0\nAENV,0,3\n", here.path);
    EXPECT_EQ(again.exit_code, 0) << binary << "\n" << again.errors;
    EXPECT_TRUE(has_lines(again.output, " text: Zwei Biegemagnete samt Quadrupole (achromatisch)\n")) << again.output;
    EXPECT_GE(occurrences(again.output, refused), 2) << again.output;
    EXPECT_NE(again.output.find("records are used"), std::string::npos) << "the run closed down";
  }
}

// The library's first word with its sign flipped reads as the mark of a compress cut short, but
// no backup of such a compress lies beside it: none, or the backup of an earlier compress, after
// which another system was saved. Both builds open the library read only as damaged, with every
// system in it, and leave the file as it is; with the sign put back it opens as before.
TEST_F(Library, AFlippedFirstWordOpensTheLibraryReadOnlyWithEverySystem) {
  // The first word of the library as it was; `flip` turns its sign in the file.
  const auto first_word = [](const std::filesystem::path& file, bool flip) {
    std::fstream io(file, std::ios::binary | std::ios::in | std::ios::out);
    std::int32_t w = 0;
    io.read(reinterpret_cast<char*>(&w), 4);
    const std::int32_t flipped = -w;
    io.seekp(0);
    if (flip) io.write(reinterpret_cast<const char*>(&flipped), 4);
    return w;
  };
  const std::string damaged = " +++ error: system library damaged - it is only read, never written:\n";
  for (const bool earlier_backup : {false, true}) {
    for (const char* binary : {TARVO_BINARY, TARVO_2011_BINARY}) {
      SCOPED_TRACE(std::string(binary) + (earlier_backup ? " with an earlier backup" : ""));
      ScratchFolder here;
      const std::filesystem::path rivad = here.path / "rivad";
      run_tarvo(binary, {"--terminal"}, "NJOB,'MINE'\nMein eigenes System\nSAVE\n", here.path);
      if (earlier_backup) {
        run_tarvo(TARVO_2011_BINARY, {"--terminal"}, "TEST,9,4711,6\n", here.path);
        ASSERT_TRUE(std::filesystem::exists(here.path / "orkbkup"));
      }
      run_tarvo(binary, {"--terminal"}, "NJOB,'NEU'\nNach dem Backup\nSAVE\n", here.path);
      ASSERT_GT(first_word(rivad, true), 4005) << "flipped from a library that holds systems";
      const std::string flipped = here.read("rivad");

      const RunResult r = run_tarvo(binary, {"--terminal"}, "DIR\nSKIP,'MINE'\nSAVE\n", here.path);
      EXPECT_EQ(r.exit_code, 0) << r.errors;
      EXPECT_TRUE(has_lines(r.output, damaged)) << r.output;
      EXPECT_EQ(r.output.find("compress"), std::string::npos) << r.output;
      EXPECT_TRUE(has_lines(r.output, " MINE:  Mein eigenes System\n NEU :  Nach dem Backup\n")) << r.output;
      EXPECT_TRUE(has_lines(r.output, " text: Mein eigenes System\n")) << r.output;
      EXPECT_TRUE(here.read("rivad") == flipped) << "the library is left as it is";

      first_word(rivad, true);
      const RunResult back = run_tarvo(binary, {"--terminal"}, "DIR\n", here.path);
      EXPECT_EQ(back.output.find(damaged), std::string::npos) << back.output;
      EXPECT_TRUE(has_lines(back.output, " MINE:  Mein eigenes System\n NEU :  Nach dem Backup\n")) << back.output;
    }
  }
}

TEST_F(Library, ScraDeletesASystem) {
  const RunResult r = run("SCRA,'-2d-'\n*\nDIR\n");
  EXPECT_TRUE(has_lines(r.output, " \"-2d-\" has been scratched ...(r.i.p)...\n"));
  EXPECT_TRUE(has_lines(r.output, " enter command: DIR\n -BB-:  Zwei Biegemagnete samt Quadrupole (achromatisch)\n enter"));
}

TEST_F(Library, WithoutALibraryTheProgramWorksOnTheFirstExample) {
  std::filesystem::create_directory(folder.path / "rivad");  // no file of that name can be made
  const RunResult r = run("SAVE\n");
  EXPECT_EQ(r.exit_code, 0) << r.errors;
  EXPECT_TRUE(has_lines(r.output, " --- warning: no \"save\" possible, unable to allocate \"rivad\".\n"));
  EXPECT_TRUE(has_lines(r.output, " -2D-\n"));
  EXPECT_TRUE(has_lines(r.output, " enter command: SAVE\n +++ error: SAVE ended with rc=1 from \"ramdat\"\n"));
}

// Answers to the new-system dialogue: particle, energy, emittances, start ellipse, no elements.
const std::string kNewSystemAnswers = "12,6\n120\n10,10\n1,0,1,0,0,0\n*\n";

TEST_F(Library, AnEmptyAnswerToTheUndefinedSystemQuestionMakesItNew) {
  const RunResult r = run("LANG,'E'\nSKIP,'neu'\n\nMy new line\n" + kNewSystemAnswers + "SAVE\nDIR\n");
  EXPECT_TRUE(has_lines(r.output,
                        " system \"NEU \" is undefined, enter \"return\" to input data\n"
                        " Name of optical system (quotes!): \n"
                        " TEXT: My new line\n"))
      << r.output;
  EXPECT_TRUE(has_lines(r.output, " NEU :  My new line\n")) << r.output;
}

// A library without a whole system (cut short, or all zeros as a program stopped while it made the
// file left it in earlier versions): the start says it is damaged and what to do about the file,
// works on the first example system in memory, and typed lines run as commands; nothing is written
// into the file. Once the file is gone the next start makes a new library.
TEST_F(Library, ALibraryWithoutAWholeSystemSaysWhatToDoAndTypedLinesRunAsCommands) {
  struct Case {
    const char* what;
    void (*damage)(const std::string& file);
  };
  const Case cases[] = {
      {"cut to its first record", [](const std::string& f) { std::filesystem::resize_file(f, 4096); }},
      {"all zeros", [](const std::string& f) { std::ofstream(f, std::ios::binary) << std::string(200 * 4096, '\0'); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    run("EXIT\n");
    c.damage(library());
    const auto size = std::filesystem::file_size(library());
    const RunResult r = run("AELE,1,2\nSAVE\nDIR\n");
    EXPECT_TRUE(has_lines(r.output,
                          " +++ error: system library damaged - it is only read, never written:\n"
                          "     \"" + library() + "\"\n"
                          " The RIVAD file \"" + library() + "\" was opened.\n"
                          " +++ the system library \"" + library() + "\" holds no whole system.\n"
                          "     Delete the file or move it away: the next start makes a new one with the example systems.\n"
                          "     Until then the first example system is used, in memory only.\n"))
        << r.output;
    EXPECT_EQ(r.output.find("is undefined"), std::string::npos) << r.output;
    EXPECT_TRUE(has_lines(r.output, " enter command: AELE,1,2\n")) << r.output;
    EXPECT_NE(r.output.find("    2: QF1"), std::string::npos) << "AELE lists \"-2D-\"\n" << r.output;
    EXPECT_TRUE(has_lines(r.output, " enter command: SAVE\n +++ error: SAVE ended with rc=1 from \"ramdat\"\n")) << r.output;
    EXPECT_EQ(std::filesystem::file_size(library()), size);
    std::filesystem::remove(library());
    const RunResult fresh = run("DIR\n");
    EXPECT_TRUE(has_lines(fresh.output,
                          " -2D-:  Zwei Dupletts bildend eine ganz simple Strahlführung\n"
                          " -BB-:  Zwei Biegemagnete samt Quadrupole (achromatisch)\n"))
        << fresh.output;
  }
}

// SAVE keeps the whole labels (two that share their first eight characters stay two, and so do two
// block names), the extended labels and the exact dipoles; loading another system clears the
// extended labels it does not carry and says when it changes the dipole model.
TEST_F(Library, SaveKeepsWholeLabelsExtendedLabelsAndTheDipoleModel) {
  run("LANG,'E'\nSKIP,'-2D-'\nKELE,2,0,'QUADF001A'\n*\nKELE,4,0,'QUADF001B'\n*\nXLABEL,2,2,'hall three'\n\n"
      "MORD,4,1\nNJOB,'LONG'\nlong labels\nSAVE\nEXIT\n");
  const RunResult r = run("LANG,'E'\nSKIP,'-BB-'\nXLABEL,4,2,'stale'\n\nSKIP,'LONG'\nXLABEL,2,0\n\nXLABEL,4,0\n\n");
  EXPECT_TRUE(has_lines(r.output, " --- system \"-BB-\" was saved with linear dipoles: exact dipoles are off now\n")) << r.output;
  EXPECT_TRUE(has_lines(r.output, " --- system \"LONG\" was saved with exact dipoles: they are on again\n")) << r.output;
  EXPECT_TRUE(has_lines(r.output, " Label: \"QUADF001A       \"\n  ..xl: \"hall three\"\n")) << r.output;
  EXPECT_TRUE(has_lines(r.output, " Label: \"QUADF001B       \"\n  ..xl: \" \"\n")) << r.output;

  // Two blocks whose names share eight characters in a tool box, and a reference to the second:
  // after the reload the line is still the second block's drift of L = 1200 mm, whose matrix has
  // R11 = 1 and R12 = L (not the first block's 1000 mm).
  run("LANG,'E'\nNJOB,'BLKS'\nblocks\nDELE,1,1000\nINPU,'TB',0,31,1,0,0\n'BLOCKLONG1',0,13,1,0,0\n"
      "'D1',0,2,1,1000,0\n' ',0,13,0,0,0\n'BLOCKLONG2',0,13,1,0,0\n'D2',0,2,1,1200,0\n' ',0,13,0,0,0\n"
      "' ',0,31,0,0,0\n'CALL',0,14,'BLOCKLONG2',0,0\n\nSAVE\nEXIT\n");
  const RunResult blocks = run("LANG,'E'\nSKIP,'-2D-'\nSKIP,'BLKS'\nAELE,1,20\nMATR\n");
  EXPECT_TRUE(has_lines(blocks.output, " The length of this segment is     1200.000 mm\n")) << blocks.output;
  EXPECT_TRUE(has_lines(blocks.output, "              0.1000E+01   0.1200E+04   0.0000E+00   0.0000E+00   0.0000E+00   0.0000E+00\n"))
      << blocks.output;
}

TEST_F(Library, ABlankNameIsRefusedAndTheSystemKeepsItsName) {
  const RunResult r = run("LANG,'E'\nNJOB,'  '\n\n*\nSKIP,'  '\nSAVE\nDIR\n");
  const std::string refused = " +++ error: \"    \" is not allowed as system name\n";
  EXPECT_TRUE(has_lines(r.output, " enter command: NJOB,'  '\n Text: \n" + refused)) << r.output;
  EXPECT_TRUE(has_lines(r.output, " enter command: SKIP,'  '\n in \"" + library() +
                                      "\"   20 of 400 records are used\n ----- end \"-BB-\" -----\n" + refused))
      << r.output;
  EXPECT_TRUE(has_lines(r.output,
                        " enter command: DIR\n"
                        " -2D-:  Zwei Dupletts bildend eine ganz simple Strahlführung\n"
                        " -BB-:  Zwei Biegemagnete samt Quadrupole (achromatisch)\n"
                        " enter command: \n"))
      << r.output;
}

}  // namespace
}  // namespace tarvo::e2e
