// The scratch folder and the session of the fuzz targets (fuzz_session.h).
#include "fuzz_session.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <istream>
#include <ostream>
#include <sstream>
#include <streambuf>

#include "platform/frame/terminal_frame.h"
#include "program/program.h"
#include "session/dispatcher.h"
#include "session/close_down.h"
#include "session/main_program.h"
#include "shell/start_hook.h"

namespace tarvo::fuzz {

namespace {

// The path lives in a function-local static, so it exists on first use whatever the order of
// static initialisation. It stays empty until enter_scratch_folder makes the folder.
std::string& folder() {
  static std::string path;
  return path;
}

// Registered with atexit. It does nothing when no folder was made, and errors land in ec, so the
// removal never throws at exit.
void remove_scratch_folder() {
  if (folder().empty()) return;
  std::error_code ec;
  std::filesystem::remove_all(folder(), ec);
}

// Output nobody reads: a long run's listings must not pile up in memory.
class Discard : public std::streambuf {
protected:
  // overflow returns not_eof(c), so the stream sees success and never sets badbit. xsputn claims
  // all n characters as written.
  int overflow(int c) override { return traits_type::not_eof(c); }
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

}  // namespace

void enter_scratch_folder() {
  // Only the first call makes the folder. Later calls return at once, so all inputs of one fuzzing
  // process share the folder.
  if (!folder().empty()) return;
  std::string pattern = (std::filesystem::temp_directory_path() / "tarvo-fuzz-XXXXXX").string();
  // mkdtemp replaces the XXXXXX in place with a unique name and creates the folder. Without the
  // folder no input can run, so the process aborts.
  if (mkdtemp(pattern.data()) == nullptr) {
    std::perror("tarvo fuzz: scratch folder");
    std::abort();
  }
  folder() = pattern;
  // TMP and TEMP point into the folder, so temporary files the program makes there are removed
  // with it.
  setenv("TMP", folder().c_str(), 1);
  setenv("TEMP", folder().c_str(), 1);
  std::atexit(remove_scratch_folder);
}

const std::string& scratch_folder() { return folder(); }

void empty_scratch_folder() {
  std::error_code ec;
  // Removes each entry but keeps the folder itself. Errors go to ec, so a folder that cannot be
  // listed just yields no entries.
  for (const auto& entry : std::filesystem::directory_iterator(folder(), ec)) std::filesystem::remove_all(entry.path(), ec);
}

void write_scratch_file(const std::string& name, std::string_view content) {
  // Binary mode writes the bytes as given, with no line-end translation.
  std::ofstream out(std::filesystem::path(folder()) / name, std::ios::binary);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
}

std::string lines_inside_scratch(std::string_view text) {
  std::string kept;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    // A line holding "/", "\" or ".." is dropped whole. For example, "a\nIMPORT,'../x'\nb" becomes
    // "a\nb": the last line keeps its missing end.
    if (line.find_first_of("/\\") == std::string_view::npos && line.find("..") == std::string_view::npos) {
      kept.append(line);
      if (end != std::string_view::npos) kept.push_back('\n');  // a last line without its end stays so
    }
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return kept;
}

void run_session(const std::string& input, const std::function<void(Program&)>& before_start) {
  enter_scratch_folder();
  // The program works in the scratch folder; the fuzzer's own paths stay as they were given.
  const std::filesystem::path kept = std::filesystem::current_path();
  // Back's destructor restores the previous working folder on every way out, a thrown exception
  // included.
  std::filesystem::current_path(folder());
  struct Back {
    const std::filesystem::path& to;
    ~Back() { std::filesystem::current_path(to); }
  } back{kept};
  std::istringstream in(input);
  Discard discard;
  std::ostream out(&discard);
  TerminalFrame frame(in, out);
  auto program = Program::create(frame, BuildVariant::Later);
  Program& p = *program;
  p.program_folder = folder();
  // The clock is pinned to one local time and one CPU reading, so repeated runs of the same input
  // see the same time values.
  p.clock.local = [] { return sys::LocalDateTime{2015, 3, 5, 9, 5, 3, 0}; };
  p.clock.cpu = [] { return 1.25; };
  p.MAIN_PROGRAM.dispatcher = TARVO;
  try {
    // before_start runs before INITIALSETTINGS, so what it sets is already in place when the
    // program starts.
    if (before_start) before_start(p);
    INITIALSETTINGS(p);
    // ProgramStop, thrown when the program ends, is caught so the fuzzer goes on. Any other
    // exception leaves the function.
    TARVO_QW(p);
  } catch (const ProgramStop&) {
  }
}

// The file must exist before the session reads it. Emptying the folder afterwards keeps the next
// input from seeing it.
void run_on_file(const std::string& name, std::string_view content, const std::string& commands) {
  enter_scratch_folder();
  write_scratch_file(name, content);
  run_session(commands);
  empty_scratch_folder();
}

}  // namespace tarvo::fuzz
