// The online position-correction workflow: the row set-up, the grid reading, the magnet reading and
// setting through the device dispatcher, and the steps that drive the two-optics correction.
#include "operator/online_correction.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "diagnostics/two_optics_correction.h"
#include "interp/output_path.h"
#include "model/constants.h"
#include "model/element_queries.h"
#include "online/device_access.h"
#include "operator/expert_console.h"
#include "program/program.h"

namespace tarvo {

namespace {

// The command arguments that carry the readings between the dialogs and the workflow, with their
// given bits (bit k − 1 for argument k): measured x, measured y, target x, target y.
constexpr int ARG_X = 4, ARG_Y = 5, ARG_TX = 6, ARG_TY = 7;
// Message text numbers: one for a mode without meaning and one for a step that needs a selected
// row.
constexpr int TEXT_NO_MEANING = 1850;
constexpr int TEXT_NO_ROW = 1851;

OnlineCorrectionState& state(Program& p) { return p.CORRECTION_DATA.online; }

void line(Program& p, std::string_view format, std::initializer_list<fio::OutItem> items) {
  show_formatted(p, format, items, -1);
}
void line(Program& p, std::string_view text) { line(p, "(A)", {text}); }

// Argument k is given when bit k − 1 is set: argument 4 tests 8 and argument 7 tests 64, the bits
// that LESEN_PRAEP sets.
bool given(const Program& p, int argument) { return (p.ARG_RECORD.ARG_GIVEN_BITS & (1 << (argument - 1))) != 0; }
double& argument(Program& p, int k) { return p.ARG_RECORD.ARG_VALUE[static_cast<std::size_t>(k)]; }
// Element parameter 7 holds the monitor reading and parameter 8 the factor that readings and
// targets are multiplied with.
double& reading(Program& p, int e) { return p.ELEMENT_TABLE.param(e, 7); }
double factor(const Program& p, int e) { return p.ELEMENT_TABLE.param(e, 8); }
int row(const Program& p) { return p.CENTERING_DATA.MBA_CURRENT; }
double& target(Program& p, int plane) {
  return p.CENTERING_DATA.MBA_TARGET[static_cast<std::size_t>(row(p))][static_cast<std::size_t>(plane)];
}
const FixedText<16>& device(const Program& p, int r, int slot) {
  return p.CENTERING_DATA.MBA_DEVICE[static_cast<std::size_t>(r)][static_cast<std::size_t>(slot)];
}
int element_of(const Program& p, const FixedText<16>& name) { return LABCON(p, name.view(), 1) + 1; }

// Both monitors must lie in 1..count and the row in 1..MBA_ROWS before a step that reads monitors
// or row targets may run.
bool row_ready(const Program& p) {
  const OnlineCorrectionState& s = p.CORRECTION_DATA.online;
  const int count = p.ELEMENT_TABLE.count;
  return row(p) >= 1 && row(p) <= MBA_ROWS && s.MONX >= 1 && s.MONX <= count && s.MONY >= 1 && s.MONY <= count;
}

// Actions with element 0 carry a value. enrol passes an element with a zero value and code 0 for a
// steerer, 1 for an x monitor or 3 for a y monitor.
int cordula(Program& p, int action, double value = 0.0) { return CORDULA(p, 0, action, value); }
void enrol(Program& p, int element, int code) {
  double v = 0.0;
  CORDULA(p, element, code, v);
}

// Pairs of readings and targets by plane: the reading times the monitor's factor.
void x_pair(Program& p) {
  const OnlineCorrectionState& s = state(p);
  // Action 3 takes the scaled reading and action 26 the scaled target. With factor 0.5, reading
  // 2.0 and target 1.0, they pass 1.0 and 0.5.
  cordula(p, 3, argument(p, ARG_X) * factor(p, s.MONX));
  cordula(p, 26, factor(p, s.MONX) * target(p, 1));
}
void y_pair(Program& p) {
  const OnlineCorrectionState& s = state(p);
  cordula(p, 3, argument(p, ARG_Y) * factor(p, s.MONY));
  cordula(p, 26, factor(p, s.MONY) * target(p, 2));
}
void pairs_by_kind(Program& p) {
  // Kind 9 pushes both planes, 10 only x and 11 only y; any other kind pushes nothing.
  const int kind = state(p).CKIND;
  if (kind == 9 || kind == 10) x_pair(p);
  if (kind == 9 || kind == 11) y_pair(p);
}

void GITTER_LESEN(Program& p) {
  OnlineCorrectionState& s = state(p);
  // The devices are read only when x or y is missing. Both monitors are then read, and a given
  // value overwrites its reading afterwards.
  if (!(given(p, ARG_X) && given(p, ARG_Y))) {
    line(p, "(3A)", {" Gitter ", p.ELEMENT_TABLE.label(s.MONX).view(), " wird ausgelesen"});
    VAZUVA(p, s.MONX, s.MONX, 0, 0, 1);
    VAZUVA(p, s.MONY, s.MONY, 0, 0, 1);
  }
  // Given readings and targets are stored unscaled. A missing reading becomes factor × reading and
  // a missing target the row's target, so arguments 4 to 7 all hold values afterwards.
  if (given(p, ARG_X)) reading(p, s.MONX) = argument(p, ARG_X);
  else argument(p, ARG_X) = factor(p, s.MONX) * reading(p, s.MONX);
  if (given(p, ARG_Y)) reading(p, s.MONY) = argument(p, ARG_Y);
  else argument(p, ARG_Y) = factor(p, s.MONY) * reading(p, s.MONY);
  if (given(p, ARG_TX)) target(p, 1) = argument(p, ARG_TX);
  else argument(p, ARG_TX) = target(p, 1);
  if (given(p, ARG_TY)) target(p, 2) = argument(p, ARG_TY);
  else argument(p, ARG_TY) = target(p, 2);
}

// Reads (action 11) or sets (action 12) the marked elements: only `elements` are marked.
void read_or_set(Program& p, const std::array<int, OPTICS_ROWS + 1>& list, int n, int action) {
  auto& marks = p.ELEMENT_AUX.SELECTED;
  // Every mark is cleared first, so elements marked by an earlier call are neither read nor set
  // again. List entries outside 1..MAX_ELEMENTS are skipped, and index 0 of the list is not used.
  for (int e = 1; e <= MAX_ELEMENTS; ++e) marks[static_cast<std::size_t>(e)] = 0;
  for (int k = 1; k <= n; ++k) {
    const int e = list[static_cast<std::size_t>(k)];
    if (e >= 1 && e <= MAX_ELEMENTS) marks[static_cast<std::size_t>(e)] = 1;
  }
  VAZUVA(p, 1, p.ELEMENT_TABLE.count, 0, 0, action);
}
void steerers(Program& p, int action) {
  const TwoOpticsCorrection& t = p.CORRECTION_DATA.two_optics;
  std::array<int, OPTICS_ROWS + 1> list{};
  std::copy(t.STNR.begin(), t.STNR.end(), list.begin());
  read_or_set(p, list, t.NSTE, action);
}
void STEERER_LESEN(Program& p) { steerers(p, 11); }
void STEERER_SETZEN(Program& p) { steerers(p, 12); }
void QUADRUPOLE_LESEN(Program& p) { read_or_set(p, p.CORRECTION_DATA.two_optics.IQP, p.CORRECTION_DATA.two_optics.NQP, 11); }
void QUADRUPOLE_SETZEN(Program& p) { read_or_set(p, p.CORRECTION_DATA.two_optics.IQP, p.CORRECTION_DATA.two_optics.NQP, 12); }

// " Quadrupole:" or "    Steerer:" and the first four labels, each cut to 10 characters.
template <std::size_t N>
void label_line(Program& p, std::string_view head, const std::array<int, N>& list, int n) {
  std::string text(head);
  // At most four labels are added, each padded or cut to 10 characters. " Quadrupole:" with four
  // labels gives 52 characters.
  for (int k = 1; k <= std::min(n, 4); ++k) {
    std::string label(p.ELEMENT_TABLE.label(list[static_cast<std::size_t>(k)]).view().substr(0, 10));
    label.resize(10, ' ');
    text += label;
  }
  line(p, text);
}
void quadrupole_line(Program& p) {
  const TwoOpticsCorrection& t = p.CORRECTION_DATA.two_optics;
  label_line(p, " Quadrupole:", t.IQP, t.NQP);
}
void steerer_line(Program& p) {
  const TwoOpticsCorrection& t = p.CORRECTION_DATA.two_optics;
  label_line(p, "    Steerer:", t.STNR, t.NSTE);
}

// Row set-up for grid element e; the selected row, or 0 when no row of kind 9 or more names it.
int row_setup(Program& p, int e) {
  OnlineCorrectionState& s = state(p);
  CenteringData& c = p.CENTERING_DATA;
  int found = 0;
  // The first row in ascending order is taken whose first horizontal grid names element e and
  // whose kind is 9 or more. Rows below kind 9 belong to the one-grid straightening.
  for (int r = 1; r <= std::min(c.MBA_COUNT, MBA_ROWS) && found == 0; ++r)
    if (device(p, r, MBA_H_GRID_1).view() == p.ELEMENT_TABLE.label(e).view() && c.MBA_KIND[static_cast<std::size_t>(r)] >= 9)
      found = r;
  if (found == 0) return 0;
  // A row chosen earlier stays selected, and its steerers and quadrupoles are used. The grid lines
  // below still print from the found row.
  if (c.MBA_CURRENT == 0) c.MBA_CURRENT = found;
  const int r = c.MBA_CURRENT;
  s.CKIND = c.MBA_KIND[static_cast<std::size_t>(r)];
  s.MONX = e;
  s.MONY = ELPART(p, s.MONX, -1, 2);
  s.STX1 = element_of(p, device(p, r, MBA_H_STEERER_1));
  s.STX2 = element_of(p, device(p, r, MBA_H_STEERER_2));
  s.STY1 = element_of(p, device(p, r, MBA_V_STEERER_1));
  s.STY2 = element_of(p, device(p, r, MBA_V_STEERER_2));
  for (int slot : {MBA_V_GRID_1, MBA_H_GRID_1})
    line(p, "(4A,2I5,A)", {" --- Positionsmesser ", "\"", device(p, found, slot).view(), "\" gefunden (", s.MONX - 1,
                           s.MONY - 1, ")"});
  line(p, "(5A,I5)", {" --- Steerer: ", device(p, r, MBA_H_STEERER_1).view(), device(p, r, MBA_H_STEERER_2).view(),
                      device(p, r, MBA_V_STEERER_1).view(), device(p, r, MBA_V_STEERER_2).view(), r});
  TwoOpticsCorrection& t = p.CORRECTION_DATA.two_optics;
  // IVON and IBIS become the lowest and highest quadrupole element numbers. With four blank slots,
  // NQP stays 0, IVON stays MAX_ELEMENTS and IBIS stays 0.
  t.IVON = MAX_ELEMENTS;
  t.IBIS = 0;
  t.NQP = 0;
  for (int q = 1; q <= 4; ++q) {
    const FixedText<16>& name = c.MBA_QUAD[static_cast<std::size_t>(r)][static_cast<std::size_t>(q)];
    if (name.is_blank()) continue;
    const int el = element_of(p, name);
    t.IQP[static_cast<std::size_t>(++t.NQP)] = el;
    t.IVON = std::min(t.IVON, el);
    t.IBIS = std::max(t.IBIS, el);
  }
  // A new row set-up unlocks step −7, which step 0 locks.
  s.STEP_LOCK[7] = false;
  return r;
}

void optics_1(Program& p) {
  OnlineCorrectionState& s = state(p);
  GITTER_LESEN(p);
  line(p, " Magnete werden ausgelesen; das ist Optik 1");
  // Actions 0 and 2 run before the elements are enrolled, action 11 and the pairs after them, and
  // action 24 at the end for every kind.
  cordula(p, 0);
  cordula(p, 2);
  line(p, "(A,4I5,A,I2)", {" --- cornelia (-1), Steerer: stx1,stx2,sty1,sty2=", s.STX1, s.STX2, s.STY1, s.STY2,
                           " mode=", s.CKIND});
  switch (s.CKIND) {
    case 9:
      for (int e : {s.STX1, s.STX2, s.STY1, s.STY2}) enrol(p, e, 0);
      enrol(p, s.MONX, 1);
      enrol(p, s.MONY, 3);
      break;
    case 10:
      for (int e : {s.STX1, s.STX2}) enrol(p, e, 0);
      enrol(p, s.MONX, 1);
      break;
    case 11:
      for (int e : {s.STY1, s.STY2}) enrol(p, e, 0);
      // A kind-11 row enrols MONX, not MONY, with the y code 3.
      enrol(p, s.MONX, 3);
      break;
    default:
      break;
  }
  if (s.CKIND >= 9 && s.CKIND <= 11) {
    cordula(p, 11);
    pairs_by_kind(p);
  }
  cordula(p, 24);
}

// Corrects, puts optics 1 back into the quadrupoles and sets quadrupoles and steerers.
void correct_and_back_to_optics_1(Program& p) {
  // Actions 25, 5 and 13 run first; the quadrupoles are then set before the steerers.
  cordula(p, 25);
  cordula(p, 5);
  cordula(p, 13);
  line(p, " Magnete f\xFCr Optik 1 werden gesetzt");
  quadrupole_line(p);
  QUADRUPOLE_SETZEN(p);
  steerer_line(p);
  STEERER_SETZEN(p);
}

void optics_2(Program& p) {
  OnlineCorrectionState& s = state(p);
  GITTER_LESEN(p);
  line(p, " Magnete werden ausgelesen; das ist Optik 2");
  // The quadrupoles are read before action 12. Only the monitors are enrolled here, no steerers.
  QUADRUPOLE_LESEN(p);
  cordula(p, 12);
  if (s.CKIND == 9 || s.CKIND == 10) enrol(p, s.MONX, 1);
  if (s.CKIND == 9 || s.CKIND == 11) enrol(p, s.MONY, 3);
  pairs_by_kind(p);
  correct_and_back_to_optics_1(p);
}

bool needs_row(int mode) { return mode <= -1 && mode >= -6; }
bool meaningful(const Program& p, int mode) {
  // A positive mode m names grid element m + 1: with count 50, mode 49 is accepted and mode 50
  // refused. The non-positive modes 0 to −17, −109 and −115 have meaning; −20 has none.
  if (mode >= 1) return mode + 1 <= p.ELEMENT_TABLE.count;
  return mode >= -17 || mode == -109 || mode == -115;
}

bool locked(const Program& p, int mode) {
  // Only steps −2 to −15 can be locked, and lock k belongs to mode −k. Modes 0, −1, −16, −17, −109
  // and −115 always run.
  const int k = -mode;
  return k >= 2 && k <= 15 && p.CORRECTION_DATA.online.STEP_LOCK[static_cast<std::size_t>(k)];
}

// Runs step `mode` (≤ 0, not locked).
void step(Program& p, int mode) {
  OnlineCorrectionState& s = state(p);
  auto& lock = s.STEP_LOCK;
  // The locks order the steps. −1 unlocks −2 and −8. −2 and −7 lock −2 and unlock −3 and −6. −3
  // locks itself and unlocks −4, and −4 does the reverse. −8 unlocks −9, −14 and −15. After −1 the
  // sequence −2, −3, −4, −3, −4 is open, but a second −2 is refused until −1 runs again.
  switch (mode) {
    case 0:
      cordula(p, 0);
      lock[7] = true;
      break;
    case -1:
      optics_1(p);
      lock[2] = lock[8] = false;
      break;
    case -2:
      optics_2(p);
      lock[2] = true;
      lock[3] = lock[6] = false;
      break;
    case -3:
      GITTER_LESEN(p);
      pairs_by_kind(p);
      cordula(p, 24);
      cordula(p, 14);
      line(p, " Magnete f\xFCr Optik 2 werden gesetzt");
      quadrupole_line(p);
      QUADRUPOLE_SETZEN(p);
      lock[3] = true;
      lock[4] = false;
      break;
    case -4:
      GITTER_LESEN(p);
      pairs_by_kind(p);
      correct_and_back_to_optics_1(p);
      lock[3] = false;
      lock[4] = true;
      break;
    case -5:
      GITTER_LESEN(p);
      break;
    case -6:
      GITTER_LESEN(p);
      // After GITTER_LESEN, arguments 6 and 7 hold the targets, which are scaled into the row's
      // targets. Both planes are then pushed twice whatever the row's kind, before action 5 and
      // the steerer setting.
      target(p, 1) = argument(p, ARG_TX) * factor(p, s.MONX);
      target(p, 2) = argument(p, ARG_TY) * factor(p, s.MONY);
      for (int n = 0; n < 2; ++n) {
        x_pair(p);
        y_pair(p);
      }
      cordula(p, 5);
      line(p, " Magnete f\xFCr Positionskorrektur werden gesetzt");
      steerer_line(p);
      STEERER_SETZEN(p);
      break;
    case -7:
      cordula(p, 16);
      lock[2] = true;
      lock[3] = lock[6] = false;
      break;
    case -8:
      cordula(p, 18);
      lock[9] = lock[14] = lock[15] = false;
      break;
    case -9:
    // −109 and −115 run the same actions as −9 and −15, but they are not subject to the locks.
    case -109:
      cordula(p, 19);
      break;
    case -10:
      cordula(p, 22);
      line(p, " Magnete werden gesetzt");
      steerer_line(p);
      STEERER_SETZEN(p);
      break;
    case -11:
      line(p, " Magnete werden gelesen");
      STEERER_LESEN(p);
      cordula(p, 23);
      break;
    case -12:
      cordula(p, 21);
      break;
    case -14:
      cordula(p, 14);
      line(p, " Magnete werden gesetzt");
      quadrupole_line(p);
      QUADRUPOLE_SETZEN(p);
      break;
    case -15:
    case -115:
      line(p, " Magnete werden gelesen");
      QUADRUPOLE_LESEN(p);
      cordula(p, 20);
      break;
    case -16:
      line(p, " Magnete f\xFCr Optik 1 werden gesetzt");
      cordula(p, 13);
      quadrupole_line(p);
      QUADRUPOLE_SETZEN(p);
      break;
    case -17: {
      line(p, " -getMEFI aufrufen und alle benutzten Magnete einlesen");
      const int edition = p.SETTINGS_VARIABLES.xversion;
      // Only editions 2 and 3 run "-getMEFI" through the console, and the line in INPUT_LINE is
      // replaced by it. Every edition then reads all elements with action 1.
      if (edition == 2 || edition == 3) {
        p.INPUT_LINE = std::string_view("-getMEFI");
        QOXEXP(p);
      }
      VAZUVA(p, 1, p.ELEMENT_TABLE.count, 0, 0, 1);
      break;
    }
    default:  // −13 does nothing
      break;
  }
}

}  // namespace

int CORNELIA(Program& p, int mode) {
  OnlineCorrectionState& s = state(p);
  line(p, "(A,I5,A)", {" --- Start cornelia(", mode, ")"});
  // A mode without meaning returns 0 before any reading or state change, and without the closing
  // lines.
  if (!meaningful(p, mode)) {
    show_message(p, TEXT_NO_MEANING, {mode}, 0);
    return 0;
  }
  // For every mode except 0, given x and y arguments enter the monitor readings scaled by their
  // factor. This uses the monitors of the row set up earlier, so a positive mode applies them
  // before its own row set-up.
  if (mode != 0 && row_ready(p)) {
    if (given(p, ARG_X)) reading(p, s.MONX) = argument(p, ARG_X) * factor(p, s.MONX);
    if (given(p, ARG_Y)) reading(p, s.MONY) = argument(p, ARG_Y) * factor(p, s.MONY);
  }
  int result = 0;
  if (mode >= 1) {
    result = row_setup(p, mode + 1);
    // A positive mode whose grid names no row returns 0 at once, so the iel,jel line and the
    // closing line are not printed.
    if (result == 0) return 0;
  } else if (locked(p, mode)) {
    // A locked step gives 0 without a message, while a missing row gives the message and 0.
    result = 0;
  } else if (needs_row(mode) && !row_ready(p)) {
    show_message(p, TEXT_NO_ROW, {mode}, 0);
  } else {
    step(p, mode);
    // Step 0 returns 0 as well, so its result alone does not tell it apart from a refusal.
    result = mode;
  }
  line(p, "(A,2I6)", {" iel,jel=", s.MONX, s.MONY});
  line(p, " --- Ende cornelia");
  return result;
}

}  // namespace tarvo
