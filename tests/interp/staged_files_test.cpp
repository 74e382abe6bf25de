// Files written whole or not at all: a set begun inside another joins it, a program killed at any
// step of a commit leaves after the next start either every old file or every new one, and the
// start removes the temporary files that stopped programs left in the program folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "interp/language.h"
#include "interp/staged_files.h"
#include "support/killed_child.h"
#include "support/test_program.h"

namespace tarvo::testing {
namespace {

namespace fs = std::filesystem;

struct Staged : ::testing::Test {
  TestProgram t;
  Program& p = t.p();
  const std::vector<std::string> names = {"a.txt", "b.txt", "c.txt"};

  Staged() {
    select_language(p, 'E');
    for (const std::string& n : names) t.dir.write(n, "old " + n + "\n");
  }
  bool exists(const std::string& name) const { return fs::exists(t.dir.path / name); }
  // Writes "new <name>" into each file of a set opened here; `unit` counts from 40.
  void write_all(StagedFiles& files) {
    int unit = 40;
    for (const std::string& n : names) {
      ASSERT_EQ(files.open(unit, t.dir.file(n)), 0);
      p.units.write_record(unit++, "new " + n);
    }
  }
  // Which version each file holds: "old", "new" or "mixed".
  std::string versions() const {
    int olds = 0, news = 0;
    for (const std::string& n : names) {
      const std::string text = t.dir.read(n);
      olds += text == "old " + n + "\n";
      news += text == "new " + n + "\n";
    }
    if (olds == static_cast<int>(names.size())) return "old";
    if (news == static_cast<int>(names.size())) return "new";
    return "mixed";
  }
  std::vector<std::string> temporaries() const {
    std::vector<std::string> found;
    for (const auto& e : fs::directory_iterator(t.dir.path)) {
      const std::string n = e.path().filename().string();
      if (n.ends_with(".~tmp") || n.starts_with("Tarvo-files.~jnl")) found.push_back(n);
    }
    return found;
  }
};

// A kill at each step of a commit: before the journal is whole no file has changed, after it the
// files may be mixed on disk, and the next start makes them all old or all new, with no temporary
// file and no journal left.
TEST_F(Staged, AKillAtAnyStepOfACommitLeavesOldOrNewFilesAfterTheNextStart) {
  struct Case {
    CommitStep step;
    int renamed;
    const char* on_disk;     // right after the kill
    const char* after_start; // after the next start
  };
  const Case cases[] = {{CommitStep::Written, 0, "old", "old"},
                        {CommitStep::Journal, 0, "old", "new"},
                        {CommitStep::Renamed, 1, "mixed", "new"},
                        {CommitStep::Renamed, 2, "mixed", "new"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.step) * 10 + c.renamed);
    for (const std::string& n : names) t.dir.write(n, "old " + n + "\n");
    ASSERT_TRUE(killed_in_child([&] {
      kill_at(p, c.step, c.renamed);
      StagedFiles files(p);
      write_all(files);
      files.commit();
    }));
    EXPECT_EQ(versions(), c.on_disk);
    EXPECT_FALSE(temporaries().empty());
    finish_interrupted_commit(p);
    remove_stale_temporaries(p);
    EXPECT_EQ(versions(), c.after_start);
    EXPECT_EQ(temporaries(), std::vector<std::string>{});
  }
}

// A journal cut short while it was written: the commit had not begun, the files stay old.
TEST_F(Staged, AJournalCutShortIsDroppedWithItsTemporaries) {
  ASSERT_TRUE(killed_in_child([&] {
    kill_at(p, CommitStep::Journal);
    StagedFiles files(p);
    write_all(files);
    files.commit();
  }));
  const std::string journal = t.dir.read("Tarvo-files.~jnl");
  t.dir.write("Tarvo-files.~jnl~", journal.substr(0, journal.size() - 9));
  fs::remove(t.dir.path / "Tarvo-files.~jnl");
  finish_interrupted_commit(p);
  remove_stale_temporaries(p);
  EXPECT_EQ(versions(), "old");
  EXPECT_EQ(temporaries(), std::vector<std::string>{});
}

// An export's writers write sets and PostScript files of their own: they take their places with
// the export's files, and a failure of one keeps every file old. A set of its own gathers nothing.
TEST_F(Staged, SetsAndFilesBegunInsideAnExportJoinIt) {
  {
    StagedFiles outer(p);
    ASSERT_EQ(outer.open(40, t.dir.file("a.txt")), 0);
    p.units.write_record(40, "new a.txt");
    {
      StagedFiles inner(p);
      ASSERT_EQ(inner.open(41, t.dir.file("b.txt")), 0);
      p.units.write_record(41, "new b.txt");
      EXPECT_TRUE(inner.commit());
    }
    int unit = 42;
    StagedFile alone;
    ASSERT_EQ(open_staged_file(p, unit, t.dir.file("c.txt"), alone), 0);
    p.units.write_record(unit, "new c.txt");
    EXPECT_TRUE(finish_staged_file(p, alone));
    // Nothing has taken its place before the export's commit.
    EXPECT_EQ(versions(), "old");
    EXPECT_TRUE(outer.commit());
  }
  EXPECT_EQ(versions(), "new");

  for (const std::string& n : names) t.dir.write(n, "old " + n + "\n");
  {
    StagedFiles outer(p);
    ASSERT_EQ(outer.open(40, t.dir.file("a.txt")), 0);
    p.units.write_record(40, "new a.txt");
    StagedFiles inner(p);
    ASSERT_EQ(inner.open(41, t.dir.file("b.txt")), 0);
    EXPECT_FALSE(inner.commit(true));  // its writer refused and said why
    EXPECT_FALSE(outer.commit());
  }
  EXPECT_EQ(versions(), "old");
  {
    StagedFiles outer(p);
    ASSERT_EQ(outer.open(40, t.dir.file("a.txt")), 0);
    p.units.write_record(40, "new a.txt");
    {
      StagedFiles inner(p);  // a writer that gives up without its commit
      ASSERT_EQ(inner.open(41, t.dir.file("b.txt")), 0);
    }
    EXPECT_FALSE(outer.commit());
  }
  EXPECT_EQ(versions(), "old");
  EXPECT_EQ(t.output(), "");
  EXPECT_EQ(temporaries(), std::vector<std::string>{});

  // A file of its own: a PostScript file written while it is open takes its place at its close.
  StagedFiles own(p, StagedUse::Own);
  int unit = 42;
  StagedFile alone;
  ASSERT_EQ(open_staged_file(p, unit, t.dir.file("c.txt"), alone), 0);
  p.units.write_record(unit, "new c.txt");
  EXPECT_TRUE(finish_staged_file(p, alone));
  EXPECT_EQ(t.dir.read("c.txt"), "new c.txt\n");
  own.discard();
}

// A journal that someone else put into the program folder: the start renames only the program's
// own temporary files of its folder ("name.~tmp" over "name") and says what it completed; a user's
// files, a shipped file over a login script and pairs in a folder the journal was not written for
// stay as they were, each named.
TEST_F(Staged, APlantedJournalRenamesOnlyTheProgramsOwnTemporariesInItsFolder) {
  ScratchDir victim;
  victim.write("thesis.txt", "thesis\n");
  victim.write("notes.txt", "notes\n");
  victim.write(".profile", "login script\n");
  victim.write("b.txt.~tmp", "planted b\n");
  t.dir.write("payload.sh", "payload\n");
  t.dir.write("a.txt.~tmp", "new a.txt\n");
  const std::vector<std::pair<std::string, std::string>> pairs = {
      {victim.file("notes.txt"), victim.file("thesis.txt")},
      {t.dir.file("payload.sh"), victim.file(".profile")},
      {victim.file("b.txt.~tmp"), victim.file("b.txt")},
      {t.dir.file("a.txt.~tmp"), t.dir.file("a.txt")}};
  const auto text = [](const std::string& x) {
    const auto n = static_cast<std::uint32_t>(x.size());
    return std::string(reinterpret_cast<const char*>(&n), 4) + x;
  };
  const auto count = static_cast<std::uint32_t>(pairs.size());
  std::string journal = "TFJN" + std::string(reinterpret_cast<const char*>(&count), 4);
  for (const auto& [temp, name] : pairs) journal += text(temp) + text(name);
  t.dir.write("Tarvo-files.~jnl", journal + "TFJN");

  show_commit_reports(p, finish_interrupted_commit(p));
  EXPECT_EQ(victim.read("thesis.txt"), "thesis\n");
  EXPECT_EQ(victim.read("notes.txt"), "notes\n");
  EXPECT_EQ(victim.read(".profile"), "login script\n");
  EXPECT_EQ(victim.read("b.txt.~tmp"), "planted b\n");
  EXPECT_FALSE(fs::exists(victim.path / "b.txt"));
  EXPECT_EQ(t.dir.read("payload.sh"), "payload\n");
  EXPECT_EQ(t.dir.read("a.txt"), "new a.txt\n");
  EXPECT_FALSE(exists("Tarvo-files.~jnl"));
  const std::string out = t.output();
  EXPECT_NE(out.find(" --- export of a stopped run completed: \"" + t.dir.file("a.txt") + "\""), std::string::npos) << out;
  for (const auto& [temp, name] : pairs) {
    const std::string left = "left alone:\n     \"" + temp + "\"\n  -> \"" + name + "\"\n";
    EXPECT_EQ(out.find(left) != std::string::npos, temp != t.dir.file("a.txt.~tmp")) << out;
  }

  // A journal cut short removes no file outside the folder either.
  t.dir.write("Tarvo-files.~jnl~", journal);
  finish_interrupted_commit(p);
  EXPECT_EQ(victim.read("b.txt.~tmp"), "planted b\n");
  EXPECT_EQ(victim.read("notes.txt"), "notes\n");
  EXPECT_EQ(t.dir.read("payload.sh"), "payload\n");
}

// An export into another folder leaves a copy of its journal there: a kill among its renames is
// completed at the next start in that folder too, and both journals go.
TEST_F(Staged, AKilledExportIntoAnotherFolderIsCompletedThere) {
  ScratchDir other;
  for (const std::string& n : names) other.write(n, "old " + n + "\n");
  ASSERT_TRUE(killed_in_child([&] {
    kill_at(p, CommitStep::Renamed, 1);
    StagedFiles files(p);
    int unit = 40;
    for (const std::string& n : names) {
      ASSERT_EQ(files.open(unit, other.file(n)), 0);
      p.units.write_record(unit++, "new " + n);
    }
    files.commit();
  }));
  EXPECT_TRUE(fs::exists(other.path / "Tarvo-files.~jnl"));
  finish_interrupted_commit(p);
  for (const std::string& n : names) EXPECT_EQ(other.read(n), "new " + n + "\n") << n;
  EXPECT_FALSE(fs::exists(other.path / "Tarvo-files.~jnl"));
  EXPECT_FALSE(exists("Tarvo-files.~jnl"));
}

// The start removes the program's own temporary files in the program folder and nothing else.
TEST_F(Staged, TheStartRemovesOnlyTheProgramsOwnTemporariesInItsFolder) {
  for (const char* name : {"g.txt.~tmp", "u.jix.~tmp", "line.igs.txt.ps.~tmp", "keep.tmp~", "notes.~tmpx", "a.txt"})
    t.dir.write(name, "x");
  fs::create_directory(t.dir.path / "sub");
  fs::create_directory(t.dir.path / "folder.~tmp");
  t.dir.write("sub/deep.~tmp", "x");
  remove_stale_temporaries(p);
  for (const char* gone : {"g.txt.~tmp", "u.jix.~tmp", "line.igs.txt.ps.~tmp"}) EXPECT_FALSE(exists(gone)) << gone;
  for (const char* kept : {"keep.tmp~", "notes.~tmpx", "a.txt", "sub/deep.~tmp", "folder.~tmp"})
    EXPECT_TRUE(exists(kept)) << kept;
}

}  // namespace
}  // namespace tarvo::testing
