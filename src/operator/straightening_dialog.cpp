// The opening, the modal loop and the closing of the straightening dialog with optics variation.
// The working controls' callback (the grid take, the optics evaluations, the steerer and
// quadrupole rows) is not built yet: it reports so.
#include "operator/straightening_dialog.h"

#include <cmath>
#include <string>

#include "common/numbers.h"
#include "interp/output_path.h"
#include "interp/small_utilities.h"
#include "online/device_library.h"
#include "operator/dialog_templates.h"
#include "operator/expert_console.h"
#include "operator/operator_texts.h"
#include "platform/fio/internal_file.h"
#include "program/program.h"

namespace tarvo {

namespace {

constexpr int END_BUTTON = 1011;
constexpr int KNOPFI_CONTROLS[] = {1015, 3, 2, 4, 5, 6, 1020, 1025, 1028, 1030, 1029, 1048, 1049, 1031, 1091, 1050, 1014};
constexpr int QUAD_NAME[4] = {1036, 1037, 1039, 1038};
constexpr int OPTICS1_VALUE[4] = {1040, 1041, 1052, 1053};
constexpr int OPTICS2_FIELD[4] = {1044, 1045, 1046, 1047};
constexpr int STEERER_NAME[4] = {1021, 1022, 1023, 1024};
constexpr int KICK_FIELD[4] = {1032, 1033, 1034, 1035};

// Routines of the correction workflow and of the dialog's callback that are not built yet.
void CORNELIA(Program& p, int) { report_not_available(p, "CORNELIA"); }
void KNOPFI(Program& p, Dialog&, int, int) { report_not_available(p, "KNOPFI"); }

void set_text(Dialog& d, int id, std::string text) {
  if (DialogControl* c = d.control(id)) c->text = std::move(text);
}
void set_enabled(Dialog& d, int id, bool enabled) {
  if (DialogControl* c = d.control(id)) c->enabled = enabled;
}

// The grids of the device rows in use whose kind is above 8; at most 16, the rest named in a line.
void fill_grid_list(Program& p) {
  GeradeDialogState& g = p.OPERATOR_STATE.GERADE_DIALOG_STATE;
  const CenteringData& c = p.CENTERING_DATA;
  g.grid_count = 0;
  int more = 0;
  for (int k = 1; k <= std::min(c.MBA_COUNT, MBA_ROWS); ++k) {
    if (c.MBA_LINE[static_cast<std::size_t>(k)] <= 0 || c.MBA_KIND[static_cast<std::size_t>(k)] <= 8) continue;
    if (g.grid_count == static_cast<int>(g.GITTER_LISTE.size())) {
      ++more;
      continue;
    }
    g.GITTER_LISTE[static_cast<std::size_t>(g.grid_count)] =
        c.MBA_DEVICE[static_cast<std::size_t>(k)][MBA_H_GRID_1].view().substr(0, 8);
    g.GITTER_ZEILE[static_cast<std::size_t>(g.grid_count)] = k;
    ++g.grid_count;
  }
  if (more > 0) show_message(p, TEXT_GRID_LIST_FULL, {more}, 1);
}

std::string mefi_text(const Program& p) {
  const MefiSelection& m = p.MEFI_SELECTION;
  std::string text = fio::format_record("(A,I3.3,A,I1,A,I2.2)", {std::string_view("E"), m.ENERGY, std::string_view(" F"),
                                                                  m.FOCUS, std::string_view(" I"), m.INTENSITY});
  if (p.SYSTEM_LIBRARY_DIRECTORY.CURRENT_SYSTEM == std::string_view("HHT3"))
    text += fio::format_record("(A,I2.2)", {std::string_view(" G"), m.GANTRY});
  text.resize(16, ' ');
  return text;
}

void prepare(Program& p, Dialog& d) {
  GeradeDialogState& g = p.OPERATOR_STATE.GERADE_DIALOG_STATE;
  DialogControl* list = d.control(1015);
  list->items.clear();
  for (int k = 0; k < g.grid_count; ++k) list->items.push_back(g.GITTER_LISTE[static_cast<std::size_t>(k)].trimmed());
  d.control(1012)->state = g.positions.x_active ? 1 : 0;
  d.control(1013)->state = g.positions.y_active ? 1 : 0;
  for (int k = 0; k < 4; ++k) {
    set_text(d, QUAD_NAME[k], " ");
    set_text(d, OPTICS1_VALUE[k], " ");
    set_text(d, STEERER_NAME[k], " ");
    for (int id : {OPTICS2_FIELD[k], KICK_FIELD[k]}) {
      set_text(d, id, " ");
      set_enabled(d, id, false);
    }
  }
  for (int id : {3, 2, 4, 5, 1043, 1031}) set_enabled(d, id, false);
  set_text(d, 1050, std::string(16, ' '));
  set_enabled(d, 1050, false);
  if (g.ERWEITERT) {
    d.control(1031)->items = {"--", "F1", "F2", "F3", "F4", "F5", "F6", "F7"};
    d.control(1031)->state = -1;
  }
  for (int id : KNOPFI_CONTROLS)
    if (d.control(id) != nullptr)
      d.callbacks.emplace_back(id, [&p](Dialog& dialog, int control, int event) { KNOPFI(p, dialog, control, event); });
}

// Leaving the dialog leaves the machine at optics 1 and at the focus of optics 1.
void close(Program& p) {
  GeradeDialogState& g = p.OPERATOR_STATE.GERADE_DIALOG_STATE;
  console_line(p, " ----- Knopf \"exit\" -----");
  if (g.GESETZT == 2) {
    CORNELIA(p, -16);
    g.GESETZT = 1;
  }
  if (g.FOKUS_OPTIK2 <= 0) return;
  InterfaceState& s = p.INTERFACE_STATE;
  MefiSelection& m = p.MEFI_SELECTION;
  const double rounded = std::round(s.gantry_angle);  // halves away from zero
  const int g_index = trunc_to_int(rounded).value_or(0) / 10 + 1;
  double energy = 0.0, focus = 0.0, intensity = 0.0;
  FSELECTMEFI(p, s.selected_vacc, m.ENERGY, m.FOCUS, m.INTENSITY, g_index, energy, focus, intensity, s.gantry_angle);
  FEXECUTECHANGES(p, 2);
  console_line(p, fio::format_record("(A,I5,A,I3,I2,I3,A,I2.2)",
                                     {std::string_view(" F\xFCr Optik 1: VACC="), s.selected_vacc,
                                      std::string_view(", EFI="), m.ENERGY, m.FOCUS, m.INTENSITY,
                                      std::string_view(" G="), m.GANTRY}));
  g.FOKUS_OPTIK2 = 0;
}

}  // namespace

void GERADELEGUNG(Program& p) {
  GeradeDialogState& g = p.OPERATOR_STATE.GERADE_DIALOG_STATE;
  console_line(p, " Start geradelegung");
  p.CENTERING_DATA.MBA_CURRENT = 0;
  fill_grid_list(p);
  if (g.grid_count == 0) return;
  const bool second = p.SETTINGS_VARIABLES.xversion == 2;
  if (second) {
    g.FOKUS_OPTIK2 = 0;
    g.MEFI_TEXT = mefi_text(p);
  }
  const std::string_view system = p.SYSTEM_LIBRARY_DIRECTORY.CURRENT_SYSTEM.view();
  g.ERWEITERT = second && system.substr(0, 3) == "HHT";
  const int resource = g.ERWEITERT ? 136 : 101;
  std::optional<Dialog> made = dialog_template(resource);
  if (!made) {
    show_formatted(p, "(A,I5)", {std::string_view(" +++ Fehler beim Init der Dialogbox"), resource}, 1);
    return;
  }
  Dialog& dialog = *made;
  if (g.ERWEITERT) {
    g.STEERER_TAUSCH = system == "HHT3";
    dialog.control(1014)->state = g.STEERER_TAUSCH ? 1 : 0;
  }
  prepare(p, dialog);
  // Shown again until "Ende"; a frame that can no longer show it ends it as "Ende".
  int cancels = 0;
  for (;;) {
    const int id = p.frame.show_modal(dialog);
    console_line(p, fio::format_record("(A,I12)", {std::string_view(" i="), id}));
    if (id == END_BUTTON) break;
    cancels = id == DIALOG_CANCEL ? cancels + 1 : 0;
    if (cancels >= 100) break;
  }
  close(p);
}

}  // namespace tarvo
