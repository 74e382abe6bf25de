// The two-grid dialogs: each binds its controls to the panel's control numbers, fetches every
// label, value and state from the panel (MR_Y), hands typed values back before a button is passed
// on (JOR_FCODE_KNOPF), and traces its exchanges and buttons on unit 99.
#include "operator/two_grid_dialogs.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>

#include "interp/output_path.h"
#include "operator/dialog_templates.h"
#include "operator/expert_console.h"
#include "operator/function_codes.h"
#include "operator/operator_texts.h"
#include "operator/orbit_panel.h"
#include "platform/fio/internal_file.h"
#include "program/program.h"
#include "shell/window_services.h"

namespace tarvo {

namespace {

using std::size_t;
// Turns a nonnegative index into the size_t that std::array subscripts need; every caller passes a
// field, slot, row or list index of 0 or more.
size_t z(int i) { return static_cast<size_t>(i); }

// The control id whose return from show_modal ends the two-grid and grid-choice loops;
// TWEIGELT_END ends the centring loop.
constexpr int ZWEIGELT_END = 1043;
constexpr int TWEIGELT_END = 1217;

// How one dialog's controls stand for the panel's controls.
struct Binding {
  const char* trace_name;                       // words of the button traces
  // Indexed directly by panel field number, so slots 0..20 stay 0 and only 21..PANEL_CONTROLS are
  // filled by binding().
  std::array<int, PANEL_CONTROLS + 1> value{};  // value control of panel field 21..42
  std::array<int, 7> label{};                   // label control n = 1..6 of fields 21, 23, 25, 27, 29, 36
  std::array<int, 13> button{};                 // control that presses panel button 1..12; 0 none
};

// Value controls in panel field order: entry 0 (1081) stands for field 21, entry 21 (1067) for
// field 42.
constexpr std::array<int, 22> TWO_GRID_VALUES = {1081, 1080, 1085, 1084, 1079, 1078, 1083, 1082, 1058, 1068, 1070,
                                                 1072, 1069, 1071, 1073, 1057, 1060, 1064, 1066, 1061, 1065, 1067};
constexpr std::array<int, 22> CENTRING_VALUES = {1184, 1185, 1190, 1191, 1187, 1188, 1193, 1194, 1201, 1202, 1204,
                                                 1206, 1203, 1205, 1207, 1181, 1195, 1197, 1199, 1196, 1198, 1200};

Binding binding(const char* name, const std::array<int, 22>& values, std::array<int, 7> labels,
                std::array<int, 13> buttons) {
  Binding b;
  b.trace_name = name;
  // Slot jd takes values[jd − 21]. For example, field 29 takes entry 8, which is 1058 here and
  // 1201 for the centring dialog.
  for (int jd = 21; jd <= PANEL_CONTROLS; ++jd) b.value[z(jd)] = values[z(jd - 21)];
  b.label = labels;
  b.button = buttons;
  return b;
}

// Function-local static: it is built on the first call, and every later call returns the same
// object.
const Binding& two_grid_binding() {
  // Label slots 5 and 6 (1058, 1057) are also the value controls of fields 29 and 36, so those two
  // controls carry both a value and a caption.
  static const Binding b = binding(" zweigelt - Knopf", TWO_GRID_VALUES, {0, 1074, 1076, 1075, 1077, 1058, 1057},
                                   {0, 1044, 1050, 1046, 1047, 1048, 1045, 1051, 1052, 1053, 1054, 1055, 1056});
  return b;
}

const Binding& centring_binding() {
  // Zero in button slots 7, 8 and 12 means the centring dialog has no control for those panel
  // buttons.
  static const Binding b = binding(" tweigelt - Knopf", CENTRING_VALUES, {0, 1183, 1189, 1186, 1192, 1201, 1181},
                                   {0, 1182, 1208, 1210, 1209, 1211, 1212, 0, 0, 1214, 1218, 1215, 0});
  return b;
}

// The label slot n of a field: j/2 − 9 for the steerers, j/7 + 1 for the grids.
int label_slot(int jd) { return jd == 29 || jd == 36 ? jd / 7 + 1 : jd / 2 - 9; }

// MR_Y on fixed-width texts.
template <size_t L, size_t V>
int exchange(Program& p, int jd, FixedText<L>& label, FixedText<V>& value, int n1, int n2) {
  // MR_Y works on std::string, so both fixed texts are copied out and then overwritten with what
  // it hands back.
  std::string l = label.str(), v = value.str();
  // Callers treat a returned state of 3 as a disabled control.
  const int state = MR_Y(p, 0, jd, l, v, n1, n2);
  label = l;
  value = v;
  return state;
}

// A control id the dialog does not have is skipped, as in set_enabled.
void set_text(Dialog& d, int id, std::string text) {
  if (DialogControl* c = d.control(id)) c->text = std::move(text);
}
void set_enabled(Dialog& d, int id, bool enabled) {
  if (DialogControl* c = d.control(id)) c->enabled = enabled;
}
std::string text_of(const Dialog& d, int id) {
  const DialogControl* c = d.control(id);
  // A missing control reads as an empty text, which take_values then sends to the panel as the
  // value.
  return c == nullptr ? std::string() : c->text;
}

void trace_set(Program& p, int kind, std::string_view text, int jd) {
  // For example, kind 2, text "1.5" and j = 21 give ` DlgSetChar 2."1.5" (j=21)`. Kind 1 traces
  // captions and kind 2 traces values.
  panel_trace(p, fio::format_record("(A,I1,A,A,A,I2,A)", {std::string_view(" DlgSetChar "), kind, std::string_view(".\""),
                                                          text, std::string_view("\" (j="), jd, std::string_view(")")}));
}

std::string button_trace(const char* name, int id) {
  // The control id is printed right-aligned in 12 columns after the dialog's trace words.
  return fio::format_record("(A,I12,A)", {std::string_view(name), id, std::string_view(" gedr\xFC" "ckt")});
}

// Every field's value, then the captions of the steerers and grids (steps 1 to 3 of the refresh).
void refresh_fields(Program& p, Dialog& d, TwoGridDialogState& s, const Binding& b) {
  for (int jd = 21; jd <= PANEL_CONTROLS; ++jd) {
    FixedText<8>& value = s.BOX_TEXT[z(jd)];
    // Each call also rewrites the shared BOX_LABEL, so after this loop it holds only the last
    // field's caption.
    const int state = exchange(p, jd, s.BOX_LABEL, value, 9, 6);
    trace_set(p, 2, value.view(), jd);
    set_text(d, b.value[z(jd)], value.str());
    // Disabling follows the panel's state on every refresh, so a field that becomes usable again
    // is re-enabled.
    set_enabled(d, b.value[z(jd)], state != 3);
  }
  // This loop runs after the value loop. For fields 29 and 36 the caption therefore replaces the
  // value just written into their shared control.
  for (int jd : {21, 23, 25, 27, 29, 36}) {
    // The field is exchanged again so that BOX_LABEL holds this field's own caption.
    const int state = exchange(p, jd, s.BOX_LABEL, s.BOX_TEXT[z(jd)], 9, 6);
    trace_set(p, 1, s.BOX_LABEL.view(), jd);
    // Worked slots: 21→1, 23→2, 25→3, 27→4 (j/2 − 9), 29→5 and 36→6 (j/7 + 1).
    const int control = b.label[z(label_slot(jd))];
    set_text(d, control, s.BOX_LABEL.str());
    set_enabled(d, control, state != 3);
  }
}

// The caption of a panel button into a dialog control.
void refresh_button(Program& p, Dialog& d, TwoGridDialogState& s, int button, int control) {
  // The button number takes the place of the field number, and its BOX_TEXT slot (below 21) serves
  // as the value. The returned state is ignored, so button controls are never disabled.
  exchange(p, button, s.KNOPF_LABEL, s.BOX_TEXT[z(button)], 16, 0);
  set_text(d, control, s.KNOPF_LABEL.str());
}

void refresh_two_grid(Program& p, Dialog& d, TwoGridDialogState& s) {
  refresh_fields(p, d, s, two_grid_binding());
  // Buttons 3 and 2 go to the same controls that press them in the binding, so each button shows
  // its own caption.
  refresh_button(p, d, s, 3, 1046);
  refresh_button(p, d, s, 2, 1050);
}

// Every typed value goes to the panel before a button is passed on.
void take_values(Program& p, const Dialog& d, TwoGridDialogState& s, const Binding& b) {
  for (int jd = 21; jd <= PANEL_CONTROLS; ++jd) {
    // The text of the control replaces the stored value before MR_Y. Every field is sent, edited
    // or not.
    s.BOX_TEXT[z(jd)] = FixedText<8>(text_of(d, b.value[z(jd)]));
    exchange(p, jd, s.BOX_LABEL, s.BOX_TEXT[z(jd)], 9, 6);
  }
}

// The panel button that `control` presses among buttons 1..last; 0 none.
int button_of(const Binding& b, int control, int last) {
  // Returns the first matching slot. Buttons above `last` are never matched, even if the binding
  // names a control for them.
  for (int k = 1; k <= last; ++k)
    if (b.button[z(k)] == control) return k;
  return 0;
}

void register_callback(Program& p, Dialog& d, int id, void (*callback)(Program&, Dialog&, int, int)) {
  // Ids the template lacks get no callback.
  if (d.control(id) == nullptr) return;
  // The lambda keeps a reference to p, which is valid while the owning function runs the modal
  // loop.
  d.callbacks.emplace_back(id, [&p, callback](Dialog& dialog, int control, int event) { callback(p, dialog, control, event); });
}

// Shows the dialog until `end`, tracing each return; a frame that can no longer show it (a long run
// of cancels, as without input or window) ends it as `end`.
void modal_loop(Program& p, Dialog& d, const char* name, int end, bool empty_line) {
  constexpr int LAST_RESHOW = 100;
  int cancels = 0;
  for (;;) {
    // A button press that does not end the dialog has already run its callback.
    const int id = p.frame.show_modal(d);
    // Only the centring dialog passes true, matching the blank trace line in KNOPFI_TWEIGELT.
    if (empty_line) panel_trace(p, "");
    panel_trace(p, button_trace(name, id));
    if (id == end) return;
    // Any other id resets the count. For example, 99 cancels followed by one button start counting
    // again from 0.
    cancels = id == DIALOG_CANCEL ? cancels + 1 : 0;
    if (cancels >= LAST_RESHOW) return;
  }
}

std::optional<Dialog> opened(Program& p, int resource, const char* words) {
  std::optional<Dialog> d = dialog_template(resource);
  // On a missing template the words and the resource number go to the console, and the empty
  // optional tells the caller to stop.
  if (!d) console_line(p, fio::format_record("(A,I5)", {std::string_view(words), resource}));
  return d;
}

constexpr const char* INIT_FAILED = " +++ Fehler beim Initialisieren der Dialogbox zum Geradelegen mit 2 Gittern";

// The panel started for a dialog; a panel without a usable line refuses with a line.
bool panel_started(Program& p) {
  // Starts the panel on its current line; the result is then read from PANEL_RESULT, where 0 means
  // the start succeeded.
  JOR_FCODE(p, 0, 2, 0, 0);
  if (p.OPERATOR_STATE.orbit.fcode.PANEL_RESULT == 0) return true;
  show_message(p, TEXT_PANEL_NO_USABLE_LINE, {}, 1);
  return false;
}

// The grids offered by the grid-choice dialog, each with its device-table line; at most 16.
void fill_choice(Program& p, TwoGridDialogState& s) {
  const CenteringData& c = p.CENTERING_DATA;
  s.wahl_count = 0;
  int more = 0;
  for (int k = 1; k <= std::min(c.MBA_COUNT, MBA_ROWS); ++k) {
    // Rows without a line (≤ 0) or of kind 9 and above are not offered. This is the same test by
    // which TWEIGELT refuses a slot.
    if (c.MBA_LINE[z(k)] <= 0 || c.MBA_KIND[z(k)] >= 9) continue;
    // Once the list is full, each further usable row is only counted. For example, 20 usable rows
    // with room for 16 report 4.
    if (s.wahl_count == static_cast<int>(s.WAHL_LISTE.size())) {
      ++more;
      continue;
    }
    const int kind = c.MBA_KIND[z(k)];
    // Kinds 5 and 8 are listed by their first vertical grid, every other kind by its first
    // horizontal grid. The device name is cut to 8 characters.
    const int slot = kind == 5 || kind == 8 ? MBA_V_GRID_1 : MBA_H_GRID_1;
    s.WAHL_LISTE[z(s.wahl_count)] = c.MBA_DEVICE[z(k)][z(slot)].view().substr(0, 8);
    // The row number is kept beside the name, so the OK button can turn a chosen name back into a
    // device-table line.
    s.WAHL_ZEILE[z(s.wahl_count)] = k;
    ++s.wahl_count;
  }
  if (more > 0) show_message(p, TEXT_GRID_LIST_FULL, {more}, 1);
}

}  // namespace

void BOX_UPDATE_ZWEIGELT(Program& p, Dialog& dialog) { refresh_two_grid(p, dialog, p.OPERATOR_STATE.orbit.zweigelt); }
// Same refresh as the two-grid dialog, but on the separate wahlgelt state.
void BOX_UPDATE_WAHLGELT(Program& p, Dialog& dialog) { refresh_two_grid(p, dialog, p.OPERATOR_STATE.orbit.wahlgelt); }

void BOX_UPDATE(Program& p, Dialog& dialog) {
  TwoGridDialogState& s = p.OPERATOR_STATE.orbit.tweigelt;
  refresh_fields(p, dialog, s, centring_binding());
  // Paired by index with buttons: button 2 → 1208, 3 → 1210, 9 → 1214, 10 → 1218, the same
  // controls that press them in the centring binding.
  const int controls[4] = {1208, 1210, 1214, 1218};
  const int buttons[4] = {2, 3, 9, 10};
  for (int k = 0; k < 4; ++k) refresh_button(p, dialog, s, buttons[k], controls[k]);
}

void KNOPFI_ZWEIGELT(Program& p, Dialog& dialog, int control, int /*event*/) {
  TwoGridDialogState& s = p.OPERATOR_STATE.orbit.zweigelt;
  const Binding& b = two_grid_binding();
  panel_trace(p, button_trace(b.trace_name, control));
  // 1057 and 1058 are the caption controls of fields 29 and 36; after the trace nothing is sent.
  if (control == 1057 || control == 1058) return;
  // Values are sent even for a control that presses no button; the dialog is then refreshed.
  take_values(p, dialog, s, b);
  if (const int k = button_of(b, control, 12); k > 0) JOR_FCODE_KNOPF(p, 0, k);
  BOX_UPDATE_ZWEIGELT(p, dialog);
}

void KNOPFI_WAHLGELT(Program& p, Dialog& dialog, int control, int /*event*/) {
  TwoGridDialogState& s = p.OPERATOR_STATE.orbit.wahlgelt;
  const Binding& b = two_grid_binding();
  panel_trace(p, button_trace(b.trace_name, control));
  // 1055 and 1056 (bound as buttons 11 and 12) only switch the diagram kind to 2 or 3 and redraw;
  // the panel is not involved.
  if (control == 1055 || control == 1056) {
    p.CALC_CONTROL.DIAGRAM_KIND = control == 1055 ? 2 : 3;
    UPDATE(p, 1);
    return;
  }
  if (control == 1057 || control == 1058) return;
  if (control == 1091) {
    const DialogControl* list = dialog.control(1015);
    std::string chosen = list->text;
    // A valid list selection wins; with state −1 or out of range the typed text is used.
    if (list->state >= 0 && list->state < static_cast<int>(list->items.size())) chosen = list->items[z(list->state)];
    const FixedText<8> name(chosen);
    // A blank choice changes nothing and skips the refresh.
    if (name.is_blank()) return;
    for (int i = 0; i < s.wahl_count; ++i)
      if (s.WAHL_LISTE[z(i)] == name) p.CENTERING_DATA.MBA_CURRENT = s.WAHL_ZEILE[z(i)];
    // The panel is restarted so it works on the newly chosen line. Typed values are not sent
    // first.
    JOR_FCODE(p, 0, 2, 0, 0);
    BOX_UPDATE_WAHLGELT(p, dialog);
    return;
  }
  take_values(p, dialog, s, b);
  // The limit 10 keeps 1055 and 1056 out, though they were handled above anyway.
  if (const int k = button_of(b, control, 10); k > 0) JOR_FCODE_KNOPF(p, 0, k);
  BOX_UPDATE_WAHLGELT(p, dialog);
}

void KNOPFI_TWEIGELT(Program& p, Dialog& dialog, int control, int /*event*/) {
  TwoGridDialogState& s = p.OPERATOR_STATE.orbit.tweigelt;
  const Binding& b = centring_binding();
  panel_trace(p, "");
  panel_trace(p, button_trace(b.trace_name, control));
  // 1181 and 1201 are the caption controls of fields 36 and 29.
  if (control == 1181 || control == 1201) return;
  take_values(p, dialog, s, b);
  // Buttons 7, 8 and 12 have no control here, so k is never one of them.
  if (const int k = button_of(b, control, 12); k > 0) JOR_FCODE_KNOPF(p, 0, k);
  BOX_UPDATE(p, dialog);
}

void ZWEIGELT(Program& p) {
  std::optional<Dialog> made = opened(p, 106, INIT_FAILED);
  if (!made) return;
  Dialog& d = *made;
  for (int id : {1044, 1050, 1046, 1047, 1048, 1045, 1051, 1052, 1053, 1054, 1055, 1058, 1057})
    register_callback(p, d, id, KNOPFI_ZWEIGELT);
  // If the panel refuses, the dialog is never shown and the end button is not pressed.
  if (!panel_started(p)) return;
  BOX_UPDATE_ZWEIGELT(p, d);
  modal_loop(p, d, " zweigelt - Knopf", ZWEIGELT_END, false);
  // Pressed after every loop exit, including the exit after 100 cancels.
  JOR_FCODE_KNOPF(p, 0, PANEL_END_BUTTON);
}

void WAHLGELT(Program& p) {
  TwoGridDialogState& s = p.OPERATOR_STATE.orbit.wahlgelt;
  fill_choice(p, s);
  // With no usable grid the dialog is not opened.
  if (s.wahl_count == 0) return;
  std::optional<Dialog> made = opened(p, 138, INIT_FAILED);
  if (!made) return;
  Dialog& d = *made;
  DialogControl* list = d.control(1015);
  list->items.clear();
  for (int i = 0; i < s.wahl_count; ++i) list->items.push_back(s.WAHL_LISTE[z(i)].trimmed());
  // −1 means nothing is selected, so OK without a choice reads the list's text.
  list->state = -1;
  for (int id : {1044, 1050, 1046, 1047, 1048, 1045, 1051, 1052, 1053, 1054, 1055, 1056, 1058, 1057, 1091})
    register_callback(p, d, id, KNOPFI_WAHLGELT);
  if (!panel_started(p)) return;
  MR_X_VERBERGEN(p);
  BOX_UPDATE_WAHLGELT(p, d);
  // Must follow the refresh that wrote these controls. Any later refresh from a callback writes
  // them again.
  for (int id : {1058, 1057, 1050, 1046}) set_text(d, id, " ");
  modal_loop(p, d, " wahlgelt - Knopf", ZWEIGELT_END, false);
  JOR_FCODE_KNOPF(p, 0, PANEL_END_BUTTON);
}

void TWEIGELT(Program& p, int n) {
  const CenteringData& c = p.CENTERING_DATA;
  std::optional<Dialog> made = dialog_template(108);
  if (!made) {
    show_formatted(p, "(A,I5)", {std::string_view(" +++ Fehler beim Init der Dialogbox zum Geradelegen mit 2 Gittern"), 108}, 1);
    return;
  }
  // Only a line of the device table that the panel can work on opens the dialog.
  if (n < 1 || n > std::min(c.MBA_COUNT, MBA_ROWS) || c.MBA_LINE[z(n)] <= 0 || c.MBA_KIND[z(n)] > 8) {
    show_message(p, TEXT_SLOT_NOT_TWO_GRID, {n}, 1);
    return;
  }
  Dialog& d = *made;
  show_formatted(p, "(3A)", {std::string_view(" ----- Geadelegen mit zwei Gittern ----- "),
                             std::string_view(c.MBA_ITEM_TEXT[z(n)].trimmed()), std::string_view(" -----")}, 1);
  for (int id : {1182, 1210, 1208, 1209, 1211, 1212, 1214, 1218, 1215, 1201, 1181})
    register_callback(p, d, id, KNOPFI_TWEIGELT);
  // Set before the panel starts, so the panel starts on slot n.
  p.CENTERING_DATA.MBA_CURRENT = n;
  if (!panel_started(p)) return;
  BOX_UPDATE(p, d);
  modal_loop(p, d, " tweigelt - Knopf", TWEIGELT_END, true);
  JOR_FCODE_KNOPF(p, 0, PANEL_END_BUTTON);
}

}  // namespace tarvo
