// UTIL: the frame, the message naming the protocol file, and the label-blanking fragment.
#include "reports/utility_macros.h"

#include <string>

#include "interp/file_slots.h"
#include "interp/language.h"
#include "interp/output_path.h"
#include "interp/small_utilities.h"
#include "platform/fio/internal_file.h"
#include "program/program.h"
#include "reports/report_texts.h"

namespace tarvo {

namespace {

struct Fragment {
  Program& p;
  int unit;
  void line(const std::string& text) const { p.units.write_record(unit, text); }
};

void blank_labels(Program& p, const Fragment& f, const std::string& file) {
  p.LINE_BUFFER.set_line(1, " " + file);
  p.LINE_BUFFER.set_line(2, fio::format_record(message_text(p, REPORTS_UTIL_BLANK_LABELS), {}));
  ZEISIG(p, 2, 0);
  const std::size_t width = p.earlier_build() ? 8 : 16;
  const ElementTable& t = p.ELEMENT_TABLE;
  f.line("kele");
  for (int i = 1; i <= t.count; ++i) {
    const std::string label(t.label(i).view().substr(0, width));
    if (label.find_first_not_of(' ') == std::string::npos || t.type(i) <= 0) continue;
    if (label.find('\'') != std::string::npos) {
      // An apostrophe would end the quoted label early when the fragment runs: the element goes by number.
      show_message(p, REPORTS_UTIL_APOSTROPHE, {std::string_view(label), i - 1}, 0);
      const bool commented = t.type(i) == 38 || t.type(i) == 39;
      f.line(fio::format_record(commented ? "('! ',I6,',0,''x'' ! Typ',I3)" : "(1X,I6,',0,'' '' ! Typ',I3)",
                                {static_cast<std::int32_t>(i - 1), t.type(i)}));
      continue;
    }
    if (t.type(i) == 38 || t.type(i) == 39) {
      f.line("! '" + label + "',0,'x'" + fio::format_record("(' ! Typ',I3)", {t.type(i)}));
    } else {
      f.line(" '" + label + "',0,' '" + fio::format_record("(' ! Typ',I3)", {t.type(i)}));
    }
  }
  f.line("*");
}

}  // namespace

int UTIL(Program& p, int kind, int mode) {
  const int unit = p.UNIT_TABLE[UNIT_PROTOCOL];
  if (!p.units.inquire(unit).opened) {
    show_message(p, REPORTS_UTIL_PROTOCOL_CLOSED, {}, 0);
    return 0;
  }
  const Fragment f{p, unit};
  const std::string rule = "!" + std::string(109, '=');
  f.line("");
  f.line(rule);
  f.line(fio::format_record(message_text(p, REPORTS_UTIL_HEADER), {kind, mode}));
  std::string name;
  int slot_unit = 0;
  INIT_GETNAME(p, SLOT_PROTOCOL, name, slot_unit);
  std::string folder = p.program_folder;
  if (!folder.empty() && folder.back() != '/') folder += '/';
  std::string file = (folder + name).substr(0, 255);
  file.erase(file.find_last_not_of(' ') + 1);
  if (kind == 1) blank_labels(p, f, file);
  if (kind == 2) report_not_available(p, "UTIL,2 (device names of the control-system access)");
  f.line(rule);
  f.line("");
  return 0;
}

}  // namespace tarvo
