// Monitor readings and the trajectory fit: SUFKOP keeps the last two readings of one plane with
// the matrix terms that tie them to the start ray; SUFKAT corrects the start ray from them and, in
// mode 2, fits one or two steerers so that the beam passes the desired positions.
#pragma once

namespace tarvo {

class Program;

// A reading at monitor `element` (table index): the measured position is stored in parameter 7
// only when `store_measured` (the command SPOS: its second argument was typed; the online tools:
// always); the desired one always in parameter 5. Returns the plane index 1 or 3, or 270.
int SUFKOP(Program& p, int element, double measured, double desired, bool store_measured);
// Mode 1 applies the pending readings to the start ray, mode 2 also fits the steerers (table
// indices; 1 or less = none). Returns 1 or 3, or a message number: 270 bad mode, 271 no steerer,
// 272 one steerer only, 273 no reading, 274 fit failed, 1800 readings that do not determine the
// start ray (given again, with nothing changed, until a new reading comes).
int SUFKAT(Program& p, int mode, int steerer1, int steerer2);

}  // namespace tarvo
