// Compares our output with gfortran's, byte for byte: the case table is turned into one Fortran
// program that prints every case between markers, compiled once and run; each case's bytes are
// then compared with what write_formatted / write_list produce for the same values.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <bit>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "gfortran_output_cases.h"
#include "temp_dir.h"
#include "platform/fio/format.h"
#include "platform/fio/formatted_transfer.h"
#include "platform/fio/list_directed.h"

extern char** environ;

namespace tarvo::fio {
namespace {

namespace fs = std::filesystem;
using testing::gfortran_output_cases;
using testing::OutputCase;
using testing::TempDir;

// Collects records as a sequential file holds them: each ends with '\n' unless kept open by '$'.
class ByteWriter : public RecordWriter {
public:
  int put_record(std::string_view record) override {
    bytes.append(record);
    bytes.push_back('\n');
    return 0;
  }
  int put_partial(std::string_view text) override {
    bytes.append(text);
    return 0;
  }
  std::string bytes;
};

std::string find_program(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path != nullptr ? path : "/usr/bin:/bin");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    const fs::path candidate = fs::path(dir.empty() ? "." : dir) / name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
  }
  return {};
}

// Runs a program with an argument vector, its standard output and error going to files.
int run_program(const std::vector<std::string>& args, const fs::path& out, const fs::path& err) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  if (::waitpid(pid, &status, 0) < 0) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A Fortran character constant, split into chunks joined with // over continuation lines.
std::string fortran_string(std::string_view text) {
  std::string out;
  std::size_t i = 0;
  do {
    const std::string_view chunk = text.substr(i, 50);
    if (i > 0) out += " // &\n    ";
    out.push_back('\'');
    for (char c : chunk) {
      out.push_back(c);
      if (c == '\'') out.push_back('\'');
    }
    out.push_back('\'');
    i += 50;
  } while (i < text.size());
  return out;
}

std::string int32_literal(std::int32_t v) {
  if (v == std::numeric_limits<std::int32_t>::min()) return "(-2147483647-1)";
  return std::to_string(v);
}

std::string int64_literal(std::int64_t v) {
  if (v == std::numeric_limits<std::int64_t>::min()) return "(-9223372036854775807_8-1_8)";
  return std::to_string(v) + "_8";
}

// The value as a Fortran expression of the same type; reals go by their bit patterns.
std::string fortran_value(const OutItem& item) {
  if (const auto* v = std::get_if<std::int32_t>(&item)) return int32_literal(*v);
  if (const auto* v = std::get_if<std::int64_t>(&item)) return int64_literal(*v);
  if (const auto* v = std::get_if<float>(&item)) {
    return "transfer(" + int32_literal(std::bit_cast<std::int32_t>(*v)) + ", 0.0)";
  }
  if (const auto* v = std::get_if<double>(&item)) {
    return "transfer(" + int64_literal(std::bit_cast<std::int64_t>(*v)) + ", 0.0d0)";
  }
  if (const auto* v = std::get_if<bool>(&item)) return *v ? ".true." : ".false.";
  return fortran_string(std::get<std::string_view>(item));
}

std::string marker(std::size_t i) { return "@@@case " + std::to_string(i) + "@@@"; }

std::string fortran_program(const std::vector<OutputCase>& cases) {
  std::string src = "program cases\n  implicit none\n  character(len=400) :: f\n";
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const OutputCase& c = cases[i];
    src += "  write(*,'(a)') '" + marker(i) + "'\n";
    if (c.format.empty()) {
      src += "  write(*,*)";
    } else {
      src += "  f = " + fortran_string(c.format) + "\n  write(*,f)";
    }
    for (std::size_t j = 0; j < c.values.size(); ++j) {
      src += (j == 0 ? " &\n    " : ", &\n    ") + fortran_value(c.values[j]);
    }
    src += "\n";
  }
  src += "  write(*,'(a)') '" + marker(cases.size()) + "'\nend program cases\n";
  return src;
}

std::string our_output(const OutputCase& c, int& status) {
  ByteWriter writer;
  if (c.format.empty()) {
    status = write_list(writer, c.values);
    return writer.bytes;
  }
  Format format;
  status = parse_format(c.format, format);
  if (status == 0) status = write_formatted(writer, format, c.values);
  return writer.bytes;
}

std::string describe(const OutputCase& c) {
  std::string text = c.format.empty() ? "list-directed" : std::string(c.format);
  text.append(" with ").append(std::to_string(c.values.size())).append(" values:");
  for (const OutItem& v : c.values) text.append(1, ' ').append(fortran_value(v));
  return text;
}

TEST(GfortranDifferential, OutputMatchesGfortranByteForByte) {
  const std::string gfortran = find_program("gfortran");
  if (gfortran.empty()) GTEST_SKIP() << "gfortran not found on PATH; the comparison is skipped";
  TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  const std::vector<OutputCase>& cases = gfortran_output_cases();
  {
    std::ofstream src(dir.path() / "cases.f90", std::ios::binary);
    src << fortran_program(cases);
  }
  const fs::path exe = dir.path() / "cases";
  const int compiled = run_program({gfortran, "-O0", "-o", exe.string(), (dir.path() / "cases.f90").string()},
                                    dir.path() / "compile.out", dir.path() / "compile.err");
  ASSERT_EQ(compiled, 0) << read_file(dir.path() / "compile.err");
  const int ran = run_program({exe.string()}, dir.path() / "run.out", dir.path() / "run.err");
  ASSERT_EQ(ran, 0) << read_file(dir.path() / "run.err");
  const std::string output = read_file(dir.path() / "run.out");

  for (std::size_t i = 0; i < cases.size(); ++i) {
    const std::string begin = marker(i) + "\n";
    const std::size_t start = output.find(begin);
    const std::size_t end = output.find(marker(i + 1));
    ASSERT_NE(start, std::string::npos) << "marker of case " << i << " missing";
    ASSERT_NE(end, std::string::npos) << "marker of case " << i + 1 << " missing";
    const std::string expected = output.substr(start + begin.size(), end - start - begin.size());
    int status = 0;
    const std::string ours = our_output(cases[i], status);
    EXPECT_EQ(status, 0) << describe(cases[i]);
    EXPECT_EQ(ours, expected) << "case " << i << ": " << describe(cases[i]);
  }
}

}  // namespace
}  // namespace tarvo::fio
