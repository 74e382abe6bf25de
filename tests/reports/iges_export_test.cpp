// The IGES export of the floor layout: the file read back by the structural reader, the points at
// the elements' reference points, the positions table and its CSV form, the listing rendered by
// Ghostscript, and the site frames by mode.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "plotlib/ghostscript.h"
#include "iges_reader.h"
#include "interp/path_names.h"
#include "model/preparation_pass.h"
#include "optics/optics_line.h"
#include "platform/fio/unit_table.h"
#include "plotlib/eps_file_names.h"
#include "reports/iges_export.h"
#include "exchange/export_dispatcher.h"
#include "session/commands/handlers.h"
#include "support/small_disk.h"
#include "support/test_program.h"
#include "text_lines.h"

namespace tarvo::testing {
namespace {

struct IgesExport : OpticsLine {
  int qf = 0, d1 = 0;

  // drift, QF, drift, D1 (30°, 2 m), drift, monitor GH1, stripper STR1, unlabelled thin lens, drift.
  void build() {
    drift(500.0);
    qf = quad(0.002, 200.0);
    table.label(qf) = "QF";
    drift(300.0);
    d1 = dipole(30.0, 2000.0);
    table.label(d1) = "D1";
    drift(400.0);
    table.label(add(29)) = "GH1";
    table.label(add(33)) = "STR1";
    add(1);
    drift(250.0);
    p.SYSTEM_LIBRARY_DIRECTORY.CURRENT_SYSTEM = "-BB-";
    p.SYSTEM_TITLE.title = "Zwei Biegemagnete";
    VARUS(p);
  }

