// The icon artwork and the envelope window's icon bar. Each picture is a path of moves and draws in
// the offsets of its cell (0..1, y upwards), written as text "M x,y D x,y ..." and read once.
#include "plots/icon_bar.h"

#include <array>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "model/undo_journal.h"
#include "plotlib/diagram_frames.h"
#include "plotlib/pen_plot.h"
#include "plotlib/plot_attributes.h"
#include "plots/display_list.h"
#include "plots/status_line.h"
#include "program/program.h"

namespace tarvo {

namespace {

// One step of an icon picture; PROV_ICON adds the cell's left edge to x and hands pen to XSPLOT
// unchanged.
struct Stroke {
  float x, y;
  int pen;  // 3 move, 2 draw
};
using Picture = std::vector<Stroke>;

// Reads "M x,y D x,y D x,y M ..." into strokes.
Picture parse(std::string_view text) {
  Picture out;
  // A number met before any letter starts with a move, so the first point of a text always lifts
  // the pen.
  int pen = 3;
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == 'M' || c == 'D') {
      // A letter sets the pen for the next point only; after that point the pen falls back to
      // draw, so "D.1,.2 .3,.4" draws to both points.
      pen = c == 'M' ? 3 : 2;
      ++i;
      continue;
    }
    if (c == ' ') {
      ++i;
      continue;
    }
    char* end = nullptr;
    // strtof needs a terminated string, which a string_view slice is not, so the rest of the text
    // is copied for each point.
    const std::string rest(text.substr(i));
    const float x = std::strtof(rest.c_str(), &end);
    const std::size_t comma = static_cast<std::size_t>(end - rest.c_str());
    // y is read from one past the character where x stopped, the comma; i then advances by where y
    // stopped. Example, rest ".5,.8 M..": x 0.5 stops at offset 2, y is read from offset 3 as 0.8
    // and stops at offset 5, so i moves 5 to the space.
    const float y = std::strtof(rest.c_str() + comma + 1, &end);
    i += static_cast<std::size_t>(end - rest.c_str());
    out.push_back({x, y, pen});
    pen = 2;
  }
  return out;
}

// Fragments shared by several pictures; set() joins them in front of, or with, a picture's own
// strokes.
constexpr std::string_view AXES = "M.1,.5 D.9,.5 D.8,.55 D.9,.5 D.8,.45 M.5,.1 D.5,.9 D.55,.8 D.5,.9 D.45,.8 ";
constexpr std::string_view OCTAGON = "M.2,.2 D.1,.3 D.1,.7 D.2,.8 D.8,.8 D.9,.7 D.9,.3 D.8,.2 D.2,.2 ";
constexpr std::string_view PLUS_MINUS = "M.1,.58 D.36,.58 M.23,.45 D.23,.71 M.1,.35 D.36,.35 ";
constexpr std::string_view TILTED_RING =
    "M.78,.62 D.62,.78 D.4,.76 D.22,.6 D.22,.38 D.38,.22 D.6,.24 D.78,.4 D.78,.62 ";
constexpr std::string_view WEDGE = "M.15,.3 D.5,.5 D.15,.7 D.15,.3 M.65,.15 D.65,.85 ";

