// The second edition's access layer VAZUVA_QOX: a reading pass (magnets, profile grids, the
// stripper macro) or a setting pass (magnets, then one commit) over an element range, with the
// reference particle taken from the control system's beam parameters at the first magnet. A
// setting pass is checked as a whole before anything is sent; each pass is one undo step.
#include <algorithm>
#include <cmath>

#include "interp/output_path.h"
#include "model/element_queries.h"
#include "model/parameter_command.h"
#include "model/preparation_pass.h"
#include "online/device_access.h"
#include "online/device_library.h"
#include "online/device_names.h"
#include "online/online_texts.h"
#include "optics/beam_definition.h"
#include "optics/matrix_engine.h"
#include "model/undo_journal.h"
#include "program/program.h"
#include "shell/window_services.h"

namespace tarvo {

namespace {

// Its destructor runs UNDO_CLOSE whenever the pass it guards returns, early returns included, so
// all changes of one VAZUVA_QOX call close together.
struct UndoStep {
  Program& p;
  ~UndoStep() { UNDO_CLOSE(p); }
};

// A dipole whose field read is below this fraction of the field of its radius is switched off: its
// edge radius R/d would be infinite or beyond any radius the optics can use.
constexpr double SWITCHED_OFF_FIELD = 1e-6;

// Device type codes handled as magnets; the setting pass sends only these.
bool magnet_code(int t) { return t == 3 || t == 5 || t == 21 || t == 22 || t == 23 || t == 41; }

std::string label8(const Program& p, int n) { return padded(p.ELEMENT_TABLE.label(n).view(), 8); }

// The reference particle from the beam parameters at the first magnet of the call.
void reference_update(Program& p, int n, bool setting) {
  InterfaceState& s = p.INTERFACE_STATE;
  QoxState& q = p.ONLINE_STATE.qox;
  auto& P = s.DVM_PARAMS;
  // The energy parameter name picks the charge: the four names behind the stripper take the
  // post-stripper charge (and, with a stripper, its mass); otherwise a stripper puts the
  // pre-stripper mass into A_MASS and the pre-stripper charge, and without one the source charge
  // is used.
  const std::string energy_name = GET_E_NOMEN(label8(p, n));
  const bool behind = energy_name == padded("E_HEBT", 14) || energy_name == padded("E_EXTR", 14) ||
                      energy_name == padded("E_MEBT", 14) || energy_name == padded("E_INJ", 14);
  if (behind) {
    q.charge_state = P[Q_POSTSTRIP];
    if (s.WITH_STRIPPER) P[A_MASS] = P[A0_POSTSTRIP];
  } else if (s.WITH_STRIPPER) {
    P[A_MASS] = P[A0_PRESTRIP];
    q.charge_state = P[Q_PRESTRIP];
  } else {
    q.charge_state = P[Q_SOURCE];
  }
  const double A = P[A_MASS];
  const double Q = q.charge_state;
  // Without beam parameters (none read yet) the reference particle stays as it is.
  if (!(A > 0.0) || !(Q > 0.0)) {
    // Written as !(x > 0) so that a NaN mass or charge also stops here, before KART and the
    // rigidity read.
    show_message(p, TEXT_NO_RIGIDITY, {std::string_view("A/Q")}, 2);
    return;
  }
  const BeamState& b = p.BEAM_STATE;
  if (A != b.mass_number || Q != b.charge_state) {
    if (setting)
      show_formatted(p, "(A,F10.5,I4)", {std::string_view(" Neue Nukleonenzahl, Ladung: "), A, static_cast<int>(Q)}, 2);
    else
      show_formatted(p, "(A,F10.5,A,I4)",
                     {std::string_view(" Neue Nukleonenzahl bzw. Ladung: "), A, std::string_view("  "), static_cast<int>(Q)}, 2);
    KART(p, A, Q);
  }
  const std::string rigidity_name = GET_BRHO_NOMEN(label8(p, n));
  if (trimmed_name(rigidity_name).empty()) {
    show_message(p, TEXT_NO_RIGIDITY, {std::string_view("BRho")}, 2);
    return;
  }
  // last_rigidity is offered as the current value; it is 1.0 at the start of each call, so the
  // first magnet's reading is compared with 1.0.
  const double rigidity = FGETFLOATVALUE(p, rigidity_name, 0, q.last_rigidity);
  if (s.iDone_Get != 0 || !(rigidity > 0.0) || !std::isfinite(rigidity)) {
    show_message(p, TEXT_NO_RIGIDITY, {trimmed_name(rigidity_name)}, 2);
    return;
  }
  if (rigidity != q.last_rigidity) {
    show_formatted(p, "(A,F10.6,A)", {std::string_view(" BRho-Bereich: "), rigidity, std::string_view(" Tm")}, 2);
    constexpr double c = 299792458.0, me = 0.0005485799097053377, u = 931494043.0, u2 = 8.676811521444859E17;
    // Momentum in eV per mass unit from Bρ, the ion mass being A minus Q electron masses, then
    // kinetic energy in MeV. Example Bρ = 1 Tm, A = Q = 1: pc ≈ 2.9996e8 eV, √(pc² + u²) ≈
    // 9.7860e8 eV, W ≈ 47.1 MeV, handed to KBET negated.
    const double pc = rigidity * c * Q / (A - Q * me);
    const double W = (std::sqrt(pc * pc + u2) - u) * 0.000001;
    KBET(p, -W);
  }
  q.last_rigidity = rigidity;
}

double dipole_angle(const Program& p, int n) { return p.ELEMENT_TABLE.param(n, 4) * p.BEAM_STATE.degree_factor; }

// The control value of a magnet to send, or the reason it has none.
struct SetValue {
  double x = 0.0;
  int problem = 0;  // 0 none, TEXT_SEND_DIVISION, TEXT_SEND_BAD_VALUE, TEXT_SEND_LIMITS
  double lo = 0.0, hi = 0.0;
};

// The magnet's own value in control units (q its internal value), or the reason it has none.
SetValue own_value(const Program& p, int n, int t) {
  const ElementTable& e = p.ELEMENT_TABLE;
  SetValue v;
  double q = 0.0;
  // A dipole's value relates R to the edge radius Re held by the element before it: q = (R/Re −
  // 1)·α. Example R = 5, Re = 4, α = 0.5 gives q = 0.125; read_magnet inverts it. At n = 1, Re is
  // 0 and the value is refused as a division.
  if (t == 5) {
    const double Re = n > 1 ? e.param(n - 1, 5) : 0.0;
    if (Re == 0.0) return SetValue{0.0, TEXT_SEND_DIVISION};
    q = (e.param(n, 5) / Re - 1.0) * dipole_angle(p, n);
  } else {
    // A missing set value becomes NO_VALUE, which the check below reports as a bad value.
    q = GET_SET_VALUE(p, t, n - 1).value_or(NO_VALUE);
  }
  const double L = t == 3 ? e.param(n, 4) : 1.0;
  const auto x = KONV_TARVOTOMAD(q, t, L);
  if (!x) return SetValue{0.0, TEXT_SEND_DIVISION};
  v.x = *x;
  // Non-finite or NO_VALUE-sized internal values and control values beyond 900000 are refused; v.x
  // stays filled for the message.
  if (!std::isfinite(q) || std::abs(q) >= NO_VALUE || !std::isfinite(v.x) || std::abs(v.x) > 900000.0)
    v.problem = TEXT_SEND_BAD_VALUE;
  return v;
}

SetValue set_value(Program& p, int n, int t) {
  SetValue v = own_value(p, n, t);
  if (v.problem != 0) return v;
  // Limits are checked only in device mode 1 and only when control_limits finds some; values equal
  // to lo or hi pass.
  if (p.SETTINGS_VARIABLES.devicemode == 1 &&
      control_limits(p, KONV_NOMEN2DVM(label8(p, n), t), v.lo, v.hi) && (v.x < v.lo || v.x > v.hi))
    v.problem = TEXT_SEND_LIMITS;
  return v;
}

void set_magnet(Program& p, int n, int t, double x) {
  QoxState& q = p.ONLINE_STATE.qox;
  // counter 1 marks the call's first magnet, which updates the reference particle before its value
  // is sent.
  ++q.counter;
  const std::string name = KONV_NOMEN2DVM(label8(p, n), t);
  if (q.counter == 1) reference_update(p, n, true);
  q.current_value = FSETFLOATVALUE(p, name, x, 0);
  // A failed send sets status 0, but the pass goes on with the next magnets; values_sent counts
  // only accepted values.
  if (p.INTERFACE_STATE.iDone_Set != 0) {
    show_formatted(p, "(A,I6)", {std::string_view(" +++ Fehler bei SetFloatValue, iDone_Set="), p.INTERFACE_STATE.iDone_Set}, 2);
    q.status = 0;
    return;
  }
  ++p.ONLINE_STATE.values_sent;
}

void read_magnet(Program& p, int n, int t) {
  QoxState& q = p.ONLINE_STATE.qox;
  const InterfaceState& s = p.INTERFACE_STATE;
  const ElementTable& e = p.ELEMENT_TABLE;
  ++q.counter;
  const std::string name = KONV_NOMEN2DVM(label8(p, n), t);
  const bool dipole = name.rfind("da", 0) == 0;
  if (q.counter == 1) reference_update(p, n, false);
  // A typed-in value is offered the magnet's own value as the current one, so that an empty answer
  // leaves the magnet as it is (and not at the value of the magnet read before it).
  const bool typed = p.SETTINGS_VARIABLES.devicemode == 2;
  const SetValue own = own_value(p, n, t);
  const double offered = typed ? own.x : q.current_value;
  double x = FGETFLOATVALUE(p, name, 0, offered);
  // Every failure below leaves the element unchanged and sets status 0; iDone_Get 3 only gets its
  // own message.
  if (s.iDone_Get == 3) {
    show_formatted(p, "(2A)", {std::string_view(" "), std::string_view("MEFI-Parameter nicht auslesbar (siehe Traces von KorvalDLL)")}, 2);
    q.status = 0;
    return;
  }
  if (s.iDone_Get != 0 || !std::isfinite(x) || std::abs(x) > 900000.0) {
    show_formatted(p, "(A,A,F14.5,A,I4)",
                   {std::string_view(" Fehler GetFloatValue, Wert, iDone"), std::string_view("  "), x,
                    std::string_view("  "), s.iDone_Get},
                   2);
    q.status = 0;
    return;
  }
  q.current_value = x;
  show_formatted(p, "(A,F12.5,A,A)", {std::string_view(" Ausgelesener Wert: "), x, std::string_view(" "), std::string_view(GET_UNIT(p, t, 1))}, 2);
  // In typed mode an answer equal to the offered value enters nothing, not even VARUS.
  if (typed && x == offered) return;
  if (dipole) {
    // d = dax/α + 1 is the dipole's field relative to the field of its geometric radius R.
    const double alpha = dipole_angle(p, n);
    if (alpha == 0.0 || n < 2) {
      show_message(p, TEXT_SEND_DIVISION, {e.label(n).view()}, 2);
      q.status = 0;
      return;
    }
    // Example: x = 0.125, α = 0.5 gives d = 1.25 and a new edge radius R/1.25; |d| below 1e-6
    // leaves the element as it is.
    const double d = x / alpha + 1.0;
    if (std::abs(d) < SWITCHED_OFF_FIELD) {
      show_message(p, TEXT_DIPOLE_SWITCHED_OFF, {std::string_view(e.label(n).trimmed()), x}, 2);
      q.status = 0;
      return;
    }
    x = e.param(n, 5) / d;
    show_formatted(p, "(A,F12.5)", {std::string_view(" Neuer Kantenkruemm.Radius: "), x}, 2);
  }
  const double L = t == 3 ? e.param(n, 4) : 1.0;
  const auto value = value_read_for(p, n, t, x, L);
  if (!value) {
    show_message(p, TEXT_SEND_DIVISION, {e.label(n).view()}, 2);
    q.status = 0;
    return;
  }
  // A dipole's result is its edge radius, entered into the element before it; other magnets are
  // entered into their own element.
  KELE(p, dipole ? n - 1 : n, GET_KELE_COLUMNS(t), *value);
  VARUS(p);
}

// One grid value: the stored set value or the current set value, by the device menu's switch.
bool grid_value(Program& p, std::string_view prefix, std::string_view label, double current, double& value) {
  const InterfaceState& s = p.INTERFACE_STATE;
  QoxState& q = p.ONLINE_STATE.qox;
  const std::string name = std::string(prefix) + std::string(label);
  // The stored value is read for the accelerator FGETSELECTEDVACC last saved in selected_vacc;
  // otherwise the current value is read with `current` offered.
  if (s.READ_STORED_SD)
    value = FGETLASTFLOATVALUESD(p, name, s.selected_vacc, q.read_option);
  else
    value = FGETFLOATVALUESD(p, name, q.read_option, current);
  return s.iDone_Get == 0 && std::isfinite(value);
}

void grid_lines(Program& p, const std::string& unit, bool positions) {
  const QoxState& q = p.ONLINE_STATE.qox;
  if (!positions) {
    show_formatted(p, "(A,F10.6,2A,A,F10.6,2A)",
                   {std::string_view(" x-Breite=  "), q.x_width, std::string_view(unit), std::string_view(" "),
                    std::string_view("  y-Breite=  "), q.y_width, std::string_view(" "), std::string_view(unit)},
                   2);
    return;
  }
  show_formatted(p, "(A,F10.6,2A,A,F10.6,2A)",
                 {std::string_view(" x-Position="), q.x_position, std::string_view(" "), std::string_view(unit),
                  std::string_view("  y-Position="), q.y_position, std::string_view(" "), std::string_view(unit)},
                 2);
}

// Reads a whole grid (both planes, widths and positions); enters nothing unless all four came.
void read_grid(Program& p, int n, bool horizontal) {
  QoxState& q = p.ONLINE_STATE.qox;
  const ElementTable& e = p.ELEMENT_TABLE;
  // A vertical monitor already entered together with its horizontal partner in this call is
  // skipped.
  if (!horizontal && n == q.handled_partner) return;
  if (std::abs(q.read_option) > 2) return;
  int m = n;
  const int partner = ELPART(p, n, -3, 2);
  // A monitor without a label reads under its partner's label; with no partner (ELPART gives n
  // itself) nothing is read.
  if (e.label(n).is_blank()) {
    if (partner == n) return;
    m = partner;
    if (!horizontal) show_formatted(p, "(2A)", {std::string_view(" PG: "), e.label(partner).view()}, 2);
  } else if (!horizontal) {
    show_formatted(p, "(2A)", {std::string_view(" y-PG: "), e.label(n).view()}, 2);
  }
  const std::string_view lm = e.label(m).view();
  const std::string unit = GET_UNIT(p, horizontal ? 29 : 30, 1);
  // Recorded before the reads, so the vertical partner is skipped later even when this grid's read
  // fails.
  if (horizontal) q.handled_partner = partner;
  // The values the grid's monitors hold now, in the grid's own form (its x position has the
  // opposite sign): a typed-in reading offers them, so that an empty answer keeps the monitors.
  const int h = horizontal ? n : partner, v = horizontal ? partner : n;
  const double present_xw = e.param(h, 6), present_yw = e.param(v, 6);
  // The control system's x position has the opposite sign, so the present value is negated when
  // offered and the read one negated again when stored.
  const double present_xp = -e.param(h, 7), present_yp = e.param(v, 7);
  double xw = 0, yw = 0, xp = 0, yp = 0;
  // Both widths must arrive before they are shown, and both positions before anything is entered;
  // any failure leaves all four monitor values unchanged.
  if (!grid_value(p, "WidthX_", lm, present_xw, xw) || !grid_value(p, "WidthY_", lm, present_yw, yw)) {
    q.status = 0;
    return;
  }
  q.x_width = xw;
  q.y_width = yw;
  grid_lines(p, unit, false);
  if (!grid_value(p, "PosX_", lm, present_xp, xp) || !grid_value(p, "PosY_", lm, present_yp, yp)) {
    q.status = 0;
    return;
  }
  q.x_position = -xp;
  q.y_position = yp;
  // A read grid leaves status 5, which the pass returns unless a later failure sets 0.
  q.status = 5;
  grid_lines(p, unit, true);
  // Index 0 is x, 1 is y: element n gets its own plane's width and position (parameters 6 and 7),
  // the partner the other plane's.
  const int own_width = horizontal ? 0 : 1;
  const double w[2] = {q.x_width, q.y_width}, pos[2] = {q.x_position, q.y_position};
  const int other = 1 - own_width;
  KELE(p, n, 6, w[own_width]);
  KELE(p, n, 7, pos[own_width]);
  KELE(p, partner, 6, w[other]);
  KELE(p, partner, 7, pos[other]);
  if (!horizontal) VARUS(p);
}

void simulate_grid(Program& p, int n) {
  ElementTable& e = p.ELEMENT_TABLE;
  const int partner = ELPART(p, n, -1, 2);
  if (e.label(n).is_blank() && e.label(partner).is_blank()) return;
  CalcControl& c = p.CALC_CONTROL;
  const int kept = c.END_ELEMENT;
  // The beam is computed up to this monitor and its sizes taken from the beam matrix diagonal
  // (1,1) and (3,3); END_ELEMENT is then restored and recomputed only if it differed.
  c.END_ELEMENT = n;
  MATRIX(p);
  const float x_size = static_cast<float>(std::sqrt(std::abs(p.TRANSFER_MATRICES.CURRENT_BEAM(1, 1))));
  const float y_size = static_cast<float>(std::sqrt(std::abs(p.TRANSFER_MATRICES.CURRENT_BEAM(3, 3))));
  if (c.END_ELEMENT != kept) {
    c.END_ELEMENT = kept;
    MATRIX(p);
  }
  const bool horizontal = e.type(n) == 29;
  const int h = horizontal ? n : partner, v = horizontal ? partner : n;
  // Undo entries are taken for both monitors before writing; the break avoids a second entry when
  // the monitor is its own partner.
  for (int m : {n, partner}) {
    UNDO_MERK(p, UNDO_PARAMETER, 3, m);
    UNDO_MERK(p, UNDO_PARAMETER, 4, m);
    if (partner == n) break;
  }
  auto enter = [&](int m, float size) {
    const float raw = static_cast<float>(e.param(m, 8)) * static_cast<float>(e.param(m, 4));
    e.param(m, 6) = size;
    e.param(m, 7) = raw * static_cast<float>(e.param(m, 8));
  };
  if (partner != n) {
    enter(h, x_size);
    enter(v, y_size);
  } else {
    enter(n, horizontal ? x_size : y_size);
  }
}

int setting_pass(Program& p, const std::vector<int>& elements) {
  QoxState& q = p.ONLINE_STATE.qox;
  std::vector<double> values;
  // The first loop only checks: values keeps one entry per element, 0.0 for non-magnets, so index
  // k matches elements in the sending loop.
  bool ok = true;
  for (int n : elements) {
    const int t = DEVICE_TYPE(p, n);
    if (!magnet_code(t)) {
      values.push_back(0.0);
      continue;
    }
    const SetValue v = set_value(p, n, t);
    values.push_back(v.x);
    const std::string_view l = p.ELEMENT_TABLE.label(n).view();
    if (v.problem == TEXT_SEND_DIVISION) show_message(p, v.problem, {l}, 2);
    if (v.problem == TEXT_SEND_BAD_VALUE) show_message(p, v.problem, {l, v.x}, 2);
    if (v.problem == TEXT_SEND_LIMITS) show_message(p, v.problem, {l, v.x, v.lo, v.hi}, 2);
    if (v.problem != 0) ok = false;
  }
  // One bad magnet refuses the whole send and returns 0 before any value is sent.
  if (!ok) {
    show_message(p, TEXT_SEND_REFUSED, {}, 2);
    return 0;
  }
  // Fetched in mode 1 before the first set_magnet, whose reference_update reads them.
  if (p.SETTINGS_VARIABLES.devicemode == 1) GET_DVM_PARAMS(p);
  for (std::size_t k = 0; k < elements.size(); ++k) {
    const int n = elements[k];
    const int t = DEVICE_TYPE(p, n);
    if (magnet_code(t)) set_magnet(p, n, t, values[k]);
  }
  // One commit for all values; FEXECUTECHANGES returns 1 when it succeeded and 0 otherwise, so
  // this line appears after a successful commit.
  const int commit = FEXECUTECHANGES(p, 1);
  if (commit != 0)
    show_formatted(p, "(2A,I4)", {std::string_view(" "), std::string_view("Ergebnis des Aufrufs von FExecuteChanges="), commit}, 2);
  return q.status;
}

int reading_pass(Program& p, const std::vector<int>& elements) {
  QoxState& q = p.ONLINE_STATE.qox;
  const int mode = p.SETTINGS_VARIABLES.devicemode;
  // Outside mode 1 the mass comes from the current beam, so reference_update keeps it unless a
  // stripper value replaces it.
  if (mode == 1)
    GET_DVM_PARAMS(p);
  else
    p.INTERFACE_STATE.DVM_PARAMS[A_MASS] = p.BEAM_STATE.mass_number;
  for (int n : elements) {
    const int t = DEVICE_TYPE(p, n);
    // Type 33 writes the stripper macro in every mode; mode 3 reads no magnets and simulates grids
    // instead of reading them.
    if (t == 33) {
      STRIPPER2MAK(p, label8(p, n));
    } else if (magnet_code(t)) {
      if (mode != 3) read_magnet(p, n, t);
    } else if (t == 29 || t == 30) {
      if (mode == 3)
        simulate_grid(p, n);
      else
        read_grid(p, n, t == 29);
    }
  }
  // VARUS and UPDATE run once at the end, also after failures.
  VARUS(p);
  UPDATE(p, 0);
  return q.status;
}

}  // namespace

int VAZUVA_QOX(Program& p, int first, int last, int, int, int action) {
  const SettingsVariables& v = p.SETTINGS_VARIABLES;
  const bool sending = action == 2 || action == 4 || action == 12;
  // Editions other than 2 return 10 without touching elements; edition 3 in mode 1 still commits
  // on a sending action.
  if (v.xversion != 2) {
    if (v.xversion == 3 && v.devicemode == 1 && sending) {
      const int commit = FEXECUTECHANGES(p, 1);
      show_formatted(p, "(2A,I4)", {std::string_view(" "), std::string_view("Ergebnis des Aufrufs von FExecuteChanges="), commit}, 2);
    }
    return 10;
  }
  const bool fit_only = action == 3 || action == 4;
  const bool selected_only = action == 11 || action == 12;
  // Action 5 becomes 1, 2 and 12 become 4, others keep their code; only 1 and 11 (reading) and 4
  // (setting) go on. Example: 12 gives a setting pass over selected elements; 3 stays 3 and
  // returns 10.
  const int decoded = action == 5 ? 1 : (action == 2 || action == 12) ? 4 : action;
  if (decoded != 1 && decoded != 11 && decoded != 4) return 10;
  QoxState& q = p.ONLINE_STATE.qox;
  // Reset per call: the first magnet updates the reference, rigidity compares with 1.0, and status
  // 1 means nothing failed.
  q.counter = 0;
  q.read_option = 0;
  q.handled_partner = 0;
  q.last_rigidity = 1.0;
  q.status = 1;
  std::vector<int> elements;
  const ElementTable& t = p.ELEMENT_TABLE;
  // The range is clipped to 2…count, so element 1 is never handled and first > last gives an empty
  // pass.
  for (int n = std::max(first, 2); n <= std::min(last, t.count); ++n) {
    const int code = std::abs(t.coupling(n));
    // Fit variables are elements whose coupling code, without sign, lies in 1…103.
    if (fit_only && (code < 1 || code > 103)) continue;
    if (selected_only && p.ELEMENT_AUX.SELECTED[n] != 1) continue;
    elements.push_back(n);
  }
  UndoStep step{p};
  return decoded == 4 ? setting_pass(p, elements) : reading_pass(p, elements);
}

}  // namespace tarvo
