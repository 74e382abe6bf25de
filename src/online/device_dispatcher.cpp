// The device dispatcher VAZUVA: by edition the second or fourth edition's layer, or its own walk
// over the element range (editions 1 and 3) that reads magnets, slit jaws and beam profiles through
// MAG_WERT into the element table or sends the element values. A send is checked as a whole before
// anything goes out, and every walk is one undo step.
#include <cmath>
#include <algorithm>

#include "interp/output_path.h"
#include "model/element_queries.h"
#include "online/device_access.h"
#include "online/online_texts.h"
#include "online/value_transfer.h"
#include "online/device_library.h"
#include "optics/matrix_engine.h"
#include "model/undo_journal.h"
#include "program/program.h"

namespace tarvo {

namespace {

// NO_VALUE stored in single precision, so a slot filled with it compares equal to this constant
// after the float conversion. read_slit relies on that when it tests both jaws.
constexpr float NO_VALUE_SP = static_cast<float>(NO_VALUE);

// Closes the walk's undo set on every way out, so that one call is one undo step.
struct UndoStep {
  Program& p;
  // Runs when the scope in VAZUVA ends, whether walk returns early, normally or by exception.
  ~UndoStep() { UNDO_CLOSE(p); }
};

std::string_view label(const Program& p, int element) { return p.ELEMENT_TABLE.label(element).view(); }

// An element takes part unless one of three rules rejects it. Its label is blank outside a
// single-element call. In a fit walk, its absolute coupling code is 0 or above 103 (−5 passes, 104
// does not). In a selected walk, its SELECTED mark is not 1.
bool selected(const Program& p, int element) {
  const DispatcherState& d = p.ONLINE_STATE.dispatcher;
  const ElementTable& t = p.ELEMENT_TABLE;
  if (!d.single_flag && t.label(element).is_blank()) return false;
  const int code = std::abs(t.coupling(element));
  if (d.fit_flag && (code == 0 || code > 103)) return false;
  if (d.selected_flag && p.ELEMENT_AUX.SELECTED[element] != 1) return false;
  return true;
}

// Loads the dispatcher's per-element state: it counts the magnet parts and sums their parameter 4.
// It must run before MAG_WERT, send_values and send_step, which read d.element and d.device_name.
void prepare_element(Program& p, int element) {
  DispatcherState& d = p.ONLINE_STATE.dispatcher;
  const ElementTable& t = p.ELEMENT_TABLE;
  d.element = element;
  d.type = t.type(element);
  d.parts = 0;
  d.length_sum = 0.0;
  for (int j : magnet_parts(p, element)) {
    ++d.parts;
    d.length_sum += t.param(j, 4);
  }
  const std::string_view name =
      p.SETTINGS_VARIABLES.xversion == 3 ? t.ELEMENT_TEXT[element].xl.view() : t.label(element).view();
  d.device_name = std::string(name);
  // The name is cut or blank-filled to 128 characters, so read_slit can overwrite a character by
  // index without running past the end.
  d.device_name.resize(128, ' ');
}

// Status report after a failed read; returns whether the result becomes 0.
bool report_status(Program& p, int status) {
  const std::string_view l = label(p, p.ONLINE_STATE.dispatcher.element);
  switch (status) {
    case 5:
      show_formatted(p, "(3A)", {std::string_view(" !WARNUNG! Element "), l, std::string_view(" ist unbekannt.")}, 0);
      return true;
    case 0:
      show_formatted(p, "(3A)", {std::string_view(" !WARNUNG! Lesefehler bei Element "), l, std::string_view(".")}, 0);
      return true;
    case 10: show_message(p, TEXT_DEVICEMODE_3, {l}, 0); return false;
    case 11: return false;
    default:
      show_formatted(p, "(A,I3,3A)",
                     {std::string_view(" !ERROR! unbekannter Fehler "), status, std::string_view("bei Element "), l,
                      std::string_view(".")},
                     1);
      return false;
  }
}

// Returns −1 when there is nothing to report, else the failing MAG_WERT status for report_status.
// Property 2 (action 7) asks for the actual value; the shown value comes from slot 0 if the
// property is still 1 afterwards, else slot 1.
int read_magnet(Program& p, int action) {
  DispatcherState& d = p.ONLINE_STATE.dispatcher;
  // A profile walk (action 5) leaves magnets alone and reports nothing for them.
  if (d.profile_flag) return -1;
  d.property = action == 7 ? 2 : 1;
  // A typed-in value of the third edition is offered the magnet's own value as the current one,
  // so that an empty answer leaves the magnet as it is (and not at the value read before it).
  const bool typed = p.SETTINGS_VARIABLES.xversion == 3 && p.SETTINGS_VARIABLES.devicemode == 2;
  if (typed) d.values[0] = send_values(p, d.element).v1;
  const float offered = d.values[0];
  d.status = MAG_WERT(p, d.device_name, d.selector, 0, d.values.data(), d.property, false);
  if (d.status != 1) return d.status;
  const float value = d.values[static_cast<std::size_t>(d.property == 1 ? 0 : 1)];
  show_formatted(p, "(4A,G12.5)",
                 {std::string_view(" "), std::string_view("- Magnet "), label(p, d.element),
                  std::string_view(" wurde erfolgreich ausgelesen. Ergebnis = "), value},
                 2);
  // An unchanged typed value leaves the element table and undo journal untouched.
  if (typed && d.values[0] == offered) return -1;
  write_step(p);
  return -1;
}

// Reads the two jaws of a slit as two devices whose names differ in one character. That character
// sits at the zero-based index min(STBL(label) + 1, 8) − 1. For example, STBL 5 gives index 5, and
// STBL 9 gives index 7.
int read_slit(Program& p) {
  DispatcherState& d = p.ONLINE_STATE.dispatcher;
  const int type = std::abs(d.type);
  d.property = 4;
  const std::size_t at = static_cast<std::size_t>(std::min(STBL(label(p, d.element)) + 1, 8)) - 1;
  if (p.SETTINGS_VARIABLES.xversion == 1) d.device_name[at] = type == 17 ? 'L' : 'O';
  d.status = MAG_WERT(p, d.device_name, d.selector, 0, d.values.data(), d.property, false);
  // Statuses 10 and 11 of the first jaw end the slit without reading the second.
  if (d.status == 10 || d.status == 11) return d.status;
  if (d.status != 1) d.values[0] = NO_VALUE_SP;
  d.device_name[at] = type == 17 ? 'R' : 'U';
  d.property = 4;
  d.status = MAG_WERT(p, d.device_name, d.selector, 0, d.values.data() + 1, d.property, false);
  if (d.status != 1) d.values[1] = NO_VALUE_SP;
  // Only when both jaws failed is the second jaw's status reported; one good jaw is enough for a
  // write.
  if (d.values[0] == NO_VALUE_SP && d.values[1] == NO_VALUE_SP) return d.status;
  write_step(p);
  return -1;
}

// Device mode 3 (or status 10): the profile from the optics at the element.
void simulated_profile(Program& p) {
  DispatcherState& d = p.ONLINE_STATE.dispatcher;
  const ElementTable& t = p.ELEMENT_TABLE;
  CalcControl& c = p.CALC_CONTROL;
  const int kept = c.END_ELEMENT;
  c.END_ELEMENT = d.element;
  MATRIX(p);
  d.values[1] = static_cast<float>(std::sqrt(std::abs(p.TRANSFER_MATRICES.CURRENT_BEAM(1, 1))));
  d.values[6] = static_cast<float>(std::sqrt(std::abs(p.TRANSFER_MATRICES.CURRENT_BEAM(3, 3))));
  c.END_ELEMENT = kept;
  if (kept != d.element) MATRIX(p);
  auto raw = [&](int m) { return static_cast<float>(t.param(m, 8) * t.param(m, 4)); };
  if (std::abs(d.type) == 29) {
    d.values[0] = raw(d.element);
    if (d.partner != d.element) d.values[5] = raw(d.partner);
  } else {
    if (d.partner != d.element) d.values[0] = raw(d.partner);
    d.values[5] = raw(d.element);
  }
}

// Only profile walks or single-element calls read profiles. The naming element is the element
// itself if its label is set, else its ELPART partner. If both labels are blank, nothing is read.
int read_profile(Program& p) {
  DispatcherState& d = p.ONLINE_STATE.dispatcher;
  const ElementTable& t = p.ELEMENT_TABLE;
  if (!d.profile_flag && !d.single_flag) return -1;
  d.property = 3;
  d.partner = ELPART(p, d.element, -1, 2);
  if (!t.label(d.element).is_blank()) {
    d.naming = d.element;
  } else if (!t.label(d.partner).is_blank()) {
    d.naming = d.partner;
  } else {
    return -1;
  }
  if (p.SETTINGS_VARIABLES.devicemode == 3) {
    d.profile_status = 10;
  } else if (p.SETTINGS_VARIABLES.xversion == 3) {
    d.device_name.assign(128, ' ');
    d.profile_status = -1;
    // Each non-empty extended label (xl, then xxl) is read in turn. The result in slot index 9 is
    // copied to slot first + k before the next read overwrites it.
    auto read_pair = [&](int element, std::size_t first) {
      const ElementText& text = t.ELEMENT_TEXT[element];
      const FixedText<32>* labels[] = {&text.xl, &text.xxl};
      const int lengths[] = {text.xl_length, text.xxl_length};
      for (int k = 0; k < 2; ++k) {
        if (lengths[k] < 1) continue;
        d.property = 3;
        // The property is reset before every read because MAG_WERT takes it by reference and may
        // change it.
        d.profile_status = MAG_WERT(p, labels[k]->view(), d.selector, 0, d.values.data(), d.property, false);
        d.values[first + static_cast<std::size_t>(k)] = d.values[9];
      }
    };
    if (std::abs(d.type) == 29) {
      read_pair(d.element, 0);
      if (d.partner != d.element) read_pair(d.partner, 5);
    } else {
      read_pair(d.element, 5);
      read_pair(d.partner, 0);
    }
    if (d.profile_status == -1) return -1;  // no extended label: nothing was read
  } else {
    d.profile_status = MAG_WERT(p, d.device_name, d.selector, 0, d.values.data(), d.property, false);
  }
  if (d.profile_status == 1) {
    show_formatted(p, "(4A,F10.6,A,F10.6,A,F10.6,A,F10.6)",
                   {std::string_view(" "), std::string_view("- Profil "), label(p, d.naming), std::string_view(": x="),
                    d.values[0], std::string_view(", w="), d.values[1], std::string_view(", y="), d.values[5],
                    std::string_view(", h="), d.values[6]},
                   2);
    write_step(p);
    return -1;
  }
  if (d.profile_status == 10) {
    simulated_profile(p);
    write_step(p);
    return -1;
  }
  return d.profile_status;
}

// A send goes out only when every value of the walk can be sent: all are computed and checked
// first, and each that cannot is named.
bool send_checked(Program& p, const std::vector<int>& elements, std::vector<SendValues>& values) {
  // Limits are checked only in edition 3 with device mode 1, against the library's bounds for the
  // device name prepare_element set for this element.
  const bool limits = p.SETTINGS_VARIABLES.xversion == 3 && p.SETTINGS_VARIABLES.devicemode == 1;
  bool ok = true;
  for (int el : elements) {
    prepare_element(p, el);
    // The values are pushed in the order of elements, so walk can pair values[k] with elements[k]
    // without computing them again.
    SendValues v = send_values(p, el);
    values.push_back(v);
    if (!v.sends) continue;
    const std::string_view l = label(p, el);
    if (v.problem == "division") {
      show_message(p, TEXT_SEND_DIVISION, {l}, 0);
      ok = false;
    } else if (v.problem == "value") {
      show_message(p, TEXT_SEND_BAD_VALUE, {l, static_cast<double>(v.v1)}, 0);
      ok = false;
    } else if (limits) {
      std::string_view name = p.ONLINE_STATE.dispatcher.device_name;
      double factor = 1.0;
      // A leading '-' marks reversed polarity: the bare name is looked up and the value's sign
      // flipped. For example, "-QD1" with v1 = 0.4 is checked as −0.4.
      if (!name.empty() && name.front() == '-') {
        name.remove_prefix(1);
        factor = -1.0;
      }
      double lo = 0.0, hi = 0.0;
      const double sent = v.v1 * factor;
      if (control_limits(p, name, lo, hi) && (sent < lo || sent > hi)) {
        show_message(p, TEXT_SEND_LIMITS, {l, sent, lo, hi}, 0);
        ok = false;
      }
    }
  }
  if (!ok) show_message(p, TEXT_SEND_REFUSED, {}, 0);
  return ok;
}

int walk(Program& p, int first, int last, int action) {
  DispatcherState& d = p.ONLINE_STATE.dispatcher;
  const ElementTable& t = p.ELEMENT_TABLE;
  int result = action;
  // Element 1 is never touched, and the range is cut at the table's count. Selection happens
  // before any device access, so a send can be checked as a whole.
  const int from = std::max(first, 2);
  const int to = std::min(last, t.count);
  std::vector<int> elements;
  for (int el = from; el <= to; ++el)
    if (selected(p, el)) elements.push_back(el);

  if (d.set_flag) {
    std::vector<SendValues> values;
    // One refused value stops the whole send; nothing goes out and the result is 0.
    if (!send_checked(p, elements, values)) return 0;
    for (std::size_t k = 0; k < elements.size(); ++k) {
      if (!values[k].sends) continue;
      prepare_element(p, elements[k]);
      send_step(p, values[k]);
      // values_sent counts only sends that ended with status 1.
      if (d.status == 1) ++p.ONLINE_STATE.values_sent;
    }
    return result;
  }
  for (int el : elements) {
    prepare_element(p, el);
    const int type = std::abs(d.type);
    // Types above 39 are skipped without a read or report.
    if (type > 39) continue;
    int status = -1;
    switch (type) {
      case 3:
      case 5:
      case 6:
      case 7:
      case 8:
      case 21:
      case 22:
      case 23: status = read_magnet(p, action); break;
      case 17:
      case 18: status = d.profile_flag ? read_profile(p) : read_slit(p); break;
      case 29:
      case 30: status = read_profile(p); break;
      default: break;
    }
    // −1 means nothing to report. Any other status goes to report_status, which may set the result
    // to 0 for the rest of the walk.
    if (status >= 0 && report_status(p, status)) result = 0;
  }
  return result;
}

}  // namespace

int VAZUVA(Program& p, int first, int last, int vacc, int selector, int action) {
  const int edition = p.SETTINGS_VARIABLES.xversion;
  // Reset before the layers are called, so every edition starts its count at zero.
  p.ONLINE_STATE.values_sent = 0;
  if (edition == 2) return VAZUVA_QOX(p, first, last, vacc, selector, action);
  if (edition == 4) return VAZUVA_ZILT(p, first, last, vacc, selector, action);
  if (edition != 1 && edition != 3) return 0;

  DispatcherState& d = p.ONLINE_STATE.dispatcher;
  const ElementTable& t = p.ELEMENT_TABLE;
  if (edition == 1) {
    // The bounds are clamped only to look up labels for the report, so a call such as first 0
    // still shows element 1's label. The walk gets the raw bounds.
    const int shown_last = std::clamp(last, 1, std::max(t.count, 1));
    show_message(p, TEXT_INIT_REPORT,
                 {first, label(p, std::clamp(first, 1, std::max(t.count, 1))), last, label(p, shown_last)}, 1);
  }
  if (action == -1) {
    d.default_vacc = vacc;
    show_formatted(p, "(A,I3)", {std::string_view(" vazuva - Default-VrtAcc="), vacc}, 0);
    return 0;
  }
  // The walk starts at element 2, so a last bound of 1 or less has nothing to reach.
  if (last <= 1) return 0;
  d.call_vacc = vacc == -1 ? d.default_vacc : vacc;
  d.set_flag = action == 2 || action == 4 || action == 12;
  d.fit_flag = action == 3 || action == 4;
  d.profile_flag = action == 5;
  d.selected_flag = action == 11 || action == 12;
  // A single-element call lifts the blank-label filter and allows profile reads outside action 5.
  d.single_flag = first == last;
  d.selector = selector;
  int result = action;
  if (edition == 1 && p.SETTINGS_VARIABLES.devicemode == 1) {
    const int status = MAG_WERT_INIT(p, d.call_vacc, d.set_flag);
    // A failed start returns its status (0 or negative) before the walk, the undo step and
    // MAG_WERT_END.
    if (status <= 0) {
      show_message(p, TEXT_NO_DEVICE_START, {}, 1);
      return status;
    }
    show_formatted(p, "(2A,I2)", {std::string_view(" "), std::string_view("- MAG_WERT_Init: ok; Return-Code="), status}, 1);
  }
  macro_log_line(p, "kele");
  {
    UndoStep step{p};
    result = walk(p, first, last, action);
  }
  macro_log_line(p, "*");
  MAG_WERT_END(p);
  // Edition 3 in device mode 1 also runs the second edition's layer after its own walk; that
  // layer's status is discarded.
  if (edition == 3 && p.SETTINGS_VARIABLES.devicemode == 1) VAZUVA_QOX(p, first, last, vacc, selector, action);
  return result;
}

}  // namespace tarvo
