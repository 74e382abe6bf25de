// OPERATOR_STATE: what the online operator tools keep for the whole run: the saved fields of the
// expert console, the gantry menu count of the beam-line identifier reading, the code of the
// beam-line section loaded last, and the hook by which the tools run command texts.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "operator/orbit_panel_records.h"
#include "platform/text/fixed_text.h"

namespace tarvo {

class Program;
struct Dialog;

inline constexpr int CONSOLE_MAX_WORDS = 64;

// The saved fields of the expert console (zero at start, kept from line to line).
struct ConsoleState {
  std::int32_t word_count = 0;                                  // words of the last line, 0..64
  std::array<std::int32_t, CONSOLE_MAX_WORDS + 1> word_starts{};  // 1-based start columns; [count] = used length + 1
  FixedText<32> option;                                         // word 1, upper case
  std::int32_t work_vacc = 0;        // virtual accelerator typed to "-vacc"/"-mefi"
  std::int32_t pc_id = 0;            // "-setPC"
  std::int32_t dvm_id = 0;
  std::int32_t extraction_time = 0;  // "-mefi" outside the second edition
  std::int32_t commit_option = 0;    // "-executechanges"
  std::int32_t sync_start = 0, sync_end = 0, sync_group = 0;  // "-readsync"
  FixedText<32> parameter;           // "-dvm", "-sd"
  FixedText<32> ramp_type;           // "-readramp"
  FixedText<32> device;              // "-readramp"
  FixedText<32> section;             // "-Strahlweg"
  double energy = 0.0;               // MeV/u, read back by "-mefi" and "-getMEFI"
  double focus = 0.0;                // mm
  double intensity = 0.0;
  double fourth = 0.0;               // gantry angle (degrees, edition 2) or extraction time
  double last_value = 0.0;           // the value read last
  // "-emc"
  double emc_energy = 0.0, emc_mass = 0.0, emc_charge = 0.0;
  // "-qmat"
  double qh = 0.0, qv = 0.0, kl = 0.0, dkl_dqh = 0.0, dkl_dqv = 0.0;
  std::int32_t qmat_element = 0;
  std::array<FixedText<14>, 5> qmat_names;  // receive Qh, Qv, k·l, dkl/dQh, dkl/dQv
  // "-fokus"
  std::int32_t fokus_first = 0, fokus_second = 0, fokus_grid = 0;
  double fokus_xx = 0.0, fokus_yy = 0.0;  // targets: squared beam sizes (mm²)
  // "-bump"
  double bump_element = 0.0, bump_kind = 0.0, bump_position = 0.0, bump_angle = 0.0;
  std::array<std::int32_t, 4> bump_steerers{};
};

// The gantry steerer exchange GANS: the names of the device row it saved.
struct GansState {
  std::int32_t gantry_element = 0;           // element labelled by the gantry label, last call
  std::int32_t GANS_ZEILE = 0;               // device row whose names are saved
  std::array<FixedText<8>, 4> GANS_NAMEN;    // its four steerer names (first 8 characters)
  std::int32_t GANS_QUADRANT = 0;            // quadrant of the last exchange
};

// A field text and its restore copy, both `width` characters.
struct FieldText {
  std::string text;
  std::string copy;
  explicit FieldText(std::size_t width = 8) : text(width, ' '), copy(width, ' ') {}
};

// The four position fields of a dialog: 0 horizontal position, 1 horizontal target, 2 vertical
// position, 3 vertical target.
struct PositionFields {
  std::array<int, 4> control;  // dialog control of each field
  std::array<FieldText, 4> field;
  bool x_active = true;  // the horizontal plane is corrected
  bool y_active = true;
  PositionFields(std::array<int, 4> controls, std::size_t width)
      : control(controls), field{FieldText(width), FieldText(width), FieldText(width), FieldText(width)} {}
};

// GERADE_DIALOG_STATE: the straightening dialog with optics variation (GERADELEGUNG and its
// callback), kept for the whole run.
struct GeradeDialogState {
  std::array<FixedText<8>, 16> GITTER_LISTE;  // grids offered in list 1015 at the last opening
  std::array<std::int32_t, 16> GITTER_ZEILE{}; // device row of each offered grid
  std::int32_t grid_count = 0;
  FixedText<8> GITTER_NAME;                   // grid chosen in list 1015
  std::int32_t GITTER_LABEL_NR = 0;           // its element number − 1, 0 when no element carries it
  std::int32_t GITTER_GEWAEHLT = 0;           // device row of the last grid selection
  std::int32_t GESETZT = 1;                   // optics set in the machine, 1 or 2
  std::int32_t FOKUS_OPTIK2 = 0;              // focus index chosen for optics 2; 0 none
  FixedText<16> MEFI_TEXT;                    // caption of button 1050
  bool ERWEITERT = false;                     // the extended form is in use
  bool STEERER_TAUSCH = false;                // check box 1014
  std::int32_t QUAD_OFFSET = 0;               // first varied quadrupole shown in row 1, less 1
  std::array<double, 4> STEERER_FAKTOR{};     // polarity per steerer row
  std::array<bool, 4> STEERER_AKTIV{true, true, true, true};  // the row's plane is worked on
  FixedText<2> FOKUS_TEXT;                    // text of list 1031
  // The field store's position fields; their plane switches are check boxes 1012 and 1013.
  PositionFields positions{{1001, 1018, 1005, 1019}, 8};
  std::array<FieldText, 4> STEERER_TEXT{FieldText(8), FieldText(8), FieldText(8), FieldText(8)};  // kick fields
  std::array<FieldText, 4> QUAD_TEXT{FieldText(8), FieldText(8), FieldText(8), FieldText(8)};     // optics-2 fields
};

// The optics-variation centering dialog of one device row (GERADEQPVAR and its handler), kept for
// the whole run.
struct QpvarDialogState {
  std::shared_ptr<Dialog> dialog;   // the loaded dialog, reused by an opening that is no fresh start
  FixedText<8> cgittnam;            // grid of the open row
  std::int32_t igittnam = 0;        // its element number − 1 (0 when no element carries it)
  std::int32_t setup_result = 0;    // result of the last row set-up of the correction workflow
  std::int32_t optics_set = 1;      // optics set in the machine, 1 or 2
  std::array<double, 4> row_sign{}; // steerer polarity per steerer row
  std::array<bool, 4> row_present{};  // the steerer row has a name
  std::int32_t quad_offset = 0;     // varied quadrupole shown in row 1, less 1
  // Position fields 1162/1164/1166/1167 (16 characters); their plane switches 1161 and 1165.
  PositionFields positions{{1162, 1164, 1166, 1167}, 16};
  std::array<FieldText, 4> steerer_text{FieldText(8), FieldText(8), FieldText(8), FieldText(8)};
  std::array<FieldText, 4> quad_text{FieldText(8), FieldText(8), FieldText(8), FieldText(8)};
};

struct OperatorState {
  ConsoleState console;
  GansState GANS_STATE;
  GeradeDialogState GERADE_DIALOG_STATE;
  QpvarDialogState QPVAR_DIALOG_STATE;
  // One marker per grid of the grid check table (CHECKPG_BUTT): 1 once asked since the last clearing.
  std::array<std::int32_t, 24> PG_BUTTON_MARKS{};
  FixedText<14> test_parameter;  // M_TESTAUSGABE: the parameter name typed last
  double test_value = 0.0;       // and the value read last
  std::int32_t GANTRY_MENU_COUNT = 0;  // entries of the gantry menu the identifier reading inserted
  // Code of the beam-line section loaded last: four zero bytes at start, "OOOO" after an identifier
  // reading, the section's code after a section action.
  std::array<char, 4> SECTION_CODE{};
  // Runs a command text of the command language at a new macro level (the session's TARVO_CALL);
  // installed at start-up.
  std::function<int(Program&, int mode, std::string_view text)> TARVO_CALL;
  // The orbit-correction panel, its function codes and the two-grid dialogs.
  OrbitPanelState orbit;
};

}  // namespace tarvo
