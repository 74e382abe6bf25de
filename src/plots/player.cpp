// The animated phase-space run: the start computes the first picture and N transfers, each
// picture one display-list segment; clicks on the bar wind the display, add a transfer or write a
// PostScript hardcopy of the picture on display.
#include "plots/player.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "common/numbers.h"
#include "interp/output_path.h"
#include "listing/element_info.h"
#include "ring/cloud_transport.h"
#include "platform/fio/internal_file.h"
#include "plotlib/diagram_frames.h"
#include "plotlib/eps_file_names.h"
#include "plots/hardcopy.h"
#include "plotlib/picture_layouts.h"
#include "plotlib/plot_attributes.h"
#include "plots/display_list.h"
#include "plots/display_list_replay.h"
#include "plots/icon_bar.h"
#include "plots/phase_space_plot.h"
#include "plots/rf_bucket.h"
#include "plots/window_decorations.h"
#include "program/program.h"

namespace tarvo {

namespace {

constexpr std::array<int, 12> BAR_ICONS{0, 7, 42, 40, 41, 43, 19, 45, 24, 10, 0, 44};  // slots 1..11
constexpr float SLIDER_X = 11.1f;
constexpr float SLIDER_WIDTH = 2.8f;
constexpr int PHASE_WINDOW_LAYOUT = 101;  // picture kind of the phase-space frame
constexpr std::int64_t LONG_RUN_TURNS = 10000;
constexpr int TEXT_TOO_MANY_TRANSFERS = 2861;
constexpr float GRID_ROOT_OFFSET = 0.8999999761581421f;  // 0.9 in single precision

std::string_view window_tag(const Program& p) { return p.PLOT_SETTINGS.picture_tag.view(); }

std::array<std::int32_t, 4>& grid(Program& p, int k) {
  return p.PLOT_SETTINGS.PHASE_DISPLAY.window_grid[static_cast<std::size_t>(player_window(p, k))];
}

void set_grid(Program& p, int k, int count, int rows) {
  auto& g = grid(p, k);
  g[0] = count;
  g[1] = rows;
  g[2] = rows;
}

void draw_picture(Program& p, int cell) {
  PlayerState& s = p.PLAYER_STATE;
  if (s.draw_picture)
    s.draw_picture(p, s.title.view(), cell, cell, 0);
  else
    PELL(p, s.title.view(), cell, cell, 0);
}

// What is cleared before a new picture is drawn: in this build the inside of the window, so that
// the axis numbers of the frame drawn with the first picture stay.
void clear_for_picture(Program& p) {
  const int code = p.PLAYER_STATE.clear_code;
  if (code == 0) return;
  if (p.earlier_build()) {
    LOESCH(p, code);
    return;
  }
  if (code == -1 || code == 1) HPBOX_CLEAR_INSIDE(p, player_window(p, 1));
  if (code == -1 || code == 2) HPBOX_CLEAR_INSIDE(p, player_window(p, 2));
}

void set_plot_attributes(Program& p) { SETGRATTX(p, p.PLOT_SETTINGS.active_attributes[0]); }

// (a) the end-of-transfer time becomes the start time of the next transfer.
void hand_over_time(Program& p) { p.CLOUD_COUNTS.start_time = p.CLOUD_COUNTS.end_time; }

// (b) the end of this transfer becomes the start of the next: the transported cloud becomes the
// start cloud (the beam store, cloud 3, stays); in ellipse and single-particle mode the beam and
// the ray at the end become those at the start.
void hand_over_beam(Program& p) {
  switch (p.CALC_CONTROL.CALCULATION_MODE) {
    case 2: {
      CloudStore& c = p.CLOUD_STORE;
      const auto& transported = c.clouds[1];
      auto& start = c.clouds[0];
      const std::size_t n = std::min(transported.size(), start.size());
      std::copy_n(transported.begin(), n, start.begin());
      break;
    }
    case 0:
    case 1:
      p.TRANSFER_MATRICES.START_BEAM = p.TRANSFER_MATRICES.CURRENT_BEAM;
      p.BEAM_STATE.start_trajectory = p.BEAM_STATE.running_trajectory;
      break;
    default:
      break;
  }
}

// The time of the picture shown, the voltage of the bunchers then and the picture's header.
void header(Program& p, int frame) {
  PlayerState& s = p.PLAYER_STATE;
  s.time = (static_cast<double>(frame - 1) * s.step + s.start_turn) * s.time_step;
  const double u = U_UM(p, s.time);
  EL_INFO_PHASE(p, s.turns_per_transfer, s.particle_count, s.time, u);
}

void slider(Program& p, float fraction) { SLIDER(p, player_bar_diagram(p), SLIDER_X, 0.1f, SLIDER_WIDTH, 0.2f, fraction, 1); }

// Draws the segment after the current position as picture `frame`.
void show_next_segment(Program& p, int frame) {
  PlayerState& s = p.PLAYER_STATE;
  set_plot_attributes(p);
  s.current_frame = frame;
  clear_for_picture(p);
  SPLOT_REPLAY(p, 1, window_tag(p), 1, 0);
  header(p, frame);
  slider(p, static_cast<float>(s.current_frame) / static_cast<float>(std::max(s.last_frame, 1)));
}

void more_transfer(Program& p) {
  PlayerState& s = p.PLAYER_STATE;
  // Wound back: forward to the end of the list first, so that the new picture follows the last.
  if (s.current_frame < s.last_frame) {
    SPLOT_UNDO(p, s.current_frame - s.last_frame, s.step_result);
    SPLOT_REPLAY(p, 0, window_tag(p), 0, 0);
    s.current_frame = s.last_frame;
  }
  MATRIX_W(p, s.turns_per_transfer);
  hand_over_time(p);
  ++s.last_frame;
  s.current_frame = s.last_frame;
  if (s.slot_usable[11]) slider(p, 1.0f);
  set_plot_attributes(p);
  clear_for_picture(p);
  draw_picture(p, s.current_frame + 1);
  hand_over_beam(p);
  if (p.CALC_CONTROL.CALCULATION_MODE != 2) header(p, s.last_frame);
}

// The last line of the information window, at most 245 characters.
std::string info_line(const Program& p) {
  const LastInfo& info = p.LISTING_STATE.info.LAST_INFO;
  const std::string text(info.text.view());
  std::size_t start = 0;
  if (info.line_count > 1 && info.line_length > 0)
    start = std::min(text.size(), static_cast<std::size_t>((info.line_count - 1) * info.line_length));
  std::string line = text.substr(start, info.line_length > 0 ? static_cast<std::size_t>(info.line_length) : std::string::npos);
  line.resize(std::min<std::size_t>(line.size(), 245));
  return line;
}

void hardcopy(Program& p) {
  PlayerState& s = p.PLAYER_STATE;
  s.hardcopy_frame = s.current_frame;
  const bool any_grid = s.layout_digits[0] == 2 || s.layout_digits[1] == 2;
  if (any_grid)
    p.INPUT_LINE = fio::format_record("(A,I4,A,A)", {std::string_view("Bild"), s.current_frame, std::string_view(" - "),
                                                     std::string_view(info_line(p))});
  else
    p.INPUT_LINE = info_line(p);
  std::string tag;
  // No file chosen (the dialog cancelled, a folder given): nothing is replayed and nothing said.
  if (HCOP_OPEN(p, " ", 1, tag) < 0) return;
  s.hardcopy_tag = tag;
  // The replays below draw single diagrams, which pass over the picture-begin record that opens
  // the file: the file is opened here with the layout of the phase-space window.
  HPBOX(p, tag, PHASE_WINDOW_LAYOUT, s.title.view());
  for (int k = 1; k <= 2; ++k) {
    const int d = player_window(p, k);
    if (s.layout_digits[static_cast<std::size_t>(k - 1)] == 1) {
      SPLOT_UNDO(p, 100000, s.step_result);
      SPLOT_REPLAY(p, 0, tag, 1, d);
      if (s.current_frame != 1) SPLOT_UNDO(p, 1 - s.current_frame, s.step_result);
      SPLOT_REPLAY(p, 0, tag, 0, 0);
      SPLOT_UNDO(p, -1, s.step_result);
      SPLOT_REPLAY(p, 1, tag, 1, d);
    } else {
      SPLOT_UNDO(p, -10000, s.step_result);
      SPLOT_REPLAY(p, 0, tag, 1, d);
    }
  }
  HCOP_CLOSE(p, 1);
  const std::string file = EPS_GET_FILE_NAME(p);
  s.hardcopy_file = file;
  const std::string name = s.hardcopy_file.trimmed();
  if (!name.empty()) show_message(p, 275, {std::string_view(name)}, 0);
  ICONLEISTE_PENV2(p);
  if (!s.slot_usable[11]) return;
  // The replays into the hardcopy left the list on picture k: it goes to its end, where the
  // winding back to picture k starts.
  const int k = s.current_frame;
  SPLOT_UNDO(p, -10000, s.step_result);
  s.current_frame = s.last_frame;
  if (s.last_frame == k) {
    SPUL(p, k - 1);
    SPUL(p, k);
  } else {
    SPUL(p, k);
  }
}

int end_run(Program& p) {
  for (int k = 1; k <= 2; ++k) set_grid(p, k, 1, 1);
  grid(p, 2)[3] = grid(p, 1)[3];
  LOESCH(p, 0);
  return 0;
}

// The picture's info box shows the turns of one transfer in four digits and the turn reached in
// six: a run beyond these is refused.
bool turns_fit_picture(std::optional<std::int32_t> start, std::optional<std::int32_t> per_transfer, std::int32_t transfers) {
  if (!start || !per_transfer) return false;
  if (*per_transfer > MAX_PLAYER_TURNS_PER_TRANSFER || *per_transfer < -MAX_PLAYER_TURNS_PER_TRANSFER) return false;
  const std::int64_t last = std::abs(std::int64_t{*start}) + std::int64_t{transfers} * std::abs(std::int64_t{*per_transfer});
  return last <= MAX_PLAYER_TURN;
}

// A long run started from the keyboard stops when the input has ended: nobody is left to watch
// it or to click. Runs shorter than LONG_RUN_TURNS always finish, so that a script that ends with
// a short run still draws all of it.
bool run_abandoned(Program& p, std::int64_t turns_run) {
  return turns_run >= LONG_RUN_TURNS && p.READER_STATE.input_unit == KEYBOARD_UNIT && p.frame.input_at_end();
}

int start_run(Program& p, double a1, double a2, double a3, int layout) {
  PlayerState& s = p.PLAYER_STATE;
  const auto transfers = trunc_to_int(a3);
  if (!transfers || *transfers < 0) {
    show_message(p, 1653, {}, 0);
    return 0;
  }
  if (!turns_fit_picture(trunc_to_int(a1), trunc_to_int(a2), *transfers)) {
    show_message(p, 1656, {MAX_PLAYER_TURNS_PER_TRANSFER, MAX_PLAYER_TURN}, 0);
    return 0;
  }
  if (*transfers > MAX_PLAYER_TRANSFERS) {
    show_message(p, TEXT_TOO_MANY_TRANSFERS, {MAX_PLAYER_TRANSFERS}, 0);
    return 0;
  }
  if (p.BEAM_STATE.velocity == 0.0) {
    show_message(p, 1654, {}, 0);
    return 0;
  }
  LOESCH(p, 0);
  s.slot_usable.fill(true);
  const int tens = std::clamp(layout / 10, 1, 2), units = std::clamp(layout % 10, 1, 2);
  s.layout_digits = {tens, units};
  s.grid_only = tens == 2 && units == 2;
  if (s.grid_only) {
    for (int k : {2, 3, 4, 5, 6, 11, 12, 13}) s.slot_usable[static_cast<std::size_t>(k)] = false;
  }
  s.start_turn = trunc_to_int(a1).value_or(0);
  s.turns_per_transfer = trunc_to_int(a2).value_or(0);
  s.step = std::abs(s.turns_per_transfer);
  s.transfer_count = *transfers;
  const int g = static_cast<int>(std::trunc(std::sqrt(a3 + static_cast<double>(GRID_ROOT_OFFSET)))) + 1;
  const int all = s.transfer_count + 1;
  if (tens == 1 && units == 1) {
    s.clear_code = -1;
    set_grid(p, 1, 1, 1);
    set_grid(p, 2, 1, 1);
    grid(p, 2)[3] = grid(p, 1)[3];
  } else if (tens == 1) {
    s.clear_code = 1;
    set_grid(p, 1, 1, 1);
    set_grid(p, 2, all, g);
  } else if (units == 1) {
    s.clear_code = 2;
    set_grid(p, 1, all, g);
    set_grid(p, 2, 1, 1);
  } else {
    s.clear_code = 0;
    set_grid(p, 1, all, g);
    set_grid(p, 2, all, g);
  }
  s.time_step = static_cast<double>(p.TIME_STATE.LINE_LENGTH_SP) / (std::fabs(p.BEAM_STATE.velocity) * 2997924580.0);
  MATRIX_W(p, s.start_turn);
  s.last_frame = 1;
  p.CALC_CONTROL.CLOUD_CHOICE = s.turns_per_transfer;
  draw_picture(p, 1);
  hand_over_time(p);
  hand_over_beam(p);
  const bool cloud = p.CALC_CONTROL.CALCULATION_MODE == 2;
  s.particle_count = cloud ? p.CLOUD_STORE.count : 0;
  for (int i = 1; i <= s.transfer_count; ++i) {
    const std::int64_t turns_run = std::abs(std::int64_t{s.start_turn}) + std::int64_t{i - 1} * s.step;
    if (run_abandoned(p, turns_run)) {
      show_message(p, 1657, {i - 1}, 0);
      break;
    }
    clear_for_picture(p);
    MATRIX_W(p, s.turns_per_transfer);
    ++s.last_frame;
    draw_picture(p, i + 1);
    hand_over_time(p);
    hand_over_beam(p);
    if (!cloud) header(p, s.last_frame);
  }
  s.current_frame = s.last_frame;
  SPLOT_ATTR(p, 0);
  ICONLEISTE_PENV2(p);
  return 1;
}

int click(Program& p) {
  PlayerState& s = p.PLAYER_STATE;
  if (p.CLICK_STATE.diagram_number != player_bar_diagram(p)) return 1;
  const float x = p.CLICK_STATE.x;
  const int slot = static_cast<int>(std::trunc(x));
  s.pressed_slot = slot;
  if (slot < 1 || slot > PLAYER_SLOTS || !s.slot_usable[static_cast<std::size_t>(slot)]) return 1;
  switch (slot) {
    case 1: return end_run(p);
    case 2: SPUL(p, 1); break;
    case 3: SPUL(p, std::max(s.current_frame - 1, 1)); break;
    case 4: SPUL(p, std::min(s.current_frame + 1, s.last_frame)); break;
    case 5: SPUL(p, s.last_frame); break;
    case 6: more_transfer(p); break;
    case 8: hardcopy(p); break;
    case 11:
    case 12:
    case 13: {
      const int k = round_to_int((x - SLIDER_X) / SLIDER_WIDTH * static_cast<float>(s.last_frame)).value_or(1);
      SPUL(p, std::min(s.last_frame, std::max(1, k)));
      break;
    }
    default: break;
  }
  return 1;
}

}  // namespace

int player_window(const Program& p, int k) { return p.earlier_build() ? k : k + 2; }

// The icon-bar frame of the phase-space layout, above the four windows; the earlier build, whose
// windows are 1 to 4, draws its bar as diagram 5.
int player_bar_diagram(const Program& p) { return p.earlier_build() ? 5 : 2; }

int KOYANNISQATSI(Program& p, int mode, double a1, double a2, double a3, int layout) {
  if (mode == 0) return start_run(p, a1, a2, a3, layout);
  return click(p);
}

void SPUL(Program& p, int k) {
  PlayerState& s = p.PLAYER_STATE;
  // Each step moves one segment; a list that cannot move any further ends the winding.
  while (k < s.current_frame) {
    SPLOT_UNDO(p, 2, s.step_result);
    SPLOT_REPLAY(p, 0, window_tag(p), 0, 0);
    SPLOT_UNDO(p, -1, s.step_result);
    if (s.step_result != -1) return;
    show_next_segment(p, s.current_frame - 1);
  }
  while (s.current_frame < k) {
    SPLOT_UNDO(p, -1, s.step_result);
    if (s.step_result != -1) return;
    show_next_segment(p, s.current_frame + 1);
  }
}

void ICONLEISTE_PENV2(Program& p) {
  const PlayerState& s = p.PLAYER_STATE;
  const int bar = player_bar_diagram(p);
  HPBOX_DIAGRAM(p, bar, 1.0f, 25.0f, 0, " ", 0, 0, 0.0f, 1.0f, 0, " ", 0, 0);
  HPBOX_SUBDIAGRAM(p, bar, 1);
  for (int slot = 1; slot <= 11; ++slot) {
    const int id = BAR_ICONS[static_cast<std::size_t>(slot)];
    if (id > 0) PROV_ICON(p, id, static_cast<float>(slot), s.slot_usable[static_cast<std::size_t>(slot)] ? 2 : 1);
  }
  if (s.slot_usable[11]) slider(p, 1.0f);
}

}  // namespace tarvo
