// The files of one export through temporary files (see staged_files.h).
#include "exchange/staged_files.h"

#include <string_view>

#include "interp/output_path.h"
#include "interp/output_units.h"
#include "platform/fio/iostat.h"
#include "platform/system/files.h"
#include "program/program.h"

namespace tarvo {

namespace {

constexpr int TEXT_WRITE_FAILED = 1903;

}  // namespace

std::string staged_name(const std::string& name) { return name + ".~tmp"; }

StagedFiles::~StagedFiles() { discard(); }

int StagedFiles::open(int unit, const std::string& name) {
  File f{unit, name, staged_name(name)};
  // A temporary file left by an export that was killed is stale: it goes before the new one is made.
  if (!sys::is_folder(f.temp)) sys::remove_file(f.temp);
  // A folder of that name could not be replaced by the file.
  const int status = sys::is_folder(name) ? fio::ERR_OS : EPS_OPEN(p_, f.unit, f.temp);
  f.open = f.created = status == 0;
  f.status = status;
  files_.push_back(f);
  return status;
}

void StagedFiles::close(int unit) {
  for (File& f : files_) {
    if (!f.open || f.unit != unit) continue;
    f.open = false;
    // A writer that closed its unit itself leaves nothing to close here.
    if (!p_.earlier_build() && !EPS_ISOPEN(p_, unit)) return;
    const int status = EPS_CLOSE(p_, unit);
    if (f.status == 0 && status != 0 && status != fio::ERR_UNIT_NOT_OPEN) f.status = status;
    return;
  }
}

void StagedFiles::close_all() {
  for (File& f : files_)
    if (f.open) close(f.unit);
}

bool StagedFiles::commit(bool writer_failed) {
  close_all();
  const File* failed = nullptr;
  for (const File& f : files_)
    if (f.status != 0 && failed == nullptr) failed = &f;
  if (failed != nullptr || writer_failed) {
    if (failed != nullptr) show_message(p_, TEXT_WRITE_FAILED, {std::string_view(failed->name)}, 1);
    discard();
    return false;
  }
  // A name that is taken by a folder would stop the renames half way: refused before the first.
  for (const File& f : files_) {
    if (!sys::is_folder(f.name)) continue;
    show_message(p_, TEXT_WRITE_FAILED, {std::string_view(f.name)}, 1);
    discard();
    return false;
  }
  for (File& f : files_) {
    if (!sys::rename_file(f.temp, f.name).empty()) {
      sys::remove_file(f.temp);
      show_message(p_, TEXT_WRITE_FAILED, {std::string_view(f.name)}, 1);
      discard();
      return false;
    }
  }
  files_.clear();
  return true;
}

void StagedFiles::discard() {
  close_all();
  for (const File& f : files_)
    if (f.created) sys::remove_file(f.temp);
  files_.clear();
}

}  // namespace tarvo
