// The device list: which elements each mode lists, the line layout, and the partner monitors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "program/program.h"
#include "reports/device_list.h"
#include "support/test_program.h"
#include "text_lines.h"

namespace tarvo {
namespace {

struct DeviceList {
  testing::TestProgram t;
  Program& p = t.p();

  // Element 1 is the line's start; the others get type, label, xl, xxl.
  int add(int type, std::string_view label, std::string_view xl = "", std::string_view xxl = "") {
    ElementTable& table = p.ELEMENT_TABLE;
    if (table.count == 0) {
      table.count = 1;
      table.clear_element(1);
      table.type(1) = 16;
    }
    const int n = ++table.count;
    table.clear_element(n);
    table.type(n) = type;
    table.label(n) = label;
    table.ELEMENT_TEXT[n].xl = xl;
    table.ELEMENT_TEXT[n].xxl = xxl;
    return n;
  }
  std::vector<std::string> list(int mode, int first = 1, int last = 20000) {
    const std::size_t before = t.output().size();
    DSM_LISTE(p, mode, first, last);
    return testing::lines_of(t.output().substr(before));
  }
};

TEST(DeviceListing, ModesAndLineLayout) {
  DeviceList d;
  d.add(2, "");                                          // 2: a drift without labels
  d.add(3, "QUADRUPOL1", "kL_QD1");                      // 3: label cut to 8, xl right-justified
  d.add(3, "QD2");                                       // 4: no xl
  d.add(3, "QD3", "ABCDEFGHIJKLMNOPQRSTUVWXY");          // 5: xl of 25 characters
  d.add(3, "  ", "kL_X");                                // 6: blank label
  const std::vector<std::string> all = d.list(1);
  ASSERT_EQ(all.size(), 5u);
  // The command window shows each line without its trailing blanks.
  EXPECT_EQ(all[0], "     2");
  EXPECT_EQ(all[1], "     3 QUADRUPO               kL_QD1");
  EXPECT_EQ(all[2], "     4 QD2");
  EXPECT_EQ(all[3], "     5 QD3      ABCDEFGHIJKLMNOPQRST");
  EXPECT_EQ(all[4], "     6                          kL_X");
  EXPECT_EQ(d.list(2).size(), 3u);  // 3, 4, 5
  const std::vector<std::string> menu = d.list(3);
  EXPECT_EQ(menu, (std::vector<std::string>{all[1], all[3]}));
  for (int mode : {0, 4}) EXPECT_TRUE(d.list(mode).empty()) << mode;
  EXPECT_TRUE(d.list(1, 5, 4).empty());
  EXPECT_TRUE(d.list(1, 1, 1).empty());
  EXPECT_EQ(d.list(1, 6, 6).size(), 1u);
}

TEST(DeviceListing, MonitorsBringTheirPartners) {
  DeviceList d;
  const int h = d.add(29, "GH1", "PosX_GH1", "SigX_GH1");
  const int v = d.add(30, "GV1", "PosY_GV1", "SigY_GV1");
  d.add(2, "D");
  d.add(2, "D");
  const int far = d.add(29, "GH2", "PosX_GH2");   // its vertical monitor stands three places on
  d.add(2, "D");
  d.add(2, "D");
  const int off = d.add(-30, "GV2", "PosY_GV2", "SigY_GV2");  // switched off
  const int unlabelled = d.add(30, "", "", "");               // a partner with nothing to show
  (void)unlabelled;
  const std::vector<std::string> lines = d.list(3);
  // Number in 5 columns, the label in 8 after a blank, the text right-justified in 20 after a blank.
  auto row = [](const char* number, const char* label, const std::string& text) {
    return " " + std::string(number) + " " + (std::string(label) + "        ").substr(0, 8) + " " +
           std::string(20 - text.size(), ' ') + text;
  };
  const std::vector<std::string> expected = {
      row("    2", "GH1", "PosX_GH1"), row("    2", "", "SigX_GH1"), row("    3", "GV1", "PosY_GV1"),
      row("    3", "", "SigY_GV1"),    row("    3", "GV1", "PosY_GV1"), row("    3", "", "SigY_GV1"),
      row("    2", "GH1", "PosX_GH1"), row("    2", "", "SigX_GH1"), row("    6", "GH2", "PosX_GH2"),
      row("    9", "GV2", "PosY_GV2")};
  ASSERT_EQ(lines.size(), expected.size()) << testing::lines_of(d.t.output()).size();
  for (std::size_t k = 0; k < expected.size(); ++k) EXPECT_EQ(lines[k], expected[k]) << k;
  EXPECT_EQ(h, 2);
  EXPECT_EQ(v, 3);
  EXPECT_EQ(far, 6);
  EXPECT_EQ(off, 9);
}

}  // namespace
}  // namespace tarvo
