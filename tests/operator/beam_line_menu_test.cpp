// The beam-line identifier with the menus it governs, the section actions and their macro
// library, and the device menu's two switches, on the terminal frame with the edition-2 menu bar.
#include "operator/beam_line_menu.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "interp/language_selection.h"
#include "interp/path_names_records.h"
#include "operator/device_menu.h"
#include "program/program.h"
#include "session/menu_bar.h"
#include "online/start_hook.h"
#include "support/test_program.h"

namespace tarvo {
namespace {

using ::testing::HasSubstr;

// Each test calls make first; until then t is null, so p(), bar() and printed() must not run
// before it.
struct BeamLineMenu : ::testing::Test {
  std::unique_ptr<testing::TestProgram> t;
  std::vector<std::string> commands;  // texts the sections ran

  // Edition 2 with the device mode and the typed answers of device mode 2.
  void make(int device_mode, const std::string& input = {}) {
    // The input string supplies the typed answers, one per line, that device mode 2 reads.
    t = std::make_unique<testing::TestProgram>(input);
    t->dir.write("tarvo.inf", "xversion=2\ndevicemode=" + std::to_string(device_mode) + "\n");
    // The control library points at a path that does not exist only while the settings are read;
    // unsetenv keeps the variable out of later tests.
    setenv("TARVO_CONTROL_LIBRARY", "/nonexistent/KorvalDLL.so", 1);
    INITIALSETTINGS(p());
    unsetenv("TARVO_CONTROL_LIBRARY");
    install_shell(p());
    SET_LANG(p(), "D", 1);
    // Section macros do not run: each text sent is recorded and the call returns 0, so tests can
    // compare the "@" macro lines.
    p().OPERATOR_STATE.TARVO_CALL = [this](Program&, int, std::string_view text) {
      commands.emplace_back(text);
      return 0;
    };
  }
  Program& p() { return t->p(); }
  const std::vector<TerminalFrame::Menu>& bar() { return t->frame.menus(); }
  // Enabled section entries 2..14 of the beam-line menu, as entry numbers.
  std::vector<int> enabled_sections() {
    std::vector<int> out;
    // Menu 6 is the beam-line menu; entry k sits at items[k-1], so entries 2..14 are items 1..13.
    const auto& items = bar()[6].items;
    for (int k = 2; k <= 14; ++k)
      if (items[static_cast<std::size_t>(k - 1)].flags == MENU_ENABLED) out.push_back(k);
    return out;
  }
  std::string printed() const { return t->output(); }
  // The section code is the first four characters of SECTION_CODE.
  std::string code() const { return std::string(p_const().OPERATOR_STATE.SECTION_CODE.data(), 4); }
  const Program& p_const() const { return *t->program; }
};

TEST_F(BeamLineMenu, IdentifiersEnableTheirSectionsAndTheGantryMenu) {
  // The five answers are taken in order by the five M_LOADBEAMLINE calls below: 1080, 1080, 1000,
  // 2010, 3050.
  make(2, "1080\n1080\n1000\n2010\n3050\n");
  ASSERT_EQ(bar().size(), 10u);  // the nine menus and one placeholder behind them
  M_LOADBEAMLINE(p());
  EXPECT_THAT(printed(), HasSubstr(" BEAMLINE_ID=  1080\n"));
  EXPECT_EQ(enabled_sections(), (std::vector<int>{4, 6, 7, 8, 9, 12}));
  // Identifier 1080 adds a Gantry menu at index 9, so the bar grows from 10 to 11.
  ASSERT_EQ(bar().size(), 11u);
  EXPECT_EQ(bar()[9].title, "Gantry");
  ASSERT_EQ(bar()[9].items.size(), 1u);
  EXPECT_EQ(bar()[9].items[0].text, "G3QD4-Mode");
  EXPECT_EQ(code(), "OOOO");
  M_LOADBEAMLINE(p());  // again 1080: still one gantry menu
  EXPECT_EQ(bar().size(), 11u);
  M_LOADBEAMLINE(p());  // 1000
  // 1000 removes the Gantry menu, and the bar is back to 10.
  EXPECT_EQ(bar().size(), 10u);
  EXPECT_NE(bar()[9].title, "Gantry");
  EXPECT_EQ(enabled_sections(), (std::vector<int>{2}));
  EXPECT_EQ(bar()[5].title, "DVM-Werte");  // the other menus stay
  M_LOADBEAMLINE(p());  // 2010
  EXPECT_EQ(enabled_sections(), (std::vector<int>{5}));
  // An unknown identifier prints an error and leaves the entries of 2010 enabled.
  M_LOADBEAMLINE(p());  // 3050 is not in the table: the entries stay
  EXPECT_THAT(printed(), HasSubstr(" BEAMLINE_ID=  3050\n ERROR! unbekannte BeamlineId =3050\n"));
  EXPECT_EQ(enabled_sections(), (std::vector<int>{5}));
}

TEST_F(BeamLineMenu, DeviceModeThreeReadsIdentifierZero) {
  // With no typed input, mode 3 reads identifier 0, which is not in the table, so no entry is
  // enabled.
  make(3);
  M_LOADBEAMLINE(p());
  EXPECT_THAT(printed(), HasSubstr(" BEAMLINE_ID=     0\n ERROR! unbekannte BeamlineId =   0\n"));
  EXPECT_TRUE(enabled_sections().empty());
}

TEST_F(BeamLineMenu, SectionsRunTheirMacrosThenReadOrPresetTheRamp) {
  make(3);
  // A program folder named with three letters puts the macro library beside it, in Makros.
  p().PATH_NAMES.slot[PATH_PROGRAM_FOLDER] = t->dir.file("HHT") + "/";
  const std::string library = t->dir.file("Makros") + "/";
  load_section(p(), section_of_name("T3"));
  EXPECT_EQ(code(), "HHT3");
  EXPECT_EQ(commands, (std::vector<std::string>{"@" + library + "T3.mak"}));
  EXPECT_EQ(p().INPUT_LINE.trimmed(), "-getMEFI");  // "Alle lesen" ran the console
  commands.clear();
  // INPUT_LINE is cleared so the check below shows that SYNC_INJ leaves it empty.
  p().INPUT_LINE = "";
  load_section(p(), section_of_name("SYNC_INJ"));
  EXPECT_EQ(code(), "HSIN");
  EXPECT_EQ(commands, (std::vector<std::string>{"@" + library + "SYNC_INJ.mak", "@" + library + "Bumplokal.mak"}));
  EXPECT_EQ(p().INTERFACE_STATE.sync_event, 50);
  EXPECT_EQ(p().INTERFACE_STATE.sync_delay, 10);
  EXPECT_EQ(p().INPUT_LINE.trimmed(), "");  // no "Alle lesen"
  // A name that is not a section gives 0.
  EXPECT_EQ(section_of_name("T6"), 0);
}

TEST_F(BeamLineMenu, MacroLibraryLiesBesideAThreeLetterProgramFolder) {
  make(3);
  struct Case {
    const char* folder;
    const char* path;
  } cases[] = {
      {"/opt/HHT/", "/opt/Makros/T1.mak"},
      {"/opt/HHT", "/opt/Makros/T1.mak"},
      {"/opt/tarvo/", "/opt/tarvo/Makros/T1.mak"},
  };
  // A three-letter last folder, with or without its slash, takes a sibling Makros; any other
  // folder holds Makros inside it.
  for (const Case& c : cases) {
    p().PATH_NAMES.slot[PATH_PROGRAM_FOLDER] = c.folder;
    EXPECT_EQ(macro_library_path(p(), "T1.mak"), c.path) << c.folder;
  }
}

TEST_F(BeamLineMenu, SwitchesFlipRelabelAndReport) {
  make(3);
  // SET_IMMEDIATELY starts true, so the two M_SET_GLEICH calls print F, then T.
  ASSERT_TRUE(p().INTERFACE_STATE.SET_IMMEDIATELY);
  M_SET_GLEICH(p());
  M_SET_GLEICH(p());
  M_GET_SD_ABGELEGT(p());
  EXPECT_THAT(printed(), HasSubstr(" Gleich setzen?  F\n Gleich setzen?  T\n Lese abgelegte SD-Werte?  T\n"));
  EXPECT_TRUE(p().INTERFACE_STATE.READ_STORED_SD);
  EXPECT_EQ(bar()[5].items[2].text, "gleich setzen (nur abspeichern)");
  EXPECT_EQ(bar()[5].items[3].text, "SD aktuell (SD abgelegt)");
}

}  // namespace
}  // namespace tarvo
