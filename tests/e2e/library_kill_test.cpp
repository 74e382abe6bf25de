// The system library under a kill and with two programs in one folder: the program is killed
// (SIGKILL) at random moments while SAVE writes a changed system to the library, a hundred times,
// and while its very first start makes the library; after each kill the library opens and holds
// the old system or the new one (or, after a first start, no library or a whole one). A second
// program in the folder of a running one reads the library only, and no SAVE of the first is lost.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "e2e/run_tarvo.h"

extern char** environ;

namespace tarvo::e2e {
namespace {

using Clock = std::chrono::steady_clock;

const std::string kPrompt = " enter command: ";

// The program with a pipe on either side: lines are sent while it runs and its output is read as
// it comes, so that a kill can be timed from the moment it takes a line.
class LiveRun {
public:
  explicit LiveRun(const std::filesystem::path& folder, const char* binary = TARVO_BINARY) {
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) throw std::runtime_error("pipe failed");
    std::vector<std::string> args{binary, "--terminal"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclose(&actions, in[1]);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const int rc = posix_spawn(&pid_, binary, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    to_ = in[1];
    from_ = out[0];
    if (rc != 0) throw std::runtime_error("cannot start the program");
  }
  ~LiveRun() {
    kill_now();
    close_input();
    close(from_);
  }
  LiveRun(const LiveRun&) = delete;
  LiveRun& operator=(const LiveRun&) = delete;

  void send(const std::string& lines) {
    if (write(to_, lines.data(), lines.size()) != static_cast<ssize_t>(lines.size())) throw std::runtime_error("write failed");
  }
  // Reads output until it holds `piece` `count` times (at most ten seconds); whether it came.
  bool wait_for(const std::string& piece, int count) {
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (occurrences(output_, piece) < count) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) return false;
      pollfd p{from_, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left)) <= 0) return false;
      char buffer[4096];
      const ssize_t n = read(from_, buffer, sizeof buffer);
      if (n <= 0) return false;
      output_.append(buffer, static_cast<std::size_t>(n));
    }
    return true;
  }
  // Ends the program's input, as a user closing the window does: the program closes down.
  void close_input() {
    if (to_ >= 0) close(to_);
    to_ = -1;
  }
  void kill_now() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
  }
  const std::string& output() const { return output_; }

private:
  pid_t pid_ = -1;
  int to_ = -1;
  int from_ = -1;
  std::string output_;
};

// A line of 200 elements, long enough that its record in the library spans several blocks of the
// file, so that a save cut between two blocks would show.
std::string make_line() {
  std::string input = "NJOB,'KILL'\nKill test line\nDELE,1,1000\nINPU,'D',0,2,1,100,0\n";
  for (int i = 2; i < 200; ++i) input += "'Q" + std::to_string(i) + "',0,3,1,200,0.001\n";
  return input + "'E',0,2,1,100,0\n*\nSAVE\n";
}

// The two versions of that line a SAVE swaps between: its first and last drifts 100 or 123 mm
// long and its beam at 40 or 55 MeV/u, so that a library with parts of each shows as neither.
struct Version {
  const char* length;
  const char* energy;
};
const Version kVersions[] = {{"100", "-40"}, {"123", "-55"}};
constexpr int kPromptsBeforeSave = 4;  // the first, and one after each of SKIP, KELE's "*" and KBET

std::string change_to(int version) {
  const Version& v = kVersions[version];
  return std::string("SKIP,'KILL'\nKELE,1,4,") + v.length + "\n200,4," + v.length + "\n*\nKBET," + v.energy + "\n";
}

struct LibraryUnderKill : ::testing::Test {
  ScratchFolder folder;

  // What the library holds, as listed by a new run: the directory and both systems' elements,
  // without the start (which names the system last used) and the lines that change between runs.
  std::string contents() {
    const RunResult r = run_tarvo(TARVO_BINARY, {"--terminal"}, "LANG,'E'\nDIR\nSKIP,'KILL'\nAELE,1,3\nAELE,198,200\nSKIP,'-BB-'\nAELE,1,40\n",
                                  folder.path);
    std::string kept;
    bool started = false;
    for (const std::string& line : lines_of(r.output)) {
      started = started || line.starts_with(kPrompt);
      if (!started) continue;
      if (line.find("save on") != std::string::npos || line.find("records are used") != std::string::npos ||
          line.find("----- end") != std::string::npos)
        continue;
      kept += line + "\n";
    }
    return kept;
  }
};

