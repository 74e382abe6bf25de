// Starts the program with posix_spawn, standard input from a file and both outputs into files.
#include "e2e/run_tarvo.h"

#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

// Children get this environment in posix_spawn, so variables changed with setenv before a run
// reach the program.
extern char** environ;

namespace tarvo::e2e {

namespace fs = std::filesystem;

::testing::AssertionResult has_lines(const std::string& text, const std::string& block) {
  // Both sides get a leading "\n", so the block matches only where it starts a line, including the
  // first line of `text`; a block that ends in "\n" therefore matches whole lines only.
  if (("\n" + text).find("\n" + block) != std::string::npos) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "missing:\n" << block << "\nin:\n" << text;
}

ScratchFolder::ScratchFolder() {
  // mkdtemp replaces the trailing six X characters in place and creates the folder, so `pattern`
  // then holds the real name.
  std::string pattern = (fs::temp_directory_path() / "tarvo-e2e-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path = pattern;
}

ScratchFolder::~ScratchFolder() {
  // The error_code overload keeps a failing removal from throwing out of the destructor.
  std::error_code ec;
  fs::remove_all(path, ec);
}

void ScratchFolder::write(const std::string& name, const std::string& content) const {
  std::ofstream out(path / name, std::ios::binary);
  out << content;
}

std::string ScratchFolder::read(const std::string& name) const {
  std::ifstream in(path / name, std::ios::binary);
  // A missing file leaves the stream failed, so the range is empty and the result is "".
  return {std::istreambuf_iterator<char>(in), {}};
}

RunResult run_tarvo(const std::string& binary, const std::vector<std::string>& arguments, const std::string& input,
                    const fs::path& folder) {
  // The three files have fixed names in `folder`, so two runs in one folder must not overlap;
  // their leading dot keeps them apart from the program's own file names.
  const fs::path in_file = folder / ".e2e-input";
  const fs::path out_file = folder / ".e2e-output";
  const fs::path err_file = folder / ".e2e-errors";
  {
    std::ofstream in(in_file, std::ios::binary);
    in << input;
  }
  // `argv` points into the strings of `args`, so `args` must stay alive until posix_spawn has
  // returned.
  std::vector<std::string> args{binary};
  args.insert(args.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The program runs in `folder`, so the files it reads and writes by relative name are found and
  // created there.
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  posix_spawn_file_actions_addopen(&actions, 0, in_file.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = 0;
  RunResult result;
  const int rc = posix_spawn(&pid, binary.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) throw std::runtime_error("cannot start " + binary);
  int status = 0;
  // There is no timeout: the run ends only when the program exits, which it can do because
  // standard input is a file with an end.
  waitpid(pid, &status, 0);
  // A program ended by a signal gives -1 instead of a status.
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  auto slurp = [](const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  result.output = slurp(out_file);
  result.errors = slurp(err_file);
  for (const auto& p : {in_file, out_file, err_file}) fs::remove(p);
  return result;
}

RunResult run_tarvo_killed(const std::string& binary, const std::vector<std::string>& arguments,
                           const std::string& input, const fs::path& folder, const std::string& wait_for) {
  const fs::path out_file = folder / ".e2e-output";
  return run_tarvo_killed_when(binary, arguments, input, folder, [&] {
    std::ifstream in(out_file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {}).find(wait_for) != std::string::npos;
  });
}

RunResult run_tarvo_killed_when(const std::string& binary, const std::vector<std::string>& arguments,
                                const std::string& input, const fs::path& folder, const std::function<bool()>& ready) {
  const fs::path out_file = folder / ".e2e-output";
  // Unlike run_tarvo, input comes through a pipe whose write end this process keeps open, so the
  // program never reaches the end of its input and has to be killed.
  int pipe_ends[2];
  if (pipe(pipe_ends) != 0) throw std::runtime_error("pipe failed");
  std::vector<std::string> args{binary};
  args.insert(args.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  posix_spawn_file_actions_adddup2(&actions, pipe_ends[0], 0);
  // The child closes its copy of the write end, so this process holds the only writer.
  posix_spawn_file_actions_addclose(&actions, pipe_ends[1]);
  posix_spawn_file_actions_addopen(&actions, 1, out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, binary.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(pipe_ends[0]);
  if (rc != 0) throw std::runtime_error("cannot start " + binary);
  // A short or failed write kills the program at once; the wait below still runs and returns
  // whatever output there is.
  if (write(pipe_ends[1], input.data(), input.size()) != static_cast<ssize_t>(input.size())) {
    kill(pid, SIGKILL);
  }
  auto slurp = [](const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  // The loop polls every 200 µs. At the deadline the program is killed without any error, so a
  // test learns of a timeout only from the output it checks.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!ready() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(std::chrono::microseconds(200));
  kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  // Standard error is not redirected here, so `errors` stays empty and exit_code stays -1.
  close(pipe_ends[1]);
  RunResult result;
  result.output = slurp(out_file);
  fs::remove(out_file);
  return result;
}

std::string e2e_data(const std::string& name) {
  std::ifstream in(std::string(TARVO_E2E_DATA) + "/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  // getline drops each "\n"; a last line without a line end is still kept, and a final "\n" adds
  // no empty line.
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

int occurrences(const std::string& text, const std::string& piece) {
  int n = 0;
  // The search goes on from at + 1, so overlapping matches each count: "aa" stands twice in "aaa".
  for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
  return n;
}

}  // namespace tarvo::e2e
