/*
 * Tests the system layer: clock texts, the TEMP/TMP lookup, loading a shared library, running
 * programs with arguments passed without a shell, and renaming, removing and atomically writing
 * files. The process and file tests work inside a throwaway folder.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "platform/system/clock.h"
#include "platform/system/environment.h"
#include "platform/system/files.h"
#include "platform/system/process.h"
#include "platform/system/shared_library.h"

namespace tarvo::sys {
namespace {

namespace fs = std::filesystem;

// mkdtemp replaces the XXXXXX in the writable pattern buffer with a unique name and creates that
// folder; the destructor deletes it with all its contents.
struct TempDir {
  fs::path path;
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "tarvo-sys-XXXXXX").string();
    path = mkdtemp(pattern.data());
  }
  ~TempDir() { fs::remove_all(path); }
};

std::string read_all(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  // Binary mode plus istreambuf_iterator returns the bytes unchanged, including newlines and
  // blanks.
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST(Clock, TextsHaveLeadingZeros) {
  // Single digits come out padded: hour 9, minute 5, second 3 give "09:05:03".
  const LocalDateTime t{2015, 2, 1, 9, 5, 3, 0};
  EXPECT_EQ(time_text(t), "09:05:03");
  EXPECT_EQ(date_text(t), "01.02.2015");
  const LocalDateTime now = now_local();
  EXPECT_GE(now.year, 2020);
  EXPECT_GE(cpu_seconds(), 0.0);
}

TEST(Environment, TempFallsBackToTmp) {
  // The old values are saved and put back at the end, because EXPECT failures do not stop the
  // test; a variable that was unset stays unset.
  const auto saved_temp = environment("TEMP");
  const auto saved_tmp = environment("TMP");
  setenv("TEMP", "/t1", 1);
  setenv("TMP", "/t2", 1);
  EXPECT_EQ(temp_folder(), "/t1");
  unsetenv("TEMP");
  EXPECT_EQ(temp_folder(), "/t2");
  unsetenv("TMP");
  // With neither variable set the result is an empty text.
  EXPECT_EQ(temp_folder(), "");
  if (saved_temp) setenv("TEMP", saved_temp->c_str(), 1);
  if (saved_tmp) setenv("TMP", saved_tmp->c_str(), 1);
}

TEST(SharedLibrary, ResolvesFunctionsByNameAndReportsFailures) {
  std::string error;
  auto lib = SharedLibrary::open(TARVO_TEST_PLUGIN, error);
  ASSERT_NE(lib, nullptr) << error;
  // 2 + 3 through the loaded function must give 5.
  auto add = lib->function<int (*)(int, int)>("tarvo_test_add");
  ASSERT_NE(add, nullptr);
  EXPECT_EQ(add(2, 3), 5);
  EXPECT_EQ(lib->symbol("no_such_function"), nullptr);

  // A failed open returns null and leaves a message in error.
  EXPECT_EQ(SharedLibrary::open("/nonexistent/KorvalDLL.so", error), nullptr);
  EXPECT_FALSE(error.empty());
}

TEST(Process, ArgumentsReachTheProgramUnchangedAndNoShellSeesThem) {
  TempDir dir;
  const fs::path out = dir.path / "out.txt";
  // A file name with blanks, quotes and shell syntax must arrive as one argument.
  const std::string tricky = "a b; echo 'x' > \"$HOME\"";
  // "sh" becomes $0 and tricky becomes $1; a shell that parsed tricky would split it at the blanks
  // and the semicolon.
  auto r = run_program("/bin/sh", {"-c", "printf '%s|' \"$1\" > out.txt", "sh", tricky}, dir.path.string());
  ASSERT_TRUE(r.started) << r.error;
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(read_all(out), tricky + "|");

  auto failing = run_program("/bin/sh", {"-c", "exit 3"});
  EXPECT_TRUE(failing.started);
  EXPECT_EQ(failing.exit_code, 3);

  auto missing = run_program("/nonexistent/transport", {});
  // Either outcome is accepted: the program does not start, or it starts and exits with a nonzero
  // code.
  EXPECT_FALSE(missing.started && missing.exit_code == 0);
}

TEST(Files, RenameRemoveAndAtomicWrite) {
  TempDir dir;
  const std::string a = (dir.path / "a.jix").string();
  const std::string bak = (dir.path / "a.bak").string();
  // These file functions return an empty text on success and an error text otherwise.
  EXPECT_EQ(write_file_atomically(a, "line\n"), "");
  EXPECT_TRUE(file_exists(a));
  EXPECT_TRUE(modification_time(a).has_value());
  EXPECT_EQ(rename_file(a, bak), "");
  EXPECT_FALSE(file_exists(a));
  EXPECT_EQ(read_all(bak), "line\n");
  EXPECT_NE(rename_file(a, bak), "");  // the source is gone now
  EXPECT_EQ(remove_file(bak), "");
  EXPECT_EQ(remove_file(bak), "");     // a missing file is no error
  EXPECT_FALSE(modification_time(bak).has_value());
  // A folder that does not exist: the write fails and says so.
  EXPECT_NE(write_file_atomically((dir.path / "no" / "x").string(), "x"), "");
}

}  // namespace
}  // namespace tarvo::sys
