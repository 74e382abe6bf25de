// The actions of the menu items. Each takes the check state of its item as the frame passes it.
// The frames run them on the program thread while it waits for input; the commands they start run
// as nested runs (TARVO_CALL), so the line the main loop waits for is kept.
#pragma once

namespace tarvo {

class Program;

// File menu.
void M_HCOPY(Program& p, bool& checked);
void M_STATUS(Program& p, bool& checked);
void M_MAKRO(Program& p, bool& checked);
void M_QUIT(Program& p, bool& checked);  // "Quit": the orderly close-down
// Graphics menu.
void M_GRAPH(Program& p, bool& checked);
void M_CURS_ITEM(Program& p, bool& checked);
void M_PELL(Program& p, bool& checked);
void M_PSUR(Program& p, bool& checked);
void M_QPST(Program& p, bool& checked);
void M_POV(Program& p, bool& checked);
// Help menu.
void M_HELP(Program& p, bool& checked);
void M_MANUAL(Program& p, bool& checked);
void M_ABOUT(Program& p, bool& checked);  // "Über": the about text in a box
// Import menu.
void M_IMPORT(Program& p, bool& checked);
void M_APPEND(Program& p, bool& checked);
void M_IMPORT_T(Program& p, bool& checked);
void M_IMPORT_R(Program& p, bool& checked);
void M_IMPORT_G(Program& p, bool& checked);
void M_IMPORT_S(Program& p, bool& checked);
void M_IMPORT_V(Program& p, bool& checked);
void M_IMPORT_W(Program& p, bool& checked);
void M_IMPORT_WA(Program& p, bool& checked);
// Export menu.
void M_EXPORT_M1(Program& p, bool& checked);
void M_EXPORT_M2(Program& p, bool& checked);
void M_EXPORT_M3(Program& p, bool& checked);
void M_EXPORT_T(Program& p, bool& checked);
void M_EXPORT_P(Program& p, bool& checked);
void M_EXPORT_G(Program& p, bool& checked);
void M_EXPORT_W(Program& p, bool& checked);
void M_EXPORT_I(Program& p, bool& checked);
void M_EXPORT_H1(Program& p, bool& checked);
// The earlier build's help items (text box in German or English) and its four export items.
void M_HELP_D(Program& p, bool& checked);
void M_HELP_E(Program& p, bool& checked);
void M_EXPORT_H(Program& p, bool& checked);
void M_EXPORT_X(Program& p, bool& checked);
void M_EXPORT_Y(Program& p, bool& checked);
void M_EXPORT_Z(Program& p, bool& checked);
void M_EXPORT_H2(Program& p, bool& checked);
void M_EXPORT_X1(Program& p, bool& checked);
void M_EXPORT_X2(Program& p, bool& checked);
void M_EXPORT_X3(Program& p, bool& checked);
void M_SAVOPT_ALLE(Program& p, bool& checked);
void M_SAVOPT_Q(Program& p, bool& checked);
void M_SAVOPT_ST(Program& p, bool& checked);
// Registered by no menu: the close-down by command, the RFQ export and the macro call.
void M_EXIT(Program& p, bool& checked);
void M_EXPORT_R(Program& p, bool& checked);
void IMPORT_MAKRO(Program& p, bool& checked);

// Beam-centering slot n (1..20) of the beam-alignment menu; GERA_01 .. GERA_20 call it.
void M_GERA_N(Program& p, int n);
using GeraSlot = void (*)(Program& p, bool& checked);
// The slot routine GERA_nn for n = 1..20; nullptr outside.
GeraSlot GERA(int n);

// The access-mode items of the device menu: the mode, then the check marks.
void M_USEDLL_ITEM(Program& p, bool& checked);
void M_USEINPUT_ITEM(Program& p, bool& checked);
void M_USEINTVAL_ITEM(Program& p, bool& checked);
// Actions of the online tools' menus (second and third edition).
void M_PUMA(Program& p, bool& checked);
void M_PAKZ(Program& p, bool& checked);
void M_GETVALUE(Program& p, bool& checked);
void M_SETVALUE(Program& p, bool& checked);
void M_SET_GLEICH(Program& p, bool& checked);
void M_GET_SD_ABGELEGT(Program& p, bool& checked);
void M_LISTDEV(Program& p, bool& checked);
void M_LOADBEAMLINE(Program& p, bool& checked);
void M_LOADBEAMLINE_QLN1(Program& p, bool& checked);
void M_LOADBEAMLINE_QRN1(Program& p, bool& checked);
void M_LOADBEAMLINE_QLI1(Program& p, bool& checked);
void M_LOADBEAMLINE_QRI1(Program& p, bool& checked);
void M_LOADBEAMLINE_MEBT(Program& p, bool& checked);
void M_LOADBEAMLINE_SYNC_INJ(Program& p, bool& checked);
void M_LOADBEAMLINE_SYNC_ACC(Program& p, bool& checked);
void M_LOADBEAMLINE_SYNC_EXT(Program& p, bool& checked);
void M_LOADBEAMLINE_T1(Program& p, bool& checked);
void M_LOADBEAMLINE_T2(Program& p, bool& checked);
void M_LOADBEAMLINE_T3(Program& p, bool& checked);
void M_LOADBEAMLINE_T4(Program& p, bool& checked);
void M_LOADBEAMLINE_T5(Program& p, bool& checked);
void M_GERADELEGUNG(Program& p, bool& checked);
void M_WAHLGELT(Program& p, bool& checked);
void M_FOKUS_FIT(Program& p, bool& checked);

// Runs macro slot (m, i) as a click on its menu entry does; (0, 1) remembers the slot that ran
// last, (0, 2) runs it again. Returns 0, or 347 when (0, 2) finds nothing remembered.
int M_MAKRO_MN(Program& p, int m, int i);

}  // namespace tarvo
