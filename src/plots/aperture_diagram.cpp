// PLAPER: the beam-line aperture diagram over the path length s. It takes the range and the
// vertical extents of the plot kind, starts the picture and its frame, walks the elements with
// the element drawing, draws the beam axis, sets the picture header and closes the segment.
#include "plots/aperture_diagram.h"

#include <algorithm>
#include <cstring>

#include "interp/language.h"
#include "model/attribute_sets.h"
#include "model/element_queries.h"
#include "model/element_walk.h"
#include "platform/fio/internal_file.h"
#include "plotlib/diagram_table.h"
#include "plots/display_list.h"
#include "plots/status_line.h"
#include "program/program.h"

namespace tarvo {

namespace {

// Maps plot kind k (index 1..8; index 0 unused) to the kind whose extents and diagram kind the
// element outlines are drawn in. Kinds 5 and 8 map to 1 and kind 7 to 2; every other kind maps to
// itself.
constexpr int APERTURE_KIND[9] = {0, 1, 2, 3, 4, 1, 6, 2, 1};  // by plot kind 1..8
// Axis-label pairs of plot kinds 1..7, read by EBBZ at index k − 1.
constexpr const char* LINE_KIND_TEXTS[] = {"y[mm]     x[mm]",        "-x[mm]     +x[mm]",
                                           "-y[mm]     +y[mm]",      "y+s[mm]     x+s[mm]",
                                           "beta-y[m]     beta-x[m]", "my-y[Grad]     my-x[Grad]",
                                           "-z[mm]     +z[mm]"};

// Column 0 of a kind's WINDOW_SCALES row is its upper extent and column 1 its lower extent.
float upper_extent(const Program& p, int k) { return p.PLOT_SETTINGS.WINDOW_SCALES[static_cast<std::size_t>(k)][0]; }
float lower_extent(const Program& p, int k) { return p.PLOT_SETTINGS.WINDOW_SCALES[static_cast<std::size_t>(k)][1]; }

// Copies the extents of kind k into the walk state, where the element drawing and the frame calls
// read them.
void take_extents(Program& p, int k) {
  ApertureWalkState& w = p.APERTURE_WALK;
  w.UPPER_EXTENT = upper_extent(p, k);
  w.LOWER_EXTENT = lower_extent(p, k);
}

// The x-axis text: 16 characters of text 287.
std::string x_axis_text(const Program& p) {
  // The substr cuts the text to 16 characters and the resize pads a shorter one with blanks, so
  // the label is always exactly 16 wide.
  std::string t(message_text(p, 287).substr(0, 16));
  t.resize(16, ' ');
  return t;
}

std::string system_comment(const Program& p, std::string_view what) {
  // Trailing blanks of the joined line are cut. The line starts with '%', so find_last_not_of
  // always finds a character.
  std::string c = "% ----- \"" + std::string(p.SYSTEM_LIBRARY_DIRECTORY.CURRENT_SYSTEM.view()) + "\"" + std::string(what);
  const std::size_t last = c.find_last_not_of(' ');
  return c.substr(0, last + 1);
}

// The non-blank part of a number written with `format` into a 16-character field.
std::string squeezed(Program& p, std::string_view format, std::initializer_list<fio::OutItem> items) {
  FixedText<16> field;
  // The number is written into a fixed 16-character field, then trimmed on both sides; an
  // all-blank field gives an empty string.
  fio::write_internal(fio::internal_file(field), format, items, nullptr, &p.units.format_cache());
  std::string s(field.view());
  const std::size_t a = s.find_first_not_of(' ');
  if (a == std::string::npos) return {};
  return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

void set_header(Program& p, int first, int last, int display_mode, int caller_kind) {
  PlotCommandText& h = p.PLOT_COMMAND_TEXT;
  // The header carries first − 1, last − 1, display_mode and 0. They are stored both as floats in
  // h.values and as "penv,…" text, followed by the caller's plot kind in "(pmod,…)". count is
  // capped at 80, while h.text is given the full string.
  const float values[4] = {static_cast<float>(first - 1), static_cast<float>(last - 1), static_cast<float>(display_mode), 0.0f};
  std::string text = "penv";
  h.values = {};
  for (int k = 0; k < 4; ++k) {
    h.values[static_cast<std::size_t>(k)] = values[k];
    text += "," + squeezed(p, "(F16.0)", {values[k]});
  }
  text += "   (pmod," + squeezed(p, "(I15,A)", {static_cast<std::int32_t>(caller_kind), std::string_view(".")}) + ")";
  h.text = text;
  h.count = static_cast<std::int32_t>(std::min<std::size_t>(text.size(), 80));
}

// Step 5: s at the entrance of the first element and the span to the exit of the last.
void positions(Program& p, int f, int t, float& s_start, float& right_edge) {
  const ElementTable& table = p.ELEMENT_TABLE;
  // A first element with zero ELNG that is not of type 13 or 14 starts the span itself (j = f −
  // 1). Otherwise the element pair VOBIS finds around f − 1 supplies s0 and the span starts before
  // a.
  double s0 = ELNG(p, f);
  int j = 0;
  if (s0 == 0.0 && table.type(f) != 13 && table.type(f) != 14) {
    j = f - 1;
  } else {
    int a = f - 1, b = f - 1;
    VOBIS(p, a, b);
    double ang = 0.0;
    if (a == b && table.type_or_none(a) != 14)
      s0 = ELNG(p, a);
    else
      ELLANG(p, a, b, s0, ang);
    j = a - 1;
  }
  double before = 0.0, ang = 0.0;
  // s_start adds to s0 the ELLANG length of elements 1..j; nothing is added when j < 1.
  if (j >= 1) ELLANG(p, 1, j, before, ang);
  s_start = static_cast<float>(s0 + before);
  double span = 0.0;
  ELLANG(p, j + 1, t, span, ang);
  float w = static_cast<float>(span);
  // A span of 0 or less is taken as 1, so the frame always has a positive width. For example,
  // before = 500 with span 0 gives right_edge 501.
  if (w <= 0.0f) w = 1.0f;
  right_edge = w + static_cast<float>(before);
}

void walk(Program& p, int f, int t) {
  ApertureWalkState& w = p.APERTURE_WALK;
  YJKORR_LIMITS(p);
  SPLOT_COMMENT(p, "% ----- Aperturkaesten --------------------------------------");
  // The pending length, the s position and the three walk flags are reset before every walk, so
  // nothing carries over from a previous diagram.
  w.LEN_SUM = 0.0;
  w.S_POS = w.S_START;
  w.STRAIGHT_CHAMBER = w.LAMINATED_FLAG = w.BEYOND_CALC = false;
  NEXTEL_START(p, f, t, 1, 1);
  // The first NEXTEL is taken before the loop, so each step already knows its successor and
  // NEXT_TYPE when the element is drawn.
  w.NEXT_ELEMENT = NEXTEL(p);
  SPLOT_ATTR(p, 0);
  for (;;) {
    w.CURRENT_ELEMENT = w.NEXT_ELEMENT;
    w.REVERSED = p.CALC_CONTROL.CALL_REVERSED;
    // The walk ends when NEXTEL has no more elements. REVERSED is taken from CALL_REVERSED each
    // step, before this test.
    if (w.CURRENT_ELEMENT <= 0) break;
    w.NEXT_ELEMENT = NEXTEL(p);
    const ElementTable& table = p.ELEMENT_TABLE;
    w.ELEMENT_TYPE = table.type(w.CURRENT_ELEMENT);
    w.NEXT_TYPE = w.NEXT_ELEMENT > 0 ? table.type(w.NEXT_ELEMENT) : 0;
    GET_ATTR(p, p.ELEMENT_AUX.ATTRIBUTE_HANDLE[static_cast<std::size_t>(w.CURRENT_ELEMENT)]);
    // The outline correction advances before the element is drawn. Attribute 0 is selected again
    // only when the element drawing asks for it.
    YJKORR_STEP(p);
    if (draw_aperture_element(p)) SPLOT_ATTR(p, 0);
  }
}

}  // namespace

// For example, k = 2 gives "-x[mm]     +x[mm]", length 17. Kind 8 takes its text from selection
// 1..3, and any other kind gets an "undefiniert" text.
int EBBZ(int k, int selection, std::string& text) {
  std::string_view label;
  if (k >= 1 && k <= 7)
    label = LINE_KIND_TEXTS[k - 1];
  else if (k == 8)
    label = selection == 1 ? "2 * R11 * R12**2 * R16" : selection == 2 ? "r(1,2)" : selection == 3 ? "r(3,4)" : "+++ narmat undefiniert +++";
  else
    label = "+++ lollo undefiniert +++";
  text = std::string(label);
  return static_cast<int>(label.size());
}

void PLAPER(Program& p, int first, int last, int diagram, int display_mode, int drawing_mode, int kind,
            int window_flag, std::string_view title) {
  PlotSettings& ps = p.PLOT_SETTINGS;
  ApertureWalkState& w = p.APERTURE_WALK;
  CalcControl& c = p.CALC_CONTROL;
  const int n = diagram;
  const int caller_kind = c.DIAGRAM_KIND;
  // A kind > 0 overrides the caller's DIAGRAM_KIND for this call. The early return below comes
  // before the override; every later exit calls restore, so the caller's kind comes back.
  const int k = kind > 0 ? kind : caller_kind;
  // A kind outside 1..8 or a diagram outside ±1..256 draws nothing.
  if (k < 1 || k > 8 || n == 0 || n < -DIAGRAMS || n > DIAGRAMS) return;
  int m = drawing_mode;
  // The requested range and display mode are only taken while no aperture picture stands, and
  // drawing is then forced with m = 2. Once a picture stands, first and last do not move the
  // range.
  if (!ps.picture_flag[APERTURE_PICTURE]) {
    if (first > 0) ps.requested_first = first;
    if (last > 0) ps.requested_last = last;
    w.DISPLAY_MODE = display_mode == 4 ? 1 : display_mode;
    m = 2;
  }
  c.DIAGRAM_KIND = static_cast<std::int16_t>(k);
  const auto restore = [&] { c.DIAGRAM_KIND = static_cast<std::int16_t>(caller_kind); };
  take_extents(p, k);
  // Kinds 5 and 8 scale their lower extent by kind 1's lower/upper ratio. With kind 1 at upper 40
  // and lower 20, and kind 5's lower at 10, the lower extent becomes 20·10/40 = 5.
  if (k == 5 || k == 8) w.LOWER_EXTENT = lower_extent(p, 1) * w.LOWER_EXTENT / upper_extent(p, 1);

  // Mode 1 redraws only when the kind or either of its extents differs from the last drawing; a
  // standing picture is cleared first. Unchanged, nothing is drawn and only the window step at the
  // end runs.
  if (m == 1) {
    bool same = k == w.last_kind;
    for (int j = 0; j < 2; ++j) same = same && ps.WINDOW_SCALES[static_cast<std::size_t>(k)][static_cast<std::size_t>(j)] ==
                                                   w.last_extents[static_cast<std::size_t>(k - 1)][static_cast<std::size_t>(j)];
    if (!same) {
      if (ps.picture_flag[APERTURE_PICTURE]) LOESCH(p, 0);
      m = 2;
    }
  }
  const int a = APERTURE_KIND[k];
  if (m == 2 || m == 3) {
    // Keeps all eight kinds' extents (row j at index j − 1) and the kind for the next mode-1
    // comparison.
    for (int j = 1; j <= 8; ++j) w.last_extents[static_cast<std::size_t>(j - 1)] = ps.WINDOW_SCALES[static_cast<std::size_t>(j)];
    w.last_kind = k;
    // The requested range is clipped to 1..element count and then adjusted by VOBIS. An empty
    // result returns without drawing.
    int f = std::max(1, ps.requested_first);
    int t = std::min(p.ELEMENT_TABLE.count, ps.requested_last);
    VOBIS(p, f, t);
    ps.effective_first = f;
    ps.effective_last = t;
    if (f > t) return restore();
    c.APERTURE_PLOT_STATE = 0;
    std::memcpy(p.RESULT_BUFFER.values.data(), "PENV    ", 8);
    float right_edge = 0.0f;
    positions(p, f, t, w.S_START, right_edge);

    const bool report = p.RUN_FLAGS.REPORT_WORD != 0;
    // A new picture is begun only when none stands and no report is under way.
    if (!ps.picture_flag[APERTURE_PICTURE] && !report) {
      if (ps.picture_flag[WINDOW_IN_USE]) LOESCH(p, 0);
      ps.picture_flag[APERTURE_PICTURE] = true;
      ps.picture_flag[WINDOW_IN_USE] = true;
      std::string t28(title.substr(0, std::min<std::size_t>(28, title.size())));
      t28.resize(28, ' ');
      SPLOT_BEGIN(p, std::string_view(ps.picture_tag.view()), 102, t28);
      ps.PICTURE_NAME = "penv";
      p.DISPLAY_LIST.frame_flag.fill(false);
    }
    SPLOT_ATTR(p, 0);
    SPLOT_COMMENT(p, system_comment(p, " penv ---------------------------------------"));
    float s_from = w.S_START, s_to = right_edge;
    // window_flag 0 replaces the s range with the x range of diagram |n|'s window; its y values
    // are discarded.
    if (window_flag == 0) {
      float y0 = 0, y1 = 0;
      PLDIAG_GET_WINDOW(p, std::abs(n), s_from, s_to, y0, y1);
    }
    w.X_END = s_to;
    std::string labels;
    const int label_length = EBBZ(k, c.TERM_SELECTOR, labels);
    const auto aperture_window = [&] {
      c.DIAGRAM_KIND = static_cast<std::int16_t>(a);
      take_extents(p, a);
    };
    // Report phase 1 with n > 0 only stores the scales and returns without walking the elements.
    if (m == 2 && p.RUN_FLAGS.REPORT_WORD == 2) {
      // The report's second phase draws without a frame of its own.
    } else if (m == 2 && n > 0 && p.RUN_FLAGS.REPORT_WORD == 1) {
      PlotScales& sc = p.PLOT_SCALES;
      sc.x_min = s_from;
      sc.x_max = s_to;
      sc.y_min = -static_cast<float>(w.LOWER_EXTENT);
      sc.y_max = static_cast<float>(w.UPPER_EXTENT);
      sc.x_text = x_axis_text(p);
      sc.y_text = std::string_view(labels).substr(0, 64);
      sc.third_text = "";
      return restore();
    } else if (m == 2 && n > 0) {
      SPLOT_DIAGRAM(p, n, s_from, s_to, 0, x_axis_text(p), 16, 10, -static_cast<float>(w.LOWER_EXTENT),
                    static_cast<float>(w.UPPER_EXTENT), 0, labels, label_length, 10);
      p.DISPLAY_LIST.frame_flag[static_cast<std::size_t>(n)] = true;
      // When the outlines use another kind's extents, the labelled window is saved (x min, y min,
      // x max, y max) and its y range is set to the outline extents. The final step puts it back.
      if (a != k) {
        aperture_window();
        std::array<float, 4>& sw = p.PLOT_FRAME_STATE.saved_window;
        PLDIAG_GET_WINDOW(p, n, sw[0], sw[2], sw[1], sw[3]);
        PLDIAG_SET_WINDOW(p, n, sw[0], sw[2], -static_cast<float>(w.LOWER_EXTENT), static_cast<float>(w.UPPER_EXTENT));
        SPLOT_SELECT(p, n, 1);
      }
    } else if (m == 2) {
      aperture_window();
      SPLOT_DIAGRAM(p, -n, s_from, s_to, 0, " ", 0, 0, -static_cast<float>(w.LOWER_EXTENT),
                    static_cast<float>(w.UPPER_EXTENT), 0, " ", 0, 10);
    } else {
      // m = 3 draws into the present picture: the saved x range is used with the outline kind's
      // extents.
      aperture_window();
      const std::array<float, 4>& sw = p.PLOT_FRAME_STATE.saved_window;
      PLDIAG_SET_WINDOW(p, n, sw[0], sw[2], -static_cast<float>(w.LOWER_EXTENT), static_cast<float>(w.UPPER_EXTENT));
      SPLOT_SELECT(p, n, 1);
    }
    p.PLOT_DEVICE.CURRENT_SET[static_cast<std::size_t>(std::abs(n))] = 1;

    walk(p, f, t);
    SPLOT_ATTR(p, 0);
    // The beam axis at y = 0 from S_START to X_END: pen code 3 moves, 2 draws.
    SPLOT(p, w.S_START, 0.0f, 3);
    SPLOT(p, w.X_END, 0.0f, 2);
    SPLOT_FILL(p, 1);
    // The header and status line are only set when the call gave an explicit range start.
    if (first > 0) {
      set_header(p, first, last, display_mode, caller_kind);
      STATUP(p, 0);
    }
    // With m = 3 the segment is left open for the caller.
    if (m != 3) SPLOT_SEGMENT(p);
  }
  // Puts back the saved window of a labelled diagram when the caller's kind draws outlines in
  // another kind's window. A caller kind outside 1..8 looks up entry 1, whose value 1 differs from
  // it, so the window is restored then too.
  if (n > 0 && APERTURE_KIND[caller_kind >= 1 && caller_kind <= 8 ? caller_kind : 1] != caller_kind) {
    const std::array<float, 4>& sw = p.PLOT_FRAME_STATE.saved_window;
    PLDIAG_SET_WINDOW(p, n, sw[0], sw[2], sw[1], sw[3]);
    SPLOT_SELECT(p, n, 1);
  }
  restore();
}

}  // namespace tarvo
