// The report, table and CAD writers run by the built program at the terminal: an optics macro
// saved, the settings spoiled and the energy changed, and the macro run to restore them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/run_tarvo.h"

namespace tarvo::e2e {
namespace {

// The lines after "kele" up to the closing "*".
std::string element_block(const std::string& file) {
  const std::size_t a = file.find("\nkele\n");
  const std::size_t b = file.find("\n*\n!\n");
  if (a == std::string::npos || b == std::string::npos) return "<no element block>";
  return file.substr(a + 6, b + 1 - (a + 6));
}

TEST(OpticsMacro, SavedSettingsComeBackAtAnotherEnergy) {
  ScratchFolder folder;
  const RunResult r = run_tarvo(TARVO_BINARY, {"--terminal"},
                                "SKIP,'-2D-'\nKELE,'QD1',5,0.05\n'QD1',4,250\n*\n"
                                "SAVOPT,'t.mak',1,20,1\nSAVOPT,'n',1,20,2\n"
                                "KELE,'QD1',5,0.001\n*\nKBET,-20\n@t\nSAVOPT,'again',1,20,1\n"
                                "SKIP,'-BB-'\nSAVOPT,'bb',1,100,4\nSAVOPT,'sub/',1,100,1\nEXIT\n",
                                folder.path);
  ASSERT_EQ(r.exit_code, 0) << r.errors;
  EXPECT_TRUE(has_lines(r.output, " enter command: SAVOPT,'t.mak',1,20,1\n Success: optic data saved\n")) << r.output;
  EXPECT_TRUE(has_lines(r.output, " enter command: SAVOPT,'sub/',1,100,1\n SAVOPT path: \"" + (folder.path / "sub/").string() +
                                      "\"\n enter command: EXIT\n"));
  const std::string saved = folder.read("t.mak");
  EXPECT_EQ(element_block(saved),
            "'QF1             ',19, -0.25919999E+01\n"
            "'QD1             ',19,  0.62500000E+03\n"
            "'QD2             ',19,  0.25919999E+01\n"
            "'QF2             ',19, -0.25919999E+01\n");
  EXPECT_NE(saved.find("\n! kbet,   -39.9999975\n"), std::string::npos);
  EXPECT_EQ(element_block(folder.read("n.mak")).substr(0, 45), "     2,19, -0.25919999E+01 ! QF1             ");
  // The macro set QD1 back to p5 = 0.05 although the energy is now 20 MeV/u.
  const std::string again = folder.read("again.mak");
  EXPECT_EQ(element_block(again), element_block(saved));
  EXPECT_NE(again.find("\n! kbet,   -20.0000000\n"), std::string::npos);
  EXPECT_EQ(element_block(folder.read("bb.mak")),
            "'D1              ',19,  0.52359878E+00\n"
            "'D2              ',19,  0.52359878E+00\n");
}

// Fields of one CSV row as a reader of the format splits them (";" outside double quotes).
std::size_t csv_field_count(const std::string& row) {
  std::size_t n = 1;
  bool quoted = false;
  for (char c : row) {
    if (c == '"') quoted = !quoted;
    if (c == ';' && !quoted) ++n;
  }
  return n;
}

std::vector<std::string> rows_of(const std::string& text) {
  std::vector<std::string> rows;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string row = text.substr(start, end - start);
    if (!row.empty() && row.back() == '\r') row.pop_back();
    rows.push_back(row);
    start = end + 1;
  }
  return rows;
}

// The magnet table through the export command: text and CSV, decimal comma in mode 3, point in 5.
TEST(MagnetTable, ExportWritesTextAndCsv) {
  ScratchFolder folder;
  const RunResult r = run_tarvo(TARVO_BINARY, {"--terminal"}, "SKIP,'-BB-'\nEXPORT,'m','Q',3\nEXPORT,'p','Q',5\nEXIT\n",
                                folder.path);
  ASSERT_EQ(r.exit_code, 0) << r.errors;
  EXPECT_NE(folder.read("m.txt").find(" Table of all magnets of the beamline -BB-:"), std::string::npos) << r.output;
  for (const std::string& name : {std::string("m.csv"), std::string("p.csv")}) {
    const std::vector<std::string> rows = rows_of(folder.read(name));
    ASSERT_EQ(rows.size(), 2u + 8u + 2u + 2u) << name;
    for (const std::string& row : rows) EXPECT_EQ(csv_field_count(row), 16u) << name << ": " << row;
    EXPECT_EQ(rows[2].substr(0, 17), name == "m.csv" ? "Q;QF1;;200,0000;2" : "Q;QF1;;200.0000;2");
  }
}

// The fragment of UTIL,1 lands in the protocol file; run as a macro it blanks every label, so that
// a later optics macro has no element to name.
TEST(UtilityMacros, LabelBlankingFragmentRunsAsAMacro) {
  ScratchFolder folder;
  const RunResult first =
      run_tarvo(TARVO_BINARY, {"--terminal"}, "SKIP,'-2D-'\nUTIL,1,0\nUTIL,3,7\nUTIL,2,0\nEXIT\n", folder.path);
  ASSERT_EQ(first.exit_code, 0) << first.errors;
  EXPECT_TRUE(has_lines(first.output, " enter command: UTIL,1,0\n " + (folder.path / "prot").string() +
                                          "\n now contains a makro fragment to set all labels to blank.\n enter command: UTIL,3,7\n"))
      << first.output;
  const std::string prot = folder.read("prot");
  const std::string rule = "!" + std::string(109, '=');
  const std::string fragment = "kele\n '" "QF1             ',0,' ' ! Typ  3\n '" "QD1             ',0,' ' ! Typ  3\n"
                               " '" "QD2             ',0,' ' ! Typ  3\n '" "QF2             ',0,' ' ! Typ  3\n*\n";
  EXPECT_NE(prot.find("\n" + rule + "\n! This output was generated with the command  util, 1, 0.\n" + fragment + rule + "\n\n"),
            std::string::npos)
      << prot;
  EXPECT_NE(prot.find(rule + "\n! This output was generated with the command  util, 3, 7.\n" + rule + "\n"), std::string::npos);
  // Kind 2: device parameter names as extended labels.
  EXPECT_TRUE(has_lines(first.output, " now contains a makro fragment to translate all device names (labels) to DSM parameters.\n"));
  EXPECT_NE(prot.find("util, 2, 0.\nxlabel\n'QF1             ',  2, '"), std::string::npos) << prot;

  folder.write("blank.mak", fragment);
  const RunResult second =
      run_tarvo(TARVO_BINARY, {"--terminal"}, "SKIP,'-2D-'\n@blank\nSAVOPT,'after',1,100,1\nEXIT\n", folder.path);
  EXPECT_EQ(element_block(folder.read("after.mak")), "");
}

// A reference-point list typed as one REFP command with further argument lines ("*" ends it): the
// text lines on the general output file, the CSV table with nine fields a point, its PostScript
// pages and the point set as an exchange file.
TEST(ReferencePoints, CommandListWritesPunchFiles) {
  ScratchFolder folder;
  const RunResult r = run_tarvo(TARVO_BINARY, {"--terminal"},
                                "SKIP,'-2D-'\nREFP,-1\n2,5,'P1','c1'\n2,9,'P2','c2'\n-2\n*\n"
                                "IMPORT,'punch.jix','M',1\nEXPORT,'back','M',1\nEXIT\n",
                                folder.path);
  ASSERT_EQ(r.exit_code, 0) << r.errors;
  EXPECT_EQ(r.output.find("+++"), std::string::npos) << r.output;
  const std::vector<std::string> csv = rows_of(folder.read("punch.csv"));
  ASSERT_GE(csv.size(), 3u) << r.output;
  EXPECT_EQ(csv[0], ";x[mm];y[mm];z[mm];del[mm];phi[Grad];theta[Grad];alpha[Grad]");
  for (std::size_t k = 1; k < 3; ++k) EXPECT_EQ(csv_field_count(csv[k]), 9u) << csv[k];
  EXPECT_EQ(csv[1].rfind("P1;", 0), 0u) << csv[1];
  EXPECT_NE(csv[1].find(",0000;"), std::string::npos) << csv[1];  // decimal commas
  // Python's csv module reads nine fields in every point row.
  const std::string check = "python3 -c \"import csv,sys; rows=list(csv.reader(open(sys.argv[1],newline=''),delimiter=';'));"
                            " sys.exit(0 if rows[1:] and all(len(r)==9 for r in rows[1:]) else 1)\" '" +
                            (folder.path / "punch.csv").string() + "'";
  EXPECT_EQ(std::system(check.c_str()), 0);
  EXPECT_NE(folder.read("punch").find("P2"), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(folder.path / "punch.ps"));
  const std::string jix = folder.read("punch.jix");
  EXPECT_NE(jix.find("P1"), std::string::npos) << r.output;
  // The point set imports as a line of its own: exported again, it holds the points' labels.
  EXPECT_NE(folder.read("back.jix").find("P2"), std::string::npos) << r.output;
}

// A report macro: file, page, frame sizes, title, envelope, floor-plan and magnet diagrams, a text
// box, the beam line as comment lines and the end of the sheet.
TEST(ReportSheet, MacroWritesOneRenderableSheet) {
  ScratchFolder folder;
  folder.write("rep.mak",
               "REPORT\n"
               "! a report of the line\n"
               "-f &_rep\n"
               "-p PS4P 2 1 3 1.5 2 4 - 0.5 1.0\n"
               "-t 0.3 0.2 0.2 0 0 0 0\n"
               "-u Report of -2D-\n"
               "-d + 1 1 2 1 ~ ~ ~ ~ 1 1 2 1\n"
               "-d + 1 2 1 1 ~ ~ ~ ~ 3\n"
               "-d + 2 2 1 1 ~ ~ ~ ~ 5 1\n"
               "-d + 1 3 1 1 ~ ~ ~ ~ 2 12 1\n"
               "-d + 1 3\n"
               "-t 0.3\n"
               "-r 1 4 2 1 2 1 0.4 0.5 1\n"
               "first line of the box\n"
               "-x is text here\n"
               "-r\n"
               "-m\n"
               "-x\n");
  const RunResult r = run_tarvo(TARVO_BINARY, {"--terminal"},
                                "SKIP,'-2D-'\nEXPORT,'before','M',1\n@rep\nSKIP,'-BB-'\nIMPORT,'-2D-_rep.ps','M',1\n"
                                "EXPORT,'after','M',1\nEXIT\n",
                                folder.path);
  ASSERT_EQ(r.exit_code, 0) << r.errors;
  const std::string sheet = (folder.path / "-2D-_rep.ps").string();
  EXPECT_TRUE(has_lines(r.output, " Report written to \"" + sheet + "\"")) << r.output;
  EXPECT_TRUE(has_lines(r.output, " +++ Fehler: weniger als 11 Diagrammparameter")) << r.output;
  EXPECT_TRUE(has_lines(r.output, " +++ Fehler: -t mit weniger als 8 Parametern")) << r.output;
  const std::string ps = folder.read("-2D-_rep.ps");
  EXPECT_NE(ps.find("\n%"), std::string::npos);
  EXPECT_NE(ps.find("QD1"), std::string::npos);  // the beam line as comment lines
  // Imported from the sheet, the "%" lines give the same line again.
  const auto elements = [](const std::string& file) {
    const std::size_t a = file.find("$ELEMENTE");
    const std::size_t b = file.find("\n$", a + 1);
    return a == std::string::npos ? std::string("<none>") : file.substr(a, b - a);
  };
  EXPECT_EQ(elements(folder.read("after.jix")), elements(folder.read("before.jix"))) << r.output;
  const std::string out = (folder.path / "page%d.png").string();
  const std::string command = "gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=png16m -r20 -sOutputFile='" + out + "' '" + sheet +
                              "' >/dev/null 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0);
  EXPECT_TRUE(std::filesystem::exists(folder.path / "page1.png"));
  EXPECT_FALSE(std::filesystem::exists(folder.path / "page2.png"));
}

// A report ended before any PostScript page says that it wrote no file.
TEST(ReportSheet, EndWithoutAPageSaysNothingWasWritten) {
  ScratchFolder folder;
  const RunResult r = run_tarvo(TARVO_BINARY, {"--terminal"}, "LANG,'E'\nREPORT\n-x\nEXIT\n", folder.path);
  ASSERT_EQ(r.exit_code, 0) << r.errors;
  EXPECT_TRUE(has_lines(r.output, " --- note: REPORT: no PostScript page was begun, no file was written\n")) << r.output;
  EXPECT_EQ(r.output.find("Report written"), std::string::npos) << r.output;
}

// Lines whose indices leave their tables are refused with a message and draw nothing.
TEST(ReportSheet, RefusesIndicesOutsideTheirTables) {
  ScratchFolder folder;
  std::string macro = "REPORT\n-f sub/\n-f big\n-p PS4P 1 1 1 1 40 40 - 0.5 1.0\n-p PS9P 1 1 1 1 2 2 - 0.5 1.0\n"
                      "-p PS4P 1 1 1 1 2 2 - 0.5 1.0\n-d + 3 1 1 1 0 1 0 1 0\n-d + 1 1 1 1 0 1 0 1 1 9\n";
  for (int k = 0; k < 300; ++k) macro += "-d + 1 1 1 1 0 1 0 1 7\n";
  macro += "-x\n";
  folder.write("big.mak", macro);
  std::filesystem::create_directory(folder.path / "sub");
  const RunResult r = run_tarvo(TARVO_BINARY, {"--terminal"}, "SKIP,'-2D-'\n@big\nEXIT\n", folder.path);
  ASSERT_EQ(r.exit_code, 0) << r.errors;
  // A folder as file name becomes the PostScript folder; the next name is completed with it, and
  // the line shows the whole path.
  EXPECT_TRUE(has_lines(r.output, " Report path: \"" + (folder.path / "sub/").string() + "\"")) << r.output;
  EXPECT_TRUE(has_lines(r.output, " Report file: \"" + (folder.path / "sub" / "big.ps").string() + "\"")) << r.output;
  EXPECT_TRUE(has_lines(r.output, " +++ error: REPORT: grid  40  40 outside 1 to 32; page line refused")) << r.output;
  EXPECT_TRUE(has_lines(r.output, " +++ error: REPORT: page code \"PS9P\": only sheets A0 to A6"));
  EXPECT_NE(r.output.find("outside the grid"), std::string::npos);
  EXPECT_NE(r.output.find("envelope quantity   9 outside 1 to 8"), std::string::npos);
  EXPECT_NE(r.output.find("more than 256 diagrams on the page"), std::string::npos);
  EXPECT_TRUE(has_lines(r.output, " Report written to \"" + (folder.path / "sub" / "big.ps").string() + "\""));
}

}  // namespace
}  // namespace tarvo::e2e
