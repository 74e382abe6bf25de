// The settings file "tarvo.inf": the user's choices kept from one run to the next, read by the
// start hook and written back by the close-down. One line per setting: a key, "=", the value and
// a comment after "!".
#pragma once

namespace tarvo {

class Program;

// mode 1 reads the file named in PATH_NAMES slot 1 into SETTINGS_VARIABLES, the dialog language,
// the names of file slots 1 and 5, the point-export prefix and the autofit switch; any other mode
// writes the file from them. flag ≠ 0 reports a file that cannot be opened for reading or written,
// and is the rebuild request of the language switch. Returns mode.
int TARVOINF(Program& p, int mode, int flag);

// Shows what the last reading found amiss (a line per unreadable line and per missing key) and
// forgets it.
void show_settings_notes(Program& p);

}  // namespace tarvo
