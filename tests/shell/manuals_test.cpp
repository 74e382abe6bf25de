// The delivered help texts and the manuals made from them: every command explained in both
// languages, references and chapters that resolve, the help file read back as its source, the
// alphabetic order, the links of the HTML pages, the PostScript booklet in Ghostscript and the
// HTML pages in xmllint and tidy.
#include "shell/manuals.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "interp/command_table.h"
#include "interp/file_slots.h"
#include "interp/language.h"
#include "plotlib/ghostscript.h"
#include "program/program.h"
#include "interp/help_file.h"
#include "online/start_hook.h"
#include "support/test_program.h"

namespace tarvo {
namespace {

namespace fs = std::filesystem;

std::string source_file(char letter) { return std::string(TARVO_HELP_SOURCES) + "/help_" + letter + ".inp"; }

// The texts of a help source as HELPGEN reads them: preamble, "====" separators, "!" comments
// and blank lines skipped; each line its first 72 characters.
std::vector<std::vector<std::string>> source_texts(char letter) {
  std::ifstream in(source_file(letter), std::ios::binary);
  std::vector<std::vector<std::string>> texts;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '!') continue;
    if (line.compare(0, 4, "====") == 0) {
      texts.emplace_back();
      continue;
    }
    if (line.find_first_not_of(' ') == std::string::npos) continue;
    EXPECT_LE(line.size(), 72u) << line;
    EXPECT_FALSE(texts.empty()) << line;
    texts.back().push_back(line);
  }
  return texts;
}

// Runs `command` in a shell and gives its output (standard output and error together).
std::string run_checker(const std::string& command) {
  std::string out;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return "cannot run " + command;
  char buffer[512];
  while (fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
  pclose(pipe);
  return out;
}

// The working folder for the life of the object (the manuals write beside the working folder).
struct InFolder {
  fs::path before = fs::current_path();
  explicit InFolder(const fs::path& folder) { fs::current_path(folder); }
  ~InFolder() { fs::current_path(before); }
};

struct Manuals : ::testing::TestWithParam<char> {
  testing::TestProgram t;
  Program& p = t.p();
  InFolder in{t.dir.path};

  void SetUp() override {
    INITIALSETTINGS(p);
    select_language(p, GetParam());
    ASSERT_EQ(rebuild_help_file(p, source_file(GetParam()), t.dir.file(std::string("help_") + GetParam() + ".dat")), 0);
  }
  const CommandRecord& table() { return current_command_record(p); }
  bool assigned(int c) { return table().CMD_KEYWORDS[c].view()[0] != ' '; }
  std::string keyword(int c) { return std::string(used_part(table().CMD_KEYWORDS[c].view())); }
};

TEST_P(Manuals, HelpGenReportsTheSourceAndTheFileReadsBackAsTheSource) {
  const std::string out = t.output();
  EXPECT_NE(out.find(std::string(" -HELPGEN- help_") + GetParam() + ".inp\n"), std::string::npos) << out;
  EXPECT_NE(out.find(" Belegt sind: im Inhaltsverzeichnis 414 von 504"), std::string::npos) << out;
  // Every line of every text stands in the file where the index puts it, padded to 72 columns.
  const std::string file = t.dir.read(std::string("help_") + GetParam() + ".dat");
  ASSERT_GE(file.size(), 1008u);
  EXPECT_LE(file.size(), 400u * 1008u);
  auto entry = [&](int k) {
    return static_cast<unsigned char>(file[static_cast<std::size_t>(2 * k - 2)]) |
           static_cast<unsigned char>(file[static_cast<std::size_t>(2 * k - 1)]) << 8;
  };
  const std::vector<std::vector<std::string>> texts = source_texts(GetParam());
  ASSERT_EQ(texts.size(), 414u);
  for (std::size_t k = 1; k <= texts.size(); ++k) {
    const std::vector<std::string>& lines = texts[k - 1];
    ASSERT_EQ(entry(static_cast<int>(k) + 1) - entry(static_cast<int>(k)), static_cast<int>(lines.size())) << "text " << k;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const int l = entry(static_cast<int>(k)) + static_cast<int>(i) - 1;  // 0-based line number
      const std::size_t at = static_cast<std::size_t>((l / 14 + 1) * 1008 + (l % 14) * 72);
      ASSERT_EQ(file.substr(at, 72), lines[i] + std::string(72 - lines[i].size(), ' ')) << "text " << k;
    }
  }
}

