// The export command in a run of the built program: the example system "-2D-" written as an
// exchange file, the name of the last export taken when none is typed, and the kinds that answer at
// once.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/run_tarvo.h"

namespace tarvo::e2e {
namespace {

std::vector<std::string> crlf_lines(const std::string& content) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < content.size()) {
    const std::size_t end = content.find("\r\n", start);
    if (end == std::string::npos) {
      ADD_FAILURE() << "record without CR LF";
      break;
    }
    lines.push_back(content.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

// Refused before any file is touched: an exchange-file mode that does not exist, a compressed
// line (after its expansion it is written), and in the later build a kind letter it does not know.
TEST(ExportSession, ExportsThatCannotBeWrittenLeaveTheOldFile) {
  ScratchFolder folder;
  folder.write("f.jix", "old\r\n");
  folder.write("c.jix", "old\r\n");
  const RunResult r = run_tarvo(TARVO_BINARY, {"--terminal"},
                                "LANG,'E'\nSKIP,'-2D-'\nEXPORT,'f','M',0\nEXPORT,'f','M',99\nEXPORT,'f','M',-7\n"
                                "KOMP,1\nEXPORT,'c','M',1\nEXPORT,'b','M',5\nEXPA\nEXPORT,'e','M',1\nEXPORT,'w','W',1\nEXIT\n",
                                folder.path);
  EXPECT_EQ(r.exit_code, 0) << r.errors;
  EXPECT_EQ(occurrences(r.output, " +++ error: export mode     0 does not exist; nothing written"), 2) << r.output;
  EXPECT_EQ(occurrences(r.output, " +++ error: export mode    99 does not exist; nothing written"), 1) << r.output;
  EXPECT_EQ(occurrences(r.output, " +++ error: EXPORT is invalid with compressed structures (==>expa)"), 1) << r.output;
  EXPECT_EQ(occurrences(r.output, " +++ error: export kind \"W\" is unknown; nothing written"), 1) << r.output;
  EXPECT_EQ(folder.read("f.jix"), "old\r\n");
  EXPECT_EQ(folder.read("c.jix"), "old\r\n");
  EXPECT_FALSE(std::filesystem::exists(folder.path / "f.jix.bak"));
  EXPECT_NE(folder.read("b.jix").find("$STRAHL"), std::string::npos);
  const std::vector<std::string> expanded = crlf_lines(folder.read("e.jix"));
  ASSERT_GT(expanded.size(), 40u);
  EXPECT_NE(std::find(expanded.begin(), expanded.end(), "!    9 Elemente, Gesamtl\xE4nge =    5000.000 mm"), expanded.end());
  EXPECT_FALSE(std::filesystem::exists(folder.path / "w"));
}

// The temporary files that killed exports left in the program folder are gone after the next
// start; other files stay.
TEST(ExportSession, TheStartRemovesTheTemporariesOfKilledExports) {
  ScratchFolder folder;
  for (const char* name : {"g.txt.~tmp", "u.jix.~tmp", "line.igs.tab.~tmp", "line.igs.txt.ps.~tmp", "keep.txt"})
    folder.write(name, "left\n");
  EXPECT_EQ(run_tarvo(TARVO_BINARY, {"--terminal"}, "EXIT\n", folder.path).exit_code, 0);
  for (const char* name : {"g.txt.~tmp", "u.jix.~tmp", "line.igs.tab.~tmp", "line.igs.txt.ps.~tmp"})
    EXPECT_FALSE(std::filesystem::exists(folder.path / name)) << name;
  EXPECT_EQ(folder.read("keep.txt"), "left\n");
}

TEST(ExportSession, TwoDoubletsAsExchangeFile) {
  ScratchFolder folder;
  const RunResult r = run_tarvo(TARVO_BINARY, {"--terminal"},
                                "SKIP,'-2D-'\nEXPORT,'d.jix','M',1\nEXPORT,'e.jix','M',3\nEXPORT,,'m',1\nEXPORT,'r.x','R'\nEXIT\n", folder.path);
  EXPECT_EQ(r.exit_code, 0) << r.errors;
  const std::vector<std::string> lines = crlf_lines(folder.read("d.jix"));
  ASSERT_GT(lines.size(), 40u);
  EXPECT_EQ(lines[0].substr(0, 28), "$$-TARVO-Export  von \"-2D-\" ");
  EXPECT_EQ(lines[0].size(), 71u);
  EXPECT_EQ(lines[1].substr(0, 7), "!  auf ");
  EXPECT_NE(lines[1].find("d.jix am "), std::string::npos);
  EXPECT_EQ(lines[2], "!");
  EXPECT_EQ(lines[3], "$VERSION              7.07.07-W  vom  03.03.2015    ");
  EXPECT_EQ(lines[4], "$KOPF               (3X,A)");
  EXPECT_EQ(lines[5], "   -2D-");

  std::size_t e = 0;
  while (e < lines.size() && lines[e].rfind("$ELEMENTE", 0) != 0) ++e;
  ASSERT_LT(e + 15, lines.size());
  EXPECT_EQ(lines[e].size(), 110u);
  EXPECT_EQ(lines[e + 1], "!                    alle Typen au\xDF" "er                           9,10                     37,38,39");
  EXPECT_EQ(lines[e + 2].size(), 125u);
  EXPECT_EQ(lines[e + 3].size(), 123u);
  EXPECT_EQ(lines[e + 4].size(), 136u);
  // The example "-2D-": nine elements from drift to drift, 5000 mm.
  for (std::size_t i = e + 5; i < e + 14; ++i) EXPECT_EQ(lines[i].substr(0, 3), "   ") << lines[i];
  EXPECT_EQ(lines[e + 6].substr(0, 65), "   QF1                1   3   1         200.0000    -0.0035999999");
  EXPECT_EQ(lines[e + 14], "!    9 Elemente, Gesamtl\xE4nge =    5000.000 mm");
  EXPECT_EQ(lines[lines.size() - 2], "$COMMANDS");
  EXPECT_EQ(lines.back(), "$$ - Ende der Fahnenstange -");

  // The export without a name took the last one's (e.jix, now in mode 1); the R export answered
  // without a file.
  EXPECT_EQ(folder.read("e.jix").substr(folder.read("e.jix").find("$ELEMENTE")),
            folder.read("d.jix").substr(folder.read("d.jix").find("$ELEMENTE")));
  EXPECT_FALSE(std::filesystem::exists(folder.path / "r.x"));
  const std::string out = r.output;
  EXPECT_NE(out.find(" Export file: \"" + (folder.path / "e.jix").string() + "\""), std::string::npos) << out;
}

// A relative name is completed with the export folder, which only a folder typed alone sets; the
// folder of the last file exported is not it. Every line that names a completed file shows the
// whole path, and the export without a name writes the file named last again.
TEST(ExportSession, RelativeNamesAreCompletedWithTheFolderTypedAlone) {
  ScratchFolder folder;
  std::filesystem::create_directory(folder.path / "sub");
  std::filesystem::create_directory(folder.path / "dir");
  const RunResult r = run_tarvo(TARVO_BINARY, {"--terminal"},
                                "LANG,'E'\nSKIP,'-2D-'\nEXPORT,'sub/a.jix','M',1\nEXPORT,'b.jix','M',1\n"
                                "SAVOPT,'c',1,100,1\nEXPORT,'sub/a.jix','M',1\nEXPORT,,'M',1\nIMPORT,'b.jix','M',1\n"
                                "EXPORT,'dir/','M',1\nEXPORT,'d.jix','M',1\nSAVOPT,'e',1,100,1\nEXIT\n",
                                folder.path);
  EXPECT_EQ(r.exit_code, 0) << r.errors;
  for (const char* name : {"sub/a.jix", "b.jix", "c.mak", "dir/d.jix", "dir/e.mak"})
    EXPECT_TRUE(std::filesystem::exists(folder.path / name)) << name;
  for (const char* name : {"sub/b.jix", "sub/c.mak", "a.jix"}) EXPECT_FALSE(std::filesystem::exists(folder.path / name)) << name;
  const auto shown = [&](const std::string& kind, const std::string& name) {
    return " " + kind + " file: \"" + (folder.path / name).string() + "\"";
  };
  EXPECT_EQ(occurrences(r.output, shown("Export", "sub/a.jix")), 3) << r.output;
  EXPECT_EQ(occurrences(r.output, shown("Import", "b.jix")), 1) << r.output;
  EXPECT_EQ(occurrences(r.output, shown("Optik", "c.mak")), 1) << r.output;
  EXPECT_EQ(occurrences(r.output, shown("Export", "dir/d.jix")), 1) << r.output;
  EXPECT_EQ(occurrences(r.output, shown("Optik", "dir/e.mak")), 1) << r.output;
}

// The default type of EXPORT and IMPORT is the program's own name: it means the exchange file, in
// both builds; a type beginning with "T" still means TRANSPORT.
TEST(ExportSession, TheDefaultTypeWritesAndReadsTheExchangeFile) {
  for (const char* binary : {TARVO_BINARY, TARVO_2011_BINARY}) {
    SCOPED_TRACE(binary);
    ScratchFolder folder;
    const RunResult r = run_tarvo(binary, {"--terminal"},
                                  "LANG,'E'\nSKIP,'-2D-'\nEXPORT,'nu20.jix'\nSKIP,'-BB-'\nIMPORT,'nu20.jix'\n"
                                  "EXPORT,'back.jix','M',1\nEXPORT,'t.tra','T',1\nEXIT\n",
                                  folder.path);
    EXPECT_EQ(r.exit_code, 0) << r.errors;
    const std::string written = folder.read("nu20.jix");
    EXPECT_EQ(written.rfind("$$-TARVO-Export  von \"-2D-\"", 0), 0u) << written.substr(0, 200);
    // Read back over "-BB-", the file gives the line of "-2D-" again.
    const std::string back = folder.read("back.jix");
    EXPECT_EQ(back.substr(back.find("$ELEMENTE")), written.substr(written.find("$ELEMENTE")));
    const std::string deck = folder.read("t.tra");
    EXPECT_FALSE(deck.empty());
    EXPECT_EQ(deck.find("$$-TARVO-Export"), std::string::npos) << deck.substr(0, 200);
  }
}

}  // namespace
}  // namespace tarvo::e2e
