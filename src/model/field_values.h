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

}  // namespace tarvo