TEST_P(Manuals, EveryCommandHasItsPurposeItsInputsAChapterAndResolvingReferences) {
  std::map<int, int> chapters_of;  // command -> number of chapters that name it
  std::vector<std::string> all_lines;
  for (int c = 1; c <= 180; ++c) {
    const HelpText purpose = collect_help(p, c, 1);
    const HelpText inputs = collect_help(p, c, 2);
    if (!assigned(c)) {
      EXPECT_EQ(purpose.count, 1) << c;
      EXPECT_EQ(inputs.count, 1) << c;
      continue;
    }
    EXPECT_GT(purpose.count, 1) << keyword(c);
    const int arguments = table().argument_count(c);
    // One entry per argument, numbered, with its default.
    int numbered = 0;
    for (const std::string& line : inputs.lines) numbered += line.rfind("  " + std::to_string(numbered + 1) + "  ", 0) == 0;
    EXPECT_EQ(numbered, arguments) << keyword(c);
    all_lines.insert(all_lines.end(), purpose.lines.begin(), purpose.lines.end());
  }
  const HelpText subjects = collect_help(p, 1, 402);
  ASSERT_EQ(subjects.count, 12);
  for (int n = 1; n <= 11; ++n) {
    const HelpText chapter = collect_help(p, 1, 402 + n);
    EXPECT_EQ(subjects.lines[static_cast<std::size_t>(n - 1)].substr(0, 5), (n < 10 ? " " : "") + std::to_string(n) + " - ");
    for (const std::string& line : chapter.lines) {
      if (line[0] == ' ') continue;
      // The first keyword that begins the line is the command the line describes (the manual's rule).
      int first = 0;
      for (int c = 1; c <= 200 && first == 0; ++c)
        if (!keyword(c).empty() && line.compare(0, keyword(c).size(), keyword(c)) == 0) first = c;
      ASSERT_NE(first, 0) << line;
      EXPECT_EQ(keyword(first), line.substr(0, line.find(' '))) << line;
      ++chapters_of[first];
    }
  }
  EXPECT_EQ(collect_help(p, 1, 414).count, 1);  // the chapters end with an empty text
  for (int c = 1; c <= 180; ++c) {
    if (!assigned(c)) continue;
    EXPECT_EQ(chapters_of[c], 1) << keyword(c);
  }

  // "==>" names a keyword in full, and LINKGEN links that keyword.
  int references = 0;
  for (const std::string& line : all_lines) {
    for (std::size_t at = line.find("==>"); at != std::string::npos; at = line.find("==>", at + 1)) {
      const std::string named = line.substr(at + 3, line.find(' ', at) - at - 3);
      std::string page = named;
      if (page[0] == '#') page[0] = 'y';
      std::string out;
      LINKGEN(p, line, out, 2, "html");
      EXPECT_NE(out.find("==&gt;<a href=\"" + page + ".html\">" + named + "</a>"), std::string::npos) << line;
      ++references;
    }
  }
  EXPECT_GT(references, 40);
}

INSTANTIATE_TEST_SUITE_P(BothLanguages, Manuals, ::testing::Values('D', 'E'));

struct GermanManuals : Manuals {};

TEST_P(GermanManuals, AlphabeticOrderPutsThePlaceholdersFirst) {
  CommandOrder order{};
  const int first = KOMM_ALF(p, order);
  EXPECT_EQ(first, 16);  // the placeholders " #165" .. " #179"
  for (int i = first; i < 180; ++i)
    EXPECT_LE(table().CMD_KEYWORDS[order[static_cast<std::size_t>(i)]].view().substr(0, 4),
              table().CMD_KEYWORDS[order[static_cast<std::size_t>(i + 1)]].view().substr(0, 4));
  EXPECT_EQ(keyword(order[static_cast<std::size_t>(first)]), "#END");
}

