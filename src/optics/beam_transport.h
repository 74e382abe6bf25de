// TRANS: the beam transport of one slice of the matrix engine. It advances the path position and
// the flight time, carries the beam (the 6x6 beam matrix, or the ray of single-particle mode)
// through the slice matrix with the space-charge kick, adds the phase advance and records the
// quantities of the listing kind into RESULT_BUFFER as the request mode asks.
#pragma once

#include "optics/matrix_algebra.h"

namespace tarvo {

class Program;

// mode −1: reset the phase sums only; 0 (and below −1): a step without transport; 1 (and above 2):
// a full step; 2: a full step whose point request mode 3 does not record.
void TRANS(Program& p, int mode);
// The same for the engine's common step, which knows the shape of SLICE_MATRIX already (and, for a
// six-dimensional slice of shape PlanesApartFinite, has left its entries in SLICE_ENTRIES).
void TRANS(Program& p, int mode, SliceShape shape);

// The record view of RESULT_BUFFER that TRANS writes: a record count after the tag, then
// single-precision slots; record k of the list is slots 5k − 4 .. 5k.
inline constexpr int RESULT_RECORDS_MAX = 44036;
int record_count(const Program& p);
void set_record_count(Program& p, int n);
float result_slot(const Program& p, int k);
void set_result_slot(Program& p, int k, float value);
// ELEMENT_OPTICS: the optical functions that request modes 6 and 7 leave after each element, in
// single precision: s11/εx, s12/εx, s33/εy, s34/εy of the beam at the element's exit, the
// dispersions (m) and their derivatives, and the phase advances from the run's start in degrees.
struct ElementOptics {
  float betx = 0, alfx = 0, bety = 0, alfy = 0;
  float dx = 0, dpx = 0, dy = 0, dpy = 0;
  float mux = 0, muy = 0;
};
ElementOptics element_optics(const Program& p);
// The dispersions (m) and their slopes (rad/1000) after the steps so far, from the start
// dispersion and the cumulative matrix, in double precision: what ELEMENT_OPTICS records.
struct LineDispersion {
  double Dx = 0.0, Dxp = 0.0, Dy = 0.0, Dyp = 0.0;
};
LineDispersion line_dispersion(const Program& p);
// The acceptance view (request mode 4): the two size factors Fx, Fy.
double acceptance_factor(const Program& p, int plane);

}  // namespace tarvo
