// The import command in a run of the built program: command lines of a file run only when the user
// says yes; the update of an imported file after a change of one strength; the card file keeps
// its name.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "e2e/run_tarvo.h"

namespace tarvo::e2e {
namespace {

std::vector<std::string> trimmed_lines_of(const std::string& content) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < content.size()) {
    std::size_t end = content.find('\n', start);
    if (end == std::string::npos) end = content.size();
    std::string line = content.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    line.erase(line.find_last_not_of(' ') + 1);  // the update writes lines without trailing blanks
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

// The records of a file, each as it stands before its CR LF.
std::vector<std::string> records_of(const std::string& content) {
  std::vector<std::string> records;
  for (std::size_t start = 0; start < content.size();) {
    const std::size_t end = content.find("\r\n", start);
    if (end == std::string::npos) {
      records.push_back(content.substr(start));
      break;
    }
    records.push_back(content.substr(start, end - start));
    start = end + 2;
  }
  return records;
}

TEST(ImportSession, CommandLinesRunOnlyAfterYes) {
  const std::string file =
      "$VERSION              7.07.07-W  vom  03.03.2015\r\n"
      "$COMMANDS\r\n"
      "EXPORT,'side.jix','M',1\r\n"
      "$$ - Ende der Fahnenstange -\r\n";
  for (const char* answer : {"n", "y"}) {
    ScratchFolder folder;
    folder.write("c.jix", file);
    const RunResult r = run_tarvo(TARVO_BINARY, {"--terminal"},
                                  "SKIP,'-2D-'\nIMPORT,'c.jix','M',1\n" + std::string(answer) + "\nEXIT\n", folder.path);
    EXPECT_EQ(r.exit_code, 0) << r.errors;
    EXPECT_NE(r.output.find("3: EXPORT,'side.jix','M',1"), std::string::npos) << r.output;
    const bool yes = std::string(answer) == "y";
    EXPECT_EQ(std::filesystem::exists(folder.path / "side.jix"), yes) << r.output;
    EXPECT_EQ(r.output.find("command line(s) not run") != std::string::npos, !yes) << r.output;
    EXPECT_EQ(r.output.find("import, line    3: EXPORT") != std::string::npos, yes) << r.output;
  }
}

TEST(ImportSession, UpdateWritesTheChangedStrengthAndKeepsTheOldFile) {
  ScratchFolder folder;
  RunResult r = run_tarvo(TARVO_BINARY, {"--terminal"}, "SKIP,'-2D-'\nEXPORT,'d.jix','M',1\nEXIT\n", folder.path);
  ASSERT_EQ(r.exit_code, 0) << r.errors;
  const std::string old = folder.read("d.jix");
  r = run_tarvo(TARVO_BINARY, {"--terminal"},
                "IMPORT,'d.jix','M',1\nKELE,2,5,-0.004\n*\nEXPORT,'d.jix','M',10\nEXPORT,'d.jix','M',10\n"
                "EXIT\n",
                folder.path);
  ASSERT_EQ(r.exit_code, 0) << r.errors;
  EXPECT_NE(r.output.find("export file was updated"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("export file remains unchanged"), std::string::npos) << r.output;
  EXPECT_EQ(folder.read("d.jix.bak"), old);
  const std::vector<std::string> a = trimmed_lines_of(old), b = trimmed_lines_of(folder.read("d.jix"));
  ASSERT_EQ(a.size(), b.size());
  int changed = 0;
  for (std::size_t n = 0; n < a.size(); ++n) {
    if (a[n] == b[n]) continue;
    ++changed;
    ASSERT_GE(b[n].size(), 65u);
    EXPECT_EQ(a[n].substr(0, 48), b[n].substr(0, 48));
    EXPECT_EQ(b[n].substr(48, 17), "    -0.0040000000");
    EXPECT_EQ(a[n].substr(65), b[n].substr(65));
  }
  EXPECT_EQ(changed, 1);

  // An element of another type at a record's place: nothing is written.
  const std::string updated = folder.read("d.jix");
  r = run_tarvo(TARVO_BINARY, {"--terminal"},
                "IMPORT,'d.jix','M',1\nKELE,2,5,-0.005\n*\nDELE,1,1\nEXPORT,'d.jix','M',10\nEXIT\n", folder.path);
  ASSERT_EQ(r.exit_code, 0) << r.errors;
  EXPECT_NE(r.output.find("as in the list of elements; function cancelled"), std::string::npos) << r.output;
  EXPECT_EQ(folder.read("d.jix"), updated);
}

// An outline file (mode -1) is drawn into the window; an unreadable line is named and skipped.
TEST(ImportSession, AnOutlineIsDrawnIntoTheWindow) {
  ScratchFolder folder;
  folder.write("outline.txt", "* two polygons\n     100.0       5.0\n     500.0       5.0\n     500.0      10.0\n"
                              "       0.0       0.0\n     900.0     -10.0\n    1000.0     -10.0\nbad line\n");
  const RunResult r = run_tarvo(TARVO_BINARY, {"--terminal"},
                                "SKIP,'-2D-'\nPENV\n1,9\nIMPORT,'outline.txt','M',-1\nEXIT\n", folder.path);
  EXPECT_EQ(r.exit_code, 0) << r.errors;
  EXPECT_EQ(r.output.find("not available"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("bad line"), std::string::npos) << r.output;
}

// An example system exported, imported by a program that works on the other one, and exported
// again gives the same file but for its date line; a file the program cannot take leaves the
// system it works on as it was.
TEST(ImportSession, TheExampleSystemsGoThroughAnExportAndImportUnchanged) {
  for (const auto& [system, other] : {std::pair{"-2D-", "-BB-"}, std::pair{"-BB-", "-2D-"}}) {
    SCOPED_TRACE(system);
    ScratchFolder first, second;
    RunResult r = run_tarvo(TARVO_BINARY, {"--terminal"},
                            "SKIP,'" + std::string(system) + "'\nEXPORT,'a.jix','M',1\nEXIT\n", first.path);
    ASSERT_EQ(r.exit_code, 0) << r.errors;
    const std::string written = first.read("a.jix");
    second.write("a.jix", written);
    second.write("cut.jix", written.substr(0, written.size() / 2));
    r = run_tarvo(TARVO_BINARY, {"--terminal"},
                  "LANG,'E'\nSKIP,'" + std::string(other) + "'\nIMPORT,'cut.jix','M',1\nEXPORT,'c.jix','M',1\n"
                  "IMPORT,'a.jix','M',1\nEXPORT,'b.jix','M',1\nEXIT\n",
                  second.path);
    ASSERT_EQ(r.exit_code, 0) << r.errors;
    EXPECT_NE(r.output.find("import refused"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("particle without a charge"), std::string::npos) << r.output;
    const std::vector<std::string> a = records_of(written), b = records_of(second.read("b.jix"));
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t n = 0; n < a.size(); ++n) {
      if (n != 1) EXPECT_EQ(a[n], b[n]) << "line " << n + 1;
    }
    EXPECT_NE(second.read("c.jix").find("von \"" + std::string(other) + "\""), std::string::npos);
  }
}

// A type whose first letter names no kind of import reads nothing and says so, each time: the
// command keeps the type typed last, so the next import without a type says it again until a kind
// is typed. Both builds (the earlier one has no kind G).
TEST(ImportSession, AKindThatCannotBeReadIsNamedEachTime) {
  for (const auto& [binary, kinds] : {std::pair{TARVO_BINARY, "M, T, P, I, R, V, A, S, G"},
                                      std::pair{TARVO_2011_BINARY, "M, T, P, I, R, V, A, S)"}}) {
    SCOPED_TRACE(binary);
    ScratchFolder folder;
    const RunResult r = run_tarvo(binary, {"--terminal"},
                                  "LANG,'E'\nSKIP,'-2D-'\nEXPORT,'a.jix','M',1\nSKIP,'-BB-'\nIMPORT,'a.jix','X',1\n"
                                  "IMPORT,'a.jix'\nIMPORT,'a.jix','M',1\nEXIT\n",
                                  folder.path);
    ASSERT_EQ(r.exit_code, 0) << r.errors;
    const std::string said = " +++ error: no import of kind \"X\" (the type's first letter: ";
    const std::size_t first = r.output.find(said);
    ASSERT_NE(first, std::string::npos) << r.output;
    EXPECT_NE(r.output.find(kinds, first), std::string::npos) << r.output;
    const std::size_t second = r.output.find(said, first + 1);
    EXPECT_NE(second, std::string::npos) << r.output;
    EXPECT_EQ(r.output.find(said, second + 1), std::string::npos) << r.output;
  }
}

}  // namespace
}  // namespace tarvo::e2e
