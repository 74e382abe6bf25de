// The field store of the straightening dialogs (both widths) and the gantry steerer exchange.
#include "operator/field_store.h"

#include <gtest/gtest.h>

#include "operator/gantry_steerers.h"
#include "operator/grid_checks.h"
#include "optics/optics_line.h"
#include "platform/frame/frame.h"

namespace tarvo {
namespace {

FieldText field(std::string text, std::string copy, std::size_t width) {
  FieldText f(width);
  text.resize(width, ' ');
  copy.resize(width, ' ');
  f.text = text;
  f.copy = copy;
  return f;
}

TEST(FieldStore, ReadAndWriteTextsWithTheirRestoreCopies) {
  struct Case {
    std::size_t width;
    const char* typed;
    const char* copy;
    double before;
    double value;      // after BOXREAD
    const char* text;  // after BOXREAD (trailing blanks cut)
  } cases[] = {
      {8, "2", "   1.00", 0.0, 2.0, "   2.00"},           // a typed whole number
      {8, " 1.5", "   1.00", 0.0, 1.5, "   1.50"},
      {8, "abc", "   1.00", 7.0, 1.0, "   1.00"},         // no number: the copy and its value
      {8, "abc", "xyz", 7.0, 7.0, "xyz"},                 // neither reads: the value stays
      {8, "12345.678", "   1.00", 0.0, 1.0, "   1.00"},   // does not fit F7.2: back to the copy
      {16, "-3.456", "   0.00", 0.0, -3.456, "  -3.46"},
  };
  for (const Case& c : cases) {
    FieldText f = field(c.typed, c.copy, c.width);
    double v = c.before;
    BOXREAD(f, v, "(f7.2)");
    EXPECT_DOUBLE_EQ(v, c.value) << c.typed;
    EXPECT_EQ(f.text.substr(0, f.text.find_last_not_of(' ') + 1), c.text) << c.typed;
    EXPECT_EQ(f.text.size(), c.width);
    EXPECT_EQ(f.copy, f.text) << c.typed;
  }
  FieldText f(8);
  BOXWRITE(f, 12345.678, "(f7.2)");
  EXPECT_EQ(f.text, "******* ");
  EXPECT_EQ(f.copy, f.text);
  BOXWRITE(f, 0.0015, "(3p,f8.4)");
  EXPECT_EQ(f.text, "  1.5000");
}

struct PositionFieldsTest : testing::OpticsLine {
  Dialog dialog;
  PositionFields f{{1001, 1018, 1005, 1019}, 8};
  PositionFieldsTest() {
    for (int id : {1001, 1018, 1005, 1019}) {
      DialogControl c;
      c.id = id;
      c.kind = ControlKind::Edit;
      dialog.controls.push_back(c);
    }
  }
  void type(int id, const char* text) { dialog.control(id)->text = text; }
};

TEST_F(PositionFieldsTest, ChangedFieldsBecomeGivenArgumentsAndComeBack) {
  ArgRecord& a = p.ARG_RECORD;
  for (int k = 4; k <= 7; ++k) a.ARG_VALUE[k] = 9.0;
  BOX_EINTRAG(p, dialog, f);
  EXPECT_EQ(dialog.control(1001)->text, "   9.00 ");
  type(1001, "1.5");
  type(1019, "x");
  LESEN_PRAEP(p, dialog, f, {0.25, -0.5});
  EXPECT_EQ(a.ARG_GIVEN_BITS, 8 | 64);
  EXPECT_DOUBLE_EQ(a.ARG_VALUE[4], 1.5);
  EXPECT_DOUBLE_EQ(a.ARG_VALUE[7], 9.0);  // no number: the copy's value
  // The vertical plane off: its position text takes the target text, a change gives the target.
  type(1001, "   1.50 ");
  f.y_active = false;
  f.field[3].text = "   2.00 ";
  LESEN_PRAEP(p, dialog, f, {0.25, -0.5});
  EXPECT_EQ(a.ARG_GIVEN_BITS, 16 | 64);  // the target's bit is given though the plane is off
  EXPECT_DOUBLE_EQ(a.ARG_VALUE[5], -0.5);
}

TEST_F(PositionFieldsTest, GantrySteerersFollowTheQuadrant) {
  const int gantry = add(2, 0.0, 0.0, 0, "GANT_ROT");
  auto& names = p.CENTERING_DATA.MBA_DEVICE[3];
  const auto reset = [&] {
    names[1] = "B3MS2V";
    names[2] = "B3MS1H";
    names[3] = "X";
    names[4] = "Y";
    p.OPERATOR_STATE.GANS_STATE = {};
  };
  struct Case {
    double p5;
    const char* first;
    const char* second;
  } cases[] = {
      {-90.0, "B3MS1H", "B3MS1H"}, {0.0, "B3MS2V", "B3MS2V"}, {-180.0, "B3MS1H", "B3MS1H"},
      {90.0, "B3MS1H", "B3MS1H"},  {315.0, "B3MS2V", "B3MS1H"}, {-226.0, "B3MS2V", "B3MS1H"},
  };
  for (const Case& c : cases) {
    reset();
    table.param(gantry, 5) = c.p5;
    GANS(p, 3, "GANT_ROT", "B3MS2V", "B3MS1H", true);
    EXPECT_EQ(names[1].trimmed(), c.first) << c.p5;
    EXPECT_EQ(names[2].trimmed(), c.second) << c.p5;
  }
  // Off again on the same row: the names from before the exchange.
  reset();
  table.param(gantry, 5) = -90.0;
  GANS(p, 3, "GANT_ROT", "B3MS2V", "B3MS1H", true);
  GANS(p, 4, "GANT_ROT", "B3MS2V", "B3MS1H", false);  // another row: nothing
  EXPECT_EQ(names[1].trimmed(), "B3MS1H");
  GANS(p, 3, "GANT_ROT", "B3MS2V", "B3MS1H", false);
  EXPECT_EQ(names[1].trimmed(), "B3MS2V");
  // No row selected, or no gantry element: nothing.
  GANS(p, 0, "GANT_ROT", "B3MS2V", "B3MS1H", true);
  table.label(gantry) = "OTHER";
  GANS(p, 3, "GANT_ROT", "B3MS2V", "B3MS1H", true);
  EXPECT_EQ(names[1].trimmed(), "B3MS2V");
}

TEST_F(PositionFieldsTest, GridCheckMarksTheFirstCallOfAListedGrid) {
  struct Step {
    const char* name;
    int flag;
    int result;
  } steps[] = {
      {"H1DG1G", 1, 1}, {"H1DG1G", 1, -1}, {"G3DG5G", 1, 1}, {"T1DG1G", 1, 0}, {"h1dg1g", 1, 0},
      {"H1DG1G", 0, 0}, {"H1DG1G", 1, 1},  {"T1DG1G", 1, 0},
  };
  for (const Step& s : steps) EXPECT_EQ(CHECKPG_BUTT(p, s.name, s.flag), s.result) << s.name << " " << s.flag;
}

TEST(TestReadOut, TypedParameterAndSourceEnergyInDeviceModeThree) {
  testing::TestProgram t("A_VERY_LONG_PARAMETER_NAME\n");
  Program& p = t.p();
  p.SETTINGS_VARIABLES.devicemode = 3;
  M_TESTAUSGABE(p);
  EXPECT_EQ(p.OPERATOR_STATE.test_parameter.trimmed(), "A_VERY_LONG_PA");
  EXPECT_NE(t.output().find(" Ausgelesen A_VERY_LONG_PA   0.000000"), std::string::npos) << t.output();
  EXPECT_NE(t.output().find("Eingelesen wurde E_SOURCE="), std::string::npos);
}

}  // namespace
}  // namespace tarvo
