// The nested command runner: texts run as input lines of their own read-and-dispatch loop, runs
// nest in frames of their own, and single commands run by number.
#include "session/nested_runner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "interp/language.h"
#include "interp/output_path.h"
#include "interp/path_names.h"
#include "interp/version_banner.h"
#include "program/program.h"
#include "session/main_program.h"
#include "online/start_hook.h"
#include "support/test_program.h"

namespace tarvo {
namespace {

constexpr int ZEIT = 36;
constexpr int TEXT = 15;
constexpr int AELE = 7;

struct NestedRuns : ::testing::Test {
  testing::TestProgram t;
  Program& p = t.p();
  std::vector<int> commands;  // commands the stand-in dispatcher was given, in order
  std::function<void(int)> on_command = [](int) {};

  explicit NestedRuns(const std::string& input = {}) : t(input) {
    INITIALSETTINGS(p);
    select_language(p, 'D');
    p.MAIN_PROGRAM.dispatcher = [this](Program& q, int state) {
      if (state != 1) return 1;
      commands.push_back(q.ARG_RECORD.command);
      on_command(q.ARG_RECORD.command);
      return 1;
    };
  }
};

TEST_F(NestedRuns, StatementsOfATextRunInOrderWithoutPrompt) {
  EXPECT_EQ(TARVO_CALL(p, 1, "ZEIT;AELE;ZEIT"), 0);
  EXPECT_EQ(commands, (std::vector<int>{ZEIT, AELE, ZEIT}));
  EXPECT_TRUE(p.MACRO_QUEUE.queued.empty());
  EXPECT_FALSE(p.READER_STATE.code_fed);
  EXPECT_EQ(t.output().find("Gib Anweisungen"), std::string::npos);
}

TEST_F(NestedRuns, MacroFileRunsToItsEnd) {
  t.dir.write("m.mak", "ZEIT\nTEXT\n");
  TARVO_CALL(p, 0, "AELE");
  EXPECT_EQ(TARVO_CALL(p, 1, "@m.mak"), 0);
  EXPECT_EQ(commands, (std::vector<int>{AELE, ZEIT, TEXT}));
}

TEST_F(NestedRuns, QueueLevelsOfTheQueueingModes) {
  for (int k = 1; k <= 30; ++k) ASSERT_EQ(TARVO_CALL(p, 0, "ZEIT"), k);
  EXPECT_EQ(TARVO_CALL(p, 0, "ZEIT"), -31);
  EXPECT_EQ(TARVO_CALL(p, 0, "AELE"), -31);  // refused, not written over entry 31
  EXPECT_NE(t.output().find("es warten schon 31 Texte, abgelehnt: AELE"), std::string::npos);
  EXPECT_EQ(p.MACRO_QUEUE.queued.back().trimmed(), "ZEIT");
  EXPECT_EQ(TARVO_CALL(p, -1, ""), 30);
  EXPECT_EQ(TARVO_CALL(p, -2, ""), 0);
  EXPECT_EQ(TARVO_CALL(p, 7, "ZEIT"), 0);
  EXPECT_TRUE(commands.empty());
}

TEST_F(NestedRuns, NestedRunHasItsOwnFrameAndTheOuterEndsNormally) {
  bool nested = false;
  on_command = [&](int c) {
    if (c == ZEIT && !nested) {
      nested = true;
      TARVO_CALL(p, 1, "TEXT");
      EXPECT_TRUE(p.READER_STATE.code_fed) << "the outer run is still under way";
    }
  };
  EXPECT_EQ(TARVO_CALL(p, 1, "ZEIT;AELE"), 0);
  // The nested run reads what is left of the outer line before its own text; no text runs twice.
  EXPECT_EQ(commands, (std::vector<int>{ZEIT, AELE, TEXT}));
  EXPECT_FALSE(p.READER_STATE.code_fed);
}

TEST_F(NestedRuns, ThirtyThirdNestedRunIsRefused) {
  on_command = [&](int) { TARVO_CALL(p, 1, "ZEIT"); };
  EXPECT_EQ(TARVO_CALL(p, 1, "ZEIT"), 0);
  EXPECT_EQ(commands.size(), 32u);
  EXPECT_NE(t.output().find("es laufen schon 32 verschachtelte Aufrufe, abgelehnt: ZEIT"), std::string::npos);
  EXPECT_EQ(p.MACRO_QUEUE.runs, 0);
}

TEST_F(NestedRuns, GraphicsInputStateGoesOnWithoutAClick) {
  std::vector<int> states;
  p.MAIN_PROGRAM.dispatcher = [&](Program&, int state) {
    states.push_back(state);
    return state == 1 ? 301 : 1;
  };
  TARVO_CALL(p, 1, "ZEIT");
  EXPECT_EQ(states, (std::vector<int>{1, 301}));
}

TEST_F(NestedRuns, SingleCommandByNumberWithStoredValues) {
  std::vector<std::string> calls;
  p.MAIN_PROGRAM.dispatcher = [&](Program& q, int state) {
    const ArgRecord& a = q.ARG_RECORD;
    calls.push_back(std::to_string(state) + ":" + std::to_string(a.command) + ":" +
                    std::to_string(static_cast<int>(a.ARG_VALUE[1])) + "," +
                    std::to_string(static_cast<int>(a.ARG_VALUE[2])) + "," +
                    std::to_string(static_cast<int>(a.ARG_VALUE[3])));
    return state == 1 && a.command == 16 ? 102 : 1;
  };
  p.ARG_RECORD.ARG_VALUE[2] = 9;
  TARVO_ANW(p, 16, {2.0, std::nullopt, 7.0});
  TARVO_ANW(p, 17, {5.0});
  EXPECT_EQ(calls, (std::vector<std::string>{"1:16:0,9,0", "102:16:2,9,7", "1:17:2,9,7"}));
  EXPECT_EQ(p.ARG_RECORD.ARG_VALUE[1], 5.0);
}

// A menu action that runs a command while the main loop waits for a typed line gives the waiting
// reader back its place: the typed line is then read as if nothing had happened.
struct NestedRunFromCallback : NestedRuns {
  NestedRunFromCallback() : NestedRuns("ZEIT\n") {}
};

TEST_F(NestedRunFromCallback, RunsOnTheProgramThreadWhileTheLoopWaits) {
  on_command = [this](int c) {
    if (c == TEXT) show_formatted(p, "(A)", {std::string_view(" a line of the menu's command")}, 0);
  };
  t.frame.post([this] { TARVO_CALL(p, 1, "TEXT"); });
  try {
    TARVO_QW(p);
  } catch (const ProgramStop&) {
  }
  EXPECT_EQ(commands, (std::vector<int>{TEXT, ZEIT}));
  const std::string out = t.output();
  const std::size_t first = out.find("Gib Anweisungen:");
  ASSERT_NE(first, std::string::npos);
  EXPECT_NE(out.find("Gib Anweisungen:", first + 1), std::string::npos) << "the prompt is shown again";
}

}  // namespace
}  // namespace tarvo
