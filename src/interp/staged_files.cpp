// Files written whole or not at all, through temporary files and a journal (see staged_files.h).
#include "interp/staged_files.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string_view>
#include <system_error>

#include "interp/output_path.h"
#include "interp/output_units.h"
#include "platform/fio/iostat.h"
#include "platform/system/files.h"
#include "program/program.h"

namespace tarvo {

namespace {

namespace fs = std::filesystem;

constexpr int TEXT_WRITE_FAILED = 1903;
constexpr int TEXT_BACKUP_NOT_MADE = 1905;
constexpr int TEXT_FILE_NOT_WRITTEN = 2780;
constexpr int TEXT_EXPORT_COMPLETED = 1047;
constexpr int TEXT_JOURNAL_ENTRY_LEFT = 1048;
constexpr std::string_view TEMPORARY_ENDING = ".~tmp";

// The journal: its mark, the number of files, each file's temporary and final name (a length and
// the bytes), and the mark again. It takes its name only once it is whole.
constexpr char JOURNAL_MARK[4] = {'T', 'F', 'J', 'N'};

struct JournalEntry {
  std::string temp, name;  // full names as the file system takes them
};

std::string journal_path(const Program& p) {
  return p.program_folder.empty() ? std::string(COMMIT_JOURNAL) : (fs::path(p.program_folder) / COMMIT_JOURNAL).string();
}

std::string full_host_name(const std::string& name) {
  std::error_code ignored;
  const fs::path full = fs::absolute(sys::host_path(name), ignored);
  return full.empty() ? sys::host_path(name) : full.string();
}

void put_text(std::string& out, std::string_view text) {
  const auto n = static_cast<std::uint32_t>(text.size());
  out.append(reinterpret_cast<const char*>(&n), 4);
  out.append(text);
}

// The folder a file lies in, with every link resolved (empty when it cannot be told).
fs::path real_folder(const std::string& name) {
  std::error_code error;
  const fs::path folder = fs::weakly_canonical(fs::absolute(sys::host_path(name), error).parent_path(), error);
  return error ? fs::path() : folder;
}

fs::path program_folder_path(const Program& p) {
  std::error_code error;
  const fs::path folder = fs::weakly_canonical(fs::absolute(p.program_folder.empty() ? fs::path(".") : fs::path(p.program_folder), error), error);
  return error ? fs::path() : folder;
}

bool inside(const fs::path& folder, const fs::path& top) {
  if (folder.empty() || top.empty()) return false;
  const auto [t, f] = std::mismatch(top.begin(), top.end(), folder.begin(), folder.end());
  return t == top.end();
}

// The folders outside the program folder that the files of a commit lie in: each gets a copy of
// the journal, which shows the next start that the journal was written for that folder.
std::vector<fs::path> export_folders(const Program& p, const std::vector<StagedFile>& files) {
  const fs::path home = program_folder_path(p);
  std::vector<fs::path> folders;
  for (const StagedFile& f : files) {
    const fs::path folder = real_folder(f.name);
    if (folder.empty() || inside(folder, home) || std::find(folders.begin(), folders.end(), folder) != folders.end()) continue;
    folders.push_back(folder);
  }
  return folders;
}

// Writes `bytes` as the journal `journal`: it takes its name only once it is whole.
bool put_journal(const std::string& journal, const std::string& bytes) {
  const std::string whole = journal + "~";
  {
    std::ofstream out(whole, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.flush();
    if (!out) {
      out.close();
      sys::remove_file(whole);
      return false;
    }
  }
  if (sys::rename_file(whole, journal).empty()) return true;
  sys::remove_file(whole);
  return false;
}

std::string journal_bytes(const std::vector<StagedFile>& files) {
  std::string bytes(JOURNAL_MARK, 4);
  const auto count = static_cast<std::uint32_t>(files.size());
  bytes.append(reinterpret_cast<const char*>(&count), 4);
  for (const StagedFile& f : files) {
    put_text(bytes, full_host_name(f.temp));
    put_text(bytes, full_host_name(f.name));
  }
  bytes.append(JOURNAL_MARK, 4);
  return bytes;
}

// The copies in the export folders go first, the journal in the program folder last: its name
// marks the commit. The copies that could not be written are left out; the next start leaves the
// files of such a folder alone.
bool write_journal(const Program& p, const std::vector<StagedFile>& files, std::vector<std::string>& copies) {
  const std::string bytes = journal_bytes(files);
  copies.clear();
  for (const fs::path& folder : export_folders(p, files)) {
    const std::string copy = (folder / COMMIT_JOURNAL).string();
    if (put_journal(copy, bytes)) copies.push_back(copy);
  }
  if (put_journal(journal_path(p), bytes)) return true;
  for (const std::string& copy : copies) sys::remove_file(copy);
  copies.clear();
  return false;
}

void remove_journal(const Program& p, const std::vector<std::string>& copies) {
  for (const std::string& copy : copies) sys::remove_file(copy);
  sys::remove_file(journal_path(p));
}

// The entries of a journal file as far as they read; `whole` when it ends with its mark after the
// number of entries it announces.
std::vector<JournalEntry> read_journal(const std::string& path, bool& whole) {
  whole = false;
  std::ifstream in(path, std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(in), {}};
  std::vector<JournalEntry> entries;
  if (text.size() < 8 || text.compare(0, 4, JOURNAL_MARK, 4) != 0) return entries;
  std::uint32_t count = 0;
  std::memcpy(&count, text.data() + 4, 4);
  std::size_t at = 8;
  const auto get = [&](std::string& out) {
    std::uint32_t n = 0;
    if (text.size() - at < 4) return false;
    std::memcpy(&n, text.data() + at, 4);
    if (text.size() - at - 4 < n) return false;
    out.assign(text, at + 4, n);
    at += 4 + n;
    return true;
  };
  while (entries.size() < count) {
    JournalEntry e;
    if (!get(e.temp) || !get(e.name)) return entries;
    entries.push_back(std::move(e));
  }
  whole = text.size() - at == 4 && text.compare(at, 4, JOURNAL_MARK, 4) == 0;
  return entries;
}

bool ends_as_temporary(std::string_view name) { return name.ends_with(TEMPORARY_ENDING); }

std::string file_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Whether the start may rename or remove the pair of an entry: the program's own temporary file of
// that very name (name + ".~tmp", a plain file), in the program folder or in a folder that holds a
// copy of the same journal, which the commit wrote there for the files it exported there. Any other
// entry (a file of the user's, a folder that the journal was not written for, a link out of the
// folder) is left alone.
bool pair_of_this_program(const Program& p, const JournalEntry& e, const std::string& journal) {
  if (e.temp != e.name + std::string(TEMPORARY_ENDING) || e.name.empty()) return false;
  const fs::path folder = real_folder(e.name);
  if (folder.empty() || folder != real_folder(e.temp)) return false;
  std::error_code error;
  const fs::file_status status = fs::symlink_status(sys::host_path(e.temp), error);
  if (!error && fs::exists(status) && !fs::is_regular_file(status)) return false;
  if (inside(folder, program_folder_path(p))) return true;
  const fs::path copy = folder / COMMIT_JOURNAL;
  return fs::is_regular_file(copy, error) && file_bytes(copy) == journal;
}

// Removes the temporary files of a journal that never took effect (only the program's own).
void remove_named_temporaries(const Program& p, const std::vector<JournalEntry>& entries, const std::string& journal) {
  for (const JournalEntry& e : entries)
    if (pair_of_this_program(p, e, journal)) sys::remove_file(e.temp);
}

// The copies of a journal in the export folders its entries name.
void remove_journal_copies(const std::vector<JournalEntry>& entries, const std::string& journal) {
  std::set<fs::path> folders;
  for (const JournalEntry& e : entries) folders.insert(real_folder(e.name));
  for (const fs::path& folder : folders) {
    if (folder.empty()) continue;
    const fs::path copy = folder / COMMIT_JOURNAL;
    std::error_code error;
    if (fs::is_regular_file(copy, error) && file_bytes(copy) == journal) fs::remove(copy, error);
  }
}

void step(Program& p, CommitStep s, int renamed) {
  if (p.STAGED_OUTPUT.step) p.STAGED_OUTPUT.step(s, renamed);
}

// Opens the temporary file of `name` on `unit`; a stale one left by a stopped program goes first.
int open_temporary(Program& p, int& unit, const std::string& name, StagedFile& f) {
  f = StagedFile{unit, name, staged_name(name)};
  if (!sys::is_folder(f.temp)) sys::remove_file(f.temp);
  // A folder of that name could not be replaced by the file.
  const int status = sys::is_folder(name) ? fio::ERR_OS : EPS_OPEN(p, unit, f.temp);
  f.unit = unit;
  f.open = f.created = status == 0;
  f.status = status;
  return status;
}

void close_temporary(Program& p, StagedFile& f) {
  if (!f.open) return;
  f.open = false;
  // A writer that closed its unit itself leaves nothing to close here.
  if (!p.earlier_build() && !EPS_ISOPEN(p, f.unit)) return;
  const int status = EPS_CLOSE(p, f.unit);
  if (f.status == 0 && status != 0 && status != fio::ERR_UNIT_NOT_OPEN) f.status = status;
}

}  // namespace

std::string staged_name(const std::string& name) { return name + std::string(TEMPORARY_ENDING); }

StagedFiles::StagedFiles(Program& p, StagedUse use)
    : p_(p), failure_text_(use == StagedUse::Export ? TEXT_WRITE_FAILED : TEXT_FILE_NOT_WRITTEN) {
  StagedOutputState& s = p.STAGED_OUTPUT;
  if (s.open_set != nullptr) {
    outer_ = s.open_set;
    return;
  }
  serial_ = ++s.sets_begun;
  if (use == StagedUse::Export) s.open_set = this;
}

StagedFiles::~StagedFiles() {
  // A set that joins another and ends without its commit (a writer that gave up) fails the other.
  if (outer_ != nullptr && used_ && !committed_) outer_->joined_failed_ = true;
  discard();
  leave();
}

void StagedFiles::leave() {
  if (p_.STAGED_OUTPUT.open_set == this) p_.STAGED_OUTPUT.open_set = nullptr;
}

int StagedFiles::open(int unit, const std::string& name) {
  StagedFile f;
  const int status = open_temporary(p_, unit, name, f);
  files_.push_back(f);
  used_ = true;
  return status;
}

bool StagedFiles::keep_old(const std::string& name, const std::string& backup) {
  if (!sys::file_exists(name)) return true;
  StagedFile f{0, backup, staged_name(backup)};
  const fs::path from = sys::host_path(name), to = sys::host_path(f.temp);
  std::error_code error;
  fs::remove(to, error);
  fs::create_hard_link(from, to, error);
  if (error) fs::copy_file(from, to, fs::copy_options::overwrite_existing, error);
  if (error) {
    fs::remove(to, error);
    show_message(p_, TEXT_BACKUP_NOT_MADE, {std::string_view(backup), std::string_view(error.message())}, 1);
    return false;
  }
  f.created = true;
  files_.push_back(f);
  used_ = true;
  return true;
}

void StagedFiles::remove_at_commit(const std::string& name) { removals_.push_back(name); }

void StagedFiles::take(const StagedFile& file) {
  files_.push_back(file);
  used_ = true;
}

void StagedFiles::close(int unit) {
  for (StagedFile& f : files_) {
    if (!f.open || f.unit != unit) continue;
    close_temporary(p_, f);
    return;
  }
}

void StagedFiles::close_all() {
  for (StagedFile& f : files_) close_temporary(p_, f);
}

bool StagedFiles::whole() const {
  for (const StagedFile& f : files_)
    if (f.status != 0) return false;
  return !joined_failed_;
}

bool StagedFiles::commit(bool writer_failed) {
  close_all();
  const StagedFile* failed = nullptr;
  for (const StagedFile& f : files_)
    if (f.status != 0 && failed == nullptr) failed = &f;
  if (failed != nullptr) show_message(p_, failure_text_, {std::string_view(failed->name)}, 1);
  const bool whole = failed == nullptr && !writer_failed && !joined_failed_;
  joined_failed_ = false;
  committed_ = true;
  if (outer_ != nullptr) return join_outer(!whole);
  leave();
  if (!whole) {
    discard();
    return false;
  }
  // A name that is taken by a folder would stop the renames half way: refused before the first.
  for (const StagedFile& f : files_) {
    if (!sys::is_folder(f.name)) continue;
    show_message(p_, failure_text_, {std::string_view(f.name)}, 1);
    discard();
    return false;
  }
  return rename_into_place();
}

bool StagedFiles::join_outer(bool failed) {
  if (failed) {
    discard();
    outer_->joined_failed_ = true;
    return false;
  }
  for (const StagedFile& f : files_) outer_->take(f);
  for (const std::string& name : removals_) outer_->remove_at_commit(name);
  files_.clear();
  removals_.clear();
  return true;
}

bool StagedFiles::rename_into_place() {
  step(p_, CommitStep::Written, 0);
  // One file takes its place in one step; several need the journal, so that a program stopped
  // among the renames is finished at the next start. Without a journal (the program folder cannot
  // be written) the renames go on as they would for one file.
  std::vector<std::string> copies;
  const bool journal = files_.size() > 1 && write_journal(p_, files_, copies);
  if (journal) step(p_, CommitStep::Journal, 0);
  int renamed = 0;
  for (std::size_t k = 0; k < files_.size(); ++k) {
    const StagedFile& f = files_[k];
    if (sys::rename_file(f.temp, f.name).empty()) {
      step(p_, CommitStep::Renamed, ++renamed);
      continue;
    }
    show_message(p_, failure_text_, {std::string_view(f.name)}, 1);
    files_.erase(files_.begin(), files_.begin() + static_cast<std::ptrdiff_t>(k));
    discard();
    if (journal) remove_journal(p_, copies);
    return false;
  }
  files_.clear();
  for (const std::string& name : removals_) sys::remove_file(name);
  removals_.clear();
  if (journal) remove_journal(p_, copies);
  return true;
}

void StagedFiles::discard() {
  close_all();
  for (const StagedFile& f : files_)
    if (f.created) sys::remove_file(f.temp);
  files_.clear();
  removals_.clear();
}

void remove_with_open_set(Program& p, const std::string& name) {
  if (StagedFiles* set = p.STAGED_OUTPUT.open_set; set != nullptr) {
    set->remove_at_commit(name);
    return;
  }
  sys::remove_file(name);
}

int open_staged_file(Program& p, int& unit, const std::string& name, StagedFile& f) {
  const int status = open_temporary(p, unit, name, f);
  const StagedFiles* set = p.STAGED_OUTPUT.open_set;
  f.set = set != nullptr ? set->serial() : 0;
  return status;
}

bool finish_staged_file(Program& p, StagedFile& f) {
  close_temporary(p, f);
  StagedFile file = f;
  f = StagedFile{};
  if (!file.created) return file.status == 0;
  StagedFiles* set = p.STAGED_OUTPUT.open_set;
  if (file.set != 0 && set != nullptr && set->serial() == file.set) {
    set->take(file);
    return file.status == 0;
  }
  if (file.status == 0 && !sys::is_folder(file.name) && sys::rename_file(file.temp, file.name).empty()) return true;
  sys::remove_file(file.temp);
  show_message(p, TEXT_FILE_NOT_WRITTEN, {std::string_view(file.name)}, 1);
  return false;
}

std::vector<CommitReport> finish_interrupted_commit(Program& p) {
  std::vector<CommitReport> reports;
  const std::string journal = journal_path(p);
  bool whole = false;
  // A journal cut short: the commit had renamed nothing yet, so its temporary files are dropped.
  if (sys::file_exists(journal + "~")) {
    const std::string bytes = file_bytes(journal + "~");
    remove_named_temporaries(p, read_journal(journal + "~", whole), bytes);
    sys::remove_file(journal + "~");
  }
  if (!sys::file_exists(journal)) return reports;
  const std::string bytes = file_bytes(journal);
  const std::vector<JournalEntry> entries = read_journal(journal, whole);
  if (!whole) {
    remove_named_temporaries(p, entries, bytes);
    sys::remove_file(journal);
    return reports;
  }
  bool finished = true;
  for (const JournalEntry& e : entries) {
    if (!pair_of_this_program(p, e, bytes)) {
      reports.push_back({CommitReport::LeftAlone, e.temp, e.name});
      continue;
    }
    if (!sys::file_exists(e.temp)) continue;  // renamed before the stop
    if (sys::rename_file(e.temp, e.name).empty()) {
      reports.push_back({CommitReport::Completed, e.temp, e.name});
    } else {
      finished = false;
    }
  }
  if (!finished) return reports;
  remove_journal_copies(entries, bytes);
  sys::remove_file(journal);
  return reports;
}

void show_commit_reports(Program& p, const std::vector<CommitReport>& reports) {
  for (const CommitReport& r : reports) {
    if (r.what == CommitReport::Completed) {
      show_message(p, TEXT_EXPORT_COMPLETED, {std::string_view(r.name)}, 0);
    } else {
      show_message(p, TEXT_JOURNAL_ENTRY_LEFT, {std::string_view(COMMIT_JOURNAL), std::string_view(r.temp), std::string_view(r.name)}, 0);
    }
  }
}

void remove_stale_temporaries(Program& p) {
  // The temporary files a kept journal still has to rename stay.
  std::set<std::string> kept;
  bool whole = false;
  if (sys::file_exists(journal_path(p)))
    for (const JournalEntry& e : read_journal(journal_path(p), whole)) kept.insert(e.temp);
  std::error_code error;
  const fs::path folder = p.program_folder.empty() ? fs::path(".") : fs::path(p.program_folder);
  std::vector<fs::path> stale;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    if (!ends_as_temporary(it->path().filename().string()) || !it->is_regular_file(error)) continue;
    if (kept.count(full_host_name(it->path().string())) == 0) stale.push_back(it->path());
  }
  for (const fs::path& file : stale) fs::remove(file, error);
}

}  // namespace tarvo
