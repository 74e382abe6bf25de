// The interactive envelope window's handler CURS: opening and closing, the icon requests, the
// clicks in the icon bar, the overview strip and the envelope plot, the strength step and the
// quick fit of a plot click, the autofit after a change and the redraw.
#include "plots/envelope_window.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "interp/output_path.h"
#include "interp/small_utilities.h"
#include "interp/version_banner.h"
#include "diagnostics/beam_from_profiles.h"
#include "listing/element_info.h"
#include "plots/element_picking.h"
#include "listing/fit_listing.h"
#include "model/constants.h"
#include "model/element_queries.h"
#include "model/preparation_pass.h"
#include "ring/calculation_mode.h"
#include "ring/fit_iteration.h"
#include "optics/fit_listings.h"
#include "optics/matrix_engine.h"
#include "ring/quadrupole_fit.h"
#include "model/undo_journal.h"
#include "plotlib/diagram_table.h"
#include "plotlib/plot_attributes.h"
#include "plotlib/screen_driver.h"
#include "plots/aperture_diagram.h"
#include "plots/display_list.h"
#include "plots/display_list_replay.h"
#include "plots/icon_bar.h"
#include "plots/status_line.h"
#include "plots/window_decorations.h"
#include "program/program.h"
#include "ring/ring_parameters.h"
#include "ring/tune_fit.h"
#include "interp/help_file.h"

