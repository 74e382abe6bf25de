// Files written whole or not at all: each file of a set is opened under a temporary name beside
// its own and takes the place of the old file only when every file of the set was written whole.
// A failed write (a full disk), a file that cannot be opened or a writer that refused its work
// leaves every old file as it was and no temporary file behind.
//
// A set begun while another is open joins it: its files take their places together with the outer
// set's, and its failure fails the outer set. So an export whose writers write files of their own
// (the converted deck, the PostScript pages, the exported point set) changes all of them or none.
// Several files take their places through a journal in the program folder that names them all:
// a program stopped among the renames leaves the journal, and the next start finishes the renames
// (finish_interrupted_commit); one stopped before the journal was whole leaves only temporary
// files, which the next start removes from the program folder (remove_stale_temporaries).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "interp/staged_files_records.h"

namespace tarvo {

class Program;

// The temporary name of `name` while it is written.
std::string staged_name(const std::string& name);

// The journal of a commit, in the program folder.
inline constexpr std::string_view COMMIT_JOURNAL = "Tarvo-files.~jnl";

// What a set is written for. The files of an export are one set with everything written while it
// is open: sets begun then and PostScript files opened then join it, and a failure names the file
// with message 1903 (export stopped). A file of its own (a macro, a listing) gathers nothing: what is
// begun while it is open stands apart, and a failure names the file with message 2780.
enum class StagedUse { Export, Own };

class StagedFiles {
 public:
  explicit StagedFiles(Program& p, StagedUse use = StagedUse::Export);
  // A set that was neither committed nor discarded is discarded; one that joins another and ends
  // without its commit fails the other.
  ~StagedFiles();
  StagedFiles(const StagedFiles&) = delete;
  StagedFiles& operator=(const StagedFiles&) = delete;

  // Opens the temporary file of `name` on `unit` (EPS_OPEN). Returns the status of the open; a
  // failure is left to the caller to report.
  int open(int unit, const std::string& name);
  // The file `name` as it is now is kept as `backup` when the set commits (a link to it, or a
  // copy). False, with message 1905, when that could not be made; a missing file keeps nothing.
  bool keep_old(const std::string& name, const std::string& backup);
  // A file written otherwise under its temporary name joins the set (its unit, when still open,
  // is closed at the commit).
  void take(const StagedFile& file);
  // The file `name` is removed once the set's files have taken their places (a set that joins
  // another hands it on): an older file of the same export that this one does not write again.
  void remove_at_commit(const std::string& name);
  // Closes the unit of `name` now; what the close says counts at the commit.
  void close(int unit);
  // Closes every unit still open. The earlier build closes each without asking whether it is open.
  void close_all();
  // Whether every file so far opened, written and closed went well.
  bool whole() const;
  // Closes what is open; when every file was written whole and `writer_failed` is false, renames
  // each temporary file into place (or, in a set that joins another, hands them to it) and returns
  // true. Otherwise removes the temporary files, names the first file that failed (message 1903 or
  // 2780; none when the writer failed or a joined set failed: they have said why) and returns false.
  bool commit(bool writer_failed = false);
  // Closes what is open and removes every temporary file; the set stays open for more files.
  void discard();
  // The serial number of an outermost set; 0 for a set that joins another.
  std::uint64_t serial() const { return serial_; }

 private:
  bool join_outer(bool failed);
  bool rename_into_place();
  void leave();

  Program& p_;
  int failure_text_ = 0;  // the message that names a file that failed
  std::vector<StagedFile> files_;
  std::vector<std::string> removals_;  // older files that go when the set's files took their places
  StagedFiles* outer_ = nullptr;  // the set this one joins at its commit
  std::uint64_t serial_ = 0;
  bool joined_failed_ = false;  // a set that joined this one failed
  bool used_ = false;           // a file was opened or taken into the set
  bool committed_ = false;      // the set's commit ran
};

// A file written on its own through its temporary name, opened and closed by different calls (the
// PostScript writer's file). Opens it on `unit` and notes the export's set open now, if any.
// Returns the status of the open.
int open_staged_file(Program& p, int& unit, const std::string& name, StagedFile& f);
// Closes it. While the export's set that was open at its opening is open, the file joins it; otherwise
// it takes its place now. Returns false when it was not written whole: outside a set the temporary
// file is removed and message 2780 names the file; in a set, the set's commit says so.
bool finish_staged_file(Program& p, StagedFile& f);

// Removes `name` with the export's set that is open now, when its files take their places (none
// when the set fails); without an open set at once.
void remove_with_open_set(Program& p, const std::string& name);

// What the start did with one entry of a journal left by a stopped program.
struct CommitReport {
  enum What { Completed, LeftAlone } what;
  std::string temp, name;
};

// At the start: a journal left by a program stopped among the renames of a commit is finished: each
// temporary file it names that is still there takes its place. Only the program's own pairs are
// touched, "name.~tmp" to "name", in the program folder or in an export folder that holds a copy of
// the same journal (the commit writes one into every other folder it exports to); every other
// entry is left alone and reported. A journal cut short is dropped with the temporary files of
// such pairs. A journal whose renames fail is kept for the next start. Returns what was done, for
// show_commit_reports once the command window is there.
std::vector<CommitReport> finish_interrupted_commit(Program& p);
// Names each file completed (text 1047) and each entry left alone (text 1048).
void show_commit_reports(Program& p, const std::vector<CommitReport>& reports);
// At the start, after finish_interrupted_commit: removes the temporary files that stopped programs
// left in the program folder (names ending in ".~tmp"), but those a kept journal still names.
void remove_stale_temporaries(Program& p);

}  // namespace tarvo
