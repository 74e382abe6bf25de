// The directory and the selection: a new library receives the two example systems, a program
// without a library works on the first one, and NJOB, SCRATCH and the name dialogue change the
// directory as the user asks (and refuse what they must).
#include "store/system_selection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "interp/language.h"
#include "store/example_systems.h"
#include "store/library_fixture.h"
#include "store/system_record.h"

namespace tarvo {
namespace {

using testing::LibraryProgram;

constexpr std::string_view TITLE_2D = "Zwei Dupletts bildend eine ganz simple Strahlf\xFChrung";
constexpr std::string_view TITLE_BB = "Zwei Biegemagnete samt Quadrupole (achromatisch)";

struct Selection : ::testing::Test {
  LibraryProgram a;
  Program& p = a.p;
  void SetUp() override {
    select_language(p, 'D');
    p.SETTINGS_VARIABLES.system = "    ";
  }
  void name_slots(std::initializer_list<std::string_view> names) {
    int k = 1;
    for (const std::string_view n : names) p.SYSTEM_LIBRARY_DIRECTORY.SYSTEM_NAMES[static_cast<std::size_t>(k++)] = n;
  }
  int njob(std::string_view name, std::string_view title = "Neuer Titel") {
    p.ARG_RECORD.ARG_TEXT[1] = name;
    p.INPUT_LINE = title;
    return NJOB(p, 0);
  }
};

TEST_F(Selection, ANewLibraryReceivesTheTwoExamplesAndLoadsTheSecond) {
  ASSERT_EQ(a.open(), 0);
  EXPECT_EQ(SMALTA(p, 0), SELECTION_FINISHED);
  EXPECT_EQ(p.RUN_FLAGS.RUN_MODE_WORD, 1);
  const SystemLibraryDirectory& d = p.SYSTEM_LIBRARY_DIRECTORY;
  EXPECT_EQ(d.CURRENT_SYSTEM.view(), "-BB-");
  EXPECT_EQ(d.STORED_NAME.view(), "-BB-");
  EXPECT_EQ(d.SYSTEM_NAMES[1].view(), "-2D-");
  EXPECT_EQ(d.SYSTEM_NAMES[2].view(), "-BB-");
  EXPECT_EQ(d.SYSTEM_NAMES[3].view(), "ENDE");
  EXPECT_EQ(d.CURRENT_SET, 122);
  EXPECT_EQ(p.ELEMENT_TABLE.count, 27);
  EXPECT_EQ(p.CALC_CONTROL.END_ELEMENT, 14);
  EXPECT_EQ(p.CALC_CONTROL.CALCULATION_MODE, 0);
  EXPECT_EQ(p.BEAM_STATE.S(7, 6), static_cast<double>(0.01f));
  EXPECT_EQ(p.PLOT_SETTINGS.WINDOW_SCALES[1], (std::array<float, 2>{40.0f, 40.0f}));
  EXPECT_EQ(p.PLOT_SETTINGS.WINDOW_SCALES[5], (std::array<float, 2>{100.0f, 100.0f}));
  EXPECT_EQ(p.SYSTEM_TITLE.title.view().substr(0, TITLE_BB.size()), TITLE_BB);
  EXPECT_EQ(p.SYSTEM_TITLE.word(20), "-BB-");
  EXPECT_NE(a.t.output().find(" Name: -BB- - save am  05.03.2015  mit Version  7.07.07"), std::string::npos);

  // The first example as another program reads it from the file.
  LibraryProgram b(a.t.dir.path.string());
  ASSERT_EQ(b.open(), 0);
  int status = 0;
  ORKIN(b.p, "    ", status);
  ORKIN(b.p, "-2D-", status);
  ASSERT_EQ(status, 0);
  const ElementTable& t = b.p.ELEMENT_TABLE;
  ASSERT_EQ(t.count, 10);
  EXPECT_EQ(t.type(1), 1);
  EXPECT_EQ(t.label(3).view(), "QF1             ");
  EXPECT_TRUE(t.label(2).is_blank());
  EXPECT_EQ(t.param(2, 4), 1000.0);
  EXPECT_EQ(t.subtype(6), 5);
  EXPECT_EQ(t.param(3, 5), static_cast<double>(-0.0036f));
  EXPECT_EQ(t.coupling(3), 1);
  EXPECT_EQ(b.p.BEAM_STATE.horizontal_emittance, 10.0);
  EXPECT_EQ(b.p.BEAM_STATE.S(1, 7), 0.5);
  EXPECT_EQ(b.p.BEAM_STATE.mass_number, 12.0);
  EXPECT_EQ(b.p.CALC_CONTROL.END_ELEMENT, 10);
  EXPECT_EQ(b.p.SYSTEM_TITLE.title.view().substr(0, TITLE_2D.size()), TITLE_2D);
}

// Rigidity in T·m of an ion of mass number A and charge q at a kinetic energy of E MeV per u:
// p/q = sqrt((E + 2u)·E)·(A − q·me)/(1000 q) GeV/c, Brho = p/q · 10⁹/c.
double hand_rigidity(double A, double q, double E) {
  const double u = 931.494043, me = 0.0005485799097053377;
  return 3.3356409519815204 * std::sqrt((E + 2.0 * u) * E) * (A - q * me) / (1000.0 * q);
}

// A program that starts again in the folder reads the system back: the second particle's record
// (which the info box shows beside the reference) is the reference particle of the system, or the
// separate particle when the run has defined one, each with its kinematics.
TEST_F(Selection, AReadSystemFillsTheSecondParticlesRecord) {
  ASSERT_EQ(a.open(), 0);
  SMALTA(p, 0);
  struct Case {
    ParticleSet defined;  // the separate particle this run defined; charge 0: none
    double A, q;          // the second record's particle
  };
  const Case cases[] = {{{}, 12.0, 6.0}, {{12.0, 5.0, 40.0, 0.0}, 12.0, 5.0}};
  for (const Case& c : cases) {
    LibraryProgram b(a.t.dir.path.string());
    ASSERT_EQ(b.open(), 0);
    b.p.BEAM_STATE.SEPARATE_PARTICLE = c.defined;
    int status = 0;
    ORKIN(b.p, "    ", status);
    ORKIN(b.p, "-2D-", status);  // carbon 12, charge 6, at 40 MeV/u
    ASSERT_EQ(status, 0);
    const ParticleRecord& r = b.p.BEAM_STATE.beam_particle_record;
    EXPECT_EQ(r[PR_MASS_NUMBER], c.A) << c.q;
    EXPECT_EQ(r[PR_CHARGE], c.q);
    // The library keeps the reference momentum in single precision: values agree to 1e-7.
    EXPECT_NEAR(r[PR_ENERGY], 40e6, 40e6 * 1e-7) << c.q;
    const double brho = hand_rigidity(c.A, c.q, 40.0);
    EXPECT_NEAR(r[PR_RIGIDITY], brho, brho * 1e-7) << c.q;
    EXPECT_NEAR(r[PR_REL_MOMENTUM], brho / hand_rigidity(12.0, 6.0, 40.0) - 1.0, 1e-7) << c.q;
  }
}

TEST_F(Selection, WithoutALibraryTheFirstExampleIsBuiltInMemoryOnly) {
  a.use_file(a.t.dir.file("no-such-folder/rivad"));
  ASSERT_EQ(a.open(), -1);
  ORKUSINIT(p, 2);
  EXPECT_EQ(p.SYSTEM_LIBRARY_DIRECTORY.CURRENT_SYSTEM.view(), "-2D-");
  EXPECT_EQ(p.SYSTEM_LIBRARY_DIRECTORY.CURRENT_SET, 102);
  EXPECT_EQ(p.ELEMENT_TABLE.count, 10);
  EXPECT_TRUE(std::filesystem::is_empty(a.t.dir.path));
}

TEST_F(Selection, NjobSwitchesNamesWithoutLoadingAnything) {
  name_slots({"ONE ", "TWO ", "ENDE"});
  SystemLibraryDirectory& d = p.SYSTEM_LIBRARY_DIRECTORY;
  d.CURRENT_SYSTEM = "ONE";
  p.SYSTEM_TITLE.set_word(20, "ONE ");
  d.STORED_NAME = "ONE";
  p.ELEMENT_TABLE.count = 4;

  EXPECT_EQ(njob("one", "nur der Titel"), 1);
  EXPECT_EQ(d.CURRENT_SYSTEM.view(), "ONE ");
  EXPECT_EQ(p.SYSTEM_TITLE.title.view().substr(0, 13), "nur der Titel");

  EXPECT_EQ(njob("abcd"), 1) << "a new name takes the first free slot";
  EXPECT_EQ(d.CURRENT_SYSTEM.view(), "ABCD");
  EXPECT_EQ(d.CURRENT_SLOT, 3);
  EXPECT_EQ(d.CURRENT_SET, system_set(3));
  EXPECT_EQ(d.SYSTEM_NAMES[3].view(), "ENDE") << "the slot gets the name at the next SAVE";
  EXPECT_EQ(p.ELEMENT_TABLE.count, 4);

  EXPECT_EQ(njob("TWO"), 1);
  EXPECT_NE(a.t.output().find("\"TWO \" existiert schon"), std::string::npos);
  EXPECT_EQ(d.STORED_NAME.view(), "TWO ");

  for (const std::string_view refused : {"LIST", "stop", "a/b", "..x", "x\\y"}) {
    EXPECT_EQ(njob(refused), 2) << refused;
    EXPECT_EQ(d.CURRENT_SYSTEM.view(), "TWO ") << refused;
  }
  EXPECT_NE(a.t.output().find("\"..X \" ist als Systemname nicht erlaubt"), std::string::npos);
}

TEST_F(Selection, ScratchDeletesAListedSystemButNotTheStoredOne) {
  ASSERT_EQ(a.open(), 0);
  SMALTA(p, 0);  // the examples; "-BB-" is the stored name
  EXPECT_EQ(SCRATCH(p, "-BB-"), 151);
  EXPECT_EQ(SCRATCH(p, "NONE"), 151);
  EXPECT_EQ(SCRATCH(p, "-2d-"), 0);
  EXPECT_EQ(p.SYSTEM_LIBRARY_DIRECTORY.SYSTEM_NAMES[1].view(), "ENDE");

  // At once on disk: the directory and the deleted record.
  LibraryProgram b(a.t.dir.path.string());
  ASSERT_EQ(b.open(), 0);
  int status = 0;
  ORKIN(b.p, "    ", status);
  EXPECT_EQ(b.p.SYSTEM_LIBRARY_DIRECTORY.SYSTEM_NAMES[1].view(), "ENDE");
  b.p.SYSTEM_LIBRARY_DIRECTORY.SYSTEM_NAMES[1] = "-2D-";
  ORKIN(b.p, "-2D-", status);
  EXPECT_EQ(status, LIB_MISSING);
}

TEST_F(Selection, AnUnlistedNameIsAskedAboutThenMadeNew) {
  ASSERT_EQ(a.open(), 0);
  SMALTA(p, 0);
  p.SYSTEM_LIBRARY_DIRECTORY.JOB_NAME = "neu";
  EXPECT_EQ(SMALTA_SKIP(p, 0), SELECTION_ASKS_NAME);
  EXPECT_NE(a.t.output().find(" System \"NEU \" ist noch undefiniert,"), std::string::npos);
  EXPECT_EQ(p.ARG_RECORD.command, 53);

  p.ARG_RECORD.ARG_GIVEN_COUNT = 1;  // an empty answer line
  p.ARG_RECORD.ARG_TEXT[1].clear();
  EXPECT_EQ(SMALTA_SKIP(p, 1), SELECTION_ASKS_TITLE);
  EXPECT_EQ(p.ARG_RECORD.LINE_PROMPT.trimmed(), "TEXT:");
  EXPECT_EQ(p.SYSTEM_LIBRARY_DIRECTORY.SYSTEM_NAMES[3].view(), "NEU ");
  p.INPUT_LINE = "Eine neue Linie";
  EXPECT_EQ(SMALTA_SKIP(p, 2), SELECTION_FINISHED);
  EXPECT_EQ(p.RUN_FLAGS.RUN_MODE_WORD, 2);
  EXPECT_EQ(p.SYSTEM_TITLE.word(20), "NEU ");

  LibraryProgram b(a.t.dir.path.string());
  ASSERT_EQ(b.open(), 0);
  int status = 0;
  ORKIN(b.p, "    ", status);
  EXPECT_EQ(b.p.SYSTEM_LIBRARY_DIRECTORY.SYSTEM_NAMES[3].view(), "NEU ") << "the slot is reserved on disk";
}

TEST_F(Selection, AFullDirectoryRefusesANewSystem) {
  ASSERT_EQ(a.open(), 0);
  SMALTA(p, 0);
  for (int k = 3; k <= LIBRARY_SLOTS; ++k) {
    p.SYSTEM_LIBRARY_DIRECTORY.SYSTEM_NAMES[static_cast<std::size_t>(k)] = "S" + std::to_string(100 + k).substr(1);
  }
  p.SYSTEM_LIBRARY_DIRECTORY.JOB_NAME = "NEW1";
  ASSERT_EQ(SMALTA_SKIP(p, 0), SELECTION_ASKS_NAME);
  p.ARG_RECORD.ARG_GIVEN_COUNT = 1;
  p.ARG_RECORD.ARG_TEXT[1].clear();
  EXPECT_EQ(SMALTA_SKIP(p, 1), SELECTION_FINISHED);
  EXPECT_EQ(p.RUN_FLAGS.RUN_MODE_WORD, 1) << "after SKIP the previous system stays";
  EXPECT_NE(a.t.output().find(" +++ Fehler: man kann maximal 100 Systeme definieren (==>scra zum löschen)"),
            std::string::npos);
  EXPECT_EQ(p.SYSTEM_LIBRARY_DIRECTORY.CURRENT_SYSTEM.view(), "-BB-");
}

TEST_F(Selection, ANameThatCouldChangeTheFolderIsNotSelected) {
  ASSERT_EQ(a.open(), 0);
  SMALTA(p, 0);
  p.SYSTEM_LIBRARY_DIRECTORY.JOB_NAME = "../";
  EXPECT_EQ(SMALTA_SKIP(p, 0), SELECTION_FINISHED);
  EXPECT_EQ(p.RUN_FLAGS.RUN_MODE_WORD, 1);
  EXPECT_EQ(p.SYSTEM_LIBRARY_DIRECTORY.CURRENT_SYSTEM.view(), "-BB-");
  EXPECT_NE(a.t.output().find("ist als Systemname nicht erlaubt"), std::string::npos);
}

TEST_F(Selection, DateLineByVersion) {
  p.SYSTEM_LIBRARY_DIRECTORY.stored_header[11] = static_cast<std::uint16_t>(record_date_word(3, 3, 2015));
  p.CALC_CONTROL.DATA_VERSION = 10707;
  build_date_line(p);
  EXPECT_EQ(p.SELECTION_STATE.DATE_LINE.trimmed(), " - save am  03.03.2015  mit Version  7.07.07");
  p.CALC_CONTROL.DATA_VERSION = 612;
  p.SYSTEM_LIBRARY_DIRECTORY.stored_header[11] = static_cast<std::uint16_t>(record_date_word(1, 12, 2042));
  build_date_line(p);
  EXPECT_EQ(p.SELECTION_STATE.DATE_LINE.trimmed(), " - save am  01.12.2042  mit Version  6.12");
  p.CALC_CONTROL.DATA_VERSION = 509;
  build_date_line(p);
  EXPECT_TRUE(p.SELECTION_STATE.DATE_LINE.is_blank());
}

}  // namespace
}  // namespace tarvo
