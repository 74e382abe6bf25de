// The dialogs that put the orbit-correction panel on the screen for straightening the beam with two
// grids and two steerers per plane: the two-grid dialog (template 106), the grid-choice dialog
// (138) and the two-grid centring dialog of a beam-centering slot (108). They keep no values: every
// label, value and state comes from the panel, every edit and button press goes to it.
#pragma once

namespace tarvo {

class Program;
struct Dialog;

// The two-grid dialog on the line the panel selects (the test command's 13,2).
void ZWEIGELT(Program& p);
// The grid-choice dialog: the grids of the device table in a list; "OK" takes the chosen grid's line
// (the menu item "2-Gitter").
void WAHLGELT(Program& p);
// The centring dialog of slot n (1..20) of the device table (beam-centering menu, test 13,4).
void TWEIGELT(Program& p, int n);

// Refreshes the open dialog's controls from the panel.
void BOX_UPDATE_ZWEIGELT(Program& p, Dialog& dialog);
void BOX_UPDATE_WAHLGELT(Program& p, Dialog& dialog);
void BOX_UPDATE(Program& p, Dialog& dialog);
// The dialogs' button callbacks.
void KNOPFI_ZWEIGELT(Program& p, Dialog& dialog, int control, int event);
void KNOPFI_WAHLGELT(Program& p, Dialog& dialog, int control, int event);
void KNOPFI_TWEIGELT(Program& p, Dialog& dialog, int control, int event);

}  // namespace tarvo
