// The reference-point table: the text lines, the CSV file, the PostScript pages with their
// continuation files, the point set in the top slots of the element table and its exchange file;
// the IGES reference-point list through the export dispatcher.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "exchange/export_dispatcher.h"
#include "interp/file_slots.h"
#include "optics/optics_line.h"
#include "plotlib/ghostscript.h"
#include "reports/reference_points.h"
#include "iges_writers.h"
#include "text_lines.h"

namespace tarvo::testing {
namespace {

std::size_t fields(const std::string& row) { return static_cast<std::size_t>(std::count(row.begin(), row.end(), ';')) + 1; }

std::string trimmed(std::string s) {
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

struct ReferencePoints : OpticsLine {
  int qf = 0, d1 = 0;

  // start, drift 500, QF 200, drift 300, D1 (30°, 2 m), drift 400, GH1, STR1, thin lens, drift 250.
  void build() {
    drift(500.0);
    qf = add(3, 200.0, 0.002, 0, "QF");
    drift(300.0);
    d1 = add(5, 30.0, 2000.0, 0, "D1");
    drift(400.0);
    add(29, 0.0, 0.0, 0, "GH1");
    add(33, 0.0, 0.0, 0, "STR1");
    add(1);
    drift(250.0);
    VARUS(p);
  }

  // The general output file (file slot 11) named `name` in the scratch folder and opened.
  int output_unit(const std::string& name) {
    int unit = 0, state = 0;
    INIT_SETNAME(p, SLOT_OUTPUT_FILE, t.dir.file(name), unit);
    INIT(p, SLOT_OUTPUT_FILE, 0, state);
    return unit;
  }
  std::vector<std::string> closed_lines(const std::string& name) {
    INIT_CLOSE(p, SLOT_OUTPUT_FILE);
    return lines_of(t.dir.read(name));
  }
};

TEST_F(ReferencePoints, CommandPathListsLinesCsvPagesAndPointSet) {
  build();
  const int unit = output_unit("points.txt");
  ASSERT_EQ(unit, p.UNIT_TABLE[UNIT_OUTPUT_FILE]);
  REFP(p, unit, -1, 0, "HEAD", "SECOND-LABEL");
  REFP(p, unit, 2, qf, "P1", "c1");        // QF's centre, x = 600
  REFP(p, unit, 3, qf + 1, "P2", "c2");    // exit of the drift behind QF, x = 1000
  REFP(p, unit, 0, 0, "", "");             // gap
  REFP(p, unit, 1, 2, "", "c3");           // entrance of the first drift: a new segment
  REFP(p, unit, 3, d1 + 1, "P4", "c4");    // behind D1: its centre is a bend vertex
  REFP(p, unit, -2, 0, "", "");

  const std::vector<std::string> lines = closed_lines("points.txt");
  ASSERT_EQ(lines.size(), 9u);
  for (const std::string& l : lines) EXPECT_EQ(l.size(), 255u);
  EXPECT_EQ(trimmed(lines[0]), "----- " + t.dir.file("points.txt") + " ----- 05.03.2015 - 09:05:03 -----");
  const std::string& head = lines[2];
  for (const auto& [text, end] : std::vector<std::pair<std::string, std::size_t>>{
           {"x[mm]", 32}, {"y[mm]", 46}, {"z[mm]", 60}, {"del[mm]", 74}, {"phi[Grad]", 89}, {"theta[Grad]", 102},
           {"alpha[Grad]", 115}})
    EXPECT_EQ(head.find(text) + text.size(), end) << text;
  EXPECT_EQ(lines[4].substr(0, 74), "P1" + std::string(22, ' ') + "600.0000        0.0000        0.0000              ");
  EXPECT_EQ(lines[4].substr(76, 13), "      0.00000");
  EXPECT_EQ(trimmed(lines[4].substr(117)), "c1");
  EXPECT_EQ(lines[5].substr(60, 14), "      400.0000");  // del: the straight distance
  EXPECT_EQ(trimmed(lines[6]), "");
  EXPECT_EQ(lines[7].substr(18, 14), "        0.0000");
  EXPECT_EQ(lines[7].substr(60, 14), std::string(14, ' '));  // first point of its segment: no del
  // After the bend vertex: del and the angles blank.
  EXPECT_EQ(lines[8].substr(60, 57), std::string(57, ' '));
  EXPECT_EQ(trimmed(lines[8].substr(117)), "c4");

  const std::vector<std::string> csv = lines_of(t.dir.read("points.csv"));
  ASSERT_EQ(csv.size(), 6u);
  EXPECT_EQ(csv[0], ";x[mm];y[mm];z[mm];del[mm];phi[Grad];theta[Grad];alpha[Grad]");
  EXPECT_EQ(csv[1], "P1;600,0000;0,0000;0,0000;;0,00000;0,00000;0,00000;c1");
  EXPECT_EQ(csv[2], "P2;1000,0000;0,0000;0,0000;400,0000;0,00000;0,00000;0,00000;c2");
  EXPECT_EQ(csv[3], " ");
  EXPECT_EQ(csv[4], "; 0,0000;0,0000;0,0000;;0,00000;0,00000;0,00000;c3");
  EXPECT_EQ(fields(csv[5]), 9u) << csv[5];
  EXPECT_NE(csv[5].find(";;;;;c4"), std::string::npos) << csv[5];

  // The point set from slot 20000 down: heading, P1, P2 with its drift, the blank point, the vertex
  // of D1 and P4.
  const ElementTable& e = p.ELEMENT_TABLE;
  const std::vector<std::pair<int, int>> kinds = {{37, 3}, {37, 3}, {37, 11}, {16, 4}, {16, 5}, {1, 1}, {16, 4},
                                                  {16, 5}, {1, 1},  {2, 1},   {16, 4}, {16, 5}, {1, 1}, {16, 4},
                                                  {16, 5}, {2, 1},  {16, 4},  {16, 5}, {1, 1},  {2, 1}};
  for (std::size_t k = 0; k < kinds.size(); ++k) {
    const int slot = 20000 - static_cast<int>(k);
    EXPECT_EQ(std::make_pair(e.type(slot), e.subtype(slot)), kinds[k]) << slot;
  }
  EXPECT_EQ(trimmed(std::string(e.label(20000).view())), "HEAD");
  EXPECT_EQ(trimmed(std::string(e.label(19999).view())), "SECOND-L");
  EXPECT_DOUBLE_EQ(e.param(19997, 4), 600.0);
  EXPECT_DOUBLE_EQ(e.param(19991, 4), -400.0);
  EXPECT_EQ(trimmed(std::string(e.label(19995).view())), "P1");
  EXPECT_EQ(e.count, 10);  // the line itself is unchanged

  const std::string jix = t.dir.read("points.txt.jix");
  EXPECT_NE(jix.find("HEAD"), std::string::npos);
  EXPECT_NE(jix.find("P4"), std::string::npos);

  const Rendering png = ghostscript(t.dir.file("points.txt.ps"), "png16m", t.dir.file("points.png"));
  EXPECT_EQ(png.status, 0);
  EXPECT_EQ(png.errors, "");
  ghostscript(t.dir.file("points.txt.ps"), "txtwrite", t.dir.file("points.ps.txt"));
  const std::string text = slurp(t.dir.file("points.ps.txt"));
  EXPECT_NE(text.find("Seite   1"), std::string::npos) << text;
  EXPECT_NE(text.find("alpha[Grad]"), std::string::npos);
  EXPECT_NE(text.find("600.0000"), std::string::npos);
}

TEST_F(ReferencePoints, ContinuationFilesCarryTheirFirstPageNumber) {
  build();
  const int unit = output_unit("points.txt");
  REFP(p, unit, -1, 0, "A", "B");
  REFP(p, unit, 32, qf, "P1", "");
  REFP(p, unit, 100, 0, "", "");
  REFP(p, unit, 100, 0, "", "");
  REFP(p, unit, 32, qf + 1, "P2", "");
  REFP(p, unit, -3, 0, "", "");
  closed_lines("points.txt");
  for (const char* name : {"points.txt.ps", "points 02.txt.ps", "points 03.txt.ps"})
    EXPECT_TRUE(std::filesystem::exists(t.dir.file(name))) << name;
  ghostscript(t.dir.file("points 03.txt.ps"), "txtwrite", t.dir.file("third.txt"));
  EXPECT_NE(slurp(t.dir.file("third.txt")).find("Seite   3"), std::string::npos);
  // Mode 32: each point writes only its two floor-position records.
  EXPECT_EQ(p.ELEMENT_TABLE.type(19995), 16);
  EXPECT_EQ(p.ELEMENT_TABLE.type(19994), 16);
  EXPECT_EQ(p.ELEMENT_TABLE.type(19993), 0);

  // A name without ".txt": the CSV file is the name plus ".csv" and there are no continuation files.
  const int other = output_unit("pts");
  REFP(p, other, -1, 0, "A", "B");
  REFP(p, other, 100, 0, "", "");
  REFP(p, other, -3, 0, "", "");
  EXPECT_TRUE(std::filesystem::exists(t.dir.file("pts.csv")));
  EXPECT_TRUE(std::filesystem::exists(t.dir.file("pts.ps")));
  EXPECT_FALSE(std::filesystem::exists(t.dir.file("pts 02.ps")));
}

TEST_F(ReferencePoints, RefusesPointsBeforeAnOpenAndStopsThePointSetBeforeTheLine) {
  build();
  const int unit = output_unit("points.txt");
  REFP(p, unit, 2, qf, "P1", "c1");
  EXPECT_NE(output().find("keine Punktliste offen"), std::string::npos) << output();
  EXPECT_EQ(p.ELEMENT_TABLE.type(20000), 0);

  // A line that reaches up to slot 19995: the heading and one floor record fit, then the set stops
  // before the slot above the line.
  ElementTable& e = p.ELEMENT_TABLE;
  for (int i = 11; i <= 19996; ++i) e.clear_element(i);
  e.type(19995) = 2;
  e.param(19995, 4) = 77.0;
  e.count = 19995;
  REFP(p, unit, -1, 0, "A", "B");
  REFP(p, unit, 2, qf, "P1", "c1");
  REFP(p, unit, 2, qf + 1, "P2", std::string(200, 'k'));
  REFP(p, unit, -2, 0, "", "");
  EXPECT_EQ(e.type(19995), 2);
  EXPECT_DOUBLE_EQ(e.param(19995, 4), 77.0);
  EXPECT_EQ(e.type(19996), 0);
  EXPECT_EQ(e.type(19997), 16) << output();
  EXPECT_NE(output().find("Punktsatz erreicht die Elemente"), std::string::npos);
  EXPECT_NE(output().find("Kommentar auf 138 Zeichen"), std::string::npos);
  const std::vector<std::string> lines = closed_lines("points.txt");
  ASSERT_EQ(lines.size(), 6u);  // both points are listed
  EXPECT_EQ(lines[5].substr(117), std::string(138, 'k'));
}

TEST_F(ReferencePoints, EarlierBuildHasEightCharacterLabels) {
  TestProgram e("", BuildVariant::Earlier);
  Program& q = e.p();
  q.ELEMENT_TABLE.count = 1;
  q.ELEMENT_TABLE.type(1) = 16;
  int unit = 0, state = 0;
  INIT_SETNAME(q, SLOT_OUTPUT_FILE, e.dir.file("p.txt"), unit);
  INIT(q, SLOT_OUTPUT_FILE, 0, state);
  REFP(q, unit, -1, 0, "A", "B");
  REFP(q, unit, 32, 1, "LONGLABEL1", "c");
  REFP(q, unit, -3, 0, "", "");
  INIT_CLOSE(q, SLOT_OUTPUT_FILE);
  const std::vector<std::string> lines = lines_of(e.dir.read("p.txt"));
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[2].substr(0, 24), std::string(19, ' ') + "x[mm]");
  EXPECT_EQ(lines[4].substr(0, 10), "LONGLABE  ");
}

// The IGES export ends with the reference points of the line's magnets, monitors and stripper.
struct IgesPointList : ReferencePoints {
  std::vector<std::string> export_line(int mode, int periods) {
    build();
    c.PERIOD_COUNT = static_cast<std::int16_t>(periods);
    install_iges_writers(p);
    EXPECT_EQ(EXPORT(p, t.dir.file("bb.igs"), "I", mode, 0, 0), 4) << output();
    return lines_of(t.dir.read("bb.igs.txt"));
  }
};

TEST_F(IgesPointList, ListsEveryPointOncePerPeriod) {
  const std::vector<std::string> lines = export_line(5, 3);
  std::vector<std::string> texts;
  for (std::size_t k = 4; k < lines.size(); ++k) texts.push_back(trimmed(lines[k].substr(117)));
  const std::vector<std::string> one = {"center of quadrupole magnet", "entrance of dipole magnet", "center of dipole magnet",
                                        "exit of dipole magnet",       "location of profile monitor",
                                        "location of stripper"};
  std::vector<std::string> three;
  for (int k = 0; k < 3; ++k) three.insert(three.end(), one.begin(), one.end());
  EXPECT_EQ(texts, three);
  EXPECT_EQ(lines[4].substr(0, 16), "QF              ");
  EXPECT_EQ(lines[5].substr(0, 16), std::string(16, ' '));  // the dipole's entrance has no label
  EXPECT_EQ(lines[6].substr(0, 16), "D1              ");
  // Each period continues along the floor: the second QF lies behind the first.
  EXPECT_GT(std::stod(lines[10].substr(18, 14)), std::stod(lines[4].substr(18, 14)) + 1000.0);
  EXPECT_TRUE(std::filesystem::exists(t.dir.file("bb.igs.txt.ps")));
  EXPECT_FALSE(std::filesystem::exists(t.dir.file("bb.igs.txt.jix")));
  const Rendering png = ghostscript(t.dir.file("bb.igs.txt.ps"), "png16m", t.dir.file("list.png"));
  EXPECT_EQ(png.errors, "");
}

TEST_F(IgesPointList, ModeAboveTenAlsoExportsThePointSet) {
  export_line(15, 1);
  const std::string jix = t.dir.read("bb.igs.txt.jix");
  EXPECT_NE(jix.find("labr"), std::string::npos) << output();
  EXPECT_EQ(output().find("Internal Error"), std::string::npos) << output();
}

}  // namespace
}  // namespace tarvo::testing
