// Drawing of the info window's text panel and buttons, and the element-type warning shown in it.
#include "listing/info_box.h"

#include <algorithm>
#include <string>

#include "interp/small_utilities.h"
#include "platform/fio/internal_file.h"
#include "program/program.h"

namespace tarvo {

namespace {

constexpr int LINE_HEIGHT = 12;  // the window's font is 12 pixels high, characters 7 wide
constexpr int LINE_TOP = 1;      // the first line's top below the panel's
// The 20 lines and, under the last, the descent of its letters (the part of g, p, q and y below the
// line), which the buttons below the panel would cover.
constexpr int DESCENT = 3;
constexpr int PANEL_WIDTH = 32 * 7 + 11;
constexpr int PANEL_HEIGHT = LINE_TOP + 20 * LINE_HEIGHT + DESCENT - 1;
constexpr int BUTTON_WIDTH = (PANEL_WIDTH - 12) / 3;
constexpr int BUTTON_HEIGHT = 15;
constexpr int BUTTON_GAP = 3;  // between two buttons of a row
// Between the panel and the buttons and between the two rows of buttons: the second row ends on
// the last row of the window's 279 pixels.
constexpr int ROW_GAP = 2;
constexpr std::int32_t PALE_YELLOW = 15728639;
constexpr std::int32_t YELLOW = 65535;
constexpr std::int32_t RED = 255;

constexpr std::string_view LABELS[7][2] = {
    {" ", " "},
    {"   lesen   ", "   lesen   "},
    {"   setzen  ", "   setzen  "},
    {"           ", "           "},
    {" Multipole ", "     >     "},
    {" Attribute ", "     >     "},
    {"->Transport", " ->Tarvo   "},
};

std::string label_text(std::string_view label) { return std::string(label) + '\0' + std::string(16 - label.size() - 1, ' '); }

void set_initial_records(InfoButtons& b) {
  InfoButton& panel = b[0];
  panel.unit = INFO_WINDOW_UNIT;
  panel.text_colour[0] = 0;
  panel.fill_colour[0] = PALE_YELLOW;
  panel.label1 = label_text(LABELS[0][0]);
  panel.label2 = label_text(LABELS[0][1]);
  for (int k = 1; k <= 6; ++k) {
    InfoButton& r = b[k];
    // State and label choice start at 0 and 1 with the record; the element information may have
    // set them already.
    r.unit = INFO_WINDOW_UNIT;
    r.text_colour = {0, 0, 0};
    r.fill_colour = {PALE_YELLOW, YELLOW, RED};
    r.label1 = label_text(LABELS[k][0]);
    r.label2 = label_text(LABELS[k][1]);
  }
  b.initialised = true;
}

std::string_view shown_label(const InfoButton& r) {
  const std::string_view label = (r.text_selector >= 2 ? r.label2 : r.label1).view();
  return label.substr(0, label.find('\0'));
}

}  // namespace

int INFOUT(Program& p, int /*k*/, const InfoBoxState& box) {
  InfoButtons& b = p.INFO_BUTTONS;
  if (!b.initialised) set_initial_records(b);
  Frame& f = p.frame;
  f.focus(INFO_WINDOW_UNIT);
  InfoButton& panel = b[0];
  panel.x = 1;
  panel.y = 1;
  panel.width = PANEL_WIDTH;
  panel.height = PANEL_HEIGHT;
  panel.state = 1;
  f.clear(INFO_WINDOW_UNIT);
  MAL_BUTT(p, 0);

  const int length = std::clamp<int>(box.line_length, 0, INFO_TEXT_LENGTH);
  const int lines = length == 0 ? 0 : std::clamp<int>(box.line_count, 0, INFO_TEXT_LENGTH / length);
  const std::string_view text = box.text.view();
  for (int i = 0; i < lines; ++i) {
    f.set_colour_rgb(INFO_WINDOW_UNIT, static_cast<RgbColour>(panel.text_colour[0]));
    const std::string_view line = text.substr(static_cast<std::size_t>(i * length), static_cast<std::size_t>(length));
    f.draw_text(INFO_WINDOW_UNIT, Point{panel.x + 4, panel.y + LINE_TOP + i * LINE_HEIGHT}, line);
  }

  int x = 1;
  int y = panel.y + PANEL_HEIGHT + ROW_GAP;
  for (int k = 1; k <= 6; ++k) {
    if (k == 4) {
      x = 1;
      y += BUTTON_HEIGHT + ROW_GAP;
    }
    InfoButton& r = b[k];
    r.x = static_cast<std::int16_t>(x);
    r.y = static_cast<std::int16_t>(y);
    r.width = BUTTON_WIDTH;
    r.height = BUTTON_HEIGHT;
    x += BUTTON_WIDTH + BUTTON_GAP;
    MAL_BUTT(p, k);
  }
  return 0;
}

int MAL_BUTT(Program& p, int k) {
  const InfoButton& r = p.INFO_BUTTONS[k];
  const int s = std::min<int>(r.state, 3);
  if (s <= 0) return k;
  Frame& f = p.frame;
  const int unit = INFO_WINDOW_UNIT;
  f.set_colour_rgb(unit, static_cast<RgbColour>(r.fill_colour[static_cast<std::size_t>(s - 1)]));
  f.polygon(unit, {{r.x, r.y}, {r.x + r.width, r.y}, {r.x + r.width, r.y + r.height}, {r.x, r.y + r.height}}, true);
  f.set_text_rotation(unit, 0);
  f.set_colour_rgb(unit, static_cast<RgbColour>(r.text_colour[static_cast<std::size_t>(s - 1)]));
  // The filled outline covers width + 1 pixels. A label whose letters reach past that in the
  // window's font ("->Transport": 11 letters of 7 pixels and more in 74) would run out of its
  // button and out of the window: it is drawn in the narrower font, and the window's font is
  // taken again after it.
  const std::string_view label = shown_label(r);
  const std::string_view shown = label.substr(0, label.find_last_not_of(' ') + 1);  // blanks show nothing
  const bool narrow = f.text_extent(unit, shown) > r.width + 1;
  if (narrow) f.choose_font(unit, INFO_BUTTON_NARROW_FONT);
  f.draw_text(unit, Point{r.x - 1, r.y + 3}, label);
  if (narrow) f.choose_font(unit, INFO_WINDOW_FONT);
  return k;
}

int WELCHER_BUTT(const Program& p, int from, int to, int x, int y) {
  for (int k = std::max(from, 0); k <= std::min(to, 6); ++k) {
    const InfoButton& r = p.INFO_BUTTONS[k];
    if (x < r.x || x > r.x + r.width || y < r.y || y > r.y + r.height) continue;
    return r.state > 0 ? k : 0;
  }
  return 0;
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
