// The menu bar per edition: standard menus, the online menus of the second edition, placeholders
// for the macro and extra menus, the help menu and the device menu.
#include "session/menu_bar.h"

#include <string>

#include "interp/language.h"
#include "interp/output_path.h"
#include "program/program.h"
#include "session/menu_actions.h"
#include "interp/help_file.h"
#include "shell/menu_texts.h"
#include "store/macro_menus.h"

namespace tarvo {

namespace {

using Action = void (*)(Program&, bool&);

// Runs a menu action. One taken while the program waits for a typed line leaves that line's prompt
// at the end of the command window, below whatever the action wrote.
template <typename Run>
void run_menu_action(Program& p, Run&& run) {
  const bool for_line = p.MAIN_PROGRAM.waiting_for_line;
  const FixedText<COMMAND_WINDOW_COLUMNS> prompt = p.OUTPUT_PATH.OUTPUT_LINE;
  run();
  if (for_line && p.MAIN_PROGRAM.waiting_for_line) show_waiting_prompt_again(p, prompt.view());
}

MenuCallback bind(Program& p, Action action) {
  if (action == nullptr) return {};
  return [&p, action](bool checked) {
    bool flag = checked;
    run_menu_action(p, [&] { action(p, flag); });
  };
}

struct Item {
  int text;       // menu text number; 0 for a separator
  Action action;  // nullptr: the frame's do-nothing action
  int flags = MENU_ENABLED;
};

constexpr Item SEPARATOR{0, nullptr, MENU_SEPARATOR};

void append_item(Program& p, int menu, const Item& item) {
  if (item.text == 0) {
    p.frame.append_menu(menu, " ", MENU_SEPARATOR, {});
    return;
  }
  p.frame.append_menu(menu, MENU_TEXT(p, item.text), item.flags, bind(p, item.action));
}

// Deletes the menu at `menu`, inserts it again with title `title` and appends the items.
void build_menu(Program& p, int menu, int title, std::initializer_list<Item> items) {
  p.frame.delete_menu(menu, 0);
  p.frame.insert_menu(menu, 0, MENU_TEXT(p, title), MENU_ENABLED, {});
  for (const Item& item : items) append_item(p, menu, item);
}

// A menu titled "& " that the macro library or the device-file check fills later.
void placeholder_menu(Program& p, int menu) {
  p.frame.delete_menu(menu, 0);
  p.frame.insert_menu(menu, 0, std::string("& ") + '\0', MENU_ENABLED, {});
}

void build_file_menu(Program& p) {
  build_menu(p, 1, 1,
             {{2, nullptr, MENU_GRAYED}, SEPARATOR, {3, M_HCOPY}, {4, M_STATUS}, {5, M_MAKRO}, SEPARATOR,
              {11, M_QUIT}});
}

void build_import_menu(Program& p) {
  build_menu(p, 2, 12,
             {{13, M_IMPORT}, {14, M_APPEND}, {15, M_IMPORT_T}, {16, M_IMPORT_R}, {17, M_IMPORT_G}, {18, M_IMPORT_S},
              {19, M_IMPORT_V}, {20, M_IMPORT_W}, {21, M_IMPORT_WA}});
}

// An item with a fixed text (the earlier build's items are not language texts).
void append_fixed(Program& p, int menu, std::string_view text, Action action) {
  p.frame.append_menu(menu, text, MENU_ENABLED, bind(p, action));
}

void build_export_menu(Program& p) {
  if (p.earlier_build()) {
    // The earlier build ends the menu with its HTML page and its three MAD-X items.
    build_menu(p, 3, 26,
               {{27, M_EXPORT_M1}, {28, M_EXPORT_M2}, {29, M_EXPORT_M3, MENU_GRAYED}, {30, M_EXPORT_T},
                {31, M_EXPORT_P}, {32, M_EXPORT_G}, {33, M_SAVOPT_ALLE}, {34, M_SAVOPT_Q}, {35, M_SAVOPT_ST},
                {36, M_EXPORT_W}, {37, M_EXPORT_I}, {38, M_POV}});
    append_fixed(p, 3, "&Export HTML ", M_EXPORT_H);
    append_fixed(p, 3, "&Export MadX-Twiss ", M_EXPORT_X);
    append_fixed(p, 3, "&Export MadX-Seq (PTC) ", M_EXPORT_Y);
    append_fixed(p, 3, "&Export MadX-Seq (THIN)", M_EXPORT_Z);
    return;
  }
  build_menu(p, 3, 26,
             {{27, M_EXPORT_M1}, {28, M_EXPORT_M2}, {29, M_EXPORT_M3, MENU_GRAYED}, {30, M_EXPORT_T},
              {31, M_EXPORT_P}, {32, M_EXPORT_G}, {33, M_SAVOPT_ALLE}, {34, M_SAVOPT_Q}, {35, M_SAVOPT_ST},
              {36, M_EXPORT_W}, {37, M_EXPORT_I}, {38, M_POV}, {39, M_EXPORT_H1}, {40, M_EXPORT_H2},
              {41, M_EXPORT_X1}, {42, M_EXPORT_X2}, {43, M_EXPORT_X3}});
}

void build_graphics_menu(Program& p) {
  const int interactive = p.SETTINGS_VARIABLES.intergraph != 0 ? MENU_CHECKED : MENU_ENABLED;
  build_menu(p, 4, 48,
             {{49, M_GRAPH, interactive}, SEPARATOR, {50, M_CURS_ITEM}, {51, M_PELL}, {52, M_PSUR}, {53, M_QPST}});
}

// The online menus of the second edition (6 to 9).
void build_online_menus(Program& p) {
  append_item(p, 4, {54, M_PUMA});
  append_item(p, 4, {55, M_PAKZ});
  HELP_MENU(p, 5);
  build_menu(p, 6, 61, {{62, M_GETVALUE}, {63, M_SETVALUE}, {64, M_SET_GLEICH}, {65, M_GET_SD_ABGELEGT}});
  DSM_MENU(p, 6, 6);
  build_menu(p, 7, 69,
             {{70, M_LOADBEAMLINE}, {71, M_LOADBEAMLINE_QLN1, MENU_GRAYED}, {72, M_LOADBEAMLINE_QRN1, MENU_GRAYED},
              {73, M_LOADBEAMLINE_QLI1, MENU_GRAYED}, {74, M_LOADBEAMLINE_QRI1, MENU_GRAYED},
              {75, M_LOADBEAMLINE_MEBT, MENU_GRAYED}, {76, M_LOADBEAMLINE_SYNC_INJ, MENU_GRAYED},
              {77, M_LOADBEAMLINE_SYNC_ACC, MENU_GRAYED}, {78, M_LOADBEAMLINE_SYNC_EXT, MENU_GRAYED},
              {79, M_LOADBEAMLINE_T1, MENU_GRAYED}, {80, M_LOADBEAMLINE_T2, MENU_GRAYED},
              {81, M_LOADBEAMLINE_T3, MENU_GRAYED}, {82, M_LOADBEAMLINE_T4, MENU_GRAYED},
              {83, M_LOADBEAMLINE_T5, MENU_GRAYED}});
  build_menu(p, 8, 89, {{90, M_GERADELEGUNG}, {91, M_WAHLGELT}});
  build_menu(p, 9, 95, {{96, M_FOKUS_FIT}});
}

void build_placeholders(Program& p) {
  MenuState& m = p.MENU_STATE;
  if (!m.macro_placeholders_made) {
    for (int k = 1; k <= m.macro; ++k) placeholder_menu(p, m.standard + k);
    m.macro_placeholders_made = true;
  }
  if (!m.extra_placeholders_made) {
    for (int k = 1; k <= m.extra; ++k) placeholder_menu(p, m.standard + m.macro + k);
    m.extra_placeholders_made = true;
  }
}

}  // namespace

void STANDARD_MENUES(Program& p) {
  build_file_menu(p);
  build_import_menu(p);
  build_export_menu(p);
  build_graphics_menu(p);
  MenuState& m = p.MENU_STATE;
  switch (p.SETTINGS_VARIABLES.xversion) {
    case 1:
      build_placeholders(p);
      break;
    case 2:
      // The help menu of this edition stands at 5; no second one is added behind the macro menu.
      build_online_menus(p);
      return;
    case 3:
      DSM_MENU(p, m.standard, 5);
      build_placeholders(p);
      break;
    case 4:
      m.standard = 4;
      m.macro = 3;
      m.extra = 1;
      build_placeholders(p);
      p.frame.delete_menu(8, 0);
      p.frame.insert_menu(8, 0, MENU_TEXT(p, 89), MENU_ENABLED, {});
      break;
    default:
      break;
  }
  HELP_MENU(p, m.standard + m.macro + m.extra + 1);
}

void HELP_MENU(Program& p, int position) {
  if (p.earlier_build()) {
    // The earlier build's help item: its language is the one at the time the menus are built.
    p.frame.delete_menu(position, 0);
    p.frame.insert_menu(position, 0, "&Hilfe ", MENU_ENABLED, {});
    append_fixed(p, position, "&Hilfe ", p.MESSAGE_TABLE.letter == 'D' ? M_HELP_D : M_HELP_E);
    append_fixed(p, position, "&About ", M_ABOUT);
    return;
  }
  build_menu(p, position, 100, {{101, M_HELP}, {102, M_MANUAL}, {103, M_ABOUT}});
}

void DSM_MENU(Program& p, int menu, int first) {
  ShellState& s = p.SHELL_STATE;
  if (menu > 0) {
    s.dsm_menu = menu;
    s.dsm_first = first;
    if (p.SETTINGS_VARIABLES.xversion != 2)
      build_menu(p, menu, 61, {{106, M_LISTDEV}, {62, M_GETVALUE}, {63, M_SETVALUE}});
    for (const Item& item : {SEPARATOR, Item{107, M_USEDLL_ITEM}, Item{108, M_USEINPUT_ITEM}, Item{109, M_USEINTVAL_ITEM}})
      append_item(p, menu, item);
  }
  if (s.dsm_menu <= 0) return;
  for (int k = 0; k < 3; ++k) p.frame.modify_menu_flags(s.dsm_menu, s.dsm_first + k, MENU_UNCHECKED);
  const int mode = p.SETTINGS_VARIABLES.devicemode;
  if (mode >= 1 && mode <= 3) p.frame.modify_menu_flags(s.dsm_menu, s.dsm_first + mode - 1, MENU_CHECKED);
}

void HELP_ABOUT(Program& p) {
  const std::vector<std::string> items = cut_list_text(message_text(p, 350), 4, true);
  auto item = [&items](std::size_t k) { return k < items.size() ? items[k] : std::string(); };
  ShellState& s = p.SHELL_STATE;
  s.about_text = std::string(p.PROGRAM_TITLE.text.view().substr(0, 28)) + item(0);
  p.frame.set_about_text(s.about_text);
  for (std::size_t k = 0; k < 3; ++k) s.status_messages[k] = item(k + 1);
}

void EARLIER_MENUES(Program& p) {
  INIT_MENU_TEXTE(p);
  STANDARD_MENUES(p);
  HELP_ABOUT(p);
}

void install_shell(Program& p) {
  LanguageHooks& h = p.LANGUAGE_HOOKS;
  h.INIT_MENU_TEXTE = INIT_MENU_TEXTE;
  h.STANDARD_MENUES = STANDARD_MENUES;
  h.MAKRO_LIB_UPDATE = MAKRO_LIB_UPDATE;
  h.HELP_ABOUT = HELP_ABOUT;
  p.SHELL_STATE.run_macro_slot = [&p](int menu, int item) { run_menu_action(p, [&] { M_MAKRO_MN(p, menu, item); }); };
  p.READER_STATE.hooks.help = HELPMI;
  p.CENTERING_DATA.row_action = M_GERA_N;
}

}  // namespace tarvo
