// The four compressed forms of the element list and their common undo: the period compression
// KOMP (a turn folded into matrix elements between kick copies), the wire DRAHT (the floor-plan
// polygon), the parked list SPARTA (a compact working list, the user's list mirrored at the top of
// the table) and the higher-order element HIGHMAT (the whole line as one transport element). The
// compression state of CALC_CONTROL tells which is in force; EXPA undoes it.
#pragma once

#include "model/compression_records.h"
#include "model/parked_list.h"

namespace tarvo {

class Program;

// Status words of KOMP.
enum KompStatus : int {
  KOMP_DONE = 0,
  KOMP_NO_MATRIX_ROOM = 1,   // a 991st matrix record would be needed (text 144)
  KOMP_TABLE_FULL = 2,       // the element table cannot take the compressed list (text 145)
  KOMP_ENGINE_FAILED = 3,    // the matrix engine refused or stopped the run (it reported why)
};

// KOMP(turns, status): state 0 and turns ≥ 1 compresses the period for `turns` turns; state 1 and
// turns ≥ 1 only sets the turns and restores the start values; state 1 and turns ≤ 0 expands.
// In states 2, 3, 4 nothing happens. Returns the status word (also written to `status`).
int KOMP(Program& p, int turns, int& status);
// The saved reference start takes coordinates k and k+1 (1 ≤ k ≤ 5) of the current one; the saved
// working beam matrix takes the current one.
void KOMP_SAVE_START(Program& p, int k);
// The start values of the store are put back (the common tail of KOMP).
void KOMP_RESTORE_START(Program& p);

// HIGHMAT(order, slot): order 1..3 replaces the line by one transport element of that order whose
// data go into HIGHER_ORDER slots `slot` and `slot` + 1 (slot 1..9); order 0 brings the line back.
// The command's checks (state, room, order) are the caller's: see highmat_refusal.
void HIGHMAT(Program& p, int order, int slot);
// Why `HIGHMAT(order, 1)` cannot run now: 0 when it can (or when order 0 has nothing to do), else
// the number of the text to show (165 compressed, 1200 too short a line, 145 no room, 1201 order).
int highmat_refusal(const Program& p, int order);

// DRAHT(mode): mode 1 in state 0 replaces the line by its wire; mode 0 in state 2 removes the wire.
// Returns 0, or 145 when a wire does not fit into the table (nothing is changed then).
int DRAHT(Program& p, int mode);

// Undoes the compression in force; nothing in state 0. Returns 0.
int EXPA(Program& p);

// Rotates the table stretch first..last in place so that element `middle` comes to stand at
// `first`; every per-element record moves, and no room beyond the stretch is needed.
void rotate_stretch(Program& p, int first, int middle, int last);

// Whether the user's line lies beyond the element count (states 3 and 4), where anything that adds
// elements would overwrite it.
bool line_parked(const Program& p);

// The period end to give back when the wire or the higher-order element is taken away: the user's
// end before the form (kept in the compression store, which forgets it here), or the last element
// when it is not known or lies beyond the restored line.
int form_period_end(Program& p);

}  // namespace tarvo
