// The records of the orbit-correction panel and of the dialogs that show it: ORBIT_PANEL with its
// 20 buttons and 22 fields (controls 1..42), the saved state of the function-code module, and the
// value texts that the two-grid dialogs exchange with the panel. All live for the whole run.
#pragma once

#include <array>
#include <cstdint>

#include "platform/text/fixed_text.h"

namespace tarvo {

inline constexpr int PANEL_BUTTONS = 20;   // controls 1..20 are buttons (a label only)
inline constexpr int PANEL_CONTROLS = 42;  // controls 21..42 are fields (a label and a value)
inline constexpr int PANEL_END_BUTTON = 13;

// ORBIT_PANEL: one line of the device table at a time, two steerers and two grids per plane.
// Arrays are indexed by control number (1..42); entries below 21 of the field arrays are unused.
struct OrbitPanel {
  bool initialised = false;                             // the static initial values are set
  std::array<FixedText<28>, PANEL_BUTTONS + 1> KNOPF_TEXT;  // button labels
  std::array<std::int32_t, PANEL_CONTROLS + 1> FELD_FMT{};  // format per control: 1 "(F6.2)", 2 "(3P,F6.2)", 0 none
  std::array<std::int32_t, PANEL_CONTROLS + 2> FELD_EL{};   // element (table index) behind a control, 1 none; [43] stays 0
  std::array<std::int32_t, PANEL_CONTROLS + 1> FELD_STATUS{};  // 0 normal, 2 greyed, 3 hidden
  std::array<FixedText<16>, PANEL_CONTROLS + 1> FELD_LABEL;  // field labels (21..42)
  std::array<FixedText<16>, PANEL_CONTROLS + 1> FELD_TEXT;   // value texts (21..42)
  std::array<double, PANEL_CONTROLS + 1> FELD_WERT{};        // values: kicks in rad, positions in mm
  std::array<bool, PANEL_CONTROLS + 1> FELD_NEU{};           // the panel changed the text since the last exchange
  std::array<std::array<double, 21>, 5> REF_KICK{};          // [steerer 1..4][line 1..20] reference kick, rad
  bool DIAGNOSE = false;                                     // controls show their numbers
  std::int32_t LAST_VACC = -1;                               // virtual accelerator of the last start
  // Working state of a start.
  std::int32_t vacc = 0;             // virtual accelerator of the current start
  std::int32_t first_line = 0;       // first and last usable line of the device table
  std::int32_t last_line = 0;
  bool usable = false;               // the last start found a usable line (else the panel is idle)
  std::int32_t pass_mode = 1;        // 1 normal, 4 reference pass
  bool capture = false;              // the next refresh takes the kicks as reference kicks
  std::array<bool, 5> steerer_missing{};  // [1..4] horizontal 1, vertical 1, horizontal 2, vertical 2
};

// The function-code module's saved state.
struct FunctionCodeState {
  std::int32_t PANEL_ARG = 0;     // fourth argument of the last JOR_FCODE
  std::int32_t PANEL_RESULT = 0;  // result of the last panel start or envelope-window call
};

// ZWEIGITTER_DIALOG and the centring dialog's module state: the value text of each panel control
// (8 characters; 21..42 the fields, 2 and 3 the grid buttons), the caption work texts, and the grids
// of the grid-choice list with the device-table line each stands for.
struct TwoGridDialogState {
  std::array<FixedText<8>, PANEL_CONTROLS + 1> BOX_TEXT;
  FixedText<9> BOX_LABEL;
  FixedText<16> KNOPF_LABEL;
  std::array<FixedText<8>, 16> WAHL_LISTE;
  std::array<std::int32_t, 16> WAHL_ZEILE{};  // device-table line of each listed grid
  std::int32_t wahl_count = 0;
};

struct OrbitPanelState {
  OrbitPanel ORBIT_PANEL;
  FunctionCodeState fcode;
  TwoGridDialogState zweigelt;   // the two-grid dialog (template 106)
  TwoGridDialogState wahlgelt;   // the grid-choice dialog (template 138)
  TwoGridDialogState tweigelt;   // the two-grid centring dialog (template 108)
};

}  // namespace tarvo
