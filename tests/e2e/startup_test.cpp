// Both deliverables start on the terminal, read their input to the end and end cleanly.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "e2e/run_tarvo.h"

namespace tarvo::e2e {
namespace {

TEST(Startup, BothBuildsReadToEndOfInputAndExitCleanly) {
  for (const char* binary : {TARVO_BINARY, TARVO_2011_BINARY}) {
    ScratchFolder folder;
    RunResult r = run_tarvo(binary, {"--terminal"}, "x\n", folder.path);
    EXPECT_EQ(r.exit_code, 0) << binary << "\n" << r.errors;
    r = run_tarvo(binary, {"--terminal"}, "", folder.path);
    EXPECT_EQ(r.exit_code, 0) << binary;
  }
}

// A start macro that calls itself on each of its eleven lines: the eighth nested call ends the whole
// chain with one message, and the program goes on to the typed commands and ends.
TEST(Startup, AStartMacroCallingItselfOnEveryLineEndsAtTheNestingLimit) {
  for (const char* binary : {TARVO_BINARY, TARVO_2011_BINARY}) {
    ScratchFolder folder;
    std::string macro;
    for (int k = 0; k < 11; ++k) macro += "@auto_makro\n";
    folder.write("auto_makro.mak", macro);
    const RunResult r = run_tarvo(binary, {"--terminal"}, "LANG,'E'\nAELE,1,2\n", folder.path);
    EXPECT_EQ(r.exit_code, 0) << binary << "\n" << r.errors;
    EXPECT_TRUE(has_lines(r.output, " +++ error: macros nested more than seven deep - the chain of macros is ended at:\n"
                                    "     \"auto_makro.mak\"\n"))
        << r.output;
    EXPECT_EQ(occurrences(r.output, "chain of macros"), 1);
    EXPECT_EQ(occurrences(r.output, " Makro file: "), 8) << "seven runs and the refused call";
    EXPECT_NE(r.output.find(" enter command: AELE,1,2"), std::string::npos) << r.output;
  }
}

TEST(Startup, UnknownOptionIsRefused) {
  ScratchFolder folder;
  RunResult r = run_tarvo(TARVO_BINARY, {"--no-such-option"}, "", folder.path);
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_NE(r.errors.find("unknown option --no-such-option"), std::string::npos);
}

// Sets an environment variable (or removes it) for the programs a test starts; the old value
// comes back at the end.
class EnvironmentVariable {
public:
  EnvironmentVariable(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value != nullptr)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~EnvironmentVariable() {
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }

private:
  const char* name_;
  std::optional<std::string> old_;
};

// A display that no X server answers: one line says so and the terminal form runs the input,
// with no abort of the window toolkit. With a screenshot asked for, the run ends with status 1.
TEST(Startup, DisplayWithoutServerSaysSoInOneLineAndRunsInTheTerminal) {
  const EnvironmentVariable display("DISPLAY", ":97531");
  const EnvironmentVariable wayland("WAYLAND_DISPLAY", nullptr);
  const EnvironmentVariable platform("QT_QPA_PLATFORM", nullptr);
  ScratchFolder folder;
  RunResult r = run_tarvo(TARVO_BINARY, {}, "AELE\nEXIT\n", folder.path);
  EXPECT_EQ(r.exit_code, 0) << r.errors;
  EXPECT_EQ(lines_of(r.errors), std::vector<std::string>{std::string(TARVO_BINARY) +
                                                         ": no display could be opened (DISPLAY=:97531); running in the "
                                                         "terminal form"});
  EXPECT_NE(r.output.find("enter command:"), std::string::npos) << r.output;

  r = run_tarvo(TARVO_BINARY, {"--screenshot", (folder.path / "s.png").string()}, "", folder.path);
  EXPECT_EQ(r.exit_code, 1) << r.errors;
  EXPECT_NE(r.errors.find("no display could be opened"), std::string::npos) << r.errors;
}

}  // namespace
}  // namespace tarvo::e2e
