// The close-down: farewell, directory and library report, batch cases, file slots, settings file,
// and the end of the program.
#include "session/close_down.h"

#include <gtest/gtest.h>

#include <sstream>

#include "interp/file_slots.h"
#include "interp/language.h"
#include "interp/path_names.h"
#include "interp/version_banner.h"
#include "platform/fio/unit_table.h"
#include "program/program.h"
#include "support/test_program.h"

namespace tarvo {
namespace {

// Fixture whose settings file sits in the scratch folder and whose library slot holds a path with
// backslashes, so the tests can check which outputs turn them into slashes.
struct CloseDown : ::testing::Test {
  testing::TestProgram t;
  Program& p = t.p();
  CloseDown() {
    p.PATH_NAMES.slot[PATH_SETTINGS_FILE] = t.dir.file("tarvo.inf");
    int unit = 0;
    INIT_SETNAME(p, SLOT_LIBRARY, "C:\\data\\rivad", unit);
  }
  // Every close-down mode must end by throwing ProgramStop; a normal return from NULBOK fails the
  // test.
  void close_down(int mode) { EXPECT_THROW(NULBOK(p, mode), ProgramStop); }
};

TEST_F(CloseDown, GermanFarewellLibraryReportWithSlashesAndEndLine) {
  select_language(p, 'D');
  // Mode 1 includes the farewell, while mode 2 in the later tests leaves it out.
  close_down(1);
  EXPECT_EQ(t.output(),
            "\n\n Das Programm dankt für dieses Gespräch - auf Wiederrechnen!\n\n\n"
            " +++ Fehler: NULBOK mit ierr=1 aus ramdat beendet\n"
            " In \"C:/data/rivad\" sind  -1 von 400 Sätzen belegt\n"
            " Ende TARVO  - Version  7.07.07-W  vom  03.03.2015\n");
  // The settings file written at close-down records the dialogue language chosen above.
  EXPECT_NE(t.dir.read("tarvo.inf").find("sprache=D ! Dialogsprache"), std::string::npos);
  // The slot still holds the backslashes as given, though the screen report shows slashes.
  EXPECT_EQ(p.PATH_NAMES.slot[PATH_LIBRARY_FILE].trimmed(), "C:\\data\\rivad");
}

TEST_F(CloseDown, EnglishFarewellGoesWholeToTheProtocolWithTheBackslashesKept) {
  select_language(p, 'E');
  fio::OpenOptions o;
  o.file = t.dir.file("prot");
  ASSERT_EQ(p.units.open(2, o), 0);
  // With unit 2 open and this switch at -1, the protocol receives the farewell and the library
  // report with its backslashes, but not the error and end lines.
  p.RUN_FLAGS.protocol_switch = -1;
  close_down(1);
  EXPECT_EQ(t.output(),
            "\n\n +--------------------------------------------------------+\n"
            " :  I hope you enjoyed using \"tarvo\" - have a nice day !  :\n"
            " +--------------------------------------------------------+\n"
            " +++ error: NULBOK ended with rc=1 from \"ramdat\"\n"
            " in \"C:/data/rivad\"   -1 of 400 records are used\n"
            " end TARVO  - Version  7.07.07-W  vom  03.03.2015\n");
  p.units.close(2);
  EXPECT_EQ(t.dir.read("prot"),
            "\n\n +--------------------------------------------------------+\n"
            " :  I hope you enjoyed using \"tarvo\" - have a nice day !  :\n"
            " +--------------------------------------------------------+\n\n\n"
            " in \"C:\\data\\rivad\"   -1 of 400 records are used\n");
}

TEST_F(CloseDown, WithoutFarewellAndWithBatchCasesAfterTheReport) {
  select_language(p, 'D');
  fio::OpenOptions o;
  o.file = t.dir.file("prot");
  ASSERT_EQ(p.units.open(2, o), 0);
  int unit = 0;
  INIT_SETNAME(p, SLOT_BATCH_CASES, t.dir.file("jorabel"), unit);
  // Marking a pending batch unit makes the close-down run the batch cases after the report; the
  // job file "jorabel" was never created.
  p.UNIT_TABLE.entry[UNIT_BATCH_PENDING] = 2;
  close_down(2);
  const std::string out = t.output();
  // Mode 2 skips the farewell but still gives the library report.
  EXPECT_EQ(out.find("Wiederrechnen"), std::string::npos);
  EXPECT_NE(out.find("Sätzen belegt"), std::string::npos);
  // The batch run writes its messages to the protocol: here, that it has no job file.
  p.units.close(2);
  EXPECT_NE(t.dir.read("prot").find(" +++ Fehler: Datei \"jorabel...\" gibt es nicht"), std::string::npos)
      << t.dir.read("prot");
}

TEST_F(CloseDown, FailedSettingsWriteIsReportedAndTheProgramStillEnds) {
  select_language(p, 'D');
  // The folder does not exist, so writing the settings file fails.
  p.PATH_NAMES.slot[PATH_SETTINGS_FILE] = t.dir.file("no-such-folder/tarvo.inf");
  close_down(2);
  EXPECT_NE(t.output().find(" +++ Fehler beim Schreiben von " + t.dir.file("no-such-folder/tarvo.inf")),
            std::string::npos);
  // Despite the failed write, the close-down still prints its end line and throws ProgramStop.
  EXPECT_NE(t.output().find(" Ende TARVO"), std::string::npos);
}

}  // namespace
}  // namespace tarvo
