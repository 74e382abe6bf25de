// KELE: sets one parameter of one element (label, codes, real parameters 4..8, field value,
// integrated field of a split magnet, device name), multiplies it (negative parameter number), or
// changes it while keeping the geometry of the line (parameter number plus 10). Every parameter and
// code word that changes is recorded for undo; the caller closes the undo step.
#pragma once

#include "platform/text/fixed_text.h"

namespace tarvo {

class Program;

// The third argument of the current command as the command reader decoded it: its value, its
// 16-character text and its kind letter ("R" or "D" a number, "C" or "S" a text).
struct CommandItem {
  double value = 0.0;
  FixedText<16> text;
  char type = ' ';
};

// The largest parameter number KELE takes (and its negative the smallest).
inline constexpr int KELE_PARAMETER_LIMIT = 999;

// Sets parameter k of element i (table index) to v. For the label (k 0), the device name (k 10),
// the driving generator of a buncher or multipole (k 4) and the subtype of a reference (k 3) the
// text of the third argument is used: `third` when given, else the current command's third
// argument through the command reader. Returns 2 when a stored procedure runs and the change was
// made, 1 in every other case (refusals are reported as messages and change nothing).
int KELE(Program& p, int i, int k, double v, const CommandItem* third = nullptr);

}  // namespace tarvo
