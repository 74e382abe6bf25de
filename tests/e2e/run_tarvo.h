// Runs a built Tarvo program as a person at a terminal would, with its input from a text and
// its output captured, in a folder of its own.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace tarvo::e2e {

struct RunResult {
  int exit_code = -1;
  std::string output;  // standard output
  std::string errors;  // standard error
};

// A fresh empty folder, removed at the end of the test.
struct ScratchFolder {
  std::filesystem::path path;
  ScratchFolder();
  ~ScratchFolder();
  void write(const std::string& name, const std::string& content) const;
  std::string read(const std::string& name) const;
};

// The content of file `name` of the end-to-end test data.
std::string e2e_data(const std::string& name);

// The lines of `text`, without their line ends.
std::vector<std::string> lines_of(const std::string& text);

// How often `piece` stands in `text`.
int occurrences(const std::string& text, const std::string& piece);

// Whether `block` stands in `text` as whole lines.
::testing::AssertionResult has_lines(const std::string& text, const std::string& block);

RunResult run_tarvo(const std::string& binary, const std::vector<std::string>& arguments, const std::string& input,
                    const std::filesystem::path& folder);

// Starts the program with `input` on a pipe that stays open, waits (at most ten seconds) until its
// output holds `wait_for`, and kills it there, as a user's program would be killed. exit_code is −1.
RunResult run_tarvo_killed(const std::string& binary, const std::vector<std::string>& arguments,
                           const std::string& input, const std::filesystem::path& folder, const std::string& wait_for);
// The same, killed as soon as `ready` says so (asked every 0.2 ms, at most ten seconds).
RunResult run_tarvo_killed_when(const std::string& binary, const std::vector<std::string>& arguments,
                                const std::string& input, const std::filesystem::path& folder,
                                const std::function<bool()>& ready);

}  // namespace tarvo::e2e
