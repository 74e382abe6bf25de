// GERADEQPVAR: the optics-variation centering dialog of one row of the beam-centering device table
// — the beam position at the row's grid measured under optics 1 and optics 2 and the steerers
// corrected from both — and its button handler KNOPFI_GERADEQPVAR.
#pragma once

namespace tarvo {

class Program;
struct Dialog;

// Opens the dialog for device row `slot` (1..20) modally and returns when "Ende" closed it (or the
// frame can no longer show it); optics 1 is set back when optics 2 was left in the machine.
void GERADEQPVAR(Program& p, int slot);
// The handler of the dialog's buttons; control −28 is the initial fill of an opening.
void KNOPFI_GERADEQPVAR(Program& p, Dialog& dialog, int control, int event);

}  // namespace tarvo
