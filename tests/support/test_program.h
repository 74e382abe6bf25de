// A program on a terminal frame with its input from a text and its output captured, in a scratch
// folder of its own; the clock is pinned so that time stamps repeat.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "interp/file_slots.h"
#include "platform/frame/terminal_frame.h"
#include "program/program.h"

namespace tarvo::testing {

struct ScratchDir {
  std::filesystem::path path;
  ScratchDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tarvo-test-XXXXXX").string();
    path = mkdtemp(pattern.data());
  }
  ~ScratchDir() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  std::string file(const std::string& name) const { return (path / name).string(); }
  std::string read(const std::string& name) const {
    std::ifstream in(path / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  void write(const std::string& name, const std::string& content) const {
    std::ofstream out(path / name, std::ios::binary);
    out << content;
  }
};

struct TestProgram {
  std::istringstream in;
  std::ostringstream out;
  TerminalFrame frame{in, out};
  ScratchDir dir;
  std::unique_ptr<Program> program;

  explicit TestProgram(const std::string& input = {}, BuildVariant variant = BuildVariant::Later) : in(input) {
    program = Program::create(frame, variant);
    program->program_folder = dir.path.string();
    program->clock.local = [] { return sys::LocalDateTime{2015, 3, 5, 9, 5, 3, 0}; };
    program->clock.cpu = [] { return 1.25; };
    // The display list's page file goes to the scratch folder: tests run side by side in one
    // working folder and must not share it.
    int unit = 0;
    INIT_SETNAME(*program, SLOT_PAGE_FILE, dir.file("plop1"), unit);
  }
  Program& p() { return *program; }
  std::string output() const { return out.str(); }
};

}  // namespace tarvo::testing