  // Runs the export with `mode` into bb.igs, bb.igs.tab, bb.igs.csv and the listing bb.igs.ps.
  void run(int mode, const std::string& name = "bb.igs") {
    auto open = [&](int unit, const std::string& file) {
      fio::OpenOptions o;
      o.file = t.dir.file(file);
      o.status = fio::FileStatus::Replace;
      ASSERT_EQ(p.units.open(unit, o), 0);
    };
    open(30, name);
    open(31, name + ".tab");
    open(32, name + ".csv");
    p.PATH_NAMES.slot[PATH_IGES_NAME] = name;
    EPS_SET_FILE_NAME(p, t.dir.file(name + ".ps"));
    EXPECT_EQ(IGES(p, 30, 0, 31, 32, mode), 0);
    for (int u : {30, 31, 32}) p.units.close(u);
  }
};

TEST_F(IgesExport, FileTableAndListingOfALine) {
  build();
  run(5);
  IgesFile f(t.dir.read("bb.igs"));
  f.check_group();
  EXPECT_EQ(f.faults, std::vector<std::string>{});
  // Points: QF's middle, D1's entry, tangent point and exit, the monitor, the stripper, the end.
  std::vector<const Entity*> points;
  for (const auto& [k, e] : f.entities)
    if (e.type == 116) points.push_back(&e);
  ASSERT_EQ(points.size(), 7u);
  EXPECT_EQ(points[0]->label, "QF");
  EXPECT_EQ(points[0]->colour, 4);  // a focusing strength: blue
  EXPECT_EQ(points[6]->label, "");
  EXPECT_NE(f.start.find("\"export,'bb.igs','I', 5\""), std::string::npos) << f.start;
  EXPECT_NE(f.global.find("6Hbb.igs"), std::string::npos);

  // The table: header, QF's A, M, E, D1's A, T, E, GH1, STR1, the end row; mode 5: x = along, y = across.
  const std::vector<std::string> rows = lines_of(t.dir.read("bb.igs.tab"));
  ASSERT_EQ(rows.size(), 10u);
  for (const std::string& r : rows) EXPECT_EQ(r.size(), 150u);
  EXPECT_EQ(rows[0].substr(0, 78), " \"Name\" \"Pos.\" \"x[mm]\" \"y[mm]\" \"z[mm]\" \"phi[Grad]\" \"theta[Grad]\" \"alpha[Grad]\"");
  EXPECT_EQ(rows[1].substr(0, 23), " \"QF\"               \"A\"");
  EXPECT_EQ(rows[1].substr(23, 14), "      500.0000");
  EXPECT_EQ(rows[2].substr(0, 15), " \"\"         \"M\"");
  EXPECT_EQ(rows[2].substr(15, 14), "      600.0000");
  EXPECT_EQ(rows[3].substr(15, 14), "      700.0000");
  EXPECT_EQ(rows[7].substr(0, 23), " \"GH1\"              \"\" ");
  EXPECT_EQ(rows[9].substr(0, 15), " \"Ende\"     \"E\"");
  const std::vector<std::string> csv = lines_of(t.dir.read("bb.igs.csv"));
  ASSERT_EQ(csv.size(), rows.size());
  EXPECT_EQ(csv[0], "Name;Pos.;x[mm];y[mm];z[mm];phi[Grad];theta[Grad];alpha[Grad]");
  // Eight fields a row, as the header has; the dipole's tangent point has no angles, its angle
  // fields are empty.
  for (std::size_t k = 1; k < csv.size(); ++k) EXPECT_EQ(std::count(csv[k].begin(), csv[k].end(), ';'), 7) << csv[k];
  EXPECT_EQ(csv[2].rfind(";M;600,0000;", 0), 0u) << csv[2];
  EXPECT_EQ(csv[5].substr(csv[5].size() - 3), ";;;") << csv[5];
  // Python's csv module reads the same fields: eight a row.
  const std::string check = "python3 -c \"import csv,sys; rows=list(csv.reader(open(sys.argv[1],newline='',"
                            "encoding='latin-1'),delimiter=';')); sys.exit(0 if [len(r) for r in rows]==[8]*10"
                            " else 1)\" '" + t.dir.file("bb.igs.csv") + "'";
  EXPECT_EQ(std::system(check.c_str()), 0);

  // The listing renders; its text holds the length line and the system end.
  const auto png = ghostscript(t.dir.file("bb.igs.ps"), "png16m", t.dir.file("bb.png"));
  EXPECT_EQ(png.status, 0);
  EXPECT_EQ(png.errors, "");
  ghostscript(t.dir.file("bb.igs.ps"), "txtwrite", t.dir.file("bb.txt"));
  const std::string text = slurp(t.dir.file("bb.txt"));
  EXPECT_NE(text.find("L\xc3\xa4nge"), std::string::npos) << text;
  EXPECT_NE(text.find("Systemende:"), std::string::npos);
  EXPECT_NE(text.find("Tangentenschnittpunkt:"), std::string::npos);
  EXPECT_NE(text.find("Orientierung [Grad]"), std::string::npos);
}

// Labels with the separator or a double quote stay one field of the CSV table, quoted and escaped
// as the other tables write them.
// A full disk during the export changes none of its files and leaves no empty one: the listing
// and the reference-point pages, which the PostScript writer writes, go whole or not at all with
// the others.
TEST_F(IgesExport, AFullDiskChangesNoFileAndLeavesNoEmptyOne) {
  build();
  commands::install_report_writers(p);
  const std::vector<std::string> names = {"bb.igs", "bb.igs.ps", "bb.igs.tab", "bb.igs.txt", "bb.igs.csv", "bb.igs.txt.ps"};
  for (const bool old_files : {true, false}) {
    SCOPED_TRACE(old_files);
    for (const std::string& n : names) {
      std::filesystem::remove(t.dir.path / n);
      if (old_files) t.dir.write(n, "old\n");
    }
    {
      SmallDisk disk(2000);
      EXPECT_EQ(EXPORT(p, t.dir.file("bb.igs"), "I", 5, 0, 0), -1);
    }
    for (const std::string& n : names) {
      EXPECT_EQ(std::filesystem::exists(t.dir.path / n), old_files) << n;
      EXPECT_EQ(t.dir.read(n), old_files ? "old\n" : "") << n;
    }
    for (const auto& entry : std::filesystem::directory_iterator(t.dir.path))
      EXPECT_EQ(entry.path().string().find(".~tmp"), std::string::npos) << entry.path();
    EXPECT_NE(output().find("Schreiben fehlgeschlagen; Export abgebrochen, die Datei bleibt unverändert:\n    \"" +
                            t.dir.file("bb.igs")),
              std::string::npos)
        << output();
  }
  // With room on the disk every file is written.
  EXPECT_EQ(EXPORT(p, t.dir.file("bb.igs"), "I", 5, 0, 0), 4);
  for (const std::string& n : names) EXPECT_GT(std::filesystem::file_size(t.dir.path / n), 100u) << n;
}

// The reference-point list of a long line takes several PostScript files ("bb.igs.txt.ps", then
// "bb 02.igs.txt.ps", ...). An export of a shorter line replaces them with its own: the files of a
// longer export written before go with the files of the new one, and stay when it fails.
TEST_F(IgesExport, TheListingsPagesAreThoseOfTheLastExport) {
  drift(100.0);
  for (int k = 1; k <= 120; ++k) {
    table.label(quad(0.001, 100.0)) = "Q" + std::to_string(k);
    drift(200.0);
  }
  p.SYSTEM_LIBRARY_DIRECTORY.CURRENT_SYSTEM = "LONG";
  VARUS(p);
  commands::install_report_writers(p);
  const auto page = [&](int k) { return t.dir.path / (k == 1 ? std::string("bb.igs.txt.ps") : "bb 0" + std::to_string(k) + ".igs.txt.ps"); };
  ASSERT_EQ(EXPORT(p, t.dir.file("bb.igs"), "I", 5, 0, 0), 4);
  int pages = 0;
  while (pages < 9 && std::filesystem::exists(page(pages + 1))) ++pages;
  ASSERT_GE(pages, 3) << "the long line's list takes several files";

  table.count = 6;  // a drift and the first quadrupoles: one page
  c.END_ELEMENT = table.count;
  VARUS(p);
  {
    SmallDisk disk(2000);
    EXPECT_EQ(EXPORT(p, t.dir.file("bb.igs"), "I", 5, 0, 0), -1);
  }
  for (int k = 1; k <= pages; ++k) EXPECT_TRUE(std::filesystem::exists(page(k))) << k;
  EXPECT_EQ(EXPORT(p, t.dir.file("bb.igs"), "I", 5, 0, 0), 4);
  EXPECT_TRUE(std::filesystem::exists(page(1)));
  for (int k = 2; k <= pages; ++k) EXPECT_FALSE(std::filesystem::exists(page(k))) << k;
}

TEST_F(IgesExport, LabelsWithSeparatorOrQuoteStayOneField) {
  drift(500.0);
  table.label(quad(0.002, 200.0)) = "QD;1";
  drift(100.0);
  table.label(add(29)) = "G\"2";
  VARUS(p);
  run(5);
  const std::vector<std::string> csv = lines_of(t.dir.read("bb.igs.csv"));
  ASSERT_EQ(csv.size(), 6u);
  EXPECT_EQ(csv[1].rfind("\"QD;1\";A;", 0), 0u) << csv[1];
  EXPECT_EQ(csv[4].rfind("\"G\"\"2\";;", 0), 0u) << csv[4];
  const std::string check = "python3 -c \"import csv,sys; rows=list(csv.reader(open(sys.argv[1],newline='',"
                            "encoding='latin-1'),delimiter=';')); sys.exit(0 if [len(r) for r in rows]==[8]*6 and "
                            "rows[1][0]=='QD;1' and rows[4][0]=='G\\\"2' else 1)\" '" + t.dir.file("bb.igs.csv") + "'";
  EXPECT_EQ(std::system(check.c_str()), 0) << t.dir.read("bb.igs.csv");
}

TEST_F(IgesExport, FramesByModeDigit) {
  build();
  run(5);
  const std::vector<std::string> plain = lines_of(t.dir.read("bb.igs.tab"));
  run(12);  // digit 2: first frame "rux", shifted by (7500, −121200)
  const std::vector<std::string> rux = lines_of(t.dir.read("bb.igs.tab"));
  ASSERT_EQ(rux.size(), plain.size());
  EXPECT_NEAR(std::stod(rux[2].substr(15, 14)), std::stod(plain[2].substr(15, 14)) + 7500.0, 1e-4);
  EXPECT_NEAR(std::stod(rux[2].substr(29, 14)), std::stod(plain[2].substr(29, 14)) - 121200.0, 1e-4);
  run(7);  // no frame of its own: the frames of the export before stay
  EXPECT_EQ(lines_of(t.dir.read("bb.igs.tab")), rux);
  ghostscript(t.dir.file("bb.igs.ps"), "txtwrite", t.dir.file("rux.txt"));
  EXPECT_NE(slurp(t.dir.file("rux.txt")).find("Position bezueglich rux"), std::string::npos);
}

TEST_F(IgesExport, AFileNameWithACommaReadsBackUnchanged) {
  build();
  run(5, "a,b.igs");
  IgesFile f(t.dir.read("a,b.igs"));
  EXPECT_EQ(f.faults, std::vector<std::string>{});
  EXPECT_NE(f.global.find("7Ha,b.igs"), std::string::npos) << f.global;
}

// The earlier build gives IGES points only at the dipole's entry and tangent point, the stripper and
// the end of the line.
TEST(IgesExportEarlierBuild, PointsOnlyAtDipolesStrippersAndTheEnd) {
  TestProgram e("", BuildVariant::Earlier);
  Program& q = e.p();
  ElementTable& t = q.ELEMENT_TABLE;
  const auto add = [&t](int type, double p4, double p5, const char* label) {
    const int i = ++t.count;
    t.clear_element(i);
    t.type(i) = type;
    t.param(i, 4) = p4;
    t.param(i, 5) = p5;
    t.label(i) = label;
  };
  t.count = 1;
  t.clear_element(1);
  t.type(1) = 16;
  add(2, 500.0, 0.0, "");
  add(3, 200.0, 0.002, "QF");
  add(5, 30.0, 2000.0, "D1");
  add(29, 0.0, 0.0, "GH1");
  add(33, 0.0, 0.0, "STR1");
  add(2, 250.0, 0.0, "");
  q.CALC_CONTROL.END_ELEMENT = t.count;
  VARUS(q);
  for (const auto& [unit, name] : std::vector<std::pair<int, std::string>>{{30, "e.igs"}, {31, "e.tab"}, {32, "e.csv"}}) {
    fio::OpenOptions o;
    o.file = e.dir.file(name);
    o.status = fio::FileStatus::Replace;
    ASSERT_EQ(q.units.open(unit, o), 0);
  }
  q.PATH_NAMES.slot[PATH_IGES_NAME] = "e.igs";
  EPS_SET_FILE_NAME(q, e.dir.file("e.ps"));
  IGES(q, 30, 0, 31, 32, 5);
  for (int u : {30, 31, 32}) q.units.close(u);
  IgesFile f(e.dir.read("e.igs"));
  EXPECT_EQ(f.faults, std::vector<std::string>{});
  std::vector<std::string> labels;
  for (const auto& [k, entity] : f.entities)
    if (entity.type == 116) labels.push_back(entity.label);
  ASSERT_EQ(labels.size(), 4u);
  EXPECT_EQ(labels[2], "STR1");
  EXPECT_EQ(std::count(labels.begin(), labels.end(), "QF"), 0);
  EXPECT_EQ(std::count(labels.begin(), labels.end(), "GH1"), 0);
}

}  // namespace
}  // namespace tarvo::testing
