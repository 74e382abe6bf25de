// The undo journal: a ring of 4096 records of changes to element parameters, element codes and
// the start beam. Callers record a target before they change it (UNDO_MERK); the dispatcher closes
// the records of one command into one set (UNDO_CLOSE); undo and redo write a set's old or new
// states back. Structural edits clear the journal (UNDO_REDO), since it addresses elements by index;
// one that records the changed tail of the line (UndoTableStep) is an undo step of its own.
#pragma once

#include <array>
#include <cstdint>

#include "optics/undo_journal_records.h"

namespace tarvo {

class Program;

// Records the current state of one target as the old state of a change about to be made. The sign
// of `mode` is ignored. Returns the index of the new record (JE); records nothing while suspended.
int UNDO_MERK(Program& p, int mode, int in1, int in2);
// Closes the open set; nothing when no set is open.
void UNDO_CLOSE(Program& p);
// Clears the journal: nothing can be undone or redone afterwards. Returns 0.
int UNDO_REDO(Program& p);
// Undoes the newest set in effect (n = 0) or set n. Returns the undone set's number, 0 when nothing
// was undone, −1 for a set number below 0 or above the newest.
int UNDO_BACK(Program& p, int n);
// Redoes the set after the current position. Returns the new set counter, 0 when nothing to redo.
int UNDO_FORWARD(Program& p, int n);
// Sets the diagnostic level; returns it.
int UNDO_DIAG(Program& p, int level);
// 0, plus 1 when an undo is possible, plus 2 when a redo is possible.
int UNDO_STATE(const Program& p);

}  // namespace tarvo
