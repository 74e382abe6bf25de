// Small lookups on the element table that the whole program calls: labels to element numbers,
// lengths, lengths and bends of a stretch, the element at a path position, partners of paired
// elements, the pole-face radius and the extra deflection it gives a dipole, label twins of split
// magnets, extended labels, and two sign helpers.
#pragma once

#include <string_view>

#include "platform/text/fixed_text.h"

namespace tarvo {

class Program;
struct ElementTable;

// User number (table index − 1) of the first element from max(from, 1) on whose 16-character label
// (8 characters in the earlier build)
// equals `label` exactly; 0 when none (a match at index 1 also gives 0).
int LABCON(const Program& p, std::string_view label, int from);
// Path length of element i (clamped to 1..NEL) in mm; 0 for non-optical and switched-off elements.
double ELNG(const Program& p, int i);
// Path length (mm) and bend (degrees) of the elements the walk delivers from `from` to `to`.
// Starts a walk of its own.
void ELLANG(Program& p, int from, int to, double& len, double& ang);
// Element i whose exit lies strictly beyond path position s (mm), its length l and the distance ds
// of s behind its entrance; i = 0 and ds = 0 beyond the line. Starts a walk of its own.
void ELNUM(Program& p, double s, int& i, double& l, double& ds);
// Partner of a paired element (slits, monitors, position marks) among i+lo .. i+hi; i when none.
int ELPART(const Program& p, int i, int lo, int hi);
// Extra deflection (rad) that the entrance pole face before dipole i gives it; returns i, or 0 when
// element i − 1 is not its pole face or the pole-face radius is 0 (dphi unchanged).
int D_KWIN(const Program& p, int i, double& dphi);
// Sets the radius of the pole face before dipole i so that D_KWIN gives dphi; returns i, or 0 when
// nothing was changed (no pole face, or no finite radius gives dphi). Not recorded for undo.
int D_KRAD(Program& p, int i, double dphi);
// Next (i > 0) or previous (i < 0) element with the same label as magnet-like element |i|; 0 when none.
int LAB_TWIN(const Program& p, int i);
// Shows (label_type 0) or sets (1 label, 2 xl, 3 xxl) the labels of element `element` from `text`
// (source 0) or from its own label, xl or xxl (source 1..3). Returns 0, or the message number 129
// (element outside 2..20000) or 336 (label type or source not valid) for the caller to print.
int LABEL_EXT(Program& p, int element, int label_type, std::string_view text, int text_length, int source);
// The first element of the line as a ring begins with it: position 2, or the one behind a tool
// box that opens the line (the first element that ZYKL moves).
int ring_first_element(const ElementTable& t);
// Whether pole face i stands at one end of a ring's line and belongs to the dipole at the other
// end (the preparation pass linked it across the seam: its subtype names the last element).
bool face_across_seam(const ElementTable& t, int i);
// The entrance pole face that the preparation pass linked across the seam to dipole i at the
// first element of the line (it stands at the last element); 0 when there is none.
int seam_entrance_face(const ElementTable& t, int i);
// +1 for 0 (also −0), else x / |x|; NaN stays NaN.
double SIGNUM(double x);
// A non-zero value of magnitude below 1e-38 raised to ±1e-38; every other value unchanged.
double ZUKLEIN(double x);

}  // namespace tarvo
