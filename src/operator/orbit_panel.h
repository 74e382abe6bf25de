// The orbit-correction panel: one line of the beam-alignment device table with two steerers and
// two profile grids per plane, shown as 20 buttons and 22 fields that the straightening dialogs
// exchange texts with; its buttons read, correct, set and undo, and move between lines.
#pragma once

#include <optional>
#include <string>

namespace tarvo {

class Program;

// Own texts of the panel and its dialogs (own_messages.txt).
enum OrbitPanelText : int {
  TEXT_PANEL_NO_USABLE_LINE = 2450,  // the device table has no line the panel can work on
  TEXT_SLOT_NOT_TWO_GRID = 2451,     // line n of the device table is no line for two grids
};

// Starts (or restarts) the panel with virtual accelerator `vacc`. Returns 1 for vacc < 0 (nothing
// done), 2 when the device table is empty or has no usable line, else 0.
int MR_X(Program& p, int vacc);
// Exchanges the texts of control `jd` (1..20 buttons, 21..42 fields): `label` (first n1
// characters) and `value` (first n2). Returns 0 nothing to change, 1 text changed, 2 greyed,
// 3 hidden. Where the panel writes a value it blanks the rest of `value`.
int MR_X_FELD(Program& p, int jd, std::string& label, std::string& value, int n1, int n2);
// Performs button k: −1 the panel ended (k 13 or −1) or has no line, 1 k out of range, else 0.
int MR_X_KNOPF(Program& p, int k);
// Hides the device controls (buttons 9, 10 and the fields but the grid names).
void MR_X_VERBERGEN(Program& p);
// Recomputes the beam positions at the four grid planes over the whole line and shows them.
void POSNAZI(Program& p);

// Kick of steerer element e in rad: a multipole (21) or skew multipole (22) its polarity factor
// times its strength, a dipole (5, 6) (R/Re − 1)·α with R its radius, Re the radius of the element
// before it and α its angle; nothing for other elements or a zero radius before it.
std::optional<double> steerer_kick(const Program& p, int e);
// Gives steerer element e the kick k (the exact inverse of steerer_kick). False when e is no steerer
// or the kick cannot be reached.
bool set_steerer_kick(Program& p, int e, double k);

}  // namespace tarvo
