// The files of one export, written whole or not at all: each file is opened under a temporary
// name beside its own and takes the place of the old file only when every file of the export was
// written whole. A failed write (a full disk), a file that cannot be opened or a writer that
// refused the line leaves every old file as it was and no temporary file behind.
#pragma once

#include <string>
#include <vector>

namespace tarvo {

class Program;

// The temporary name of `name` while it is written.
std::string staged_name(const std::string& name);

class StagedFiles {
 public:
  explicit StagedFiles(Program& p) : p_(p) {}
  // A set that was neither committed nor discarded is discarded.
  ~StagedFiles();
  StagedFiles(const StagedFiles&) = delete;
  StagedFiles& operator=(const StagedFiles&) = delete;

  // Opens the temporary file of `name` on `unit` (EPS_OPEN). Returns the status of the open; a
  // failure is left to the caller to report.
  int open(int unit, const std::string& name);
  // Closes the unit of `name` now; what the close says counts at the commit.
  void close(int unit);
  // Closes every unit still open. The earlier build closes each without asking whether it is open.
  void close_all();
  // Closes what is open; when every file was written whole and `writer_failed` is false, renames
  // each temporary file into place and returns true. Otherwise removes the temporary files, names
  // the first file that failed (message 1903; none when the writer failed, it has said why) and
  // returns false.
  bool commit(bool writer_failed = false);
  // Closes what is open and removes every temporary file.
  void discard();

 private:
  struct File {
    int unit = 0;
    std::string name;  // the file the export writes
    std::string temp;  // where it is written until the commit
    bool open = false;     // its unit is open
    bool created = false;  // its temporary file exists
    int status = 0;    // the first failure of its close or its rename
  };
  Program& p_;
  std::vector<File> files_;
};

}  // namespace tarvo