TEST_F(LibraryUnderKill, AKilledSaveLeavesTheOldOrTheNewSystem) {
  ASSERT_EQ(run_tarvo(TARVO_BINARY, {"--terminal"}, make_line(), folder.path).exit_code, 0);
  // The library with each version saved once, as references.
  std::string expected[2];
  for (int version : {1, 0}) {
    const RunResult r = run_tarvo(TARVO_BINARY, {"--terminal"}, change_to(version) + "SAVE\n", folder.path);
    ASSERT_EQ(r.exit_code, 0) << r.output;
    expected[version] = contents();
  }
  ASSERT_NE(expected[0], expected[1]);
  ASSERT_NE(expected[1].find("  200: E          0  2  1    123.0000"), std::string::npos) << expected[1];
  ASSERT_EQ(expected[0].find("+++"), std::string::npos) << expected[0];

  // How long a SAVE takes: from the moment it is sent until the next prompt.
  double save_seconds = 0;
  {
    LiveRun run(folder.path);
    run.send(change_to(1));
    ASSERT_TRUE(run.wait_for(kPrompt, kPromptsBeforeSave)) << run.output();
    const auto start = Clock::now();
    run.send("SAVE\n");
    ASSERT_TRUE(run.wait_for(kPrompt, kPromptsBeforeSave + 1)) << run.output();
    save_seconds = std::chrono::duration<double>(Clock::now() - start).count();
  }
  int held = contents() == expected[1] ? 1 : 0;
  ASSERT_EQ(contents(), expected[held]);

  const unsigned seed = std::random_device{}();
  std::mt19937 random(seed);
  // Kills spread over twice the time a SAVE takes until its next prompt, evenly on a logarithmic
  // scale from 20 microseconds on: the writes come early in that time, and many kills fall there.
  std::uniform_real_distribution<double> exponent(std::log(20e-6), std::log(std::max(2.0 * save_seconds, 1e-3)));
  const auto moment = [&](std::mt19937& r) { return std::exp(exponent(r)); };
  int old_kept = 0, new_kept = 0;
  for (int round = 1; round <= 100; ++round) {
    const int next = 1 - held;
    const double delay = moment(random);
    {
      LiveRun run(folder.path);
      run.send(change_to(next));
      ASSERT_TRUE(run.wait_for(kPrompt, kPromptsBeforeSave)) << run.output();
      run.send("SAVE\n");
      std::this_thread::sleep_for(std::chrono::duration<double>(delay));
      run.kill_now();
    }
    const std::string now = contents();
    ASSERT_TRUE(now == expected[held] || now == expected[next])
        << "round " << round << ", kill " << delay * 1e3 << " ms after SAVE (seed " << seed << "):\n"
        << now << "\nexpected the old system:\n"
        << expected[held] << "\nor the new one:\n"
        << expected[next];
    // A run that opened the library finished or dropped what a killed one left of its store.
    ASSERT_FALSE(std::filesystem::exists(folder.path / "rivad.~jnl")) << "round " << round;
    ASSERT_FALSE(std::filesystem::exists(folder.path / "rivad.~jnl~")) << "round " << round;
    (now == expected[next] ? new_kept : old_kept)++;
    held = now == expected[next] ? next : held;
  }
  std::cout << "kills that kept the old system: " << old_kept << ", the new one: " << new_kept << " (SAVE takes "
            << save_seconds * 1e3 << " ms, seed " << seed << ")\n";
}


// What a run that starts after the kills finds: the directory and the first elements of both
// example systems, in English.
const char* const kLookAtTheExamples = "LANG,'E'\nDIR\nSKIP,'-2D-'\nAELE,1,2\nSKIP,'-BB-'\nAELE,1,2\n";

bool holds_both_examples(const std::string& output) {
  return output.find("+++") == std::string::npos && output.find(" -2D-:  Zwei Dupletts") != std::string::npos &&
         output.find(" -BB-:  Zwei Biegemagnete") != std::string::npos &&
         occurrences(output, "    1: ") == 2;  // the first element listed of each system
}

