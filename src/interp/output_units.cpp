// Opening, closing and asking after the units of the program's text output files.
#include "interp/output_units.h"

#include <string>

#include "interp/output_path.h"
#include "platform/fio/internal_file.h"
#include "platform/fio/iostat.h"
#include "platform/fio/unit_table.h"
#include "program/program.h"

namespace tarvo {

namespace {

constexpr int LAST_OUTPUT_UNIT = 99;
constexpr int OUTPUT_RECORD_LENGTH = 1024;
constexpr int ZEISIG_STAMPED = 6;

// One internal-error line in line 1 of LINE_BUFFER, shown with date and time. The line begins with
// a blank, as every listing line does, so that the window shows the whole message.
void report(Program& p, std::string_view format, std::initializer_list<fio::OutItem> items) {
  fio::InternalFile line1{p.LINE_BUFFER.line_data(1), LINE_BUFFER_WIDTH, 1};
  fio::write_internal(line1, format, items, nullptr, &p.units.format_cache());
  ZEISIG(p, 1, ZEISIG_STAMPED);
}

bool in_range(int unit) { return unit >= 0 && unit <= LAST_OUTPUT_UNIT; }

}  // namespace

int EPS_OPEN(Program& p, int& unit, std::string_view name) {
  if (!in_range(unit)) {
    report(p, "(1X,'Internal Error: eps_open: unit number must fit in range 0...99 but it is=',I4,'. Set to 99.')",
           {static_cast<std::int32_t>(unit)});
    unit = LAST_OUTPUT_UNIT;
  }
  const fio::UnitInfo info = p.units.inquire(unit);
  // The earlier build makes no check: the open takes the unit over as the record facility does.
  if (info.opened && p.earlier_build()) {
    p.units.close(unit);
  } else if (info.opened) {
    if (!info.name.empty()) {
      FixedText<32> shown(info.name);
      report(p, "(1X,'Internal Error: eps_open: named file (name=',A,' unit=',I4,') is allready open.')",
             {shown.view(), static_cast<std::int32_t>(unit)});
    } else {
      report(p, "(1X,'Internal Error: eps_open: unnamed file (unit=',I4,') is allready open.')",
             {static_cast<std::int32_t>(unit)});
    }
    p.units.close(unit);
  }

  std::string file(used_part(name));
  if (file.empty()) {
    // A blank name: the user chooses the file.
    FileDialogRequest request;
    request.save = true;
    request.title = "Unit " + std::to_string(unit);
    request.filters.emplace_back("Alle Files(*.*)", "*.*");
    const std::optional<std::string> chosen = p.frame.file_dialog(request);
    if (!chosen || chosen->empty()) return fio::ERR_FILE_NOT_FOUND;
    file = *chosen;
  }
  fio::OpenOptions options;
  options.file = file;
  options.status = fio::FileStatus::Unknown;
  options.form = fio::Form::Formatted;
  options.recl = OUTPUT_RECORD_LENGTH;
  return p.units.open(unit, options);
}

int EPS_CLOSE(Program& p, int unit) {
  // The earlier build closes without asking; closing a unit that is not open does nothing there.
  if (p.earlier_build()) return in_range(unit) ? p.units.close(unit) : 0;
  if (!in_range(unit) || !p.units.inquire(unit).opened) {
    report(p, "(1X,'Internal Error: eps_close: file (unit=',I4,') is not open.')", {static_cast<std::int32_t>(unit)});
    return fio::ERR_UNIT_NOT_OPEN;
  }
  return p.units.close(unit);
}

bool EPS_ISOPEN(Program& p, int unit) { return in_range(unit) && p.units.inquire(unit).opened; }

}  // namespace tarvo
