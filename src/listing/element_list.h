// The element list (command AELE): a stretch of the beam line in the command window, one line per
// element in the columns of its type, with a type and subtype filter, paging, the end-of-system
// marker, the path length of the stretch and a note of the multipoles that the highest multipole
// order leaves off; and the filter test EL_WIRA.
#pragma once

namespace tarvo {

class Program;

// Lists table indices max(from, 2) .. min(to, element count). type 0: every switched-on element;
// t > 0: the switched-on elements of type t; t < 0: the elements of type |t|, on or off. The
// filters apply only to a range of more than one element. subtype (taken when subtype_given) is
// the subtype wanted for types 16, 21 and 22; the filter is remembered between calls.
void AELE(Program& p, int from, int to, int type, int subtype, bool subtype_given);

// The order of multipole i (type 21 or 22, switched on) when it does nothing because the highest
// multipole order of the calculation (MORD) is below what it needs, else 0; `needed` receives the
// order MORD must reach (a fringe-field lens, order 9, needs 4).
int multipole_order_off(const Program& p, int i, int& needed);

// Whether element el passes the type filter `type` with subtype `subtype` (for types 21 and 22
// the subtype modulo 10, for type 16 the whole subtype). Type 0 passes everything.
bool EL_WIRA(const Program& p, int el, int type, int subtype);

}  // namespace tarvo
