// Orbit bumps: DEFBUMP defines, deletes and lists the 16 bumps of BUMP_TABLE; BUMPI (command BUMP)
// fits one bump alone and puts all bumps on their steerers; BUMP is the three-stage fit protocol
// (set-up, steerer registrations, fit) in a ring turned to start at the first steerer.
#pragma once

namespace tarvo {

class Program;

// Command DEFBUMP over argument slots 1..7 (number, position, mode, four steerers as typed).
// Returns n after a definition or deletion, 0 after a refusal or the listing.
int DEFBUMP(Program& p);
// Command BUMP over argument slots 1..3 (number, position in mm, angle in rad). Returns 0.
int BUMPI(Program& p);
// The fit protocol: k = 0 set-up (a bump point N, b mode); then k = each steerer (a pole-face
// element for a dipole) in beam order, three for modes 1 and 2, four for mode 3, each call giving
// the steerer's position (4 for the last); then any k ≠ 0 fits with a = position (mm), b = angle
// (rad) and gives 0, or BUMP_REFUSED (after a message, the steerers as they were) when the
// steerers cannot make the bump: a magnet named twice, equations that are singular, a bump the
// fit does not reach.
inline constexpr int BUMP_REFUSED = -1;
int BUMP(Program& p, int k, double a, double b);
// Mask and unmask element i when it is a steering kick (type 21 or 22, subtype 1).
void MASKI(Program& p, int i);
void DEMASK(Program& p, int i);
// The exact dipole transformation off (its switch kept in `saved`, the switch elements of the line
// masked) and back on.
void DIPOL_EXAKT_AUS(Program& p, bool& saved);
void DIPOL_EXAKT_EIN(Program& p, bool saved);

}  // namespace tarvo