namespace tarvo {

namespace {

constexpr int LENGTH_SLOT = 2;    // slot of ELEMENT_PARAMS holding the length (the angle of dipoles)
constexpr int STRENGTH_SLOT = 1;  // slot of the strength (parameter 5)
constexpr int REFRESH_ICON = 25;  // the icon that the refresh before a command line presses

// Fit codes of the quick fit per display kind: first and second code.
constexpr int FIT_CODES[9][2] = {{0, 0}, {11, 33}, {101, 1}, {101, 3}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}};

int& click_diagram(Program& p) { return p.CLICK_STATE.diagram_number; }
int& click_code(Program& p) { return p.CLICK_STATE.button_code; }

int display_kind(const Program& p) { return std::clamp<int>(p.CALC_CONTROL.DIAGRAM_KIND, 1, 8); }

int slot_icon(int slot) {
  const auto& icon = ICON_BAR_TABLES().icon;
  return slot >= 0 && slot <= ENVELOPE_BAR_SLOTS ? icon[static_cast<std::size_t>(slot)] : 0;
}

bool cloud_above_100(const Program& p) { return p.CALC_CONTROL.CALCULATION_MODE == 2 && p.CLOUD_STORE.count > 100; }

// A length parameter scaled for a point inside an element, restored on every way out.
class TemporaryLength {
public:
  TemporaryLength(Program& p, int el, double fraction) : p_(p), el_(el) {
    if (el_ < 1 || el_ > p_.ELEMENT_TABLE.count) return;
    saved_ = p_.ELEMENT_TABLE.slot(el_, LENGTH_SLOT);
    p_.ELEMENT_TABLE.slot(el_, LENGTH_SLOT) = saved_ * fraction;
    active_ = true;
  }
  ~TemporaryLength() {
    if (active_) p_.ELEMENT_TABLE.slot(el_, LENGTH_SLOT) = saved_;
  }
  TemporaryLength(const TemporaryLength&) = delete;
  TemporaryLength& operator=(const TemporaryLength&) = delete;

private:
  Program& p_;
  int el_;
  double saved_ = 0.0;
  bool active_ = false;
};

// The end element of the calculation set for a computation and put back afterwards.
class TemporaryEnd {
public:
  TemporaryEnd(Program& p, int el) : p_(p), saved_(p.CALC_CONTROL.END_ELEMENT) { p_.CALC_CONTROL.END_ELEMENT = el; }
  ~TemporaryEnd() { p_.CALC_CONTROL.END_ELEMENT = saved_; }
  TemporaryEnd(const TemporaryEnd&) = delete;
  TemporaryEnd& operator=(const TemporaryEnd&) = delete;

private:
  Program& p_;
  int saved_;
};

void replay(Program& p) { SPLOT_REPLAY(p, 0, p.PLOT_SETTINGS.picture_tag.view(), 1, 0); }

void add_pictures(Program& p) {
  p.ENVELOPE_WINDOW_STATE.picture_count += p.CALC_CONTROL.CALCULATION_MODE == 2 ? p.CLOUD_STORE.count : 1;
}

void redraw(Program& p) {
  EnvelopeWindowState& w = p.ENVELOPE_WINDOW_STATE;
  if (cloud_above_100(p)) ELLI(p);
  if (w.full_redraw) {
    LOESCH(p, 0);
    w.picture_count = 0;
    APER_MAL(p);
    return;
  }
  if (p.SETTINGS_VARIABLES.penloepen == 1) {
    int steps = 0;
    SPLOT_UNDO(p, w.picture_count, steps);
    w.picture_count = 0;
    replay(p);
  }
  PLENV(p, ENVELOPE_DIAGRAM, w.envelope_variant, 0, -1, 0);
  add_pictures(p);
  if (w.second_curve == 1) {
    PLENV(p, ENVELOPE_DIAGRAM, w.envelope_variant, 0, 1, 0);
    ++w.picture_count;
  }
  ICONLEISTE(p);
}

void full_redraw(Program& p) {
  p.ENVELOPE_WINDOW_STATE.full_redraw = true;
  redraw(p);
}

int close_window(Program& p, bool clear_screen) {
  PLOTS_FOCUS_TEXT(p, 3);
  LOESCH(p, 0);
  p.ENVELOPE_WINDOW_STATE.picture_count = 0;
  if (clear_screen) CLEARX(p);
  PLOTS_FOCUS_TEXT(p, 1);
  HPTEXF_FLUSH(p);
  return 0;
}

void say(Program& p, int message) { show_message(p, message, {}, 0); }

// One overlaid picture back (steps 1) or forward (−1).
void picture_step(Program& p, int direction) {
  EnvelopeWindowState& w = p.ENVELOPE_WINDOW_STATE;
  int steps = 0;
  SPLOT_UNDO(p, direction, steps);
  if (steps != direction) return;
  replay(p);
  w.picture_count -= direction;
  ICONLEISTE(p);
}

void beep_on_failure(Program& p, int status) {
  if (status == 3 || status == 4) BEEP(p, 1000, 200, 0);
}

// The information at a point of the line: the element under it, or the beam at the point.
void point_information(Program& p, float x, bool compute_between) {
  int e = 0;
  EL_IDENT(p, e);
  mark_for_recalculation(p.CALC_CONTROL);
  if (e > 0) {
    TemporaryEnd end(p, e);
    MATRIX(p);
    EL_INFO(p, e, 1, 1);
    return;
  }
  if (click_code(p) / 10 == 2) {
    EL_INFO_MEFI(p);
    return;
  }
  int el = 0;
  double L = 0.0, s = 0.0;
  ELNUM(p, x, el, L, s);
  if (el == 0) return;
  TemporaryLength part(p, el, L != 0.0 ? s / L : 1.0);
  TemporaryEnd end(p, el);
  if (compute_between) MATRIX(p);
  EL_INFO_STATE(p, el, x);
}

// The autofit after a change; false when a failed fit was undone and nothing is to be redrawn.
bool autofit(Program& p) {
  int status = 0;
  switch (p.PLOT_SETTINGS.autofit) {
    case 1:
    case 2: {
      int steps = 0;
      RECH(p, steps, status);
      RECH_MESS(p, steps, status);
      if (status == 3 || status == 4) {
        beep_on_failure(p, status);
        if (p.ENVELOPE_WINDOW_STATE.undo_after_failed_fit == 1) {
          UNDO_BACK(p, 0);
          UNDO_BACK(p, 0);
          return false;
        }
      }
      if (p.PLOT_SETTINGS.autofit == 2) SYNPAR(p);
      break;
    }
    case 3:
      TUNE(p, 0.0, 0.0, status);
      SYNPAR(p);
      break;
    case 4:
      if (p.ENVELOPE_WINDOW_STATE.run_command_line) p.ENVELOPE_WINDOW_STATE.run_command_line(p, 1, "@AutoFit.mak");
      break;
    default:
      break;
  }
  return true;
}

void autofit_and_redraw(Program& p) {
  if (autofit(p)) redraw(p);
}

// After a change of element values by the window (a step or a fit) the envelope plot goes on from
// its last run before the first changed element; a macro as autofit may change anything, and the
// plot then runs the whole line.
void changed_elements_only(Program& p) {
  if (p.PLOT_SETTINGS.autofit == 4) p.ENVELOPE_PLOT.resume.wanted = false;
}

// The quick fit of the plot click through element el at the fraction s/L of its length.
void quick_fit(Program& p, int el, double fraction) {
  EnvelopeWindowState& w = p.ENVELOPE_WINDOW_STATE;
  const int kind = display_kind(p);
  int status = 0;
  {
    TemporaryLength part(p, el, fraction);
    TemporaryEnd end(p, p.CALC_CONTROL.END_ELEMENT);
    QFIT(p, kind, 1, el, FIT_CODES[kind][0], w.upper_target, FIT_CODES[kind][1], w.lower_target, status);
  }
  w.upper_target = w.lower_target = NO_VALUE;
  if (status <= 0 && (kind == 2 || kind == 3)) EL_INFO(p, status, 1, 1);
  if (status == 4) say(p, 1661);
  else if (status > 0) show_message(p, 1662, {status}, 0);
  w.full_redraw = p.SETTINGS_VARIABLES.penloepen == 1;
  changed_elements_only(p);
  autofit_and_redraw(p);
}

bool steps_strength(int type) { return type == 3 || type == 4 || type == 23 || type == 24; }

// The value change of a plot click at C.
void value_change(Program& p, int previous_icon) {
  EnvelopeWindowState& w = p.ENVELOPE_WINDOW_STATE;
  const float x = w.C.x;
  float y = w.C.y;
  if (x <= 0.0f) {
    w.upper_target = w.lower_target = NO_VALUE;
    if (previous_icon == 1) {
      ICONLEISTE(p);
      return;
    }
    quick_fit(p, p.CALC_CONTROL.END_ELEMENT, 1.0);
    return;
  }
  int el = 0;
  double L = 0.0, s = 0.0;
  ELNUM(p, x, el, L, s);
  w.element = el;
  w.element_length = L;
  w.distance_into = s;
  if (el == 0) return;
  mark_for_recalculation(p.CALC_CONTROL);
  ElementTable& t = p.ELEMENT_TABLE;
  if (steps_strength(t.type(el))) {
    // The stepped element is shown, and becomes the element later distances are measured from, with
    // its own entrance and length, as when a right click identifies it.
    WalkRecord& shown = p.ELEMENT_WALK.WALK_RECORD;
    shown.REC_POSITION = static_cast<double>(x) - s;
    shown.REC_LENGTH = L;
    y *= w.y_factor;
    const auto& scales = p.PLOT_SETTINGS.WINDOW_SCALES;
    const double limit = y > 0.0f ? t.param(el, 6) : t.param(el, 7);
    const double plot_limit = y > 0.0f ? scales[1][0] : scales[1][1];
    const double a = std::min(limit, plot_limit);
    // A zero aperture, plot limit or length gives no step (never an infinite strength).
    double step = 0.0;
    if (limit != 0.0 && a != 0.0 && L != 0.0) {
      const double q = static_cast<double>(y) / a;
      step = (y > 0.0f ? -0.1 : 0.1) * q * q / L;
    }
    const double old = t.slot(el, STRENGTH_SLOT);
    UNDO_MERK(p, UNDO_PARAMETER, STRENGTH_SLOT, el);
    const double now = old + step;
    t.slot(el, STRENGTH_SLOT) = now;
    UNDO_CLOSE(p);
    EL_INFO(p, el, 1, 1);
    const bool sign_change = (old > 0.0 && now <= 0.0) || (old < 0.0 && now >= 0.0) || (old == 0.0 && now != 0.0);
    if (sign_change || display_kind(p) >= 5) w.full_redraw = true;
    if (previous_icon == 1) return;
    changed_elements_only(p);
    autofit_and_redraw(p);
    return;
  }
  if (previous_icon == 1) {
    ICONLEISTE(p);
    return;
  }
  switch (display_kind(p)) {
    case 1:
      w.upper_target = y >= 0.0f ? static_cast<double>(y) * y : NO_VALUE;
      w.lower_target = y >= 0.0f ? NO_VALUE : static_cast<double>(y) * y;
      break;
    case 2:
    case 3:
      w.upper_target = y;
      w.lower_target = 0.0;
      break;
    default:
      return;
  }
  quick_fit(p, el, L != 0.0 ? s / L : 1.0);
}

// A fit target from the click height (control held).
void fit_target(Program& p, float y) {
  FitConstraints& f = p.FIT_CONSTRAINTS;
  auto set_first = [&f](int i, int j, double value) {
    for (int k = 1; k <= FIT_ROWS; ++k) {
      const FitRow& r = f.row[static_cast<std::size_t>(k)];
      if (r.CODE_I == i && r.CODE_J == j) {
        f.TARGET[static_cast<std::size_t>(k)] = value;
        return;
      }
    }
  };
  const double y2 = static_cast<double>(y) * y;
  switch (display_kind(p)) {
    case 1:
      if (y > 0.0f) set_first(1, 1, y2);
      if (y < 0.0f) set_first(3, 3, y2);
      break;
    case 2: set_first(101, 1, y); break;
    case 3: set_first(101, 1, -static_cast<double>(y)); break;
    default: break;
  }
  ASOL(p, 0);
}

// Stores an intermediate click: A when one click is still missing, else B.
void store_intermediate(EnvelopeWindowState& w, ClickPoint c) {
  if (w.clicks_needed - w.clicks_received == 1)
    w.A = c;
  else
    w.B = c;
}

bool is_grid(int type) { return type == 29 || type == 30; }

// The grid under the click: announced, or refused (false) when another element is there.
bool announce_grid(Program& p, int click_number, int& grid) {
  int e = 0;
  EL_IDENT(p, e);
  grid = e;
  if (e == 0) return true;
  const ElementTable& t = p.ELEMENT_TABLE;
  const std::string label = LABEFF(p, e);
  if (!is_grid(t.type(e))) {
    show_message(p, 1670, {e - 1, std::string_view(label)}, 0);
    return false;
  }
  const int partner = ELPART(p, e, -2, 2);
  const bool paired = partner != e && is_grid(t.type(partner)) && t.type(partner) != t.type(e);
  if (paired) {
    const int h = t.type(e) == 29 ? e : partner, v = t.type(e) == 29 ? partner : e;
    show_message(p, 1669, {click_number, e - 1, std::string_view(label), t.param(h, 7), t.param(h, 6), t.param(v, 7),
                           t.param(v, 6)},
                 0);
  } else {
    show_message(p, t.type(e) == 29 ? 1667 : 1668, {click_number, e - 1, std::string_view(label), t.param(e, 7),
                                                     t.param(e, 6)},
                 0);
  }
  return true;
}

// A beam-determination result: message and warning; true when the picture is to be redrawn.
bool beam_result(Program& p, int r) {
  if (r <= 0) return true;
  ERRMESS(p, r);
  if (r != 304) say(p, 1660);
  ICONLEISTE(p);
  return false;
}

// h, v by the side of the axis the clicks lie on: all above (1, 0), all below (0, 1), mixed (1, 1).
void planes_of(std::initializer_list<float> ys, int& h, int& v) {
  const bool above = std::all_of(ys.begin(), ys.end(), [](float y) { return y > 0.0f; });
  const bool below = std::all_of(ys.begin(), ys.end(), [](float y) { return y < 0.0f; });
  h = above ? 1 : (below ? 0 : 1);
  v = above ? 0 : 1;
}

void grids2(Program& p) {
  EnvelopeWindowState& w = p.ENVELOPE_WINDOW_STATE;
  w.clicks_needed = 0;
  int first = 0, second = 0;
  ClickState& c = p.CLICK_STATE;
  const ClickState kept = c;
  c.x = w.A.x, c.y = w.A.y;
  EL_IDENT(p, first);
  c.x = w.C.x, c.y = w.C.y;
  EL_IDENT(p, second);
  c = kept;
  const int kind = display_kind(p);
  int r = 0;
  if (kind == 2 || kind == 3) {
    // The start ray from the two positions, taken twice (the second pass starts from the first).
    EMMY_P(p, first, second);
    r = EMMY_P(p, first, second);
  } else {
    int h = 0, v = 0;
    planes_of({w.A.y, w.C.y}, h, v);
    r = EMMY_2(p, first, second, h, v);
  }
  if (beam_result(p, r)) redraw(p);
}

void grids3(Program& p) {
  EnvelopeWindowState& w = p.ENVELOPE_WINDOW_STATE;
  w.clicks_needed = 0;
  int ids[3] = {0, 0, 0};
  ClickState& c = p.CLICK_STATE;
  const ClickState kept = c;
  const ClickPoint points[3] = {w.B, w.A, w.C};
  for (int k = 0; k < 3; ++k) {
    c.x = points[k].x, c.y = points[k].y;
    EL_IDENT(p, ids[k]);
  }
  c = kept;
  show_message(p, 1671, {ids[0] - 1, std::string_view(LABEFF(p, ids[0])), ids[1] - 1, std::string_view(LABEFF(p, ids[1])),
                         ids[2] - 1, std::string_view(LABEFF(p, ids[2]))},
               0);
  const int kind = display_kind(p);
  int h = 1, v = 0;
  if (kind == 3) {
    h = 0, v = 1;
  } else if (kind != 2) {
    planes_of({w.B.y, w.A.y, w.C.y}, h, v);
  }
  if (beam_result(p, EMMY_3(p, ids[1], ids[0], ids[2], h, v))) redraw(p);
}

void shift_click(Program& p, float x) {
  int el = 0;
  double L = 0.0, s = 0.0;
  ELNUM(p, x, el, L, s);
  p.CALC_CONTROL.END_ELEMENT = el;
  VARUS(p);
  full_redraw(p);
}

// A plot click without modifier.
void plot_click(Program& p, ClickPoint c) {
  EnvelopeWindowState& w = p.ENVELOPE_WINDOW_STATE;
  if (p.SETTINGS_VARIABLES.intergraph == 0) return;
  const int previous_icon = slot_icon(w.previous_slot);
  ++w.clicks_received;
  if (previous_icon == 37 || previous_icon == 54) {
    int grid = 0;
    if (!announce_grid(p, w.clicks_received, grid)) {
      --w.clicks_received;
      w.selected_slot = w.previous_slot;
      return;
    }
  }
  if (w.clicks_received < w.clicks_needed) {
    store_intermediate(w, c);
    w.selected_slot = w.previous_slot;
    ICONLEISTE(p);
    return;
  }
  w.C = c;
  if (previous_icon == -27) {
    int page_length = 0, pick_level = 0;
    JORIO_INF(p, page_length, pick_level);
    if (pick_level < 3) {
      point_information(p, c.x, false);
      return;
    }
  }
  if (previous_icon == 37) return grids2(p);
  if (previous_icon == 54) return grids3(p);
  if (w.fit_kind == 1) return value_change(p, previous_icon);
  if (w.fit_kind == 2) autofit_and_redraw(p);
}

void overview_click(Program& p, ClickPoint c) {
  EnvelopeWindowState& w = p.ENVELOPE_WINDOW_STATE;
  const int modifier = click_code(p) / 10;
  if (modifier == 1) return shift_click(p, c.x);
  if (modifier != 0) return redraw(p);
  ++w.clicks_received;
  if (w.clicks_received < w.clicks_needed) {
    store_intermediate(w, c);
    w.selected_slot = w.previous_slot;
    return;
  }
  w.C = c;
  float x1 = 0.0f, x2 = 0.0f, y1 = 0.0f, y2 = 0.0f;
  if (slot_icon(w.previous_slot) == 29) {
    PLDIAG_ZOOM(p, ENVELOPE_DIAGRAM, w.A.x, w.C.x, 0.0f, 0.0f, 1);
  } else {
    if (w.view_flag == 0 && w.zoom_from != w.zoom_to) PLDIAG_ZOOM(p, ENVELOPE_DIAGRAM, w.zoom_from, w.zoom_to, 0.0f, 0.0f, 1);
    PLDIAG_GET_WINDOW(p, ENVELOPE_DIAGRAM, x1, x2, y1, y2);
    const float width = x2 - x1;
    const float lo = w.full_min + width / 2.0f, hi = w.full_max - width / 2.0f;
    const float centre = lo <= hi ? std::clamp(c.x, lo, hi) : (w.full_min + w.full_max) / 2.0f;
    PLDIAG_ZOOM(p, ENVELOPE_DIAGRAM, centre, (y1 + y2) / 2.0f, 0.0f, 0.0f, 2);
  }
  PLDIAG_GET_WINDOW(p, ENVELOPE_DIAGRAM, x1, x2, y1, y2);
  w.zoom_from = x1;
  w.zoom_to = x2;
  w.view_flag = 0;
  full_redraw(p);
}

void envelope_plot_click(Program& p, ClickPoint c) {
  switch (click_code(p) / 10) {
    case 1: return shift_click(p, c.x);
    case 2:
      fit_target(p, c.y);
      return redraw(p);
    case 3: return redraw(p);
    default: return plot_click(p, c);
  }
}

void refresh(Program& p, bool request, int c) {
  EnvelopeWindowState& w = p.ENVELOPE_WINDOW_STATE;
  if (request && p.SETTINGS_VARIABLES.autoupdate == 0 && c == 0) {
    HPTEXF_FLUSH(p);
    return;
  }
  const bool changed = w.refresh_end_element != p.CALC_CONTROL.END_ELEMENT;
  w.refresh_end_element = p.CALC_CONTROL.END_ELEMENT;
  if (changed || !p.PLOT_SETTINGS.picture_flag[APERTURE_PICTURE] || p.SETTINGS_VARIABLES.penloepen == 1)
    full_redraw(p);
  else
    redraw(p);
}

void toggle_view(Program& p) {
  EnvelopeWindowState& w = p.ENVELOPE_WINDOW_STATE;
  float x1 = 0.0f, x2 = 0.0f, y1 = 0.0f, y2 = 0.0f;
  PLDIAG_GET_WINDOW(p, ENVELOPE_DIAGRAM, x1, x2, y1, y2);
  if (w.view_flag == 0) {
    PLDIAG_SET_WINDOW(p, ENVELOPE_DIAGRAM, w.full_min, w.full_max, y1, y2);
    w.view_flag = 1;
  } else {
    if (w.zoom_from != w.zoom_to) PLDIAG_SET_WINDOW(p, ENVELOPE_DIAGRAM, w.zoom_from, w.zoom_to, y1, y2);
    w.view_flag = 0;
  }
  full_redraw(p);
}

// Carries out icon `id` of the selected slot; returns 0 when the window was closed.
int carry_out(Program& p, int id, bool request, int c) {
  EnvelopeWindowState& w = p.ENVELOPE_WINDOW_STATE;
  SettingsVariables& v = p.SETTINGS_VARIABLES;
  const auto& kinds = ICON_BAR_TABLES().kind_icon;
  for (int k = 1; k <= 8; ++k) {
    if (kinds[static_cast<std::size_t>(k)] != id) continue;
    p.CALC_CONTROL.DIAGRAM_KIND = static_cast<std::int16_t>(k);
    w.y_factor = YFAKTOR(p, k);
    full_redraw(p);
    return 1;
  }
  switch (id) {
    case 0:
    case 26: full_redraw(p); break;
    case 2:
    case 3: {
      const int n = id == 2 ? UNDO_BACK(p, 0) : UNDO_FORWARD(p, 0);
      p.CALC_CONTROL.FIT_RESULT = false;
      if (n <= 0) break;
      if (v.penloepen == 1)
        full_redraw(p);
      else
        picture_step(p, id == 2 ? 1 : -1);
      break;
    }
    case 4: {
      if (p.CALC_CONTROL.FIT_ROW_COUNT <= 0) break;
      int status = 0;
      if (w.fit_kind == 1) {
        int steps = 0;
        RECH(p, steps, status);
        RECH_MESS(p, steps, status);
        beep_on_failure(p, status);
        if ((status == 3 || status == 4) && w.undo_after_failed_fit == 1) {
          UNDO_BACK(p, 0);
          break;
        }
      } else if (w.fit_kind == 2) {
        TUNE(p, 0.0, 0.0, status);
        SYNPAR(p);
      }
      if (display_kind(p) >= 5)
        full_redraw(p);
      else
        redraw(p);
      break;
    }
    case 7: return close_window(p, false);
    case 10: HELPMI(p, 11, 2, 0); break;
    case 19: break;
    case REFRESH_ICON: refresh(p, request, c); break;
    case 33: toggle_view(p); break;
    case 38:
      w.envelope_variant = 3 - w.envelope_variant;
      w.beamline_variant = 3 - w.beamline_variant;
      full_redraw(p);
      break;
    case 39:
      w.second_curve = 1 - w.second_curve;
      full_redraw(p);
      break;
    case 50: picture_step(p, 1); break;
    case 51: picture_step(p, -1); break;
    case 52:
      v.penloepen = 3 - v.penloepen;
      say(p, v.penloepen == 1 ? 1663 : 1664);
      ICONLEISTE(p);
      break;
    case 53:
      v.autoupdate = 1 - v.autoupdate;
      say(p, v.autoupdate == 0 ? 1665 : 1666);
      ICONLEISTE(p);
      break;
    default:
      // Every other icon only becomes the selection and waits for its clicks.
      if (w.clicks_needed > 0) ICONLEISTE(p);
      break;
  }
  return 1;
}

// Clears the selection after a click outside the usable slots.
void drop_selection(Program& p) {
  EnvelopeWindowState& w = p.ENVELOPE_WINDOW_STATE;
  w.selected_slot = 0;
  if (w.clicks_needed > 0) ICONLEISTE(p);
}

int icon_bar_click(Program& p, float x, bool request, int c) {
  EnvelopeWindowState& w = p.ENVELOPE_WINDOW_STATE;
  const IconBarTables& t = ICON_BAR_TABLES();
  if (click_code(p) > 3) return 1;
  const int s = static_cast<int>(std::trunc(x));
  w.previous_slot = w.selected_slot;
  if (s < 1 || s > ENVELOPE_BAR_SLOTS) {
    drop_selection(p);
    return 1;
  }
  w.selected_slot = s;
  if (!request) {
    const int f = t.flags[static_cast<std::size_t>(s)];
    if (((f & 1) == 0 && p.SETTINGS_VARIABLES.intergraph == 0) || ((f & 2) == 0 && p.SETTINGS_VARIABLES.extgraphik == 0)) {
      drop_selection(p);
      return 1;
    }
  }
  const int id = slot_icon(s);
  if (w.clicks_needed > 0 && (id == 54 || id == 37)) w.selected_slot = 0;
  w.clicks_received = 0;
  w.clicks_needed = t.clicks[static_cast<std::size_t>(w.selected_slot)];
  return carry_out(p, slot_icon(w.selected_slot), request, c);
}

// The click recorded in CLICK_STATE (request: an icon pressed by the program).
int handle_click(Program& p, bool request, int c) {
  EnvelopeWindowState& w = p.ENVELOPE_WINDOW_STATE;
  int& code = click_code(p);
  if (code == 42) {
    click_diagram(p) = ICON_DIAGRAM;
    p.CLICK_STATE.x = 1.1f;
  } else if (code == 0) {
    click_diagram(p) = ICON_DIAGRAM;
  }
  const ClickPoint point{p.CLICK_STATE.x, p.CLICK_STATE.y};
  // A right button left over from the last click does not turn an icon the program presses into
  // an element information.
  if (code % 10 == 3 && !request) {
    point_information(p, point.x, true);
    return 1;
  }
  const int d = click_diagram(p);
  if (d == ICON_DIAGRAM) return icon_bar_click(p, point.x, request, c);
  w.previous_slot = w.selected_slot;
  w.selected_slot = 0;
  if (d == OVERVIEW_DIAGRAM)
    overview_click(p, point);
  else
    envelope_plot_click(p, point);
  return 1;
}

// The y range of the display kind rescaled from the slider values.
void rescale(Program& p) {
  EnvelopeWindowState& w = p.ENVELOPE_WINDOW_STATE;
  const EnvelopeSlider& s = w.slider;
  auto& range = p.PLOT_SETTINGS.WINDOW_SCALES[static_cast<std::size_t>(display_kind(p))];
  const float d = s.offset_value - s.reference_offset;
  const float f = s.scale_value != 0.0f ? s.reference_scale / s.scale_value : 1.0f;
  range[0] = (range[0] - d) * f;
  range[1] = (range[1] + d) * f;
  full_redraw(p);
}

int icon_request(Program& p, int id, int c) {
  const IconBarTables& t = ICON_BAR_TABLES();
  click_diagram(p) = ICON_DIAGRAM;
  for (int s = 1; s <= ENVELOPE_BAR_SLOTS; ++s) {
    if (t.icon[static_cast<std::size_t>(s)] != id) continue;
    p.CLICK_STATE.x = static_cast<float>(s) + 0.1f;
    return handle_click(p, true, c);
  }
  switch (id) {
    case 71: FLUG_TEXTE(p); break;
    case 72:
      FLUG_TEXTE(p);
      click_diagram(p) = SLIDER_DIAGRAM;
      SLIDERBOX(p, SLIDER_DIAGRAM);
      break;
    case 73: rescale(p); break;
    default: break;
  }
  return 1;
}

// Opens the window; false when its element range is empty.
bool open_window(Program& p) {
  EnvelopeWindowState& w = p.ENVELOPE_WINDOW_STATE;
  const int first = std::max(1, w.first_element);
  const int last = std::min(p.ELEMENT_TABLE.count, w.last_element);
  if (first > last) return false;
  w.lower_target = w.upper_target = NO_VALUE;
  w.element = p.CALC_CONTROL.END_ELEMENT;
  if (p.PLOT_SETTINGS.picture_flag[WINDOW_IN_USE]) {
    LOESCH(p, 0);
    w.picture_count = 0;
  }
  float x1 = 0.0f, x2 = 0.0f, y1 = 0.0f, y2 = 0.0f;
  PLDIAG_GET_WINDOW(p, ENVELOPE_DIAGRAM, x1, x2, y1, y2);
  if (w.zoom_from != w.zoom_to) x1 = w.zoom_from, x2 = w.zoom_to;
  if (w.window[2] != w.window[3]) y1 = w.window[2], y2 = w.window[3];
  if (x1 != x2 && y1 != y2) PLDIAG_SET_WINDOW(p, ENVELOPE_DIAGRAM, x1, x2, y1, y2);
  APER_MAL(p);
  return true;
}

int finish(Program& p, int result) {
  p.ENVELOPE_PLOT.resume.wanted = false;
  if (result == 0) return 0;
  PLOTS_FOCUS_TEXT(p, 1);
  HPTEXF_FLUSH(p);
  return 1;
}

}  // namespace