TEST_P(GermanManuals, LinkgenLinksReferencesAndEscapesTheRest) {
  struct Case {
    std::string text;
    int mode;
    std::string expected;
  };
  const Case cases[] = {
      {"siehe ==>KELE und", 2, "siehe ==&gt;<a href=\"KELE.html\">KELE</a> und"},
      {"siehe ==>KELE und", 1, "siehe ==&gt;<a href=\"#KELE\">KELE</a> und"},
      {"==>#PRO x", 2, "==&gt;<a href=\"yPRO.html\">#PRO</a> x"},
      {"==>/TRA x", 1, "==&gt;<a href=\"#yTRA\">/TRA</a> x"},
      {"==>QQQQ weiter ==>AELE.", 2, "==&gt;QQQQ weiter ==&gt;<a href=\"AELE.html\">AELE</a>."},
      {"am Ende ==>KEL", 2, "am Ende ==&gt;KEL"},
      {"==>DIR x", 2, "==&gt;<a href=\"DIR.html\">DIR</a> x"},
      {"==>DEFI ne", 2, "==&gt;<a href=\"DEFINE.html\">DEFINE</a>e"},
      {"x<0 & y>1", 2, "x&lt;0 &amp; y&gt;1"},
  };
  for (const Case& c : cases) {
    std::string out;
    const int length = LINKGEN(p, c.text, out, c.mode, "html");
    EXPECT_EQ(out, c.expected) << c.text;
    EXPECT_EQ(length, static_cast<int>(out.size()));
  }
}

// The page count of a PostScript file: one bounding box per page.
int pages_of(testing::TestProgram& t, const std::string& file) {
  const testing::Rendering r = testing::ghostscript(file, "bbox", t.dir.file("bbox.out"));
  EXPECT_EQ(r.status, 0) << r.errors;
  int n = 0;
  for (std::size_t at = r.errors.find("%%BoundingBox:"); at != std::string::npos; at = r.errors.find("%%BoundingBox:", at + 1)) ++n;
  return n;
}

TEST_P(GermanManuals, PostScriptManualRendersWithThePagesItCounts) {
  ASSERT_EQ(DAVURADE_PS(p, "DavurAde_D.ps", 1), 0);
  const std::string out = t.output();
  const std::size_t at = out.find(" Die ");
  ASSERT_NE(at, std::string::npos) << out;
  const int counted = std::stoi(out.substr(at + 5, 4));
  EXPECT_NE(out.find("-seitige Dokumentation wurde auf DavurAde_D.ps geschrieben."), std::string::npos);
  EXPECT_GT(counted, 20);
  EXPECT_EQ(pages_of(t, t.dir.file("DavurAde_D.ps")), counted);
  const std::string text = testing::ghostscript(t.dir.file("DavurAde_D.ps"), "txtwrite", t.dir.file("manual.txt")).errors;
  const std::string read = t.dir.read("manual.txt");
  EXPECT_NE(read.find("Alphabetische Liste aller Anweisungen"), std::string::npos) << text;
  EXPECT_NE(read.find("XLABEL"), std::string::npos);
  // The title page's notice comes out with its umlaut as one letter, not as two bytes of UTF-8.
  EXPECT_NE(read.find("Ausgabe f\xC3\xBCr den Gebrauch im Haus"), std::string::npos) << read.substr(0, 2000);

  // Without a help file the manual reports message 26's status and writes nothing. (An empty file
  // in the help folder: the help files beside the program are not looked at then.)
  t.dir.write("help_D.dat", "");
  HELPMI_RESET(p);
  EXPECT_EQ(DAVURADE_PS(p, "none.ps", 1), 26);
  EXPECT_FALSE(fs::exists(t.dir.file("none.ps")));
}

// What the HTML checkers say beyond the missing document type and the presentational attributes
// the pages keep.
std::string checker_complaints(const std::string& page) {
  std::string complaints = run_checker("xmllint --html --noout '" + page + "'");
  const std::string tidy = run_checker("tidy -q -e '" + page + "'");
  std::istringstream lines(tidy);
  for (std::string line; std::getline(lines, line);) {
    if (line.find("missing <!DOCTYPE>") != std::string::npos) continue;
    if (line.find("attribute \"align\"") != std::string::npos || line.find("attribute \"size\"") != std::string::npos ||
        line.find("attribute \"border\"") != std::string::npos || line.find("attribute \"cellspacing\"") != std::string::npos ||
        line.find("attribute \"cellpadding\"") != std::string::npos || line.find("<center>") != std::string::npos)
      continue;
    if (line.find("Info:") != std::string::npos || line.find("Warnings/Errors were not") != std::string::npos) continue;
    complaints += line + "\n";
  }
  return complaints;
}