// The picture texts of ids 1..70; empty: frame only.
std::array<std::string, ICON_COUNT + 1> picture_texts() {
  // Ids left unset here, such as 8, 9 and those past 61, keep an empty text, parse to an empty
  // picture, and PROV_ICON draws only their frame.
  std::array<std::string, ICON_COUNT + 1> t{};
  // Joins up to three fragments into the text of one id.
  auto set = [&t](int id, std::string_view a, std::string_view b = {}, std::string_view c = {}) {
    t[static_cast<std::size_t>(id)] = std::string(a) + std::string(b) + std::string(c);
  };
  set(1, "M.4,.4 D.4,.6 D.6,.6 D.6,.4 D.4,.4 M.1,.2 D.3,.4 D.7,.6 D.9,.65");
  set(2, "M.2,.3 D.3,.7 D.5,.8 D.7,.7 D.8,.3 M.15,.5 D.2,.3 D.35,.45");
  set(3, "M.2,.3 D.3,.7 D.5,.8 D.7,.7 D.8,.3 M.85,.5 D.8,.3 D.65,.45");
  set(4, "M.1,.5 D.9,.5 M.15,.55 D.5,.8 D.85,.55 M.15,.45 D.5,.2 D.85,.45 "
         "M.5,.55 D.5,.75 D.45,.68 M.5,.75 D.55,.68 M.5,.45 D.5,.25 D.45,.32 M.5,.25 D.55,.32");
  set(5, "M.3,.3 D.7,.3 D.5,.65 D.3,.3 M.3,.3 D.1,.15 M.7,.3 D.9,.15 M.5,.65 D.5,.9");
  set(6, AXES, "M.6,.6 D.7,.6 D.7,.7 D.6,.7 D.6,.6");
  set(7, "M.2,.5 D.8,.5 M.3,.2 D.7,.8 M.7,.2 D.3,.8");
  set(10, "M.35,.7 D.4,.8 D.6,.8 D.65,.7 D.5,.55 D.5,.4 M.5,.25 D.5001,.25");
  set(11, AXES, "M.3,.3 D.3001,.3 M.3,.7 D.3001,.7 M.7,.3 D.7001,.3 M.7,.7 D.7001,.7 M.3,.5 D.3001,.5 "
                "M.7,.5 D.7001,.5 M.5,.3 D.5001,.3 M.5,.7 D.5001,.7");
  set(12, AXES, "M.2,.3 D.6,.8 M.4,.2 D.8,.7 M.2,.6 D.6,.2 M.4,.8 D.8,.4");
  set(13, AXES, TILTED_RING);
  set(14, AXES, "M.2,.2 D.8,.8");
  set(15, "M.2,.5 D.25,.75 D.5,.85 D.75,.75 D.8,.5 D.75,.3 D.55,.25 M.62,.32 D.55,.25 D.62,.18");
  set(16, "M.3,.35 D.2,.45 D.2,.65 D.3,.75 D.5,.75 D.6,.65 D.6,.45 D.5,.35 D.3,.35 M.58,.4 D.85,.15 "
          "M.3,.55 D.5,.55 M.4,.45 D.4,.65");
  set(17, "M.3,.35 D.2,.45 D.2,.65 D.3,.75 D.5,.75 D.6,.65 D.6,.45 D.5,.35 D.3,.35 M.58,.4 D.85,.15 "
          "M.3,.55 D.5,.55");
  set(18, AXES, "M.3,.65 D.3001,.65 M.65,.75 D.6501,.75 M.7,.35 D.7001,.35 M.35,.3 D.3501,.3");
  set(19, "M.3,.35 D.7,.35 D.7,.65 D.3,.65 D.3,.35 M.1,.5 D.9,.5 D.8,.55 M.9,.5 D.8,.45");
  set(20, "M.2,.1 D.2,.8 M.3,.1 D.3,.6 M.4,.1 D.4,.4 M.5,.1 D.5,.3 M.6,.1 D.6,.4 M.7,.1 D.7,.6 M.8,.1 D.8,.8");
  set(21, "M.15,.2 D.85,.2 M.15,.35 D.85,.35 M.15,.5 D.85,.5 M.15,.65 D.85,.65 M.15,.8 D.85,.8");
  set(22, "M.5,.9 D.58,.58 D.9,.5 D.58,.42 D.5,.1 D.42,.42 D.1,.5 D.42,.58 D.5,.9");
  set(23, "M.45,.55 D.5,.9 D.55,.55 M.55,.55 D.85,.72 D.6,.48 M.6,.48 D.85,.28 D.55,.45 "
          "M.55,.45 D.5,.1 D.45,.45 M.45,.45 D.15,.28 D.4,.48 M.4,.48 D.15,.72 D.45,.55");
  set(24, "M.3,.2 D.3,.8 D.3,.5 D.7,.5 D.7,.8 D.7,.2");
  set(25, OCTAGON);
  set(26, OCTAGON, "M.2,.35 D.8,.65 M.2,.65 D.8,.35");
  set(27, "M.2,.4 D.8,.4 M.2,.6 D.8,.6 M.4,.2 D.4,.8 M.6,.2 D.6,.8");
  set(28, WEDGE, "M.65,.5 D.8,.5");
  set(29, "M.45,.2 D.45,.8 M.55,.2 D.55,.8 M.4,.5 D.1,.5 D.18,.55 M.1,.5 D.18,.45 "
          "M.6,.5 D.9,.5 D.82,.55 M.9,.5 D.82,.45");
  set(30, "M.15,.2 D.15,.8 M.85,.2 D.85,.8 M.2,.5 D.45,.5 D.37,.55 M.45,.5 D.37,.45 "
          "M.8,.5 D.55,.5 D.63,.55 M.55,.5 D.63,.45");
  set(31, "M.35,.2 D.65,.2 D.65,.8 D.35,.8 D.35,.2 M.6,.5 D.15,.5 D.22,.55 M.15,.5 D.22,.45");
  set(32, "M.35,.2 D.65,.2 D.65,.8 D.35,.8 D.35,.2 M.4,.5 D.85,.5 D.78,.55 M.85,.5 D.78,.45");
  set(33, "M.15,.15 D.85,.15 D.85,.85 D.15,.85 D.15,.15");
  set(34, "M.15,.3 D.4,.7 M.15,.7 D.4,.3 M.6,.7 D.72,.5 D.85,.7 M.72,.5 D.72,.3");
  set(35, PLUS_MINUS, "M.55,.3 D.85,.7 M.55,.7 D.85,.3");
  set(36, PLUS_MINUS, "M.55,.7 D.7,.5 D.85,.7 M.7,.5 D.7,.3");
  set(37, "M.1,.8 D.5,.6 D.9,.8 M.1,.2 D.5,.4 D.9,.2 M.3,.15 D.3,.85 M.7,.15 D.7,.85");
  set(38, "M.1,.5 D.9,.5 M.1,.5 D.3,.7 D.7,.7 D.9,.5 D.7,.3 D.3,.3 D.1,.5");
  set(39, "M.1,.2 D.4,.2 D.4,.3 D.9,.3 M.1,.25 D.35,.25 D.35,.35 D.9,.35 M.4,.45 D.6,.45 D.5,.8 D.4,.45");
  set(40, "M.7,.8 D.3,.5 D.7,.2");
  set(41, "M.3,.8 D.7,.5 D.3,.2");
  set(42, "M.8,.8 D.4,.5 D.8,.2 M.6,.8 D.2,.5 D.6,.2");
  set(43, "M.2,.8 D.6,.5 D.2,.2 M.4,.8 D.8,.5 D.4,.2");
  set(44, "M.1,.1 D2.9,.1 D2.9,.2 D.1,.2 D.1,.1");
  set(45, "M.1,.5 D.3,.68 D.5,.73 D.7,.68 D.9,.5 D.7,.32 D.5,.27 D.3,.32 D.1,.5");
  set(46, "M.1,.3 D.1,.7 M.15,.3 D.35,.7 M.15,.7 D.35,.3 M.4,.3 D.4,.7 "
          "M.55,.3 D.55,.7 M.6,.7 D.7,.5 D.8,.7 M.7,.5 D.7,.3 M.85,.3 D.85,.7");
  set(47, "M.4,.15 D.4,.75 D.5,.85 D.6,.8 D.6,.65 D.45,.57 D.65,.5 D.65,.35 D.5,.28 D.4,.33");
  set(48, "M.35,.15 D.35,.7 M.35,.4 D.45,.32 D.55,.35 D.6,.45 D.6,.7 M.6,.4 D.65,.32 D.7,.35");
  set(49, PLUS_MINUS, "M.55,.7 D.85,.7 D.55,.3 D.85,.3");
  // The two boxes are used only by pictures 50 and 51.
  constexpr std::string_view LOWER_BOX = "M.2,.16 D.1,.22 D.1,.58 D.2,.64 D.8,.64 D.9,.58 D.9,.22 D.8,.16 D.2,.16 ";
  constexpr std::string_view UPPER_BOX = "M.2,.68 D.1,.72 D.1,.88 D.2,.92 D.8,.92 D.9,.88 D.9,.72 D.8,.68 D.2,.68 ";
  set(50, LOWER_BOX, UPPER_BOX, "M.2,.72 D.8,.88 M.2,.88 D.8,.72");
  set(51, LOWER_BOX, UPPER_BOX);
  set(52, "M.1,.5 D.3,.6 D.7,.6 D.9,.5 D.7,.4 D.3,.4 D.1,.5 M.1,.5 D.3,.7 D.7,.7 D.9,.5 D.7,.3 D.3,.3 D.1,.5 "
          "M.1,.5 D.3,.8 D.7,.8 D.9,.5 D.7,.2 D.3,.2 D.1,.5");
  set(53, OCTAGON, "M.3,.3 D.7,.3 D.5,.7 D.3,.3 M.5,.4 D.5,.6");
  set(54, "M.1,.8 D.5,.6 D.9,.8 M.1,.2 D.5,.4 D.9,.2 M.25,.15 D.25,.85 M.5,.15 D.5,.85 M.75,.15 D.75,.85");
  set(55, WEDGE, "M.65,.5 D.55,.5");
  set(56, "M.1,.5 D.9,.5 M.45,.9 D.45,.62 D.55,.62 D.55,.9 M.45,.1 D.45,.38 D.55,.38 D.55,.1");
  set(57, "M.15,.3 D.35,.3 D.25,.5 D.15,.3 M.25,.5 D.25,.7 M.4,.35 D.6,.35 D.5,.55 D.4,.35 M.5,.55 D.5,.75 "
          "M.65,.4 D.85,.4 D.75,.6 D.65,.4 M.75,.6 D.75,.8");
  set(58, TILTED_RING, "M.64,.56 D.56,.64 D.44,.63 D.36,.55 D.36,.44 D.44,.36 D.56,.37 D.64,.45 D.64,.56");
  set(59, TILTED_RING, "M.3,.3 D.7,.3 D.5,.7 D.3,.3 M.3,.3 D.15,.2 M.7,.3 D.85,.2 M.5,.7 D.5,.88");
  set(60, WEDGE, "M.65,.4 D.8,.4 M.65,.6 D.8,.6");
  set(61, "M.15,.3 D.15,.75 D.35,.5 D.55,.75 D.55,.3 M.6,.2 D.7,.35 M.6,.35 D.7,.2 M.75,.2 D.85,.35 M.75,.35 D.85,.2");
  return t;
}

