// Time stamps and the element-type warning of the info window.
#include "interp/time_helpers.h"

#include <algorithm>

#include "platform/fio/internal_file.h"
#include "platform/system/clock.h"
#include "program/program.h"
#include "shell/info_box.h"

namespace tarvo {

void UHRDAT(Program& p, std::string& time, std::string& date) {
  const sys::LocalDateTime now = p.clock.local();
  time = sys::time_text(now);
  date = sys::date_text(now);
}

void TYPFEL(Program& p, int type, std::string_view name, int n) {
  char* warning = p.TYPFEL_STATE.warning.data();
  fio::InternalFile line2{warning + TYPFEL_LINE, TYPFEL_LINE, 1};
  fio::write_internal(line2, "(A,I3,A)", {std::string_view("  Elementtyp"), type, std::string_view(" ist in   ")});
  const std::size_t used = static_cast<std::size_t>(std::clamp<int>(n, 0, static_cast<int>(name.size())));
  assign_text(warning + 2 * TYPFEL_LINE, TYPFEL_LINE, "   " + std::string(name.substr(0, std::min<std::size_t>(used, 22))));

  InfoBoxState& box = p.INFO_BOX_STATE;
  box.name.clear();
  box.value1 = type;
  box.value2 = 0;
  box.value3 = 1;
  box.line_length = TYPFEL_LINE;
  box.line_count = TYPFEL_LINES;
  box.text = p.TYPFEL_STATE.warning.view();
  INFOUT(p, 0, box);
}

}  // namespace tarvo