TEST_P(GermanManuals, HtmlPageSetLinksTheCommandsAndPassesTheCheckers) {
  ASSERT_EQ(DAVURADE_HTML(p, "Tarvo_D.html", 2), 0);
  const std::string out = t.output();
  EXPECT_EQ(out.find(" Ordner html_D entbehrt noch seiner Existenz"), out.rfind(" Ordner html_D entbehrt noch seiner Existenz"));
  EXPECT_NE(out.find(" Tarvo_D.html wurde erzeugt."), std::string::npos) << out;
  EXPECT_NE(out.find("  Die wurden alle erschaffen; isses nich toll!"), std::string::npos);
  EXPECT_NE(t.dir.read("Tarvo_D.html").find("<li><a href=\"html_D/A12.html\">Strahl und Teilchen</a>"), std::string::npos);
  // References, the "#" keyword's page, group lines and the inputs heading.
  EXPECT_NE(t.dir.read("html_D/IELE.html").find("==&gt;<a href=\"KELE.html\">KELE</a>"), std::string::npos);
  EXPECT_NE(t.dir.read("html_D/yPRO.html").find("<h2>\n#PRO\n</h2>"), std::string::npos);
  EXPECT_NE(t.dir.read("html_D/A20.html").find("<a href=\"yPRO.html\">#PRO</a>"), std::string::npos);
  EXPECT_NE(t.dir.read("html_D/PUMA.html").find("&lt;0 ohne"), std::string::npos);
  EXPECT_EQ(t.dir.read("html_D/ELLI.html").find("Eingaben dazu"), std::string::npos);
  std::set<std::string> pages{"Tarvo_D.html"};
  for (const auto& entry : fs::directory_iterator(t.dir.path / "html_D")) pages.insert("html_D/" + entry.path().filename().string());
  EXPECT_EQ(pages.size(), 1u + 1u + 11u + 165u);
  for (const std::string& page : pages) EXPECT_EQ(checker_complaints(t.dir.file(page)), "") << page;

  // A second run finds the folder; the one-page layout passes the checkers too.
  ASSERT_EQ(DAVURADE_HTML(p, "Tarvo_D.html", 1), 0);
  EXPECT_EQ(t.output().rfind(" Ordner html_D"), out.find(" Ordner html_D"));
  const std::string single = t.dir.read("Tarvo_D.html");
  EXPECT_NE(single.find("<a name=\"yPRO\"></a>"), std::string::npos);
  EXPECT_NE(single.find("==&gt;<a href=\"#KELE\">KELE</a>"), std::string::npos);
  EXPECT_EQ(checker_complaints(t.dir.file("Tarvo_D.html")), "");

  // A main page that cannot be made ends the manual with a report.
  EXPECT_NE(DAVURADE_HTML(p, "no_such_folder/Tarvo_D.html", 2), 0);
  EXPECT_NE(t.output().find(" +++ Fehler: Handbuch: no_such_folder/Tarvo_D.html lie\xC3\x9F sich nicht anlegen"),
            std::string::npos);
}

TEST_P(GermanManuals, DriverRebuildsOnlyWhenTheSourceIsNewer) {
  // The source beside the help file in the help folder; the help file built from it is newer.
  fs::copy_file(source_file('D'), t.dir.file("help_D.inp"));
  ASSERT_EQ(rebuild_help_file(p, t.dir.file("help_D.inp"), t.dir.file("help_D.dat")), 0);
  const std::size_t before = t.output().size();
  EXPECT_EQ(DAVURADE(p, 0), 0);
  EXPECT_EQ(t.output().size(), before);
  EXPECT_FALSE(fs::exists(t.dir.file("DavurAde_D.ps")));

  EXPECT_EQ(DAVURADE(p, 1), 0);
  const std::string out = t.output().substr(before);
  EXPECT_NE(out.find(" -HELPGEN- help_D.inp"), std::string::npos) << out;
  EXPECT_TRUE(fs::exists(t.dir.file("DavurAde_D.ps")));
  EXPECT_TRUE(fs::exists(t.dir.file("html_D/KELE.html")));

  fs::remove(t.dir.file("help_D.inp"));
  EXPECT_EQ(DAVURADE(p, 1), 0);
  EXPECT_NE(t.output().find(" +++ Fehler: keine Datei mit Hilfstexten vorhanden,"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(German, GermanManuals, ::testing::Values('D'));

}  // namespace
}  // namespace tarvo
