// The XML save file and the XHTML element table: layout, the written kinds, blocks, tool boxes,
// references, escaped labels, and the checks by xmllint (XML well-formed, XHTML against the XHTML
// 1.1 schema).
#include "codes/xml_export.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "codes_fixture.h"
#include "exchange/export_dispatcher.h"
#include "model/preparation_pass.h"
#include "session/export_writers.h"

namespace tarvo {
namespace {

using testing::CodesFixture;

constexpr const char* XHTML_SCHEMA = "/usr/share/xml/xhtml-relaxng/xhtml.rng";

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// The element lines (indent of two) of an XML file.
std::vector<std::string> element_lines(const std::string& xml) {
  std::vector<std::string> out;
  for (const std::string& line : lines_of(xml)) {
    if (line.rfind("  <", 0) == 0) out.push_back(line);
  }
  return out;
}

// The Nr. and Id cells of every row of an XHTML table, as "n:label".
std::vector<std::string> rows_of(const std::string& html) {
  std::vector<std::string> out;
  for (const std::string& line : lines_of(html)) {
    if (line.rfind("    <tr class=", 0) != 0) continue;
    const auto nr = line.find("<td>") + 4;
    const auto id = line.find("<td>", nr) + 4;
    std::string label = line.substr(id, line.find("</td>", id) - id);
    label.erase(label.find_last_not_of(' ') + 1);
    out.push_back(std::to_string(std::stoi(line.substr(nr, 4))) + ":" + label);
  }
  return out;
}

struct XmlExportTest : CodesFixture {
  std::string xml() { return written("line.xml", [&] { XHTMLEXPORT(p, UNIT, 2); }); }
  std::string html() { return written("line.html", [&] { XHTMLEXPORT(p, UNIT, 1); }); }
};

TEST_F(XmlExportTest, DocumentHeadAndEveryWrittenKind) {
  drift(1500);                                      // 2 (listed as 1), unlabelled
  add(3, 200, 0.1, 0, "QF");                        // 3
  add(4, 200, -0.1, 0, "QS");                       // 4
  add(7, 10.0, 0, 0, "E1");                         // 5
  add(5, 30.0, 1000.0, 0, "BEND");                  // 6
  add(7, -5.0, 0, 0, "E2");                         // 7
  add(21, 0, 0.5, 3, "SX");                         // 8
  add(21, 0, 0.5, 11, "M11");                       // 9
  add(17, 0, 0.25, 0, "SLIT");                      // 10
  add(23, 300, 0.2, 0, "SOL");                      // 11
  add(29, 0, 0, 0, "GRID");                         // 12
  add(30);                                          // 13, takes GRID's label
  add(-3, 200, 0.1, 0, "OFF");                      // 14, switched off
  add(15, 0, 0, 0, "CAV");                          // 15, not a written kind
  table.param(3, 6) = 30.0;
  table.param(3, 7) = 20.0;
  const std::string text = xml();
  const std::vector<std::string> lines = lines_of(text);
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[0], "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?>");
  EXPECT_EQ(lines[1], "<tarvo_save date=\"20150305  \" time=\"090503.000\" version=\"TARVO  - Version  7.07.07-W  "
                      "vom  03.03.2015    \" >");
  // 10 % of c: gamma − 1 = 0.0050378.., 4.6927 MeV/u.
  EXPECT_EQ(lines[2], " <ion atom_mass=\" 0.1200E+02\" charge=\" 0.6000E+01\" specific_energy=\" 0.4693E+01\" />");
  EXPECT_EQ(lines[3], " <lattice>");
  EXPECT_EQ(lines[lines.size() - 2], " </lattice>");
  EXPECT_EQ(lines.back(), "</tarvo_save>");
  const std::vector<std::string> expected = {
      "  <drift name=\"DRIFT0001\" length=\" 0.1500E+01\" width=\" 0.0000E+00\" height=\" 0.0000E+00\" />",
      "  <quadrupole name=\"QF\" length=\" 0.2000E+00\" width=\" 0.3000E-01\" height=\" 0.2000E-01\" />",
      "  <skew_quadrupole name=\"QS\" length=\" 0.2000E+00\" width=\" 0.0000E+00\" height=\" 0.0000E+00\" "
      "kl=\"-0.2000E+04\" />",
      "  <dipole name=\"BEND\" angle_rad=\" 0.5236E+00\" length=\" 0.5236E+00\" width=\" 0.0000E+00\" "
      "height=\" 0.0000E+00\" edge_rad_in=\" 0.1745E+00\" edge_rad_out=\"-0.8727E-01\" />",
      "  <multipole name=\"SX\" order=\"2\" width=\" 0.0000E+00\" height=\" 0.0000E+00\" kxl=\" 0.5000E+00\" />",
      "  <multipole name=\"M11\" order=\"*\" width=\" 0.0000E+00\" height=\" 0.0000E+00\" kxl=\" 0.5000E+00\" />",
      "  <h_slit name=\"SLIT\" length=\" 0.0000E+00\" slope_rad=\" 0.2500E+00\" position_left=\" 0.0000E+00\" "
      "position_right=\" 0.0000E+00\" />",
      "  <solenoid name=\"SOL\" length=\" 0.3000E+00\" width=\" 0.0000E+00\" height=\" 0.0000E+00\" kl=\" "
      "0.0000E+00\" />",
      "  <h_monitor name=\"GRID\" width=\" 0.0000E+00\" height=\" 0.0000E+00\" />",
      "  <v_monitor name=\"VMONITOR0012\" width=\" 0.0000E+00\" height=\" 0.0000E+00\" />",
  };
  EXPECT_EQ(element_lines(text), expected);
  EXPECT_NE(output().find(" Export abgeschlossen"), std::string::npos);
  EXPECT_EQ(xmllint("--noout --nonet", "line.xml"), 0);
}

// A block of count 2 around A and an inner block of count 3 around B, then C; a tool box holding a
// block of count 2 around T, called by a reference; a block without end.
struct BlockLine : XmlExportTest {
  BlockLine() {
    add(13, 0, 0, 2, "OUTER");
    drift(1, "A");
    add(13, 0, 0, 3, "INNER");
    drift(1, "B");
    add(13, 0, 0, 0);
    drift(1, "C");
    add(13, 0, 0, 0);
    add(31, 0, 0, 1);
    add(13, 0, 0, 2, "TB");
    drift(1, "T");
    add(13, 0, 0, 0);
    add(31, 0, 0, 0);
    const int ref = add(14);
    table.second_text(ref) = "TB";
    drift(1, "D");
    add(13, 0, 0, 4, "OPEN");
    drift(1, "E");
  }
};

TEST_F(BlockLine, BlocksRepeatToolBoxesHideReferencesCall) {
  std::vector<std::string> names;
  for (const std::string& line : element_lines(xml())) {
    const auto at = line.find("name=\"") + 6;
    names.push_back(line.substr(at, line.find('"', at) - at));
  }
  const std::vector<std::string> expected = {"A", "B", "B", "B", "C", "A", "B", "B", "B", "C", "T", "T", "D", "E"};
  EXPECT_EQ(names, expected);
  std::vector<std::string> labels;
  for (const std::string& row : rows_of(html())) labels.push_back(row.substr(row.find(':') + 1));
  EXPECT_EQ(labels, expected);
  EXPECT_EQ(xmllint(std::string("--noout --nonet --relaxng ") + XHTML_SCHEMA, "line.html"), 0);
}

// A mirrored block (pass count −1) around an asymmetric stretch: a quadrupole, an unlabelled drift,
// a dipole between two different pole faces, a nested mirrored block and a reference to a
// tool-box block. The beam passes it forward and then backward.
struct MirroredLine : XmlExportTest {
  MirroredLine() {
    drift(300, "D0");                          // 2, listed 1
    add(13, 0, 0, -1, "MIR");                  // 3
    add(3, 250, -0.002, 0, "QA");              // 4
    drift(120);                                // 5, unlabelled: DRIFT0004
    add(7, 15.0, 1500, 0, "E1");               // 6
    add(5, 20.0, 1500, 0, "BM");               // 7
    add(7, -5.0, 1500, 0, "E2");               // 8
    add(13, 0, 0, -1, "NM");                   // 9
    drift(50, "DN");                           // 10
    add(3, 150, 0.001, 0, "QN");               // 11
    add(13, 0, 0, 0);                          // 12
    table.second_text(add(14, 0, 0, 0, "R")) = "TBL";  // 13
    add(13, 0, 0, 0);                          // 14
    drift(400, "DE");                          // 15
    add(31, 0, 0, 1);                          // 16
    add(13, 0, 0, 1, "TBL");                   // 17
    add(3, 100, -0.0012, 0, "QT1");            // 18
    drift(80, "DT1");                          // 19
    add(13, 0, 0, 0);                          // 20
    add(31, 0, 0, 0);                          // 21
  }
};

TEST_F(MirroredLine, TheFilesListTheElementsInTheOrderTheBeamPassesThem) {
  // By hand: D0; forward QA, the drift, E1 BM E2, NM forward and backward, TBL; backward TBL
  // reversed, NM (the same both ways), E2 BM E1, the drift, QA; then DE. Numbers as the element
  // listing shows them (table index − 1).
  const std::vector<std::string> forward = {"3:QA", "4:", "5:E1", "6:BM", "7:E2", "9:DN", "10:QN", "10:QN", "9:DN",
                                            "17:QT1", "18:DT1"};
  std::vector<std::string> rows = {"1:D0"};
  rows.insert(rows.end(), forward.begin(), forward.end());
  rows.insert(rows.end(), forward.rbegin(), forward.rend());
  rows.push_back("14:DE");
  EXPECT_EQ(rows_of(html()), rows);
  EXPECT_EQ(xmllint(std::string("--noout --nonet --relaxng ") + XHTML_SCHEMA, "line.html"), 0);

  // The XML file leaves out the pole faces; the dipole passed backward meets E2 first.
  std::vector<std::string> names;
  std::vector<std::string> dipoles;
  for (const std::string& line : element_lines(xml())) {
    const auto at = line.find("name=\"") + 6;
    names.push_back(line.substr(at, line.find('"', at) - at));
    if (line.find("<dipole") != std::string::npos) dipoles.push_back(line.substr(line.find("edge_rad_in")));
  }
  const std::vector<std::string> half = {"QA", "DRIFT0004", "BM", "DN", "QN", "QN", "DN", "QT1", "DT1"};
  std::vector<std::string> expected = {"D0"};
  expected.insert(expected.end(), half.begin(), half.end());
  expected.insert(expected.end(), half.rbegin(), half.rend());
  expected.push_back("DE");
  EXPECT_EQ(names, expected);
  // 15° = 0.2618 rad, −5° = −0.08727 rad.
  const std::vector<std::string> edges = {"edge_rad_in=\" 0.2618E+00\" edge_rad_out=\"-0.8727E-01\" />",
                                          "edge_rad_in=\"-0.8727E-01\" edge_rad_out=\" 0.2618E+00\" />"};
  EXPECT_EQ(dipoles, edges);
  EXPECT_EQ(xmllint("--noout --nonet", "line.xml"), 0);

  // The element walk of the engine passes the same elements in the same order.
  VARUS(p);
  std::vector<std::string> walked;
  for (int n : walk(2, 0)) walked.push_back(std::to_string(n - 1) + ":" + table.label(n).trimmed());
  EXPECT_EQ(walked, rows);
}

// A reference by number calls the element the listing shows under that number (here QF, in the
// main line and from inside a block); a reference with coupling code −1 calls its block reversed,
// where the strengths change sign: QF's 0.002² · 200 mm = 0.8 m^-1, the quadrupole multipole's
// KNL = −1000 · 0.0007 = −0.7 m^-1 (its kick x' = p5 · x with x in mm), the skew quadrupole's kl
// 0.001² · 150 mm = 0.15.
TEST_F(XmlExportTest, ReferencesByNumberAndReversedCallsAreWrittenAsTheBeamPassesThem) {
  add(13, 0, 0, 1, "BL");                         // 2
  const int qf = add(3, 200, 0.002, 0, "QF");     // 3, listed 2
  add(21, 0, 0.0007, 2, "M");                     // 4
  add(4, 150, 0.001, 0, "SQ");                    // 5
  add(13, 0, 0, 0);                               // 6
  add(14, 0, 0, qf - 1, "RN");                    // 7: QF by number
  add(13, 0, 0, 2, "TWO");                        // 8
  add(14, 0, 0, qf - 1, "RB");                    // 9
  add(13, 0, 0, 0);                               // 10
  table.second_text(add(14, 0, 0, 0, "RV", -1)) = "BL";  // 11: BL reversed
  drift(100, "DE");                               // 12: behind the call, as typed
  EXPECT_EQ(rows_of(html()),
            (std::vector<std::string>{"2:QF", "3:M", "4:SQ", "2:QF", "2:QF", "2:QF", "2:QF", "3:M", "4:SQ", "11:DE"}));
  std::vector<std::string> strengths;  // the strength cells that hold a value
  const std::regex cell(R"(<td class="right">([^<]*m\^-1)</td>)");
  for (const std::string& line : lines_of(html()))
    for (std::sregex_iterator m(line.begin(), line.end(), cell), end; m != end; ++m) strengths.push_back((*m)[1]);
  EXPECT_EQ(strengths, (std::vector<std::string>{"    0.8000 m^-1", "   -0.7000 rad&#8901;m^-1", "    0.1500 m^-1",
                                                 "    0.8000 m^-1", "    0.8000 m^-1", "    0.8000 m^-1",
                                                 "   -0.8000 m^-1", "    0.7000 rad&#8901;m^-1", "   -0.1500 m^-1"}));
  EXPECT_EQ(xmllint(std::string("--noout --nonet --relaxng ") + XHTML_SCHEMA, "line.html"), 0);

  std::vector<std::string> xml_strengths;
  const std::regex attribute(R"(kx?l="[^"]*")");
  for (const std::string& line : element_lines(xml()))
    for (std::sregex_iterator m(line.begin(), line.end(), attribute), end; m != end; ++m) xml_strengths.push_back(m->str());
  EXPECT_EQ(xml_strengths, (std::vector<std::string>{"kxl=\" 0.7000E-03\"", "kl=\" 0.1500E+00\"",
                                                     "kxl=\"-0.7000E-03\"", "kl=\"-0.1500E+00\""}));
  EXPECT_EQ(element_lines(xml()).size(), 10u);
}

TEST_F(XmlExportTest, ReferenceCycleGivesErrorLineAndTheDocumentCloses) {
  add(13, 0, 0, 2, "LOOP");
  drift(1, "A");
  const int ref = add(14, 0, 0, 0, "R");
  table.second_text(ref) = "LOOP";
  add(13, 0, 0, 0);
  drift(1, "Z");
  const std::vector<std::string> lines = element_lines(xml());
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(lines.back().find("name=\"Z\""), std::string::npos);
  EXPECT_LT(lines.size(), 40u);
  // The block is named by the number the element listing shows.
  EXPECT_NE(output().find("Block- und Referenzkette tiefer als 16 Ebenen bei Element     1"), std::string::npos)
      << output();
  EXPECT_EQ(xmllint("--noout --nonet", "line.xml"), 0);
}

TEST_F(XmlExportTest, UserTextsAreEscapedAndBothFilesPassTheCheckers) {
  add(3, 200, 0.1, 0, "A&B<C>\"D'\xE4\x01");
  p.SYSTEM_TITLE.title = "Line <1> & \"2\" \xFC";
  const std::string x = xml();
  EXPECT_NE(x.find("name=\"A&amp;B&lt;C&gt;&quot;D&#39;\xE4?\""), std::string::npos);
  EXPECT_EQ(xmllint("--noout --nonet", "line.xml"), 0);
  const std::string h = html();
  EXPECT_NE(h.find("<h1>Line &lt;1&gt; &amp; &quot;2&quot; \xFC"), std::string::npos);
  EXPECT_NE(h.find("<td>A&amp;B&lt;C&gt;&quot;D&#39;\xE4?"), std::string::npos);
  EXPECT_EQ(xmllint(std::string("--noout --nonet --relaxng ") + XHTML_SCHEMA, "line.html"), 0);
}

TEST_F(XmlExportTest, XhtmlRowsByType) {
  add(3, 200, 0.1, 0, "QF");
  add(3, 200, -0.1, 0, "QD");
  add(3, 200, 0.0, 0, "Q0");
  add(21, 0, 0.5, 2, "MQ");
  add(21, 0, 0.5, 9, "M9");
  add(5, 30.0, 1000.0, 0, "BEND");
  add(-2, 100, 0, 0, "OFF");
  const std::vector<std::string> lines = lines_of(html());
  std::vector<std::string> rows;
  for (const std::string& line : lines) {
    if (line.rfind("    <tr class=", 0) == 0) rows.push_back(line);
  }
  ASSERT_EQ(rows.size(), 6u);
  const std::string pad32(22, ' ');
  EXPECT_EQ(rows[0],
            "    <tr class=\"right\"><td>   1</td><td>QF              </td><td class=\"blue\">Quadrupole" + pad32 +
                "</td><td class=\"right\">      0.20 m</td><td class=\"right\">      0.00 m</td><td class=\"right\">"
                "      0.00 m</td><td class=\"right\"> 2000.0000 m^-1</td><td class=\"right\">&#160;</td></tr>");
  EXPECT_NE(rows[1].find("<td class=\"red\">"), std::string::npos);
  EXPECT_NE(rows[2].find("<td class=\"blue\">"), std::string::npos);
  EXPECT_NE(rows[3].find("<td class=\"typ21\">Multipole" + std::string(23, ' ') + " (Quadrupole)</td>"),
            std::string::npos);
  // The integrated strength of the multipole's order, as the MAD-X file writes it: −p5·m!·1000^m.
  EXPECT_NE(rows[3].find(" -500.0000 rad&#8901;m^-1</td>"), std::string::npos) << rows[3];
  EXPECT_NE(rows[4].find("Multipole" + std::string(23, ' ') + "</td>"), std::string::npos);
  EXPECT_NE(rows[4].find("<td class=\"right\">&#160;</td><td class=\"right\">&#160;</td></tr>"), std::string::npos)
      << rows[4];
  EXPECT_NE(rows[5].find("<td class=\"typ05\">Horizontal Dipole"), std::string::npos);
  EXPECT_NE(rows[5].find("<td class=\"right\">&#160;</td><td class=\"right\">   30.0000 &#176;</td></tr>"),
            std::string::npos);
  EXPECT_EQ(lines[1],
            "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.1//EN\" \"http://www.w3.org/TR/xhtml11/DTD/xhtml11.dtd\">");
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      "   <h3>(exported on 05.03.2015 at 09:05 with TARVO  - Version  7.07.07-W  vom  03.03.2015)</h3>"),
            lines.end());
  EXPECT_EQ(xmllint(std::string("--noout --nonet --relaxng ") + XHTML_SCHEMA, "line.html"), 0);
}

