// The orbit-correction panel: its start with the reference pass, the refresh of the selected line
// of the device table, the text exchange with the dialogs, the button actions and the position
// display. It reaches the devices only through VAZUVA and the fit only through SUFKOP and SUFKAT.
#include "operator/orbit_panel.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "codes/device_file.h"
#include "diagnostics/monitor_readings.h"
#include "interp/output_path.h"
#include "model/element_queries.h"
#include "model/preparation_pass.h"
#include "online/device_access.h"
#include "operator/element_picking.h"
#include "optics/matrix_engine.h"
#include "platform/fio/internal_file.h"
#include "platform/fio/iostat.h"
#include "plots/envelope_window.h"
#include "program/program.h"
#include "shell/window_services.h"

namespace tarvo {

namespace {

using std::size_t;

// Indexed by steerer i = 1..4 (entry 0 unused). Each kick field k is followed by its reference
// field k+1, labelled "ref:". refresh fills 21 and 25 from the horizontal steerers and 23 and 27
// from the vertical ones, so the steerers of one plane are i and i+2.
constexpr int KICK_FIELD[5] = {0, 21, 23, 25, 27};   // c(i): kick field of steerer i
// Indexed by grid plane j = 1..4: 31 and 34 are the horizontal and vertical planes of grid 1, 38
// and 41 those of grid 2. Each target field k sits between the actual field k−1 and the radius
// field k+1, and all three share one element.
constexpr int TARGET_FIELD[5] = {0, 31, 34, 38, 41};  // p(j): target field of grid plane j
// Indexed by a field's FELD_FMT value. Format 0 holds the grid-name fields 29 and 36, which take
// no typed values. Format 2 adds the 3P scale factor and is used by the steerer and reference
// fields 21..28.
constexpr const char* FORMAT[3] = {"", "(F6.2)", "(3P,F6.2)"};
// The same formats over the whole work text, so that an appended decimal point is always read.
constexpr const char* READ_FORMAT[3] = {"", "(F16.2)", "(3P,F16.2)"};

OrbitPanel& panel(Program& p) { return p.OPERATOR_STATE.orbit.ORBIT_PANEL; }
CenteringData& table(Program& p) { return p.CENTERING_DATA; }
// Every table index goes through here, so a negative int would wrap to a huge index; callers keep
// their indices at 0 or above.
size_t z(int i) { return static_cast<size_t>(i); }

void zero_lines(Program& p) { ZEISIG(p, 0, 0); }

// The static initial values of the panel record.
void initialise(OrbitPanel& o) {
  // MR_X and MR_X_FELD both call this, so the flag keeps later starts from overwriting texts and
  // formats the panel has since changed.
  if (o.initialised) return;
  o.initialised = true;
  const char* buttons[14] = {"",           "Steerer  lesen", "........ lesen", "........ lesen", "Korr.berechnen",
                             "Korr. setzen", "Korrekturen ber.+setzen", "<---", "--->", "Undo hor.",
                             "Undo ver.",    "Plot",           "<diagnose>",     "Ende"};
  // Only buttons 1..13 have a text; any further buttons up to PANEL_BUTTONS stay blank.
  for (int k = 1; k <= PANEL_BUTTONS; ++k) o.KNOPF_TEXT[z(k)] = k <= 13 ? buttons[k] : "";
  for (int k = 1; k <= PANEL_CONTROLS; ++k) {
    // For example, k = 25 gives 2, k = 36 gives 0 and k = 40 gives 1. The button slots 1..20 also
    // get format 1.
    o.FELD_FMT[z(k)] = k <= 20 ? 1 : k <= 28 ? 2 : (k == 29 || k == 36) ? 0 : 1;
    // Element 1 means "no element" throughout: every test treats e <= 1 as a missing device.
    o.FELD_EL[z(k)] = 1;
  }
  // Entry 0 never equals a monitor element, so set_monitor_value's look at field jd+1 for the last
  // field never counts as a match.
  o.FELD_EL[z(PANEL_CONTROLS + 1)] = 0;
  for (int k = 21; k <= PANEL_CONTROLS; ++k) {
    o.FELD_TEXT[z(k)] = " 12.34";
    o.FELD_LABEL[z(k)] = "";
  }
  for (int k : {22, 24, 26, 28}) o.FELD_LABEL[z(k)] = "     ref:";
  for (int k : {30, 37}) o.FELD_LABEL[z(k)] = "     Ist:";
  for (int k : {31, 38}) o.FELD_LABEL[z(k)] = "    Soll:";
  for (int k : {32, 39}) o.FELD_LABEL[z(k)] = "  Radius:";
  for (int k : {33, 34, 35, 40, 41, 42}) o.FELD_LABEL[z(k)] = "        .";
}

// A line is usable when it lies within both the device count and the table size, its line entry is
// positive and its kind is at most 8. move_line and MR_X pick lines only by this test.
bool usable_line(const CenteringData& c, int s) {
  return s >= 1 && s <= std::min(c.MBA_COUNT, MBA_ROWS) && c.MBA_LINE[z(s)] > 0 && c.MBA_KIND[z(s)] <= 8;
}

std::string formatted(int format, double value) {
  return fio::format_record(FORMAT[format], {value});
}

// Shows `value` in field `k`: its value, its text in the field's format, its flag.
void show(OrbitPanel& o, int k, double value) {
  // Setting FELD_NEU makes the next MR_X_FELD write this text into the dialog, whatever the dialog
  // currently holds.
  o.FELD_WERT[z(k)] = value;
  o.FELD_TEXT[z(k)] = formatted(o.FELD_FMT[z(k)], value);
  o.FELD_NEU[z(k)] = true;
}

// Writes `text` into the first n characters of `buffer` and blanks the rest.
void put(std::string& buffer, int n, std::string_view text) {
  // n is clamped to 0..buffer size, so n = 0 blanks the whole buffer. Example: buffer "abcdef", n
  // = 3, text "XY" gives "XY " for the first three characters and then blanks the rest, so the
  // buffer becomes "XY    ".
  const size_t used = std::min(buffer.size(), z(std::max(n, 0)));
  std::string padded(text.substr(0, std::min(text.size(), used)));
  padded.resize(used, ' ');
  buffer.replace(0, used, padded);
  std::fill(buffer.begin() + static_cast<std::ptrdiff_t>(used), buffer.end(), ' ');
}

bool same_start(std::string_view a, std::string_view b, int n) {
  // Both sides are cut or blank-padded to n characters, so "ab" and "ab  " match when n = 4.
  const size_t k = z(std::max(n, 0));
  std::string x(a.substr(0, std::min(a.size(), k))), y(b.substr(0, std::min(b.size(), k)));
  x.resize(k, ' ');
  y.resize(k, ' ');
  return x == y;
}

// The element a device name of line s stands for (1 none). A blank name stands for nothing: a
// label lookup would find the first element without a label.
int device_element(Program& p, int s, int slot, int type) {
  FixedText<16>& name = table(p).MBA_DEVICE[z(s)][z(slot)];
  if (name.is_blank() || name[0] == '\0') return 1;
  // ELPICK's result is shifted by one, so a result of 0 lands on the "none" value 1.
  return ELPICK(p, name, type) + 1;
}

// The vertical plane of a grid: its own monitor, or the partner of the horizontal one.
int vertical_monitor(Program& p, int found, int horizontal) {
  const ElementTable& t = p.ELEMENT_TABLE;
  // A found element that is not of the horizontal-grid type 29 is taken as the vertical plane
  // itself.
  if (found > 1 && t.type(found) != 29) return found;
  const int e = found > 1 ? found : horizontal;
  if (e <= 1) return 1;
  // When the vertical name is blank, or names a type-29 element, the partner of that element (or
  // of the horizontal monitor) is used. The partner counts only if it is a different element of
  // type ±30.
  const int partner = ELPART(p, e, -1, 2);
  return partner != e && std::abs(t.type(partner)) == 30 ? partner : 1;
}

void hide(OrbitPanel& o, std::initializer_list<int> controls) {
  // Status 3 is what MR_X_FELD reports as hidden.
  for (int k : controls) o.FELD_STATUS[z(k)] = 3;
}
void hide_range(OrbitPanel& o, int from, int to) {
  for (int k = from; k <= to; ++k) o.FELD_STATUS[z(k)] = 3;
}

// The grid name of a button: name a, or name b when a is blank.
std::string grid_name(const CenteringData& c, int s, int a, int b) {
  const FixedText<16>& first = c.MBA_DEVICE[z(s)][z(a)];
  return (first.is_blank() ? c.MBA_DEVICE[z(s)][z(b)] : first).str();
}

// A steerer label: the name right-aligned to column 8 and ":" in column 9 (names are cut to 8).
std::string steerer_label(const FixedText<16>& name) {
  std::string n = name.trimmed().substr(0, 8);
  if (!n.empty() && n[0] == '\0') n.clear();
  // The substr to 8 keeps the padding count at zero or more. For example, "SH12" becomes four
  // blanks followed by "SH12:".
  return std::string(8 - n.size(), ' ') + n + ":";
}

void refresh(Program& p) {
  OrbitPanel& o = panel(p);
  const CenteringData& c = table(p);
  ElementTable& t = p.ELEMENT_TABLE;
  const int s = c.MBA_CURRENT;
  // Every control is first made visible again, so controls hidden for the previous line do not
  // stay hidden.
  std::fill(o.FELD_STATUS.begin(), o.FELD_STATUS.end(), 0);
  // Elements.
  o.FELD_EL[21] = device_element(p, s, MBA_H_STEERER_1, 21);
  o.FELD_EL[23] = device_element(p, s, MBA_V_STEERER_1, 22);
  o.FELD_EL[25] = device_element(p, s, MBA_H_STEERER_2, 21);
  o.FELD_EL[27] = device_element(p, s, MBA_V_STEERER_2, 22);
  o.FELD_EL[31] = device_element(p, s, MBA_H_GRID_1, 29);
  o.FELD_EL[34] = vertical_monitor(p, device_element(p, s, MBA_V_GRID_1, 30), o.FELD_EL[31]);
  o.FELD_EL[38] = device_element(p, s, MBA_H_GRID_2, 29);
  o.FELD_EL[41] = vertical_monitor(p, device_element(p, s, MBA_V_GRID_2, 30), o.FELD_EL[38]);
  // Targets; the actual and radius fields share their plane's element.
  for (int j = 1; j <= 4; ++j) {
    const int k = TARGET_FIELD[j];
    o.FELD_WERT[z(k)] = c.MBA_TARGET[z(s)][z(j)];
    // set_monitor_value relies on this sharing to tell target, actual and radius fields apart.
    o.FELD_EL[z(k - 1)] = o.FELD_EL[z(k + 1)] = o.FELD_EL[z(k)];
  }
  // Missing devices hide their controls.
  for (int i = 1; i <= 4; ++i) o.steerer_missing[z(i)] = o.FELD_EL[z(KICK_FIELD[i])] <= 1;
  const auto& m = o.steerer_missing;
  // A missing first steerer of a plane hides that whole plane: its undo button, both steerers with
  // their references, and the field triples of both grids. A missing second steerer hides only its
  // own fields and its second-grid triple.
  if (m[1]) hide(o, {9, 21, 22, 25, 26, 30, 31, 32, 37, 38, 39});
  if (m[2]) hide(o, {10, 23, 24, 27, 28, 33, 34, 35, 40, 41, 42});
  if (m[3]) hide(o, {25, 26, 37, 38, 39});
  if (m[4]) hide(o, {27, 28, 40, 41, 42});
  if (m[3] && m[4]) hide(o, {3, 36});
  if (m[1] && m[2]) hide(o, {2, 3, 29, 36});
  // Texts.
  const std::string grid1 = grid_name(c, s, MBA_H_GRID_1, MBA_V_GRID_1);
  const std::string grid2 = grid_name(c, s, MBA_H_GRID_2, MBA_V_GRID_2);
  o.KNOPF_TEXT[2] = grid1 + " lesen";
  o.KNOPF_TEXT[3] = grid2 + " lesen";
  o.FELD_LABEL[29] = FixedText<16>(grid1).trimmed();
  o.FELD_LABEL[36] = FixedText<16>(grid2).trimmed();
  for (int i = 1; i <= 4; ++i) o.FELD_LABEL[z(KICK_FIELD[i])] = steerer_label(c.MBA_DEVICE[z(s)][z(i)]);
  // At the first or last usable line the "<---" or "--->" button is greyed (status 2), matching
  // move_line's early return.
  if (s == o.first_line) o.FELD_STATUS[7] = 2;
  if (s == o.last_line) o.FELD_STATUS[8] = 2;
  // Steerers.
  for (int i = 1; i <= 4; ++i) {
    const int k = KICK_FIELD[i];
    const int e = o.FELD_EL[z(k)];
    if (e <= 1) continue;
    // When the element yields no kick, the field keeps its previous value.
    if (const auto kick = steerer_kick(p, e)) o.FELD_WERT[z(k)] = *kick;
    show(o, k, o.FELD_WERT[z(k)]);
    // During MR_X's reference pass the current kick is stored as this line's reference. Later
    // refreshes only show it again in field k+1, and the undo buttons restore it.
    if (o.capture && s >= 1 && s <= MBA_ROWS) o.REF_KICK[z(i)][z(s)] = o.FELD_WERT[z(k)];
    show(o, k + 1, s >= 1 && s <= MBA_ROWS ? o.REF_KICK[z(i)][z(s)] : 0.0);
  }
  o.capture = false;
  // Grid planes.
  for (int j = 1; j <= 4; ++j) {
    const int k = TARGET_FIELD[j];
    const int e = o.FELD_EL[z(k)];
    // Pass mode 4 is MR_X's reference pass: the actual position is set equal to the target.
    // Otherwise the position is read from the element as parameter 8 times parameter 4, the same
    // expression POSNAZI shows.
    if (o.pass_mode == 4) {
      o.FELD_WERT[z(k - 1)] = o.FELD_WERT[z(k)];
    } else if (e > 1) {
      o.FELD_WERT[z(k - 1)] = t.param(e, 8) * t.param(e, 4);
    }
    if (e > 1) {
      // The element keeps the radius unscaled in parameter 6, and target and actual scaled by
      // parameter 8 in parameters 5 and 7. set_monitor_value writes the same places.
      o.FELD_WERT[z(k + 1)] = t.param(e, 6);
      t.param(e, 5) = t.param(e, 8) * o.FELD_WERT[z(k)];
      t.param(e, 7) = t.param(e, 8) * o.FELD_WERT[z(k - 1)];
    }
    for (int f = k - 1; f <= k + 1; ++f) show(o, f, o.FELD_WERT[z(f)]);
  }
}

// The four target fields back into the selected line of the device table.
void store_targets(Program& p) {
  OrbitPanel& o = panel(p);
  CenteringData& c = table(p);
  const int s = c.MBA_CURRENT;
  // The typed targets are saved before a line change and at the panel's end, so they survive a
  // later refresh of this line.
  if (s < 1 || s > MBA_ROWS) return;
  for (int j = 1; j <= 4; ++j) c.MBA_TARGET[z(s)][z(j)] = o.FELD_WERT[z(TARGET_FIELD[j])];
}

// The panel is idle when the table is empty or MR_X found no usable line; fields and buttons then
// do nothing.
bool panel_idle(Program& p) { return table(p).MBA_COUNT == 0 || !panel(p).usable; }

// --- buttons ---

int element_of(const OrbitPanel& o, int k) { return o.FELD_EL[z(k)]; }

void read_steerers(Program& p) {
  OrbitPanel& o = panel(p);
  for (int i = 1; i <= 4; ++i) {
    const int k = KICK_FIELD[i];
    const int e = element_of(o, k);
    if (e <= 1) continue;
    // VAZUVA mode 2,1 reads this device. Both the kick field and its reference take the value
    // read, so a later undo returns to it.
    VAZUVA(p, e, e, o.vacc, 2, 1);
    if (const auto kick = steerer_kick(p, e)) o.FELD_WERT[z(k)] = *kick;
    show(o, k, o.FELD_WERT[z(k)]);
    show(o, k + 1, o.FELD_WERT[z(k)]);
  }
}

// The actual field a of a plane takes the measured position of its monitor.
void take_measured(Program& p, int a) {
  OrbitPanel& o = panel(p);
  const ElementTable& t = p.ELEMENT_TABLE;
  const int m = std::abs(element_of(o, a));
  if (m <= 1) return;
  show(o, a, t.param(m, 8) * t.param(m, 7));
  // The radius field two places on is flagged too, so the whole triple is rewritten in the dialog.
  o.FELD_NEU[z(a + 2)] = true;
}

void read_grid(Program& p, int g) {
  OrbitPanel& o = panel(p);
  const int h = TARGET_FIELD[2 * g - 1], v = TARGET_FIELD[2 * g];
  // g = 2 gives h = 38 and v = 41. When the horizontal plane has no element, the vertical actual
  // field 40 is used instead of 37.
  const int a = (element_of(o, h) == 1 ? v : h) - 1;
  const int m = std::abs(element_of(o, a));
  if (m > 1) {
    // Only the one monitor found is read (mode 2,5); both actual fields are then taken from the
    // element table.
    VAZUVA(p, m, m, o.vacc, 2, 5);
    take_measured(p, a);
    take_measured(p, v - 1);
  }
  zero_lines(p);
}

void compute_correction(Program& p) {
  OrbitPanel& o = panel(p);
  const ElementTable& t = p.ELEMENT_TABLE;
  for (int n = 1; n <= 2; ++n) {
    if (o.steerer_missing[z(n)]) continue;
    // Plane n = 1 is horizontal and n = 2 vertical. k1 is the target field on grid 1 and k2 the
    // target field on grid 2 in that plane.
    const int k1 = TARGET_FIELD[n], k2 = TARGET_FIELD[n + 2];
    const int m = element_of(o, k1);
    if (std::abs(m) <= 1) continue;
    const double s = t.param(std::abs(m), 8);
    // Each monitor is given its actual and target position, both multiplied back by parameter 8.
    SUFKOP(p, m, s * o.FELD_WERT[z(k1 - 1)], s * o.FELD_WERT[z(k1)], true);
    const int first = element_of(o, KICK_FIELD[n]);
    const int m2 = element_of(o, k2);
    if (std::abs(m2) < 2) {
      // Without a second grid, the first steerer alone is fitted to the first grid.
      SUFKAT(p, 2, first, first);
      continue;
    }
    const double s2 = t.param(std::abs(m2), 8);
    SUFKOP(p, m2, s2 * o.FELD_WERT[z(k2 - 1)], s2 * o.FELD_WERT[z(k2)], true);
    SUFKAT(p, 2, first, element_of(o, KICK_FIELD[n + 2]));
  }
  for (int i = 1; i <= 4; ++i) {
    const int k = KICK_FIELD[i];
    const int e = element_of(o, k);
    if (e <= 1) continue;
    // The kicks are read back from the elements, so the fields show whatever values the fit left
    // there.
    if (const auto kick = steerer_kick(p, e)) o.FELD_WERT[z(k)] = *kick;
    show(o, k, o.FELD_WERT[z(k)]);
  }
  // The beam is expected on target after the correction.
  for (int j = 1; j <= 4; ++j) {
    const int k = TARGET_FIELD[j];
    // After a correction the beam is assumed to be on target, so each actual field copies its
    // target's value and text.
    o.FELD_WERT[z(k - 1)] = o.FELD_WERT[z(k)];
    o.FELD_TEXT[z(k - 1)] = o.FELD_TEXT[z(k)];
    o.FELD_NEU[z(k - 1)] = true;
  }
}

void set_steerers(Program& p) {
  OrbitPanel& o = panel(p);
  for (int i = 1; i <= 4; ++i) {
    const int e = element_of(o, KICK_FIELD[i]);
    // VAZUVA mode 2,2 sends each present steerer's kick to its device.
    if (e > 1) VAZUVA(p, e, e, o.vacc, 2, 2);
  }
  UPDATE(p, 0);
}

void move_line(Program& p, int d) {
  OrbitPanel& o = panel(p);
  CenteringData& c = table(p);
  // Nothing happens at the first or last usable line, not even storing the targets.
  if (c.MBA_CURRENT == (d < 0 ? o.first_line : o.last_line)) return;
  store_targets(p);
  int s = c.MBA_CURRENT;
  do s += d;
  while (s >= 1 && s <= c.MBA_COUNT && !usable_line(c, s));
  if (!usable_line(c, s)) return;
  c.MBA_CURRENT = s;
  // Mode 1 makes refresh take the actual positions from the elements, not from the targets.
  o.pass_mode = 1;
  refresh(p);
  zero_lines(p);
}

void undo_plane(Program& p, int n) {
  OrbitPanel& o = panel(p);
  // n = 1 undoes steerers 1 and 3 (horizontal), n = 2 undoes steerers 2 and 4. Each takes the
  // value and text of its reference field and writes the kick back to its element; POSNAZI then
  // recomputes the positions.
  for (int i : {n, n + 2}) {
    const int k = KICK_FIELD[i];
    const int e = element_of(o, k);
    if (e <= 1) continue;
    o.FELD_WERT[z(k)] = o.FELD_WERT[z(k + 1)];
    o.FELD_TEXT[z(k)] = o.FELD_TEXT[z(k + 1)];
    o.FELD_NEU[z(k)] = true;
    set_steerer_kick(p, e, o.FELD_WERT[z(k)]);
  }
  POSNAZI(p);
}

// A typed value of a field whose element is a monitor: the field's place among the three fields of
// its plane tells target, actual position and radius apart.
void set_monitor_value(Program& p, int jd, int e, double value) {
  const OrbitPanel& o = panel(p);
  ElementTable& t = p.ELEMENT_TABLE;
  // The middle field of a triple (same element on both sides) is the target, a field with only its
  // right neighbour matching is the actual position, and anything else is the radius. Field 29
  // keeps element 1, so field 30 counts as an actual field.
  const bool left = o.FELD_EL[z(jd - 1)] == e, right = o.FELD_EL[z(jd + 1)] == e;
  if (left && right) {
    t.param(e, 5) = t.param(e, 8) * value;
  } else if (right) {
    t.param(e, 7) = t.param(e, 8) * value;
  } else {
    t.param(e, 6) = value;
  }
}

}  // namespace

std::optional<double> steerer_kick(const Program& p, int e) {
  const ElementTable& t = p.ELEMENT_TABLE;
  const SettingsVariables& s = p.SETTINGS_VARIABLES;
  switch (t.type(e)) {
    // Types 21 and 22 scale parameter 5 by the polarity factor of their plane.
    case 21: return s.steerer_polarity_h * t.param(e, 5);
    case 22: return s.steerer_polarity_v * t.param(e, 5);
    case 5:
    case 6: {
      const double R = t.param(e, 5), Re = t.param(e - 1, 5);
      const double alpha = t.param(e, 4) * p.BEAM_STATE.degree_factor;  // rad
      // The element before the dipole gives Re. Example: R = 10.1, Re = 10, α = 0.1 rad gives
      // (1.01 − 1)·0.1 = 0.001 rad.
      if (Re == 0.0) return std::nullopt;
      return (R / Re - 1.0) * alpha;
    }
    default: return std::nullopt;
  }
}

bool set_steerer_kick(Program& p, int e, double k) {
  ElementTable& t = p.ELEMENT_TABLE;
  const SettingsVariables& s = p.SETTINGS_VARIABLES;
  switch (t.type(e)) {
    case 21:
    case 22: {
      const double factor = t.type(e) == 21 ? s.steerer_polarity_h : s.steerer_polarity_v;
      if (factor == 0.0) return false;
      t.param(e, 5) = k / factor;
      break;
    }
    case 5:
    case 6: {
      const double alpha = t.param(e, 4) * p.BEAM_STATE.degree_factor;
      if (alpha == 0.0 || k / alpha + 1.0 == 0.0) return false;
      // Only the radius of the preceding element changes. Reversing the example: k = 0.001 and α =
      // 0.1 give a divisor of 1.01, and Re = 10.1/1.01 = 10.
      t.param(e - 1, 5) = t.param(e, 5) / (k / alpha + 1.0);
      break;
    }
    default: return false;
  }
  // Only a successful change reaches here; the element table is passed to VARUS and marked for
  // recalculation.
  VARUS(p);
  mark_for_recalculation(p.CALC_CONTROL);
  return true;
}

int MR_X(Program& p, int vacc) {
  // A negative vacc returns before any panel or table state changes.
  if (vacc < 0) return 1;
  OrbitPanel& o = panel(p);
  CenteringData& c = table(p);
  initialise(o);
  o.vacc = vacc;
  const int remembered = c.MBA_CURRENT;
  MBA_TEST(p, 1, 0);
  o.usable = false;
  // usable was cleared just before, so an empty table leaves the panel idle for MR_X_FELD and
  // MR_X_KNOPF.
  if (c.MBA_COUNT == 0) return 2;
  o.first_line = o.last_line = 0;
  for (int s = 1; s <= std::min(c.MBA_COUNT, MBA_ROWS); ++s) {
    if (!usable_line(c, s)) continue;
    if (o.first_line == 0) o.first_line = s;
    o.last_line = s;
  }
  if (o.first_line == 0) return 2;  // no line to work on: the panel stays idle (the dialogs say so)
  o.usable = true;
  // The previously selected line is kept if it is still usable.
  const int start_line = usable_line(c, remembered) ? remembered : o.first_line;
  // The reference pass runs only when the accelerator differs from the one last started. It
  // refreshes every line within the table size, usable or not, storing reference kicks and setting
  // the actual positions to the targets.
  if (vacc != o.LAST_VACC) {
    o.LAST_VACC = vacc;
    o.pass_mode = 4;
    for (int s = 1; s <= std::min(c.MBA_COUNT, MBA_ROWS); ++s) {
      c.MBA_CURRENT = s;
      o.capture = true;
      refresh(p);
    }
  }
  // The start line is refreshed last in mode 1, so the panel shows element positions, not targets.
  c.MBA_CURRENT = start_line;
  o.pass_mode = 1;
  refresh(p);
  zero_lines(p);
  return 0;
}

void MR_X_VERBERGEN(Program& p) {
  OrbitPanel& o = panel(p);
  // The grid-name fields 29 and 36 and the remaining buttons stay visible. The next refresh resets
  // every status.
  hide(o, {9, 10});
  hide_range(o, 21, 28);
  hide_range(o, 30, 35);
  hide_range(o, 37, 42);
}

int MR_X_FELD(Program& p, int jd, std::string& label, std::string& value, int n1, int n2) {
  if (panel_idle(p) || jd < 1 || jd > PANEL_CONTROLS) return 0;
  OrbitPanel& o = panel(p);
  initialise(o);
  const int status = o.FELD_STATUS[z(jd)];
  if (o.DIAGNOSE) {
    // In diagnose mode only the label is written, with the control's kind and number, and every
    // control reports status 3.
    put(label, n1, fio::format_record("(A,I2)", {std::string_view(jd <= PANEL_BUTTONS ? "Knopf #" : "Feld #"), jd}));
    return 3;
  }
  if (jd <= PANEL_BUTTONS) {
    if (status == 3) {
      put(label, 0, "");
      return 3;
    }
    // When the dialog's label already matches, nothing is written and the status is returned
    // unchanged.
    if (same_start(label, o.KNOPF_TEXT[z(jd)].view(), n1)) return status;
    put(label, n1, o.KNOPF_TEXT[z(jd)].view());
    return std::max(status, 1);
  }
  // Greyed or hidden fields have both texts blanked.
  if (status >= 1) {
    put(label, 0, "");
    put(value, 0, "");
    return status;
  }
  const std::string_view own_label = o.FELD_LABEL[z(jd)].view(), own_text = o.FELD_TEXT[z(jd)].view();
  if (!o.FELD_NEU[z(jd)] && same_start(label, own_label, n1) && same_start(value, own_text, n2)) return 0;
  put(label, n1, own_label);
  bool kick_changed = false;
  if (o.FELD_NEU[z(jd)]) {
    // A value the panel changed takes precedence over what was typed in the dialog.
    put(value, n2, own_text);
  } else if (const int e = o.FELD_EL[z(jd)]; e <= 1) {
    put(value, n2, own_text);  // no element: the edit is not taken, the panel's text shows again
  } else {
    // The typed text, with a decimal point appended when it has none.
    std::string work = value.substr(0, std::min(value.size(), z(std::max(n2, 0))));
    // Under F editing, a digit string without a point takes its last two digits as decimals.
    // Appending the point makes "12" read as 12.00, not 0.12.
    if (work.find('.') == std::string::npos) {
      const size_t last = work.find_last_not_of(' ');
      work = (last == std::string::npos ? std::string() : work.substr(0, last + 1)) + ".";
    }
    work.resize(16, ' ');
    double typed = 0.0;
    const int format = o.FELD_FMT[z(jd)];
    // Format-0 fields, unreadable text and non-finite values all put the panel's own text back.
    if (format == 0 || fio::read_internal(work, READ_FORMAT[format], {&typed}) != fio::IOSTAT_OK || !std::isfinite(typed)) {
      put(value, n2, own_text);
    } else {
      o.FELD_WERT[z(jd)] = typed;
      const std::string text = formatted(format, typed);
      // Retyping the same value, for example "1.5" where " 1.50" is shown, changes nothing in the
      // element table.
      if (FixedText<16>(text) == o.FELD_TEXT[z(jd)]) {
        put(value, n2, own_text);
      } else {
        o.FELD_TEXT[z(jd)] = text;
        const int type = p.ELEMENT_TABLE.type(e);
        if (type == 29 || type == 30) {
          set_monitor_value(p, jd, e, typed);
        } else if (set_steerer_kick(p, e, typed)) {
          // Only the four kick fields recompute the positions; reference fields keep element 1 and
          // never reach this point.
          kick_changed = jd == 21 || jd == 23 || jd == 25 || jd == 27;
        }
      }
    }
  }
  // Once written, the field is compared by text alone until show flags it again.
  o.FELD_NEU[z(jd)] = false;
  if (kick_changed) {
    // POSNAZI itself calls zero_lines.
    POSNAZI(p);
  } else {
    zero_lines(p);
  }
  return 1;
}

int MR_X_KNOPF(Program& p, int k) {
  if (panel_idle(p)) return -1;
  OrbitPanel& o = panel(p);
  switch (k) {
    case 13:
    // Button 13 ("Ende") and −1 both save the targets before reporting the end.
    case -1: store_targets(p); return -1;
    case 1: read_steerers(p); break;
    case 2: read_grid(p, 1); break;
    case 3: read_grid(p, 2); break;
    case 4: compute_correction(p); break;
    case 5: set_steerers(p); break;
    case 6:
      compute_correction(p);
      set_steerers(p);
      break;
    case 7: move_line(p, -1); break;
    case 8: move_line(p, 1); break;
    case 9: undo_plane(p, 1); break;
    case 10: undo_plane(p, 2); break;
    case 11: CURS(p, 2, 0, 0, 1); break;
    case 12: o.DIAGNOSE = !o.DIAGNOSE; break;
    default:
      // Buttons 14 up to PANEL_BUTTONS are accepted and do nothing.
      if (k < -1 || k == 0 || k > PANEL_BUTTONS) return 1;
      break;
  }
  return 0;
}

void POSNAZI(Program& p) {
  OrbitPanel& o = panel(p);
  CalcControl& c = p.CALC_CONTROL;
  const ElementTable& t = p.ELEMENT_TABLE;
  const int kept = c.END_ELEMENT;
  // MATRIX is run over the whole element table, and the caller's end element is restored
  // afterwards.
  c.END_ELEMENT = t.count;
  MATRIX(p);
  // Fields 30 and 37 are the horizontal actual fields of the two grids; the vertical actual fields
  // are three places on.
  for (int a : {30, 37}) {
    const int e = o.FELD_EL[z(a)];
    if (e <= 1) continue;
    show(o, a, t.param(e, 8) * t.param(e, 4));
    const int v = o.FELD_EL[z(a + 3)];
    if (v > 1) show(o, a + 3, t.param(v, 8) * t.param(v, 4));
  }
  zero_lines(p);
  // The results are flagged stale when the restored end element stops short of the last element,
  // since the run just made reached further.
  c.RESULTS_STALE = kept != t.count;
  c.END_ELEMENT = kept;
}

}  // namespace tarvo
