// Drawing of the info window's text, and the element-type warning shown in it.
#include "shell/info_box.h"

#include <algorithm>
#include <string>

#include "platform/fio/internal_file.h"
#include "program/program.h"

namespace tarvo {

namespace {

constexpr int TEXT_LEFT = 4;      // pixels from the window's left edge
constexpr int FIRST_BASELINE = 16;
constexpr int LINE_HEIGHT = 14;   // the window's font is 12 pixels high

}  // namespace

void INFOUT(Program& p, int /*k*/, const InfoBoxState& box) {
  Frame& f = p.frame;
  f.focus(INFO_WINDOW_UNIT);
  f.clear(INFO_WINDOW_UNIT);
  const int length = std::clamp<int>(box.line_length, 0, INFO_TEXT_LENGTH);
  if (length == 0) return;
  const int lines = std::clamp<int>(box.line_count, 0, INFO_TEXT_LENGTH / length);
  const std::string_view text = box.text.view();
  for (int i = 0; i < lines; ++i) {
    const std::string_view line = text.substr(static_cast<std::size_t>(i * length), static_cast<std::size_t>(length));
    f.draw_text(INFO_WINDOW_UNIT, Point{TEXT_LEFT, FIRST_BASELINE + i * LINE_HEIGHT}, line);
  }
}

void INFO_MAUS(Program& /*p*/, const MouseEvent& /*event*/) {
  // The buttons of the info window come with the application shell; a click has nothing to act on yet.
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
