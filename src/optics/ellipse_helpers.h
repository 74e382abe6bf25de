// Small routines around the start beam: ELSA and its entries install a start ellipse computed by
// the ring code (and put the previous one back), KOPPTEST tells whether the start beam is coupled,
// MKTEST keeps the structure of the cumulative matrix exact through an inversion, and ELFIT fits
// an ellipse through points around a centre.
#pragma once

#include <array>
#include <span>

#include "optics/ellipse_helpers_records.h"

namespace tarvo {

class Program;
struct Matrix6;

// s11x > 0: keeps BEAM_MATRIX and installs the ellipse (s11, s12, ε per plane; the seventh row and
// column 0); s11x ≤ 0: puts the kept beam back. Then loads the start beam.
void ELSA(Program& p, double s11x, double s12x, double ex, double s11y, double s12y, double ey);
// The entered values of the planes asked for (dox, doy ≠ 0) from the emittances and the optical
// functions f (β and correlation per plane), with the start dispersion; then rebuilds the beam.
void ELSA_TWISS(Program& p, const std::array<double, 4>& f, int dox, int doy);
// The start beam := T·sb·Tᵀ with T the dispersion transformation, sb the caller's betatron beam
// matrix, whose (6, 6) element is set to that of the present start beam.
void ELSA_DISP(Program& p, Matrix6& sb);
// True when the start beam has x–y coupling terms (S31, S41, S32, S42) or a correlation of dp/p
// with another coordinate (S61..S65).
bool KOPPTEST(const Program& p);
// mode 0: notes whether C has the uncoupled structure; mode 1: sets the elements of C that the
// structure makes zero exactly to zero (after C was inverted). Returns mode.
int MKTEST(Program& p, Matrix6& C, int mode);
// Ellipse through the midpoints of n + 1 points (xs, ys) around (xc, yc): r1, r2, r3 the results.
// n < 4: nothing; n = 4: the three-point form with its table of points; n > 4: least squares.
// Returns false (results unchanged) when the points give no ellipse.
bool ELFIT(Program& p, double xc, double yc, std::span<const double> xs, std::span<const double> ys, int n, double& r1,
           double& r2, double& r3);

}  // namespace tarvo
