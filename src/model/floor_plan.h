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
// ELPIS over element i as if its type code, coupling code and the walk's block-call level were the
// ones given (the side view of the floor plan exchanges the dipole types), without touching the
// element table or the walk.
void ELPIS_AS(Program& p, int i, int type, int coupling, int block_level);
// Turns the frame by droll, delevation and dazimuth (radians, in this order) and shifts its origin
// by (dx, dy, dz) in floor coordinates; the exit point becomes the origin.
void ELPIS_WALK(Program& p, double dx, double dy, double dz, double dazimuth, double delevation, double droll);
// The helpers of ELPIS: straight advance by l; horizontal and vertical bend by phi with radius r;
// the exit azimuth from the frame with the entry azimuth shifted by a full turn where needed.
void GERADES_DING(Program& p, double l);
void H_DIPOL(Program& p, double phi, double r);
void V_DIPOL(Program& p, double phi, double r);
void PHEBER(Program& p, double phi);

// LOCUS: walks elements 1..iel (iel 0: no walk, the record as it stands) and gives the floor pose
// of the element in r: r1..r3 the point as Z, X, Y, r4..r6 azimuth, elevation, roll (mm,
// radians). imode mod 10 chooses the point: 1 the exit pose, 2 the centre with the entry
// direction, 3 the entry pose; a type-16 element always gives its exit pose. Returns 0 when r was
// written, 1 when the point selector left it untouched.
int LOCUS(Program& p, int iel, int imode, std::array<double, 6>& r);
// MAMITT(i): centres a ring on the floor origin through the centring mark i: the averaged vertex of
// the horizontal dipoles met from i on is subtracted from its parameters 5 and 4. Returns 1 when
// at least one dipole was counted and the mark changed, 0 otherwise.
int MAMITT(Program& p, int i);
// ISTPOS: writes the floor position the walk reaches into the position marks (type 16, subtypes 4
// and 5) with coupling code −1 or −2 outside called blocks; −2 becomes 0. Returns 1 when a mark was
// written, 0 otherwise.
int ISTPOS(Program& p);
// ELBOBO: the extent of the exit points of the elements numbered from..to, turned about the entry
// point of element `from` by −angle: h of floor Z, v of floor X. False (bounds untouched) for an
// empty range. DREH turns one floor point (z, x) with the centre and angle of the last ELBOBO.
bool ELBOBO(Program& p, int from, int to, double angle, double& hmin, double& hmax, double& vmin, double& vmax);
void DREH(Program& p, double z, double x, double& h, double& v);

}  // namespace tarvo
