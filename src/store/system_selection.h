// The selection of the current system from the system library (SMALTA, SMALTA_SKIP), its renaming
// (NJOB) and deletion (SCRATCH). The selection is a resumable dialogue: it never reads input itself,
// it shows its question, leaves the reader its instructions and returns a state; the dispatcher
// calls SMALTA_SKIP again with that state once the reader has the answer.
#pragma once

#include <string_view>

namespace tarvo {

class Program;

// Results of SMALTA and SMALTA_SKIP.
enum SelectionResult : int {
  SELECTION_FINISHED = 0,  // RUN_MODE_WORD: 1 a system is in use, 2 define the new system, 3 end the program
  SELECTION_ASKS_NAME = 1, // the name question is open (the reader takes SKIP's argument)
  SELECTION_ASKS_TITLE = 2,  // the title of a new system is wanted (the reader takes one line)
};

// mode 1: the answer to the name question; mode 2: the title of a new system; any other mode: the
// start-up selection (directory read first when DIRECTORY_UNREAD).
int SMALTA(Program& p, int mode);
// As SMALTA, but any other mode ends the job (flush, messages 159 and 114) and selects JOB_NAME.
int SMALTA_SKIP(Program& p, int mode);
// Switches to the name in argument 1's text with the title in INPUT_LINE; nothing is loaded. mode 1
// also shows the name. Result 1 done; 2 the name is "LIST", "STOP" or not allowed (nothing changes).
int NJOB(Program& p, int mode);
// Deletes system `name` (first four characters, upper-cased) from the library. Result 0 deleted;
// 151 not deleted (the stored name, or not in the directory).
int SCRATCH(Program& p, std::string_view name);

// A typed system name longer than the 4 characters a name has: one line says which 4 characters
// (upper-cased) are taken, before anything is loaded, renamed, saved or deleted under them.
// Returns whether the name was cut.
bool warn_cut_system_name(Program& p, std::string_view typed);

// Shows and logs the date line of the loaded system: DATE_LINE from its version and date words.
void build_date_line(Program& p);
// The version text of version word V: 5 characters below 10000 (" 6.12"), else 8 (" 7.07.07").
std::string version_text(int V);

}  // namespace tarvo
