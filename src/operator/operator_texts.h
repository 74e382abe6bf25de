// Numbers of the online operator tools' own texts (own_messages.txt, block 2400 to 2499, and the
// tune response's 2820 and 2821).
#pragma once

namespace tarvo {

enum OperatorText : int {
  TEXT_CONSOLE_NOT_A_NUMBER = 2400,  // word: a console line with a word that is no number
  TEXT_CONSOLE_TOO_FEW_WORDS = 2401, // option: fewer words than the option needs
  TEXT_CONSOLE_NO_ELEMENT = 2402,    // label: no element of that label
  TEXT_FOCUS_NOT_READ = 2403,        // status: the focus of the machine setting could not be read
  TEXT_FOCUS_PAIR_INCOMPLETE = 2404, // label: the quadrupole pair lacks one of its two
  TEXT_ACCEPTANCE_SPACE_CHARGE = 2405,      // acceptance asked with space charge
  TEXT_ACCEPTANCE_VANISHES = 2406,          // the acceptance area vanishes
  TEXT_ACCEPTANCE_TOO_MANY_CORNERS = 2407,  // the acceptance polygon has too many corners
  TEXT_GRID_LIST_FULL = 2408,               // count: grids left out of a full grid list (16)
  TEXT_NO_COMMAND_RUNNER = 2478,            // text: a command text that no runner can carry out
  TEXT_QMAT_NO_VARIABLES = 2820,  // count: -qmat without its two quadrupole families as fit variables
  TEXT_QMAT_FAILED = 2821,        // -qmat: a tune fit missed its tunes (the calculation failed)
};

}  // namespace tarvo
