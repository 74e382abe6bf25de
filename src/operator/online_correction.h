// The online position-correction workflow CORNELIA: one step of the beam straightening with two
// optics against the machine per call — the grid pair and the magnets read through the device
// dispatcher, the readings fed to the two-optics correction (CORDULA), the corrected steerers and
// the quadrupoles of either optics set back into the machine. A row of the beam-centering device
// table names the grid, the steerers, the quadrupoles and the targets of the task.
#pragma once

namespace tarvo {

class Program;

// mode ≥ 1: row set-up for the grid element mode + 1; 0: the correction is initialised; −1..−17,
// −109, −115: the workflow steps. Returns mode after a step that ran, 0 after a locked, refused or
// ignored step, and the selected row after a row set-up.
int CORNELIA(Program& p, int mode);

}  // namespace tarvo