// Sextupoles and octupoles, also as components of a magnet (subtype 13 and 14), show the strength
// and order MAD-X is given, not a value rounded to 0 and an order that does not fit its field.
TEST_F(XmlExportTest, XhtmlMultipoleStrengthsShowTheirOrder) {
  struct Case {
    int subtype;
    double p5;
    const char* kind;
    const char* cell;
  };
  const Case cases[] = {
      {3, 1.5e-6, " (Sextupole)", "   -3.0000 rad&#8901;m^-2</td>"},
      {4, 1.5e-6, " (Octupole)", "-9000.0000 rad&#8901;m^-3</td>"},
      {13, 1.5e-6, " (Sextupole)", "   -3.0000 rad&#8901;m^-2</td>"},
      {4, 1.5e-12, " (Octupole)", "-9.0000E-03 rad&#8901;m^-3</td>"},
  };
  for (const Case& c : cases) add(21, 0, c.p5, c.subtype, "M");
  std::vector<std::string> rows;
  for (const std::string& line : lines_of(html()))
    if (line.rfind("    <tr class=", 0) == 0) rows.push_back(line);
  ASSERT_EQ(rows.size(), std::size(cases));
  for (std::size_t k = 0; k < rows.size(); ++k) {
    EXPECT_NE(rows[k].find(std::string(cases[k].kind) + "</td>"), std::string::npos) << rows[k];
    EXPECT_NE(rows[k].find(cases[k].cell), std::string::npos) << rows[k];
  }
  EXPECT_EQ(xmllint(std::string("--noout --nonet --relaxng ") + XHTML_SCHEMA, "line.html"), 0);
}

TEST_F(XmlExportTest, ExportLetterHWritesTheXmlFileOnceInstalled) {
  add(3, 200, 0.1, 0, "QF");
  install_export_writers(p);
  EXPECT_GT(EXPORT(p, t.dir.file("line.xml"), "H", 2, 0, 0), 0);
  EXPECT_NE(t.dir.read("line.xml").find("<quadrupole name=\"QF\""), std::string::npos);
  EXPECT_EQ(xmllint("--noout --nonet", "line.xml"), 0);
}

}  // namespace
}  // namespace tarvo
