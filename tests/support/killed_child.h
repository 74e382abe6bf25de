// A program killed at a chosen step of a commit, as kill -9 would stop it there: the work runs in
// a child process whose commit hook raises SIGKILL at that step; the test then looks at what the
// child left on disk.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>

#include "interp/staged_files_records.h"
#include "program/program.h"

namespace tarvo::testing {

// Kills the program when its commit reaches `step` with `renamed` files renamed.
inline void kill_at(Program& p, CommitStep step, int renamed = 0) {
  p.STAGED_OUTPUT.step = [step, renamed](CommitStep s, int n) {
    if (s == step && n == renamed) raise(SIGKILL);
  };
}

// Runs `work` in a child process and waits for it; true when the child was killed.
inline bool killed_in_child(const std::function<void()>& work) {
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    work();
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

}  // namespace tarvo::testing
