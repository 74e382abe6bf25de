// The two fit sets: FITN switches the active set (codes, targets, weights and the settings the set
// was used with); FITN_SAVE and FITN_RESTORE keep the active definition around a temporary fit;
// FITN_RECORD records the variables before a fit; FITN_UNDO takes the last fit back.
#pragma once

namespace tarvo {

class Program;

// set 1 or 2: makes it the active set; 0: forgets the saved end elements; anything else nothing.
void FITN(Program& p, int set);
// Keeps the active fit definition: end element, rows, weights, targets, recorded values and the
// fit-variable codes of every element.
void FITN_SAVE(Program& p);
// Puts the definition kept by FITN_SAVE back and marks every result for recalculation (the fit in
// between changed element values). The caller runs the preparation pass afterwards.
void FITN_RESTORE(Program& p);
// Records the values of the active set's variables (while recording is on) and enters every
// variable and coupled element in the undo journal.
void FITN_RECORD(Program& p);
// Recording on (flag ≠ 0) or off.
void FITN_RECORD_ON(Program& p, int flag);
// Undoes the last journal set when fit rows exist, and marks every result for recalculation.
void FITN_UNDO(Program& p);

// The element after e in the coupling chain of a fit variable (the elements varied with it);
// 0 at the chain's end, also for a link outside the table.
int next_coupled(const Program& p, int e);

}  // namespace tarvo
