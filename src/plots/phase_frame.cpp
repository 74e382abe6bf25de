// PELL_BOX and PHASE_FRAME_MEMORY: the frame of the phase-space window, its change detection and
// the command text of the picture.
#include "plots/phase_frame.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>

#include "platform/fio/internal_file.h"
#include "plotlib/diagram_table.h"
#include "plotlib/screen_driver.h"
#include "plots/display_list.h"
#include "model/phase_display.h"
#include "plots/status_line.h"
#include "program/program.h"

namespace tarvo {

namespace {

struct AxisLabel {
  std::string_view text;
  int count;
};
// Indexed by coordinate 1..6. count is the character count of the label, passed to SPLOT_DIAGRAM
// together with the text.
constexpr AxisLabel COORD_LABEL[7] = {{"", 0},        {"x[mm]", 5},  {"x'[rad]", 7}, {"y[mm]", 5},
                                      {"y'[rad]", 7}, {"dz[mm]", 6}, {"dp/p", 4}};

std::size_t at(int k) { return static_cast<std::size_t>(k); }

float half_range(const Program& p, int c) { return p.PLOT_SETTINGS.PLOT_SCALE_VALUES[at(c)]; }
float centre(const Program& p, int c) { return p.PHASE_WINDOW.coord_centre[at(c)]; }

// tune_h_start, tune_v_start and tune_span of the resonance chart.
std::array<float, 3> tune_range(const Program& p) {
  const auto& r = p.PLOT_SETTINGS.RESONANCE_CHART;
  return {r.tune_h_start, r.tune_v_start, r.tune_span};
}

// Step 1: the frame on the window still fits the settings.
bool frame_unchanged(const Program& p) {
  const PhaseDisplay& d = p.PLOT_SETTINGS.PHASE_DISPLAY;
  const PhaseWindowState& s = p.PHASE_WINDOW;
  const PhaseFrameMemory& m = s.frame_memory;
  if (m.window_count != d.window_count) return false;
  // Checks windows 3 up to window_count + 2, and never goes beyond 8.
  for (int w = 3; w <= d.window_count + 2 && w <= 8; ++w) {
    if (m.coord[at(w)] != d.window_coord[at(w)] || m.density[at(w)] != s.window_density[at(w)] ||
        m.ranges[at(w)] != s.ranges[at(w)])
      return false;
  }
  for (int c = 1; c <= 6; ++c)
    if (m.half_range[at(c)] != half_range(p, c) || m.centre[at(c)] != centre(p, c)) return false;
  return m.bins == p.PLOT_SETTINGS.HISTOGRAM_BINS && m.top == p.PLOT_SETTINGS.COUNTS_PER_BIN &&
         m.tune_range == tune_range(p);
}

// Stores what frame_unchanged compares, so settings that have not changed compare equal on the
// next call.
void remember_frame(Program& p) {
  const PhaseDisplay& d = p.PLOT_SETTINGS.PHASE_DISPLAY;
  PhaseWindowState& s = p.PHASE_WINDOW;
  PhaseFrameMemory& m = s.frame_memory;
  m.window_count = d.window_count;
  for (int w = 3; w <= d.window_count + 2 && w <= 8; ++w) {
    m.coord[at(w)] = d.window_coord[at(w)];
    m.density[at(w)] = s.window_density[at(w)];
  }
  m.ranges = s.ranges;
  for (int c = 1; c <= 9; ++c) {
    m.half_range[at(c)] = half_range(p, c);
    m.centre[at(c)] = centre(p, c);
  }
  m.bins = p.PLOT_SETTINGS.HISTOGRAM_BINS;
  m.top = p.PLOT_SETTINGS.COUNTS_PER_BIN;
  m.tune_range = tune_range(p);
}

// The world window of diagram w framed last, and the diagram marked active.
void note_framed(Program& p, int w) {
  std::array<float, 4>& last = p.PHASE_WINDOW.LAST_DIAGRAM_WINDOW;
  // This argument order leaves last holding xmin, ymin, xmax and ymax, in that order.
  PLDIAG_GET_WINDOW(p, w, last[0], last[2], last[1], last[3]);
  p.PLOT_DEVICE.CURRENT_SET[at(w)] = 1;
}

// The range is centre ± half-range: a centre of 2 with a half-range of 5 gives −3..7.
void automatic_range(const Program& p, int c, float& from, float& to) {
  from = centre(p, c) - half_range(p, c);
  to = centre(p, c) + half_range(p, c);
}

// Step 8: a phase plane (b ≥ 1) or the histogram of coordinate a (b = 0).
void coordinate_frame(Program& p, int w, int a, int b) {
  const PhaseWindowState& s = p.PHASE_WINDOW;
  const std::array<int, 4>& grid = p.PLOT_SETTINGS.PHASE_DISPLAY.window_grid[at(w)];
  SPLOT_DIAGRAM_STYLE(p, w, grid);
  float x0 = 0, x1 = 0;
  automatic_range(p, a, x0, x1);
  if (b >= 1) {
    const std::array<float, 4>& r = s.ranges[at(w)];
    // r holds x start, y start, x width and y width. A positive width replaces the automatic
    // range, so {−5, −2, 10, 4} gives x from −5 to 5 and y from −2 to 2.
    if (r[2] > 0.0f) x0 = r[0], x1 = r[0] + r[2];
    float y0 = 0, y1 = 0;
    automatic_range(p, b, y0, y1);
    if (r[3] > 0.0f) y0 = r[1], y1 = r[1] + r[3];
    SPLOT_DIAGRAM(p, w, x0, x1, 0, COORD_LABEL[a].text, COORD_LABEL[a].count, 10, y0, y1, 0, COORD_LABEL[b].text,
                  COORD_LABEL[b].count, 10);
  } else {
    // The counts axis runs up to COUNTS_PER_BIN, the same top that the cloud histogram clips its
    // bins just below.
    SPLOT_DIAGRAM(p, w, x0, x1, 0, COORD_LABEL[a].text, COORD_LABEL[a].count, 10, 0.0f,
                  static_cast<float>(p.PLOT_SETTINGS.COUNTS_PER_BIN), 0, "Counts", 6, 10);
  }
  p.DISPLAY_LIST.frame_flag[at(w)] = true;
  note_framed(p, w);
  SPLOT_FILL(p, 1);
}

// Step 9: the special diagrams of abscissa 7.
void special_frame(Program& p, int w, int b) {
  PhaseWindowState& s = p.PHASE_WINDOW;
  std::array<int, 4>& grid = p.PLOT_SETTINGS.PHASE_DISPLAY.window_grid[at(w)];
  // The grid switches are written into the settings, so they stay on after this diagram.
  const auto with_grid = [&] {
    grid[0] = grid[1] = grid[2] = 1;
    SPLOT_DIAGRAM_STYLE(p, w, grid);
  };
  const int turns = p.MULTITURN_RECORD.INJECTED_TURNS;
  // At least one turn is used, so the turn axis never has zero length.
  const auto turn_axis = static_cast<float>(std::max(1, turns));
  float x0 = 0, x1 = 0, y0 = 0, y1 = 0;
  bool framed = true;
  switch (b) {
    case 0: {
      const std::array<float, 3> t = tune_range(p);
      const float yc = t[1] + t[2] / 2.0f;
      SPLOT_DIAGRAM(p, w, t[0], t[0] + t[2], 0, "Q-h ", 3, 10, yc, yc, 0, "Q-v ", 3, 10);
      break;
    }
    case 1:
      with_grid();
      // FG_TIME_RANGE is multiplied by 1000 to match the millisecond axis.
      SPLOT_DIAGRAM(p, w, 1000.0f * static_cast<float>(s.FG_TIME_RANGE[0]), 1000.0f * static_cast<float>(s.FG_TIME_RANGE[1]),
                    0, "Zeit[ms]", 8, 10, -0.2f, 1.2f, 0, "Funktionswert", 13, 10);
      break;
    case 2:
      with_grid();
      SPLOT_DIAGRAM(p, w, 0.0f, turn_axis, 0, "Injizierter Umlauf", 18, 10, 0.0f, 1.0f, 0, "Effizienz", 9, 10);
      break;
    case 3:
      with_grid();
      SPLOT_DIAGRAM(p, w, 0.0f, turn_axis, 0, "Injizierte Uml\xE4" "ufe", 18, 10, 0.0f, turn_axis, 0,
                    "Eingefangene Uml\xE4" "ufe", 20, 10);
      break;
    case 4:
    case 5:
      // Both steerer diagrams use the automatic ranges of coordinates 5 and 6.
      automatic_range(p, 5, x0, x1);
      automatic_range(p, 6, y0, y1);
      SPLOT_DIAGRAM(p, w, x0, x1, 0, b == 4 ? "x-Steerer 1" : "y-Steerer 1", 11, 10, y0, y1, 0,
                    b == 4 ? "x-Steerer 2" : "y-Steerer 2", 11, 10);
      break;
    case 6: {
      const std::array<float, 4>& r = s.ranges[at(w)];
      x0 = -0.012f, x1 = 0.012f, y0 = 2.87f, y1 = 2.89f;
      // The fixed default range holds unless the window's own range has a positive width.
      if (r[2] > 0.0f) x0 = r[0], x1 = r[0] + r[2];
      if (r[3] > 0.0f) y0 = r[1], y1 = r[1] + r[3];
      SPLOT_DIAGRAM(p, w, x0, x1, 0, "dp/p", 4, 10, y0, y1, 0, "delta gammat", 12, 10);
      break;
    }
    case 7:
      SPLOT_DIAGRAM(p, w, 0.0f, 5.91f, 0, " ", 0, 0, -3.0f, 5.91f, 0, " ", 0, 0);
      // Cases 7 and 8 and every unknown code leave frame_flag unset, but note_framed still runs
      // for them.
      framed = false;
      break;
    case 8:
      SPLOT_DIAGRAM(p, w, 0.0f, 5.91f, 0, " ", 0, 0, -2.0f, 10.91f, 0, " ", 0, 0);
      framed = false;
      break;
    default:
      framed = false;
      break;
  }
  if (framed) p.DISPLAY_LIST.frame_flag[at(w)] = true;
  note_framed(p, w);
}

// A number written with `format` into a 16-character field, blanks removed.
std::string squeezed_number(Program& p, std::string_view format, float value) {
  FixedText<16> field;
  fio::write_internal(fio::internal_file(field), format, {value}, nullptr, &p.units.format_cache());
  // The blanks are trimmed; the number keeps its point ("12.").
  const std::string_view v = field.view();
  const std::size_t a = v.find_first_not_of(' ');
  // An all-blank field gives an empty string.
  if (a == std::string_view::npos) return {};
  return std::string(v.substr(a, v.find_last_not_of(' ') - a + 1));
}

// Step 11: "pell   (pmod," and the four window values and the population, then ")".
void command_text(Program& p) {
  PlotCommandText& h = p.PLOT_COMMAND_TEXT;
  std::string text = "pell   (pmod,";
  // Each value is written as a whole number that keeps its point, so 12 gives "12." and −112 gives
  // "-112.".
  for (int k = 0; k < 4; ++k) text += "," + squeezed_number(p, "(F16.0)", h.values[static_cast<std::size_t>(k)]);
  FixedText<1> digit;
  // A single digit, which is enough for the population selections 0..3.
  fio::write_internal(fio::internal_file(digit), "(I1)", {static_cast<std::int32_t>(p.PLOT_SETTINGS.population_selection)},
                      nullptr, &p.units.format_cache());
  text += "," + std::string(digit.view()) + ")";
  // Cut to 80 characters, the same limit that phase_comment uses.
  if (text.size() > 80) text.resize(80);
  h.text = text;
  h.count = static_cast<std::int32_t>(text.size());
  // STATUP is called only after the text and its count are stored.
  STATUP(p, 0);
}

}  // namespace

void phase_comment(Program& p, std::string_view text) {
  // At most 80 characters are used. Trailing blanks are removed, and an all-blank text passes an
  // empty view.
  std::string_view t = text.substr(0, std::min<std::size_t>(text.size(), 80));
  const std::size_t last = t.find_last_not_of(' ');
  SPLOT_COMMENT(p, last == std::string_view::npos ? std::string_view{} : t.substr(0, last + 1));
}

void PELL_BOX(Program& p, std::string_view title, int kind) {
  PlotSettings& ps = p.PLOT_SETTINGS;
  PhaseDisplay& d = ps.PHASE_DISPLAY;
  PhaseWindowState& s = p.PHASE_WINDOW;
  const bool report = p.RUN_FLAGS.REPORT_WORD != 0;
  // The frame is never cleared in report mode. Otherwise, a set frame flag whose frame no longer
  // fits clears the window.
  if (!report && ps.picture_flag[PHASE_FRAME] && !frame_unchanged(p)) LOESCH(p, 0);
  // Whenever the flag is still set at this point, the frame on the window is kept and nothing is
  // drawn.
  if (ps.picture_flag[PHASE_FRAME]) return;
  // A different picture in the window is cleared before the frame is drawn.
  if (!report && ps.picture_flag[WINDOW_IN_USE]) LOESCH(p, 0);
  ps.picture_flag[PHASE_FRAME] = true;
  ps.picture_flag[WINDOW_IN_USE] = true;
  s.opened = true;
  if (!report) {
    SPLOT_BEGIN(p, ps.picture_tag.view(), 101, title);
    ps.PICTURE_NAME = "pell";
    p.DISPLAY_LIST.frame_flag.fill(false);
  }
  phase_comment(p, "% ----- \"" + std::string(p.SYSTEM_LIBRARY_DIRECTORY.CURRENT_SYSTEM.view()) + "\" pell " +
                       std::string(36, '-'));
  // The frame is remembered before drawing, so the next call compares against exactly these
  // settings.
  remember_frame(p);
  // The earlier build places the windows from diagram 1 and the current one from diagram 3. At
  // most six windows are drawn, and none past diagram 8.
  const int first = p.earlier_build() ? 1 : 3;
  for (int i = 1; i <= d.window_count && i <= 6; ++i) {
    const int w = i + first - 1;
    if (w > 8) break;
    int a = d.window_coord[at(w)][0];
    int b = d.window_coord[at(w)][1];
    // value is 10a + b, pushed 100 further from zero for a density window. a = 1, b = 2 gives 12,
    // or 112 with density; a = −1, b = −2 gives −12, or −112.
    float value = static_cast<float>(10 * a + b);
    if (s.window_density[at(w)]) value += value > 0.0f ? 100.0f : -100.0f;
    if (i <= 12) p.PLOT_COMMAND_TEXT.values[static_cast<std::size_t>(i - 1)] = value;
    // A zero abscissa still stores its command value but frames nothing.
    if (a == 0) continue;
    // A negative code marks the window, and PELL then draws the start state there instead of the
    // end state.
    s.window_negative[at(w)] = a < 0 || b < 0;
    a = std::abs(a);
    b = std::abs(b);
    const int plane = phase_plane_kind(a, b);
    s.window_plane[at(w)] = s.window_negative[at(w)] ? -plane : plane;
    // Kind 4 frames only windows whose two coordinates both have a nonzero shown_position.
    if (kind == 4) {
      const bool shown = a >= 1 && a <= 6 && b >= 1 && b <= 6 && d.shown_position[at(a)] != 0 &&
                         d.shown_position[at(b)] != 0;
      if (!shown) continue;
    }
    SPLOT_ATTR(p, 0);
    // An ordinate of 0 frames a histogram. Abscissas above 7 frame nothing.
    if (a <= 6 && b <= 6)
      coordinate_frame(p, w, a, b);
    else if (a == 7)
      special_frame(p, w, b);
  }
  PLOTS_FOCUS_TEXT(p, 1);
  if (!report) command_text(p);
}

}  // namespace tarvo
