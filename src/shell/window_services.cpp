// The mouse callbacks of the plot windows, their registry, the rubber band, the replay of a
// recorded click, the "+cursor" line and the refresh between commands.
#include "shell/window_services.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "interp/file_slots.h"
#include "interp/output_path.h"
#include "interp/small_utilities.h"
#include "listing/element_info.h"
#include "plots/element_picking.h"
#include "platform/fio/internal_file.h"
#include "plotlib/plot_attributes.h"
#include "plots/coefficient_squares.h"
#include "plots/diagram_zoom.h"
#include "plots/display_list.h"
#include "plots/plot_services.h"
#include "plots/resonance_chart.h"
#include "program/program.h"
#include "shell/fixed_point_analysis.h"
#include "listing/info_box.h"

namespace tarvo {

namespace {

constexpr int GRAPHICS_UNIT = 3;
constexpr int DRAG_THRESHOLD = 3;
constexpr int DOT_SPACING = 3;
constexpr double PI = 3.1415926536;


int modifier(const MouseEvent& e) { return e.key_state / KEY_SHIFT; }
bool shift_held(const MouseEvent& e) { return (e.key_state & KEY_SHIFT) != 0; }

ClickState& click(Program& p) { return p.CLICK_STATE; }
int& diagram(Program& p) { return p.CLICK_STATE.diagram_number; }

// Steps 1 to 3 of the drag-handling callbacks: a move at the last pixel is ignored (false); the
// window takes the focus; the position goes through the conversion into CLICK_STATE.
bool accept_and_convert(Program& p, DragState& d, const MouseEvent& e, int button_code, bool focus_first = false) {
  if (focus_first && e.unit > 0) p.frame.focus(e.unit);
  if (e.event == MOUSE_MOVE && e.x == d.last_x && e.y == d.last_y) return false;
  d.last_x = e.x;
  d.last_y = e.y;
  if (!focus_first && e.unit > 0) p.frame.focus(e.unit);
  ClickState& c = click(p);
  c.x = static_cast<float>(e.x);
  c.y = static_cast<float>(e.y);
  p.CLICK_STATE.button_code = button_code;
  CURSORY(p, diagram(p), c.x, c.y, c.x_scale, c.y_scale, button_code);
  return true;
}

void start_drag(Program& p, DragState& d, const MouseEvent& e) {
  d.dragging = true;
  d.start_x = d.end_x = e.x;
  d.start_y = d.end_y = e.y;
  d.start_wx = d.end_wx = click(p).x;
  d.start_wy = d.end_wy = click(p).y;
  d.band_drawn = false;
}

// Step 4: the band follows the pointer.
void follow(Program& p, DragState& d, const MouseEvent& e) {
  if (d.band_drawn) RECHTECK(p, d.start_x, d.start_y, d.end_x, d.end_y);
  d.end_x = e.x;
  d.end_y = e.y;
  d.end_wx = click(p).x;
  d.end_wy = click(p).y;
  RECHTECK(p, d.start_x, d.start_y, d.end_x, d.end_y);
  d.band_drawn = true;
}

void end_drag(Program& p, DragState& d, const MouseEvent& e) {
  d.dragging = false;
  d.end_x = e.x;
  d.end_y = e.y;
  d.end_wx = click(p).x;
  d.end_wy = click(p).y;
  if (d.band_drawn) RECHTECK(p, d.start_x, d.start_y, d.end_x, d.end_y);
  d.band_drawn = false;
}

// Step 5: the zoom of a release; `fixed_points` takes the fixed-point window's click rule.
void zoom_on_release(Program& p, DragState& d, const MouseEvent& e, bool fixed_points) {
  end_drag(p, d, e);
  const int n = diagram(p);
  if (n < 1) return;
  const int dx = d.end_x - d.start_x;
  const int dy = d.end_y - d.start_y;
  if (dx > DRAG_THRESHOLD && dy > DRAG_THRESHOLD) {
    ZOOM(p, n, d.start_wx, d.end_wx, d.start_wy, d.end_wy, shift_held(e) ? -1 : 1);
  } else if (dx < -DRAG_THRESHOLD && dy < -DRAG_THRESHOLD) {
    ZOOM(p, n, d.start_wx, d.end_wx, d.start_wy, d.end_wy, -1);
  } else {
    const ClickState& c = click(p);
    const bool clear = fixed_points ? shift_held(e) : (e.key_state & ~(KEY_LBUTTON | KEY_RBUTTON)) == KEY_SHIFT;
    if (clear)
      ZOOM(p, n, c.x, c.x, c.y, c.y, 0);
    else
      ZOOM(p, n, c.x, c.y, 0.0f, 0.0f, 2);
  }
}

// A step of a slider drag: the pointer moved dy (world units) since the last step, which started
// at the press. The right half moves the scale value (kept at least a sixth of its reference), the
// left half the offset value.
void move_slider(Program& p, bool right_half, float dy) {
  EnvelopeSlider& s = p.ENVELOPE_WINDOW_STATE.slider;
  if (right_half)
    s.scale_value = std::max(s.scale_value + dy, s.reference_scale / 6.0f);
  else
    s.offset_value += dy;
}

// Whether phase-space diagram n shows the tune diagram with the resonance chart.
bool resonance_chart(const Program& p, int n) {
  if (n < 3 || n > 6) return false;
  const auto& coord = p.PLOT_SETTINGS.PHASE_DISPLAY.window_coord[n];
  return coord[0] == 7 && coord[1] == 0;
}

// Steps 2, 4 and 5 of the resonance label: the line nearest to the click, its slope, its label.
void resonance_label(Program& p) {
  int m = 0, n = 0, k = 0;
  std::string label;
  RESOK(p, -1, 2);
  RESOK_PICK(p, m, n, k, label);
  INFOUT(p, 1, p.INFO_BOX_STATE);
  double a = std::atan2(-static_cast<double>(m), static_cast<double>(n));
  if (a < -PI / 2) a += PI;
  a = a * 180.0 / PI;
  SPLOT_SEGMENT(p);
  SPLOT_SELECT(p, diagram(p), 1);
  SPLOT_TEXT(p, click(p).x, click(p).y, 0.25f, label, static_cast<float>(a), 16);
}

// The protocol file's unit, or 0 while it is closed.
int protocol_unit(Program& p) {
  const int unit = p.UNIT_TABLE[UNIT_PROTOCOL];
  return p.units.inquire(unit).opened ? unit : 0;
}

}  // namespace

int MAUSESPECK(Program& p, int mode) {
  // Both frames take the callback: the desktop's pointer and the terminal's "::mouse" lines click
  // through it alike. A frame without a pointer brings no clicks of its own, so there the result
  // is 0 and the commands that wait for clicks ask for them.
  ShellState& s = p.SHELL_STATE;
  const bool pointer = p.frame.has_pointer();
  if (mode == 0) return pointer ? s.mouse_mode : PLOT_MOUSE_NONE;
  const int mask = p.earlier_build() ? EARLIER_PLOT_MOUSE_MASK : PLOT_MOUSE_MASK;
  p.frame.unregister_mouse(GRAPHICS_UNIT, mask);
  void (*callback)(Program&, const MouseEvent&) = nullptr;
  switch (mode) {
    case 1: callback = PENV_MAUS; break;
    case 2: callback = PELL_MAUS; break;
    case 3: callback = PSUR_MAUS; break;
    case 4: callback = FIXI_MAUS; break;
    case 6: callback = QPGRAD_MAUS; break;
    default: break;
  }
  s.mouse_mode = callback ? mode : PLOT_MOUSE_NONE;
  if (!callback) return PLOT_MOUSE_NONE;
  p.frame.register_mouse(GRAPHICS_UNIT, mask, [&p, callback](const MouseEvent& e) { callback(p, e); });
  return pointer ? s.mouse_mode : PLOT_MOUSE_NONE;
}

int mouse_mode(const Program& p) { return p.SHELL_STATE.mouse_mode; }

void PENV_MAUS(Program& p, const MouseEvent& e) {
  ShellState& s = p.SHELL_STATE;
  DragState& d = s.envelope_drag;
  EnvelopeMouseState& w = s.envelope;
  if (!accept_and_convert(p, d, e, modifier(e) * 10 + 1, true)) return;
  const int n = diagram(p);
  auto release_in_slider = [&] { CURS(p, 2, 72, 0, 1); };
  switch (e.event) {
    case MOUSE_LBUTTONDOWN:
      w.left_held = true;
      start_drag(p, d, e);
      if (n == 6) {
        d.dragging = !shift_held(e);
      } else if (n == 7) {
        w.slider_right_half = click(p).x > 0.5f;
        d.dragging = true;
        CURS(p, 2, 71, 0, 1);
      } else if (n >= 1) {
        d.dragging = false;
        if (shift_held(e))
          CURS(p, 2, 33, 0, 1);
        else
          CURS(p, 1, 0, 0, 1);
      } else {
        d.dragging = false;
      }
      break;
    case MOUSE_LBUTTONUP:
      w.left_held = false;
      if (d.dragging) {
        end_drag(p, d, e);
        if (n == 6) {
          if (d.end_x - d.start_x > DRAG_THRESHOLD) {
            const float release_x = click(p).x;
            CURS(p, 2, 29, 0, 1);
            diagram(p) = 6;
            click(p).x = d.start_wx;
            CURS(p, 1, 0, 0, 1);
            click(p).x = release_x;
          }
          CURS(p, 1, 0, 0, 1);
        } else if (n == 7) {
          release_in_slider();
        }
      } else if (shift_held(e)) {
        CURS(p, 1, 0, 0, 1);
      }
      break;
    case MOUSE_RBUTTONDOWN:
      p.CLICK_STATE.button_code = modifier(e) * 10 + 3;
      CURS(p, 1, 0, 0, 0);
      break;
    case MOUSE_MOVE:
      if (w.left_held && w.previous_diagram == 7 && n != 7) {
        // The slider drag ends where the pointer left the box.
        diagram(p) = 7;
        click(p).x = w.previous_x;
        click(p).y = w.previous_y;
        w.left_held = false;
        end_drag(p, d, e);
        release_in_slider();
      } else if (d.dragging && n == 6) {
        follow(p, d, e);
      } else if (d.dragging && n == 7) {
        // The previous event's y is the slider's reference: the press or the last step.
        if (w.previous_y != 0.0f) move_slider(p, w.slider_right_half, click(p).y - w.previous_y);
        CURS(p, 2, 73, 0, 1);
      }
      break;
    default:
      return;  // a double-click is ignored
  }
  w.previous_diagram = diagram(p);
  w.previous_x = click(p).x;
  w.previous_y = click(p).y;
}

void PELL_MAUS(Program& p, const MouseEvent& e) {
  DragState& d = p.SHELL_STATE.phase_drag;
  if (!accept_and_convert(p, d, e, modifier(e) * 10 + 3)) return;
  const int n = diagram(p);
  if (n < 3 || n > 6) return;
  switch (e.event) {
    case MOUSE_LBUTTONDOWN:
      {
        int handled = 0;
        PELL_TU_PICK(p, 0, handled);
        if (handled != 1) start_drag(p, d, e);
      }
      break;
    case MOUSE_MOVE:
      if (d.dragging)
        follow(p, d, e);
      else
        PELL_TU_LEGEND(p, 0);
      break;
    case MOUSE_LBUTTONUP:
      if (d.dragging) zoom_on_release(p, d, e, false);
      break;
    case MOUSE_RBUTTONDOWN:
      if (!resonance_chart(p, n)) break;
      CURSOR_LOG(p, protocol_unit(p));
      resonance_label(p);
      break;
    default:
      break;
  }
}

void PSUR_MAUS(Program& p, const MouseEvent& e) {
  ShellState& s = p.SHELL_STATE;
  DragState& d = s.survey_drag;
  if (!accept_and_convert(p, d, e, 1)) return;
  const int n = diagram(p);
  switch (e.event) {
    case MOUSE_LBUTTONDOWN:
      start_drag(p, d, e);
      d.dragging = n >= 1;
      break;
    case MOUSE_MOVE:
      if (d.dragging) {
        follow(p, d, e);
      } else if (n >= 1) {
        int element = 0;
        if (POSIDENT(p, element) > 0 && element != s.survey_hover_element) {
          EL_INFO(p, element, 3, 1);
          s.survey_hover_element = element;
        }
      }
      break;
    case MOUSE_LBUTTONUP:
      if (d.dragging) zoom_on_release(p, d, e, false);
      break;
    case MOUSE_RBUTTONDOWN: {
      const int code = modifier(e) * 10 + 3;
      ClickState& c = click(p);
      c.x = static_cast<float>(e.x);
      c.y = static_cast<float>(e.y);
      p.CLICK_STATE.button_code = code;
      CURSORY(p, diagram(p), c.x, c.y, c.x_scale, c.y_scale, code);
      int element = 0;
      if (POSIDENT(p, element) < 1)
        EL_INFO_PICK(p, 4, c.x, c.y, 0);
      else
        EL_INFO(p, element, 2, 1);
      break;
    }
    default:
      break;
  }
}

// The phase-space diagrams are windows 1 and 2 in the earlier build (3..6 in the later one); the
// envelope window draws diagrams 3, 6 and 7; the floor plan any. The picture on the window (the
// kept mouse mode) tells which of them was clicked.
void MAUSTEST(Program& p, const MouseEvent& e) {
  if (e.unit > 0) p.frame.focus(e.unit);
  ClickState& c = click(p);
  c.x = static_cast<float>(e.x);
  c.y = static_cast<float>(e.y);
  const int code = modifier(e) * 10 + 3;
  p.CLICK_STATE.button_code = code;
  CURSORY(p, diagram(p), c.x, c.y, c.x_scale, c.y_scale, code);
  if (p.OUTPUT_PATH.PROMPT_PENDING == 1) {
    p.units.write(COMMAND_WINDOW_UNIT, "(1X)", {});
    p.OUTPUT_PATH.PROMPT_PENDING = 0;
  }
  const int n = diagram(p);
  if (n < 1) return;
  const int picture = p.SHELL_STATE.mouse_mode;
  const auto& coord = p.PLOT_SETTINGS.PHASE_DISPLAY.window_coord[static_cast<std::size_t>(std::min(n, 8))];
  const bool chart = n <= 8 && (picture == PLOT_MOUSE_PHASE_SPACE || n <= 2) && coord[0] == 7 && coord[1] == 0;
  if (chart) {
    CURSOR_LOG(p, protocol_unit(p));
    resonance_label(p);
  } else if (picture == PLOT_MOUSE_ENVELOPE && (n == 3 || n == 6 || n == 7)) {
    CURS(p, 1, 0, 0, 0);
  } else if (picture == PLOT_MOUSE_FLOOR_PLAN) {
    int element = 0;
    if (POSIDENT(p, element) > 0)
      EL_INFO(p, element, 2, 1);
    else
      EL_INFO_PICK(p, 4, c.x, c.y, 0);
  }
}

void FIXI_MAUS(Program& p, const MouseEvent& e) {
  DragState& d = p.SHELL_STATE.fixed_drag;
  if (!accept_and_convert(p, d, e, modifier(e) * 10 + 3)) return;
  if ((e.key_state & KEY_CONTROL) == 0) {
    if (e.event == MOUSE_LBUTTONDOWN) ISOFIX(p, 0, 0, 0, 1);
    return;
  }
  const int n = diagram(p);
  if (n < 3 || n > 6) return;
  if (e.event == MOUSE_LBUTTONDOWN) start_drag(p, d, e);
  else if (e.event == MOUSE_MOVE && d.dragging) follow(p, d, e);
  else if (e.event == MOUSE_LBUTTONUP && d.dragging) zoom_on_release(p, d, e, true);
}

void QPGRAD_MAUS(Program& p, const MouseEvent& e) {
  if (e.event != MOUSE_LBUTTONDOWN) return;
  if (e.unit > 0) p.frame.focus(e.unit);
  ClickState& c = click(p);
  c.x = static_cast<float>(e.x);
  c.y = static_cast<float>(e.y);
  p.CLICK_STATE.button_code = 1;
  CURSORY(p, diagram(p), c.x, c.y, c.x_scale, c.y_scale, 1);
}

int RECHTECK(Program& p, int x1, int y1, int x2, int y2) {
  if (x1 > x2 && y1 > y2) {
    std::swap(x1, x2);
    std::swap(y1, y2);
  } else if (!(x1 < x2 && y1 < y2)) {
    return 0;
  }
  // A true-colour window inverts the RGB value of each dot, which undoes itself. (16777216 − v
  // would leave black as it is, and the band would not show on a black picture.)
  p.frame.invert_dotted_band(GRAPHICS_UNIT, {x1, y1}, {x2, y2}, DOT_SPACING);
  return 0;
}

int RECHTECK_S(Program& p, int x1, int y1, int x2, int y2, int slot, int mode) {
  const int left = std::min(x1, x2), top = std::min(y1, y2);
  const long long width = std::abs(static_cast<long long>(x2) - x1);
  const long long height = std::abs(static_cast<long long>(y2) - y1);
  if (width == 0 || height == 0) return 1;
  if (width * height > RECHTECK_S_LIMIT) return 2;
  SavedPixels& saved = p.SHELL_STATE.saved_pixels[slot == 1 ? 0 : 1];
  if (mode == 1) {
    saved.width = static_cast<int>(width);
    saved.height = static_cast<int>(height);
    saved.rgb.clear();
    for (int y = top; y < top + saved.height; ++y)
      for (int x = left; x < left + saved.width; ++x) saved.rgb.push_back(p.frame.get_pixel(GRAPHICS_UNIT, {x, y}));
  } else if (mode == 2) {
    const int w = std::min(saved.width, static_cast<int>(width));
    const int h = std::min(saved.height, static_cast<int>(height));
    for (int row = 0; row < h; ++row)
      for (int col = 0; col < w; ++col) {
        const auto k = static_cast<std::size_t>(row * saved.width + col);
        p.frame.set_pixel(GRAPHICS_UNIT, {left + col, top + row}, saved.rgb[k]);
      }
  }
  return 0;
}

int EXTRAMAUS(Program& p) {
  const int mode = mouse_mode(p);
  if (mode == PLOT_MOUSE_PHASE_SPACE && resonance_chart(p, diagram(p))) resonance_label(p);
  if (mode == PLOT_MOUSE_FIXED_POINTS) ISOFIX(p, 0, 0, 0, 1);
  return mode;
}

std::string cursor_line(const Program& p) {
  const ClickState& c = p.CLICK_STATE;
  const int code = p.CLICK_STATE.button_code;
  const double values[5] = {static_cast<double>(p.CLICK_STATE.diagram_number), c.x, c.y, static_cast<double>(code % 10),
                            static_cast<double>(code / 10)};
  std::string line = "+cursor";
  for (double v : values) {
    std::string field(16, ' ');
    fio::InternalFile text{field.data(), 16, 1};
    fio::write_internal(text, "(F16.5)", {v});
    const std::size_t first = field.find_first_not_of(' ');
    line += "," + field.substr(first, field.find_last_not_of(' ') + 1 - first);
  }
  return line;
}

int CURSOR_LOG(Program& p, int flag) {
  if (flag <= 0) return 0;
  const std::string line = cursor_line(p);
  const int unit = p.UNIT_TABLE[UNIT_PROTOCOL];
  if (p.units.inquire(unit).opened) p.units.write_record(unit, line);
  if ((p.RUN_FLAGS.command_log_switch & 1) != 0 && p.units.inquire(COMMAND_LOG_UNIT).opened)
    p.units.write_record(COMMAND_LOG_UNIT, line);
  return flag;
}

void M_CURS(Program& p, bool& flag) {
  MAUSESPECK(p, PLOT_MOUSE_ENVELOPE);
  CURS(p, -2, 0, 0, 0);
  flag = false;
}

void UPDATE(Program& p, int /*arg*/) {
  Frame& f = p.frame;
  const int focused = f.focused_unit();
  switch (mouse_mode(p)) {
    case PLOT_MOUSE_ENVELOPE:
      CURS(p, 2, 25, 0, 0);
      break;
    case PLOT_MOUSE_PHASE_SPACE:
      HPTEXF_FLUSH(p);
      EL_INFO_STATE(p, -1, 0.0);
      break;
    case PLOT_MOUSE_NONE:
      EL_INFO_STATE(p, -1, 0.0);
      break;
    default:
      HPTEXF_FLUSH(p);
      break;
  }
  HPTEXF_FLUSH(p);
  f.focus(focused);
}

}  // namespace tarvo
