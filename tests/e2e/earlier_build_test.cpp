// Rows of the earlier build's checklist run on both binaries: the HTML page of the exchange file
// (letter "H") with the imported texts escaped, and the test numbers the earlier build does not have.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "e2e/run_tarvo.h"

namespace tarvo::e2e {
namespace {

struct EarlierBuild : ::testing::Test {
  ScratchFolder folder;
  RunResult run(const char* binary, const std::string& input) {
    RunResult r = run_tarvo(binary, {"--terminal"}, input, folder.path);
    EXPECT_EQ(r.exit_code, 0) << r.errors;
    return r;
  }
};

int count_rules(const std::string& text) {
  int n = 0;
  for (std::size_t at = text.find(" " + std::string(82, '=')); at != std::string::npos;
       at = text.find(" " + std::string(82, '='), at + 1))
    ++n;
  return n;
}

std::string checked_by_xmllint(const std::filesystem::path& page, int& status) {
  const std::string command = "xmllint --html --noout '" + page.string() + "' 2>&1";
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return "popen failed";
  char buffer[512];
  while (const std::size_t n = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
  status = pclose(pipe);
  return out;
}

TEST_F(EarlierBuild, HtmlPageOfTheImportedExchangeFileEscapesItsTexts) {
  run(TARVO_2011_BINARY, "LANG,'D'\nSKIP,'-2D-'\nEXPORT,'a.jix','M'\nEXIT\n");
  std::string jix = folder.read("a.jix");
  const std::size_t label = jix.find("   QF1     ");
  ASSERT_NE(label, std::string::npos) << jix;
  jix.replace(label + 3, 8, "<b>QF1& ");
  folder.write("a.jix", jix);

  run(TARVO_2011_BINARY, "LANG,'D'\nIMPORT,'a.jix','M'\nEXPORT,'x.html','H'\nEXIT\n");
  const std::string page = folder.read("x.html");
  ASSERT_NE(page.find("<h1>Jix-File</h1>"), std::string::npos) << page.substr(0, 500);
  EXPECT_NE(page.find("<td>&lt;b&gt;QF1&amp; </td>"), std::string::npos) << page;
  EXPECT_EQ(page.find("<b>QF1"), std::string::npos);
  int status = -1;
  const std::string complaints = checked_by_xmllint(folder.path / "x.html", status);
  EXPECT_EQ(status, 0) << complaints;
  EXPECT_EQ(complaints, "");
}

TEST_F(EarlierBuild, TestNumbersBeyondTheEarlierTable) {
  const RunResult earlier = run(TARVO_2011_BINARY, "LANG,'D'\ntest,23\ntest,24,1\ntest,25\nEXIT\n");
  // Not a line between the prompts.
  EXPECT_NE(earlier.output.find(" Gib Anweisungen: test,23\n Gib Anweisungen: test,24,1\n Gib Anweisungen: test,25\n"
                                " Gib Anweisungen: EXIT\n"),
            std::string::npos)
      << earlier.output;
  EXPECT_EQ(earlier.output.find("gammat"), std::string::npos);
  const RunResult later = run(TARVO_BINARY, "LANG,'D'\nDELE,1,1000\ntest,25\nEXIT\n");
  EXPECT_NE(later.output.find(" +++ gammat ist unberechenbar!"), std::string::npos) << later.output;
}

TEST_F(EarlierBuild, LibraryToolsOfTheEarlierTestNine) {
  const RunResult r = run(TARVO_2011_BINARY, "LANG,'D'\ntest,9,2\ntest,9,4711\nSKIP,'-2D-'\n");
  EXPECT_NE(r.output.find("/rivad\" wird jetzt komprimiert ---"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find(" ... fertig damit; alles paletti"), std::string::npos);
  EXPECT_NE(r.output.find("Name: -2D-"), std::string::npos);  // the compressed library still loads
  EXPECT_EQ(count_rules(folder.read("prot")), 2);                // the listing between its two rules
  // The records of the listed stretch count the elements as the listing does: 26 of "-BB-".
  EXPECT_NE(folder.read("prot").find("+                     1    26\n"), std::string::npos) << folder.read("prot");
  EXPECT_EQ(folder.read("prot").find("    27\n"), std::string::npos);
}

TEST_F(EarlierBuild, TestCommandOnTheTerminalBinary) {
  const RunResult r = run(TARVO_BINARY, "LANG,'D'\nPROT,1\ntest,0\ntest,26\ntest,11,2,10,5,3,1\ntest,17,0\nEXIT\n");
  EXPECT_EQ(folder.read("fummel.mak"),
            "depp,'Uml',3, -5,  0\ndepp,'Uml',3,  0,  1\ndepp,'Uml',3,  5,  2\n"
            "hepp,'Uml',3, 10,  3\nhepp,'Uml',3, 15,  4\nhepp,'Uml',3, 20,  5\n");
  EXPECT_NE(r.output.find(" test,17,4,j:   Ausgabe der Attributliste j"), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find("not available"), std::string::npos);
  // With the protocol on, each call leaves its record: "+", the code and the seven data values.
  const std::string prot = folder.read("prot");
  EXPECT_NE(prot.find("+                    11        2.000000       10.000000        5.000000        3.000000"),
            std::string::npos)
      << prot;
}

// Rows of the checklist that show on the terminal or in a file the command writes: each runs the
// same input on both binaries.
TEST_F(EarlierBuild, ChecklistRowsDifferAsDocumented) {
  struct Row {
    const char* name;
    std::string input;
    const char* later;    // text the later build shows (empty: none asked)
    const char* earlier;  // text the earlier build shows instead
    const char* absent_in_earlier;
    const char* file = "";             // the file that holds the texts (empty: the terminal output)
    const char* absent_in_later = "";
    std::string earlier_first = "";  // input run on the earlier binary first: the files it leaves are the row's
  };
  const std::string doublet = "LANG,'D'\nSKIP,'-2D-'\n";
  const std::string line = "LANG,'D'\nDELE,1,1000\nINPU,";  // a line of its own, its first element next
  const std::string long_label = "INPU,'LANGESLABEL12',0,3,1,200,0.001\n*\n";
  // A line of the shared output path in the protocol file, padded to the width of the line buffer.
  const std::string end_of_system = " ----- Ende \"-BB-\" -----";
  const std::string ending = end_of_system + std::string(260 - end_of_system.size(), ' ') + "\n";
  const std::string ending_100 = end_of_system + std::string(100 - end_of_system.size(), ' ') + "\n";
  const std::string longer = end_of_system + std::string(101 - end_of_system.size(), ' ');
  const Row rows[] = {
      {"EXIT and MKOMP", "LANG,'D'\nEXIT\n", "", "\"EXIT\" ist eine unbekannte Anweisung", ""},
      {"field error tool 12", doublet + "test,12,1,2,3\n", "", " TraFeeKo: ", ""},
      {"cloud tool 18 without 5", doublet + "test,18,5,126\n", " T126=", "", " T126="},
      {"axis centres of coordinate 8", "LANG,'D'\ntest,19,33,1000,2000\n", " fgt0,fgt1=  1000.000  2000.000 mms",
       " fgt0,fgt1=  1000.000  2000.000 mms", ""},
      {"status line with the end element as the listing numbers it", doublet, " ganz(   9)", " ganz(   9)", " ganz(  10)"},
      {"exchange file without a version line", doublet + "EXPORT,'v.jix','M'\n", "$VERSION ", "$ELEMENTE ",
       "$VERSION", "v.jix"},
      {"one element format", doublet + "EXPORT,'v.jix','M'\n", "$ELEMENTE           (3X,a16,3I4,F17.4,",
       "$ELEMENTE           (3X,A,3I4,F12.4,F17.10,F10.2,F10.2,I4,2x,a8)\r\n", "alle Typen", "v.jix"},
      {"exponent fields of 14 columns", doublet + "EXPORT,'v.jix','M'\n", "$ELLIPSOID          (3X,6(1x,e16.8))\r\n",
       "$ELLIPSOID          (3X,6(1x,E14.8))\r\n    0.50000000E+00\r\n", "e16.8", "v.jix"},
      {"8-character labels", doublet + "INPU,'LANGESLABEL12',0,3,1,200,0.001\n*\nEXPORT,'l.jix','M'\n",
       "   LANGESLABEL12   ", "   LANGESLA   ", "LANGESLABEL", "l.jix"},
      {"no GICOSY letter", doublet + "EXPORT,'g.txt','G'\n", " gicosy_aus (", "", "gicosy", ""},
      {"MAD-X letters Y and Z with the earlier identifiers", doublet + "EXPORT,'y.madx','Y'\n", "",
       "BEAMLINE: LINE=(DRIFT0001,QF1,DRIFT0003,QD1,", "THIN_LENS", "y.madx", "BEAMLINE"},
      {"unlabelled drift named by keyword and listing number", doublet + "EXPORT,'z.madx','Z'\n", "",
       "\nDRIFT0003: DRIFT, L=  0.10000000E+00;\n", "", "z.madx", "DRIFT"},
      {"sign factors of tool 17", doublet + "test,17,8,-1,1,1,1\n", " nachher: pg_xvz=-1.00", "", "pg_xvz"},
      {"efficiency of tool 16", doublet + "test,16,3\ntest,16,0\ntest,16,-1\n", " - Effizienz=    0.0000",
       " - Effizienz=0.000\n", "Effizienz=    0.0000"},
      {"optics file note", doublet + "SAVOPT,'o.mak',1,100,1\n", " Success: optic data saved", "", "Success"},
      {"label-zeroing macro with 8-character labels", doublet + long_label + "UTIL,1\n",
       "\n 'LANGESLABEL12   ',0,' ' ! Typ  3", "\n 'LANGESLA',0,' ' ! Typ  3", "'LANGESLABEL12   ',0", "prot"},
      {"label-translation macro with 8-character labels", doublet + long_label + "UTIL,2\n",
       "\n'LANGESLABEL12   ',  2, 'kL_", "\n'LANGESLA',  2, 'kL_LANGESLA'", "'LANGESLABEL12   ',  2", "prot"},
      {"matrix journal values of 12 columns", doublet + "PUTM,0\n", "\n -0.134193E+01  0.446729E-02",
       "\n-.134193E+010.446729E-02", " -0.134193E+01", "punch"},
      {"lines of 100 characters", "LANG,'D'\nSKIP,'-BB-'\nSKIP,'-2D-'\n", ending.c_str(), ending_100.c_str(), longer.c_str(), "prot"},
      // The engine's elements in their earlier form, seen in the matrix that MATR lists.
      {"multipole without emergency stop", line + "'M',0,21,1,0,20\n'D',0,2,1,100,0\n*\nMATR\n",
       " --- Notbremse in matrix bei:M                (    1)",
       "\n              0.1000E+01   0.1000E+03   0.0000E+00   0.0000E+00   0.0000E+00  -0.2000E+04\n", "Notbremse"},
      // The electric deflector is the same electrostatic bend in both builds (its dispersion is 2 − β²
      // times that of a magnetic bend of its focusing, 0.1312E+03 here).
      {"electric deflector with its matrix in both builds", line + "'D',0,2,1,1000,0\n'E',0,25,1,30,1000\n*\nMATR\n",
       "\n              0.7482E+00   0.1227E+04   0.0000E+00   0.0000E+00   0.0000E+00   0.2518E+03\n",
       "\n              0.7482E+00   0.1227E+04   0.0000E+00   0.0000E+00   0.0000E+00   0.2518E+03\n", "0.1312E+03",
       "", "0.1312E+03"},
      {"degrader that leaves the matrix's slopes", line + "'D',0,2,1,100,0\n'DG',0,35,1,-10,0.001\n*\nMATR\n",
       "\n              0.1000E-02   0.1000E+00   0.0000E+00   0.0000E+00   0.0000E+00   0.1327E+01\n",
       "\n              0.1000E-02   0.1000E+00   0.0000E+00   0.0000E+00   0.0000E+00   0.1000E+01\n", "0.1327E+01"},
      {"quadrupole lengthening not bounded by the aperture",
       line + "'S',0,16,-14,0,0,2\n'Q',0,3,1,100,-0.01,0,0\n'D',0,2,1,100,0\n*\nMATR\nAUSG\n",
       " Sollb:      4.823 0.0188601        0.000 0.0000000       -0.018 0.0000000\n",
       " Sollb:      4.823 0.0188601        0.000 0.0000000       -0.062 0.0000000\n", "-0.018"},
      // The earlier build's menus keep the texts of the language the program started in.
      {"help item in the start language", "LANG,'E'\n::menu 9,1\nLANG,'D'\n", "Online-Help: 1) Enter command",
       "Online-Hilfe: 1) Anweisung", "Online-Help"},
      {"path lines as typed, always on the terminal", doublet + "SAVOPT,'o.mak',1,100,1\nEXPORT,'x\\y.jix','M'\n",
       "/x/y.jix\"", " Optik-File: \"o.mak\"", "/x/y.jix", "", " Optik-File:"},
      {"no warning when a fit step moves a type 16/9 element",
       doublet + "INPU,'DEG',1,16,9,100,0.5,0.5\n*\nIVAR,5,0.01\n", " oh wie var!\n",
       "IVAR,5,0.01\n Gib Anweisungen:", "oh wie var"},
      {"report file name echoed as typed", doublet + "REPORT\n-f x\\r\n-*\n", " \"x/r\"\n", " \"x\\r\"\n", "\"x/r\""},
      {"report envelope quantities 1 to 7",
       doublet + "REPORT\n-p PS4P 1 1 1 1 2 2 - 0.5 1.0\n-d + 1 1 1 1 0 1 0 1 1 8\n-x\n", "",
       " +++ Fehler: REPORT: Enveloppen-", "", "", "Enveloppen-"},
      // Compressed cloud tracking meets an element it cannot apply: only the later build names it.
      {"compressed tracking stops without a word", doublet + "INPU,'K',0,35,0,100\n*\nPUMA,1\nAUSG\n",
       " +++ Fehler: die Verfolgung im komprimierten System kann K (    2) vom Typ 35 nicht anwenden\n"
       " +++ Fehler: die Wolke wurde nicht transportiert (siehe oben) - es gibt keine Endwolke",
       "AUSG\n (  10)     1 Teilchen", "komprimierten System"},
      // The earlier build computes no phase advances: its twiss table has no MUX and MUY columns.
      {"twiss table without phase advances", doublet + "EXPORT,'t.tfs','X'\n",
       "ALFY                     MUX                      MUY                      DPX",
       "ALFY                     DPX                      DPY", " MUX ", "t.tfs"},
      // Display mode 8 with a matrix term: only the later build has the terms and titles the axis.
      {"no matrix term in display mode 8", "LANG,'D'\nSKIP,'-BB-'\nPMOD,801\nPENV,0,26,2\nHCOP,'h.ps'\nx\nPMOD,1\n",
       "(2 * R11 * R12**2 * R16)", "(+++ narmat undefiniert +++)", "R12**2", "h.ps"},
      // An exchange file of the earlier layout: only the later build knows versions and upgrades it.
      {"no upgrade of a file without a version", "LANG,'D'\nIMPORT,'old.jix','M'\n", "\n$VERSION ", "", "$",
       "old.jix.neu", "", doublet + "EXPORT,'old.jix','M'\n"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const auto shown = [&](const RunResult& result) { return *r.file ? folder.read(r.file) : result.output; };
    const auto forget = [&] {
      if (*r.file) std::filesystem::remove(folder.path / r.file);
    };
    if (!r.earlier_first.empty()) run(TARVO_2011_BINARY, r.earlier_first);
    forget();
    const std::string later = shown(run(TARVO_BINARY, r.input));
    forget();
    const std::string earlier = shown(run(TARVO_2011_BINARY, r.input));
    if (*r.later) { EXPECT_NE(later.find(r.later), std::string::npos) << later; }
    if (*r.absent_in_later) { EXPECT_EQ(later.find(r.absent_in_later), std::string::npos) << later; }
    if (*r.earlier) { EXPECT_NE(earlier.find(r.earlier), std::string::npos) << earlier; }
    if (*r.absent_in_earlier) { EXPECT_EQ(earlier.find(r.absent_in_earlier), std::string::npos) << earlier; }
  }
  // The earlier build writes no run log.
  bool log = false;
  for (const auto& entry : std::filesystem::directory_iterator(folder.path))
    log = log || entry.path().filename().string().rfind("Tarvo-log-", 0) == 0;
  EXPECT_TRUE(log);  // the later build's runs above wrote one
  ScratchFolder alone;
  run_tarvo(TARVO_2011_BINARY, {"--terminal"}, "LANG,'D'\nSTOP\n", alone.path);
  for (const auto& entry : std::filesystem::directory_iterator(alone.path))
    EXPECT_NE(entry.path().filename().string().rfind("Tarvo-log-", 0), 0u) << entry.path();
}

// The readers of the later build warn of a tab character in a line they read; the earlier build
// reads the line without a word.
TEST_F(EarlierBuild, TabCharacterInAnImportedLine) {
  run(TARVO_BINARY, "LANG,'D'\nSKIP,'-2D-'\nEXPORT,'t.jix','M'\n");
  std::string jix = folder.read("t.jix");
  const std::size_t label = jix.find("   QF1  ");
  ASSERT_NE(label, std::string::npos) << jix;
  jix[label + 6] = '\t';
  folder.write("t.jix", jix);
  const std::string warning = "+++ Warnung: folgende Eingabezeile enth\xC3\xA4lt \"tab\"-Zeichen:";
  EXPECT_NE(run(TARVO_BINARY, "LANG,'D'\nIMPORT,'t.jix','M'\n").output.find(warning), std::string::npos);
  const RunResult earlier = run(TARVO_2011_BINARY, "LANG,'D'\nIMPORT,'t.jix','M'\n");
  EXPECT_EQ(earlier.output.find("\"tab\""), std::string::npos) << earlier.output;
  EXPECT_NE(earlier.output.find("Import-File: \"t.jix\""), std::string::npos) << earlier.output;
}

// A right click from the mouse script on the floor plan shows the information of the element
// nearest to it (or of the picked point): in the earlier build through its one right-click handler,
// in the later one through the floor plan's own callback.
TEST_F(EarlierBuild, RightClickOnTheFloorPlanShowsElementInformation) {
  const std::string input = "LANG,'D'\nSKIP,'-2D-'\nPSUR,1000,0,0,0,0,700,100\n::mouse 3,300,200,2\nSTOP\n";
  for (const char* binary : {TARVO_2011_BINARY, TARVO_BINARY}) {
    const RunResult r = run(binary, input);
    EXPECT_EQ(r.output.find("no mouse handler"), std::string::npos) << binary << "\n" << r.output;
  }
}

TEST_F(EarlierBuild, TestToolTableOnTheTerminal) {
  const RunResult r = run(TARVO_BINARY,
                          "LANG,'D'\nSKIP,'-2D-'\ntest,17,6\ntest,19,33,1000,2000\ntest,24,1\ntest,24,2\n"
                          "@laengenanpassen.mak\n@vorqpsetzen.mak\nEXIT\n");
  EXPECT_NE(r.output.find(" pf_tra: \""), std::string::npos) << r.output;
  EXPECT_NE(r.output.find(" fgt0,fgt1=  1000.000  2000.000 mms"), std::string::npos);
  // The length macros run back through the command reader without a complaint.
  const std::string lengths = folder.read("laengenanpassen.mak");
  EXPECT_NE(lengths.find("kele\n"), std::string::npos) << lengths;
  EXPECT_GT(occurrences(lengths, ",4,"), 2) << lengths;
  const std::size_t replay = r.output.find("laengenanpassen.mak", r.output.find("test,24,2"));
  ASSERT_NE(replay, std::string::npos) << r.output;
  EXPECT_EQ(r.output.find("+++", replay), std::string::npos) << r.output.substr(replay);
}

}  // namespace
}  // namespace tarvo::e2e
