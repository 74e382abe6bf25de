// Moving parts of the line without changing its structure: POSI shifts a stretch along the line
// between its neighbouring drifts; WOHIN moves and turns the floor-plan start marker so that an
// element lands on a given floor position and direction.
#pragma once

namespace tarvo {

class Program;

// Shifts from..to (table indices) by dz mm between the nearest drifts in front and behind; mode 1
// limits the shift to what the drifts allow. Returns the message for the caller to print: 0
// shifted as asked, 297 shifted less, 278 or 296 refused; −1 refused with the message printed.
int POSI(Program& p, int from, int to, double dz, int mode);

// Floor position imposed on an element: which of X, Y and the direction are given.
struct Impose {
  bool x = false;
  bool y = false;
  bool direction = false;
};
// f > 0: bit 0 X, bit 1 Y, bit 2 direction; f ≤ 0: decimal digits of −f, hundreds X, tens Y, units direction.
Impose decode_impose(int f);

// Places the start marker s so that the element now at (xc, yc) with direction theta_c (rad) comes
// to (x, y, theta) for the imposed quantities. Records the three values for undo and closes the step.
void place_start_marker(Program& p, int s, double xc, double yc, double theta_c, double x, double y, double theta,
                        Impose impose);
// Moves and turns the start marker (type 16, subtype 4) before element n so that element n lands on
// x, y and the direction dir in degrees, for the quantities f imposes; creates a marker at index 2
// when the line has none. Returns 1 when it created the marker, 0 otherwise, −1 when the floor
// position of the element is not available.
int WOHIN(Program& p, int n, double x, double y, double dir, int f);

}  // namespace tarvo
