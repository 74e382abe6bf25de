// The menu actions: each runs one operation of another subsystem with fixed arguments, as a rule
// with a file name of one blank so that the operation asks for the file, and refreshes the windows.
#include "session/menu_actions.h"

#include <array>
#include <string>

#include "codes/device_file.h"
#include "exchange/export_dispatcher.h"
#include "exchange/exchange_import.h"
#include "interp/language.h"
#include "interp/output_path.h"
#include "interp/small_utilities.h"
#include "interp/symbols.h"
#include "model/constants.h"
#include "online/device_library.h"
#include "operator/beam_line_menu.h"
#include "operator/device_menu.h"
#include "operator/focus_fit.h"
#include "operator/online_views.h"
#include "operator/optics_variation_dialog.h"
#include "operator/straightening_dialog.h"
#include "operator/two_grid_dialogs.h"
#include "plots/hardcopy.h"
#include "plots/acceptance_plots.h"
#include "plots/floor_plan_plot.h"
#include "plots/magnet_bars.h"
#include "plots/phase_space_plot.h"
#include "plots/scene_export.h"
#include "program/program.h"
#include "diagnostics/optics_file.h"
#include "session/close_down.h"
#include "session/menu_bar.h"
#include "session/nested_runner.h"
#include "session/status_dialog.h"
#include "shell/manuals.h"
#include "shell/menu_texts.h"
#include "shell/window_services.h"

