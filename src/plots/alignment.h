// The alignment study: the polygon of end-of-line orbit deviations that the misalignment
// tolerances allow (JUPOL, its corner points in CORRECTION_DATA and cloud 2), the steerer kicks
// that correct every corner point (JUKORR, R2RAD) and the study itself with its service modes
// (ALIGN, ALIGN_STEERER, NACHBAR, SET_VAR).
#pragma once

#include <string>

namespace tarvo {

class Program;

// 1 or 2: element i is a horizontal (type 19) or vertical (type 20) misalignment with a non-zero
// offset or angle tolerance (parameter 6 or 7); 0 otherwise.
int JUFFI(const Program& p, int i);
// Sets the present offset (parameter 4) and angle (parameter 5) of misalignment element e to
// sign (+1, −1 or 0) times its tolerances (parameters 6, 7).
void set_misalignment(Program& p, int e, double sign);
// Element i is a steerer of plane 1 or 2 (0: of either plane) as the corner-point fit accepts it:
// the plane's dipole (5, 6), pole face (7, 8) or multipole kick (21, 22 with subtype 1).
bool steerer_of(const Program& p, int i, int plane);
// The abscissa distance of (x, y) from the line through the origin with direction (a, b); −y for b = 0.
double ABSTAND(double a, double b, double x, double y);
// Builds the polygon of both planes (modes 1, 2: each plane from its own elements; 3, 4: every
// element in both planes). Returns −3 bad mode, −1 / −2 more than 31 elements in the horizontal /
// vertical polygon, 0 none (or no cloud for the polygon), else 1 + 2 by the planes that have one.
// The present offsets and angles of the counted elements are 0 afterwards; the values found first
// are kept (until the study ends or ALIGN −4) to be put back.
int JUPOL(Program& p, int mode);
// The deflection (rad) of a steerer element as set: a dipole with its pole face before it, a pole
// face with its dipole after it, a multipole kick (its parameter 5); 0 for anything else.
double R2RAD(const Program& p, int i);
// task 0 resets the stepping; 1 and 2 fit the steerers for every corner point of the plane (mode
// 1, 2: two steerers; 3, 4: four) and keep the kicks; 3 writes the KELE lines of the corner points
// to the protocol unit; 4 sets the next corner point. After tasks 1..3 the misalignments are those
// JUPOL kept. Returns 1 after a fit, 326 when the fit rows are not the steerers, else 0.
int JUKORR(Program& p, int mode, int task);
// The study (modes 1..4, tasks 0..3) and the service modes −1..−6. A study leaves the misalignments
// as it found them; −4 puts back those found when the stepping began (with no stepping under way
// the present misalignments are those and stay).
// Returns 0, the plane of a finished study, or the number of the message that explains a refusal
// (326, 327, 328).
int ALIGN(Program& p, int mode, int task, int s1, int s2);
// The label of steerer k (1, 2) of a plane (1, 2), or its default name, cut or filled to the length
// of name; 1. Otherwise 0 and name unchanged.
int ALIGN_STEERER(const Program& p, int plane, int k, std::string& name);
// The dipole of a pole-face element (before it, else after it); any other element itself.
int NACHBAR(const Program& p, int i);
// Makes element i a fit variable: code 8 for a dipole (its pole face varies), else 1.
void SET_VAR(Program& p, int i);

}  // namespace tarvo
