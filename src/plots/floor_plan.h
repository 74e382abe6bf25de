// The floor-plan walk: the element-position record that follows the beam line over the floor, and
// the floor queries that the element table uses.
#pragma once

#include <array>

#include "plots/floor_plan_records.h"

namespace tarvo {

class Program;

// ELPIS(i): an element number outside 1..element count resets the walk to the start (frame axes
// the unit axes, origin 0); otherwise the record is advanced over element i.
void ELPIS(Program& p, int i);
// Turns the frame by droll, delevation and dazimuth (radians, in this order) and shifts its origin
// by (dx, dy, dz) in floor coordinates; the exit point becomes the origin.
void ELPIS_WALK(Program& p, double dx, double dy, double dz, double dazimuth, double delevation, double droll);
// The helpers of ELPIS: straight advance by l; horizontal and vertical bend by phi with radius r;
// the exit azimuth from the frame with the entry azimuth shifted by a full turn where needed.
void GERADES_DING(Program& p, double l);
void H_DIPOL(Program& p, double phi, double r);
void V_DIPOL(Program& p, double phi, double r);
void PHEBER(Program& p, double phi);

// Floor position of element iel: r1, r2 the two floor coordinates, r3 the third, r4 the direction
// angle in radians, r5 and r6 further direction values; imode modulo 10 chooses the point (1 centre,
// 2 exit, 3 entry). Returns 0 when the position was computed.
int LOCUS(Program& p, int iel, int imode, std::array<double, 6>& r);
// Centre mark i: subtracts the averaged dipole centre from its parameters 5 and 4. Returns 1 when
// it changed the element, 0 when not (also when not available).
int MAMITT(Program& p, int i);
// Sets the position parameters of the position marks from the floor position. Returns 0 when done.
int ISTPOS(Program& p);

}  // namespace tarvo
