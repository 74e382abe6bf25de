// The dialog templates of the operator tools and the modal loop that shows one until an end
// button.
#include "operator/dialog_templates.h"

#include <algorithm>
#include <string>
#include <vector>

#include "program/program.h"

namespace tarvo {

namespace {

struct ControlRow {
  int id;
  ControlKind kind;
  const char* text;
  int x, y, width, height;
};

struct TemplateRow {
  int resource;
  const char* title;
  DialogFont font;
  int width, height;
  std::vector<ControlRow> controls;
};

using K = ControlKind;

const std::vector<TemplateRow>& templates() {
  static const std::vector<TemplateRow> rows = {
      // The gantry quadrupoles' set mode: one radio group per quadrupole.
      {137,
       "G3QD4 - Setzmode",
       {"MS Sans Serif", 10},
       301,
       107,
       {
           {1249, K::DefaultPushButton, "OK", 220, 25, 50, 14},
           {1243, K::RadioButton, "kL_G3QD41", 21, 25, 57, 10},
           {1245, K::RadioButton, "Scale_dKL_G3QD41", 21, 55, 83, 10},
           {1246, K::RadioButton, "dKL_G3QD41", 21, 40, 61, 10},
           {1253, K::RadioButton, "kL_EFG_G3QD41", 21, 69, 83, 10},
           // Listed between the two radio groups: a run of radio buttons is one group to the frames.
           {1250, K::PushButton, "Abbruch", 220, 48, 50, 14},
           {1244, K::RadioButton, "kL_G3QD42", 117, 25, 57, 10},
           {1247, K::RadioButton, "Scale_dKL_G3QD42", 117, 55, 83, 10},
           {1248, K::RadioButton, "dKL_G3QD42", 117, 40, 61, 10},
           {1254, K::RadioButton, "kL_EFG_G3QD42", 117, 69, 83, 10},
       }},
  };
  return rows;
}

}  // namespace

std::optional<Dialog> dialog_template(int resource) {
  for (const TemplateRow& row : templates()) {
    if (row.resource != resource) continue;
    Dialog d;
    d.resource = resource;
    d.title = row.title;
    d.width = row.width;
    d.height = row.height;
    for (const ControlRow& c : row.controls) {
      DialogControl control;
      control.id = c.id;
      control.kind = c.kind;
      control.text = c.text;
      control.x = c.x;
      control.y = c.y;
      control.width = c.width;
      control.height = c.height;
      d.controls.push_back(std::move(control));
    }
    return d;
  }
  return std::nullopt;
}

DialogFont dialog_font(int resource) {
  for (const TemplateRow& row : templates())
    if (row.resource == resource) return row.font;
  return {"MS Sans Serif", 10};
}

int show_until(Program& p, Dialog& dialog, std::initializer_list<int> end_ids, int fallback) {
  // A frame that cannot show the dialog any more answers the standard cancel at once, again and
  // again; a run of such answers ends the loop as the end button.
  constexpr int LAST_RESHOW = 100;
  int cancels = 0;
  for (;;) {
    const int id = p.frame.show_modal(dialog);
    if (std::find(end_ids.begin(), end_ids.end(), id) != end_ids.end()) return id;
    cancels = id == DIALOG_CANCEL ? cancels + 1 : 0;
    if (cancels >= LAST_RESHOW) return fallback;
  }
}

}  // namespace tarvo
