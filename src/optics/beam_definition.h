// The commands that define the particle and the start beam: KART (mass and charge), KBET
// (velocity, energy or direction), KEMI (emittances, the ellipse keeps its shape), KEMI_ACCEPT
// (command BLOW: emittances scaled to the acceptance of the line) and TSTD (the start ray from a
// mode code per plane). They act on the reference particle, or on the beam particle while the
// separate-particle flag is set, and tell the dispatcher what has to be redone.
#pragma once

namespace tarvo {

class Program;

// Status of KART and KBET: what the dispatcher does after them.
enum ParticleStatus : int {
  REFERENCE_CHANGED = 1,  // run the preparation pass and mark every result for recalculation
  BEAM_PARTICLE_CHANGED = 2,  // mark every result for recalculation
  NOTHING_CHANGED = 3,
};

// Mass number and charge state; NO_VALUE keeps one, a negative mass is 0 (an electron), a charge
// of 0 is not taken.
int KART(Program& p, double mass, double charge);
// v = 0 forward, v = 100 backward (direction only); 0 < v < 100 the velocity in percent of c;
// v < 0 the kinetic energy −v in MeV/u (in MeV for an electron); NO_VALUE or v > 100 nothing.
int KBET(Program& p, double v);

// New emittances in mm·mrad; a NO_VALUE is replaced, in the caller's variable, by the present one.
// A plane whose value equals its emittance or is not above 0 is kept. After a change the follow-up
// code (RUN_MODE_WORD) is 1.
void KEMI(Program& p, double& ex, double& ey);
// Ellipse mode only: scales each plane's ellipse and emittance by the square of the size factor
// that an acceptance run (request mode 4) leaves. A coupled start beam is refused with text 74.
void KEMI_ACCEPT(Program& p);
// The start ray from the mode codes in argument slots 1 (x) and 2 (y): 0 zero, 1 the principal
// ray that leaves the line on the axis, 2 the one that leaves it parallel to the axis, 3 the
// boundary ray of the beam ellipse; other codes leave the plane.
void TSTD(Program& p);

// The beam particle's definition, when it has none (charge 0), taken from the reference particle,
// so that switching the separate particle on never computes a particle of charge 0.
void define_separate_particle(Program& p);

}  // namespace tarvo
