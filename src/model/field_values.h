// Conversion between the stored strength of an element (parameter 5: a strength in mm-based units
// or a bending radius in mm) and its physical field value at a given momentum per charge.
#pragma once

namespace tarvo {

class Program;

// Field value of element i at momentum per charge pq (GeV/c; 0 = per unit rigidity). Changes
// nothing; 0 for an index outside 1..20000, a type without a rule, or a value that is not finite.
double ELTES(const Program& p, int i, double pq);
// Sets the stored strength of element i (for a dipole the radius of its entrance pole face) so
// that ELTES gives `val`; records the change for undo. Returns val when a rule applied, else 0.
// A change whose result would not be finite is refused with a message and changes nothing.
double ELTESS(Program& p, int i, double pq, double val);

// The earlier build's combined form (nothing calls it). Value entry: as ELTES, but the strength of
// quadrupoles and multipoles (not order 7) changes sign while a block is walked backwards, the
// multipole order keeps the subtype's sign (a negative order gives 0), and type 24 gives 0.
double ELTES_(const Program& p, int i, double pq);
// Set entry: the inverse of the value entry, recorded for undo; returns v, or 0 when nothing was set.
double ELTES_(Program& p, int i, double pq, double v);

}  // namespace tarvo
