// The beam-alignment device file: a file with 16-character names fills the rows and gives the grids
// their signs, the check marks the rows and builds the beam-alignment menu, and a file with one bad
// line, or a device line before any format line, changes nothing.
#include <gtest/gtest.h>

#include <string>

#include "codes/codes_fixture.h"
#include "codes/device_file.h"
#include "codes/device_lines.h"

namespace tarvo::testing {
namespace {

struct DeviceFile : CodesFixture {
  int h_grid = 0, v_grid = 0;
  DeviceFile() {
    p.SETTINGS_VARIABLES.xversion = 1;
    p.SETTINGS_VARIABLES.monitor_polarity_h = -1.0;
    p.SETTINGS_VARIABLES.monitor_polarity_v = 1.0;
    p.MENU_STATE.standard = 4;
    p.MENU_STATE.macro = 3;
    // The standard and macro menus the session builds; the beam-alignment menu follows them.
    for (int k = 1; k <= 7; ++k) t.frame.insert_menu(k, 0, "M", MENU_ENABLED, {});
    for (const char* plane : {"H", "V"}) {
      add(24, 0, 0, 0, std::string(plane) + "-STEERER-0001");
      add(24, 0, 0, 0, std::string(plane) + "-STEERER-0002");
    }
    h_grid = add(29, 0, 0, 0, "H-GRID-00000001");
    v_grid = add(30, 0, 0, 0, "V-GRID-00000001");
    add(29, 0, 0, 0, "H-GRID-00000002");
    add(30, 0, 0, 0, "V-GRID-00000002");
    add(3, 100, 0.001, 0, "QUADRUPOLE-00001");
  }
  void import(const std::string& text, int mode = 1) {
    t.dir.write("f.mba", text);
    fio::OpenOptions o;
    o.file = t.dir.file("f.mba");
    ASSERT_EQ(p.units.open(73, o), 0);
    MR_X_IMPORT(p, 73, mode);
    MBA_TEST(p, 1, 1);
    p.units.close(73);
  }
  std::string good_file() const { return good_device_file(); }
};

TEST_F(DeviceFile, RowsSignsMessagesAndMenu) {
  import(good_file());
  const CenteringData& d = p.CENTERING_DATA;
  ASSERT_EQ(d.MBA_COUNT, 2);
  EXPECT_EQ(d.MBA_LINE[1], 3);
  EXPECT_EQ(d.MBA_LINE[2], 5);
  EXPECT_EQ(d.MBA_KIND[1], 1);
  EXPECT_EQ(d.MBA_KIND[2], 9);
  EXPECT_EQ(d.MBA_DEVICE[1][MBA_V_GRID_2].view(), "V-GRID-00000002 ");
  EXPECT_EQ(d.MBA_DEVICE[1][MBA_H_STEERER_2].view(), "H-STEERER-0002  ");
  EXPECT_EQ(d.MBA_QUAD[2][1].view(), "QUADRUPOLE-00001");
  EXPECT_DOUBLE_EQ(d.MBA_TARGET[1][1], 1.5);
  EXPECT_DOUBLE_EQ(d.MBA_TARGET[1][4], -2.0);
  EXPECT_EQ(d.MBA_DEVICE[3][1].view()[0], '\0');  // the end mark
  EXPECT_DOUBLE_EQ(table.param(h_grid, 8), 1.0);   // "-" on a horizontal grid: −(−1)
  EXPECT_DOUBLE_EQ(table.param(v_grid, 8), 1.0);
  EXPECT_EQ(d.MBA_ITEM_TEXT[1].trimmed(), "H-GRID-00000001 - H");  // 19 characters
  EXPECT_EQ(d.MBA_ITEM_TEXT[2].trimmed(), "QUADRUPOLE-00001 -");
  const std::string shown = output();
  for (const char* line : {" Ende des *.mba-Einlesens (n=  2)", " Zeile   3 ist ok.", " Zeile   5 ist ok.", " --- mba-File ist total ok!"})
    EXPECT_NE(shown.find(line), std::string::npos) << line << "\n" << shown;
  const auto& menus = t.frame.menus();
  ASSERT_GE(menus.size(), 8u);
  std::string items;
  for (const auto& item : menus[7].items) items += item.text.substr(0, item.text.find('\0')) + "|";
  EXPECT_NE(items.find("H-GRID-00000001 - H|"), std::string::npos) << items;
  EXPECT_NE(items.find("QUADRUPOLE-00001 -|"), std::string::npos) << items;
}

TEST_F(DeviceFile, UnknownNamesAreReportedAndMatchOver16Characters) {
  import(good_file());
  table.label(h_grid) = "H-GRID-00000001X";  // only the first 8 characters still agree
  clear_output();
  EXPECT_FALSE(MBA_OK(p, 1));
  EXPECT_FALSE(MBA_OK(p, 2));
  MBA_TEST(p, 1, 0);
  const std::string shown = output();
  EXPECT_NE(shown.find(" +++ H-GRID-00000001  nicht gefunden - Zeile   3 wird ignoriert."), std::string::npos) << shown;
  EXPECT_NE(shown.find(" +++ nicht alle Zeilen passen zum aktuellen optischen System."), std::string::npos);
  EXPECT_EQ(p.CENTERING_DATA.MBA_LINE[1], -3);
  EXPECT_FALSE(MBA_OK(p, 3));
  // The menu row of the unfit line, chosen without the session's row action: the check again.
  MenuCallback row;
  for (const auto& item : t.frame.menus().at(7).items)
    if (item.text.rfind("H-GRID-00000001 - H", 0) == 0) row = item.callback;
  ASSERT_TRUE(row);
  clear_output();
  bool checked = false;
  row(checked);
  EXPECT_NE(output().find(" +++ H-GRID-00000001  nicht gefunden - Zeile   3 wird ignoriert."), std::string::npos) << output();
  EXPECT_EQ(output().find("not available"), std::string::npos) << output();
}

TEST_F(DeviceFile, OneBadLineOrAMissingFormatTakesNothing) {
  import(good_file());
  const CenteringData before = p.CENTERING_DATA;
  table.param(h_grid, 8) = 7.0;
  p.CENTERING_DATA.MBA_CURRENT = 2;
  // A target that is no number, or a number that is not finite.
  for (const std::string word : {"   x.5", "   NaN", "  -Inf"}) {
    SCOPED_TRACE(word);
    std::string bad = device_line("||||____", "", "", "");
    bad.replace(bad.find("   1.5"), 6, word);
    const std::string file = std::string(DEVICE_FORMAT) + "\n" + device_line("||||____", "", "", "") + "\n" + bad + "\n";
    clear_output();
    import(file, 2);
    EXPECT_NE(output().find(" +++ Fehler in Zeile   3"), std::string::npos) << output();
    EXPECT_EQ(p.CENTERING_DATA.MBA_COUNT, 2);
    EXPECT_EQ(p.CENTERING_DATA.MBA_CURRENT, 2);
    EXPECT_EQ(p.CENTERING_DATA.MBA_DEVICE[3][1].view()[0], '\0');
    EXPECT_DOUBLE_EQ(table.param(h_grid, 8), 7.0);
  }
  // A fresh run has read no format line: the first device line is refused.
  TestProgram fresh;
  fresh.dir.write("f.mba", device_line("||||||||", "", "", "") + "\n");
  fio::OpenOptions o;
  o.file = fresh.dir.file("f.mba");
  ASSERT_EQ(fresh.p().units.open(73, o), 0);
  MR_X_IMPORT(fresh.p(), 73, 1);
  EXPECT_EQ(fresh.p().CENTERING_DATA.MBA_COUNT, 0);
  EXPECT_NE(fresh.output().find(" +++ Fehler in Zeile   1"), std::string::npos);
}

}  // namespace
}  // namespace tarvo::testing
