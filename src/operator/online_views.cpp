// Beam profiles and acceptance in one click, and the set mode of the two gantry quadrupoles.
#include "operator/online_views.h"

#include <array>
#include <optional>
#include <string>

#include "diagnostics/acceptance.h"
#include "interp/output_path.h"
#include "interp/small_utilities.h"
#include "operator/dialog_templates.h"
#include "operator/expert_console.h"
#include "operator/operator_texts.h"
#include "optics/calc_control.h"
#include "ring/calculation_mode.h"
#include "plotlib/screen_driver.h"
#include "plots/acceptance_plots.h"
#include "model/phase_display.h"
#include "program/program.h"
#include "shell/window_services.h"

namespace tarvo {

namespace {

// Per mode 1..4 the radio button of each quadrupole and the parameter name printed for it.
struct ModeRow {
  std::array<int, 2> button;
  std::array<const char*, 2> name;
};
// Row m − 1 serves mode m, so a stored mode of 2 selects the buttons and parameter names of
// MODES[1].
constexpr ModeRow MODES[4] = {
    {{1243, 1244}, {"kL_G3QD41", "kL_G3QD42"}},
    {{1246, 1248}, {"dkL_G3QD41", "dkL_G3QD42"}},
    {{1245, 1247}, {"Scale_dkL_G3QD41", "Scale_dkL_G3QD42"}},
    {{1253, 1254}, {"kL_EFG_G3QD41", "kL_EFG_G3QD42"}},
};

// A radio button chosen clears the other buttons of its quadrupole.
void keep_one_per_quadrupole(Dialog& dialog) {
  // Registers eight callbacks, one per quadrupole and mode. Each one captures only its quadrupole
  // index, so a choice clears the other three buttons of that quadrupole and leaves the other
  // quadrupole's buttons alone.
  for (int q = 0; q < 2; ++q)
    for (const ModeRow& row : MODES) {
      const int id = row.button[static_cast<std::size_t>(q)];
      dialog.callbacks.emplace_back(id, [q](Dialog& d, int chosen, int) {
        // Nothing is cleared when the control is absent or when the event left it unchecked.
        if (d.control(chosen) == nullptr || d.control(chosen)->state == 0) return;
        for (const ModeRow& other : MODES) {
          const int other_id = other.button[static_cast<std::size_t>(q)];
          if (other_id != chosen) d.control(other_id)->state = 0;
        }
      });
    }
}

}  // namespace

void M_PUMA(Program& p) {
  // Runs a fixed command text through the command runner and touches no state of its own.
  run_command_text(p, "WOLKE,1000,1234;PUMA,-1;PMOD,,10,30;BIN,150,150;PELL;");
}

void M_PAKZ(Program& p) {
  MAUSESPECK(p, 2);
  ELLI(p);
  RPMOD_WINDOW(p, 0, 1, 1, 2);
  RPMOD_WINDOW(p, 0, 2, 3, 4);
  // Space charge refuses the acceptance before AUGIAS runs, so no recalculation mark is set in
  // that case.
  if (p.CALC_CONTROL.SPACE_CHARGE) {
    show_message(p, TEXT_ACCEPTANCE_SPACE_CHARGE, {}, 0);
    return;
  }
  int status = 0;
  AUGIAS(p, status);
  // The mark is set after every AUGIAS call, whatever its status.
  mark_for_recalculation(p.CALC_CONTROL);
  if (status == 0) {
    // The plot gets at most the first 48 characters of the program title.
    PAKZ(p, p.PROGRAM_TITLE.text.view().substr(0, 48));
    MAUSESPECK(p, 2);
    PLOTS_FOCUS_TEXT(p, 3);
    return;
  }
  if (status == ACCEPTANCE_ENGINE_FAILED) {
    show_message(p, TEXT_ACCEPTANCE_ENGINE_FAILED, {}, 0);
    return;
  }
  // Any other nonzero status is reported here: 1 as a vanished area, every other value as the
  // corner limit.
  show_message(p, status == 1 ? TEXT_ACCEPTANCE_VANISHES : TEXT_ACCEPTANCE_TOO_MANY_CORNERS, {}, 0);
}

void G3QD4_MODE(Program& p) {
  std::optional<Dialog> made = dialog_template(137);
  if (!made) {
    // A missing template is reported with its number, and the stored modes stay as they were.
    show_formatted(p, "(A,I5)", {std::string_view(" +++ Fehler beim Initialisieren der Dialogbox f\xFCr G3QD4"), 137}, 1);
    return;
  }
  Dialog& dialog = *made;
  std::array<GantryQuadrupole, 2>& g = p.INTERFACE_STATE.gantry;
  for (int q = 0; q < 2; ++q) {
    const int mode = g[static_cast<std::size_t>(q)].mode;
    // A stored mode outside 1..4 preselects no button for that quadrupole.
    if (mode >= 1 && mode <= 4) dialog.control(MODES[mode - 1].button[static_cast<std::size_t>(q)])->state = 1;
  }
  keep_one_per_quadrupole(dialog);
  // Only the first of the two listed buttons applies the choice. The other one, which is also the
  // default, leaves the modes as they were.
  if (show_until(p, dialog, {1249, 1250}, 1250) != 1249) return;
  for (int q = 0; q < 2; ++q)
    for (int mode = 1; mode <= 4; ++mode) {
      const ModeRow& row = MODES[mode - 1];
      if (dialog.control(row.button[static_cast<std::size_t>(q)])->state == 0) continue;
      g[static_cast<std::size_t>(q)].mode = mode;
      show_formatted(p, "(2A)", {std::string_view(" gesetzt wird: "), FixedText<16>(row.name[q]).view()}, 1);
      break;
    }
}

}  // namespace tarvo
