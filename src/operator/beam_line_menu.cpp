// The beam-line identifier reading and the section actions of the beam-line menu.
#include "operator/beam_line_menu.h"

#include <array>
#include <cmath>
#include <filesystem>

#include "common/numbers.h"
#include "interp/output_path.h"
#include "interp/path_names_records.h"
#include "interp/small_utilities.h"
#include "online/device_library.h"
#include "operator/device_menu.h"
#include "operator/expert_console.h"
#include "operator/online_views.h"
#include "program/program.h"

namespace tarvo {

namespace {

// The beam-line menu and the gantry menu's position in the second edition.
constexpr int BEAM_LINE_MENU = 7;
constexpr int GANTRY_MENU = 10;

// The sections are numbered from 1, so section s is row s - 1 of SECTIONS and entry s + 1 of the
// menu. The value 0 stays free to end a BeamPath list.
enum Section : int { QLN1 = 1, QRN1, QLI1, QRI1, MEBT, SYNC_INJ, SYNC_ACC, SYNC_EXT, T1, T2, T3, T4, T5 };

struct SectionRow {
  const char* name;      // as "-Strahlweg" names it
  const char* code;      // SECTION_CODE
  const char* macro;     // file in the macro library
  int ramp_event;        // synchrotron sections: ramp event after the local bump macro; 0 read all
};

// The rows follow the order of Section. The code often differs from the name: MEBT sends HMRE, and
// T1 sends HHT1.
constexpr SectionRow SECTIONS[SECTION_COUNT] = {
    {"QLN1", "QLN1", "QuelleL-Schalt-Mag.mak", 0}, {"QRN1", "QRN1", "QuelleR-Schalt-Mag.mak", 0},
    {"QLI1", "QLI1", "QuelleL-LINAC-Inj.mak", 0},  {"QRI1", "QRI1", "QuelleR-LINAC-Inj.mak", 0},
    {"MEBT", "HMRE", "MEBT.mak", 0},               {"SYNC_INJ", "HSIN", "SYNC_INJ.mak", 50},
    {"SYNC_ACC", "HSAC", "SYNC_ACC.mak", 60},      {"SYNC_EXT", "HSEX", "SYNC_EXT.mak", 70},
    {"T1", "HHT1", "T1.mak", 0},                   {"T2", "HHT2", "T2.mak", 0},
    {"T3", "HHT3", "T3.mak", 0},                   {"T4", "HHT4", "T4.mak", 0},
    {"T5", "HHT5", "T5.mak", 0},
};

// The identifier table: identifier, the sections of its beam path, the gantry menu.
struct BeamPath {
  int identifier;
  std::array<int, 6> sections;  // 0 ends the list
  bool gantry;
};

// The first matching identifier wins. 3060 to 3100 take the same paths as 2060 to 2100. Only 1080,
// 2080 and 3080 add the gantry menu.
constexpr BeamPath BEAM_PATHS[] = {
    {1000, {QLN1}, false},
    {1010, {QLI1}, false},
    {1020, {QLI1, MEBT}, false},
    {1030, {QLI1, MEBT, SYNC_INJ}, false},
    {1040, {QLI1, MEBT, SYNC_INJ, SYNC_ACC}, false},
    {1050, {QLI1, MEBT, SYNC_INJ, SYNC_ACC, SYNC_EXT}, false},
    {1060, {QLI1, MEBT, SYNC_INJ, SYNC_ACC, SYNC_EXT, T1}, false},
    {1070, {QLI1, MEBT, SYNC_INJ, SYNC_ACC, SYNC_EXT, T2}, false},
    {1080, {QLI1, MEBT, SYNC_INJ, SYNC_ACC, SYNC_EXT, T3}, true},
    {1090, {QLI1, MEBT, SYNC_INJ, SYNC_ACC, SYNC_EXT, T4}, false},
    {1100, {QLI1, MEBT, SYNC_INJ, SYNC_ACC, SYNC_EXT, T5}, false},
    {2000, {QRN1}, false},
    {2010, {QRI1}, false},
    {2020, {QRI1, MEBT}, false},
    {2030, {QRI1, MEBT, SYNC_INJ}, false},
    {2040, {QRI1, MEBT, SYNC_INJ, SYNC_ACC}, false},
    {2050, {QRI1, MEBT, SYNC_INJ, SYNC_ACC, SYNC_EXT}, false},
    {2060, {QRI1, MEBT, SYNC_INJ, SYNC_ACC, SYNC_EXT, T1}, false},
    {2070, {QRI1, MEBT, SYNC_INJ, SYNC_ACC, SYNC_EXT, T2}, false},
    {2080, {QRI1, MEBT, SYNC_INJ, SYNC_ACC, SYNC_EXT, T3}, true},
    {2090, {QRI1, MEBT, SYNC_INJ, SYNC_ACC, SYNC_EXT, T4}, false},
    {2100, {QRI1, MEBT, SYNC_INJ, SYNC_ACC, SYNC_EXT, T5}, false},
    {3060, {QRI1, MEBT, SYNC_INJ, SYNC_ACC, SYNC_EXT, T1}, false},
    {3070, {QRI1, MEBT, SYNC_INJ, SYNC_ACC, SYNC_EXT, T2}, false},
    {3080, {QRI1, MEBT, SYNC_INJ, SYNC_ACC, SYNC_EXT, T3}, true},
    {3090, {QRI1, MEBT, SYNC_INJ, SYNC_ACC, SYNC_EXT, T4}, false},
    {3100, {QRI1, MEBT, SYNC_INJ, SYNC_ACC, SYNC_EXT, T5}, false},
};

// The code is copied into the fixed-width SECTION_CODE, padded with blanks or cut at its width.
void set_section_code(Program& p, std::string_view code) {
  auto& s = p.OPERATOR_STATE.SECTION_CODE;
  for (std::size_t k = 0; k < s.size(); ++k) s[k] = k < code.size() ? code[k] : ' ';
}

// The macro runs through the command interpreter as an "@" command with the full library path.
void run_macro(Program& p, std::string_view file) {
  const std::string command = "@" + macro_library_path(p, file);
  run_command_text(p, command);
}

// The count of 1 tells the next M_LOADBEAMLINE to delete the menu again before it reads the
// identifier.
void insert_gantry_menu(Program& p) {
  p.frame.insert_menu(GANTRY_MENU, 0, "Gantry", MENU_ENABLED, {});
  p.frame.insert_menu(GANTRY_MENU, 1, "G3QD4-Mode", MENU_ENABLED, [&p](bool) { G3QD4_MODE(p); });
  p.OPERATOR_STATE.GANTRY_MENU_COUNT = 1;
}

}  // namespace

// enabled is cleared only when the identifier is found. On false, both enabled and gantry keep
// what the caller passed in.
bool beam_line_sections(int identifier, bool (&enabled)[SECTION_COUNT], bool& gantry) {
  for (const BeamPath& path : BEAM_PATHS) {
    if (path.identifier != identifier) continue;
    for (bool& e : enabled) e = false;
    for (int s : path.sections)
      if (s > 0) enabled[s - 1] = true;
    gantry = path.gantry;
    return true;
  }
  return false;
}

int section_of_name(std::string_view name) {
  for (int k = 0; k < SECTION_COUNT; ++k)
    if (name == SECTIONS[k].name) return k + 1;
  return 0;
}

std::string macro_library_path(const Program& p, std::string_view file) {
  namespace fs = std::filesystem;
  // For example "/opt/tarvo/bin/" normalises with its separator still in place. It steps up to
  // "/opt/tarvo/bin", and because "bin" has three characters it steps up again, giving
  // "/opt/tarvo/Makros/T1.mak". The length is counted in characters of the string, not in letters.
  fs::path folder = fs::absolute(fs::path(p.PATH_NAMES.slot[PATH_PROGRAM_FOLDER].trimmed()));
  folder = folder.lexically_normal();
  if (!folder.has_filename()) folder = folder.parent_path();  // the separator at the end
  if (folder.filename().string().size() == 3) folder = folder.parent_path();
  return (folder / "Makros" / std::string(file)).string();
}

void M_LOADBEAMLINE(Program& p) {
  OperatorState& o = p.OPERATOR_STATE;
  // The section code is reset before reading, so an unknown identifier leaves "OOOO".
  set_section_code(p, "OOOO");
  const double value = FGETFLOATVALUE(p, "BEAMLINE_ID", 0, 0.0);
  // A value that cannot be truncated to an int becomes 0. 0 is not in the table and is reported as
  // unknown.
  const int identifier = trunc_to_int(value).value_or(0);
  show_formatted(p, "(A,I5)", {std::string_view(" BEAMLINE_ID= "), identifier}, 2);
  // The menus of the beam line exist in the second edition only.
  const bool menus = p.SETTINGS_VARIABLES.xversion == 2;
  // The old gantry menu is removed before the lookup, so an unknown identifier leaves no gantry
  // menu.
  if (menus && o.GANTRY_MENU_COUNT > 0) {
    p.frame.delete_menu(GANTRY_MENU, 0);
    o.GANTRY_MENU_COUNT = 0;
  }
  bool enabled[SECTION_COUNT] = {};
  bool gantry = false;
  if (!beam_line_sections(identifier, enabled, gantry)) {
    show_formatted(p, "(1X,A,I4)", {std::string_view("ERROR! unbekannte BeamlineId ="), identifier}, 2);
    return;
  }
  if (!menus) return;
  if (gantry) insert_gantry_menu(p);
  for (int k = 0; k < SECTION_COUNT; ++k)
    p.frame.modify_menu_flags(BEAM_LINE_MENU, k + 2, enabled[k] ? MENU_ENABLED : MENU_GRAYED);
}

// Out-of-range sections are ignored. Sections without a ramp event read the devices at once. The
// synchrotron sections instead run the bump macro and set the ramp event with a delay of 10, and
// they do not read the devices.
void load_section(Program& p, int section) {
  if (section < 1 || section > SECTION_COUNT) return;
  const SectionRow& row = SECTIONS[section - 1];
  set_section_code(p, row.code);
  run_macro(p, row.macro);
  if (row.ramp_event == 0) {
    M_GETVALUE(p);
    return;
  }
  run_macro(p, "Bumplokal.mak");
  p.INTERFACE_STATE.sync_event = row.ramp_event;
  p.INTERFACE_STATE.sync_delay = 10;
}

}  // namespace tarvo
