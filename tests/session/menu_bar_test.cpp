// The menu bar per edition and language, the menu actions that act on it, the macro slots and the
// status dialog, on the terminal frame with a stand-in dispatcher.
#include "session/menu_bar.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "interp/language.h"
#include "interp/language_selection.h"
#include "program/program.h"
#include "session/menu_actions.h"
#include "session/status_dialog.h"
#include "shell/menu_texts.h"
#include "online/start_hook.h"
#include "store/macro_menus.h"
#include "support/test_program.h"

namespace tarvo {
namespace {

// Fixture for menu tests: each make() builds a fresh program from an edition and device mode
// written to tarvo.inf, installs the shell, swaps in a recording dispatcher and switches to
// German, so a test may call make again to look at another edition.
struct Menus : ::testing::Test {
  std::unique_ptr<testing::TestProgram> t;
  std::vector<std::string> ran;  // commands the stand-in dispatcher ran, with argument 1 when asked again

  // The settings file is written before INITIALSETTINGS and the dispatcher is set before SET_LANG,
  // so the bar is already built for that edition and language when the test looks at it.
  void make(int edition, int device_mode = 1, const std::string& input = {}) {
    t = std::make_unique<testing::TestProgram>(input);
    t->dir.write("tarvo.inf", "xversion=" + std::to_string(edition) + "\ndevicemode=" + std::to_string(device_mode) + "\n");
    INITIALSETTINGS(p());
    install_shell(p());
    p().MAIN_PROGRAM.dispatcher = [this](Program& q, int state) {
      if (state == 1) {
        ran.push_back("command " + std::to_string(q.ARG_RECORD.command));
        return q.ARG_RECORD.command == 132 ? 102 : 1;
      }
      // std::to_string of a double prints six decimals, so an argument of −5 is recorded as "again
      // -5.000000".
      ran.push_back("again " + std::to_string(q.ARG_RECORD.ARG_VALUE[1]));
      return 1;
    };
    SET_LANG(p(), "D", 1);
  }
  Program& p() { return t->p(); }
  // Reads the frame's menus on each call, so a test sees the bar as it stands after the latest
  // language switch or check change.
  const std::vector<TerminalFrame::Menu>& bar() { return t->frame.menus(); }
  std::vector<std::string> titles() {
    std::vector<std::string> out;
    for (const auto& m : bar()) out.push_back(m.title);
    return out;
  }
  // Menu numbers are 1-based, as trigger_menu takes them: items(5) reads bar()[4].
  std::vector<std::string> items(int menu) {
    std::vector<std::string> out;
    for (const auto& i : bar()[static_cast<std::size_t>(menu - 1)].items) out.push_back(i.text);
    return out;
  }
  // Both numbers are 1-based and unchecked; the caller must name an item that exists.
  int flags(int menu, int item) { return bar()[static_cast<std::size_t>(menu - 1)].items[static_cast<std::size_t>(item - 1)].flags; }
  // A menu click only queues its action on the frame; its effects on settings, flags and output
  // show only after this runs, which is why each trigger_menu below is followed by it.
  void run_posted() { t->frame.run_queued(); }
};

// MENU_TEXT gives each text with a trailing NUL; numbers 0 and 110 both give "&" alone.
TEST_F(Menus, MenuTextsAreCutFromTheLanguageEntry) {
  make(1);
  EXPECT_EQ(MENU_TEXT(p(), 109), std::string("Interne Werte") + '\0');
  EXPECT_EQ(MENU_TEXT(p(), 0), std::string("&") + '\0');
  EXPECT_EQ(MENU_TEXT(p(), 110), std::string("&") + '\0');
  EXPECT_EQ(MENU_TEXT(p(), 14), std::string("Tarvo anh\xE4ngen") + '\0');
}

TEST_F(Menus, EditionOneBarInBothLanguages) {
  make(1);
  // The macro library titles its menus at once, blank until MAKRO names them.
  EXPECT_EQ(titles(), (std::vector<std::string>{"Datei", "Import", "Export", "Graphik", " ", " ", " ", "& ", "Hilfe"}));
  EXPECT_EQ(items(1), (std::vector<std::string>{"Rivad", " ", "Hardcopy", "Status", "Makro", " ", "Quit"}));
  EXPECT_EQ(flags(1, 1), MENU_GRAYED);
  EXPECT_EQ(flags(3, 3), MENU_GRAYED);  // "Export kompakt"
  EXPECT_EQ(flags(4, 1), MENU_CHECKED);  // "Graphik interaktiv" follows the setting intergraph

  // The switch rewrites the texts in place; the bar keeps its nine menus.
  SET_LANG(p(), "E", 1);
  EXPECT_EQ(items(2), (std::vector<std::string>{"Import Tarvo", "Append Tarvo", "Import TRANSPORT matrix", "Import RFQ-Med",
                                                "Import GICOSY", "Import BeamAlign Config", "Import survey points",
                                                "Import cloud", "Append cloud"}));
  EXPECT_EQ(titles().back(), "Help");
  EXPECT_EQ(items(9), (std::vector<std::string>{"Help", "Manual", "About"}));
  EXPECT_EQ(bar().size(), 9u) << "the placeholders are made once per run";
}

TEST_F(Menus, FurtherEditions) {
  // Device mode 2 puts the check on item 6 of menu 5; choosing item 7 below sets device mode 3.
  make(3, 2);
  EXPECT_EQ(titles(), (std::vector<std::string>{"Datei", "Import", "Export", "Graphik", "DVM-Werte", " ", " ", " ", "& ",
                                                "Hilfe"}));
  EXPECT_EQ(items(5), (std::vector<std::string>{"Ger\xE4teliste", "Alle lesen", "Alle setzen", " ", "dll-Zugriff",
                                                "Testeingabe", "Interne Werte"}));
  EXPECT_EQ(flags(5, 5), MENU_UNCHECKED);
  EXPECT_EQ(flags(5, 6), MENU_CHECKED);
  EXPECT_EQ(flags(5, 7), MENU_UNCHECKED);
  // Choosing an access mode moves the check mark.
  ASSERT_TRUE(t->frame.trigger_menu(5, 7));
  run_posted();
  EXPECT_EQ(p().SETTINGS_VARIABLES.devicemode, 3);
  EXPECT_EQ(flags(5, 6), MENU_UNCHECKED);
  EXPECT_EQ(flags(5, 7), MENU_CHECKED);

  // make's default device mode 1 applies here.
  make(2);
  EXPECT_EQ(titles(), (std::vector<std::string>{"Datei", "Import", "Export", "Graphik", "Hilfe", "DVM-Werte", "Strahlwege",
                                                "Geradelegen", "Fokus", " "}));
  EXPECT_EQ(items(6).size(), 8u);
  EXPECT_EQ(flags(6, 6), MENU_CHECKED);  // the access-mode items follow four items and the separator
  SET_LANG(p(), "E", 1);
  EXPECT_EQ(bar().size(), 10u) << "one help menu, at 5, and the macro menu";

  make(4);
  EXPECT_EQ(titles(), (std::vector<std::string>{"Datei", "Import", "Export", "Graphik", " ", " ", " ", "Geradelegen",
                                                "Hilfe"}));
}

// Edition 1 starts with intergraph on, so the first click turns it to 0 and unchecks the item, the
// second turns both back on.
TEST_F(Menus, GraphicsItemTogglesSettingAndCheckMark) {
  make(1);
  for (int expected : {0, 1}) {
    ASSERT_TRUE(t->frame.trigger_menu(4, 1));
    run_posted();
    EXPECT_EQ(p().SETTINGS_VARIABLES.intergraph, expected);
    EXPECT_EQ(flags(4, 1), expected == 0 ? MENU_UNCHECKED : MENU_CHECKED);
  }
}

TEST_F(Menus, AboutAndHelpBoxes) {
  make(1);
  EXPECT_EQ(t->frame.about_text().substr(0, 30), "TARVO  - Version  7.07.07-W  \n");
  EXPECT_EQ(p().SHELL_STATE.status_messages[0], "Eingabe im ");
  bool flag = false;
  M_HELP(p(), flag);
  EXPECT_NE(t->output().find("Online-Hilfe: 1) Anweisung mit ? dahinter eingeben (z.B. aele?): \n    Erkl"), std::string::npos)
      << t->output();
}

// Earlier build: EARLIER_MENUES runs after the shell is installed and the language is set, and
// adds its export and help items to that bar.
TEST(EarlierMenus, FixedHelpAndExportItems) {
  testing::TestProgram t("", BuildVariant::Earlier);
  t.dir.write("tarvo.inf", "xversion=1\ndevicemode=1\n");
  INITIALSETTINGS(t.p());
  install_shell(t.p());
  SET_LANG(t.p(), "D", 1);
  EARLIER_MENUES(t.p());
  const auto& bar = t.frame.menus();
  ASSERT_GE(bar.size(), 3u);
  std::vector<std::string> exports;
  for (const auto& i : bar[2].items) exports.push_back(i.text);
  ASSERT_GE(exports.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(exports.end() - 4, exports.end()),
            (std::vector<std::string>{"&Export HTML ", "&Export MadX-Twiss ", "&Export MadX-Seq (PTC) ",
                                      "&Export MadX-Seq (THIN)"}));
  // The help menu is found by its title and turned into the 1-based number trigger_menu takes.
  int help = 0;
  for (std::size_t m = 0; m < bar.size(); ++m)
    if (bar[m].title == "&Hilfe ") help = static_cast<int>(m) + 1;
  ASSERT_GT(help, 0);
  ASSERT_EQ(bar[static_cast<std::size_t>(help - 1)].items.size(), 2u);
  // The item keeps the language of the start: German, also after a switch to English.
  SET_LANG(t.p(), "E", 1);
  ASSERT_TRUE(t.frame.trigger_menu(help, 1));
  t.frame.run_queued();
  EXPECT_NE(t.output().find("Online-Hilfe: 1) Anweisung mit ? dahinter eingeben"), std::string::npos) << t.output();
}

// The first MAKRO_LIB call names the fifth menu "Optik"; the next two add the entries "Laden" (a
// macro file) and "Zeit" (a command text).
TEST_F(Menus, MacroSlotsRunTheirEntriesAndRememberTheLastOne) {
  make(1);
  t->dir.write("laden.mak", "TEXT\n");
  MAKRO_LIB(p(), "Optik", 0, "", 1);
  MAKRO_LIB(p(), "Laden", 1, "laden.mak", 0);
  MAKRO_LIB(p(), "Zeit", 1, "ZEIT", 0);
  EXPECT_EQ(items(5), (std::vector<std::string>{"Laden", "Zeit"}));
  EXPECT_EQ(titles()[4], "Optik");

  // Before any entry ran, the call answers 347 and runs nothing; after the click it answers 0.
  EXPECT_EQ(M_MAKRO_MN(p(), 0, 2), 347);
  EXPECT_TRUE(ran.empty());
  ASSERT_TRUE(t->frame.trigger_menu(5, 2));  // a click on the entry runs the command text
  run_posted();
  EXPECT_EQ(M_MAKRO_MN(p(), 1, 1), 0);       // a macro file runs as "@" + its name
  EXPECT_EQ(M_MAKRO_MN(p(), 0, 1), 0);
  EXPECT_EQ(M_MAKRO_MN(p(), 0, 2), 0);
  // The click ran command 36; the three calls after it add two runs of command 15 between them,
  // the command in laden.mak.
  EXPECT_EQ(ran, (std::vector<std::string>{"command 36", "command 15", "command 15"}));
}

// The single empty input line confirms the dialog; a CLOUD_CHOICE of −5 shows as 5 in field 1237
// and reaches the dispatcher's second state as −5.
TEST_F(Menus, StatusDialogOpensOnTheCloudModeAndRunsPumaOnOk) {
  make(1, 1, "\n");
  p().CALC_CONTROL.CLOUD_CHOICE = -5;
  p().CALC_CONTROL.CALCULATION_MODE = 2;
  STASI(p());
  EXPECT_NE(t->output().find("1242: Rechnung mit Teilchenwolken (->puma, ->wolke) [x]"), std::string::npos) << t->output();
  EXPECT_NE(t->output().find("1237:   5"), std::string::npos);
  EXPECT_NE(t->output().find("1244: Optisches System lassen wie es ist (exakt, aber langsam) [x]"), std::string::npos);
  EXPECT_EQ(ran, (std::vector<std::string>{"command 132", "again -5.000000"}));
}

TEST_F(Menus, StatusDialogChanges) {
  // Typing 7 while "keep" is selected gives +7; Abbruch and the end of the input run nothing.
  make(1, 1, "1237=7 1228\n1240 1227\n");
  p().CALC_CONTROL.CLOUD_CHOICE = -5;
  p().CALC_CONTROL.CALCULATION_MODE = 2;
  STASI(p());
  EXPECT_EQ(ran, (std::vector<std::string>{"command 132", "again 7.000000"}));
  ran.clear();
  STASI(p());
  STASI(p());
  EXPECT_TRUE(ran.empty());

  // ELLIEINZPUMA works on a fresh dialog resource: choosing 1240 sets the mode to 0 and disables
  // and blanks field 1237, choosing 1242 enables 1244.
  Dialog d = status_dialog_resource();
  StatusDialogValues v{2, 4};
  ELLIEINZPUMA(p(), v, d, 1240);
  EXPECT_EQ(v.mode, 0);
  EXPECT_FALSE(d.control(1237)->enabled);
  EXPECT_EQ(d.control(1237)->text, " ");
  ELLIEINZPUMA(p(), v, d, 1242);
  EXPECT_TRUE(d.control(1244)->enabled);
}

TEST_F(Menus, DeviceListItemListsTheElementsWithBothLabels) {
  // Edition 3 puts the device-value menu fifth; element 1 gets type 16, elements 2 and 3 are
  // cleared and get type 3, and only element 2 gets an extended label.
  make(3);
  ElementTable& table = p().ELEMENT_TABLE;
  table.count = 3;
  table.type(1) = 16;
  for (int i : {2, 3}) {
    table.clear_element(i);
    table.type(i) = 3;
  }
  table.label(2) = "QD1";
  table.ELEMENT_TEXT[2].xl = "kL_QD1";
  // The stored length matches the six characters of "kL_QD1".
  table.ELEMENT_TEXT[2].xl_length = 6;
  table.label(3) = "QD2";  // no extended label: not listed
  ASSERT_EQ(items(5)[0], "Ger\xe4teliste");
  ASSERT_TRUE(t->frame.trigger_menu(5, 1));
  run_posted();
  EXPECT_NE(t->output().find("kL_QD1"), std::string::npos) << t->output();
  EXPECT_EQ(t->output().find("QD2"), std::string::npos) << t->output();
}

// "2-Gitter" of the menu "Geradelegen" opens the grid-choice dialog; a beam-centering slot of a
// two-grid line opens the centring dialog of that line.
TEST_F(Menus, TwoGridItemsOpenTheirDialogs) {
  // Edition 2 with device mode 3; the two input lines answer the dialogs in the order they open.
  make(2, 3, "1043\n1217\n");
  ElementTable& table = p().ELEMENT_TABLE;
  table.count = 3;
  table.type(1) = 16;
  for (int i : {2, 3}) table.clear_element(i);
  table.type(2) = 21;
  table.subtype(2) = 1;
  table.label(2) = "HST1";
  table.type(3) = 29;
  table.label(3) = "G1";
  // One two-grid line of kind 1 whose horizontal steerer and first grid name the labels of
  // elements 2 and 3.
  CenteringData& c = p().CENTERING_DATA;
  c.MBA_COUNT = 1;
  c.MBA_LINE[1] = 1;
  c.MBA_KIND[1] = 1;
  c.MBA_DEVICE[1][MBA_H_STEERER_1] = "HST1";
  c.MBA_DEVICE[1][MBA_H_GRID_1] = "G1";
  ASSERT_EQ(items(8)[1], "2-Gitter");
  ASSERT_TRUE(t->frame.trigger_menu(8, 2));
  run_posted();
  EXPECT_NE(t->output().find(" Strahl geradelegen mit zwei Gittern\n"), std::string::npos) << t->output();
  // row_action on row 1 writes the line's display text, checked below with the dialog's English
  // heading.
  c.row_action(p(), 1);  // the line's display text is the check's
  EXPECT_NE(t->output().find(" ----- Geadelegen mit zwei Gittern ----- G1 - -----\n"), std::string::npos) << t->output();
  EXPECT_NE(t->output().find(" Alignment with one or two position measurement devives\n"), std::string::npos);
}

}  // namespace
}  // namespace tarvo
