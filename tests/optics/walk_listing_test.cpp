// The element lines of the envelope listing (request mode 1) in the protocol file: the start,
// correction, rotation and shift lines of type-16 elements, the field line and the general line,
// and the short lines of slices, in both languages.
#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "interp/language.h"
#include "optics/optics_line.h"
#include "model/start_beam.h"

namespace tarvo::testing {
namespace {

struct WalkLines : OpticsLine {
  std::vector<std::string> protocol;
  WalkLines() {
    p.units.connect_sink(2, [this](std::string_view record) { protocol.emplace_back(record); });
    start_beam(10.0, 10.0, 4.0, 9.0);
  }
  // The records of a request-mode-1 run after its header.
  std::vector<std::string> run_listing() {
    c.REQUEST_MODE = 1;
    run();
    c.REQUEST_MODE = 0;
    std::vector<std::string> lines;
    for (const std::string& r : protocol)
      if (r.size() >= 40 && r.substr(0, 6) == "      " && r[14] == '.') lines.push_back(r);
    protocol.clear();
    return lines;
  }
  int control(int subtype, double p4, double p5, double p6, double p7 = 0.0, std::string_view label = "") {
    const int i = add(16, p4, p5, subtype, label);
    table.param(i, 6) = p6;
    table.param(i, 7) = p7;
    return i;
  }
  // The continuation of an element line after its 63-column prefix.
  static std::string tail(const std::string& line) { return line.size() > 63 ? line.substr(63) : std::string(); }
};

TEST_F(WalkLines, ControlElementsWriteTheirOwnLinesByLanguage) {
  control(4, 1.0, 2.0, 3.0, 0.0, "START");
  control(7, 0.0, 0.0, 0.0);  // writes no line at all
  control(-14, 0.5, -0.25, 1.0);
  control(-5, 10.0, 20.0, 30.0);
  control(2, 1.5, 2.5, 3.5, 4.5);
  control(3, 1.5, 2.5, 3.5, 4.5);
  std::vector<std::string> lines = run_listing();
  ASSERT_EQ(lines.size(), 6u);  // the start's slice line and five element lines
  EXPECT_EQ(lines[0].size(), 40u) << "the slice line of element 1";
  EXPECT_EQ(lines[1].substr(40, 23), "     1 START           ");
  EXPECT_EQ(tail(lines[1]), "     System-Anfang: x=      1.00 - y=      2.00 - phi=      3.00 Grad");
  EXPECT_EQ(tail(lines[2]), "                   dx=      0.50 - dy=     -0.25 - dphi=      1.00 Grad");
  EXPECT_EQ(tail(lines[3]), "                   dz=     10.00 - dtheta=     20.00 Grad - dalpha=     30.00 Grad");
  EXPECT_EQ(tail(lines[4]), "  2- plett-L\xE4ngen-Korrektur:    2.50000   1.50000   3.50000");
  EXPECT_EQ(tail(lines[5]), "  3- plett-L\xE4ngen-Korrektur:    2.50000   1.50000   3.50000   4.50000");

  select_language(p, 'E');
  lines = run_listing();
  EXPECT_EQ(tail(lines[1]), "     system start:  x=      1.00 - y=      2.00 - phi=      3.00 degrees");
  EXPECT_EQ(tail(lines[2]), "                   dx=      0.50 - dy=     -0.25 - dphi=      1.00 Grad");
  EXPECT_EQ(tail(lines[4]), "  2- plet length correction:    2.50000   1.50000   3.50000");
}

TEST_F(WalkLines, FieldLineAndGeneralLineShareTheirColumns) {
  const int q = quad(0.002, 200.0);  // a type-3 quadrupole of positive strength focuses vertically
  table.param(q, 6) = 30.0;
  table.param(q, 7) = 25.0;
  table.coupling(q) = 503;  // a coupling shows as 0
  table.link(q) = 12;
  const int face = add(7, 15.0, 1000.0, 3);
  table.coupling(face) = 1;
  dipole(10.0, 1000.0);
  std::vector<std::string> lines = run_listing();
  ASSERT_EQ(lines.size(), 4u);
  const std::string& field = lines[1];
  EXPECT_EQ(field.substr(63, 3), "  0");
  EXPECT_EQ(field.substr(68, 8), "Quadr.yF");
  EXPECT_EQ(field.substr(76, 3), "  0");
  EXPECT_EQ(field.substr(79, 11), "  200.00000");
  EXPECT_EQ(field.substr(90, 20), "      0.002000000000");
  EXPECT_EQ(field.substr(110, 20), "  30.00000  25.00000");
  EXPECT_NE(field.substr(130, 10), "          ") << "the field column";
  EXPECT_EQ(field.substr(140, 3), " 12");
  const std::string& general = lines[2];
  EXPECT_EQ(general.substr(63, 3), "  1");
  EXPECT_EQ(general.substr(68, 8), "Kante(x)");
  EXPECT_EQ(general.substr(76, 3), "  0") << "pole faces show subtype 0";
  EXPECT_EQ(general.substr(130, 10), "          ");
  EXPECT_EQ(general.size(), 143u);
  EXPECT_EQ(lines[3].substr(68, 8), "Dipol(x)");
  EXPECT_NE(lines[3].substr(130, 10), "          ") << "a dipole shows its field";
}

TEST_F(WalkLines, SlicesBeforeTheLastGetShortLines) {
  add(2, 300.0, 0.0, 3, "THREE");
  const std::vector<std::string> lines = run_listing();
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[1].size(), 40u);
  EXPECT_EQ(lines[1].substr(6, 14), "     100.00000");
  EXPECT_EQ(lines[2].substr(6, 14), "     200.00000");
  EXPECT_EQ(lines[3].substr(6, 14), "     300.00000");
  EXPECT_EQ(lines[3].substr(40, 23), "     1 THREE           ");
  EXPECT_EQ(lines[3].substr(68, 8), "Driftstr");
}

}  // namespace
}  // namespace tarvo::testing

namespace tarvo::testing {
namespace {

TEST(WalkLinesEarlierBuild, StartLineHasFortyBlanksAndAFourColumnNumber) {
  TestProgram t("", BuildVariant::Earlier);
  Program& p = t.p();
  select_language(p, 'D');
  INITB(p);
  p.BEAM_STATE.charge_state = 6.0;
  p.BEAM_STATE.mass_number = 12.0;
  p.BEAM_STATE.velocity = 30.0;
  std::vector<std::string> protocol;
  p.units.connect_sink(2, [&](std::string_view record) { protocol.emplace_back(record); });
  ElementTable& table = p.ELEMENT_TABLE;
  table.count = 2;
  table.clear_element(1);
  table.type(1) = 16;
  table.clear_element(2);
  table.type(2) = 16;
  table.subtype(2) = 4;
  table.param(2, 4) = 1.0;
  table.param(2, 5) = 2.0;
  table.param(2, 6) = 3.0;
  table.label(2) = "START";
  p.CALC_CONTROL.END_ELEMENT = 2;
  p.CALC_CONTROL.REQUEST_MODE = 1;
  VARUS(p);
  MATRIX(p);
  ASSERT_FALSE(protocol.empty());
  EXPECT_EQ(protocol.back(), std::string(40, ' ') + "   1 START                System-Anfang: x=      1.00 - y=      2.00 - phi=      3.00 Grad");
}

}  // namespace
}  // namespace tarvo::testing