namespace tarvo {

namespace {

// Each menu action refreshes the windows through this one call, so changing the refresh argument
// here changes all of them.
constexpr std::string_view ASK = " ";  // a file name of one blank: the operation asks for the file

void refresh(Program& p) { UPDATE(p, 0); }

// HPTEXF_FLUSH runs whatever IMPORT returns. When refresh_on_exactly_one is set, only a result of
// 1 refreshes; otherwise any positive result does. For example, a result of 2 refreshes after
// M_APPEND but not after M_IMPORT.
void import(Program& p, std::string_view type, int mode, int mode2, bool refresh_on_exactly_one) {
  const int result = IMPORT(p, ASK, type, mode, mode2);
  HPTEXF_FLUSH(p);
  if (refresh_on_exactly_one ? result == 1 : result > 0) refresh(p);
}

// The fifth EXPORT argument defaults to 0; M_EXPORT_G is the only caller that passes 1. The sixth
// argument is always 0.
void export_flushed(Program& p, std::string_view type, int mode, int from = 0) {
  EXPORT(p, ASK, type, mode, from, 0);
  HPTEXF_FLUSH(p);
}

// This helper does not flush, unlike export_flushed. It refreshes only when EXPORT returns 10, the
// same code that earlier_madx expects for the letter "X".
void export_madx(Program& p, int mode) {
  if (EXPORT(p, ASK, "X", mode, 0, 0) == 10) refresh(p);
}

// Every save item passes the same fixed arguments 1 and 100000. Only the mode differs: 1 for
// M_SAVOPT_ALLE, 3 for M_SAVOPT_Q and 4 for M_SAVOPT_ST.
void savopt(Program& p, int mode) {
  SAVOPT(p, ASK, 1, 100000, mode);
  HPTEXF_FLUSH(p);
}

// The language letter of the current dialog language.
std::string letter(const Program& p) { return std::string(1, p.MESSAGE_TABLE.letter); }

}  // namespace

// The check state is ignored. The hardcopy asks for its file, and the windows are then refreshed.
void M_HCOPY(Program& p, bool&) {
  HCOP(p, ASK, 11, 1);
  refresh(p);
}

void M_STATUS(Program& p, bool&) { STASI(p); }

void M_MAKRO(Program& p, bool&) {
  // "@" without a file name asks for the macro file; the macro runs until it ends or needs input.
  TARVO_CALL(p, 1, "@");
  refresh(p);
  HPTEXF_FLUSH(p);
}

void M_QUIT(Program& p, bool& checked) { M_EXIT(p, checked); }

// The subtraction flips the setting between 0 and 1. Item 1 of menu 4 is then checked or unchecked
// to match the new value. build_graphics_menu sets the same mark from intergraph whenever the
// menus are built again.
void M_GRAPH(Program& p, bool&) {
  std::int32_t& interactive = p.SETTINGS_VARIABLES.intergraph;
  interactive = 1 - interactive;
  p.frame.modify_menu_flags(4, 1, interactive == 0 ? MENU_UNCHECKED : MENU_CHECKED);
  refresh(p);
}

void M_CURS_ITEM(Program& p, bool& checked) { M_CURS(p, checked); }

// Each plot item first hands its plot's mouse mode to MAUSESPECK and only then draws.
void M_PELL(Program& p, bool&) {
  MAUSESPECK(p, PLOT_MOUSE_PHASE_SPACE);
  PELL(p, " ", 1, 1, 0);
  PELZAK(p, " ");
}

void M_PSUR(Program& p, bool&) {
  MAUSESPECK(p, PLOT_MOUSE_FLOOR_PLAN);
  STRAPL(p, NO_VALUE, 0, 0, 0, 0, 0, 0, " ");
}

void M_QPST(Program& p, bool&) {
  MAUSESPECK(p, PLOT_MOUSE_MAGNET_BARS);
  QUAGRA(p, 0.0, 100.0, 0.0f, 1, 1, 1);
}

void M_POV(Program& p, bool&) { POV_GEN(p, NO_VALUE, 0, 0, 0, 0, 0); }

// Message 354 is cut into at most two parts: the message and then the caption. A part that is
// missing becomes an empty string, so a text without a second part gives a box with an empty
// caption.
void M_HELP(Program& p, bool&) {
  const std::vector<std::string> items = cut_list_text(message_text(p, 354), 2, true);
  const std::string message = items.empty() ? std::string() : items[0];
  const std::string caption = items.size() < 2 ? std::string() : items[1];
  p.frame.message_box(message, caption, MessageBoxKind::Ok);
}

void M_MANUAL(Program& p, bool&) {
  // Both manuals from the help file as it is; a failure is reported by the writer.
  DAVURADE_PS(p, "DavurAde_" + letter(p) + ".ps", 1);
  DAVURADE_HTML(p, "Tarvo_" + letter(p) + ".html", 2);
}

// The caption is the About item's own menu text (number 103, as in HELP_MENU) without its last
// character. The box shows the text that HELP_ABOUT stored.
void M_ABOUT(Program& p, bool&) {
  std::string caption = MENU_TEXT(p, 103);
  caption.pop_back();
  p.frame.message_box(p.SHELL_STATE.about_text, caption, MessageBoxKind::Ok);
}

// M_IMPORT is the only import item that refreshes on a result of exactly 1; the others refresh on
// any positive result. M_IMPORT_W and M_IMPORT_WA both use mode 7 and differ only in the second
// mode, 3 versus 13.
void M_IMPORT(Program& p, bool&) { import(p, "M", 1, 1, true); }
void M_APPEND(Program& p, bool&) { import(p, "M", 3, 1, false); }
void M_IMPORT_T(Program& p, bool&) { import(p, "T", 1, 1, false); }
void M_IMPORT_R(Program& p, bool&) { import(p, "R", 1, 1, false); }
void M_IMPORT_G(Program& p, bool&) { import(p, "G", 1, 1, false); }
void M_IMPORT_S(Program& p, bool&) { import(p, "S", 1, 1, false); }
void M_IMPORT_V(Program& p, bool&) { import(p, "V", 1, 1, false); }
void M_IMPORT_W(Program& p, bool&) { import(p, "M", 7, 3, false); }
void M_IMPORT_WA(Program& p, bool&) { import(p, "M", 7, 13, false); }

void M_EXPORT_M1(Program& p, bool&) { export_flushed(p, "M", 1); }
void M_EXPORT_M2(Program& p, bool&) { export_flushed(p, "M", 2); }
void M_EXPORT_M3(Program& p, bool&) { export_flushed(p, "M", 3); }
void M_EXPORT_T(Program& p, bool&) { export_flushed(p, "T", 0); }
void M_EXPORT_P(Program& p, bool&) { export_flushed(p, "P", 0); }
void M_EXPORT_G(Program& p, bool&) { export_flushed(p, "G", 1, 1); }
void M_EXPORT_W(Program& p, bool&) { export_flushed(p, "M", 7); }
void M_EXPORT_I(Program& p, bool&) { export_flushed(p, "I", 5); }
void M_EXPORT_H1(Program& p, bool&) { EXPORT(p, ASK, "H", 1, 0, 0); }
void M_EXPORT_H2(Program& p, bool&) { EXPORT(p, ASK, "H", 2, 0, 0); }
void M_EXPORT_X1(Program& p, bool&) { export_madx(p, 1); }
void M_EXPORT_X2(Program& p, bool&) { export_madx(p, 2); }
void M_EXPORT_X3(Program& p, bool&) { export_madx(p, 3); }
void M_SAVOPT_ALLE(Program& p, bool&) { savopt(p, 1); }
void M_SAVOPT_Q(Program& p, bool&) { savopt(p, 3); }
void M_SAVOPT_ST(Program& p, bool&) { savopt(p, 4); }
void M_EXPORT_R(Program& p, bool&) { EXPORT(p, ASK, "R", 5, 0, 0); }

// The earlier build's help texts (Latin-1), lines separated by carriage returns.
constexpr std::string_view HELP_TEXT_D =
    "1) Anweisung mit ? dahinter eingeben (z.B. aele?):\r    Erkl\xE4rung  der Anweisung\r"
    "2) Eingabeaufforderung mit ? beantworten:\r    die Bedeutung der einzugebenden Daten wird beschrieben.\r"
    "3) Nur ein ? eingeben:\r    die zuletzt ausgef\xFChrte Anweisung wird beschrieben.\r"
    "4)... und dann nochmal nur ein ? eingeben:\r    ein selbsterkl\xE4rendes Tutorial wird aufgerufen.\r\r"
    "--> TARVO.HTML   - Offline-Handbuch\r--> DAVURADE.PS - PostScript-Handbuch";
constexpr std::string_view HELP_TEXT_E =
    "1) Enter command with ? (e.g. aele?):\r    Explanation of the command\r"
    "2) Answer input prompt with a ?:\r    the meaning of the data to be entered is described.\r"
    "3) Enter only a ?:\r    the previously entered command is described.\r"
    "4)... enter again a ? :\r    a self explaining tutorial is called.\r\r"
    "--> TARVO.HTML   - offline-Manual\r--> DAVURADE.PS - PostScript-Manual";

// The text is shown in a box and is also written to unit 2 with format "(A)", so the help also
// ends up in that output.
void earlier_help(Program& p, std::string_view text, std::string_view caption) {
  p.frame.message_box(text, caption, MessageBoxKind::Ok);
  p.units.write(2, "(A)", {text});
}

// An earlier-build MAD-X item: the window is refreshed when the export it asked for was carried out.
void earlier_madx(Program& p, std::string_view letter, int code) {
  // Every earlier-build MAD-X item uses mode 2. The refresh code depends on the letter: "X"
  // expects 10, "Y" 11 and "Z" 12.
  if (EXPORT(p, ASK, letter, 2, 0, 0) == code) refresh(p);
}

void M_HELP_D(Program& p, bool&) { earlier_help(p, HELP_TEXT_D, "Online-Hilfe"); }
void M_HELP_E(Program& p, bool&) { earlier_help(p, HELP_TEXT_E, "Online-Help"); }
void M_EXPORT_H(Program& p, bool&) { EXPORT(p, ASK, "H", 0, 0, 0); }
void M_EXPORT_X(Program& p, bool&) { earlier_madx(p, "X", 10); }
void M_EXPORT_Y(Program& p, bool&) { earlier_madx(p, "Y", 11); }
void M_EXPORT_Z(Program& p, bool&) { earlier_madx(p, "Z", 12); }

// In editions 2 and 3 with device mode 1, STOPVARDOKORVALDLL runs before the "stop" command is
// issued as a nested run. M_QUIT takes the same path.
void M_EXIT(Program& p, bool&) {
  const int edition = p.SETTINGS_VARIABLES.xversion;
  if ((edition == 2 || edition == 3) && p.SETTINGS_VARIABLES.devicemode == 1) STOPVARDOKORVALDLL(p);
  TARVO_CALL(p, 1, "stop");
  NULBOK(p, 1);
}

void IMPORT_MAKRO(Program& p, bool& checked) { M_MAKRO(p, checked); }

// When MBA_OK rejects slot n, MBA_TEST(p, 1, 0) runs and the action returns without a refresh.
// Otherwise a kind up to 8 goes to TWEIGELT and any higher kind goes to GERADEQPVAR. n indexes
// MBA_KIND directly, not as n - 1.
void M_GERA_N(Program& p, int n) {
  if (!MBA_OK(p, n)) {
    MBA_TEST(p, 1, 0);
    return;
  }
  if (p.CENTERING_DATA.MBA_KIND[static_cast<std::size_t>(n)] <= 8) {
    TWEIGELT(p, n);
  } else {
    GERADEQPVAR(p, n);
  }
  refresh(p);
}

namespace {
// A menu action is a plain function pointer and cannot carry the slot number. Each instantiation
// therefore fixes its own n at compile time.
template <int N>
void gera_slot(Program& p, bool&) {
  M_GERA_N(p, N);
}
// The pack 0..19 expands to gera_slot<1> .. gera_slot<20>, so array index k holds the routine for
// slot k + 1.
template <int... N>
constexpr std::array<GeraSlot, sizeof...(N)> gera_slots(std::integer_sequence<int, N...>) {
  return {gera_slot<N + 1>...};
}
constexpr auto GERA_SLOTS = gera_slots(std::make_integer_sequence<int, 20>{});
}  // namespace

// GERA(3) returns GERA_SLOTS[2], which is gera_slot<3>, and that calls M_GERA_N(p, 3). Values such
// as 0 or 21 give nullptr.
GeraSlot GERA(int n) { return n >= 1 && n <= 20 ? GERA_SLOTS[static_cast<std::size_t>(n - 1)] : nullptr; }

// Each access-mode item first sets the mode. DSM_MENU(p, 0, 0) then builds nothing and only resets
// the three check marks from devicemode, at the menu and position stored by the last DSM_MENU call
// with a positive menu.
void M_USEDLL_ITEM(Program& p, bool&) {
  M_USEDLL(p);
  DSM_MENU(p, 0, 0);
}
void M_USEINPUT_ITEM(Program& p, bool&) {
  M_USEINPUT(p);
  DSM_MENU(p, 0, 0);
}
void M_USEINTVAL_ITEM(Program& p, bool&) {
  M_USEINTVAL(p);
  DSM_MENU(p, 0, 0);
}

// The online tools' menu actions; they leave the check state off.
void M_PUMA(Program& p, bool& checked) {
  M_PUMA(p);
  checked = false;
}
void M_PAKZ(Program& p, bool& checked) {
  M_PAKZ(p);
  checked = false;
}
// M_GETVALUE and M_LISTDEV leave the check state as the frame passed it. Each wrapper calls the
// one-argument overload of the same name.
void M_GETVALUE(Program& p, bool&) { M_GETVALUE(p); }
void M_SETVALUE(Program& p, bool& checked) {
  M_SETVALUE(p);
  checked = false;
}
void M_SET_GLEICH(Program& p, bool& checked) {
  M_SET_GLEICH(p);
  checked = false;
}
void M_GET_SD_ABGELEGT(Program& p, bool& checked) {
  M_GET_SD_ABGELEGT(p);
  checked = false;
}
void M_LISTDEV(Program& p, bool&) { M_LISTDEV(p); }
void M_LOADBEAMLINE(Program& p, bool& checked) {
  M_LOADBEAMLINE(p);
  checked = false;
}
// The sections are numbered 1..13 in the order of menu texts 71..83 in build_online_menus.
void M_LOADBEAMLINE_QLN1(Program& p, bool&) { load_section(p, 1); }
void M_LOADBEAMLINE_QRN1(Program& p, bool&) { load_section(p, 2); }
void M_LOADBEAMLINE_QLI1(Program& p, bool&) { load_section(p, 3); }
void M_LOADBEAMLINE_QRI1(Program& p, bool&) { load_section(p, 4); }
void M_LOADBEAMLINE_MEBT(Program& p, bool&) { load_section(p, 5); }
void M_LOADBEAMLINE_SYNC_INJ(Program& p, bool&) { load_section(p, 6); }
void M_LOADBEAMLINE_SYNC_ACC(Program& p, bool&) { load_section(p, 7); }
void M_LOADBEAMLINE_SYNC_EXT(Program& p, bool&) { load_section(p, 8); }
void M_LOADBEAMLINE_T1(Program& p, bool&) { load_section(p, 9); }
void M_LOADBEAMLINE_T2(Program& p, bool&) { load_section(p, 10); }
void M_LOADBEAMLINE_T3(Program& p, bool&) { load_section(p, 11); }
void M_LOADBEAMLINE_T4(Program& p, bool&) { load_section(p, 12); }
void M_LOADBEAMLINE_T5(Program& p, bool&) { load_section(p, 13); }
void M_GERADELEGUNG(Program& p, bool&) { GERADELEGUNG(p); }
void M_WAHLGELT(Program& p, bool&) { WAHLGELT(p); }
void M_FOKUS_FIT(Program& p, bool& checked) {
  M_FOKUS_FIT(p);
  checked = false;
}

// The pair (0, 1) copies the last slot run into the kept slot and runs nothing. The pair (0, 2)
// replaces m and i with the kept slot before the range check. For example, running (2, 5) records
// it as last; (0, 1) keeps it, and a later (0, 2) runs (2, 5) again.
int M_MAKRO_MN(Program& p, int m, int i) {
  ShellState& s = p.SHELL_STATE;
  if (m == 0 && i == 1) {
    s.kept_slot_menu = s.last_slot_menu;
    s.kept_slot_item = s.last_slot_item;
    return 0;
  }
  if (m == 0 && i == 2) {
    if (s.kept_slot_menu == 0 || s.kept_slot_item == 0) return 347;
    m = s.kept_slot_menu;
    i = s.kept_slot_item;
  }
  // A slot outside menus 1..MACRO_MENUS or entries 0..MACRO_MENU_ENTRIES returns 0 without running
  // anything or changing the last slot.
  if (m < 1 || m > MACRO_MENUS || i < 0 || i > MACRO_MENU_ENTRIES) return 0;
  s.last_slot_menu = m;
  s.last_slot_item = i;
  // The slot's file text is copied into a 260-character buffer, and SYMSUB substitutes symbols in
  // place. A text containing ".mak", such as "beam.mak", runs as the macro "@beam.mak"; any other
  // text runs as a command line. The search is case-sensitive.
  FixedText<260> field = p.MACRO_MENUS.at(m, i).file.view();
  SYMSUB(p, field.data(), 260);
  const std::string text(used_part(field.view()));
  if (text.find(".mak") != std::string::npos)
    TARVO_CALL(p, 1, "@" + text);
  else
    TARVO_CALL(p, 1, text);
  refresh(p);
  return 0;
}

}  // namespace tarvo
