// The device-values menu's actions: the bulk reads and sends of the device dispatcher over the
// whole line, and the two switches "gleich setzen" and "SD aktuell" with their relabelled items.
#include "operator/device_menu.h"

#include <string>

#include "interp/output_path.h"
#include "online/device_access.h"
#include "operator/expert_console.h"
#include "program/program.h"
#include "reports/device_list.h"
#include "shell/menu_texts.h"
#include "shell/window_services.h"

namespace tarvo {

namespace {

// The device-values menu of the second edition and the items of its two switches.
constexpr int DEVICE_MENU = 6;
constexpr int SET_IMMEDIATELY_ITEM = 3;
constexpr int READ_STORED_ITEM = 4;

// Flips `flag`, relabels its item (text `to_false` when it goes off, `to_true` when it goes on) and
// reports the new state as "<report> T" or "F".
void toggle(Program& p, bool& flag, int item, int to_false, int to_true, std::string_view report) {
  flag = !flag;
  if (p.SETTINGS_VARIABLES.xversion == 2)
    p.frame.modify_menu_text(DEVICE_MENU, item, MENU_TEXT(p, flag ? to_true : to_false));
  show_formatted(p, "(A,L2)", {report, flag}, 2);
}

}  // namespace

void M_LISTDEV(Program& p) { DSM_LISTE(p, 3, 1, p.ELEMENT_TABLE.count); }

void M_GETVALUE(Program& p) {
  VAZUVA(p, 2, 100000, 0, 1, 1);
  p.INPUT_LINE = "-getMEFI";
  if (QOXEXP(p) == 0) UPDATE(p, 0);
}

void M_SETVALUE(Program& p) { VAZUVA(p, 2, 100000, 0, 1, 2); }

void M_SET_GLEICH(Program& p) {
  toggle(p, p.INTERFACE_STATE.SET_IMMEDIATELY, SET_IMMEDIATELY_ITEM, 66, 64, " Gleich setzen? ");
}

void M_GET_SD_ABGELEGT(Program& p) {
  toggle(p, p.INTERFACE_STATE.READ_STORED_SD, READ_STORED_ITEM, 65, 67, " Lese abgelegte SD-Werte? ");
}

}  // namespace tarvo
