// The beam-alignment menu on the desktop frame (Qt, offscreen): a device file with 16-character
// names gives the menu its title and one item per row, as the recording frame's test shows them.
#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <fstream>

#include "codes/device_file.h"
#include "codes/device_lines.h"
#include "platform/fio/unit_table.h"
#include "platform/frame/qt/menu_bar.h"
#include "program/program.h"
#include "support/desktop_pictures.h"

// Gives LeakSanitizer its suppression list, so leaks reported inside libfontconfig.so are not
// counted against the test.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace tarvo {
namespace {

// Appends an element: the count is raised first, so elements are numbered from 1, and the slot is
// cleared so no fields are left from an earlier use.
void add(Program& p, int type, const std::string& label) {
  ElementTable& t = p.ELEMENT_TABLE;
  const int i = ++t.count;
  t.clear_element(i);
  t.type(i) = type;
  t.label(i) = label;
}

TEST(DeviceMenu, DesktopMenuBarShowsTheRowsOfTheDeviceFile) {
  testing::offscreen_application();
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const std::string file = QDir(folder.path()).filePath("f.mba").toStdString();
  std::ofstream(file) << testing::good_device_file();

  QtFrame frame;
  testing::on_program_thread([&] {
    auto program = Program::create(frame);
    Program& p = *program;
    p.SETTINGS_VARIABLES.xversion = 1;
    p.MENU_STATE.standard = 4;
    p.MENU_STATE.macro = 3;
    // Seven menus stand before the import, so the beam-alignment menu it builds is the eighth, the
    // one read back below.
    for (int k = 1; k <= 7; ++k) frame.insert_menu(k, 0, "M", MENU_ENABLED, {});
    add(p, 16, "");
    for (const char* plane : {"H", "V"})
      for (const char* steerer : {"-STEERER-0001", "-STEERER-0002"}) add(p, 24, std::string(plane) + steerer);
    add(p, 29, "H-GRID-00000001");
    add(p, 30, "V-GRID-00000001");
    add(p, 29, "H-GRID-00000002");
    add(p, 30, "V-GRID-00000002");
    add(p, 3, "QUADRUPOLE-00001");
    fio::OpenOptions o;
    o.file = file;
    // If the unit does not open, nothing is imported and the item checks below fail.
    if (p.units.open(73, o) == 0) {
      MR_X_IMPORT(p, 73, 1);
      MBA_TEST(p, 1, 1);
      p.units.close(73);
    }
  });

  const MenuBar& menus = frame.window().menus();
  QStringList items;
  // Items are numbered from 1; the loop stops at the first number for which the menu bar has no
  // action.
  for (int k = 1; QAction* a = menus.action(8, k); ++k) items << a->text();
  EXPECT_TRUE(items.contains("H-GRID-00000001 - H")) << items.join("|").toStdString();
  EXPECT_TRUE(items.contains("QUADRUPOLE-00001 -")) << items.join("|").toStdString();
  // Closing the window and handling the pending events lets the close finish before the test ends.
  frame.window().close();
  QCoreApplication::processEvents(QEventLoop::AllEvents);
}

}  // namespace
}  // namespace tarvo
