// Tool 19. The values take effect when the phase-space window frames its diagrams next; only the
// marker line is drawn at once. Values are kept in single precision but the function-generator times.
#include "batch/plot_frame_tools.h"

#include <cstdlib>
#include <string_view>

#include "batch/test_tools.h"
#include "plots/phase_strokes.h"
#include "program/program.h"

namespace tarvo {

namespace {

std::size_t at(int k) { return static_cast<std::size_t>(k); }

void axis_centres(Program& p, int d, const ToolArgs& x) {
  const auto& codes = p.PLOT_SETTINGS.PHASE_DISPLAY.window_coord[at(d)];
  int h = std::abs(codes[0]);
  int v = std::abs(codes[1]);
  if (h == 7 && (v == 4 || v == 5)) {
    h = 5;
    v = 6;
  }
  // The earlier build keeps centres of coordinates 1..7 only.
  const int last = p.earlier_build() ? 7 : 9;
  auto& centre = p.PHASE_WINDOW.coord_centre;
  if (h > 0 && h <= last) centre[at(h)] = static_cast<float>(x.value(2).value_or(0.0));
  if (v > 0 && v <= last) centre[at(v)] = static_cast<float>(x.value(3).value_or(0.0));
}

}  // namespace

void phase_frame_settings(Program& p, const ToolArgs& x) {
  const std::optional<int> j = x.integer(1);
  if (!j) return;
  PhaseWindowState& s = p.PHASE_WINDOW;
  const auto real = [&](int k) { return static_cast<float>(x.value(k).value_or(0.0)); };
  switch (*j) {
    case 1:
    case 2: axis_centres(p, *j, x); break;
    case 11:
    case 12: s.window_offset[at(*j - 10)] = {real(2), real(3)}; break;
    case 21:
    case 22: ELL_STRICH(p, *j - 20, x.integer_or(2, 0), real(3)); break;
    case 31:
    case 32: s.ranges[at(*j - 30)] = {real(2), real(3), real(4), real(5)}; break;
    case 33:
      s.FG_TIME_RANGE = {x.value(2).value_or(0.0) / 1.0e6, x.value(3).value_or(0.0) / 1.0e6};
      tool_line(p, "(A,2F10.3,A)",
                {std::string_view(" fgt0,fgt1="), s.FG_TIME_RANGE[0] * 1.0e6, s.FG_TIME_RANGE[1] * 1.0e6,
                 std::string_view(" mms")});
      break;
    case 807:
      if (!p.earlier_build()) p.PLOT_SETTINGS.PLOT_SCALE_VALUES[8] = real(2);
      break;
    default: break;
  }
}

}  // namespace tarvo
