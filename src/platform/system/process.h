// Starting another program with an argument vector (never through a shell) and waiting for it.
#pragma once

#include <string>
#include <vector>

namespace tarvo::sys {

struct ProcessResult {
  bool started = false;  // false: the program could not be started; see error
  int exit_code = -1;    // the program's exit status; -1 when it ended by a signal
  std::string error;
};

// Runs `program` with `arguments` (not including the program name) in `working_folder` (empty:
// the current one) and waits for it to end.
ProcessResult run_program(const std::string& program, const std::vector<std::string>& arguments,
                          const std::string& working_folder = {});

}  // namespace tarvo::sys