// A kill at any moment of the very first start in a folder leaves no library or a whole one: the
// next start there holds both example systems and reports nothing damaged.
TEST(FirstStart, AKillAtAnyMomentLeavesNoLibraryOrAWholeOne) {
  ScratchFolder folder;
  const auto clear = [&] {
    for (const auto& e : std::filesystem::directory_iterator(folder.path)) std::filesystem::remove_all(e.path());
  };
  double start_seconds = 0;
  {
    const auto start = Clock::now();
    LiveRun run(folder.path);
    ASSERT_TRUE(run.wait_for(kPrompt, 1)) << run.output();
    start_seconds = std::chrono::duration<double>(Clock::now() - start).count();
  }
  ASSERT_TRUE(holds_both_examples(run_tarvo(TARVO_BINARY, {"--terminal"}, kLookAtTheExamples, folder.path).output));

  const unsigned seed = std::random_device{}();
  std::mt19937 random(seed);
  // Half the kills at a moment of the whole start, the others soon after the library file (or the
  // file it is built in) appears, where the first writes come.
  std::uniform_real_distribution<double> exponent(std::log(20e-6), std::log(std::max(start_seconds, 1e-3)));
  int without_library = 0, with_library = 0;
  for (int round = 1; round <= 40; ++round) {
    clear();
    const double delay = std::exp(exponent(random));
    {
      LiveRun run(folder.path);
      if (round % 2 == 0) {
        const auto deadline = Clock::now() + std::chrono::seconds(10);
        while (!std::filesystem::exists(folder.path / "rivad") && !std::filesystem::exists(folder.path / "rivad.~new") &&
               Clock::now() < deadline)
          std::this_thread::sleep_for(std::chrono::microseconds(100));
      }
      std::this_thread::sleep_for(std::chrono::duration<double>(delay));
      run.kill_now();
    }
    (std::filesystem::exists(folder.path / "rivad") ? with_library : without_library)++;
    const RunResult next = run_tarvo(TARVO_BINARY, {"--terminal"}, kLookAtTheExamples, folder.path);
    ASSERT_TRUE(holds_both_examples(next.output))
        << "round " << round << ", kill " << delay * 1e3 << " ms into the first start (seed " << seed << "):\n"
        << next.output;
    ASSERT_FALSE(std::filesystem::exists(folder.path / "rivad.~new")) << "round " << round;
  }
  std::cout << "kills that left no library: " << without_library << ", a whole one: " << with_library
            << " (the first start takes " << start_seconds * 1e3 << " ms, seed " << seed << ")\n";
}

// Two programs in one folder: the second finds the library open in the first and only reads it;
// its SAVE is refused with a line that says why, and the first program's SAVE is kept when both
// have ended, whichever ends last.
TEST(TwoPrograms, TheSecondReadsTheLibraryOnlyAndNoSaveOfTheFirstIsLost) {
  ScratchFolder folder;
  ASSERT_EQ(run_tarvo(TARVO_BINARY, {"--terminal"}, "EXIT\n", folder.path).exit_code, 0);
  for (const char* binary : {TARVO_BINARY, TARVO_2011_BINARY}) {
    SCOPED_TRACE(binary);
    LiveRun first(folder.path);
    first.send("LANG,'E'\n");
    ASSERT_TRUE(first.wait_for(kPrompt, 2)) << first.output();
    LiveRun second(folder.path, binary);
    second.send("LANG,'E'\nNJOB,'BBBB'\nfrom the second program\nKELE,1,4,777\n*\nSAVE\n");
    ASSERT_TRUE(second.wait_for(kPrompt, 5)) << second.output();
    first.send("NJOB,'AAAA'\nfrom the first program\nKELE,1,4,1234\n*\nSAVE\n");
    ASSERT_TRUE(first.wait_for(kPrompt, 5)) << first.output();
    EXPECT_NE(first.output().find(" --- system \"AAAA\" saved in the library"), std::string::npos) << first.output();
    first.send("EXIT\n");
    ASSERT_TRUE(first.wait_for("end TARVO", 1)) << first.output();
    second.close_input();  // the earlier build has no EXIT
    ASSERT_TRUE(second.wait_for("have a nice day", 1)) << second.output();
    EXPECT_TRUE(has_lines(second.output(), " --- the system library is open in another program; here it is only read:\n"
                                           "     \"" + (folder.path / "rivad").string() + "\""))
        << second.output();
    EXPECT_NE(second.output().find(" +++ not stored: the system library belongs to another program that has it open"),
              std::string::npos)
        << second.output();
    const RunResult after = run_tarvo(TARVO_BINARY, {"--terminal"}, "LANG,'E'\nDIR\nSKIP,'AAAA'\nAELE,1,1\n", folder.path);
    EXPECT_NE(after.output.find(" AAAA:  from the first program"), std::string::npos) << after.output;
    EXPECT_EQ(after.output.find("BBBB"), std::string::npos) << after.output;
    EXPECT_NE(after.output.find("1234.0000"), std::string::npos) << after.output;
    ASSERT_EQ(run_tarvo(TARVO_BINARY, {"--terminal"}, "SCRA,'AAAA'\n", folder.path).exit_code, 0);
  }
}
}  // namespace
}  // namespace tarvo::e2e
