// Opening and closing of macro files for the command reader.
#include "interp/macro_files.h"

#include <fstream>
#include <memory>

#include "platform/fio/iostat.h"
#include "platform/fio/unit_table.h"
#include "program/program.h"

namespace tarvo {

int WJ_OPEN(Program& p, int unit, std::string_view name) {
  fio::OpenOptions options;
  options.file = std::string(used_part(name));
  options.status = fio::FileStatus::Old;
  options.action = fio::Action::Read;
  if (!p.units.inquire_file(options.file).exists) return -1;
  const int status = p.units.open(unit, options);
  if (status != fio::ERR_FILE_OPEN_ELSEWHERE) return status;
  // A macro file may call itself: a file already open on an outer level is read a second time
  // through a line source of its own on this unit.
  auto file = std::make_shared<std::ifstream>(options.file, std::ios::binary);
  if (!*file) return fio::ERR_OS;
  return p.units.connect_source(unit, [file](std::string& line) {
    if (!std::getline(*file, line)) return false;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
  });
}

int WJ_CLOSE(Program& p, int unit) {
  p.units.close(unit);
  return unit;
}

}  // namespace tarvo