const std::array<Picture, ICON_COUNT + 1>& pictures() {
  // Built once, at the first call, from all texts including the empty index 0; later calls return
  // the same parsed array.
  static const std::array<Picture, ICON_COUNT + 1> all = [] {
    std::array<Picture, ICON_COUNT + 1> out{};
    const auto texts = picture_texts();
    for (std::size_t k = 0; k < texts.size(); ++k) out[k] = parse(texts[k]);
    return out;
  }();
  return all;
}

// Colour sets of the states 1..3: fill colour, fill style, fill pattern, line colour, style, width.
constexpr std::array<std::array<int, 7>, 4> STATE_ATTRIBUTES{{
    {6, 0, 2, 1, 1, 1, 1},
    {6, 0, 1, 1, 15, 1, 1},
    {6, 0, 2, 1, 1, 1, 1},
    {6, 6, 2, 1, 1, 1, 1},
}};

}  // namespace

const IconBarTables& ICON_BAR_TABLES() {
  // Slot 9 holds -27: every loop in ICONLEISTE skips ids that are not positive, so that slot gets
  // no state and is not drawn. Slots 10, 13, 22 and 25 are empty. The eight kind icons all sit in
  // slots 14..21.
  static const IconBarTables t{
      {0, 7, 1, 2, 3, 4, 37, 54, 10, -27, 0, 29, 33, 0, 34, 35, 36, 46, 47, 48, 49, 61, 0, 38, 39, 0, 50, 51, 26, 52, 25, 53},
      {0, 3, 2, 2, 2, 2, 2, 2, 3, 3, 0, 3, 3, 0, 3, 3, 3, 3, 3, 3, 3, 1, 0, 3, 3, 0, 1, 1, 1, 1, 1, 1},
      {0, 0, 1, 0, 0, 0, 2, 3, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
      {0, 34, 35, 36, 46, 47, 48, 49, 61},
  };
  return t;
}

// Kept apart from the recorded plot calls so that icon drawing never enters the display list.
void XSPLOT(Program& p, float x, float y, int ipen) { PLOTX(p, x, y, ipen); }

void PROV_ICON(Program& p, int id, float x, int state) {
  // An id outside 1..70 draws nothing, not even the frame.
  if (id < 1 || id > ICON_COUNT) return;
  const float w = id == 44 ? 3.0f : 1.0f;
  // The sign is dropped and 0 or values past 3 are pulled to the nearest set, so row 0 of
  // STATE_ATTRIBUTES is never chosen; state -2 uses set 2.
  const int set = std::clamp(std::abs(state), 1, 3);
  SETGRATTX(p, STATE_ATTRIBUTES[static_cast<std::size_t>(set)]);
  // The frame is inset 0.05 in the cell: x from x+0.05 to x+w-0.05 (x+2.95 for icon 44), y from
  // 0.05 to 0.95.
  XSPLOT(p, x + 0.05f, 0.05f, 3);
  XSPLOT(p, x + 0.05f, 0.95f, 2);
  XSPLOT(p, x + w - 0.05f, 0.95f, 2);
  XSPLOT(p, x + w - 0.05f, 0.05f, 2);
  XSPLOT(p, x + 0.05f, 0.05f, 2);
  // The frame is finished as its own path before the picture strokes begin; the strokes are
  // finished with mode 1 at the end.
  FILLAREAX(p, 3);
  // Icon 33 in a negative state: the narrow upright rectangle.
  const bool narrow = id == 33 && state < 0;
  for (const Stroke& s : pictures()[static_cast<std::size_t>(id)]) {
    // Squeezes icon 33's square, x 0.15..0.85, into 0.35..0.65: x 0.15 maps to 0.35 and 0.85 to
    // 0.35 + 0.7·0.3/0.7 = 0.65.
    const float sx = narrow ? 0.35f + (s.x - 0.15f) * (0.3f / 0.7f) : s.x;
    XSPLOT(p, x + sx, s.y, s.pen);
  }
  FILLAREAX(p, 1);
}

void ICONLEISTE(Program& p) {
  const IconBarTables& t = ICON_BAR_TABLES();
  EnvelopeWindowState& w = p.ENVELOPE_WINDOW_STATE;
  const SettingsVariables& v = p.SETTINGS_VARIABLES;
  auto& state = w.icon_state;
  auto st = [&state](int id) -> std::int32_t& { return state[static_cast<std::size_t>(id)]; };
  STATUP(p, 0);
  // The diagram spans x 1..32 and y 0..1, so slot s gets the unit cell starting at x = s, the cell
  // PROV_ICON draws into.
  HPBOX_DIAGRAM(p, 5, 1.0f, 32.0f, 0, " ", 0, 0, 0.0f, 1.0f, 0, " ", 0, 0);
  HPBOX_SUBDIAGRAM(p, 5, 1);
  SPLOT_ATTR(p, 0);
  // A slot is unusable when its bit 1 is clear and extgraphik is 0, or its bit 0 is clear and
  // intergraph is 0. Example: slots 2..7 carry flags 2, so with intergraph 0 they are inactive
  // whatever extgraphik is.
  auto usable = [&](int slot) {
    const int f = t.flags[static_cast<std::size_t>(slot)];
    return !(((f & 2) == 0 && v.extgraphik == 0) || ((f & 1) == 0 && v.intergraph == 0));
  };
  // Takes the first slot holding the id; an id on no slot counts as unusable, so it is never
  // switched on below.
  auto usable_icon = [&](int id) {
    for (int s = 1; s <= ENVELOPE_BAR_SLOTS; ++s)
      if (t.icon[static_cast<std::size_t>(s)] == id) return usable(s);
    return false;
  };
  // Base pass: each drawn icon is available or inactive; the steps below override it, and the last
  // assignment wins.
  for (int s = 1; s <= ENVELOPE_BAR_SLOTS; ++s) {
    const int id = t.icon[static_cast<std::size_t>(s)];
    if (id > 0) st(id) = usable(s) ? 2 : 1;
  }
  // Bit 0 of the undo state keeps icon 2, u/2 keeps icon 3. u = 1: icon 2 keeps its base state,
  // icon 3 turns inactive; u = 2: the reverse.
  const int u = UNDO_STATE(p);
  if (u % 2 == 0) st(2) = 1;
  if (u / 2 == 0) st(3) = 1;
  if (p.CALC_CONTROL.FIT_ROW_COUNT <= 0) st(4) = 1;
  // These icons show on only while usable; an unusable one stays inactive even when its condition
  // holds.
  if (w.envelope_variant == 2 && usable_icon(38)) st(38) = 3;
  if (w.second_curve == 1 && usable_icon(39)) st(39) = 3;
  if (v.penloepen == 2 && usable_icon(52)) st(52) = 3;
  if (v.autoupdate == 1 && usable_icon(53)) st(53) = 3;
  // Icon 33 always gets ±2 here, whatever its slot allows; the sign picks its narrow picture. A
  // pending selection just below can still raise it to 3, which is positive and so shows the
  // square picture.
  st(33) = w.view_flag == 1 ? 2 : -2;
  // An icon whose selection is still collecting clicks shows on.
  if (w.clicks_received < w.clicks_needed && w.selected_slot > 0) {
    const int id = t.icon[static_cast<std::size_t>(w.selected_slot)];
    if (id > 0) st(id) = 3;
  }
  // The eight kind icons are forced to available, or on for the current kind, even when their slot
  // is unusable; a DIAGRAM_KIND outside 1..8 leaves all eight available.
  for (int k = 1; k <= 8; ++k) st(t.kind_icon[static_cast<std::size_t>(k)]) = k == p.CALC_CONTROL.DIAGRAM_KIND ? 3 : 2;
  for (int s = 1; s <= ENVELOPE_BAR_SLOTS; ++s) {
    const int id = t.icon[static_cast<std::size_t>(s)];
    // The states stay in icon_state after the call, so ids not on the bar keep whatever they held.
    if (id > 0) PROV_ICON(p, id, static_cast<float>(s), st(id));
  }
}

}  // namespace tarvo
