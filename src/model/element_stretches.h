// Structural edits of the element table: copying, moving, deleting and overwriting stretches of
// elements, reversing a stretch, and the cyclic shift of a ring. They move whole element records
// (codes, parameters, texts, device name) and clear the undo journal before their first change,
// since the journal addresses elements by table index. All arguments are table indices.
#pragma once

namespace tarvo {

class Program;

// Copies from..to behind `after` (the copies end at the new end element). Result: 0 done or
// nothing to do, 1 `after` within from..to−1, 2 no room (more than 20000 elements).
int COPELE(Program& p, int from, int to, int after);
// Moves from..to behind `after`; needs room for a second copy of the stretch. Results as COPELE.
int COPELE_MOVE(Program& p, int from, int to, int after);
// Deletes from..to; the end element follows its element. ref, keep and flag keep a note of the
// last deletion (ref 0 clears it; an odd flag also stores keep).
void COPELE_DELETE(Program& p, int from, int to, int ref = 0, int keep = 0, int flag = -1);
// Copies from..to over the elements from `target` on, in rising order (the line grows when the
// copy runs past its end). Result: 0 done or nothing to do, 1 target within from+1..to.
int COPELE_OVERWRITE(Program& p, int from, int to, int target);

// Reverses from..to in place, keeping blocks and tool boxes well formed. Result: 0 reversed,
// 1 nothing to reverse, 2 refused because the stretch cuts a block or a tool box.
int SPIGEL(Program& p, int from, int to);
// Swaps the element records at a and b.
void TAUSCHEL(Program& p, int a, int b);
// Gives every element of from..to the optics it has for a beam that runs through it the other way
// (REVERT, after the stretch was reversed): an element of transfer matrix R gets T·R⁻¹·T, with
// T = diag(1, −1, 1, −1, −1, 1) turning the slopes and the path length. Drifts, quadrupoles,
// dipoles, multipoles and the other elements whose parameters already give T·R⁻¹·T stay as they
// are; the solenoid and the rotation turn the other way, and a plane matrix takes its inverse with
// the off-diagonal signs turned back (diagonal swapped). Nothing goes into the undo journal.
void turn_for_reversed_travel(Program& p, int from, int to);

// Turns a ring so that it begins at element i, or at the point s mm behind i's entrance (the
// element there is cut in two). Returns 0 when done or nothing to do, 148 when the table has no
// room for the shift, ZYKL_CUTS_BLOCK when the new start lies inside a block or tool box (nothing
// changed in either case; the caller prints the message).
inline constexpr int ZYKL_CUTS_BLOCK = -2;
int ZYKL(Program& p, int i, double s);

}  // namespace tarvo
