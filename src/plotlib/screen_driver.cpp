// The screen driver's palette, window configuration, click wait and configuration printout.
#include "plotlib/screen_driver.h"

#include <algorithm>

#include "interp/file_slots.h"
#include "interp/output_path.h"
#include "platform/fio/internal_file.h"
#include "program/program.h"

namespace tarvo {

namespace {

std::vector<std::string> config_lines(std::string_view caption, const WindowConfig& c, bool to_unit) {
  std::vector<std::string> lines;
  lines.emplace_back(" ").append(caption);
  if (to_unit) lines.emplace_back();
  lines.emplace_back(" title : ").append(c.title.view());
  lines.emplace_back();
  const std::pair<const char*, std::int32_t> values[] = {
      {"           numxpixels =", c.numxpixels}, {"           numypixels =", c.numypixels},
      {"          numtextcols =", c.numtextcols}, {"          numtextrows =", c.numtextrows},
      {"            numcolors =", c.numcolors},   {"             fontsize =", c.fontsize},
      {"         bitsperpixel =", c.bitsperpixel},
  };
  for (const auto& [label, value] : values)
    lines.push_back(fio::format_record("(A,I6)", {std::string_view(label), value}));
  lines.emplace_back("       extendfontname =").append(c.extendfontname.view());
  lines.emplace_back();
  lines.push_back(fio::format_record("(A,I6)", {std::string_view("       extendfontsize ="), c.extendfontsize}));
  lines.push_back(
      fio::format_record("(A,I6)", {std::string_view(" extendfontattributes ="), c.extendfontattributes}));
  lines.emplace_back();
  return lines;
}

}  // namespace

void PLOTS_SET_PALETTE(Program& p, int first, int last, const std::array<RgbColour, SCREEN_COLOURS>& colours) {
  for (int c = std::max(first, 0); c <= last && c < SCREEN_COLOURS; ++c) p.PLOT_SCREEN.palette[c] = colours[c];
}

void PLOTS_SET_CONFIG(Program& p, const WindowConfig& config) {
  p.PLOT_SCREEN.window_config = config;
  p.PLOT_SCREEN.page_open = false;
}

bool PLOTS_WAIT_MOUSE(Program& p, float& x, float& y, int& key) {
  PlotScreenState& s = p.PLOT_SCREEN;
  if (!s.focus) {
    p.frame.focus(GRAPHICS_WINDOW_UNIT);
    s.focus = true;
  }
  const std::optional<MouseEvent> event = p.frame.wait_mouse(GRAPHICS_WINDOW_UNIT, MOUSE_LBUTTONDOWN);
  if (!event) return false;
  x = static_cast<float>(event->x);
  y = static_cast<float>(event->y);
  if (event->key_state == KEY_LBUTTON) key = 1;
  if (event->key_state == KEY_RBUTTON) key = 3;
  return true;
}

void WC_TEST(Program& p, std::string_view caption, const WindowConfig& config, int unit) {
  const std::vector<std::string> lines = config_lines(caption, config, unit != 0);
  if (unit == 0) {
    for (const std::string& line : lines) p.frame.write_text(COMMAND_WINDOW_UNIT, line, true);
    p.frame.read_line(COMMAND_WINDOW_UNIT, INPUT_LINE_LENGTH);
    return;
  }
  if (!p.units.inquire(unit).opened) {
    p.PLOT_SCREEN.kept_listings.insert(p.PLOT_SCREEN.kept_listings.end(), lines.begin(), lines.end());
    return;
  }
  for (const std::string& line : lines) p.units.write_record(unit, line);
}

}  // namespace tarvo
