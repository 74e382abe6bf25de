// The status dialog (dialog 135): how beams are calculated (ellipses, single particles or particle
// clouds with their turns); OK runs the command that sets that mode.
#pragma once

namespace tarvo {

class Program;
struct Dialog;

// Shows the status dialog and on OK runs ELLI, EINZ or PUMA.
void STASI(Program& p);

// What the dialog works on between the change callbacks.
struct StatusDialogValues {
  int mode = 0;    // 0 ellipses, 1 single particles, 2 particle clouds
  int turns = 0;   // number of turns; negative: keep the system as it is
};

// The change callback of the dialog's controls; control 0 sets all controls from the values.
void ELLIEINZPUMA(Program& p, StatusDialogValues& v, Dialog& dialog, int control);
// Title and control texts in the current dialog language (text 349).
void BETEXTUNG(Program& p, Dialog& dialog);
// Dialog 135 as its resource describes it.
Dialog status_dialog_resource();

}  // namespace tarvo
