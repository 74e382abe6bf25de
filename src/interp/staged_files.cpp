// Files written whole or not at all, through temporary files and a journal (see staged_files.h).
#include "interp/staged_files.h"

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

bool write_journal(const Program& p, const std::vector<StagedFile>& files) {
  std::string bytes(JOURNAL_MARK, 4);
  const auto count = static_cast<std::uint32_t>(files.size());
  bytes.append(reinterpret_cast<const char*>(&count), 4);
  for (const StagedFile& f : files) {
    put_text(bytes, full_host_name(f.temp));
    put_text(bytes, full_host_name(f.name));
  }
  bytes.append(JOURNAL_MARK, 4);
  const std::string journal = journal_path(p);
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

// Removes the temporary files a journal names (only names the program gives its temporaries).
void remove_named_temporaries(const std::vector<JournalEntry>& entries) {
  for (const JournalEntry& e : entries)
    if (ends_as_temporary(e.temp)) sys::remove_file(e.temp);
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
  const bool journal = files_.size() > 1 && write_journal(p_, files_);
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
    if (journal) sys::remove_file(journal_path(p_));
    return false;
  }
  files_.clear();
  for (const std::string& name : removals_) sys::remove_file(name);
  removals_.clear();
  if (journal) sys::remove_file(journal_path(p_));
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

void finish_interrupted_commit(Program& p) {
  const std::string journal = journal_path(p);
  bool whole = false;
  // A journal cut short: the commit had renamed nothing yet, so its temporary files are dropped.
  if (sys::file_exists(journal + "~")) {
    remove_named_temporaries(read_journal(journal + "~", whole));
    sys::remove_file(journal + "~");
  }
  if (!sys::file_exists(journal)) return;
  const std::vector<JournalEntry> entries = read_journal(journal, whole);
  if (!whole) {
    remove_named_temporaries(entries);
    sys::remove_file(journal);
    return;
  }
  bool finished = true;
  for (const JournalEntry& e : entries) {
    if (!sys::file_exists(e.temp)) continue;  // renamed before the stop
    if (!sys::rename_file(e.temp, e.name).empty()) finished = false;
  }
  if (finished) sys::remove_file(journal);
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
