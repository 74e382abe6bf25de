// BUSLAZ: switches a range of elements between active and passive (the sign of the type code),
// optionally only those of one type or subtype, or saves and restores the type codes of a stretch.
#pragma once

namespace tarvo {

class Program;

// Switch modes of BUSLAZ.
enum BuslazMode : int {
  MAKE_ACTIVE = 1,
  MAKE_PASSIVE = -1,
  SAVE_AND_SWITCH_OFF = -2,  // the type code is remembered in ELEMENT_AUX
  RESTORE_SAVED = 2,
};

// from, to: table indices; typ: type filter (0 all, t only t, −t all but t); sub: subtype filter
// (for types 16, 21, 22 and 37), remembered when setsub. Each element of the range is recorded
// for undo, and the range forms one undo step.
void BUSLAZ(Program& p, int from, int to, int mode, int typ, int sub, bool setsub);

}  // namespace tarvo