int CURS(Program& p, int mode, int a, int b, int c) {
  EnvelopeWindowState& w = p.ENVELOPE_WINDOW_STATE;
  // The refresh before a command line (icon 25 that no click asked for) cannot draw a cloud of
  // more than 100 particles and would switch it back to ellipses: the mode the user chose since
  // the picture was drawn stays, and only the status strip follows it.
  if (mode == 2 && a == REFRESH_ICON && c == 0 && cloud_above_100(p)) {
    if (p.PLOT_SETTINGS.picture_flag[APERTURE_PICTURE]) STATUP(p, 0);
    HPTEXF_FLUSH(p);
    return 1;
  }
  w.y_factor = YFAKTOR(p, display_kind(p));
  if (p.SETTINGS_VARIABLES.autoupdate == 1 && cloud_above_100(p)) ELLI(p);
  // The window's pictures go on from the envelope plot's last run where the line before allows it
  // (the plot checks that it does).
  p.ENVELOPE_PLOT.resume.wanted = true;
  int internal = mode;
  if (mode == -2) {
    internal = 0;
  } else if (mode == 0) {
    w.first_element = a;
    w.last_element = b;
    w.fit_kind = c;
  } else if (mode == 2) {
    w.icon_id = a;
  }
  w.internal_mode = internal;
  switch (internal) {
    case -1:
      p.ENVELOPE_PLOT.resume.wanted = false;
      return close_window(p, true);
    case 1: return finish(p, handle_click(p, false, c));
    case 2: return finish(p, icon_request(p, a, c));
    default: break;
  }
  if (!open_window(p)) return 0;
  if (internal == 0) return finish(p, 1);
  return finish(p, handle_click(p, false, c));
}

void CURS_TAKE_RANGE(Program& p, int first, int last) {
  EnvelopeWindowState& w = p.ENVELOPE_WINDOW_STATE;
  w.first_element = first;
  w.last_element = last;
  // The picture is new: the refresh redraws the envelope over it rather than the whole window.
  w.refresh_end_element = p.CALC_CONTROL.END_ELEMENT;
}

}  // namespace tarvo
