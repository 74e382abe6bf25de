// The record that interp/staged_files.h works on, apart from its routines so that `Program` can
// hold it: the set of files being written whole or not at all, and the steps of its commit.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace tarvo {

class StagedFiles;

// One file of a set.
struct StagedFile {
  int unit = 0;
  std::string name;  // the file written
  std::string temp;  // where it is written until the commit
  bool open = false;     // its unit is open
  bool created = false;  // its temporary file exists
  int status = 0;        // the first failure of its open, writing or close
  std::uint64_t set = 0;  // a file written on its own: the outermost set open at its opening (0 none)
};

// The steps of a commit, in their order.
enum class CommitStep {
  Written,   // every temporary file is written and closed; nothing has taken its place
  Journal,   // the journal names every file of the set; no file has taken its place yet
  Renamed,   // one more file has taken its place (the count is passed along)
};

struct StagedOutputState {
  // The outermost set being written: sets and PostScript files begun while it is open take their
  // places with its files. Null between sets.
  StagedFiles* open_set = nullptr;
  std::uint64_t sets_begun = 0;  // serial number of the last outermost set
  // Called at every step of a commit with the number of files renamed so far. Empty in the
  // program; tests stop the program there as a kill would.
  std::function<void(CommitStep, int renamed)> step;
};

}  // namespace tarvo
