// The status dialog: its resource, its texts, the change callback and the command run on OK.
#include "session/status_dialog.h"

#include <charconv>
#include <cstdlib>
#include <string>

#include "interp/language.h"
#include "interp/output_path.h"
#include "platform/fio/internal_file.h"
#include "program/program.h"
#include "session/nested_runner.h"
#include "shell/menu_texts.h"
#include "shell/window_services.h"

namespace tarvo {

namespace {

// The dialog's resource number. The constants after it are the ids of its controls, and the
// functions below reach every control only through these ids with `Dialog::control`.
constexpr int RESOURCE = 135;
constexpr int OK = 1228;
constexpr int CANCEL = 1227;
constexpr int GROUP = 1239;
constexpr int ELLIPSES = 1240;
constexpr int SINGLE = 1241;
constexpr int CLOUDS = 1242;
constexpr int COMPRESS = 1243;
constexpr int KEEP = 1244;
constexpr int TURNS_LABEL = 1245;
constexpr int TURNS = 1237;
// These controls only matter for particle clouds, and `enable_cloud_controls` switches them all at
// once. A cloud-only control added to the resource has to be listed here too.
constexpr int CLOUD_CONTROLS[] = {COMPRESS, KEEP, TURNS_LABEL, TURNS};

void set_on(Dialog& d, int id) {
  // A radio button switched on switches off the others of its group.
  static constexpr int GROUPS[2][3] = {{ELLIPSES, SINGLE, CLOUDS}, {COMPRESS, KEEP, 0}};
  // Each group that contains `id` has all its members set to state 0 before `id` gets state 1. An
  // id that is in no group, such as `TURNS`, just gets state 1 and clears nothing. The 0 that pads
  // the second group is looked up like any id, and the null check skips any control the dialog
  // does not have.
  for (const auto& group : GROUPS) {
    bool member = false;
    for (int g : group) member = member || g == id;
    if (!member) continue;
    for (int g : group)
      if (DialogControl* c = d.control(g)) c->state = 0;
  }
  if (DialogControl* c = d.control(id)) c->state = 1;
}

void enable_cloud_controls(Dialog& d, bool on) {
  for (int id : CLOUD_CONTROLS)
    if (DialogControl* c = d.control(id)) c->enabled = on;
}

void set_turns_field(Dialog& d, const std::string& text) {
  if (DialogControl* c = d.control(TURNS)) c->text = text;
}

// Writes |turns| right-justified into three characters with the I3 edit, so 7 gives "  7" and -12
// gives " 12". The sign never appears in the field, because the `COMPRESS`/`KEEP` buttons carry
// it.
std::string turns_text(int turns) {
  std::string text(3, ' ');
  fio::InternalFile field{text.data(), 3, 1};
  fio::write_internal(field, "(I3)", {std::abs(turns)});
  return text;
}

}  // namespace

Dialog status_dialog_resource() {
  // The layout is made for the screen font, not the system font of old: radio buttons 12 units
  // high and 13 apart (a radio button is taller than a line of text), each text as wide as its
  // longer language needs, the buttons beside the group and the box no larger than what it holds.
  Dialog d;
  d.resource = RESOURCE;
  d.title = "Tarvo - Status\xFC" "berblick und -\xE4nderung";
  d.width = 387;
  d.height = 113;
  auto add = [&d](int id, ControlKind kind, int x, int y, int w, int h, std::string text) {
    DialogControl c;
    c.id = id;
    c.kind = kind;
    c.x = x;
    c.y = y;
    c.width = w;
    c.height = h;
    c.text = std::move(text);
    d.controls.push_back(std::move(c));
  };
  add(OK, ControlKind::DefaultPushButton, 330, 7, 50, 14, "OK");
  add(CANCEL, ControlKind::PushButton, 330, 24, 50, 14, "Abbruch");
  add(GROUP, ControlKind::GroupBox, 7, 7, 316, 99, "Strahlmode");
  add(ELLIPSES, ControlKind::RadioButton, 14, 18, 200, 12, "calculation with ellipses (->elli)");
  add(SINGLE, ControlKind::RadioButton, 14, 31, 220, 12, "calculation with single particles (->einz)");
  add(CLOUDS, ControlKind::RadioButton, 14, 44, 250, 12, "calculation with particles clouds (->puma, ->wolke)");
  add(TURNS, ControlKind::Edit, 14, 58, 20, 14, "");
  add(TURNS_LABEL, ControlKind::Static, 38, 61, 280, 8,
      "Anzahl der Uml\xE4" "ufe (f\xFCr Sychrotrons, =1 f\xFCr Strahlf\xFChrungen)");
  add(COMPRESS, ControlKind::RadioButton, 26, 76, 290, 12,
      "Optisches System vorher komprimieren (schnell, aber nur linear)");
  add(KEEP, ControlKind::RadioButton, 26, 89, 290, 12, "Optisches System lassen wie es ist (exakt, aber langsam)");
  return d;
}

void BETEXTUNG(Program& p, Dialog& dialog) {
  // Message 349 is cut into at most ten pieces. Piece 0 becomes the title and pieces 1..9 go to
  // the controls in `IDS` order, so `IDS` must follow the order of the message text. With fewer
  // pieces, the remaining controls keep their resource texts; `TURNS` is not listed because its
  // text is the turns value.
  const std::vector<std::string> pieces = cut_list_text(message_text(p, 349), 10);
  static constexpr int IDS[] = {GROUP, ELLIPSES, SINGLE, CLOUDS, COMPRESS, KEEP, TURNS_LABEL, OK, CANCEL};
  if (!pieces.empty()) dialog.title = pieces[0];
  for (std::size_t k = 1; k < pieces.size(); ++k)
    if (DialogControl* c = dialog.control(IDS[k - 1])) c->text = pieces[k];
}

void ELLIEINZPUMA(Program& p, StatusDialogValues& v, Dialog& d, int control) {
  // `text` lives in the shell state, so the last turns shown or typed survives a switch to
  // ellipses and back to clouds, and also a later showing of the dialog.
  std::string& text = p.SHELL_STATE.status_turns_text;
  // Control 0 sets every control from `v`. Any other value is the control that changed: it is
  // switched on and its effect is carried into `v`. A mode outside 0..2 leaves the controls as the
  // resource made them.
  if (control == 0) {
    if (v.mode == 0 || v.mode == 1) {
      set_on(d, v.mode == 0 ? ELLIPSES : SINGLE);
      enable_cloud_controls(d, false);
      set_turns_field(d, " ");
    } else if (v.mode == 2) {
      set_on(d, CLOUDS);
      enable_cloud_controls(d, true);
      text = turns_text(v.turns);
      set_turns_field(d, text);
      // The sign of the turns picks the sub-mode: 0 or more switches on `COMPRESS`, a negative
      // value switches on `KEEP`.
      set_on(d, v.turns >= 0 ? COMPRESS : KEEP);
    }
    return;
  }
  set_on(d, control);
  switch (control) {
    // Only the first three characters count. Blanks around them are trimmed and a leading '+' is
    // skipped, since `from_chars` accepts '-' but not '+'. `v.turns` changes only when the rest is
    // wholly a number: " +5" gives 5 and "-3 " gives -3, while "1 2", "1x" or "   " leave
    // `v.turns` as it was.
    case TURNS: {
      const DialogControl* c = d.control(TURNS);
      text = c ? c->text.substr(0, 3) : std::string();
      const std::size_t first = text.find_first_not_of(' ');
      const std::size_t last = text.find_last_not_of(' ');
      if (first == std::string::npos) break;
      int value = 0;
      const char* begin = text.data() + first;
      const char* end = text.data() + last + 1;
      if (*begin == '+') ++begin;
      const auto [ptr, ec] = std::from_chars(begin, end, value);
      if (ec == std::errc() && ptr == end) v.turns = value;
      break;
    }
    case ELLIPSES:
    case SINGLE:
      enable_cloud_controls(d, false);
      set_turns_field(d, " ");
      v.mode = control == ELLIPSES ? 0 : 1;
      break;
    case CLOUDS:
      enable_cloud_controls(d, true);
      // The field gets back the last value shown or typed, which `text` kept while the field was
      // blanked.
      set_turns_field(d, text);
      v.mode = 2;
      break;
    case COMPRESS:
      // `COMPRESS` makes the turns non-negative and `KEEP` makes them negative, so 5 becomes -5
      // under `KEEP` and back to 5 under `COMPRESS`.
      v.turns = std::abs(v.turns);
      break;
    case KEEP:
      v.turns = -std::abs(v.turns);
      break;
    default:
      break;
  }
}

void STASI(Program& p) {
  StatusDialogValues v;
  v.turns = p.CALC_CONTROL.CLOUD_CHOICE;
  // The keep choice is read from the stored value before any callback can change `v.turns`.
  const bool keep = v.turns < 0;
  v.mode = p.CALC_CONTROL.CALCULATION_MODE;

  Dialog dialog = status_dialog_resource();
  // The callbacks hold `p` and the local `v` by reference. This works because `show_modal` runs
  // them inside this function, while `v` still exists.
  for (int id : {ELLIPSES, SINGLE, CLOUDS, COMPRESS, KEEP, TURNS_LABEL, TURNS})
    dialog.callbacks.emplace_back(id, [&p, &v](Dialog& d, int control, int) { ELLIEINZPUMA(p, v, d, control); });
  BETEXTUNG(p, dialog);
  ELLIEINZPUMA(p, v, dialog, 0);
  // When the run starts in cloud mode with negative turns, `KEEP` is applied once more through the
  // change path; it leaves `v.turns` negative.
  if (keep && v.mode == 2) ELLIEINZPUMA(p, v, dialog, KEEP);

  // Any answer other than OK or a cancel shows the dialog again.
  for (;;) {
    const int answer = p.frame.show_modal(dialog);
    // A dialog the frame cannot show or get answered counts as Abbruch.
    if (answer == CANCEL || answer == DIALOG_CANCEL) return;
    if (answer == OK) break;
  }
  // A mode outside 0..2 runs no command, but `UPDATE` still runs.
  if (v.mode == 0) {
    TARVO_ANW(p, 16);
  } else if (v.mode == 1) {
    TARVO_ANW(p, 17);
  } else if (v.mode == 2) {
    // The turns go to command 132 as a double, and their sign carries the keep choice.
    TARVO_ANW(p, 132, {static_cast<double>(v.turns)});
  }
  UPDATE(p, 0);
}

}  // namespace tarvo
